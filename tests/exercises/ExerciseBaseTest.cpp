// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise protocol: initial state, grading and feedback, the score
// line, answer timing, play limits and timers, permission masks, lending of
// the screen, and the instrument and clap bases.
#include <gtest/gtest.h>

#include "ExerciseTestSupport.h"
#include "QuietExercise.h"
#include "data/Seams.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/Rytme.h"
#include "theory/ScreenInstrument.h"

using namespace exercisetest;

namespace {

// Tests the shared exercise base. A probe subclass records the calls the base makes into it. The
// fixture installs a manual clock, a test kernel, sound and picture services and a test screen.
// Each test attaches an exercise to a screen, drives base methods and checks both the stored
// WinState and what the screen shows. Times are dates counted in days, so a difference multiplied
// by kDay gives milliseconds. Most cases come from tables, with the edge values traced in them.
constexpr double kDay = 86400000.0;
// SetUp ties this date to clock millisecond 1000, so ExerciseNow() returns exactly kStartDate
// until the clock moves; each later millisecond adds 1/kDay.
constexpr double kStartDate = 46000.0;

// The smallest exercise: records what the protocol calls.
class TProbeExercise : public tInstrumentExercise {
 public:
  // ExNo picks the per-exercise rules in the base. In these tests, numbers 1 and 2 score items as
  // "x of y", while 4 scores by average percentage.
  explicit TProbeExercise(int ex) { ExNo = uint8_t(ex); }
  // Forwards to NewQuestion so an automatic new question runs the base part tested in
  // NewQuestionBasePart.
  void AutoNewQuestion() override { NewQuestion(); }
  void MidiInput(int32_t) override {}
  // Collects every message code handed down, in order of arrival.
  void HandleMessage(int32_t Code) override { Codes.push_back(Code); }
  // Raises the base PlayCount as a real exercise would, and Plays so a test can tell whether
  // ListenAgain actually played.
  void PlayQuestion() override { ++PlayCount; ++Plays; }
  void PlayAnswer() override {}
  void CheckAnswer() override {}
  // Records each stop as (UserStop, AllowAutoNext); ResetExercise is expected to send (true,
  // true), and only when the stop button is enabled.
  void StopPlaying(bool UserStop, bool AllowAutoNext) override { Stops.emplace_back(UserStop, AllowAutoNext); }
  std::vector<int32_t> Codes;
  int Plays = 0;
  std::vector<std::pair<bool, bool>> Stops;
};

// Each test gets fresh services and a fresh screen; global clock, date anchor, unavailable-setting
// table and clap sound are reset around it.
class ExerciseBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs the manual clock so every time the base reads moves only when a test sets Now or
    // calls Advance.
    SetClock(&clock);
    clock.Now = 1000;
    SetExerciseDateAnchor(kStartDate, 1000);
    // AdjustMelodyPermissions writes into a global table of unavailable settings, so it is reset
    // here to keep the tests independent.
    ResetUnavailableSettings();
    // Language texts by id for ShowScore: 220 is the item line, 241 the score label, 242 the
    // average, 243 answer count with last score, and 244 the compact line used when the score
    // label is hidden.
    kernel.Texts = {{220, "%d of %d"}, {241, "Score %d%%"}, {242, "Average %d%%"},
                    {243, "%d answers, last %d%%"}, {244, "%d/%d"}};
  }
  void TearDown() override {
    SetClock(nullptr);
    // The clap player is global and loaded once, so it is dropped here; otherwise the next test
    // would reuse this test's player.
    ResetClapSound();
  }
  TManualClock clock;
  TestKernel kernel;
  TestSound sound;
  TestPictures pictures;
  // Declared after the services it points to, so it is destroyed before them and never refers to a
  // destroyed service.
  ServiceScope scope{&kernel, &sound, &pictures};
  // Declared last, so it is destroyed first, while the services are still installed.
  TestScreen screen;
};

TEST_F(ExerciseBaseTest, CreateGivesTheDocumentedInitialState) {
  TProbeExercise ex(1);
  EXPECT_EQ(ex.ExState, esNotActive);
  EXPECT_EQ(ex.WinState.SelectedButton, -1);
  EXPECT_EQ(ex.WinState.AnswerButtonWidth, 75);
  EXPECT_EQ(ex.WinState.VisibleElements, 0u);
  EXPECT_EQ(ex.WinState.InfoIcon, iiNothing);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(ex.WinState.ControlButtons[i].Enabled) << i;
    // Only the fifth button (index 4, the stop button) starts with image 1; all others start at 0.
    EXPECT_EQ(ex.WinState.ControlButtons[i].ImageIndex, i == 4 ? 1 : 0) << i;
    EXPECT_TRUE(ex.WinState.ControlButtons[i].Caption.empty()) << i;
  }
  EXPECT_EQ(ex.Permissions.AutoReplayDelay, 10);
  EXPECT_EQ(ex.Permissions.UserSettings, 0u);
  EXPECT_EQ(ex.Permissions.MaxPlayQuestion, 0);
  EXPECT_EQ(ex.Questions + ex.ScoreSum + ex.PlayCount + ex.LessonQuestions, 0);
  EXPECT_EQ(ex.FirstStartTime, 0.0);
  EXPECT_FALSE(ex.HeldClapSound);
}

TEST_F(ExerciseBaseTest, VerdictThresholdsAndFeedbackSounds) {
  struct Case { int pass; int score; bool right; tInfoIconState icon; };
  const Case cases[] = {
      {90, 100, true, iiCorrect},
      {90, 90, false, iiAlmostCorrect},  // exactly the pass threshold
      {90, 89, false, iiNotSoCorrect},
      {90, 21, false, iiNotSoCorrect},
      {90, 20, false, iiWrong},
      {90, 0, false, iiWrong},
      {110, 100, true, iiCorrect},       // 100 is correct above any threshold
      {110, 99, false, iiNotSoCorrect},
      {20, 20, false, iiAlmostCorrect},  // a low threshold wins over "above 20"
      {20, 19, false, iiWrong},
      {15, 18, false, iiAlmostCorrect},
  };
  // Feedback on and a media folder: the sound name is the folder joined to the kernel's file name,
  // as in "/m/Correct.wav".
  kernel.Feedback = true;
  kernel.Media = "/m/";
  TProbeExercise ex(5);
  screen.Attach(ex);
  // The icon follows the score. 100 gives correct. A score at or above the pass threshold gives
  // almost correct. Above 20 gives not so correct, and anything lower gives wrong. So pass 15 with
  // score 18 is almost correct, while pass 20 with score 19 is wrong.
  for (const auto& c : cases) {
    kernel.Pass = c.pass;
    ex.LastScore = c.score;
    // Cleared per case so exactly one cached sound shows which feedback file this verdict used.
    sound.CachedSounds.clear();
    ex.ShowAnswerResult(c.right);
    SCOPED_TRACE(testing::Message() << "pass " << c.pass << " score " << c.score);
    EXPECT_EQ(ex.WinState.InfoIcon, c.icon);
    EXPECT_EQ(screen.Icon, c.icon);
    // The sound follows the caller's verdict, not the score.
    ASSERT_EQ(sound.CachedSounds.size(), 1u);
    EXPECT_EQ(sound.CachedSounds[0], c.right ? "/m/Correct.wav" : "/m/Wrong.wav");
  }
  // A score of 100 that the caller does not call right sounds wrong.
  ex.LastScore = 100;
  sound.CachedSounds.clear();
  ex.ShowAnswerResult(false);
  EXPECT_EQ(screen.Icon, iiCorrect);
  EXPECT_EQ(sound.CachedSounds, std::vector<std::string>{"/m/Wrong.wav"});
  // Switch off, or an empty name: nothing sounds.
  sound.CachedSounds.clear();
  // An empty wrong-sound name plays nothing even with feedback on; then feedback off silences a
  // right answer too.
  kernel.WrongSound.clear();
  ex.ShowAnswerResult(false);
  kernel.Feedback = false;
  ex.ShowAnswerResult(true);
  EXPECT_TRUE(sound.CachedSounds.empty());
}

// Item exercises count correct answers in ScoreSum. Progress is correct*100/total rounded half up,
// so 5 of 8 = 62.5 gives 63 and 2 of 3 = 66.67 gives 67; 0 of 0 gives 0 without dividing.
TEST_F(ExerciseBaseTest, ShowScoreOfItemExercisesRoundsHalfUp) {
  struct Case { int correct, total, progress; const char* line; const char* score; };
  const Case cases[] = {
      {0, 0, 0, "0 of 0", "Score 0%"},
      {2, 3, 67, "2 of 3", "Score 67%"},
      {1, 3, 33, "1 of 3", "Score 33%"},
      {1, 2, 50, "1 of 2", "Score 50%"},
      {5, 8, 63, "5 of 8", "Score 63%"},  // 62.5 rounds up
      {3, 3, 100, "3 of 3", "Score 100%"},
  };
  TProbeExercise ex(2);
  screen.Attach(ex);
  for (const auto& c : cases) {
    ex.ScoreSum = c.correct;
    ex.Questions = c.total;
    ex.ShowScore();
    EXPECT_EQ(screen.Progress, c.progress) << c.line;
    EXPECT_EQ(screen.CorrectTotal, c.line);
    EXPECT_EQ(screen.ScoreLabel, c.score);
  }
}

// Non-item exercises add percentages to ScoreSum and show the truncated average, so 100 + 55 = 155
// over 2 answers is 77.5, shown as 77.
TEST_F(ExerciseBaseTest, ShowScoreOfOtherExercisesTruncatesTheAverage) {
  TProbeExercise ex(4);
  screen.Attach(ex);
  // No graded question: empty score label, progress 0.
  ex.ShowScore();
  EXPECT_EQ(screen.ScoreLabel, "");
  EXPECT_EQ(screen.Progress, 0);
  EXPECT_EQ(screen.CorrectTotal, "Average 0%");

  // GradeAnswer returns false outside a lesson, since LessonQuestions is 0 and the kernel is never
  // asked.
  EXPECT_FALSE(ex.GradeAnswer(100, true));
  EXPECT_FALSE(ex.GradeAnswer(55, false));
  EXPECT_EQ(ex.ScoreSum, 155);
  EXPECT_EQ(ex.Questions, 2);
  EXPECT_EQ(screen.Progress, 77);
  EXPECT_EQ(screen.ScoreLabel, "2 answers, last 55%");
  EXPECT_EQ(screen.CorrectTotal, "Average 77%");

  // A hidden score label: the correct/total label carries the line.
  screen.ScoreVisible = false;
  ex.ShowScore();
  EXPECT_EQ(screen.CorrectTotal, "2/55");
  EXPECT_EQ(screen.ScoreLabel, "");
}

TEST_F(ExerciseBaseTest, GradingCountsItemAnswersAndAsksTheLessonOnlyInALesson) {
  TProbeExercise ex(1);
  screen.Attach(ex);
  // A question start lets GradeAnswer store the answer span in days; 1500 ms later
  // QuestionTime*kDay is 1500.
  ex.QuestionStart = ExerciseNow();
  clock.Advance(1500);
  EXPECT_FALSE(ex.GradeAnswer(100, true));
  EXPECT_TRUE(ex.Answered);
  EXPECT_TRUE(ex.LastCorrect);
  EXPECT_EQ(ex.ScoreSum, 1);
  // QuestionStart is cleared to 0 once graded; this is what stops the regrade below from adding a
  // second span.
  EXPECT_EQ(ex.QuestionStart, 0.0);
  EXPECT_NEAR(ex.QuestionTime * kDay, 1500, 0.01);
  EXPECT_EQ(kernel.LessonChecks, 0);
  // A partly right item answer counts as not correct.
  ex.GradeAnswer(50, false);
  EXPECT_EQ(ex.ScoreSum, 1);
  EXPECT_EQ(ex.LastScore, 50);
  EXPECT_EQ(screen.CorrectTotal, "1 of 2");
  // In a lesson the kernel is asked after the score line is written.
  ex.LessonQuestions = 10;
  kernel.LessonEnds = true;
  EXPECT_TRUE(ex.GradeAnswer(100, true));
  EXPECT_EQ(kernel.LessonChecks, 1);
  EXPECT_EQ(screen.CorrectTotal, "2 of 3");
  // A question graded twice adds no second span.
  ex.GradeAnswer(100, true);
  EXPECT_NEAR(ex.QuestionTime * kDay, 1500, 0.01);
}

TEST_F(ExerciseBaseTest, AnswerTimingStoppedTwiceAddsNothing) {
  TProbeExercise ex(1);
  screen.Attach(ex);
  // The first start stamps FirstStartTime with the current date and updates the time display once.
  ex.StartAnswerTiming();
  EXPECT_DOUBLE_EQ(ex.FirstStartTime, kStartDate);
  EXPECT_EQ(screen.TimeUpdates, 1);
  clock.Advance(2000);
  // The 2000 ms span is added to AnswerTime, and AnswerStart is cleared to 0.
  ex.StopAnswerTiming();
  EXPECT_NEAR(ex.AnswerTime * kDay, 2000, 0.01);
  EXPECT_EQ(ex.AnswerStart, 0.0);
  clock.Advance(5000);
  // With AnswerStart already 0 the second stop adds nothing, though 5000 ms passed.
  ex.StopAnswerTiming();
  EXPECT_NEAR(ex.AnswerTime * kDay, 2000, 0.01);
  // The first start stays; a second span adds up.
  ex.StartAnswerTiming();
  clock.Advance(500);
  // Detaching the screen stops a running span: 2000 + 500 = 2500 ms in total, with FirstStartTime
  // unchanged.
  ex.DetachScreen();
  EXPECT_DOUBLE_EQ(ex.FirstStartTime, kStartDate);
  EXPECT_NEAR(ex.AnswerTime * kDay, 2500, 0.01);
  // A span of a day or more, or a clock that went back, is not counted.
  ex.StartAnswerTiming();
  // A span of exactly one day is dropped, and so is the negative span left by turning the clock
  // back 10000 ms.
  clock.Advance(int64_t(kDay));
  ex.StopAnswerTiming();
  ex.StartAnswerTiming();
  clock.Now -= 10000;
  ex.StopAnswerTiming();
  EXPECT_NEAR(ex.AnswerTime * kDay, 2500, 0.01);
}

// MaxPlayQuestion 0 means no limit. Otherwise the question plays only while PlayCount is below the
// limit, so limit 2 plays at counts 0 and 1 but not at 2. An answered question never plays again.
TEST_F(ExerciseBaseTest, ListenAgainObeysThePlayLimitAndGrading) {
  struct Case { int maxPlay; int playCount; bool answered; bool plays; };
  const Case cases[] = {
      {0, 0, false, true}, {0, 7, false, true},
      {2, 0, false, true}, {2, 1, false, true}, {2, 2, false, false}, {2, 3, false, false},
      {1, 1, false, false}, {0, 0, true, false}, {3, 1, true, false},
  };
  for (const auto& c : cases) {
    // A fresh unattached exercise per case, so Plays starts at 0 and only this ListenAgain call
    // can raise it.
    TProbeExercise ex(1);
    ex.Permissions.MaxPlayQuestion = uint8_t(c.maxPlay);
    ex.PlayCount = c.playCount;
    ex.Answered = c.answered;
    ex.ListenAgain();
    EXPECT_EQ(ex.Plays, c.plays ? 1 : 0) << c.maxPlay << "/" << c.playCount << "/" << c.answered;
  }
}

// The time limit starts with the kernel's seconds only when TimeLimitOn. Auto replay is enabled
// when AutoReplay is on and either a play limit exceeds PlayCount, or there is no limit and the
// user has not stopped replay.
TEST_F(ExerciseBaseTest, CodeSevenArmsTimeLimitAndAutoReplay) {
  struct Case { bool timeLimit; bool autoReplay; int playLimit; int playCount; bool stopped; bool replay; };
  const Case cases[] = {
      {false, false, 0, 1, false, false},
      {true, true, 0, 1, false, true},
      {false, true, 0, 5, true, false},  // stopped by the user, no limit
      {false, true, 2, 1, true, true},   // a limit above the count wins
      {false, true, 2, 2, false, false},
      {false, true, 3, 2, false, true},
  };
  kernel.TimeLimit = 12;
  for (const auto& c : cases) {
    // A fresh screen per case so a limit or repeat state left by one case cannot pass for the
    // next.
    TestScreen s;
    TProbeExercise ex(9);
    s.Attach(ex);
    ex.TimeLimitOn = c.timeLimit;
    ex.AutoReplay = c.autoReplay;
    ex.PlayLimit = uint8_t(c.playLimit);
    ex.PlayCount = c.playCount;
    ex.AutoReplayStopped = c.stopped;
    ex.ArmAnswerTimers();
    SCOPED_TRACE(testing::Message() << c.playLimit << "/" << c.playCount << "/" << c.stopped);
    EXPECT_EQ(s.TimeLimitSeconds, c.timeLimit ? 12 : 0);
    EXPECT_EQ(s.AutoRepeatEnabled, c.replay);
  }
  // A running time limit is not restarted.
  TProbeExercise ex(1);
  screen.Attach(ex);
  // A nonzero TimeLimitSeconds stands for a limit already running; arming keeps 3 instead of
  // restarting at 12.
  screen.TimeLimitSeconds = 3;
  ex.TimeLimitOn = true;
  ex.ArmAnswerTimers();
  EXPECT_EQ(screen.TimeLimitSeconds, 3);
}

TEST_F(ExerciseBaseTest, LoadSettingsAppliesThePermissionMasks) {
  struct Case { int ex; uint32_t user, forced; };
  // Starting from all bits set makes each expected UserSettings the complement of that exercise's
  // unavailable and forced bits.
  const uint32_t all = 0xFFFFFFFFu;
  const uint32_t rhythmClap = SettingBit(lsMultChoice) | SettingBit(lsPiano) | SettingBit(lsGuitar) |
                              SettingBit(lsStaff) | SettingBit(lsAutoAnswer);
  const Case cases[] = {
      {1, all, 0},
      {4, all & ~rhythmClap & ~SettingBit(lsAutoReplayQuestion), SettingBit(lsAutoReplayQuestion)},
      // lsStaff is forced on and unavailable: unavailable wins.
      {5, all & ~rhythmClap & ~SettingBit(lsAutoReplayQuestion) & ~SettingBit(lsMaxPlayQuestion), 0},
      {10, all & ~SettingBit(lsStaff) & ~SettingBit(lsWave) & ~SettingBit(lsShowFirstTone) & ~SettingBit(lsNoteID),
       SettingBit(lsStaff)},
      {12, all & ~SettingBit(lsMultChoice), 0},
  };
  for (const auto& c : cases) {
    TProbeExercise ex(c.ex);
    // LoadSettings clears the exercise's unavailable bits and the forced-on bits from UserSettings
    // and stores the forced bits in ForcedOn.
    ex.Permissions.UserSettings = all;
    ex.Permissions.ForcedOn = 0;
    ex.LoadSettings();
    EXPECT_EQ(ex.Permissions.UserSettings, c.user) << "exercise " << c.ex;
    EXPECT_EQ(ex.Permissions.ForcedOn, c.forced) << "exercise " << c.ex;
  }
}

TEST_F(ExerciseBaseTest, MelodyPermissionsFollowScaleAndToneCount) {
  // The melody record decides extra unavailable settings for exercise 9 on top of multiple choice.
  const uint32_t keySig = SettingBit(lsShowKeySignature), keyName = SettingBit(lsShowKeyName),
                 firstTone = SettingBit(lsShowFirstTone), mult = SettingBit(lsMultChoice);
  struct Case { uint8_t tones, scale; uint32_t unavailable; };
  // Byte 0 is the tone count and byte 3 the scale. Scales 9 and 10 remove the key signature; 1, 4
  // and 6 remove the key name; 0 and 5 add nothing. One tone removes the first-tone setting.
  const Case cases[] = {
      {5, 0, mult}, {5, 9, mult | keySig}, {5, 10, mult | keySig}, {5, 1, mult | keyName},
      {5, 4, mult | keyName}, {5, 5, mult}, {5, 6, mult | keyName}, {1, 0, mult | firstTone},
  };
  for (const auto& c : cases) {
    // A full 69-byte record; the bytes not listed are zero.
    const uint8_t record[69] = {c.tones, 2, 3, c.scale};
    AdjustMelodyPermissions(9, record);
    EXPECT_EQ(UnavailableSettings(9), c.unavailable) << int(c.tones) << "/" << int(c.scale);
  }
  // Other exercises and short records change nothing.
  const uint8_t record[4] = {1, 0, 0, 9};
  // Exercise 8 keeps its table entry, key name only, whatever the record says.
  AdjustMelodyPermissions(8, record);
  EXPECT_EQ(UnavailableSettings(8), keyName);
  // A two-byte record is too short, so exercise 9 keeps the mask left by the last case, one tone
  // with scale 0.
  AdjustMelodyPermissions(9, std::span<const uint8_t>(record, 2));
  EXPECT_EQ(UnavailableSettings(9), mult | firstTone);
}

TEST_F(ExerciseBaseTest, AttachShowsTheStoredStateAndDetachKeepsTheButtons) {
  TProbeExercise ex(6);
  ex.WinState.ControlButtons[0] = {true, 0, "New"};
  ex.WinState.ControlButtons[1] = {true, ciPlayOriginal, "Original"};
  ex.WinState.ControlButtons[2] = {true, ciPlayChanged, "Changed"};
  ex.WinState.ControlButtons[3] = {true, ciEvaluate, "Check"};
  ex.WinState.InfoText = "Listen";
  ex.WinState.InfoText2 = "second";
  ex.WinState.InfoIcon = iiInfo;
  ex.WinState.VisibleElements = ElementBit(ewInfoText2) | ElementBit(ewClapControl);
  ex.UndoEnabled = true;
  // ClientWidth 841 selects the wider button gap of 14; at 840 the gap is 6, as the narrow screen
  // below shows.
  screen.ClientWidth = 841;
  screen.Buttons[0].Left = 10;
  screen.Buttons[1].Width = 200;
  screen.Attach(ex);

  EXPECT_EQ(screen.Buttons[1].Caption, "Original");
  EXPECT_EQ(screen.Buttons[1].Image, ciPlayOriginal);
  // The caption area of button 1 is placed inside its 200-pixel width, leaving room left of the
  // caption.
  EXPECT_EQ(screen.Buttons[1].CaptionArea.Left, 84);
  EXPECT_EQ(screen.Buttons[1].CaptionArea.Top, 6);
  EXPECT_EQ(screen.Buttons[1].CaptionArea.Right, 199);
  EXPECT_EQ(screen.Buttons[1].CaptionArea.Bottom, 31);
  EXPECT_EQ(screen.Buttons[0].Image, -1);  // new question and stop keep theirs
  EXPECT_EQ(screen.Buttons[4].Image, -1);
  // Each button's left is the previous button's left plus its width plus the gap: 10 + 150 + 14 =
  // 174, then 174 + 200 + 14 = 388.
  EXPECT_EQ(screen.Buttons[1].Left, 10 + 150 + 14);
  EXPECT_EQ(screen.Buttons[2].Left, 174 + 200 + 14);
  EXPECT_TRUE(screen.Undo);
  EXPECT_EQ(screen.Icon, iiInfo);
  // The clap control is among the visible elements, so the info text is placed right of the clap
  // pad.
  EXPECT_TRUE(screen.InfoRightOfClapPad);
  EXPECT_EQ(screen.Info, "Listen");
  EXPECT_EQ(screen.Info2, "second");
  EXPECT_TRUE(screen.Info2Visible);
  // Attach makes the exercise the target of the screen's auto-repeat.
  EXPECT_EQ(screen.AutoRepeatTarget, &ex);
  EXPECT_EQ(screen.ScoreLabel, "");  // rhythm exercise without answers

  // The screen disables buttons 2 and 3 and the undo action; detach keeps it.
  screen.Buttons[2].Enabled = false;
  screen.Buttons[3].Enabled = false;
  screen.Undo = false;
  ex.DetachScreen();
  EXPECT_EQ(ex.ExState, esNotActive);
  EXPECT_FALSE(ex.WinState.ControlButtons[2].Enabled);
  EXPECT_FALSE(ex.UndoEnabled);

  // Off screen, setters store and leave the screen alone.
  ex.SetInfoText("later");
  ex.SetControlButton(0, false);
  ex.ShowStaff(2, true);
  EXPECT_EQ(screen.Info, "Listen");
  EXPECT_TRUE(screen.Buttons[0].Enabled);
  EXPECT_EQ(screen.Layouts, 0);

  // Attaching a second screen shows what was stored while off screen: the new info text and button
  // 0 disabled.
  TestScreen narrow;
  narrow.ClientWidth = 840;
  narrow.Attach(ex);
  EXPECT_FALSE(narrow.Buttons[2].Enabled);
  EXPECT_FALSE(narrow.Buttons[3].Enabled);
  EXPECT_TRUE(narrow.Buttons[1].Enabled);
  EXPECT_FALSE(narrow.Buttons[0].Enabled);
  EXPECT_EQ(narrow.Info, "later");
  EXPECT_EQ(narrow.Buttons[1].Left, 0 + 150 + 6);
}

// The screen where none exists shows nothing and answers as a screen
// without buttons, staffs or instruments; an exercise runs its protocol on
// it and takes back no enabled button.
TEST_F(ExerciseBaseTest, TheNullScreenShowsNothingAndAnswersNeutrally) {
  // The null screen drops every value it is given and answers with fixed defaults: width 120 per
  // button and lowest fret pitch 40.
  TNullExerciseScreen none;
  none.SetProgressValue(70);
  none.SetControlAction(0, true, "New");
  none.SetUndoEnabled(true);
  none.StartQuestionTimeLimit(5);
  EXPECT_EQ(none.ProgressValue(), 0);
  EXPECT_FALSE(none.ControlActionEnabled(0));
  EXPECT_FALSE(none.UndoActionEnabled());
  EXPECT_FALSE(none.QuestionTimeLimitRunning());
  EXPECT_FALSE(none.ClapPadHasFocus());
  EXPECT_FALSE(none.ScoreLabelVisible());
  EXPECT_EQ(none.Staff(1), nullptr);
  EXPECT_EQ(none.Staff(2), nullptr);
  EXPECT_EQ(none.Piano(), nullptr);
  EXPECT_EQ(none.Fretboard(), nullptr);
  EXPECT_EQ(none.ControlButtonLeft(2), 0);
  EXPECT_EQ(none.ControlButtonWidth(2), 120);
  EXPECT_EQ(none.FretboardLowestPitch(), 40);

  TProbeExercise ex(1);
  ex.WinState.ControlButtons[0] = {true, 0, "New"};
  ex.UndoEnabled = true;
  // The null screen accepts attach and detach. Detach reads its buttons and undo state back, so
  // stored enabled flags come back false.
  ex.ExState = esSelectedNotActive;
  ex.AttachScreen(none);
  ex.ExState = esActive;
  ex.SetInfoText("shown nowhere");
  ex.ShowStaff(2, true);
  ex.ShowScore();
  ex.DetachScreen();
  EXPECT_EQ(ex.WinState.InfoText, "shown nowhere");
  EXPECT_FALSE(ex.WinState.ControlButtons[0].Enabled);
  EXPECT_FALSE(ex.UndoEnabled);
}

TEST_F(ExerciseBaseTest, SettersOnScreen) {
  TProbeExercise ex(11);
  screen.Attach(ex);
  // With the show-only flag the text reaches the screen but WinState keeps its old value;
  // RefreshInfo then shows the stored text and icon again.
  ex.SetInfoText("shown only", true);
  EXPECT_EQ(screen.Info, "shown only");
  EXPECT_EQ(ex.WinState.InfoText, "");
  ex.SetInfoIcon(iiWrong, true);
  EXPECT_EQ(screen.Icon, iiWrong);
  EXPECT_EQ(ex.WinState.InfoIcon, iiNothing);
  ex.RefreshInfo();
  EXPECT_EQ(screen.Icon, iiNothing);
  EXPECT_EQ(screen.Info, "");

  // Showing the second info line changes visible elements, so the screen is laid out again.
  ex.ShowInfoText2(true);
  EXPECT_TRUE(screen.Info2Visible);
  EXPECT_EQ(screen.Layouts, 1);
  ex.ShowStaff(2, true);
  EXPECT_TRUE(screen.StaffVisible[2]);
  EXPECT_TRUE(ex.WinState.VisibleElements & ElementBit(ewStaff2));
  // Only staff numbers the base handles change visibility; staff 3 neither records a bit nor lays
  // out again, so Layouts stays 2.
  ex.ShowStaff(3, true);  // other values do nothing
  EXPECT_EQ(screen.Layouts, 2);
  ex.ShowStaff(2, false);
  EXPECT_FALSE(ex.WinState.VisibleElements & ElementBit(ewStaff2));
  ex.ScrollStaff(120);
  EXPECT_EQ(screen.StaffScroll, 120);
  ex.SetControlButton(3, true);
  EXPECT_TRUE(screen.Buttons[3].Enabled);
  // Control buttons are indexed 0 to 4, so index 5 throws std::out_of_range.
  EXPECT_THROW(ex.SetControlButton(5, true), std::out_of_range);
}

TEST_F(ExerciseBaseTest, FocusControlButton) {
  TProbeExercise ex(1);
  ex.WinState.ControlButtons[1].Enabled = true;
  screen.Attach(ex);
  // Not active yet: the button is only remembered as selected, and the screen focus stays -1.
  ex.ExState = esSelectedNotActive;
  EXPECT_TRUE(ex.FocusControlButton(1));
  EXPECT_EQ(ex.WinState.SelectedButton, 1);
  EXPECT_EQ(screen.Focused, -1);  // not running: selected, not focused
  ex.ExState = esActive;
  // A disabled or out-of-range button returns false and leaves the remembered selection alone.
  EXPECT_FALSE(ex.FocusControlButton(0));  // disabled
  EXPECT_FALSE(ex.FocusControlButton(5));
  EXPECT_FALSE(ex.FocusControlButton(-1));
  EXPECT_EQ(ex.WinState.SelectedButton, 1);
  EXPECT_TRUE(ex.FocusControlButton(1));
  EXPECT_EQ(screen.Focused, 1);
}

// The length of a practice counts the time on screen, pauses included, and
// not the time spent in other exercises until it is stored.
TEST_F(ExerciseBaseTest, PracticeLengthLeavesOutTheTimeSpentElsewhere) {
  // Practice length counts time on screen, pauses between answer spans included. Here 30000 + 5000
  // pause + 10000 = 45000 ms, and the 180000 ms away is not added.
  TProbeExercise ex(1);
  EXPECT_EQ(ex.PracticeLength(), 0.0);
  screen.Attach(ex);
  ex.StartAnswerTiming();
  clock.Advance(30000);
  ex.StopAnswerTiming();  // a window over the exercise
  clock.Advance(5000);
  ex.StartAnswerTiming();
  clock.Advance(10000);
  EXPECT_NEAR(ex.PracticeLength() * kDay, 45000, 0.01);
  ex.DetachScreen();  // another exercise for three minutes
  clock.Advance(180000);
  EXPECT_NEAR(ex.PracticeLength() * kDay, 45000, 0.01);
  screen.Attach(ex);
  ex.StartAnswerTiming();
  clock.Advance(15000);
  EXPECT_NEAR(ex.PracticeLength() * kDay, 60000, 0.01);
  ex.DetachScreen();
  clock.Advance(60000);
  EXPECT_NEAR(ex.PracticeLength() * kDay, 60000, 0.01);
  // A new practice period starts with nothing spent elsewhere.
  ex.ResetExercise(true);
  screen.Attach(ex);
  ex.StartAnswerTiming();
  clock.Advance(2000);
  EXPECT_NEAR(ex.PracticeLength() * kDay, 2000, 0.01);
}

TEST_F(ExerciseBaseTest, ResetStopsPlayingClearsResultsAndRestartsTiming) {
  TProbeExercise ex(1);
  screen.Attach(ex);
  ex.StartAnswerTiming();
  clock.Advance(3000);
  ex.Questions = 4;
  ex.ScoreSum = 3;
  ex.SetInfoIcon(iiCorrect);
  // Enabling stop makes ResetExercise execute the stop action; below, a disabled stop button skips
  // it.
  screen.Buttons[4].Enabled = true;

  // Without a clear the counters stay and the running span is kept.
  ex.ResetExercise(false);
  EXPECT_EQ(ex.Questions, 4);
  EXPECT_NEAR(ex.AnswerTime * kDay, 3000, 0.01);
  EXPECT_GT(ex.AnswerStart, 0.0);
  ASSERT_EQ(ex.Stops.size(), 1u);
  EXPECT_EQ(ex.Stops[0], std::make_pair(true, true));
  EXPECT_TRUE(screen.StoppedByUser);
  EXPECT_EQ(screen.Icon, iiNothing);

  clock.Advance(1000);
  screen.Buttons[4].Enabled = false;
  // With a clear the counters and AnswerTime go to 0 and the score line is shown again as "0 of
  // 0".
  ex.ResetExercise(true);
  EXPECT_EQ(ex.Questions, 0);
  EXPECT_EQ(ex.ScoreSum, 0);
  EXPECT_EQ(ex.AnswerTime, 0.0);
  EXPECT_EQ(ex.Stops.size(), 1u);  // stop disabled: not executed
  EXPECT_EQ(screen.CorrectTotal, "0 of 0");
  // Timing ran before: it starts again with a new first start.
  EXPECT_NEAR((ex.FirstStartTime - kStartDate) * kDay, 4000, 0.01);
  EXPECT_EQ(ex.AnswerStart, ex.FirstStartTime);

  // Off screen only the counters and the icon change.
  ex.DetachScreen();
  ex.Questions = 2;
  ex.ResetExercise(true);
  EXPECT_EQ(ex.Questions, 0);
  EXPECT_EQ(ex.AnswerStart, 0.0);
}

TEST_F(ExerciseBaseTest, NewQuestionBasePart) {
  TProbeExercise ex(1);
  screen.Attach(ex);
  // The base part shows the question icon, asks the kernel for the limit label once and stamps
  // QuestionStart with the current date.
  ex.NewQuestion();
  EXPECT_EQ(screen.Icon, iiQuestion);
  EXPECT_EQ(kernel.LimitLabelCalls, 1);
  EXPECT_EQ(kernel.LessonInfoCalls, 0);
  EXPECT_DOUBLE_EQ(ex.QuestionStart, kStartDate);
  // In tutor mode, each new question also asks for lesson info.
  kernel.Tutor = true;
  ex.NewQuestion();
  EXPECT_EQ(kernel.LessonInfoCalls, 1);
}

// From the current value, the tool moves to the next higher value among 1 to 6 whose bit is
// enabled. With none above, it wraps to 0: 4 with only bit 3 gives 0, and 3 with bits 3 and 6
// gives 6.
TEST_F(ExerciseBaseTest, NextNoteValueToolSkipsDisabledValues) {
  struct Case { int from; int enabled; int to; };
  const int allValues = 0x7E;  // 1..6
  const Case cases[] = {
      {6, allValues, 0}, {0, allValues, 1}, {3, allValues, 4},
      {3, (1 << 3) | (1 << 6), 6}, {1, (1 << 4), 4}, {4, (1 << 3), 0}, {5, 0, 0},
  };
  TProbeExercise ex(11);
  for (const auto& c : cases) {
    CurrentNoteValue = c.from;
    ex.EnabledNoteTools = c.enabled;
    ex.NextNoteValueTool();
    EXPECT_EQ(CurrentNoteValue, c.to) << c.from << " with " << c.enabled;
  }
  // Each call tells the kernel about note input and the note cursor once, so the 7 cases give 7 of
  // each.
  EXPECT_EQ(kernel.NoteInputCalls, 7);
  EXPECT_EQ(kernel.NoteCursorCalls, 7);
  // CurrentNoteValue is global, so the quarter value is restored for later tests.
  CurrentNoteValue = nvQuarter;
}

TEST_F(ExerciseBaseTest, ChooseClefExamples) {
  // The kernel's clef choice is read for the exercise's group, recorded in LastClefGroup: 9 uses
  // group 2, 10 group 3, the others here group 1. The chosen clef is also set on the screen.
  struct Case { int ex; int choice; int high, low; int clef; int group; };
  const Case cases[] = {
      {1, 1, 66, 54, kClefDoubleAny, 1},
      {1, 1, 66, 55, kClefDoubleG, 1},  // 6 >= 5
      {2, 1, 64, 50, kClefDoubleF, 1},
      {3, 1, 65, 55, kClefDoubleG, 1},  // a tie goes to the G side
      {9, 2, 70, 58, kClefSingleG, 2},
      {9, 2, 62, 48, kClefSingleF, 2},
      {10, 3, 40, 30, kClefSingleG, 3},
      {12, 4, 80, 70, kClefSingleF, 1},
      {7, 5, 60, 60, kClefSingleC, 1},
      {8, 0, 60, 60, kClefDoubleAny, 1},
      {8, 9, 90, 80, kClefDoubleAny, 1},
  };
  for (const auto& c : cases) {
    TestScreen s;
    TProbeExercise ex(c.ex);
    s.Attach(ex);
    kernel.Clef = c.choice;
    ex.HighestTone = c.high;
    ex.LowestTone = c.low;
    EXPECT_EQ(ex.ChooseClef(), c.clef) << c.ex << "/" << c.choice << " " << c.high << ".." << c.low;
    EXPECT_EQ(s.Clef, c.clef);
    EXPECT_EQ(kernel.LastClefGroup, c.group);
  }
}

// Sets the tones of the first entries in order; the rest stay zero from the value initialisation.
tBasicChord Chord(std::initializer_list<int> tones) {
  tBasicChord c{};
  int i = 0;
  for (int t : tones) c[i++].Tone = int8_t(t);
  return c;
}

// RangeShift compares High = LowestRoot + RootRange - root + highest tone and Low = LowestRoot -
// root + lowest tone, counting only the first Count tones, and returns a multiple of 12. Example:
// 40 - 25 + 0 = 15 is low, giving +12.
TEST_F(ExerciseBaseTest, RangeShiftExamples) {
  struct Case { int lowestRoot, rootRange, root; tBasicChord item; int count; int shift; };
  const Case cases[] = {
      {48, 12, 0, Chord({0, 4, 7}), 3, 0},
      // High = 60 + 12 - 0 + 37 = 109 -> -12.
      {60, 12, 0, Chord({0, 37}), 2, -12},
      // High exactly 120 -> -24 (the documented step, not -12).
      {60, 12, 0, Chord({0, 48}), 2, -24},
      {60, 12, 0, Chord({0, 47}), 2, -12},
      // Low = 20 -> +12; Low = 9 -> +24 (same rule).
      {20, 0, 0, Chord({0, 4}), 2, 12},
      {9, 0, 0, Chord({0, 4}), 2, 24},
      {21, 0, 0, Chord({0}), 1, 0},
      // Both out of range: the low correction wins.
      {20, 100, 0, Chord({0, 10}), 2, 12},
      // Only the first Count tones count.
      {60, 12, 0, Chord({0, 4, 60}), 2, 0},
      // A root above the lowest root moves the item down.
      {40, 0, 25, Chord({0, 7}), 2, 12},
  };
  for (const auto& c : cases) {
    // Not attached, so no fretboard rule applies; only the tone range decides.
    TProbeExercise ex(1);
    ex.LowestRoot = uint8_t(c.lowestRoot);
    ex.RootRange = uint8_t(c.rootRange);
    EXPECT_EQ(ex.RangeShift(c.item, c.count, c.root), c.shift)
        << c.lowestRoot << "+" << c.rootRange << " root " << c.root;
  }
}

// With the guitar shown, the lowest tone 45 is moved onto the fretboard starting at 40, giving -5.
// This happens when RootToGuitar is set, or in standard or jazz tutor mode, but never for exercise
// 10 or a custom tutor.
TEST_F(ExerciseBaseTest, RangeShiftPutsTheLowestToneOnTheFretboard) {
  struct Case { int ex; bool fretShown; bool rootToGuitar; bool tutor; int kind; int shift; };
  // Low = 45 - 0 + 0 = 45; the fretboard starts at 40.
  const Case cases[] = {
      {1, true, true, false, 0, -5},
      {1, false, true, false, 0, 0},
      {10, true, true, false, 0, 0},  // never for chord progressions
      {1, true, false, false, 0, 0},
      {1, true, false, true, 0, -5},  // standard tutor
      {1, true, false, true, 1, -5},  // jazz tutor
      {1, true, false, true, 2, 0},   // custom tutor
  };
  for (const auto& c : cases) {
    TestScreen s;
    TProbeExercise ex(c.ex);
    ex.LowestRoot = 45;
    ex.RootToGuitar = c.rootToGuitar;
    if (c.fretShown) ex.WinState.VisibleElements |= ElementBit(ewGuitar);
    kernel.Tutor = c.tutor;
    kernel.TutorKind = c.kind;
    s.FretLowest = 40;
    s.Attach(ex);
    EXPECT_EQ(ex.RangeShift(Chord({0, 7}), 2, 0), c.shift) << c.ex << c.fretShown << c.rootToGuitar << c.kind;
  }
}

// Attaching an instrument exercise hands chord mode as a chord layout, plus staff mode and key, to
// the screen.
TEST_F(ExerciseBaseTest, InstrumentAttachHandsKeyAndLayoutToTheStaff) {
  TProbeExercise ex(7);
  ex.ChordMode = 1;
  ex.StaffMode = 1;
  ex.StaffKey = -3;
  screen.Attach(ex);
  EXPECT_TRUE(screen.ChordLayout);
  EXPECT_EQ(screen.StaffMode, 1);
  EXPECT_EQ(screen.StaffKey, -3);
}

// A clap exercise as the two rhythm exercises build theirs.
class TClapProbe : public exercisetest::TQuietExercise<tClapExercise> {
 public:
  TClapProbe() { ExNo = ex4RhythmImit; }
  void ClapDown(bool Silent, int32_t Time, uint8_t Velocity) override {
    ClapUp(false, 0);
    const int32_t t = Time != 0 ? Time : int32_t(GetMilliseconds());
    if (Recording) {
      ++ClapRhythm->AnswerCount;
      ClapRhythm->Answers[ClapRhythm->AnswerCount].PressMs = t - ClapRhythm->Answers[0].PressMs;
      ClapRhythm->Answers[ClapRhythm->AnswerCount].ReleaseEvent = -1;
    }
    ClapIsDown = true;
  }
};

// Program changes go as (program, channel) pairs for the metronome and the selected clap voice. A
// voice on channel 9 sends none, so with clap kind 0 both voices use channel 9 and nothing is
// sent.
TEST_F(ExerciseBaseTest, ClapAttachSendsProgramChangesExceptOnThePercussionChannel) {
  kernel.ProgramChange = true;
  kernel.Metronome = {9, 0, 110, 37};
  kernel.Voices[0] = {9, 5, 110, 39};
  kernel.Voices[1] = {3, 24, 110, 60};
  {
    TClapProbe ex;
    screen.Attach(ex);
    EXPECT_TRUE(sound.ProgramChanges.empty());
    EXPECT_EQ(screen.ClapTarget, &ex);
  }
  // Clap kind 1 uses the second voice on channel 3, and the metronome is moved off channel 9, so
  // both send.
  SetClapSoundKind(1);
  kernel.Metronome = {2, 115, 110, 37};
  TClapProbe ex;
  TestScreen s;
  s.Attach(ex);
  EXPECT_EQ(sound.ProgramChanges, (std::vector<std::pair<int, int>>{{115, 2}, {24, 3}}));
  // Switched off: nothing is sent.
  sound.ProgramChanges.clear();
  kernel.ProgramChange = false;
  TClapProbe other;
  TestScreen s2;
  s2.Attach(other);
  EXPECT_TRUE(sound.ProgramChanges.empty());
}

// A nonzero delay selects a wave clap. Its file is loaded from the media folder on the first
// attach and the same player is kept on later attaches.
TEST_F(ExerciseBaseTest, ClapAttachLoadsTheWaveClapOnce) {
  kernel.Delay = 80;
  kernel.ClapFiles[0] = "TapClap.wav";
  TClapProbe ex;
  screen.Attach(ex);
  ASSERT_NE(ClapSoundPlayer(), nullptr);
  EXPECT_EQ(ClapSoundPlayer()->FileName(), "/media/TapClap.wav");
  IWavePlayer* first = ClapSoundPlayer();
  TestScreen s;
  s.Attach(ex);
  EXPECT_EQ(ClapSoundPlayer(), first);
}

TEST_F(ExerciseBaseTest, TwoStaffClicksRecordTwoClapsAndReleaseTheFirst) {
  TClapProbe ex;
  screen.Attach(ex);
  ex.Recording = true;
  // Clap times are stored relative to Answers[0].PressMs, so a press at 1200 is recorded as 200.
  ex.ClapRhythm->Answers[0].PressMs = 1000;
  clock.Now = 1200;
  ex.StaffMouseDown();
  clock.Now = 1500;
  // The second press releases the first clap at its own time (500) before recording a new press.
  ex.StaffMouseDown();  // no mouse-up in between
  ASSERT_EQ(ex.ClapRhythm->AnswerCount, 2);
  EXPECT_EQ(ex.ClapRhythm->Answers[1].PressMs, 200);
  EXPECT_EQ(ex.ClapRhythm->Answers[1].ReleaseMs, 500);  // released at the second start
  EXPECT_EQ(ex.ClapRhythm->Answers[2].PressMs, 500);
  // MIDI clap (no delay): each release is a note-off of the clap voice.
  EXPECT_EQ(sound.NoteOffs, (std::vector<std::pair<int, int>>{{9, 39}}));
  clock.Now = 1600;
  ex.StaffMouseUp();
  EXPECT_EQ(ex.ClapRhythm->Answers[2].ReleaseMs, 600);
  EXPECT_FALSE(ex.ClapIsDown);
  EXPECT_FALSE(screen.ClapPadActive);
  // A release without a held clap does nothing.
  ex.StaffMouseUp();
  // Two releases happened, the implicit one and the mouse-up; the extra mouse-up adds no third
  // note-off.
  EXPECT_EQ(sound.NoteOffs.size(), 2u);
}

TEST_F(ExerciseBaseTest, MicrophoneClapIsReleasedSilentlyByTheAnimationTimer) {
  // A nonzero delay selects the wave clap, so releases stop one-shot players instead of sending
  // note-offs.
  kernel.Delay = 50;  // wave clap
  TClapProbe ex;
  tBasicStaff staff;
  screen.Staff1 = &staff;
  screen.Attach(ex);
  EXPECT_EQ(ex.ClapRhythm->StaffHolders[0], screen.Staff1);  // the rhythm draws on the staff
  // A silent clap, as from the microphone, is released by the animation timer without stopping any
  // sound, and the timer is switched off.
  ex.ClapDown(true, 5000, 0);
  ex.ClapAnimationTimer();
  EXPECT_FALSE(ex.ClapIsDown);
  EXPECT_FALSE(screen.ClapTimerOn);
  EXPECT_EQ(sound.OneShotStops, 0);
  EXPECT_TRUE(sound.NoteOffs.empty());
  // A heard release with a wave clap stops the one-shot players.
  ex.ClapDown(false, 0, 0);
  ex.ClapUp(false, 0);
  EXPECT_EQ(sound.OneShotStops, 1);
  // Not recording: the rhythm keeps no clap.
  EXPECT_EQ(ex.ClapRhythm->AnswerCount, 0);
}

// The fake marks control button 2 and answer button 1 unable to take the focus; answer buttons 2
// to 4 can.
class FakeFocus : public IControlButtonFocus {
 public:
  bool ControlButtonCanFocus(int i) const override { return Control[i]; }
  int AnswerButtonCount() const override { return Count; }
  bool AnswerButtonCanFocus(int n) const override { return n >= 1 && n <= Count && Answer[n]; }
  bool ClapPadCanFocus() const override { return ClapPad; }
  bool Control[5] = {true, true, false, true, true};
  int Count = 4;
  // Sized beyond Count so an out-of-range remembered button can be looked up; only indexes 2 to 4
  // are true.
  bool Answer[121] = {false, false, true, true, true};
  bool ClapPad = false;
};

// Tab or Down from button 0 goes to the remembered answer button of the chord exercise. Left and
// Right step over control buttons that cannot take the focus. Stepping past either end, Shift with
// an arrow, or another key gives an empty target.
TEST_F(ExerciseBaseTest, ControlButtonKeyboardNavigation) {
  using K = tFocusTargetKind;
  FakeFocus focus;
  TProbeExercise chords(1), intervals(3);
  chords.WinState.FocusedAnswerButton = 3;
  struct Case { int index; tNavKey key; bool shift; const TExerciseBaseClass* ex; bool clapPad; tFocusTarget to; };
  const Case cases[] = {
      {0, nkTab, false, &chords, false, {K::AnswerButton, 3}},
      {0, nkDown, false, &chords, false, {K::AnswerButton, 3}},
      {1, nkLeft, false, &chords, false, {K::ControlButton, 0}},
      {3, nkUp, false, &chords, false, {K::ControlButton, 1}},   // 2 cannot take the focus
      {1, nkRight, false, &chords, false, {K::ControlButton, 3}},
      {4, nkRight, false, &chords, false, {}},
      {0, nkLeft, false, &chords, false, {}},
      {1, nkLeft, true, &chords, false, {}},
      {1, nkOther, false, &chords, false, {}},
      // Interval comparison: the clap pad only when it is shown.
      {0, nkTab, false, &intervals, true, {K::ClapPad, 0}},
      {0, nkTab, false, &intervals, false, {K::NextInTabOrder, 0}},
      {0, nkTab, true, &intervals, false, {K::PreviousInTabOrder, 0}},
      {0, nkTab, false, nullptr, false, {K::NextInTabOrder, 0}},
  };
  for (const auto& c : cases) {
    focus.ClapPad = c.clapPad;
    EXPECT_EQ(ControlButtonKeyTarget(c.index, c.key, c.shift, c.ex, focus), c.to)
        << c.index << " key " << c.key << " ex " << (c.ex ? c.ex->ExNo : 0);
  }
  // The remembered answer button is hidden: the first one that can take it.
  chords.WinState.FocusedAnswerButton = 1;
  EXPECT_EQ(ControlButtonKeyTarget(0, nkTab, false, &chords, focus), (tFocusTarget{K::AnswerButton, 2}));
  chords.WinState.FocusedAnswerButton = 9;
  EXPECT_EQ(ControlButtonKeyTarget(0, nkTab, false, &chords, focus), (tFocusTarget{K::AnswerButton, 2}));
  // No answer button can take the focus: on in tab order.
  focus.Count = 0;
  EXPECT_EQ(ControlButtonKeyTarget(0, nkTab, false, &chords, focus), (tFocusTarget{K::NextInTabOrder, 0}));
}

// Plain %d takes the arguments in order, and %n:d takes argument n. Widths pad on the right, or on
// the left with "-". %% gives a percent sign. A placeholder with no argument, an unknown one, or a
// trailing % stays as written.
TEST(ExerciseFormatText, LanguageTextPlaceholders) {
  struct Case { const char* format; std::string out; };
  const Case cases[] = {
      {"%d of %d", "2 of 3"},
      {"%d%%", "2%"},
      {"%1:d before %0:d", "3 before 2"},
      {"[%4d]", "[   2]"},
      {"[%-3d]", "[2  ]"},
      {"%d %d %d", "2 3 %d"},  // a missing argument stays as written
      {"%s and %n", "2 and %n"},
      {"100%", "100%"},
      {"%99:d", "%99:d"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, {2, 3}), c.out) << c.format;
}

}  // namespace

#include "data/DataAxs.h"

namespace {

TEST(ExerciseServicesDefaults, SettingsComeFromTheLoadedSettingsRecord) {
  // The settings record is global; it is saved here and restored at the end so other tests see the
  // original.
  const TFileSettingsV5 saved = ProgramSettingsRec;
  ProgramSettingsRec = DefaultSettings();
  // Built before any kernel is handed down, so every answer comes from the settings record or a
  // neutral default.
  TSettingsExerciseKernel kernel;  // the services before the kernel is handed down
  EXPECT_EQ(kernel.CurrentExercise(), 0);
  EXPECT_EQ(kernel.CurrentExerciseObject(), nullptr);
  EXPECT_FALSE(kernel.TutorMode());
  EXPECT_EQ(kernel.AnswerTimeLimitSeconds(), 0);
  EXPECT_FALSE(kernel.CheckTutorLessonEnd());
  EXPECT_EQ(kernel.ClefChoice(2), 1);
  EXPECT_EQ(kernel.PassThreshold(), 90);
  EXPECT_TRUE(kernel.FeedbackSoundsOn());
  EXPECT_EQ(kernel.FeedbackSoundName(true), "Correct.wav");
  EXPECT_EQ(kernel.FeedbackSoundName(false), "Wrong.wav");
  EXPECT_EQ(kernel.ClapSoundFileName(0), "TapClap.wav");
  EXPECT_TRUE(kernel.SendProgramChangeOn());
  const tSoundVoice shortClap = kernel.ClapVoice(0), heldClap = kernel.ClapVoice(1), click = kernel.RhythmVoice();
  EXPECT_EQ(std::make_tuple(shortClap.Channel, shortClap.Program, shortClap.Velocity, shortClap.Note),
            std::make_tuple(9, 0, 110, 39));
  EXPECT_EQ(std::make_tuple(heldClap.Channel, heldClap.Note), std::make_tuple(8, 60));
  EXPECT_EQ(std::make_tuple(click.Channel, click.Note), std::make_tuple(9, 37));
  // Changed after construction and seen on the next call, so each read goes to the record.
  ProgramSettingsRec.PassThreshold = 75;
  ProgramSettingsRec.SoundCardDelay = 120;
  EXPECT_EQ(kernel.PassThreshold(), 75);
  EXPECT_EQ(kernel.SoundCardDelay(), 120);
  ProgramSettingsRec = saved;
}

}  // namespace
