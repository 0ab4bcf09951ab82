// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <type_traits>

#include "data/LanguageTexts.h"
#include "exercises/ExTonesIDTestSupport.h"
#include "exercises/ExcIntervalSam.h"
#include "exercises/ExcRhythmClap.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/MainTestSupport.h"

using namespace maintest;

namespace {
// Exercise ex left unanswered to replay timer t: t started and one tick
// handled; how many times ex played its question.
int ReplaysOfUnanswered(tExerciseTimers& timers, tHmTimer* t, CountingExercise& ex) {
  ex.Answered = false;
  t->start();
  timers.Tick(t);
  return ex.PlayQuestions;
}
}  // namespace

TEST_F(MainFixture, TimerIntervalsAndStartStates) {
  struct Case { const char* name; int interval; bool running; };
  const Case cases[] = {
      {ControlName(tControlId::Timer_Stopwatch), 1000, true},
      {"AutoNewQuestTimer", 1, false},
      {"QuestionTimeLimitTimer", 1000, false},
      {"AutoRepeatQuestionTimer", 6001, false},
      {ControlName(tControlId::Timer_AutoRepeatQuestion), 55, false},
      {"AutoInsertTimer", 125, false},
      {ControlName(tControlId::Timer_ButtonFlash), 200, false},
      {"Timer_PageScroller", 55, false},
      {"LightDisplaytime", 150, false},
      {"Timer_MIDIinLED", 150, false},
      {"Timer_FirstRunOnComputer", 120000, false},
      {ControlName(tControlId::Timer_ClapAni), 100, false},
  };
  EXPECT_EQ(Timers().All().size(), std::size(cases));
  for (const Case& c : cases) {
    QTimer* t = Common().Timer(c.name);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->interval(), c.interval) << c.name;
    EXPECT_EQ(t->isActive(), c.running) << c.name;
  }
  EXPECT_EQ(Timers().Timer_FirstRunOnComputer->Tag, 1);
  // The delay timers run seconds x 1000 + 1.
  Common().SetAutoNewQuestionDelay(7);
  EXPECT_EQ(Timers().AutoNewQuestTimer->interval(), 7001);
}

// The labels show the seconds left below 10 and at multiples of 5; at 0 the
// question is graded once.
TEST_F(MainFixture, AnswerTimeLimitCountsDownAndGradesOnce) {
  std::vector<int> shownAt;
  Timers().UpdateLimitLabels = [&] { shownAt.push_back(Timers().QuestionTimeLimitTimer->Tag); };
  Current(1);
  Ex(1).Answered = false;
  Common().ExerciseScreen()->StartQuestionTimeLimit(17);
  tHmTimer* t = Timers().QuestionTimeLimitTimer;
  EXPECT_TRUE(t->isActive());
  for (int i = 0; i < 17; ++i) Timers().Tick(t);
  EXPECT_EQ(shownAt, (std::vector<int>{15, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Ex(1).Checks, 1);
  EXPECT_FALSE(t->isActive());
  // A late tick after the answer grades nothing.
  Timers().Tick(t);
  EXPECT_EQ(Ex(1).Checks, 1);
  Common().QuestionTimeOut(1);
  EXPECT_EQ(Ex(1).Checks, 1);
}

namespace {
// The kernel holding real exercises where the test puts them, with the
// exercises' services: a sound that only records, settings and items of
// their own.
class RealExercisesFixture : public MainFixture {
 protected:
  template <class E>
  E& Put(int n) {
    auto ex = std::make_unique<E>();
    E& e = *ex;
    e.SetupSource = &Setup;
    if constexpr (std::is_base_of_v<tInstrumentExercise, E>) e.LibrarySource = &Lib;
    kernel->Ex[size_t(n)] = std::move(ex);
    e.LoadSettings();
    e.ResetExercise(true);
    return e;
  }
  exercisetest::TestKernel ExKernel;
  tonetest::ToneSound Sound;
  exercisetest::TestPictures Pictures;
  exercisetest::ServiceScope Services{&ExKernel, &Sound, &Pictures};
  tonetest::SeededRandom Rng{5};
  tonetest::RandomScope Rs{&Rng};
  tExerciseSetupV5 Setup = DefaultExerciseSetup();
  TToneDataV5 Lib = DefaultItemLibrary();
};
}  // namespace

// When the answer time runs out, interval comparison and the two clapped
// rhythms grade the question as unanswered: wrong, with no score. (Their
// CheckAnswer plays interval B, shows the rhythm or plays it.)
TEST_F(RealExercisesFixture, AnswerTimeLimitGradesComparisonAndClappedRhythmsAsUnanswered) {
  Put<TIntervalSam>(3);
  Put<TRhythmImitation>(4);
  Put<TRhythmReading>(5);
  for (int n : {3, 4, 5}) {
    SCOPED_TRACE(n);
    TExerciseBaseClass& ex = *kernel->Exercise(n);
    Current(n);
    ExKernel.Current = n;
    ExKernel.CurrentObject = &ex;
    ex.NewQuestion();
    Sound.Drain(ex);  // the question has been played; the answer is awaited
    ASSERT_FALSE(ex.Answered);
    Common().ExerciseScreen()->StartQuestionTimeLimit(2);
    tHmTimer* t = Timers().QuestionTimeLimitTimer;
    Timers().Tick(t);
    EXPECT_FALSE(ex.Answered);
    Timers().Tick(t);
    EXPECT_TRUE(ex.Answered);
    EXPECT_EQ(ex.Questions, 1);
    EXPECT_EQ(ex.LastScore, 0);
    EXPECT_FALSE(ex.LastCorrect);
    EXPECT_EQ(ex.ScoreSum, 0);
  }
}

// The other exercises grade what was entered when time is up.
TEST_F(MainFixture, AnswerTimeLimitChecksTheAnswerOfTheOtherExercises) {
  for (int n : {2, 6, 11, 12}) {
    Current(n);
    Ex(n).Answered = false;
    Common().ExerciseScreen()->StartQuestionTimeLimit(1);
    Timers().Tick(Timers().QuestionTimeLimitTimer);
    EXPECT_EQ(Ex(n).Checks, 1) << n;
  }
}

// The kernel's limit labels read the seconds left from the running timer.
TEST_F(MainFixture, AnswerTimeLimitLabelShowsTheSecondsLeft) {
  SetLanguageText(420, "%d seconds");
  Current(1);
  Ex(1).Answered = false;
  Ex(1).PlayLimit = 0;
  kernel->TimeLimitSeconds = 12;
  QLabel* label = Main().findChild<QLabel*>(ControlName(tControlId::Label_TimeInfo1));
  ASSERT_NE(label, nullptr);
  kernel->UpdateLimitLabels();
  EXPECT_EQ(label->text(), "12 seconds");
  Common().ExerciseScreen()->StartQuestionTimeLimit(12);
  tHmTimer* t = Timers().QuestionTimeLimitTimer;
  Timers().Tick(t);  // 11 left: not shown (neither below 10 nor a multiple of 5)
  EXPECT_EQ(label->text(), "12 seconds");
  Timers().Tick(t);
  EXPECT_EQ(label->text(), "10 seconds");
  Timers().Tick(t);
  EXPECT_EQ(label->text(), "9 seconds");
  t->stop();
  kernel->UpdateLimitLabels();
  EXPECT_EQ(label->text(), "12 seconds");
  ClearLanguageTexts();
}

TEST_F(MainFixture, AutoInsertEntersThePendingToneAfterTheDelay) {
  struct Case { int delayMs; int ticksToInsert; };
  for (const Case c : {Case{0, 1}, Case{300, 3}, Case{375, 3}, Case{376, 4}}) {
    Timers().AutoInsertDelay = [&] { return c.delayMs; };
    Current(2);
    Ex(2).PendingInserts = 0;
    tHmTimer* t = Timers().AutoInsertTimer;
    t->Tag = 0;
    t->start();
    int ticks = 0;
    while (t->isActive() && ticks < 10) Timers().Tick(t), ++ticks;
    EXPECT_EQ(ticks, c.ticksToInsert) << c.delayMs;
    EXPECT_EQ(Ex(2).PendingInserts, 1) << c.delayMs;
  }
  // Exercise 3 has no pending tones: the timer only stops.
  Current(3);
  tHmTimer* t = Timers().AutoInsertTimer;
  t->Tag = 0;
  t->start();
  Timers().AutoInsertDelay = [] { return 0; };
  Timers().Tick(t);
  EXPECT_FALSE(t->isActive());
  EXPECT_EQ(Ex(3).PendingInserts, 0);
}

TEST_F(MainFixture, ReplayTimerStopsAtThePlayLimitOrTheAnswer) {
  Current(1);
  CountingExercise& ex = Ex(1);
  ex.Answered = false;
  ex.PlayLimit = 2;
  ex.PlayCount = 0;
  tHmTimer* t = Timers().AutoRepeatQuestionTimer;
  t->start();
  Timers().Tick(t);
  Timers().Tick(t);
  EXPECT_EQ(ex.PlayQuestions, 2);
  EXPECT_TRUE(t->isActive());
  Timers().Tick(t);  // limit reached
  EXPECT_EQ(ex.PlayQuestions, 2);
  EXPECT_FALSE(t->isActive());
  ex.PlayLimit = 0;
  ex.Answered = true;
  t->start();
  Timers().Tick(t);
  EXPECT_FALSE(t->isActive());
  // Exercise 4 and 5 are not replayed by this timer.
  Current(5);
  EXPECT_EQ(ReplaysOfUnanswered(Timers(), t, Ex(5)), 0);
  EXPECT_FALSE(t->isActive());
}

// Without an attached exercise the short replay timer replays as the long
// one does, but keeps running in rhythm imitation.
TEST_F(MainFixture, ShortReplayTimerReplaysUnansweredAndStopsOutsideRhythmImitation) {
  tHmTimer* t = Timers().Timer_AutoRepeatQuestion;
  Current(1);
  Ex(1).Answered = false;
  Ex(1).PlayLimit = 0;
  t->start();
  Timers().Tick(t);
  EXPECT_EQ(Ex(1).PlayQuestions, 1);
  EXPECT_TRUE(t->isActive());
  Ex(1).Answered = true;
  Timers().Tick(t);
  EXPECT_EQ(Ex(1).PlayQuestions, 1);
  EXPECT_FALSE(t->isActive());
  Current(4);
  EXPECT_EQ(ReplaysOfUnanswered(Timers(), t, Ex(4)), 0);
  EXPECT_TRUE(t->isActive());
  t->stop();
}

TEST_F(MainFixture, AutoNewQuestionStopsOnceTheLessonHasEnded) {
  Current(3);
  tHmTimer* t = Timers().AutoNewQuestTimer;
  t->start();
  Timers().Tick(t);
  EXPECT_EQ(Ex(3).AutoNews, 1);
  kernel->LessonFinished = true;
  Timers().Tick(t);
  EXPECT_EQ(Ex(3).AutoNews, 1);
  EXPECT_FALSE(t->isActive());
  // Outside an exercise a tick does nothing.
  kernel->LessonFinished = false;
  Current(0);
  Timers().Tick(t);
  EXPECT_EQ(Ex(3).AutoNews, 1);
}

TEST_F(MainFixture, AutoNewQuestionWaitsWhileABoxStandsOverTheExercise) {
  // A tip brought up by showing an instrument is modal: the question the
  // timer would ask meanwhile played behind it, as if the click asked it.
  Current(3);
  tHmTimer* t = Timers().AutoNewQuestTimer;
  t->start();
  QDialog box;
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &box);
  Timers().Tick(t);
  EXPECT_EQ(Ex(3).AutoNews, 0);
  EXPECT_TRUE(t->isActive());
  box.hide();
  Timers().Tick(t);
  EXPECT_EQ(Ex(3).AutoNews, 1);
  t->stop();
}

TEST_F(MainFixture, AttachedExerciseListensAgainOnItsTimer) {
  Current(4);
  Ex(4).AttachScreen(*Common().ExerciseScreen());
  Timers().Tick(Timers().Timer_AutoRepeatQuestion);
  EXPECT_EQ(Ex(4).ListenAgains, 1);
  Ex(4).DetachScreen();
}

TEST_F(MainFixture, RightAnswerFrameBlinksAndStaysOn) {
  Current(1);
  CountingExercise& ex = Ex(1);
  ex.AttachScreen(*Common().ExerciseScreen());
  ex.WinState.VisibleElements = ElementBit(ewMultChoice);
  ex.WinState.AnswerButtonsShown = 4;
  auto* frame = Common().Panel1()->findChild<TScreenShape*>("Shape_correct");
  ASSERT_NE(frame, nullptr);
  frame->Tag = 2;
  Common().Panel1()->show();
  frame->show();
  tHmTimer* t = Timers().Timer_ButtonFlash;
  t->Tag = 4;
  t->start();
  std::vector<bool> shown;
  while (t->isActive()) {
    Timers().Tick(t);
    shown.push_back(frame->isVisible());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
  // Without a frame on the screen the timer only stops.
  ex.WinState.VisibleElements = 0;
  t->start();
  Timers().Tick(t);
  EXPECT_FALSE(t->isActive());
  Common().Panel1()->hide();
  ex.DetachScreen();
}

TEST_F(MainFixture, PageScrollerScrollsToTheEndAndStops) {
  auto* box = Common().Panel1()->findChild<QScrollArea*>("ScrollBox_Staff");
  ASSERT_NE(box, nullptr);
  box->verticalScrollBar()->setRange(0, 5);
  tHmTimer* t = Timers().Timer_PageScroller;
  t->start();
  int ticks = 0;
  while (t->isActive() && ticks < 10) Timers().Tick(t), ++ticks;
  EXPECT_EQ(box->verticalScrollBar()->value(), 5);
  EXPECT_EQ(ticks, 3);
}

TEST_F(MainFixture, FirstRunTimerFiresOnce) {
  tHmTimer* t = Timers().Timer_FirstRunOnComputer;
  t->start();
  Timers().Tick(t);
  EXPECT_FALSE(t->isActive());
  EXPECT_EQ(t->Tag, 0);
}

TEST_F(MainFixture, MidiLampGoesBackToRestAfterItsTick) {
  windows->Windows()->LightMidiInLed();
  QWidget* led = Main().findChild<QWidget*>("Shape_MidiInLED");
  EXPECT_NE(led->property("Brush").value<QColor>(), QColor(0, 0x80, 0));
  EXPECT_TRUE(Timers().Timer_MIDIinLED->isActive());
  Timers().Tick(Timers().Timer_MIDIinLED);
  EXPECT_EQ(led->property("Brush").value<QColor>(), QColor(0, 0x80, 0));
  EXPECT_FALSE(Timers().Timer_MIDIinLED->isActive());
}

TEST_F(MainFixture, NoTimerRunsWhileTheMainWindowIsBeingDestroyed) {
  Current(1);
  Ex(1).Answered = false;
  tHmTimer* limit = Timers().QuestionTimeLimitTimer;
  limit->Tag = 1;
  tHmTimer* newQuestion = Timers().AutoNewQuestTimer;
  Common().SetDestroying();
  for (tHmTimer* t : Timers().All()) EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
  Timers().Tick(limit);
  Timers().Tick(newQuestion);
  EXPECT_EQ(limit->Tag, 1);
  EXPECT_EQ(Ex(1).Checks, 0);
  EXPECT_EQ(Ex(1).AutoNews, 0);
}

TEST_F(MainFixture, DestroyingTheMainWindowStopsEveryTimer) {
  Timers().Timer_ButtonFlash->start();
  Timers().AutoNewQuestTimer->start();
  tHmtMainCommon* common = windows->Common();
  // Tear down as the program does: the kernel lets go, the main window goes first.
  kernel->SetWindows(nullptr);
  windows.reset();
  EXPECT_EQ(HmtMainCommon(), nullptr);
  (void)common;
  // Nothing is left to fire: the event loop runs without touching the kernel.
  QCoreApplication::processEvents();
  windows = CreateMainWindows(*kernel);  // TearDown expects a set
}
