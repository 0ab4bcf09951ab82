// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "exercises/ExTonesID.h"
#include "kernel/KernelTestSupport.h"
#include "ui/MainKeyCommands.h"
#include "ui/OptionMenus.h"

namespace {

using kerneltest::KernelFixture;

// Builds a bare main widget with an Overview action that counts its triggers, an AutoNewQuestion
// menu, and a hidden size label, then runs the key commands over it.
class KeyCommandsTest : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    CreateObjects();
    overview = new QAction(&main);
    overview->setObjectName(ControlName(tControlId::Action_Overview));
    QObject::connect(overview, &QAction::triggered, [this] { ++overviews; });
    auto* menu = new QMenu(&main);
    menu->setObjectName(ControlName(tControlId::Menub_AutoNewQuestion));
    // Three checkable menu entries carry Tags 0 to 2. The Tag 0 entry is the one the Ctrl+F3 test
    // disables.
    for (int t : {0, 1, 2}) {
      QAction* a = menu->addAction(QString::number(t));
      a->setData(t);
      a->setCheckable(true);
      if (t == 0) a->setObjectName(ControlName(tControlId::Menub_AutoNew_Disabled));
    }
    label = new QLabel(&main);
    label->setObjectName("Label_DebugWindowSize");
    label->hide();
    // A known size that Alt+1 later shows as "700x500".
    main.resize(700, 500);
    // CustomMode is global, so it is reset in both SetUp and TearDown to keep tests apart.
    CustomMode = false;
  }
  void TearDown() override {
    CustomMode = false;
    KernelFixture::TearDown();
  }
  // Exercise N becomes a real tone exercise.
  tExTonesID& ToneExercise(int n) {
    // Replaces exercise n with a real tone exercise, passing the constructor arguments as they
    // stand, so that Escape can see its PendingSource.
    kernel->Ex[size_t(n)] = std::make_unique<tExTonesID>(uint8_t(n), 2, false, 37, 0);
    kernel->Ex[size_t(n)]->ExNo = uint8_t(n);
    return static_cast<tExTonesID&>(*kernel->Ex[size_t(n)]);
  }

  // main is declared before menus and keys, which take its address, so it is built first and
  // destroyed last. overview and label are its children.
  QWidget main;
  QAction* overview = nullptr;
  QLabel* label = nullptr;
  int overviews = 0;
  TOptionMenus menus{{&main}};
  TMainKeyCommands keys{&main, &menus};
};

TEST_F(KeyCommandsTest, CtrlClapsInTheClappingExercisesOnly) {
  for (int n : {4, 5}) {
    kernel->currentExercise = n;
    // Ctrl down claps in exercises 4 and 5 and is consumed. Claps[0].first false marks an audible
    // clap.
    EXPECT_TRUE(keys.MainFormKeyDown(vkControl, Qt::ControlModifier)) << n;
    ASSERT_EQ(Fake(n).Claps.size(), 1u) << n;
    EXPECT_FALSE(Fake(n).Claps[0].first);  // not silent
    keys.MainFormKeyUp(vkControl, Qt::NoModifier);
  }
  // Elsewhere Ctrl is no clap and is not consumed.
  kernel->currentExercise = 6;
  // In exercise 6 Ctrl is not consumed and records no clap.
  EXPECT_FALSE(keys.MainFormKeyDown(vkControl, Qt::ControlModifier));
  EXPECT_TRUE(Fake(6).Claps.empty());
  // Releasing Ctrl with no exercise current does nothing.
  kernel->currentExercise = 0;
  keys.MainFormKeyUp(vkControl, Qt::NoModifier);
}

TEST_F(KeyCommandsTest, QtEventsMapToTheCommands) {
  kernel->currentExercise = 4;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(keys.KeyPress(press));
  // The last argument marks an auto-repeat. A repeated press is not consumed, so a held Ctrl claps
  // once.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
  EXPECT_FALSE(keys.KeyPress(repeat));  // a held key claps once
  EXPECT_EQ(Fake(4).Claps.size(), 1u);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  // Keys without a command map to virtual key 0 and are not consumed.
  EXPECT_EQ(TMainKeyCommands::VirtualKey(other), 0);
  EXPECT_FALSE(keys.KeyPress(other));
}

TEST_F(KeyCommandsTest, MouseClapsInExercisesFourAndFive) {
  kernel->currentExercise = 5;
  keys.ClapAreaMouseDown();
  keys.ClapAreaMouseUp();
  EXPECT_EQ(Fake(5).Claps.size(), 1u);
  kernel->currentExercise = 11;
  // In exercise 11 a mouse press in the clap area records nothing.
  keys.ClapAreaMouseDown();
  EXPECT_TRUE(Fake(11).Claps.empty());
}

TEST_F(KeyCommandsTest, EscapeDropsAPendingToneOrGoesToTheOverview) {
  kernel->currentExercise = 0;
  // Every Escape here is consumed. With no exercise current it triggers the overview.
  EXPECT_TRUE(keys.MainFormKeyDown(vkEscape, Qt::NoModifier));
  EXPECT_EQ(overviews, 1);

  tExTonesID& ex = ToneExercise(2);
  kernel->currentExercise = 2;
  ex.PendingSource = iiMidi;
  // A pending tone is dropped to iiNone, and the overview is not triggered.
  EXPECT_TRUE(keys.MainFormKeyDown(vkEscape, Qt::NoModifier));
  EXPECT_EQ(ex.PendingSource, iiNone);
  EXPECT_EQ(overviews, 1);
  // Nothing pending: back to the start dialog.
  EXPECT_TRUE(keys.MainFormKeyDown(vkEscape, Qt::NoModifier));
  EXPECT_EQ(overviews, 2);
  // A rhythm exercise has no pending tones.
  kernel->currentExercise = 4;
  EXPECT_TRUE(keys.MainFormKeyDown(vkEscape, Qt::NoModifier));
  EXPECT_EQ(overviews, 3);
}

// Without its action, Escape's way back to the start dialog is reported,
// never taken silently.
TEST_F(KeyCommandsTest, EscapeWithoutTheOverviewActionIsReported) {
  // The pointer is nulled after deleting, so no dangling pointer to the deleted action remains.
  delete overview;
  overview = nullptr;
  kernel->currentExercise = 0;
  // A static, because the handler must be a capture-less lambda to convert to QtMessageHandler.
  static int warnings;
  warnings = 0;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg && m.contains("Action_Overview")) ++warnings;
      });
  EXPECT_TRUE(keys.MainFormKeyDown(vkEscape, Qt::NoModifier));
  // The previous handler is restored right after the call, before any assertion can end the test.
  qInstallMessageHandler(previous);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(overviews, 0);
}

TEST_F(KeyCommandsTest, CtrlF3SwitchesAutoNewOnlyWhileTheSetupAllowsIt) {
  kernel->currentExercise = 1;
  ProgramSettingsRec.AutoNewQuestion = 0;
  ProgramSettingsRec.AutoNewOnlyIfCorrect = 0;
  // Ctrl+F3 is not consumed, yet it switches AutoNewQuestion from 0 to 1 and turns on the
  // exercise's AutoNewQuestionOn.
  EXPECT_FALSE(keys.MainFormKeyDown(vkF3, Qt::ControlModifier));  // not consumed
  EXPECT_EQ(ProgramSettingsRec.AutoNewQuestion, 1);
  EXPECT_TRUE(kernel->Exercise(1)->AutoNewQuestionOn);
  // While the Disabled entry is disabled, Ctrl+F3 changes nothing.
  menus.Action(ControlName(tControlId::Menub_AutoNew_Disabled))->setEnabled(false);
  keys.MainFormKeyDown(vkF3, Qt::ControlModifier);
  EXPECT_EQ(ProgramSettingsRec.AutoNewQuestion, 1);
  // No exercise current: nothing.
  menus.Action(ControlName(tControlId::Menub_AutoNew_Disabled))->setEnabled(true);
  kernel->currentExercise = 0;
  keys.MainFormKeyDown(vkF3, Qt::ControlModifier);
  EXPECT_EQ(ProgramSettingsRec.AutoNewQuestion, 1);
}

TEST_F(KeyCommandsTest, CustomModeCommandsNeedTheCustomMode) {
  kernel->currentExercise = 0;
  // Outside CustomMode, Alt+1 and Alt+2 do nothing.
  keys.MainFormKeyDown(vk1, Qt::AltModifier);
  keys.MainFormKeyDown(vk2, Qt::AltModifier);
  EXPECT_TRUE(label->isHidden());
  EXPECT_EQ(main.size(), QSize(700, 500));
  CustomMode = true;
  keys.MainFormKeyDown(vk1, Qt::AltModifier);
  EXPECT_FALSE(label->isHidden());
  EXPECT_EQ(label->text(), "700x500");
  keys.MainFormKeyDown(vk2, Qt::AltModifier);
  // Alt+2 sets 816x600 and stores it for window positions 1 to 3.
  EXPECT_EQ(main.size(), QSize(816, 600));
  for (int i = 1; i <= 3; ++i) {
    // Unary plus promotes the stored fields to int before the comparison.
    EXPECT_EQ(+ProgramSettingsRec.WindowPositions[i].Width, 816);
    EXPECT_EQ(+ProgramSettingsRec.WindowPositions[i].Height, 600);
  }
  // The size label cycles through four presets.
  const QSize presets[] = {{800, 574}, {1024, 742}, {1280, 998}, {640, 480}, {800, 574}};
  for (QSize s : presets) {
    keys.CycleWindowSizeClick();
    EXPECT_EQ(main.size(), s);
    EXPECT_EQ(label->text(), QString("%1x%2").arg(s.width()).arg(s.height()));
  }
}

}  // namespace
