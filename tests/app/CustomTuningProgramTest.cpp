// SPDX-License-Identifier: GPL-3.0-or-later
// The custom string tuning in the running program: the last row of the
// tuning menu opens the editor, and what the user sets there reaches the
// fretboard and the next start.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExcIntervalSam.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "theory/ScrGuitarTuner.h"
#include "theory/ScreenGuitar.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

void Shoot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

class CustomTuningProgram : public ::testing::TestWithParam<QSize> {};

TEST_P(CustomTuningProgram, TheLastTuningRowOpensTheEditorAndItsTuningReachesTheFretboardAndTheNextStart) {
  const hmtest::TProgramEnvironment env("custom-tuning-");
  TScriptedMessageBoxes boxes;
  const QSize size = GetParam();
  {
    hmtest::TModalAnswerer modals;
    THarmonautProgram program;
    ASSERT_TRUE(program.Start());
    THarmonautMain& main = *program.MainWindow();
    main.resize(size);
    tHmtMainCommon& common = *program.Windows()->Common();
    program.Kernel()->SelectExercise(1);
    Pump();
    QAction* guitar = common.Action(ControlName(tControlId::Action_AnswerInput_Guitar));
    ASSERT_NE(guitar, nullptr);
    if (!guitar->isChecked()) guitar->trigger();

    // Four strings, the highest tuned to F#3 and the lowest to D2, written
    // as they sound.
    modals.On("GuitarCustomTuner", [&](QDialog& d) {
      auto& form = dynamic_cast<TGuitarCustomTuner&>(d);
      form.CheckBox1->setChecked(false);
      form.UpDown_Strings->setValue(4);
      form.StringControls[4].UpDown->setValue(66);  // column 4 = string 1
      form.StringControls[1].UpDown->setValue(50);  // column 1 = string 4
      Pump();
      Shoot(form, "custom-tuning-editor");
      form.Button_Ok->click();
    });
    QMenu* tunings = main.Menu(ControlName(tControlId::Menub_GuitarTunings));
    ASSERT_NE(tunings, nullptr);
    tunings->actions()[StringTuningRows - 1]->trigger();
    Pump();
    ASSERT_EQ(modals.Seen, std::vector<QString>{"GuitarCustomTuner"});

    EXPECT_EQ(ProgramSettingsRec.GuitarTuning, StringTuningRows - 1);
    EXPECT_TRUE(tunings->actions()[StringTuningRows - 1]->isChecked());
    EXPECT_EQ(ProgramSettingsRec.StringTones[0], 4);
    EXPECT_EQ(ProgramSettingsRec.StringTones[1], 66);
    EXPECT_EQ(ProgramSettingsRec.StringTones[4], 50);
    EXPECT_EQ(CurrentStringTuning.StringCount, 4);
    // The fretboard: four strings, the open lowest one at the bottom is D2.
    auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
    ASSERT_NE(panel, nullptr);
    const tGuitar& board = panel->GuitarBoard;
    ASSERT_GT(board.Height, 2);
    tBasicNote open{};
    ASSERT_TRUE(board.NoteAtPoint(open, 1, board.Height - 2));
    EXPECT_EQ(open.StringNo, 4);
    EXPECT_EQ(open.Tone, 50);
    EXPECT_EQ(board.Lowest, 50);
    EXPECT_EQ(board.Highest, 66 + board.FretsShown);
    Shoot(main, QString("custom-tuning-fretboard-%1x%2").arg(size.width()).arg(size.height()));
    // The window's close button stores the settings.
    EXPECT_TRUE(main.close());
    program.Shutdown();
  }

  // The next start finds the tuning where the user left it.
  ResetStringTunings();
  ProgramSettingsRec = TFileSettingsV5{};
  THarmonautProgram again;
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(ProgramSettingsRec.GuitarTuning, StringTuningRows - 1);
  EXPECT_EQ(ProgramSettingsRec.StringTones[0], 4);
  EXPECT_EQ(ProgramSettingsRec.StringTones[1], 66);
  EXPECT_EQ(CurrentStringTuning.StringCount, 4);
  EXPECT_EQ(CurrentStringTuning.StringPitches[1], 66);
  EXPECT_EQ(CurrentStringTuning.StringPitches[4], 50);
  again.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CustomTuningProgram, ::testing::Values(QSize(1280, 900), QSize(800, 600)));

}  // namespace

namespace {

// A bass-like tuning of four strings: E1 A1 D2 G2 (string 1 the highest).
void ChooseFourStringTuning(THarmonautProgram& program, hmtest::TModalAnswerer& modals) {
  modals.On("GuitarCustomTuner", [&](QDialog& d) {
    auto& form = dynamic_cast<TGuitarCustomTuner&>(d);
    form.CheckBox1->setChecked(false);
    form.UpDown_Strings->setValue(4);
    const int pitches[] = {28, 33, 38, 43};  // column 1 = the lowest string
    for (int k = 1; k <= 4; ++k) form.StringControls[k].UpDown->setValue(pitches[k - 1]);
    form.Button_Ok->click();
  });
  QMenu* tunings = program.MainWindow()->Menu(ControlName(tControlId::Menub_GuitarTunings));
  ASSERT_NE(tunings, nullptr);
  tunings->actions()[StringTuningRows - 1]->trigger();
  Pump();
}

// Where the board draws a tone: its string and fret, or fret -1 off the board.
struct tBoardPlace {
  int String = 0, Fret = -1;
  bool operator==(const tBoardPlace& o) const { return String == o.String && Fret == o.Fret; }
};
tBoardPlace PlaceOf(const tGuitar& board, const tNoteEx& t) {
  const int s = t.Note.StringNo;
  if (s < 1 || s > CurrentStringTuning.StringCount) return {s, -1};
  const int fret = t.Note.Tone - board.Transposition - CurrentStringTuning.StringPitches[s];
  return {s, fret >= 0 && fret <= board.FretsShown ? fret : -1};
}

class FretboardRangeProgram : public ::testing::TestWithParam<QSize> {};

// The first question of an interval exercise answered on a four-string
// fretboard, its tones above the board: the board is shifted by octaves to
// the question at once, so the given first tone lies on the board at its
// pitch and stays there when the answer is checked. A question asked before
// the tuning changes lies on the new tuning's board afterwards.
TEST_P(FretboardRangeProgram, TheGivenToneLiesOnTheBoardFromTheFirstQuestionOn) {
  const hmtest::TProgramEnvironment env("fret-range-");
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  ProgramSettingsRec.TutorModeOn = 0;
  program.MainWindow()->resize(GetParam());
  tHmtMainCommon& common = *program.Windows()->Common();
  program.Kernel()->SelectExercise(2);
  Pump();
  QAction* guitar = common.Action(ControlName(tControlId::Action_AnswerInput_Guitar));
  ASSERT_NE(guitar, nullptr);
  if (!guitar->isChecked()) guitar->trigger();
  Pump();
  ASSERT_NO_FATAL_FAILURE(ChooseFourStringTuning(program, modals));
  ASSERT_EQ(CurrentStringTuning.StringCount, 4);
  auto& ex = dynamic_cast<tExTonesID&>(*program.Kernel()->Exercise(2));
  auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
  ASSERT_NE(panel, nullptr);
  const tGuitar& board = panel->GuitarBoard;
  // Roots from E5 to E6: above the open board (G2 and its frets).
  tRootsNkeySettings range{};
  for (auto& k : range.Keys) k = 1;
  range.HighestTone = 88;
  range.LowestTone = 76;
  ex.LoadRangeAndRoot(0x10, range);
  ex.SetShowFirstTone(true);
  ex.NewQuestion();
  Pump();
  ASSERT_GT(ex.AnswerCount, 0);
  auto fits = [&] {
    return board.Lowest + board.Transposition <= ex.LowestTone && ex.HighestTone <= board.Highest + board.Transposition;
  };
  const tNoteEx& given = ex.AnswerTones[0];
  EXPECT_TRUE(fits()) << "board " << board.Lowest << ".." << board.Highest << " shifted " << board.Transposition
                      << ", question " << ex.LowestTone << ".." << ex.HighestTone;
  const tBoardPlace asked = PlaceOf(board, given);
  EXPECT_GE(asked.Fret, 0) << "the given tone " << int(given.Note.Tone) << " is not on the board";
  const int shift = board.Transposition;
  ex.CheckAnswer();
  Pump();
  EXPECT_EQ(board.Transposition, shift);
  EXPECT_TRUE(PlaceOf(board, ex.AnswerTones[0]) == asked) << "the given tone moved";

  // The next question, then the standard guitar tuning.
  ex.NewQuestion();
  Pump();
  QMenu* tunings = program.MainWindow()->Menu(ControlName(tControlId::Menub_GuitarTunings));
  ASSERT_NE(tunings, nullptr);
  tunings->actions()[0]->trigger();
  Pump();
  ASSERT_EQ(CurrentStringTuning.StringCount, 6);
  EXPECT_TRUE(fits()) << "board " << board.Lowest << ".." << board.Highest << " shifted " << board.Transposition
                      << ", question " << ex.LowestTone << ".." << ex.HighestTone;
  EXPECT_GE(PlaceOf(board, ex.AnswerTones[0]).Fret, 0) << "the given tone is not on the new board";
  program.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, FretboardRangeProgram, ::testing::Values(QSize(1280, 900), QSize(800, 600)));

// Interval comparison shows both intervals on the fretboard after the
// answer. When the tuning changes then, the board shows them as they lie on
// the new tuning's strings, every tone of them, as a question asked with
// that tuning would.
TEST(FretboardTuningChange, TheShownIntervalsMoveToTheNewTuningsStrings) {
  const hmtest::TProgramEnvironment env("fret-tuning-");
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  ProgramSettingsRec.TutorModeOn = 0;
  program.MainWindow()->resize(1280, 900);
  tHmtMainCommon& common = *program.Windows()->Common();
  program.Kernel()->SelectExercise(3);
  Pump();
  QAction* guitar = common.Action(ControlName(tControlId::Action_AnswerInput_Guitar));
  ASSERT_NE(guitar, nullptr);
  if (!guitar->isChecked()) guitar->trigger();
  Pump();
  auto& ex = dynamic_cast<TIntervalSam&>(*program.Kernel()->Exercise(3));
  auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
  ASSERT_NE(panel, nullptr);
  tGuitar& board = panel->GuitarBoard;
  ex.NewQuestion();
  Pump();
  ex.ABButtonClick(1);
  Pump();
  ASSERT_TRUE(ex.Answered);
  ASSERT_NO_FATAL_FAILURE(ChooseFourStringTuning(program, modals));
  ASSERT_EQ(CurrentStringTuning.StringCount, 4);
  ASSERT_NE(board.PaintBox, nullptr);
  const QImage shown = board.PaintBox->Picture().copy();
  ASSERT_FALSE(shown.isNull());

  // The same tones placed afresh on the board as it is now.
  std::vector<tNoteEx> tones(ex.TonesA.begin(), ex.TonesA.begin() + ex.CountA + ex.CountB);
  for (auto [first, count] : {std::pair<int, int>{0, ex.CountA}, {ex.CountA, ex.CountB}}) {
    std::vector<tBasicNote> chord;
    for (int i = 0; i < count; ++i) chord.push_back(tones[size_t(first + i)].Note);
    board.AssignChordStrings(chord.data(), count);
    for (int i = 0; i < count; ++i) tones[size_t(first + i)].Note.StringNo = chord[size_t(i)].StringNo;
  }
  for (const tNoteEx& t : tones) EXPECT_GE(PlaceOf(board, t).Fret, 0) << int(t.Note.Tone) << " is off the board";
  tGuitar::DrawArgs a;
  a.Notes = tones.data();
  a.Count = int(tones.size());
  board.Draw(a);
  EXPECT_TRUE(shown == board.PaintBox->Picture()) << "the board shows the tones on the old tuning's strings";
  program.Shutdown();
}

}  // namespace
