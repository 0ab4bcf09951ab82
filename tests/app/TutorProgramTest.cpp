// SPDX-License-Identifier: GPL-3.0-or-later
// Tutor lessons in the real program: the main window and common module, the
// kernel with its devices (no sound, no MIDI ports) and the real tutor
// reader and lesson windows. The lesson windows run modally as they do for
// a user; the test answers them from a timer, never blocking.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "ClickOn.h"
#include "app/Program.h"
#include "app/TutorActions.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "data/Crc32.h"
#include "data/DataAxs.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelWindows.h"
#include "kernel/LanguageFile.h"
#include "setup/TutorAxs.h"
#include "setup/TutorEndLesson_Form.h"
#include "setup/TutorIntroLesson.h"
#include "setup/TutorWriter.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/ShortenedLabel.h"
#include "support/MidiKeys.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::LongWord;
using hmtest::Word;
using hmtest::TModalAnswerer;

// A course of two chord lessons of two and three questions and one interval
// lesson, as a teacher writes it for our tutor writer.
const char* kCourse = R"({
  "title": "Ear basics", "description": "A short course", "author": "A. Teacher",
  "lessons": [
    {"exercise": 1, "title": "Major or minor", "text": "Listen for the <b>third</b>.",
     "pass": 85, "lower": 50, "questions": 2, "points": 40, "options": {"items": [1, 2]}},
    {"exercise": 1, "title": "Four triads", "text": "Now the diminished and augmented ones as well.",
     "pass": 85, "lower": 50, "questions": 3, "options": {"items": [1, 2, 3, 4]}},
    {"exercise": 2, "title": "Seconds", "pass": 80, "questions": 6, "options": {"items": [2, 3]}}
  ]})";

class TutorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::SetSystemUser(program_, "Tess Tester", "tess");
    // The lesson-introduction window: what it shows, the lesson chosen on
    // its slider (IntroLesson, 0 keeps the one shown), then OK.
    modals_.On("TutorLessonIntro", [this](QDialog& d) {
      auto& intro = static_cast<TTutorLessonIntro&>(d);
      if (!ChangeTutorTo.isEmpty()) {
        const QString file = ChangeTutorTo;
        ChangeTutorTo.clear();
        SetTutorFileChooser([file](QWidget*, QString& chosen) {
          chosen = file;
          return true;
        });
        intro.Button_ChangeTutor->click();
      }
      if (IntroLesson > 0) intro.TrackBar1->setValue(IntroLesson);
      if (const QByteArray shots = qgetenv("HARMONAUT_TEST_SHOTS"); !shots.isEmpty())
        intro.grab().save(QString::fromLocal8Bit(shots) + QString("/lesson-intro-%1-%2.png").arg(intro.Exercise()).arg(intro.ChosenLesson()));
      Intros.push_back({intro.Exercise(), intro.ChosenLesson(), intro.Label_LessonTitle->text(),
                        intro.Label_Description->text(), intro.Label_Header->text()});
      intro.Button_Ok->click();
    });
  }
  void TearDown() override {
    program_.Shutdown();
    SetTutorFileChooser(nullptr);
  }

  IKernelWindows& W() { return *program_.Windows()->Windows(); }
  tHmtKernel& K() { return *program_.Kernel(); }

  std::string WriteCourse() {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildTutorFile(kCourse, 1, bytes, error)) << error;
    const std::string file = (root_ + "/Ear basics.tut").toStdString();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
  }

  // Chords asked and answered right on a MIDI keyboard, then checked, as
  // the user does with the tool bar's buttons.
  void AnswerChords(tExTonesID& ex, int count) {
    if (!W().Checked(tControlId::Action_AnswerInput_MidiIn)) W().Execute(tControlId::Action_AnswerInput_MidiIn);
    ASSERT_TRUE(W().Checked(tControlId::Action_AnswerInput_MidiIn));
    for (int q = 1; q <= count; ++q) {
      SCOPED_TRACE(q);
      W().Execute(tControlId::Action_ExCtrl_NewQuestion);
      ASSERT_NO_FATAL_FAILURE(hmtest::AnswerOnKeys(ex));
      W().Execute(tControlId::Action_ExCtrl_Button4);  // Check
    }
  }

  // The English texts and the courses the build wrote.
  hmtest::TProgramEnvironment env_{"tutor-program-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  const QString& root_ = env_.Root;
  struct tIntro {
    int Exercise, Lesson;
    QString Title, Text, Header;
  };
  std::vector<tIntro> Intros;

  // What the end-of-lesson window showed; it is left with Continue.
  struct tEndSeen {
    bool Shown = false, NextChecked = false, NextEnabled = false, PreviousShown = true;
    QString Header, Proposal, Next;
  };
  void WatchEndOfLesson(tEndSeen& end, const char* shot = nullptr) {
    modals_.On("EndTutorLesson", [&end, shot](QDialog& d) {
      auto& w = static_cast<TEndTutorLesson&>(d);
      end.Shown = true;
      end.NextChecked = w.RadioButton_NextLesson->isChecked();
      end.NextEnabled = w.RadioButton_NextLesson->isEnabled() && w.RadioButton_NextLesson->isVisibleTo(&w);
      end.PreviousShown = w.RadioButton_PreviousLesson->isVisibleTo(&w);
      end.Header = w.Label_InfoHeader->text();
      end.Proposal = w.Label_InfoText->text();
      end.Next = w.RadioButton_NextLesson->text();
      if (const QByteArray shots = qgetenv("HARMONAUT_TEST_SHOTS"); shot && !shots.isEmpty())
        w.grab().save(QString::fromLocal8Bit(shots) + "/" + shot);
      w.Button_Continue->click();
    });
  }
  int IntroLesson = 0;
  QString ChangeTutorTo;  // a tutor chosen with the Change tutor button
  TScriptedMessageBoxes boxes_;
  TModalAnswerer modals_;
  THarmonautProgram program_;
};

TEST_F(TutorProgramTest, ANewUsersFirstExerciseStartsTheStandardCourseWithTheFirstLessonIntroduced) {
  ASSERT_TRUE(program_.Start());
  ASSERT_EQ(K().CurrentExercise(), 0);
  // A new user trains with the standard course.
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 0);
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  W().Execute(kExerciseActionIds[2]);   // interval identification on the tool bar
  ASSERT_EQ(K().CurrentExercise(), 2);  // it has lessons: it stays
  ASSERT_TRUE(K().TutorMode());
  EXPECT_TRUE(W().Checked(tControlId::Action_Tutor));
  EXPECT_EQ(QFileInfo(QString::fromStdString(CurrentTutorFile)).fileName(), "Stdtut_English.tut");
  EXPECT_EQ(K().TutorTitle, "Harmonaut Standard Course");
  for (int n = 1; n <= 12; ++n) EXPECT_TRUE(W().Enabled(kExerciseActionIds[n])) << n;  // lessons for each

  // The first lesson starts with its introduction.
  ASSERT_EQ(Intros.size(), 1u);
  EXPECT_EQ(Intros[0].Exercise, 2);
  EXPECT_EQ(Intros[0].Lesson, 1);
  EXPECT_EQ(Intros[0].Title, "Unison or octave");
  EXPECT_TRUE(Intros[0].Text.contains("<b>same tone</b>")) << Intros[0].Text.toStdString();
  EXPECT_TRUE(Intros[0].Header.contains("Harmonaut Standard Course")) << Intros[0].Header.toStdString();
  EXPECT_EQ(K().ExerciseLesson[2], 1);
  EXPECT_EQ(K().Exercise(2)->LessonQuestions, 10);
  auto* info = program_.MainWindow()->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo1));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text(), "\"Unison or octave\"");
  EXPECT_TRUE(program_.MainWindow()->windowTitle().contains("Harmonaut Standard Course"))
      << program_.MainWindow()->windowTitle().toStdString();

  // Another exercise: its own first lesson, introduced in turn.
  W().Execute(kExerciseActionIds[1]);
  ASSERT_EQ(K().CurrentExercise(), 1);
  EXPECT_TRUE(K().TutorMode());
  ASSERT_EQ(Intros.size(), 2u);
  EXPECT_EQ(Intros[1].Exercise, 1);
  EXPECT_EQ(Intros[1].Lesson, 1);
  EXPECT_EQ(Intros[1].Title.toStdString(), K().Tutor().Lesson(1, 1)->Title);

  // Back to the start dialog: tutor mode ends, tutor training stays chosen.
  W().Execute(tControlId::Action_Overview);
  EXPECT_EQ(K().CurrentExercise(), 0);
  EXPECT_FALSE(K().TutorMode());
  EXPECT_FALSE(W().Checked(tControlId::Action_Tutor));
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  EXPECT_EQ(modals_.Seen.size(), 2u);
}

TEST_F(TutorProgramTest, TheToolBarButtonTurnsTutorModeOffAndOnAndTheLessonLabelPicksAnotherLesson) {
  ASSERT_TRUE(program_.Start());
  W().Execute(kExerciseActionIds[2]);
  ASSERT_TRUE(K().TutorMode());
  ASSERT_EQ(Intros.size(), 1u);
  QAction* tutor = program_.Windows()->Common()->Action(ControlName(tControlId::Action_Tutor));
  ASSERT_TRUE(tutor && tutor->isEnabled() && tutor->isChecked());

  tutor->trigger();  // a click on the tool bar's tutor button: free practice
  EXPECT_FALSE(K().TutorMode());
  EXPECT_FALSE(tutor->isChecked());
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  EXPECT_TRUE(CurrentTutorFile.empty());
  EXPECT_FALSE(W().Enabled(tControlId::Action_Tutor_LessonInfo));
  EXPECT_TRUE(W().Enabled(tControlId::Action_LoadExSetup));

  tutor->trigger();  // and the course again, at the user's lesson
  ASSERT_TRUE(K().TutorMode());
  EXPECT_TRUE(tutor->isChecked());
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  EXPECT_EQ(K().TutorTitle, "Harmonaut Standard Course");
  EXPECT_EQ(K().CurrentExercise(), 2);
  ASSERT_EQ(Intros.size(), 2u);
  EXPECT_EQ(Intros[1].Title, "Unison or octave");
  EXPECT_TRUE(W().Enabled(tControlId::Action_Tutor_LessonInfo));
  EXPECT_FALSE(W().Enabled(tControlId::Action_LoadExSetup));

  // A click on the lesson label shows the lesson information; lesson 3 is
  // chosen on its slider.
  auto* info = program_.MainWindow()->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo1));
  ASSERT_TRUE(info);
  IntroLesson = 3;
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(t, QPointF(4, 4), info->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(info, &click);
  }
  ASSERT_EQ(Intros.size(), 3u);
  EXPECT_EQ(Intros[2].Lesson, 3);
  EXPECT_EQ(Intros[2].Title, "Fourth or fifth");
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[0][1], 3);
  EXPECT_EQ(K().ExerciseLesson[2], 3);
  EXPECT_EQ(K().Exercise(2)->LessonQuestions, 15);
  EXPECT_EQ(info->text(), "\"Fourth or fifth\"");

  EXPECT_EQ(modals_.Seen, (std::vector<QString>{"TutorLessonIntro", "TutorLessonIntro", "TutorLessonIntro"}));
}

TEST_F(TutorProgramTest, TheIntroductionsChangeTutorButtonOpensAnotherCourse) {
  const std::string course = WriteCourse();
  ASSERT_TRUE(program_.Start());
  ChangeTutorTo = QString::fromStdString(course);
  W().Execute(kExerciseActionIds[2]);  // the standard course's first lesson is introduced
  ASSERT_TRUE(K().TutorMode());

  // The window switched to the new course's lesson before OK.
  ASSERT_EQ(Intros.size(), 1u);
  EXPECT_EQ(Intros[0].Title, "Seconds");
  EXPECT_EQ(Intros[0].Header, "Lesson 1: Ear basics");
  EXPECT_EQ(CurrentTutorFile, course);
  EXPECT_EQ(K().TutorTitle, "Ear basics");
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 2);
  EXPECT_EQ(CurrentUser->User.Tutor.CustomTutorFile.Str(), course);
  EXPECT_EQ(K().CurrentExercise(), 2);  // the new course has lessons for it
  EXPECT_EQ(K().ExerciseLesson[2], 1);
  EXPECT_EQ(K().Exercise(2)->LessonQuestions, 6);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(W().Enabled(kExerciseActionIds[n]), n <= 2) << n;
  auto* info = program_.MainWindow()->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo1));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text(), "\"Seconds\"");
  EXPECT_TRUE(program_.MainWindow()->windowTitle().contains("Ear basics"));
  EXPECT_EQ(modals_.Seen, std::vector<QString>{"TutorLessonIntro"});

  // Choosing the same course again changes nothing.
  SetTutorFileChooser([&](QWidget*, QString& chosen) {
    chosen = QString::fromStdString(course);
    return true;
  });
  W().Execute(tControlId::Action_Tutor_Open);
  EXPECT_EQ(Intros.size(), 1u);
}

TEST_F(TutorProgramTest, ATwoQuestionLessonEndsWithTheNextLessonProposedAndItsPointsStored) {
  const std::string course = WriteCourse();
  // The course opened with the program, then chord identification chosen.
  ASSERT_TRUE(program_.Start({course}));
  ASSERT_TRUE(CurrentUser);
  const int userId = CurrentUser->User.UserId;
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 2);
  W().Execute(kExerciseActionIds[1]);
  ASSERT_EQ(K().CurrentExercise(), 1);
  ASSERT_TRUE(K().TutorMode());
  EXPECT_EQ(K().TutorTitle, "Ear basics");
  ASSERT_EQ(Intros.size(), 1u);
  EXPECT_EQ(Intros[0].Title, "Major or minor");
  EXPECT_EQ(Intros[0].Text, "Listen for the <b>third</b>.");

  // The end-of-lesson window: what it proposes, a picture of it, Continue.
  tEndSeen end;
  WatchEndOfLesson(end, "end-of-lesson.png");

  // Two chords answered on a MIDI keyboard.
  auto& ex = dynamic_cast<tExTonesID&>(*K().Exercise(1));
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 1));
  EXPECT_EQ(ex.Questions, 1);
  EXPECT_FALSE(end.Shown);
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 1));

  // All right: the next lesson is proposed and chosen.
  ASSERT_TRUE(end.Shown);
  EXPECT_TRUE(end.NextChecked);
  EXPECT_TRUE(end.NextEnabled);
  EXPECT_FALSE(end.PreviousShown);
  EXPECT_EQ(end.Header, "Excellent! You scored 100% in lesson 1.");
  EXPECT_EQ(end.Proposal, "You passed this lesson. Go on to the next one.");
  EXPECT_EQ(end.Next, "Go on to lesson 2");

  // The user's progress moved; lesson 2 is in place and introduced.
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[2][0], 2);
  EXPECT_EQ(K().ExerciseLesson[1], 2);
  EXPECT_EQ(ex.LessonQuestions, 3);
  EXPECT_EQ(ex.Questions, 0);
  EXPECT_TRUE(K().TutorMode());
  ASSERT_EQ(Intros.size(), 2u);
  EXPECT_EQ(Intros[1].Lesson, 2);
  EXPECT_EQ(Intros[1].Title, "Four triads");
  auto* info = program_.MainWindow()->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo1));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text(), "\"Four triads\"");
  EXPECT_EQ(modals_.Seen, (std::vector<QString>{"TutorLessonIntro", "EndTutorLesson", "TutorLessonIntro"}));

  // The high-score file beside the course: one entry, 40 points for lesson 1.
  QFile scores(QString::fromStdString(HighscoreFileName(course)));
  ASSERT_TRUE(scores.open(QIODevice::ReadOnly)) << scores.fileName().toStdString();
  const QByteArray hs = scores.readAll();
  ASSERT_EQ(hs.size(), 100 + 72 + 3);
  EXPECT_EQ(Word(hs, 0), 3);  // lessons of the course
  EXPECT_EQ(LongWord(hs, 96), RecordCrc32(hs.constData(), 96));
  EXPECT_EQ(Word(hs, 100), userId);
  EXPECT_EQ(uint8_t(hs[172]), 40);
  EXPECT_EQ(uint8_t(hs[173]), 0);
  EXPECT_EQ(uint8_t(hs[174]), 0);

  // The lesson's result: a tutor result of lesson 1 with two questions.
  ASSERT_TRUE(LoadResults(userId));
  ASSERT_EQ(ResultList->size(), 1u);
  const TFileResultHeadV5& head = ResultList->front().Object->Head;
  EXPECT_EQ(head.ExerciseId, 1);
  EXPECT_EQ(head.Tutor.Str(), "Ear basics");
  EXPECT_EQ(head.LessonName.Str(), "Major or minor");
  EXPECT_EQ(head.LessonNumber, 1);
  EXPECT_EQ(head.LessonQuestions, 2);
  EXPECT_EQ(head.Counts[0].Correct, 2);
  EXPECT_EQ(head.Counts[0].Asked, 2);

  // Closing keeps the user's progress.
  boxes_.Script({IDYES});
  EXPECT_TRUE(program_.MainWindow()->close());
  program_.Shutdown();
  UserList.reset();
  CurrentUser.reset();
  ASSERT_TRUE(FindUser(userId, std::string(), true));
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 2);
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[2][0], 2);
}

// The text of a number in the delivered English language file.
QString EnglishText(int number) {
  QFile file(hmtest::SourceDir() + "/resources/Language/English.lan");
  if (!file.open(QIODevice::ReadOnly)) return QString();
  QString text;
  for (const TLanguageLine& line : ParseLanguageFile(file.readAll()).Lines)
    if (line.Number == number) text = line.Text;
  return text;
}

// A click on a shown and enabled widget, as the user's mouse gives it.
using hmtest::ClickOn;

TEST_F(TutorProgramTest, TheStandardCoursesFirstChordLessonCompletedMovesTheUserToLessonTwo) {
  ASSERT_TRUE(program_.Start());
  ASSERT_TRUE(CurrentUser);
  const int userId = CurrentUser->User.UserId;
  ASSERT_EQ(K().CurrentExercise(), 0);

  // The start dialog: free practice first, then the standard course chosen.
  ASSERT_NO_FATAL_FAILURE(ClickOn(program_.MainWindow()->findChild<QWidget*>("RadioButton_CustomExSetup")));
  ASSERT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  ASSERT_NO_FATAL_FAILURE(ClickOn(program_.MainWindow()->findChild<QWidget*>("RadioButton_StandardTutor")));
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 0);

  // Chord identification on the tool bar: the course's first chord lesson.
  ASSERT_NO_FATAL_FAILURE(ClickOn(program_.MainWindow()->findChild<QToolButton*>("Toolb_ChordID")));
  ASSERT_EQ(K().CurrentExercise(), 1);
  ASSERT_TRUE(K().TutorMode());
  const std::string course = CurrentTutorFile;
  EXPECT_EQ(QFileInfo(QString::fromStdString(ExpandCommonFolderMark(course))).fileName(), "Stdtut_English.tut");
  EXPECT_EQ(K().TutorTitle, "Harmonaut Standard Course");
  ASSERT_EQ(Intros.size(), 1u);
  EXPECT_EQ(Intros[0].Exercise, 1);
  EXPECT_EQ(Intros[0].Lesson, 1);
  const std::optional<tLessonInfo> first = K().Tutor().Lesson(1, 1), second = K().Tutor().Lesson(1, 2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Intros[0].Title.toStdString(), first->Title);
  EXPECT_EQ(K().ExerciseLesson[1], 1);
  auto& ex = dynamic_cast<tExTonesID&>(*K().Exercise(1));
  const int questions = ex.LessonQuestions;
  EXPECT_EQ(questions, first->Questions);
  ASSERT_GE(questions, 2);

  tEndSeen end;
  WatchEndOfLesson(end);

  // Every question of the lesson answered right on the MIDI keys; the
  // lesson ends with the last one.
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, questions - 1));
  EXPECT_EQ(ex.Questions, questions - 1);
  EXPECT_FALSE(end.Shown);
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 1));
  ASSERT_TRUE(hmtest::PumpUntil([&] { return end.Shown && Intros.size() == 2; }));

  // The end-of-lesson window proposes the next lesson, in the English texts.
  EXPECT_TRUE(end.NextChecked);
  EXPECT_TRUE(end.NextEnabled);
  const QString headline = EnglishText(4320), passed = EnglishText(4314), next = EnglishText(4330);
  ASSERT_FALSE(headline.isEmpty() || passed.isEmpty() || next.isEmpty());
  EXPECT_EQ(end.Header, QString(headline).replace("%s", "100%").replace("%d", "1"));
  EXPECT_EQ(end.Proposal, passed);
  EXPECT_EQ(end.Next, QString(next).replace("%d", "2"));

  // The user goes on with lesson 2.
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[0][0], 2);
  EXPECT_EQ(K().ExerciseLesson[1], 2);
  EXPECT_EQ(ex.LessonQuestions, second->Questions);
  EXPECT_EQ(ex.Questions, 0);
  EXPECT_TRUE(K().TutorMode());
  EXPECT_EQ(Intros[1].Lesson, 2);
  EXPECT_EQ(Intros[1].Title.toStdString(), second->Title);
  EXPECT_EQ(modals_.Seen, (std::vector<QString>{"TutorLessonIntro", "EndTutorLesson", "TutorLessonIntro"}));

  // The high-score file beside the course: the header of the course's
  // lessons and one entry for the user with the lesson's points, each
  // under its CRC.
  QFile scores(QString::fromStdString(HighscoreFileName(course)));
  EXPECT_EQ(QFileInfo(scores).fileName(), "Stdtut_English.HiS");
  ASSERT_TRUE(scores.open(QIODevice::ReadOnly)) << scores.fileName().toStdString();
  const QByteArray hs = scores.readAll();
  const int lessons = Word(hs, 0);
  int courseLessons = 0;
  for (int e = 1; e <= 12; ++e) courseLessons += int(TutorLessons[size_t(e)].size());
  EXPECT_EQ(lessons, courseLessons);
  ASSERT_EQ(hs.size(), 100 + 72 + lessons);
  EXPECT_EQ(LongWord(hs, 96), RecordCrc32(hs.constData(), 96));
  EXPECT_EQ(Word(hs, 100), userId);
  EXPECT_EQ(LongWord(hs, 168), ChainedRecordCrc32(hs.constData() + 100, 68, hs.constData() + 172, size_t(lessons)));
  const int chordLessonsFrom = int16_t(Word(hs, 2));  // the first lesson of exercise 1
  std::vector<int> points(size_t(lessons), 0);
  points[size_t(chordLessonsFrom)] = first->Points;
  for (int i = 0; i < lessons; ++i) EXPECT_EQ(uint8_t(hs[172 + i]), points[size_t(i)]) << i;
  EXPECT_EQ(first->Points, kDefaultLessonPoints);  // the course gives its lessons no points of their own

  // The tutor result: the course, the lesson's name and number, all right.
  ASSERT_TRUE(LoadResults(userId));
  ASSERT_EQ(ResultList->size(), 1u);
  const TFileResultHeadV5& head = ResultList->front().Object->Head;
  EXPECT_EQ(head.ExerciseId, 1);
  EXPECT_EQ(head.Tutor.Str(), "Harmonaut Standard Course");
  EXPECT_EQ(head.LessonName.Str(), first->Title);
  EXPECT_EQ(head.LessonNumber, 1);
  EXPECT_EQ(head.LessonQuestions, questions);
  EXPECT_EQ(head.Counts[0].Correct, questions);
  EXPECT_EQ(head.Counts[0].Asked, questions);

  // A new start: the user's chord lessons go on with lesson 2.
  boxes_.Script({IDYES});
  EXPECT_TRUE(program_.MainWindow()->close());
  program_.Shutdown();
  UserList.reset();
  CurrentUser.reset();
  ClearTutorLessons();
  THarmonautProgram again;
  hmtest::SetSystemUser(again, "Tess Tester", "tess");
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(CurrentUser);
  EXPECT_EQ(CurrentUser->User.UserId, userId);
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 0);
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[0][0], 2);
  ASSERT_NO_FATAL_FAILURE(ClickOn(again.MainWindow()->findChild<QToolButton*>("Toolb_ChordID")));
  ASSERT_EQ(again.Kernel()->CurrentExercise(), 1);
  EXPECT_TRUE(again.Kernel()->TutorMode());
  EXPECT_EQ(again.Kernel()->ExerciseLesson[1], 2);
  ASSERT_EQ(Intros.size(), 3u);
  EXPECT_EQ(Intros[2].Lesson, 2);
  EXPECT_EQ(Intros[2].Title.toStdString(), second->Title);
  EXPECT_EQ(modals_.Seen.size(), 4u);
  boxes_.Script({IDYES});
  EXPECT_TRUE(again.MainWindow()->close());
}

TEST_F(TutorProgramTest, ClosingTheEndOfLessonWindowEndsTutorModeWithTheLessonKept) {
  const std::string course = WriteCourse();
  ASSERT_TRUE(program_.Start({course}));
  W().Execute(kExerciseActionIds[1]);
  ASSERT_TRUE(K().TutorMode());
  QString header;
  modals_.On("EndTutorLesson", [&](QDialog& d) {
    header = static_cast<TEndTutorLesson&>(d).Label_InfoHeader->text();
    static_cast<TEndTutorLesson&>(d).Button_Close->click();
  });
  auto& ex = dynamic_cast<tExTonesID&>(*K().Exercise(1));
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 2));

  EXPECT_EQ(header, "Excellent! You scored 100% in lesson 1.");
  EXPECT_FALSE(K().TutorMode());
  EXPECT_FALSE(W().Checked(tControlId::Action_Tutor));
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  EXPECT_TRUE(CurrentTutorFile.empty());
  EXPECT_EQ(K().CurrentExercise(), 1);
  EXPECT_EQ(ex.Questions, 0);
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[2][0], 1);
  EXPECT_EQ(modals_.Seen, (std::vector<QString>{"TutorLessonIntro", "EndTutorLesson"}));
  // The lesson's result is stored all the same.
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.LessonNumber, 1);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(HighscoreFileName(course))));
}

// Free practice right after a lesson ended with Close: its clock runs, and
// its answers are stored at quit after Yes, timed without the exercise it
// was left for.
TEST_F(TutorProgramTest, PracticeAfterAClosedLessonIsTimedAndStoredAtQuit) {
  const std::string course = WriteCourse();
  ASSERT_TRUE(program_.Start({course}));
  W().Execute(kExerciseActionIds[1]);
  ASSERT_TRUE(K().TutorMode());
  modals_.On("EndTutorLesson", [](QDialog& d) { static_cast<TEndTutorLesson&>(d).Button_Close->click(); });
  auto& ex = dynamic_cast<tExTonesID&>(*K().Exercise(1));
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 2));
  ASSERT_FALSE(K().TutorMode());

  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 6));
  EXPECT_GE(ex.FirstStartTime, 1.0) << "the practice's clock runs";
  EXPECT_EQ(ex.Questions, 6);
  W().Execute(kExerciseActionIds[2]);
  ASSERT_EQ(K().CurrentExercise(), 2);
  boxes_.Script({IDYES});
  EXPECT_TRUE(program_.MainWindow()->close());
  EXPECT_EQ(boxes_.Shown.size(), 1u) << "the store question only";

  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 2u);
  const TFileResultHeadV5* practice = nullptr;
  for (const auto& r : *ResultList)
    if (r.Object->Head.LessonNumber == 0) practice = &r.Object->Head;
  ASSERT_NE(practice, nullptr) << "the free practice is stored";
  EXPECT_EQ(practice->ExerciseId, 1);
  EXPECT_EQ(practice->Counts[0].Asked, 6);
  EXPECT_EQ(practice->Counts[0].Correct, 6);
}

}  // namespace

namespace {

// The bottom bar after "Repeat lesson": the lesson's name whole and apart
// from the counter, the counter of the repeated lesson from its start, the
// last score whole, and the score bar beside its percent.
TEST_F(TutorProgramTest, TheBottomBarAfterRepeatingALessonShowsEveryFieldWhole) {
  const std::string course = WriteCourse();
  ASSERT_TRUE(program_.Start({course}));
  QWidget* main = program_.MainWindow();
  main->setGeometry(0, 0, 1280, 900);
  main->show();
  W().Execute(kExerciseActionIds[1]);
  ASSERT_TRUE(K().TutorMode());
  modals_.On("EndTutorLesson", [](QDialog& d) {
    auto& w = static_cast<TEndTutorLesson&>(d);
    w.RadioButton_RepeatLesson->setChecked(true);
    w.Button_Continue->click();
  });
  auto& ex = dynamic_cast<tExTonesID&>(*K().Exercise(1));
  ASSERT_NO_FATAL_FAILURE(AnswerChords(ex, 2));
  ASSERT_EQ(K().ExerciseLesson[1], 1);  // lesson 1 again
  hmtest::Pump();
  if (const QByteArray shots = qgetenv("HARMONAUT_TEST_SHOTS"); !shots.isEmpty())
    main->grab().save(QString::fromLocal8Bit(shots) + "/repeat-lesson-bar.png");

  auto shownRect = [&](const char* name) {
    auto* w = main->findChild<QWidget*>(name);
    return w && w->isVisible() ? QRect(w->mapTo(main, QPoint(0, 0)), w->size()) : QRect();
  };
  auto whole = [&](const char* name) {
    auto* l = main->findChild<QLabel*>(name);
    if (!l || !l->isVisible()) return false;
    return QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->contentsRect().width();
  };
  auto* lesson = main->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo1));
  ASSERT_NE(lesson, nullptr);
  EXPECT_EQ(lesson->text(), "\"Major or minor\"");
  EXPECT_TRUE(whole(ControlName(tControlId::Label_LessonInfo1)));
  EXPECT_TRUE(whole(ControlName(tControlId::Label_LessonInfo2)));
  // The counter starts the repeated lesson again.
  EXPECT_TRUE(main->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo2))->text().contains("1"))
      << "question 1 of the lesson";
  EXPECT_FALSE(main->findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo2))->text().contains("3"));
  for (const char* other : {"Label_CorrectTotal", "Label_Score", "PaintBox_Progress"})
    EXPECT_FALSE(shownRect(ControlName(tControlId::Label_LessonInfo1)).intersects(shownRect(other))) << other;
  EXPECT_TRUE(whole("Label_CorrectTotal"));
  auto* score = main->findChild<QLabel*>("Label_Score");
  if (score && score->isVisible() && !score->text().isEmpty()) {
    EXPECT_TRUE(whole("Label_Score")) << score->text().toStdString();
  }
  const QRect bar = shownRect("PaintBox_Progress");
  EXPECT_GT(bar.width(), 20) << "the score bar shows";
  EXPECT_GT(bar.height(), 5);
}

// The lesson labels in the bottom bar: a long lesson title is shortened to
// its label, whole in the label's hint; the tutor head's hint names the
// course and the place in it; the guitar answer input has its hint.
class LessonInfoHints : public TutorProgramTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(LessonInfoHints, ALongLessonTitleIsShortenedAndWholeInItsHint) {
  const char* course = R"({
    "title": "Ear basics", "description": "A short course", "author": "A. Teacher",
    "lessons": [
      {"exercise": 2, "title": "SECONDS, THIRDS, FOURTHS AND FIFTHS UP AND DOWN",
       "pass": 80, "questions": 6, "options": {"items": [2, 3]}}
    ]})";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildTutorFile(course, 1, bytes, error)) << error;
  const std::string file = (root_ + "/Ear basics.tut").toStdString();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(program_.Start());
  THarmonautMain& main = *program_.MainWindow();
  main.resize(GetParam());
  ChangeTutorTo = QString::fromStdString(file);
  W().Execute(kExerciseActionIds[2]);
  ASSERT_TRUE(K().TutorMode());
  ASSERT_EQ(K().TutorTitle, "Ear basics");
  hmtest::Pump();
  K().ShowLessonInfo();
  hmtest::Pump();

  const QString title = "SECONDS, THIRDS, FOURTHS AND FIFTHS UP AND DOWN";
  auto* info = main.findChild<TShortenedLabel*>(ControlName(tControlId::Label_LessonInfo1));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->toolTip(), title);
  EXPECT_EQ(info->text(), "\"" + title + "\"");
  // The lesson labels need 200 pixels of the bottom bar: on the small
  // window the bar has no room for them.
  EXPECT_EQ(info->isVisible(), GetParam().width() > 800);
  if (info->isVisible()) {
    // Shortened when the whole title does not fit the label's room.
    const QFontMetrics fm(info->font());
    const QString shown = info->ShownText();
    EXPECT_GE(info->width(), 200);
    EXPECT_LE(fm.horizontalAdvance(shown), info->contentsRect().width());
    EXPECT_GT(fm.horizontalAdvance(info->text()), info->contentsRect().width());
    EXPECT_TRUE(shown.endsWith("...\"")) << shown.toStdString();
    EXPECT_TRUE(("\"" + title).startsWith(shown.chopped(4))) << shown.toStdString();
    // The counter below keeps its whole text.
    auto* count = main.findChild<QLabel*>(ControlName(tControlId::Label_LessonInfo2));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "1 of 6 questions");
  }

  auto* head = main.findChild<QWidget*>(ControlName(tControlId::PaintBox_TutorHead));
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->toolTip().startsWith("Ear basics\r\n")) << head->toolTip().toStdString();
  QAction* guitar = program_.Windows()->Common()->Action(ControlName(tControlId::Action_AnswerInput_Guitar));
  ASSERT_NE(guitar, nullptr);
  EXPECT_FALSE(guitar->toolTip().isEmpty());
  EXPECT_FALSE(guitar->toolTip().contains('&'));
  if (const QByteArray shots = qgetenv("HARMONAUT_TEST_SHOTS"); !shots.isEmpty())
    main.grab().save(QString::fromLocal8Bit(shots) +
                     QString("/lesson-title-%1x%2.png").arg(GetParam().width()).arg(GetParam().height()));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LessonInfoHints, ::testing::Values(QSize(1280, 900), QSize(800, 600)));

}  // namespace
