// SPDX-License-Identifier: GPL-3.0-or-later
// The menus of the running program as a user walks through them: the
// commands whose windows this version does not have say so, and no item
// leaves the exercise paused or takes the program down.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <QTest>
#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MailComposer.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "NoDesktop.h"

namespace {

using hmtest::Pump;

class MenuTourProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(hmtest::StartOnExercise(program, 2)); }
  void TearDown() override { program.Shutdown(); }

  QAction* Item(const char* name) {
    for (QAction* a : program.MainWindow()->findChildren<QAction*>(name)) return a;
    return program.Windows()->Common()->Action(name);
  }
  bool ExerciseActive() {
    TExerciseBaseClass* ex = program.Kernel()->CurrentExerciseObject();
    return ex && ex->ExState == esActive;
  }


  hmtest::TProgramEnvironment env_{"menutour-"};
  TNoBrowser noBrowser_;
  TNoMail noMail_;
  TScriptedMessageBoxes boxes;
  THarmonautProgram program;
};

// Each command whose window is missing shows one notice naming the item,
// and the exercise goes on afterwards.
TEST_F(MenuTourProgram, CommandsWithoutTheirWindowSaySoAndTheExerciseGoesOn) {
  const std::pair<const char*, const char*> items[] = {
      {ControlName(tControlId::Action_UsersStatistics), "User statistics"}};
  for (const auto& [name, caption] : items) {
    SCOPED_TRACE(name);
    QAction* a = Item(name);
    ASSERT_NE(a, nullptr);
    a->setEnabled(true);  // some wait for rights or a set-up file
    bool activeWhileShown = true;
    boxes.Shown.clear();
    static bool* seen = nullptr;
    static std::function<bool()> active;
    seen = &activeWhileShown;
    active = [this] { return ExerciseActive(); };
    boxes.OnShow = [](const TShownMessageBox&) { *seen = active(); };
    a->trigger();
    Pump();
    boxes.OnShow = nullptr;
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), caption);
    EXPECT_TRUE(boxes.Shown[0].Message.contains("not available")) << boxes.Shown[0].Message.toStdString();
    EXPECT_FALSE(activeWhileShown) << "the exercise runs on behind the notice";
    EXPECT_TRUE(ExerciseActive()) << "the exercise stays paused";
  }
}

// The results commands open their windows, with no notice; the exercise is
// paused while they are open and goes on afterwards.
TEST_F(MenuTourProgram, ResultsCommandsOpenTheirWindows) {
  const std::pair<const char*, const char*> items[] = {
      {ControlName(tControlId::Action_Results), "ExSetupParentForm"},
      {"Action_Highscore", "Highscore"},
      {ControlName(tControlId::Action_LoginUserInfo), "UserProperties"},
      {"Menub_Deleteresults", "DeleteDialog"},
      {"Action_Print", "Reports"},
      {"Menub_ExportResults", "ExportResultsForm"}};
  for (const auto& [name, window] : items) {
    SCOPED_TRACE(name);
    hmtest::TModalAnswerer modals;
    bool activeWhileShown = true;
    modals.On(window, [&](QDialog& d) {
      activeWhileShown = ExerciseActive();
      d.reject();
    });
    QAction* a = Item(name);
    ASSERT_NE(a, nullptr);
    boxes.Shown.clear();
    a->trigger();
    Pump();
    EXPECT_EQ(modals.Seen, std::vector<QString>{window});
    for (const TShownMessageBox& b : boxes.Shown)
      EXPECT_FALSE(b.Message.contains("not available")) << b.Caption.toStdString();
    EXPECT_FALSE(activeWhileShown);
    EXPECT_TRUE(ExerciseActive());
  }
}

// Every item of the option, input, control, options and help menus once:
// nothing throws a box of its own that nobody answers, and afterwards the
// exercise is still the one chosen and running.
TEST_F(MenuTourProgram, EveryItemOnceLeavesTheExerciseRunning) {
  hmtest::TModalAnswerer modals;
  const QStringList skip = {"Menub_ExitHarmonaut", "Menub_ShowGuitarTuner",
                            ControlName(tControlId::Action_AnswerInput_Microphone), "Action_MicrophoneTuneWiz",
                            "Menub_About"};
  for (const char* menuName : {"Menu_File", "Menub_ExerciseSettings", "Menu_AnswerInput",
                               ControlName(tControlId::Menu_Control), "Menu_Results", "Menu_Options", "Menu_Help"}) {
    auto* menu = program.MainWindow()->findChild<QMenu*>(menuName);
    ASSERT_NE(menu, nullptr) << menuName;
    QList<QAction*> todo = menu->actions();
    while (!todo.isEmpty()) {
      QAction* a = todo.takeFirst();
      if (a->menu()) {
        todo += a->menu()->actions();
        continue;
      }
      if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || skip.contains(a->objectName())) continue;
      if (a->objectName().startsWith(ControlName(tControlId::Action_Tutor))) continue;  // leaves free practice
      SCOPED_TRACE(a->objectName().toStdString());
      a->trigger();
      Pump();
      EXPECT_EQ(program.Kernel()->CurrentExercise(), 2);
      EXPECT_TRUE(ExerciseActive());
    }
  }
  // The windows that opened were answered: the set-up window and the file
  // chooser (open and save) among them.
  for (const char* window : {"ExSetupParentForm", "HNfileChooser"})
    EXPECT_NE(std::find(modals.Seen.begin(), modals.Seen.end(), QString(window)), modals.Seen.end()) << window;
}

// Tab from New question walks the control buttons and the answer buttons
// and comes round to New question again: the screen traps no focus.
TEST_F(MenuTourProgram, TabWalksTheControlAndAnswerButtonsAndComesRound) {
  program.Kernel()->SelectExercise(3);
  Pump();
  QMainWindow* main = program.MainWindow();
  main->show();
  QApplication::setActiveWindow(main);
  QWidget* first = main->findChild<QWidget*>("ControlButton0");
  ASSERT_NE(first, nullptr);
  QTest::keyClick(main, Qt::Key_F3);  // a question: the play buttons come on once it has played
  QWidget* again = main->findChild<QWidget*>("ControlButton1");
  ASSERT_TRUE(hmtest::PumpUntil([&] { return again->isEnabled(); }));
  first->setFocus(Qt::TabFocusReason);
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), first);
  QStringList seen;
  for (int i = 0; i < 40; ++i) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << "focus lost after " << seen.join(", ").toStdString();
    QTest::keyClick(f, Qt::Key_Tab);
    Pump();
    if (QApplication::focusWidget() == first) break;
    seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("-"));
  }
  EXPECT_EQ(QApplication::focusWidget(), first) << seen.join(", ").toStdString();
  for (const char* name : {"ControlButton1", "ControlButton2", "ControlButton3", "ButtonA", "ButtonB"})
    EXPECT_TRUE(seen.contains(name)) << name << " not reached: " << seen.join(", ").toStdString();
}

// With the delivered English texts every menu of the menu bar opens by
// Alt and a letter of its own, and no command's Alt key takes that letter.
TEST(MenuTourLetters, EveryMenuOpensByAltAndALetterOfItsOwn) {
  hmtest::TProgramEnvironment env("menutour-letters-", hmtest::TProgramEnvironment::kBuiltProgramFolder);
  TScriptedMessageBoxes boxes;
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  QSet<QChar> taken;
  for (QAction* a : program.MainWindow()->findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts())
      if (k.count() == 1 && k[0].keyboardModifiers() == Qt::AltModifier) taken.insert(QChar(k[0].key()).toLower());
  for (QAction* menu : program.MainWindow()->menuBar()->actions()) {
    if (!menu->isVisible()) continue;
    const QString title = menu->text();
    SCOPED_TRACE(title.toStdString());
    const qsizetype amp = title.indexOf('&');
    ASSERT_GE(amp, 0) << "no letter for Alt";
    ASSERT_LT(amp + 1, title.size());
    const QChar letter = title[amp + 1].toLower();
    EXPECT_FALSE(taken.contains(letter)) << "Alt+" << QString(letter).toStdString() << " is taken";
    taken.insert(letter);
  }
  program.Shutdown();
}

// The Toolbars submenu and the tool-bar pop-up (a right click on a tool bar)
// tick the tool bars that are shown: their click turns off what is on.
TEST_F(MenuTourProgram, TheToolBarMenusTickTheToolBarsShown) {
  QMainWindow* main = program.MainWindow();
  main->show();
  Pump();
  QAction* notes = program.Windows()->Common()->Action("Action_ViewToolb_Notes");
  ASSERT_NE(notes, nullptr);
  ASSERT_TRUE(notes->isEnabled());
  for (bool popUp : {false, true}) {
    SCOPED_TRACE(popUp ? "pop-up" : "submenu");
    ProgramSettingsRec.ToolBars[7][21] = 1;  // the note tool bar is on
    notes->setChecked(false);                // as the actions start out
    std::unique_ptr<QMenu> own(popUp ? main->createPopupMenu() : nullptr);
    QMenu* menu = popUp ? own.get() : main->findChild<QMenu*>("Menub_ViewSpeedbars");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->actions().contains(notes));
    menu->popup(main->mapToGlobal(QPoint(20, 40)));
    Pump();
    EXPECT_TRUE(notes->isChecked());
    notes->trigger();
    menu->hide();
    Pump();
    EXPECT_EQ(ProgramSettingsRec.ToolBars[7][21], 0);
    EXPECT_FALSE(notes->isChecked());
  }
}

}  // namespace
