// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up window and the file chooser in the running program: a rhythm
// set-up edited with Ctrl+E, saved under a name, loaded again after a new
// start and practised; and the customised training mode's Begin.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <QTest>
#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/ExSetupRhythms.h"
#include "setup/FileChList.h"
#include "setup/TutorWindows.h"
#include "ui/AMCbRb.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Menudlg.h"
#include "ClickOn.h"
#include "support/ProgramTestSupport.h"
#include "SetupProgramFixture.h"

namespace {

using hmtest::Pump;

// Stands in for the user in every dialog the program runs: set-up forms go to OnSetup, file
// choosers to OnChooser and anything else to OnOther. Seen records each dialog's object name in
// order, so a test can check which windows opened and how often; two cancelled set-up windows
// leave two "ExSetupParentForm" entries.
class SetupWindowProgram : public TSetupProgramFixture {
 protected:
  SetupWindowProgram() : TSetupProgramFixture("setupwin-") {}
  // The set-up window and the chooser as the user works them.
  int RunDialog(QDialog& d) override {
    Seen.push_back(d.objectName());
    // The cast rests on the object name: only a dialog named "ExSetupParentForm" is treated as the
    // set-up form.
    if (d.objectName() == "ExSetupParentForm" && OnSetup) return OnSetup(static_cast<TExSetupParentForm&>(d));
    if (d.objectName() == "HNfileChooser" && OnChooser) {
      auto& c = static_cast<THNfileChooser&>(d);
      OnChooser(c);
      // The chooser hook returns nothing, so the dialog's own result decides. A chooser left at
      // result 0 (hidden without OK) reports 2, like an unhandled dialog; any other result passes
      // through unchanged.
      return c.result() == 0 ? 2 : c.result();
    }
    if (OnOther) return OnOther(d);
    // With no hook set, every dialog gets 2, which these tests treat as Cancel.
    return 2;
  }
  QAction* Common(const char* name) { return program.Windows()->Common()->Action(name); }

  // Only 3/4, two bars, OK.
  int WaltzInTwoBars(TExSetupParentForm&) {
    // The page exists only while the set-up window is open, so this is called from inside OnSetup.
    TRytmeOps& page = *RytmeOps();
    // Buttons are numbered 1 to 14 and only button 3 stays checked. The kernel then holds it at
    // index 2: TimeSignatures[2] is 1 and TimeSignatures[3] is 0.
    for (int i = 1; i <= 14; ++i) page.TimeSigButton(i)->setChecked(i == 3);
    // setChecked alone emits no click, so the page's click handler is called directly with the
    // chosen button.
    page.SpeedButton13Click(page.TimeSigButton(3));
    page.Edit_Bars->setValue(2);
    // 1 is the OK result that makes the window keep its edits.
    return 1;
  }

  TScriptedMessageBoxes boxes;
  std::vector<QString> Seen;
  std::function<int(TExSetupParentForm&)> OnSetup;
  std::function<void(THNfileChooser&)> OnChooser;
  std::function<int(QDialog&)> OnOther;
};

TEST_F(SetupWindowProgram, ARhythmSetupEditedSavedReloadedAndPractised) {
  ASSERT_NO_FATAL_FAILURE(Start());

  // Ctrl+E opens the window on rhythm imitation.
  int shownExercise = 0;
  // Runs while the window is open, so the exercise it shows and its checked exercise action can be
  // read there.
  OnSetup = [&](TExSetupParentForm& form) {
    shownExercise = ExSetupParentObject()->CurrentExercise;
    EXPECT_TRUE(form.ExerciseActions[4]->isChecked());
    return WaltzInTwoBars(form);
  };
  ASSERT_NO_FATAL_FAILURE(PressCtrlEOn(4));
  THarmonautMain* main = program.MainWindow();
  ASSERT_EQ(Seen, std::vector<QString>{"ExSetupParentForm"});
  EXPECT_EQ(shownExercise, 4);
  tHmtKernel& k = *program.Kernel();
  // Button 3 (3/4) lands at index 2, and the neighbouring index 3 stays clear.
  EXPECT_EQ(k.ExerciseSetup.Ex4.TimeSignatures[2], 1);
  EXPECT_EQ(k.ExerciseSetup.Ex4.TimeSignatures[3], 0);
  EXPECT_EQ(k.ExerciseSetup.Ex4.NumBars, 2);
  // An OK with changes marks the set-up as modified in the window title and the kernel, and
  // enables plain Save.
  EXPECT_TRUE(main->windowTitle().contains("(modified)")) << main->windowTitle().toStdString();
  EXPECT_TRUE(k.SetupModified);
  EXPECT_TRUE(Common(ControlName(tControlId::Action_SaveExSetup))->isEnabled());

  // Saved as "waltz".
  OnChooser = [](THNfileChooser& c) {
    EXPECT_TRUE(c.Edit_Filename->isVisibleTo(&c));
    c.Edit_Filename->setText("waltz");
    c.Button_OkClick();
  };
  Common(ControlName(tControlId::Action_SaveAsExSetup))->trigger();
  Pump();
  const QString saved = QString::fromStdString(k.SetupFileName);
  // The program adds the ".hmt" ending to the typed name and stores the full path in the kernel.
  EXPECT_EQ(QFileInfo(saved).fileName(), "waltz.hmt");
  ASSERT_TRUE(QFileInfo::exists(saved));
  EXPECT_FALSE(k.SetupModified);
  // The same program object starts again. The environment and its folders live in the fixture, so
  // the saved file outlives this run.
  program.Shutdown();

  // A new start: loaded through the chooser, the next question is in 3/4
  // with two bars.
  Seen.clear();
  ASSERT_NO_FATAL_FAILURE(Start());
  program.Kernel()->SelectExercise(4);
  Pump();
  QStringList listed;
  OnChooser = [&](THNfileChooser& c) {
    for (int i = 0; i < c.ListView1->topLevelItemCount(); ++i) listed << c.ListView1->topLevelItem(i)->text(0);
    const auto rows = c.ListView1->findItems("waltz.hmt", Qt::MatchExactly);
    // A failed ASSERT here leaves only the lambda. The test itself goes on, and the checks after
    // the load catch it.
    ASSERT_EQ(rows.size(), 1);
    rows.first()->setSelected(true);
    c.Button_OkClick();
  };
  Common(ControlName(tControlId::Action_LoadExSetup))->trigger();
  Pump();
  EXPECT_TRUE(listed.contains("waltz.hmt")) << listed.join(", ").toStdString();
  tHmtKernel& k2 = *program.Kernel();
  EXPECT_EQ(QFileInfo(QString::fromStdString(k2.SetupFileName)).fileName(), "waltz.hmt");
  auto* ex = dynamic_cast<tClapExercise*>(k2.Exercise(4));
  ASSERT_NE(ex, nullptr);
  ex->NewQuestion();
  Pump();
  // The next question is built from the loaded set-up: time signature 3 (3/4) with two bars.
  ASSERT_TRUE(ex->ClapRhythm);
  EXPECT_EQ(ex->ClapRhythm->CurTimeSig, 3);
  EXPECT_EQ(ex->ClapRhythm->NumBars, 2);
}

TEST_F(SetupWindowProgram, CustomisedBeginOpensTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Start());
  TMenuDialog* d = program.Windows()->StartDialog();
  ASSERT_NE(d, nullptr);
  // Picks customised training in the start dialog, so Begin opens the set-up window before the
  // exercise runs.
  hmtest::ClickOn(program.MainWindow()->findChild<TAMRadioButton*>("RadioButton_CustomExSetup"));
  d->ExerciseButtons[5]->click();
  int shown = 0;
  OnSetup = [&](TExSetupParentForm&) {
    shown = ExSetupParentObject()->CurrentExercise;
    return 2;
  };
  d->Button_Begin->click();
  Pump();
  EXPECT_EQ(program.Kernel()->CurrentExercise(), 5);
  EXPECT_EQ(Seen, std::vector<QString>{"ExSetupParentForm"});
  EXPECT_EQ(shown, 5);
  EXPECT_FALSE(program.Kernel()->SetupModified) << "Cancel changes nothing";
}

// A new user (no custom set-up saved yet) practises interval comparison,
// goes back to the start dialog and begins another exercise in free
// practice, cancelling the set-up window: the six answers are still there,
// nothing asked meanwhile, and quit stores them.
TEST_F(SetupWindowProgram, BeginningAnotherExerciseKeepsTheRunningPractice) {
  ASSERT_NO_FATAL_FAILURE(Start());
  boxes.Shown.clear();  // this environment has no language file
  tHmtKernel& k = *program.Kernel();
  // A fresh user has no autosave file yet, so nothing can restore the answers; they must survive
  // in memory.
  ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(k.AutosaveFileName())));
  TMenuDialog* d = program.Windows()->StartDialog();
  ASSERT_NE(d, nullptr);
  OnSetup = [](TExSetupParentForm&) { return 2; };  // Cancel
  hmtest::ClickOn(program.MainWindow()->findChild<TAMRadioButton*>("RadioButton_CustomExSetup"));
  d->ExerciseButtons[3]->click();
  d->Button_Begin->click();
  Pump();
  ASSERT_EQ(k.CurrentExercise(), 3);
  THarmonautMain* main = program.MainWindow();
  main->show();
  QApplication::setActiveWindow(main);
  TExerciseBaseClass* ex = k.Exercise(3);
  QWidget* stop = program.Windows()->Common()->Panel1()->findChild<QWidget*>("ControlButton4");
  ASSERT_NE(stop, nullptr);
  for (int q = 0; q < 6; ++q) {
    QTest::keyClick(main, Qt::Key_F3);  // New question, heard to its end
    // F3 asks a new question. Waiting until Stop is disabled means its playback has ended before
    // the answer key is sent.
    ASSERT_TRUE(hmtest::PumpUntil([&] { return !stop->isEnabled(); }));
    // A goes to the focused widget, where the program's answer keys are handled, or to the main
    // window if nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, Qt::Key_A);
    Pump();
  }
  ASSERT_EQ(ex->Questions, 6);

  // Overview goes back to the start dialog, and the current exercise becomes 0.
  Common(ControlName(tControlId::Action_Overview))->trigger();
  Pump();
  ASSERT_EQ(k.CurrentExercise(), 0);
  d->ExerciseButtons[2]->click();
  d->Button_Begin->click();
  Pump();
  EXPECT_EQ(k.CurrentExercise(), 2);
  // One set-up window for each Begin, both cancelled.
  EXPECT_EQ(Seen, (std::vector<QString>{"ExSetupParentForm", "ExSetupParentForm"}));
  EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown[0].Caption.toStdString();
  EXPECT_EQ(ex->Questions, 6);

  const int user = CurrentUser->User.UserId;
  // One scripted Yes answers the single question asked at close, which stores the running results.
  boxes.Script({IDYES});
  main->close();
  Pump();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  program.Shutdown();
  ASSERT_TRUE(LoadResults(user));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.ExerciseId, 3);
  // The stored result is the interval exercise (3) with all six questions counted as asked.
  EXPECT_EQ(ResultList->front().Object->Head.Counts[0].Asked, 6);
}

// The window and the chooser as the running program shows them, kept for
// looking at when HARMONAUT_TEST_SHOTS names a folder.
TEST_F(SetupWindowProgram, Pictures) {
  const QString dir = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "HARMONAUT_TEST_SHOTS not set";
  QDir().mkpath(dir);
  ASSERT_NO_FATAL_FAILURE(Start());
  program.Kernel()->SelectExercise(4);
  Pump();
  // Each picture is taken after the widget is resized, shown and its events are processed, so the
  // grab shows the laid-out window.
  auto shot = [&](QWidget& w, QSize size, const QString& name) {
    w.resize(size);
    w.show();
    Pump();
    w.grab().save(dir + "/" + name + ".png");
  };
  OnSetup = [&](TExSetupParentForm& form) {
    shot(form, form.minimumSize(), "program-setup-min");
    shot(form, QSize(1024, 768), "program-setup-1024");
    // The item page for chords, scales, progressions and interval singing,
    // compact and with the tones beside the list.
    for (int n : {1, 8, 10, 12, 4, 9}) {
      form.ExerciseActions[size_t(n)]->trigger();
      shot(form, QSize(1280, 900), QStringLiteral("program-setup-items%1-1280").arg(n));
      shot(form, QSize(800, 600), QStringLiteral("program-setup-items%1-800").arg(n));
      // The size it gets on an 800 x 600 screen.
      shot(form, QSize(770, 564), QStringLiteral("program-setup-items%1-770").arg(n));
    }
    form.ExerciseActions[1]->trigger();
    form.Action_Chord_ShowToneDef->trigger();
    shot(form, QSize(1280, 900), "program-setup-items1-tones-1280");
    form.Action_Instrument_Staff->trigger();
    form.ExerciseActions[8]->trigger();
    shot(form, QSize(800, 600), "program-setup-items8-staff-800");
    form.Action_Instrument_Guitar->trigger();
    shot(form, QSize(800, 600), "program-setup-items8-guitar-800");
    form.Action_Instrument_Piano->trigger();
    form.ExerciseActions[1]->trigger();
    shot(form, QSize(800, 600), "program-setup-items1-piano-800");
    // Melodic dictation, and the progression editor from Chords > New.
    form.ExerciseActions[9]->trigger();
    shot(form, QSize(1280, 900), "program-setup-melody-1280");
    shot(form, QSize(800, 600), "program-setup-melody-800");
    form.ExerciseActions[10]->trigger();
    // OnOther is set only around the progression editor's opening and cleared right after, so
    // later dialogs fall back to 2.
    OnOther = [&](QDialog& d) {
      shot(d, d.size(), "program-progression-editor-empty");
      auto* slider = d.findChild<QSlider*>("TrackBar1");
      if (slider) slider->setValue(7);
      shot(d, d.size(), "program-progression-editor-7");
      d.hide();
      return 2;
    };
    form.ChordItemActions[0]->trigger();
    OnOther = nullptr;
    form.Action_Chord_ShowToneDef->trigger();
    // The form is hidden and 2 returned, so the set-up stays unchanged after the pictures.
    form.hide();
    return 2;
  };
  Common(ControlName(tControlId::Action_ExSetup))->trigger();
  Pump();
  OnChooser = [&](THNfileChooser& c) {
    c.Edit_Filename->setText("waltz");
    shot(c, c.size(), "program-chooser-save");
    c.hide();
  };
  Common(ControlName(tControlId::Action_SaveAsExSetup))->trigger();
  Pump();
}

}  // namespace
