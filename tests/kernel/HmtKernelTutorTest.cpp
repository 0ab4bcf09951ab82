// SPDX-License-Identifier: GPL-3.0-or-later
// Tutor lessons in the kernel: the end of a lesson with the end-of-lesson
// window's answer, applying a lesson, the lesson labels, and tutor mode
// going on and off.
#include "KernelTestSupport.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/Seams.h"

using namespace kerneltest;

namespace {

// A tutor of a few lessons per exercise, in memory.
class FakeTutor : public IKernelTutor {
 public:
  bool SelectUserTutor(TFileUserV5& user, bool) override {
    ++Selects;
    SelectedKind = user.Tutor.TutorKind;
    if (!Available) return false;
    Loaded = true;
    if (user.Tutor.TutorKind < 0) user.Tutor.TutorKind = 0;
    // Held to the course as the tutor files' reader does.
    for (const auto& [ex, lessons] : Lessons) {
      const int32_t n = user.Tutor.Lessons[user.Tutor.TutorKind][ex - 1];
      user.Tutor.Lessons[user.Tutor.TutorKind][ex - 1] = std::clamp<int32_t>(n, 1, int32_t(lessons.size()));
    }
    return true;
  }
  bool TutorLoaded() const override { return Loaded; }
  std::string TutorFile() const override { return Loaded ? File : ""; }
  std::string TutorTitle() const override { return Loaded ? "Basics" : ""; }
  int LessonCount(int exNo) const override {
    auto it = Lessons.find(exNo);
    return Loaded && it != Lessons.end() ? int(it->second.size()) : 0;
  }
  std::optional<tLessonInfo> Lesson(int exNo, int lesson) const override {
    if (lesson < 1 || lesson > LessonCount(exNo)) return std::nullopt;
    return Lessons.at(exNo)[size_t(lesson - 1)];
  }
  bool CopyLessonSetup(int exNo, int lesson, tExerciseSetupV5& setup) const override {
    if (!Lesson(exNo, lesson)) return false;
    setup.Ex1.Items[0] = uint8_t(100 + lesson);  // marks which lesson's options are in place
    for (const int item : Ex1Items) setup.Ex1.Items[item - 1] = 1;
    return true;
  }
  void ClearTutorLessons() override {
    Loaded = false;
    ++Clears;
  }
  void RestoreUserLibrary() override { ++Restores; }
  bool ShowEndTutorLesson(int score, int exNo) override {
    EndScores.push_back(score);
    if (EndChoice != 0 && CurrentUser) CurrentUser->User.Tutor.Lessons[0][exNo - 1] += EndChoice - 10;
    return EndChoice != 0;
  }
  void ShowTutorLessonIntro(bool, int exNo) override { Intros.push_back(exNo); }

  std::map<int, std::vector<tLessonInfo>> Lessons;
  std::string File;
  bool Available = true, Loaded = false;
  int EndChoice = 0;  // 0 Close, 9 previous, 10 repeat, 11 next
  int Selects = 0, Clears = 0, Restores = 0, SelectedKind = -9;
  std::vector<int> Ex1Items;  // further items of every lesson's chord-identification options
  std::vector<int> EndScores, Intros;
};

class KernelTutor : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    ASSERT_TRUE(kernel->InitKernel());
    kernel->SetTutor(&tutor);
    tutor.Lessons[2] = {{"Seconds", 4, 20}, {"Thirds", 6, 30}, {"Fourths", 8, 40}};
    tutor.Lessons[7] = {{"Triads", 5, 20}};
    ProgramSettingsRec.TutorModeOn = 0;
    DocumentsFolder = hmtest::FreshDir(QString("tutor-docs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name())
                          .toStdString() + "/";
    tutor.File = DocumentsFolder + "Basics.tut";
    // The high scores read the tutor's header: lessons 2 of exercise 2 and 7.
    SetTutorHeaderReader([](const std::string&, std::string& title, tFirstLessonIndexes& first) {
      title = "Basics";
      first.fill(4);
      first[0] = first[1] = 0;
      first[2] = first[3] = first[4] = first[5] = first[6] = 3;
      return true;
    });
  }
  void TearDown() override {
    SetTutorHeaderReader(nullptr);
    kernel->SetTutor(nullptr);
    KernelFixture::TearDown();
  }
  // Tutor mode switched on by its action, as the common module does.
  void TutorOn() {
    windows.SetChecked(tControlId::Action_Tutor, true);
    kernel->SetTutorMode(false);
  }
  FakeTutor tutor;
};

TEST_F(KernelTutor, TurningOnGoesToTheFirstExerciseWithLessonsAndAppliesItsLesson) {
  kernel->SelectExercise(1);  // no lessons for chord identification
  Fake(1).Answer(5, 4);
  boxes.Script({IDYES});
  TutorOn();
  EXPECT_TRUE(kernel->TutorMode());
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  // Five free-practice answers: asked, stored as free practice.
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNO_QUESTION));
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_TRUE(ResultList->front().Object->Head.Tutor.Str().empty());

  EXPECT_EQ(kernel->CurrentExercise(), 2);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(windows.Enabled(kExerciseActionIds[n]), n == 2 || n == 7) << n;
  // The user's lesson 1 of exercise 2: its options and question count.
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], 101);
  EXPECT_EQ(Fake(2).LessonQuestions, 4);
  EXPECT_EQ(kernel->ExerciseLesson[2], 1);
  EXPECT_EQ(tutor.Intros, std::vector<int>{2});
  EXPECT_EQ(Fake(1).Questions, 0);
  EXPECT_TRUE(windows.Enabled(tControlId::Action_Tutor_LessonInfo));
  EXPECT_FALSE(windows.Enabled(tControlId::Action_LoadExSetup));
}

// Free practices are offered for storing from as many answers as at quit;
// shorter ones go, and the question says so when it comes.
TEST_F(KernelTutor, TurningOnOffersTheFreePracticesThatQuitWouldStore) {
  SetLanguageText(5940, "Fewer than %d answers: not saved.");
  const struct {
    const char* Name;
    int Ex1, Ex3;         // answers given in exercises 1 and 3
    size_t Boxes;         // questions asked
    const char* Note;     // the question's note
    size_t Stored;        // results stored after a Yes
  } cases[] = {{"2 and 4 answers: nothing asked, nothing stored", 2, 4, 0, "", 0},
               {"5 answers and 4: asked, the short one named", 5, 4, 1, "Fewer than 5 answers: not saved.", 1},
               {"5 and 6 answers: both stored", 5, 6, 1, "", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    kernel->SelectExercise(0);  // leaves tutor mode; its flag set again
    ProgramSettingsRec.TutorModeOn = 0;
    const auto results = [] { return LoadResults(CurrentUser->User.UserId) ? ResultList->size() : size_t(0); };
    const size_t before = results();
    kernel->SelectExercise(1);
    Fake(1).Answer(c.Ex1, c.Ex1);
    Fake(3).Answer(c.Ex3, c.Ex3);
    boxes.Shown.clear();
    boxes.Script({IDYES});
    TutorOn();
    ASSERT_TRUE(kernel->TutorMode());
    ASSERT_EQ(boxes.Shown.size(), c.Boxes);
    if (c.Boxes) {
      EXPECT_EQ(boxes.Shown[0].Message.toStdString(), c.Note);
    }
    EXPECT_EQ(results() - before, c.Stored);
    // Whatever was not stored went, as at quit.
    EXPECT_EQ(Fake(1).Questions, 0);
    EXPECT_EQ(Fake(3).Questions, 0);
  }
  SetLanguageText(5940, QString());
}

TEST_F(KernelTutor, WithoutATutorTutorModeStaysOff) {
  tutor.Available = false;
  kernel->SelectExercise(2);
  Fake(2).Answer(3, 2);
  windows.Executed.clear();
  TutorOn();
  EXPECT_FALSE(kernel->TutorMode());
  EXPECT_FALSE(windows.Checked(tControlId::Action_Tutor));
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  // Nothing has changed: the practice goes on, nothing is stored, and the
  // action (whose handler is SetTutorMode) does not run again.
  EXPECT_TRUE(windows.Executed.empty());
  EXPECT_EQ(Fake(2).Questions, 3);
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_FALSE(LoadResults(CurrentUser->User.UserId) && !ResultList->empty());
}

TEST_F(KernelTutor, LessonEndsOnItsLastAnswerAndTheWindowChoosesTheNext) {
  kernel->SelectExercise(2);
  TutorOn();
  tutor.EndChoice = 11;
  windows.Timers.clear();
  Fake(2).AutoNewQuestionOn = true;
  Fake(2).Answer(3, 3);
  EXPECT_FALSE(kernel->CheckTutorLessonEnd());
  Fake(2).Answer(1, 0);
  EXPECT_TRUE(kernel->CheckTutorLessonEnd());
  EXPECT_EQ(tutor.EndScores, std::vector<int>{75});  // (300 + 2) div 4
  // The next lesson is in place and the practice starts afresh.
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[0][1], 2);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], 102);
  EXPECT_EQ(Fake(2).LessonQuestions, 6);
  EXPECT_EQ(Fake(2).Questions, 0);
  EXPECT_EQ(tutor.Intros.back(), 2);
  EXPECT_TRUE(windows.TimerRunning(tControlId::Timer_AutoNewQuestion));
  EXPECT_FALSE(kernel->LessonFinished);
  // Stored silently as a tutor result of lesson 1.
  EXPECT_TRUE(boxes.Shown.empty());
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.Tutor.Str(), "Basics");
  EXPECT_EQ(ResultList->front().Object->Head.LessonNumber, 1);
}

TEST_F(KernelTutor, LessonNumbersOutsideTheCourseAreHeldInMemoryAndOnDisk) {
  CurrentUser->User.Tutor.TutorKind = 0;
  CurrentUser->User.Tutor.Lessons[0][1] = 32767;  // exercise 2 has 3 lessons
  CurrentUser->User.Tutor.Lessons[0][6] = -5;     // exercise 7 has 1
  ASSERT_TRUE(SaveUser(CurrentUser->User, true));
  kernel->SelectExercise(2);
  boxes.Shown.clear();
  TutorOn();
  ASSERT_TRUE(kernel->TutorMode());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Lesson numbers outside the course were corrected");
  EXPECT_NE(boxes.Shown[0].Message.indexOf("exercise 2: 32767 -> 3"), -1);
  EXPECT_NE(boxes.Shown[0].Message.indexOf("exercise 7: -5 -> 1"), -1);
  EXPECT_EQ(int32_t(CurrentUser->User.Tutor.Lessons[0][1]), 3);
  EXPECT_EQ(int32_t(CurrentUser->User.Tutor.Lessons[0][6]), 1);
  TFileUserV5 stored;
  ASSERT_TRUE(FindUser(CurrentUser->User.UserId, std::string(), false, &stored));
  EXPECT_EQ(int32_t(stored.Tutor.Lessons[0][1]), 3);
  EXPECT_EQ(int32_t(stored.Tutor.Lessons[0][6]), 1);

  // A result stored now names lesson 3, the last of the course.
  tutor.EndChoice = 10;
  Fake(2).Answer(8, 8);
  EXPECT_TRUE(kernel->CheckTutorLessonEnd());
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(int(ResultList->front().Object->Head.LessonNumber), 3);

}

TEST_F(KernelTutor, ClosingTheEndOfLessonWindowLeavesTutorMode) {
  kernel->SelectExercise(2);
  TutorOn();
  tutor.EndChoice = 0;
  windows.Executed.clear();
  Fake(2).Answer(4, 4);
  EXPECT_TRUE(kernel->CheckTutorLessonEnd());
  EXPECT_EQ(Fake(2).Questions, 0);
  EXPECT_FALSE(kernel->TutorMode());
  EXPECT_FALSE(windows.Checked(tControlId::Action_Tutor));
  EXPECT_EQ(tutor.Clears, 1);
  EXPECT_EQ(tutor.Restores, 1);
  EXPECT_TRUE(windows.Executed.empty());
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[0][1], 1);
}

TEST_F(KernelTutor, ALessonWhoseResultCannotBeStoredKeepsItsAnswers) {
  kernel->SelectExercise(2);
  TutorOn();
  tutor.EndChoice = 11;
  Fake(2).Answer(4, 4);
  SetDataWriteFault([](const std::string& path, size_t n) -> size_t {
    return path.find("Results/Res") != std::string::npos ? 0 : n;
  });
  EXPECT_TRUE(kernel->CheckTutorLessonEnd());
  EXPECT_TRUE(tutor.EndScores.empty());
  EXPECT_EQ(Fake(2).Questions, 4);
  EXPECT_EQ(CurrentUser->User.Tutor.Lessons[0][1], 1);
  EXPECT_FALSE(kernel->LessonFinished);
}

TEST_F(KernelTutor, ApplyingALesson) {
  kernel->SelectExercise(2);
  TutorOn();
  struct Case {
    int exercise, lesson;
    bool applies;
  } cases[] = {{2, 3, true}, {2, 4, false}, {2, 0, false}, {7, 1, true}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.exercise) + "/" + std::to_string(c.lesson));
    kernel->ExerciseSetup.Ex1.Items[0] = 0;
    CurrentUser->User.Tutor.Lessons[0][c.exercise - 1] = c.lesson;
    kernel->ApplyTutorLesson(uint8_t(c.exercise));
    EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], c.applies ? 100 + c.lesson : 0);
    if (c.applies) { EXPECT_EQ(kernel->ExerciseLesson[c.exercise], c.lesson); }
  }
  boxes.Shown.clear();
  kernel->ApplyTutorLesson(0);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Ex=0!");
}

TEST_F(KernelTutor, LessonLabelsAndCaption) {
  SetLanguageText(4304, "Lesson %d of %d");
  SetLanguageText(4306, "Question %d of %d");
  kernel->SelectExercise(2);
  TutorOn();
  CurrentUser->User.Tutor.Lessons[0][1] = 2;
  kernel->SetTutorMode(true);
  Fake(2).Answer(2, 1);
  Fake(2).Answered = false;
  kernel->ShowLessonInfo();
  EXPECT_EQ(windows.Captions[tControlId::Label_LessonInfo1], "\"Thirds\"");
  EXPECT_EQ(windows.Captions[tControlId::Label_LessonInfo2], "Question 3 of 6");
  EXPECT_EQ(windows.MainCaption, "Harmonaut Studio - Basics - Lesson 2 of 3");

  windows.SetChecked(tControlId::Action_Tutor, false);
  kernel->SetTutorMode(false);
  kernel->ShowLessonInfo();
  EXPECT_EQ(windows.Captions[tControlId::Label_LessonInfo1], "");
  EXPECT_EQ(windows.Captions[tControlId::Label_LessonInfo2], "");
}

TEST_F(KernelTutor, TurningOffStoresTutorAnswersAndBringsBackTheUsersSetup) {
  const std::string own = DocumentsFolder + "Own.hmt";
  tExerciseSetupV5 ownSetup = DefaultExerciseSetup();
  ownSetup.Ex1.Items[20] = ownSetup.Ex1.Items[20] ? 0 : 1;
  ASSERT_TRUE(SaveExerciseFile(own, ownSetup, false));
  CurrentUser->User.LastSetupFile.Assign(own);
  CurrentUser->User.NamedSetup = 1;
  kernel->SelectExercise(2);
  TutorOn();
  Fake(2).Answer(1, 1);
  boxes.Shown.clear();
  windows.SetChecked(tControlId::Action_Tutor, false);
  kernel->SetTutorMode(false);
  EXPECT_FALSE(kernel->TutorMode());
  EXPECT_TRUE(boxes.Shown.empty());  // stored without asking
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.Tutor.Str(), "Basics");
  EXPECT_EQ(tutor.Clears, 1);
  EXPECT_EQ(tutor.Restores, 1);
  EXPECT_EQ(kernel->SetupFileName, own);
  tExerciseSetupV5 back{};
  ASSERT_TRUE(LoadExerciseFile(own, back, true));
  EXPECT_FALSE(tHmtKernel::SetupsDiffer(kernel->ExerciseSetup, back));
  EXPECT_TRUE(tHmtKernel::SetupsDiffer(kernel->ExerciseSetup, DefaultExerciseSetup()));
  for (int n = 1; n <= 12; ++n) EXPECT_TRUE(windows.Enabled(kExerciseActionIds[n])) << n;
}

TEST_F(KernelTutor, TheTutorFlagBringsTutorModeBackWhenAnExerciseIsEntered) {
  ProgramSettingsRec.TutorModeOn = 1;
  kernel->SelectExercise(7);
  EXPECT_TRUE(kernel->TutorMode());
  EXPECT_EQ(kernel->CurrentExercise(), 7);
  EXPECT_EQ(tutor.Intros, std::vector<int>{7});
  // Back to the start dialog: tutor mode ends, the flag stays for next time.
  kernel->SelectExercise(0);
  EXPECT_FALSE(kernel->TutorMode());
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
}

// The exercises learn from the kernel which course the lesson comes from:
// a lesson of the user's own tutor file keeps its tones where the lesson put
// them, a standard or jazz lesson is moved onto the fretboard.
TEST_F(KernelTutor, TheExercisesAreToldTheUsersTutorKind) {
  kernel->SelectExercise(2);
  ASSERT_TRUE(CurrentUser);
  for (const int kind : {0, 1, 2, -1}) {
    CurrentUser->User.Tutor.TutorKind = kind;
    const IExerciseKernel& services = *kernel;
    EXPECT_EQ(services.CurrentTutorKind(), kind);
  }
  CurrentUser->User.Tutor.TutorKind = 7;  // damaged record
  EXPECT_EQ(static_cast<const IExerciseKernel&>(*kernel).CurrentTutorKind(), -1);
  CurrentUser.reset();
  EXPECT_EQ(static_cast<const IExerciseKernel&>(*kernel).CurrentTutorKind(), -1);
}

// Always the highest value: two practice runs per lesson, the slowest
// working time, the lowest scores.
class HighestRandom : public IRandomSource {
 public:
  int Next(int n) override { return n - 1; }
};

// The hidden test-data command of customised training: made-up results of
// the standard course's chord-identification lessons, in every build.
TEST_F(KernelTutor, AddedLessonsComeFromTheStandardCourseWithCountsPerItem) {
  tutor.Lessons[1] = {{"Major and minor", 20, 10}, {"Diminished", 20, 10}, {"Sevenths", 20, 10}};
  tutor.Ex1Items = {3, 5, 30};  // item 30 is a custom chord: not counted
  CurrentUser->User.Tutor.TutorKind = 2;
  windows.InputBoxAnswer = "3";
  HighestRandom highest;
  SetRandomSource(&highest);
  kernel->AddCustomLessons();
  SetRandomSource(nullptr);

  EXPECT_EQ(windows.InputBoxCaption, "Custom add lessons");
  EXPECT_EQ(tutor.SelectedKind, 0);                   // the standard tutor was loaded
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 2);   // the user's own choice stays
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 6u);  // three lessons, two runs each
  std::map<int, int> runsOfLesson;
  for (const auto& e : *ResultList) {
    const TFileResultHeadV5& h = e.Object->Head;
    const int run = ++runsOfLesson[h.LessonNumber];
    EXPECT_EQ(h.ExerciseId, 1);
    EXPECT_EQ(h.Tutor.Str(), "Basics");
    EXPECT_EQ(h.LessonName.Str(), tutor.Lessons[1][size_t(h.LessonNumber - 1)].Title);
    EXPECT_EQ(h.Counts[0].Asked, 20);
    // Items 1, 3 and 5 share the 20 questions; 6 each, 31% then 41% right.
    const uint16_t right = run == 1 ? 1 : 2;
    for (int i = 1; i <= 37; ++i) {
      const bool asked = i == 1 || i == 3 || i == 5;
      EXPECT_EQ(h.Counts[i].Asked, asked ? 6 : 0) << i;
      EXPECT_EQ(h.Counts[i].Correct, asked ? right : 0) << i;
    }
    EXPECT_EQ(h.Counts[0].Correct, 3 * right);
    EXPECT_EQ(h.ItemCount, 0);
  }
  EXPECT_EQ(runsOfLesson, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}}));
}

}  // namespace
