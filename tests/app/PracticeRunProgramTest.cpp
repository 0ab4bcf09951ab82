// SPDX-License-Identifier: GPL-3.0-or-later
// A whole practice run in the real program, driven as a user drives it:
// free practice chosen on the start dialog, chord identification picked on
// the tool bar, questions asked with the New question button and heard at
// the output, answered with the answer buttons by their captions, the
// verdict and the score read from the screen, and the program left through
// File > Quit with the results stored.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "ClickOn.h"
#include "HeardNotes.h"
#include "app/Program.h"
#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/AMCbRb.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/ResultDisplays.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;
using hmtest::PumpUntil;

// The chord a listener names from the tones heard: the pitch classes above
// one of them as root, looked up among the triads and seventh chords.
std::string NameOfChord(const std::vector<int>& pitches) {
  static const std::map<std::set<int>, std::string> kChords = {
      {{0, 4, 7}, "Major"},           {{0, 3, 7}, "Minor"},          {{0, 3, 6}, "Diminished"},
      {{0, 4, 8}, "Augmented"},       {{0, 5, 7}, "Sus4"},           {{0, 2, 7}, "Sus2"},
      {{0, 4, 7, 10}, "Dominant 7"},  {{0, 4, 7, 11}, "Major 7"},    {{0, 3, 7, 10}, "Minor 7"},
      {{0, 3, 6, 10}, "Half-diminished 7"}, {{0, 3, 6, 9}, "Diminished 7"}, {{0, 3, 7, 11}, "Minor major 7"},
      {{0, 4, 7, 9}, "6"},            {{0, 3, 7, 9}, "Minor 6"},     {{0, 4, 8, 10}, "Augmented 7"},
  };
  std::set<int> classes;
  for (int p : pitches) classes.insert(p % 12);
  for (int root : classes) {
    std::set<int> above;
    for (int c : classes) above.insert((c - root + 12) % 12);
    if (auto it = kChords.find(above); it != kChords.end()) return it->second;
  }
  return std::string();
}

QString Caption(const QAbstractButton* b) { return b->text().remove('&'); }

class PracticeRunProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::SetSystemUser(program, "Pat Practice", "pat");
    heard = &THeardNotes::Install();
  }
  void TearDown() override {
    program.Shutdown();
  }

  THarmonautMain& Main() { return *program.MainWindow(); }
  TExerciseScreenPanel& Screen() { return dynamic_cast<TExerciseScreenPanel&>(*program.Windows()->Common()->Panel1()); }
  QLabel* MainLabel(const char* name) { return Main().findChild<QLabel*>(name); }

  static void ClickOn(QWidget* w) { hmtest::ClickOn(w); }

  std::vector<tMyButton*> ShownAnswerButtons() {
    std::vector<tMyButton*> shown;
    for (size_t i = 1; i < Screen().AnswerButtons.size(); ++i)
      if (Screen().AnswerButtons[i]->isVisible()) shown.push_back(Screen().AnswerButtons[i]);
    return shown;
  }

  // New question pressed on the screen; returns the chord heard.
  std::string AskAndListen(tExTonesID& ex) {
    heard->Clear();
    const int questions = ex.Questions;
    ClickOn(Screen().ControlButtons[0]);
    EXPECT_FALSE(ex.Answered);
    // The frames of the last answer are gone.
    EXPECT_FALSE(Screen().Shape_correct->isVisible());
    EXPECT_FALSE(Screen().Shape_wrong->isVisible());
    EXPECT_EQ(ex.Questions, questions);
    if (!PumpUntil([&] { return int(heard->Pitches().size()) >= ex.ToneCount && !Sequencer().Playing(); })) {
      ADD_FAILURE() << "the question was not heard";
      return std::string();
    }
    // What sounded is the question, each tone once.
    std::multiset<int> asked, played;
    for (int i = 0; i < ex.ToneCount; ++i)
      asked.insert(ex.QuestionTones[size_t(i)].Note.Tone + (MidiOut() ? MidiOut()->Settings.InstrumentTranspose : 0));
    for (int p : heard->Pitches()) played.insert(p);
    EXPECT_EQ(played, asked);
    return NameOfChord(heard->Pitches());
  }

  // The one shown answer button whose caption is the chord's name.
  tMyButton* ButtonNaming(const std::string& chord) {
    tMyButton* found = nullptr;
    int matches = 0;
    for (tMyButton* b : ShownAnswerButtons())
      if (Caption(b).compare(QString::fromStdString(chord), Qt::CaseInsensitive) == 0) found = b, ++matches;
    QStringList all;
    for (tMyButton* b : ShownAnswerButtons()) all << Caption(b);
    EXPECT_EQ(matches, 1) << chord << " among " << all.join(" | ").toStdString();
    return found;
  }

  QString Verdict() { return Screen().Label_Info->text(); }

  // The English texts of the source tree.
  hmtest::TProgramEnvironment env_{"practice-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  TScriptedMessageBoxes boxes;
  // Closes the windows a first start may open on its own (configuration
  // wizard, tips): they are not part of this run.
  hmtest::TModalAnswerer firstStart;
  THarmonautProgram program;
  THeardNotes* heard = nullptr;
};

TEST_F(PracticeRunProgram, ChordIdentificationFromToolBarToQuitWithResultsStored) {
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(CurrentUser);
  const int userId = CurrentUser->User.UserId;
  Main().resize(1000, 760);
  Pump();
  ASSERT_EQ(program.Kernel()->CurrentExercise(), 0);

  // Free practice: the start dialog's "customized" training mode.
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);  // a new user starts with the course
  ASSERT_NO_FATAL_FAILURE(ClickOn(Main().findChild<TAMRadioButton*>("RadioButton_CustomExSetup")));
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);

  // Chord identification on the tool bar.
  auto* chordId = Main().findChild<QToolButton*>("Toolb_ChordID");
  ASSERT_NO_FATAL_FAILURE(ClickOn(chordId));
  ASSERT_EQ(program.Kernel()->CurrentExercise(), 1);
  EXPECT_FALSE(program.Kernel()->TutorMode());
  EXPECT_TRUE(chordId->isChecked());
  auto& ex = dynamic_cast<tExTonesID&>(*program.Kernel()->Exercise(1));

  // Answers with the buttons.
  auto* buttonsInput = Main().findChild<QToolButton*>("Toolb_AnswerButtons");
  ASSERT_NE(buttonsInput, nullptr);
  if (!buttonsInput->isChecked()) { ASSERT_NO_FATAL_FAILURE(ClickOn(buttonsInput)); }
  ASSERT_TRUE(ex.AnswerInstruments & 1);
  const std::vector<tMyButton*> shown = ShownAnswerButtons();
  ASSERT_GE(shown.size(), 2u);
  // Every caption is a chord's name, different from the others.
  std::set<QString> captions;
  for (tMyButton* b : shown) {
    EXPECT_FALSE(Caption(b).trimmed().isEmpty());
    EXPECT_FALSE(Caption(b).contains(QRegularExpression("^(Chord|Inversion|Interval|Scale|Button|Answer)? ?\\d+$")))
        << "a placeholder, not a chord's name: " << Caption(b).toStdString();
    captions.insert(Caption(b));
  }
  EXPECT_EQ(captions.size(), shown.size());

  const QRegularExpression right("^Correct: [A-G](#|b|\u266F|\u266D)* (.+)$");
  int asked = 0, correct = 0;
  auto answerRight = [&] {
    const std::string chord = AskAndListen(ex);
    ASSERT_FALSE(chord.empty()) << "not a chord of the table";
    tMyButton* b = ButtonNaming(chord);
    ASSERT_NE(b, nullptr);
    ClickOn(b);
    ++asked, ++correct;
    ASSERT_TRUE(ex.Answered);
    const QRegularExpressionMatch m = right.match(Verdict());
    ASSERT_TRUE(m.hasMatch()) << Verdict().toStdString();
    EXPECT_EQ(m.captured(2).toStdString(), chord);
  };

  // A right answer: the verdict and one of one in the results tool window.
  ASSERT_NO_FATAL_FAILURE(answerRight());
  QLabel* total = MainLabel("Label_CorrectTotal");
  QLabel* score = MainLabel("Label_Score");
  QWidget* progress = Main().findChild<QWidget*>("PaintBox_Progress");
  ASSERT_TRUE(total && score && progress);
  EXPECT_TRUE(total->isVisible());
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(total->text(), "1 of 1 correct");
  EXPECT_EQ(score->text(), "100%");
  EXPECT_EQ(TResultDisplays::BoxTag(progress), 100);

  // A wrong answer: the verdict names both chords, the score drops to a half.
  {
    const std::string chord = AskAndListen(ex);
    ASSERT_FALSE(chord.empty());
    tMyButton* wrong = nullptr;
    for (tMyButton* b : ShownAnswerButtons())
      if (Caption(b).compare(QString::fromStdString(chord), Qt::CaseInsensitive) != 0 && b->isEnabled()) wrong = b;
    ASSERT_NE(wrong, nullptr);
    const QString answered = Caption(wrong);
    ClickOn(wrong);
    ++asked;
    ASSERT_TRUE(ex.Answered);
    const QRegularExpression verdict("^Wrong: you answered " + QRegularExpression::escape(answered) +
                                     ", but it was [A-G](#|b|\u266F|\u266D)* " +
                                     QRegularExpression::escape(QString::fromStdString(chord)) + "\\.$");
    EXPECT_TRUE(verdict.match(Verdict()).hasMatch()) << Verdict().toStdString();
    EXPECT_EQ(total->text(), "1 of 2 correct");
    EXPECT_EQ(score->text(), "50%");
    EXPECT_EQ(TResultDisplays::BoxTag(progress), 50);
    // Red frame around the chosen button, green around the right one once it has flashed.
    tMyButton* rightButton = ButtonNaming(chord);
    ASSERT_NE(rightButton, nullptr);
    auto* flash = program.Windows()->Common()->findChild<QTimer*>(ControlName(tControlId::Timer_ButtonFlash));
    ASSERT_TRUE(PumpUntil([&] { return !flash->isActive(); }, 3000));
    EXPECT_TRUE(Screen().Shape_wrong->isVisible());
    EXPECT_TRUE(Screen().Shape_wrong->geometry().contains(wrong->geometry()));
    EXPECT_TRUE(Screen().Shape_correct->isVisible());
    EXPECT_TRUE(Screen().Shape_correct->geometry().contains(rightButton->geometry()));
  }

  // Enough answers for a stored result in free practice.
  while (asked < MinAnswersForResult(false)) ASSERT_NO_FATAL_FAILURE(answerRight());
  EXPECT_EQ(total->text(), QString("%1 of %2 correct").arg(correct).arg(asked));
  EXPECT_EQ(score->text(), QString("%1%").arg((correct * 100 + asked / 2) / asked));

  // File > Quit, by its key; the results are stored on the question.
  QMenu* file = Main().findChild<QMenu*>("Menu_File");
  ASSERT_NE(file, nullptr);
  QAction* quit = nullptr;
  for (QAction* a : file->actions())
    if (a->objectName() == "Menub_ExitHarmonaut") quit = a;
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(quit->isVisible());
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  boxes.Shown.clear();
  boxes.Script({IDYES});
  Main().activateWindow();
  QApplication::setActiveWindow(&Main());
  QTest::keyClick(&Main(), Qt::Key_Q, Qt::ControlModifier);
  Pump();
  EXPECT_FALSE(Main().isVisible()) << "Ctrl+Q did not close the main window";
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "Do you want to save the results of this practice?");
  program.Shutdown();

  ASSERT_TRUE(LoadResults(userId));
  ASSERT_EQ(ResultList->size(), 1u);
  const TFileResultHeadV5& head = ResultList->front().Object->Head;
  EXPECT_EQ(head.ExerciseId, 1);
  EXPECT_EQ(head.LessonNumber, 0);
  EXPECT_EQ(head.Counts[0].Asked, asked);
  EXPECT_EQ(head.Counts[0].Correct, correct);
}

}  // namespace
