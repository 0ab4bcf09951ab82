// SPDX-License-Identifier: GPL-3.0-or-later
// The item and melody set-up pages in the running program: options chosen
// with Ctrl+E reach the exercises' questions, and a progression made in the
// progression editor is asked and kept across a new start.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "HeardNotes.h"
#include "app/Program.h"
#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/Akkprogset.h"
#include "setup/ExSetupChords.h"
#include "setup/ExSetupMelody.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "SetupProgramFixture.h"

namespace {

using hmtest::Pump;
using hmtest::PumpUntil;

// Fixture that answers each modal dialog with a script instead of showing it. Tests set OnSetup
// for the set-up window and OnProgression for the progression editor before opening them. The
// sequencer's notes are read through THeardNotes.
class ItemSetupProgram : public TSetupProgramFixture {
 protected:
  ItemSetupProgram() : TSetupProgramFixture("itemsetup-") {}
  // Dialogs are routed by object name. A dialog with no script, or of any other name, returns 2 at
  // once, so it never blocks the run.
  int RunDialog(QDialog& d) override {
    if (d.objectName() == "ExSetupParentForm" && OnSetup) return OnSetup(static_cast<TExSetupParentForm&>(d));
    if (d.objectName() == "AkkProgEdit" && OnProgression) return OnProgression(static_cast<TAkkProgEdit&>(d));
    return 2;
  }
  // Ctrl+E on exercise n with the script working the window.
  void EditSetup(int n, std::function<int(TExSetupParentForm&)> script) {
    // The script stays set after this call, so a later set-up window in the same test runs it
    // again unless it is replaced.
    OnSetup = std::move(script);
    PressCtrlEOn(n);
  }
  tExTonesID& Exercise(int n) {
    auto* ex = dynamic_cast<tExTonesID*>(program.Kernel()->Exercise(n));
    EXPECT_NE(ex, nullptr);
    return *ex;
  }
  // Asks a question and waits until the sequencer has played all of it.
  std::vector<int> AskAndDrain(tExTonesID& ex, THeardNotes& log) {
    // The log is cleared first so that only this question's pitches are counted.
    log.Clear();
    ex.NewQuestion();
    // Counting ToneCount pitches alone is not enough, because a cadence plays more notes than the
    // question. Waiting also until the sequencer stops makes sure the whole sequence was heard. A
    // timeout only fails the expectation, and the pitches heard so far are still returned.
    EXPECT_TRUE(PumpUntil([&] { return int(log.Pitches().size()) >= ex.ToneCount && !Sequencer().Playing(); }, 20000));
    // The sequence's last call events reach the exercise before anything else happens.
    QTest::qWait(100);
    return log.Pitches();
  }

  TScriptedMessageBoxes boxes;
  std::function<int(TExSetupParentForm&)> OnSetup;
  std::function<int(TAkkProgEdit&)> OnProgression;
};

TEST_F(ItemSetupProgram, TwoChordTypesWithTheCadenceAreAskedAfterTheCadence) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EditSetup(1, [this](TExSetupParentForm& form) {
    TChordOps& page = *ChordOps();
    form.Action_Chord_DeselectAll->trigger();
    page.SetRowChecked(1, true);
    page.SetRowChecked(2, true);
    page.Tonic.Play->click();
    page.Tonic.Cadence->click();
    page.Checkbox_Play_Simultan->setChecked(true);
    return 1;
  });
  tHmtKernel& k = *program.Kernel();
  // With only rows 1 and 2 ticked, their two entries sum to 2. All 118 other entries of the 120
  // must stay 0.
  ASSERT_EQ(k.ExerciseSetup.Ex1.Items[0] + k.ExerciseSetup.Ex1.Items[1], 2);
  for (int n = 3; n <= 120; ++n) ASSERT_EQ(k.ExerciseSetup.Ex1.Items[n - 1], 0) << n;
  EXPECT_EQ(k.ExerciseSetup.Ex1.TonicOptions, 0x21);

  tExTonesID& ex = Exercise(1);
  // Installed only on the first call. Later tests in the same process reuse the logger already on
  // the sequencer.
  THeardNotes& log = THeardNotes::Install();
  for (int q = 0; q < 2; ++q) {
    SCOPED_TRACE(q);
    const std::vector<int> heard = AskAndDrain(ex, log);
    // The cadence first, the question's tones last.
    std::string h;
    for (int p : heard) h += std::to_string(p) + " ";
    // Hearing more than ToneCount + 2 pitches shows that something was played before the
    // question's own tones.
    ASSERT_GT(int(heard.size()), ex.ToneCount + 2) << h << " playing " << Sequencer().Playing();
    std::multiset<int> asked, last;
    for (int i = 0; i < ex.ToneCount; ++i)
      asked.insert(ex.QuestionTones[size_t(i)].Note.Tone + MidiOut()->Settings.InstrumentTranspose);
    // A multiset compares the last ToneCount pitches without regard to order, since tones played
    // together may arrive in any order.
    for (size_t i = heard.size() - size_t(ex.ToneCount); i < heard.size(); ++i) last.insert(heard[i]);
    EXPECT_EQ(last, asked);
    EXPECT_TRUE(ex.Item == 1 || ex.Item == 2) << int(ex.Item);
    // Answered with the right button before the next question.
    for (size_t b = 1; b < ex.AnswerButtons.size(); ++b)
      if (ex.AnswerButtons[b].Visible && ex.ButtonItem[b] == ex.Item) {
        // Only the first visible button whose item matches is clicked. Without an answer, the next
        // NewQuestion would not follow a finished question.
        ex.AnswerButtonClick(int(b), false);
        break;
      }
    EXPECT_TRUE(ex.Answered);
  }
  // Exactly the two answer buttons.
  std::vector<std::string> shown;
  for (size_t b = 1; b < ex.AnswerButtons.size(); ++b)
    if (ex.AnswerButtons[b].Visible) shown.push_back(ex.AnswerButtons[b].Caption);
  EXPECT_EQ(shown,
            (std::vector<std::string>{k.ToneData.ChordTypes.Names[0].Str(), k.ToneData.ChordTypes.Names[1].Str()}));
}

TEST_F(ItemSetupProgram, AProgressionMadeInTheEditorIsAskedAndKeptAfterANewStart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  int slot = 0;
  OnProgression = [](TAkkProgEdit& e) {
    // The chord count is set first, so that rows 1 to 3 exist before they are filled.
    e.TrackBar1->setValue(3);
    const int steps[3] = {0, 5, 7}, types[3] = {0, 0, 6};  // I - IV - V7
    for (int r = 1; r <= 3; ++r) {
      // StepRows is indexed from 1, so r runs from 1 to 3, while the two arrays are indexed from
      // 0.
      e.StepRows[size_t(r)].Step->setCurrentIndex(steps[r - 1]);
      e.StepRows[size_t(r)].Alteration->setCurrentIndex(types[r - 1]);
    }
    EXPECT_EQ(e.Edit1->text().toStdString(), "I - IV - V 7");
    return int(QDialog::Accepted);
  };
  EditSetup(10, [&](TExSetupParentForm& form) {
    TChordOps& page = *ChordOps();
    EXPECT_TRUE(form.ChordItemActions[0]->isEnabled());
    form.ChordItemActions[0]->trigger();  // Chords > New
    slot = page.SelectedItem();
    form.Action_Chord_DeselectAll->trigger();
    page.SetRowChecked(slot, true);
    return 1;
  });
  // A slot of 0 means New selected no row, and every slot - 1 index below would be out of range.
  ASSERT_GT(slot, 0);
  tHmtKernel& k = *program.Kernel();
  EXPECT_FALSE(k.CustomItemsModified) << "written when the window closed";
  // The library arrays are zero-based while rows count from 1, hence slot - 1.
  ASSERT_EQ(k.ToneData.Progressions.Count[slot - 1], 3);
  EXPECT_EQ(ProgressionText(k.ToneData.Progressions.Defs[slot - 1], 3).toStdString(), "I - IV - V 7");

  tExTonesID& ex = Exercise(10);
  THeardNotes& log = THeardNotes::Install();
  for (int q = 0; q < 2; ++q) {
    AskAndDrain(ex, log);
    EXPECT_EQ(ex.Item, slot);
  }
  // Ctrl+Q; the changed set-up is not saved as a file.
  boxes.Script({IDNO, IDNO, IDNO});
  THarmonautMain* main = program.MainWindow();
  // Both calls are needed so that the Ctrl+Q key click is delivered to the main window's shortcut.
  main->activateWindow();
  QApplication::setActiveWindow(main);
  QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
  Pump();
  ASSERT_FALSE(main->isVisible()) << "Ctrl+Q did not close the main window";
  program.Shutdown();

  // A new start: the custom-items file holds it, the library and the list show it.
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(CustomItemsFilePath())));
  tHmtKernel& k2 = *program.Kernel();
  ASSERT_EQ(k2.ToneData.Progressions.Count[slot - 1], 3);
  // The third chord's type 6, chosen in the editor above, must survive the restart.
  EXPECT_EQ(k2.ToneData.Progressions.Defs[slot - 1][2].ChordType, 6);
  QString row;
  EditSetup(10, [&](TExSetupParentForm&) {
    row = ChordOps()->RowText(slot);
    return 2;
  });
  EXPECT_EQ(row.toStdString(), "I - IV - V 7");
}

TEST_F(ItemSetupProgram, MelodiesOfSevenTonesKeepTheirLargestInterval) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EditSetup(9, [this](TExSetupParentForm&) {
    TMelodyOps& page = *MelodyOps();
    if (page.CheckBox_Rhythms->isChecked()) page.CheckBox_Rhythms->click();
    page.Edit_Numtones->setValue(7);
    // Combo index 1 is stored as MaxInterval 2 (checked below). The melody steps are then bounded
    // by 4 semitones.
    page.ComboBox_MaxInterval->setCurrentIndex(1);  // a third
    return 1;
  });
  tHmtKernel& k = *program.Kernel();
  EXPECT_EQ(k.ExerciseSetup.Ex9.NumTones, 7);
  EXPECT_EQ(k.ExerciseSetup.Ex9.MaxInterval, 2);
  EXPECT_EQ(k.ExerciseSetup.Ex9.Rhythms, 0);

  tExTonesID& ex = Exercise(9);
  for (int q = 0; q < 20; ++q) {
    SCOPED_TRACE(q);
    ex.NewQuestion();
    Pump();
    ASSERT_EQ(ex.ToneCount, 7);
    for (int i = 1; i < 7; ++i)
      EXPECT_LE(std::abs(ex.QuestionTones[size_t(i)].Note.Tone - ex.QuestionTones[size_t(i - 1)].Note.Tone), 4)
          << "a third at most";
    // Stops playback so that the next NewQuestion starts from a quiet sequencer.
    ex.StopPlaying(true, false);
  }
}

}  // namespace
