// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm imitation and rhythm reading in virtual time: the sequencer plays
// the queued bars, the test claps at chosen times on the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include <type_traits>

#include "ExbaseTestSupport.h"
#include "exercises/ExcRhythmClap.h"

using namespace exbasetest;

namespace {

constexpr int64_t kStart = 1'000'000;
constexpr int32_t kQuarter = 672;  // ms at tempo 90
constexpr int32_t kBar = 2688;

// Quarter notes only in 4/4: every question is NumBars bars of quarters.
inline void QuarterSetup(TRhythmExSetupV5& o, int bars) {
  OnlyValues(o, 4, 3, bars);
  o.Strictness = 1;
}

template <class E>
struct ClapFixture {
  TManualClock Clock;
  ClockScope Cs{&Clock};
  RhythmKernel Kernel;
  Sequencer Seq{Clock};
  exercisetest::TestPictures Pictures;
  exercisetest::ServiceScope Services{&Kernel, &Seq, &Pictures};
  tonetest::SeededRandom Rng{3};
  tonetest::RandomScope Rs{&Rng};
  Screen Scr;
  tExerciseSetupV5 Setup = DefaultExerciseSetup();
  E Ex;

  explicit ClapFixture(int bars) {
    Clock.Now = kStart;
    QuarterSetup(Setup.Ex4, bars);
    QuarterSetup(Setup.Ex5, bars);
    Kernel.Pass = 90;
    Kernel.Texts = {{830, "Clap now"}, {825, "Listen"}, {811, "Perfect"}, {1006, "Read"}};
    Ex.SetupSource = &Setup;
    Seq.Target = &Ex;
  }
  void Start() {
    Ex.LoadSettings();
    Scr.Attach(Ex);
    Ex.ResetExercise(true);
  }
  // A clap at At (ms on the clock) held for 100 ms.
  void ClapAt(int64_t At) {
    Seq.RunTo(At);
    Ex.ClapDown(false, int32_t(At), 0);
    Seq.RunTo(At + 100);
    Ex.ClapUp(false, 0);
  }
  void ClapQuarters(int64_t From, int Count, int32_t Step = kQuarter) {
    for (int k = 0; k < Count; ++k) ClapAt(From + int64_t(k) * Step);
  }
};

// Half notes only: the second and fourth click of each bar have no note near.
template <class E>
void HalfNotes(ClapFixture<E>& f) {
  OnlyValues(f.Setup.Ex4, 4, 2, 2);
  OnlyValues(f.Setup.Ex5, 4, 2, 2);
}

// The metronome's clicks from From on as the sequencer tells them to the
// microphone's clap detector (the mark is the one the sequencer reads, see
// ExerciseSound.cpp): for each, whether it is marked as played
// where no clap is expected (a count-in, a lead-in, a question's click with
// no note near), in the order they sounded.
template <class E>
std::vector<bool> ClickMarks(const ClapFixture<E>& f, int64_t From, int64_t To = INT64_MAX) {
  std::vector<bool> marks;
  for (const Sequencer::Sounded& m : f.Seq.Tracks[1].Played)
    if ((m.Value & 0xF0) == 0x90 && ((m.Value >> 16) & 0x7F) > 0 && m.At >= From && m.At < To)
      marks.push_back((m.Param & kPlayParamNoClapExpected) != 0);
  return marks;
}

// The microphone as the clap input, its claps reported 150 ms after their
// onset (the clap detector's wait while a voice or another tone was heard),
// the exercise told they may come up to 175 ms late. The student claps
// sixteenths at tempo 120 (126 ms each) with the metronome from the
// answer's first downbeat, BarsBefore bars after the question starts, and
// then a clap at each of AfterEnd (ms after the answer's end): the last
// sixteenth is reported 24 ms after the answer's last bar has ended. Until
// the answer is graded the screen stays as it was when that bar ended.
template <class TEx>
void ClapSixteenthsReportedLate(ClapFixture<TEx>& f, int Bars, int BarsBefore, std::vector<int32_t> AfterEnd = {}) {
  OnlyValues(f.Setup.Ex4, 4, 5, Bars);
  OnlyValues(f.Setup.Ex5, 4, 5, Bars);
  f.Kernel.ClapMetro = true;
  f.Kernel.ClapDelay = 175;
  f.Start();
  tClapRhythm& r = *f.Ex.ClapRhythm;
  r.CurrentTempo = 120;
  f.Seq.Tempo = 120;
  const int32_t bar = TicksToMs(r.BarTicks, 120), sixteenth = bar / 16;
  ASSERT_EQ(sixteenth, 126);
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  ASSERT_EQ(r.LastIndex[0], 16 * Bars);
  const int64_t ref = t0 + BarsBefore * bar, end = ref + Bars * bar;
  f.Seq.RunTo(ref);
  ASSERT_EQ(r.Answers[0].PressMs, ref);
  std::vector<int64_t> onsets;
  for (int k = 0; k < 16 * Bars; ++k) onsets.push_back(ref + k * sixteenth);
  for (int32_t after : AfterEnd) onsets.push_back(end + after);
  auto controls = [&f] {
    std::vector<bool> on;
    for (int i = 0; i <= 4; ++i) on.push_back(f.Scr.Buttons[i].Enabled);
    return on;
  };
  std::string info;
  std::vector<bool> enabled;
  for (int64_t onset : onsets) {
    if (onset + 150 >= end && enabled.empty()) {
      f.Seq.RunTo(end - 1);
      info = f.Scr.Info;
      enabled = controls();
    }
    f.Seq.RunTo(onset + 150);
    f.Ex.ClapDown(true, int32_t(onset), 0);
    f.Ex.ClapUp(true, 0);
    if (!enabled.empty() && !f.Ex.Answered) {
      EXPECT_EQ(f.Scr.Info, info) << "while the answer waits to be graded";
      EXPECT_EQ(controls(), enabled) << "while the answer waits to be graded";
    }
  }
  f.Seq.RunAll();
}

// A clap on the last sixteenth, reported by the microphone after the
// answer's last bar has ended, still counts: the answer is graded once every
// clap of it can have come (a rhythm of one bar ends with a waiting bar, a
// longer one with its answer bars). The answer starts after the question
// (when it is played) and one waiting bar. Claps with their onset after the
// answer's end (AfterEnd) are no part of it.
template <class TEx>
void ExpectTheLastSixteenthCounts(bool QuestionPlayed, std::vector<int32_t> AfterEnd = {}) {
  for (int bars : {1, 2}) {
    SCOPED_TRACE(std::to_string(bars) + " bars");
    ClapFixture<TEx> f(bars);
    ClapSixteenthsReportedLate(f, bars, (QuestionPlayed ? bars : 0) + 1, AfterEnd);
    ASSERT_TRUE(f.Ex.Answered);
    EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 16 * bars);
    EXPECT_EQ(f.Ex.LastScore, 100);
  }
}

}  // namespace

// --- rhythm imitation ------------------------------------------------------

TEST(RhythmImitation, PracticeRunClappedAfterEachQuestion) {
  ClapFixture<TRhythmImitation> f(2);
  f.Start();
  for (int q = 1; q <= 3; ++q) {
    const int64_t t0 = f.Clock.Now;
    f.Ex.NewQuestion();
    ASSERT_EQ(f.Ex.ClapRhythm->LastIndex[0], 8);
    f.Seq.RunFor(1);  // the question starts
    EXPECT_EQ(f.Scr.Info, "Listen");
    EXPECT_FALSE(f.Scr.StaffVisible[1]);  // the rhythm is not shown
    f.Seq.RunTo(t0 + 2 * kBar);           // the question ends
    EXPECT_TRUE(f.Ex.Recording);
    EXPECT_EQ(f.Scr.Info, "Clap now");
    EXPECT_TRUE(f.Scr.AutoRepeatEnabled);
    // The user waits a little, then claps the eight quarters.
    f.ClapQuarters(t0 + 2 * kBar + 1500, 8);
    f.Seq.RunAll();
    ASSERT_TRUE(f.Ex.Answered) << q;
    EXPECT_EQ(f.Ex.LastScore, 100);
    EXPECT_EQ(f.Ex.Questions, q);
    EXPECT_EQ(f.Ex.ScoreSum, 100 * q);
    EXPECT_EQ(f.Scr.Info, "Perfect");
    EXPECT_EQ(f.Scr.Icon, iiCorrect);
    EXPECT_FALSE(f.Ex.Recording);
    EXPECT_TRUE(f.Scr.Buttons[2].Enabled);  // play your answer
    EXPECT_TRUE(f.Scr.Buttons[3].Enabled);  // show the rhythm
    EXPECT_FALSE(f.Scr.AutoRepeatEnabled);
  }
  // The clapped answer played back ends in the stop; the rhythm can be shown.
  f.Ex.PlayAnswer();
  EXPECT_TRUE(f.Ex.ClapFlag1);
  f.Seq.RunAll();
  EXPECT_FALSE(f.Ex.ClapFlag1);
  EXPECT_FALSE(f.Scr.Buttons[4].Enabled);
  f.Ex.CheckAnswer();
  EXPECT_TRUE(f.Scr.StaffVisible[1]);
  EXPECT_EQ(f.Ex.Questions, 3);
}

// With a new question after each answer, a wrong answer's question is
// played again at once: its verdict stays on the info line while it plays
// (no "Listen" over it), until the answer window opens.
TEST(RhythmImitation, AWrongAnswersVerdictStaysWhileItsQuestionPlaysAgain) {
  ClapFixture<TRhythmImitation> f(2);
  f.Kernel.Texts[814] = "Right notes: %d of %d.";
  f.Start();
  f.Ex.AutoNewQuestionOn = true;
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  f.Seq.RunFor(1);
  EXPECT_EQ(f.Scr.Info, "Listen");
  f.Seq.RunTo(t0 + 2 * kBar);
  ASSERT_EQ(f.Scr.Info, "Clap now");
  // Half the quarters clapped: wrong.
  f.ClapQuarters(t0 + 2 * kBar + 1500, 4, 2 * kQuarter);
  const int64_t graded = f.Clock.Now;
  while (f.Ex.Questions == 0 && f.Clock.Now < graded + 4 * kBar) f.Seq.RunFor(10);
  ASSERT_EQ(f.Ex.Questions, 1);
  ASSERT_LT(f.Ex.LastScore, 90);
  const std::string verdict = f.Scr.Info;
  EXPECT_TRUE(verdict.starts_with("Right notes:")) << verdict;
  // The same question plays again; the verdict is still there to be read.
  f.Seq.RunFor(kBar);
  EXPECT_FALSE(f.Ex.Recording);
  EXPECT_EQ(f.Scr.Info, verdict);
  f.Seq.RunFor(kBar + 50);
  EXPECT_EQ(f.Scr.Info, "Clap now");
}

TEST(RhythmImitation, TheBarDisplayNamesItsCellsAndLightsTheBarThatPlays) {
  ClapFixture<TRhythmImitation> f(2);
  f.Kernel.Texts.insert({{821, "Count-in"}, {822, "Bar %d"}, {823, "End"}});
  f.Start();
  const std::vector<std::string> cells = {"Count-in", "Bar 1", "Bar 2", "End"};
  EXPECT_EQ(f.Scr.BarCaptions, cells);
  EXPECT_EQ(f.Scr.BarLit, 0);
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  f.Seq.RunFor(1);
  EXPECT_EQ(f.Scr.BarCaptions, cells);
  // 4/4, the rhythm page's fourth time-signature glyph (the test pictures are
  // as wide as the number their name ends in).
  EXPECT_EQ(f.Scr.BarTimeSignature.width(), 14);
  std::vector<int> lit = {f.Scr.BarLit};
  for (int64_t t = t0 + kBar / 2; t < t0 + 2 * kBar; t += kBar) {
    f.Seq.RunTo(t);
    lit.push_back(f.Scr.BarLit);
  }
  EXPECT_EQ(lit, (std::vector<int>{2, 2, 3})) << "the first bar, then the second, lit while they play";
}

TEST(RhythmImitation, WithPlayLimitTwoClapsCountOnlyFromTheSecondPlaying) {
  ClapFixture<TRhythmImitation> f(1);
  f.Start();
  f.Ex.PlayLimit = 2;
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  // Claps during the first playing's last beat and in the waiting bar.
  f.ClapAt(t0 + 3 * kQuarter + 50);
  f.ClapAt(t0 + kBar + 10);
  f.ClapAt(t0 + kBar + kQuarter);
  EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 0);
  EXPECT_FALSE(f.Ex.Recording);
  // The second playing starts after the waiting bar.
  f.Seq.RunTo(t0 + 2 * kBar + 1);
  EXPECT_EQ(f.Ex.PlayCount, 2);
  f.Seq.RunTo(t0 + 3 * kBar);
  EXPECT_TRUE(f.Ex.Recording);
  f.ClapQuarters(t0 + 3 * kBar + 700, 4);
  f.Seq.RunAll();
  ASSERT_TRUE(f.Ex.Answered);
  EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 4);
  EXPECT_EQ(f.Ex.LastScore, 100);
  EXPECT_EQ(f.Ex.PlayCount, 2);
}

TEST(RhythmImitation, LeadingRestTakesAClapOnBeatTwoAsOnTime) {
  ClapFixture<TRhythmImitation> f(1);
  f.Start();
  f.Ex.MakeNewRhythm();
  f.Ex.ClapRhythm->Events[1].IsRest = true;  // a quarter rest, then three quarters
  const int64_t t0 = f.Clock.Now;
  f.Ex.PlayQuestion();
  f.Seq.RunTo(t0 + kBar);
  const int64_t beat2 = t0 + kBar + 2000;
  f.ClapQuarters(beat2, 3);
  EXPECT_EQ(f.Ex.ClapRhythm->Answers[0].PressMs, beat2 - kQuarter);
  EXPECT_EQ(f.Ex.ClapRhythm->Answers[1].PressMs, kQuarter);
  f.Seq.RunAll();
  ASSERT_TRUE(f.Ex.Answered);
  EXPECT_EQ(f.Ex.LastScore, 100);
  // The answer bar ended one bar after the (moved) reference.
  EXPECT_EQ(f.Seq.LastCallTime, beat2 - kQuarter + kBar);
}

namespace {

// A one-bar rhythm with the click track on: nothing clapped in the first
// waiting bar, so the reference moves on a bar; the quarters clapped `late`
// ms after it are judged at that bar's end, all right.
template <class TEx>
void ExpectOneBarJudgedAtTheEndOfTheWaitingBar(int late) {
  ClapFixture<TEx> f(1);
  f.Kernel.ClapMetro = true;
  f.Start();
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  f.Seq.RunTo(t0 + kBar);
  const int64_t ref = t0 + kBar;
  EXPECT_EQ(f.Ex.ClapRhythm->Answers[0].PressMs, ref);
  f.ClapQuarters(ref + late, 4);
  f.Seq.RunTo(ref + kBar - 1);
  EXPECT_FALSE(f.Ex.Answered);
  f.Seq.RunTo(ref + kBar);
  EXPECT_TRUE(f.Ex.Answered);
  EXPECT_EQ(f.Ex.LastScore, 100);
}

}  // namespace

TEST(RhythmImitation, OneBarRhythmIsJudgedAtTheEndOfTheFirstWaitingBar) {
  ExpectOneBarJudgedAtTheEndOfTheWaitingBar<TRhythmImitation>(10);
}

TEST(RhythmImitation, RepeatIntervalIsThreeBarsAtTheCurrentTempo) {
  ClapFixture<TRhythmImitation> f(1);
  f.Start();
  f.Ex.ClapRhythm->CurrentTempo = 120;
  f.Seq.Tempo = 120;
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  f.Seq.RunTo(t0 + kBar * 90 / 120);
  EXPECT_EQ(f.Scr.AutoRepeatInterval, 3 * 2688 * 90 / 120);
  EXPECT_TRUE(f.Scr.AutoRepeatEnabled);
}

TEST(RhythmImitation, TimeLimitCountsWaitingBarsAtTheCurrentTempo) {
  // Tempo 180: a bar lasts 1,344 ms, so a limit of 10 s is up after the
  // ninth waiting bar (8 full bars counted), not after the fifth.
  ClapFixture<TRhythmImitation> f(1);
  f.Kernel.ClapMetro = true;
  f.Kernel.TimeLimit = 10;
  f.Start();
  f.Ex.TimeLimitOn = true;
  f.Ex.PlayLimit = 1;
  f.Ex.ClapRhythm->CurrentTempo = 180;
  f.Seq.Tempo = 180;
  const int64_t t0 = f.Clock.Now;
  const int64_t bar = 1344;
  f.Ex.NewQuestion();
  f.Seq.RunTo(t0 + bar + 8 * bar);
  EXPECT_FALSE(f.Ex.Answered);
  f.Seq.RunTo(t0 + bar + 9 * bar);
  EXPECT_TRUE(f.Ex.Answered);
  EXPECT_EQ(f.Ex.LastScore, 0);
}

TEST(RhythmImitation, AClapOnTheLastNoteReportedLateByTheMicrophoneCounts) {
  ExpectTheLastSixteenthCounts<TRhythmImitation>(true);
}

TEST(RhythmImitation, AClapReportedInTheWaitWithItsOnsetAfterTheAnswerDoesNotCount) {
  ExpectTheLastSixteenthCounts<TRhythmImitation>(true, {5, 20});
}

TEST(RhythmImitation, ClapsOutsideTheAnswerWindowOnlySound) {
  ClapFixture<TRhythmImitation> f(1);
  f.Start();
  f.Ex.ClapDown(false, 0, 77);
  f.Ex.ClapUp(false, 0);
  EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 0);
  ASSERT_EQ(f.Seq.NoteOns.size(), 1u);
  EXPECT_EQ(f.Seq.NoteOns[0].Velocity, 77);
}

TEST(RhythmImitation, SustainPedalStartsANewQuestionElseStops) {
  ClapFixture<TRhythmImitation> f(1);
  f.Start();
  const int32_t pedal = 0xB0 | 64 << 8 | 127 << 16;
  f.Ex.MidiInput(pedal);  // new question allowed after the reset
  EXPECT_GT(f.Ex.ClapRhythm->LastIndex[0], 0);
  EXPECT_TRUE(f.Scr.Buttons[4].Enabled);
  EXPECT_FALSE(f.Scr.Buttons[0].Enabled);
  f.Ex.MidiInput(pedal);  // while playing: stop
  EXPECT_FALSE(f.Scr.Buttons[4].Enabled);
  EXPECT_TRUE(f.Seq.Idle());
}

// Where nobody claps the clicks are marked, so that the clap detector learns
// from them whether the clicks reach the microphone: the count-in bar, the
// question's clicks with no note near and the lead-in of the answer played
// back. The clicks of the bars the student claps in are not.
TEST(RhythmImitation, TheClicksPlayedWhereNobodyClapsAreMarkedForTheMicrophone) {
  ClapFixture<TRhythmImitation> f(2);
  HalfNotes(f);
  f.Kernel.Lead = true;
  f.Kernel.ClapMetro = true;
  f.Start();
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  ASSERT_EQ(f.Ex.ClapRhythm->LastIndex[0], 4);
  f.Seq.RunTo(t0 + 4 * kBar);
  const std::vector<bool> countIn(4, true), question = {false, true, false, true, false, true, false, true},
                          clapped(4, false);
  EXPECT_EQ(ClickMarks(f, t0, t0 + kBar), countIn) << "the count-in";
  EXPECT_EQ(ClickMarks(f, t0 + kBar, t0 + 3 * kBar), question) << "the question";
  EXPECT_EQ(ClickMarks(f, t0 + 3 * kBar, t0 + 4 * kBar), clapped) << "the bar the answer may start in";
  // The answer clapped on the next downbeat, with the metronome.
  const int64_t first = t0 + 4 * kBar;
  f.ClapQuarters(first, 4, 2 * kQuarter);
  f.Seq.RunAll();
  ASSERT_TRUE(f.Ex.Answered);
  const std::vector<bool> answer = ClickMarks(f, first);
  EXPECT_FALSE(answer.empty());
  for (bool m : answer) EXPECT_FALSE(m) << "the answer";
  // The answer played back after a lead-in, the metronome with it.
  const int64_t played = f.Clock.Now;
  f.Ex.PlayAnswer();
  f.Seq.RunAll();
  std::vector<bool> playback(4, true);
  playback.resize(12, false);
  EXPECT_EQ(ClickMarks(f, played), playback) << "the answer played back";
}

// --- rhythm reading ------------------------------------------------------------

TEST(RhythmReading, PracticeRunWithLeadInAndPlayback) {
  ClapFixture<TRhythmReading> f(2);
  f.Kernel.Lead = true;
  f.Start();
  for (int q = 1; q <= 2; ++q) {
    f.Ex.NewQuestion();
    EXPECT_TRUE(f.Ex.Recording);
    const int64_t t0 = f.Clock.Now;
    f.Seq.RunTo(t0 + kBar);  // the lead-in bar
    EXPECT_EQ(f.Scr.Info, "Clap now");
    f.ClapQuarters(t0 + kBar + 300, 8);
    f.Seq.RunAll();
    ASSERT_TRUE(f.Ex.Answered);
    EXPECT_EQ(f.Ex.LastScore, 100);
    EXPECT_EQ(f.Ex.Questions, q);
    EXPECT_TRUE(f.Scr.Buttons[2].Enabled);
    EXPECT_TRUE(f.Scr.Buttons[3].Enabled);
    // The rhythm and the answer played back.
    f.Ex.CheckAnswer();
    f.Seq.RunAll();
    EXPECT_FALSE(f.Scr.Buttons[4].Enabled);
    f.Ex.PlayAnswer();
    f.Seq.RunAll();
    EXPECT_FALSE(f.Ex.ClapFlag1);
    EXPECT_TRUE(f.Scr.Buttons[0].Enabled);
  }
  EXPECT_EQ(f.Ex.ScoreSum, 200);
}

// The lead-in bar before the student claps the rhythm shown is marked as
// played where no clap is expected, and so is the lead-in of the answer
// played back; the bars the answer is clapped in are not.
TEST(RhythmReading, TheLeadInClicksAreMarkedForTheMicrophone) {
  for (bool clapMetro : {false, true}) {
    ClapFixture<TRhythmReading> f(2);
    HalfNotes(f);
    f.Kernel.Lead = true;
    f.Kernel.ClapMetro = clapMetro;
    f.Start();
    const int64_t t0 = f.Clock.Now;
    f.Ex.NewQuestion();
    f.ClapQuarters(t0 + kBar, 4, 2 * kQuarter);
    f.Seq.RunAll();
    ASSERT_TRUE(f.Ex.Answered) << clapMetro;
    // With the metronome while clapping, the bars before the first clap are
    // bars the answer may start in, no lead-in.
    EXPECT_EQ(ClickMarks(f, t0, t0 + kBar), std::vector<bool>(4, !clapMetro)) << clapMetro;
    for (bool m : ClickMarks(f, t0 + kBar)) EXPECT_FALSE(m) << clapMetro;
    const int64_t played = f.Clock.Now;
    f.Ex.PlayAnswer();
    f.Seq.RunAll();
    std::vector<bool> playback(4, true);
    playback.resize(12, false);
    EXPECT_EQ(ClickMarks(f, played), playback) << clapMetro;
  }
}

TEST(RhythmReading, WithoutLeadInTheFirstClapIsBeatOne) {
  ClapFixture<TRhythmReading> f(2);
  f.Start();
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  EXPECT_TRUE(f.Seq.Idle());  // nothing sounds before the first clap
  const int64_t first = t0 + 4321;
  f.ClapQuarters(first, 8);
  EXPECT_EQ(f.Ex.ClapRhythm->Answers[0].PressMs, first);
  EXPECT_EQ(f.Ex.ClapRhythm->Answers[1].PressMs, 0);
  f.Seq.RunAll();
  ASSERT_TRUE(f.Ex.Answered);
  EXPECT_EQ(f.Ex.LastScore, 100);
  EXPECT_EQ(f.Seq.LastCallTime, first + 2 * kBar);
}

TEST(RhythmReading, SoundCardDelayMovesTheReferenceByItsValue) {
  for (int delay : {0, 57}) {
    ClapFixture<TRhythmReading> f(1);
    f.Kernel.ClapMetro = true;
    f.Kernel.Delay = delay;
    f.Start();
    const int64_t t0 = f.Clock.Now;
    f.Ex.NewQuestion();
    EXPECT_EQ(f.Ex.ClapRhythm->Answers[0].PressMs, t0 + delay) << delay;
    // Claps heard on the delayed clicks are on time.
    f.ClapQuarters(t0 + 57, 4);
    f.Seq.RunAll();
    ASSERT_TRUE(f.Ex.Answered);
    if (delay == 57) {
      EXPECT_EQ(f.Ex.LastScore, 100);
    } else {
      EXPECT_LT(f.Ex.LastScore, 100);
    }
  }
}

TEST(RhythmReading, OneBarRhythmWithClickTrackIsJudgedAtTheEndOfTheWaitingBar) {
  ExpectOneBarJudgedAtTheEndOfTheWaitingBar<TRhythmReading>(0);
}

TEST(RhythmReading, AClapOnTheLastNoteReportedLateByTheMicrophoneCounts) {
  ExpectTheLastSixteenthCounts<TRhythmReading>(false);
}

TEST(RhythmReading, AClapReportedInTheWaitWithItsOnsetAfterTheAnswerDoesNotCount) {
  ExpectTheLastSixteenthCounts<TRhythmReading>(false, {5, 20});
}

TEST(RhythmReading, LateClapsScoreBelowThePassMark) {
  ClapFixture<TRhythmReading> f(1);
  f.Start();
  f.Ex.NewQuestion();
  const int64_t first = f.Clock.Now + 1000;
  // Beat 1 defines the time; the others drag by 150 ms each.
  f.ClapAt(first);
  f.ClapAt(first + kQuarter + 150);
  f.ClapAt(first + 2 * kQuarter + 150);
  f.ClapAt(first + 3 * kQuarter + 150);
  f.Scr.ClapPadFocused = false;  // the user moved the focus away from the pad
  f.Seq.RunAll();
  ASSERT_TRUE(f.Ex.Answered);
  EXPECT_LT(f.Ex.LastScore, 90);
  EXPECT_FALSE(f.Ex.LastCorrect);
  // A wrong answer focuses "clap again" when it may be used, else "new question".
  EXPECT_EQ(f.Scr.Focused, f.Scr.Buttons[1].Enabled ? 1 : 0);
}

TEST(RhythmReading, MidiNotesClapAndThePedalStopsElseStartsANewQuestion) {
  ClapFixture<TRhythmReading> f(1);
  f.Start();
  const int32_t pedal = 0xB0 | 64 << 8 | 127 << 16;
  f.Ex.MidiInput(pedal);  // stopped: a new question
  EXPECT_TRUE(f.Ex.Recording);
  EXPECT_TRUE(f.Scr.Buttons[4].Enabled);
  f.Ex.MidiInput(0x90 | 60 << 8 | 90 << 16);
  EXPECT_TRUE(f.Ex.ClapIsDown);
  EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 1);
  ASSERT_FALSE(f.Seq.NoteOns.empty());
  EXPECT_EQ(f.Seq.NoteOns.back().Velocity, 90);
  f.Ex.MidiInput(0x90 | 60 << 8);  // a note-on of velocity 0 ends the clap
  EXPECT_FALSE(f.Ex.ClapIsDown);
  f.Ex.MidiInput(0x90 | 62 << 8 | 80 << 16);
  f.Ex.MidiInput(0x80 | 62 << 8);
  EXPECT_FALSE(f.Ex.ClapIsDown);
  EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 2);
  f.Ex.MidiInput(pedal);  // while the answer runs: stop
  EXPECT_FALSE(f.Ex.Recording);
  EXPECT_FALSE(f.Scr.Buttons[4].Enabled);
}

// --- both: the answer time limit ---------------------------------------------

namespace {

// The answer window of a two-bar question of quarters opens: after the
// question for the imitation, at once for the reading.
template <class TEx>
int64_t OpenTheAnswer(ClapFixture<TEx>& f) {
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  const bool played = std::is_same_v<TEx, TRhythmImitation>;
  f.Seq.RunTo(t0 + (played ? f.Ex.ClapRhythm->NumBars * kBar : 0) + 10);
  return f.Clock.Now;
}

// The answer time ends at the first clap of an answer, the clicks on or
// off, in or before the count-in.
template <class TEx>
void ExpectTheFirstClapEndsTheTimeLimit() {
  for (bool clapMetro : {false, true}) {
    SCOPED_TRACE(clapMetro ? "clapped with the metronome" : "without");
    ClapFixture<TEx> f(2);
    f.Kernel.ClapMetro = clapMetro;
    f.Kernel.TimeLimit = 10;
    f.Start();
    f.Ex.TimeLimitOn = true;
    const int64_t open = OpenTheAnswer(f);
    ASSERT_TRUE(f.Ex.Recording);
    f.Scr.TimeLimitSeconds = 10;  // the limit runs as the answer window opens
    f.ClapAt(open + 300);
    EXPECT_EQ(f.Scr.TimeLimitSeconds, 0);
  }
}

// The answer time runs out (the common module's time-out) with the
// microphone as the clap input, its claps reported 150 ms after their onset
// and the exercise told they may come 175 ms late. ClapOnset (ms from the
// time-out; none when empty): the one clap reported in that wait. Then the
// rest of a quarters answer is clapped from that clap on, when it began one.
template <class TEx>
void TimeRunsOutWithTheMicrophone(ClapFixture<TEx>& f, std::optional<int32_t> ClapOnset) {
  f.Kernel.ClapDelay = 175;
  f.Kernel.TimeLimit = 10;
  f.Start();
  f.Ex.TimeLimitOn = true;
  const int64_t out = OpenTheAnswer(f) + 3000;
  f.Seq.RunTo(out);
  f.Ex.AnswerTimeUp();
  EXPECT_FALSE(f.Ex.Answered) << "graded before every clap can have come";
  if (ClapOnset) {
    const int64_t onset = out + *ClapOnset;
    f.Seq.RunTo(onset + 150);
    f.Ex.ClapDown(true, int32_t(onset), 0);
    f.Ex.ClapUp(true, 0);
    if (f.Ex.ClapRhythm->AnswerCount == 1) f.ClapQuarters(onset + kQuarter, 4 * f.Ex.ClapRhythm->NumBars - 1);
  }
  f.Seq.RunAll();
}

// Without a clap the answer is graded, empty, once the wait is over; a clap
// with its onset before the time-out begins the answer after all (the limit
// ends at the first clap), one after it is no part of the answer.
template <class TEx>
void ExpectTheTimeOutWaitsForTheMicrophone() {
  struct Case {
    const char* name;
    std::optional<int32_t> onset;
    int claps, score;
  };
  const Case cases[] = {{"nothing clapped", std::nullopt, 0, 0},
                        {"a clap from before the time-out", -40, 8, 100},
                        {"a clap from after the time-out", 20, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClapFixture<TEx> f(2);
    TimeRunsOutWithTheMicrophone(f, c.onset);
    ASSERT_TRUE(f.Ex.Answered);
    EXPECT_EQ(f.Ex.Questions, 1);
    EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, c.claps);
    EXPECT_EQ(f.Ex.LastScore, c.score);
  }
}

// Without the microphone the time-out grades at once.
template <class TEx>
void ExpectTheTimeOutGradesAtOnce() {
  ClapFixture<TEx> f(2);
  f.Kernel.TimeLimit = 10;
  f.Start();
  f.Ex.TimeLimitOn = true;
  OpenTheAnswer(f);
  f.Ex.AnswerTimeUp();
  EXPECT_TRUE(f.Ex.Answered);
  EXPECT_EQ(f.Ex.Questions, 1);
  EXPECT_EQ(f.Ex.LastScore, 0);
  EXPECT_FALSE(f.Ex.Recording);
}

}  // namespace

TEST(RhythmImitation, TheFirstClapEndsTheAnswerTimeLimit) { ExpectTheFirstClapEndsTheTimeLimit<TRhythmImitation>(); }
TEST(RhythmReading, TheFirstClapEndsTheAnswerTimeLimit) { ExpectTheFirstClapEndsTheTimeLimit<TRhythmReading>(); }

TEST(RhythmImitation, TheTimeOutGradesTheAnswerAtOnce) { ExpectTheTimeOutGradesAtOnce<TRhythmImitation>(); }
TEST(RhythmReading, TheTimeOutGradesTheAnswerAtOnce) { ExpectTheTimeOutGradesAtOnce<TRhythmReading>(); }

TEST(RhythmImitation, WithTheMicrophoneTheTimeOutWaitsForClapsFromBeforeIt) {
  ExpectTheTimeOutWaitsForTheMicrophone<TRhythmImitation>();
}
TEST(RhythmReading, WithTheMicrophoneTheTimeOutWaitsForClapsFromBeforeIt) {
  ExpectTheTimeOutWaitsForTheMicrophone<TRhythmReading>();
}

// --- both: a first clap around the time-out, from the pad and the microphone --

namespace {

// How a question around its time-out ended, and the clicks it played.
struct TimeOutOutcome {
  bool answered = false;
  int claps = 0, score = -1;
  std::vector<int64_t> clicks;  // when each click from the time-out on sounded (ms from the start)
};

// A clapper around the answer time-out: two bars of quarters at tempo 90,
// the clicks while clapping on or off. Down: where the student's answer
// begins (its first downbeat); TimeOut: where the answer time runs out (the
// common module's time-out there when its timer still runs; rhythm
// imitation with the clicks counts its waiting bars itself); First: the
// onset of the first clap (none: nothing clapped). A first clap near Down
// is followed by the seven other quarters on their beats. From the pad each
// clap is handed over at its onset; from the microphone 150 ms after it
// (the detector's wait with a voice about), the exercise told claps may come
// 175 ms late.
template <class TEx>
TimeOutOutcome ClapAroundTheTimeOut(bool Mic, bool ClapMetro, int64_t Down, int64_t TimeOut,
                                    std::optional<int64_t> First) {
  ClapFixture<TEx> f(2);
  f.Kernel.ClapMetro = ClapMetro;
  f.Kernel.ClapDelay = Mic ? 175 : 0;
  f.Kernel.TimeLimit = 5;
  f.Start();
  f.Ex.TimeLimitOn = true;
  f.Ex.PlayLimit = 1;
  const int64_t t0 = f.Clock.Now;
  f.Ex.NewQuestion();
  std::vector<int64_t> onsets;
  if (First) {
    onsets.push_back(t0 + *First);
    if (std::abs(*First - Down) < kQuarter / 2)
      for (int k = 1; k < 8; ++k) onsets.push_back(t0 + Down + k * kQuarter);
  }
  bool timedOut = false;
  auto timeOutBy = [&](int64_t At) {
    if (timedOut || At < t0 + TimeOut) return;
    f.Seq.RunTo(t0 + TimeOut);
    timedOut = true;
    if (f.Scr.TimeLimitSeconds > 0 && !f.Ex.Answered) f.Ex.AnswerTimeUp();
  };
  for (int64_t onset : onsets) {
    const int64_t heard = onset + (Mic ? 150 : 0);
    timeOutBy(heard);
    f.Seq.RunTo(heard);
    f.Ex.ClapDown(Mic, int32_t(onset), 0);
    f.Ex.ClapUp(Mic, 0);
  }
  timeOutBy(INT64_MAX);
  f.Seq.RunAll();
  TimeOutOutcome out;
  out.answered = f.Ex.Answered;
  out.claps = f.Ex.ClapRhythm->AnswerCount;
  out.score = f.Ex.LastScore;
  for (const Sequencer::Sounded& m : f.Seq.Tracks[1].Played)
    if ((m.Value & 0xF0) == 0x90 && ((m.Value >> 16) & 0x7F) > 0 && m.At >= t0 + TimeOut)
      out.clicks.push_back(m.At - t0);
  return out;
}

// A student whose first clap came before the answer time ran out gets from
// the microphone what the pad gives for the same claps: that clap ends the
// time limit and the answer goes on in time with the clicks, graded on its
// whole rhythm. Nothing clapped before the time-out, or a clap only after
// it: graded unanswered, as from the pad. Imitation with the clicks has its
// time up at a waiting bar's end (Down there); the others at any moment.
template <class TEx>
void ExpectAClapFromBeforeTheTimeOutGoesOn() {
  constexpr bool kImitation = std::is_same_v<TEx, TRhythmImitation>;
  // Imitation: the question is played first (two bars); with the clicks its
  // time is up at the end of the third waiting bar (2 bars counted >= 5 s).
  constexpr int64_t kAnswerOpens = kImitation ? 2 * kBar : 0;
  struct Case {
    const char* name;
    bool clapMetro;
    int64_t down, timeOut;
    std::optional<int64_t> first;
    bool goesOn;
  };
  const int64_t onBeat = kImitation ? kAnswerOpens + 3 * kBar : 3 * kBar;  // a downbeat of the clicks
  const int64_t free = kAnswerOpens + 1000;                                // without: anywhere
  std::vector<Case> cases = {
      {"clicks: 40 ms early for the downbeat, just before the time-out", true, onBeat, onBeat - 20, onBeat - 40, true},
      {"clicks: nothing clapped", true, onBeat, onBeat - 20, std::nullopt, false},
      {"clicks: a clap 20 ms after the time-out", true, onBeat, onBeat - 20, onBeat, false},
      {"no clicks: the first clap 30 ms before the time-out", false, free, free + 30, free, true},
      {"no clicks: a clap 20 ms after the time-out", false, free, free + 30, free + 50, false},
  };
  if (kImitation) {
    // With the clicks the time is up exactly at the bar's end.
    for (Case& c : cases)
      if (c.clapMetro) c.timeOut = onBeat;
    cases[2].first = onBeat + 20;
  } else {
    cases.push_back({"clicks: on the downbeat, the time up 30 ms later", true, onBeat, onBeat + 30, onBeat, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TimeOutOutcome pad = ClapAroundTheTimeOut<TEx>(false, c.clapMetro, c.down, c.timeOut, c.first);
    const TimeOutOutcome mic = ClapAroundTheTimeOut<TEx>(true, c.clapMetro, c.down, c.timeOut, c.first);
    ASSERT_TRUE(pad.answered);
    ASSERT_TRUE(mic.answered);
    EXPECT_EQ(pad.claps, c.goesOn ? 8 : 0);
    EXPECT_EQ(pad.score, c.goesOn ? 100 : 0);
    EXPECT_EQ(mic.claps, pad.claps);
    EXPECT_EQ(mic.score, pad.score);
    if (c.goesOn) {
      EXPECT_EQ(mic.clicks, pad.clicks) << "the clicks go on as they do for the pad";
    } else {
      // The clicks that sound while the grading waits stay on the beat.
      for (int64_t at : mic.clicks) EXPECT_EQ((at - kAnswerOpens) % kQuarter, 0) << at;
    }
  }
}

}  // namespace

TEST(RhythmImitation, AFirstClapFromBeforeTheTimeOutGoesOnFromTheMicrophoneAsFromThePad) {
  ExpectAClapFromBeforeTheTimeOutGoesOn<TRhythmImitation>();
}
TEST(RhythmReading, AFirstClapFromBeforeTheTimeOutGoesOnFromTheMicrophoneAsFromThePad) {
  ExpectAClapFromBeforeTheTimeOutGoesOn<TRhythmReading>();
}

// --- both: free clapping, its answer bars from the first clap's onset -------

namespace {

// Without the clicks the first clap starts the answer: a two-bar answer of
// quarters clapped from First, then one clap 40 ms after its last bar has
// ended (the student starts the rhythm over). The answer's bars end two bars
// after the first clap's onset from the microphone as from the pad (not that
// much after the detector reported it), and the clap after them is no part
// of the answer.
template <class TEx>
void ExpectTheFreeAnswerEndsTwoBarsAfterTheFirstOnset() {
  for (bool mic : {false, true}) {
    SCOPED_TRACE(mic ? "microphone" : "pad");
    ClapFixture<TEx> f(2);
    f.Kernel.ClapDelay = mic ? 175 : 0;
    f.Start();
    const int64_t t0 = f.Clock.Now;
    f.Ex.NewQuestion();
    const int64_t first = t0 + (std::is_same_v<TEx, TRhythmImitation> ? 2 * kBar : 0) + 1000;
    auto clap = [&](int64_t onset) {
      f.Seq.RunTo(onset + (mic ? 150 : 0));
      f.Ex.ClapDown(mic, int32_t(onset), 0);
      f.Ex.ClapUp(mic, 0);
    };
    for (int k = 0; k < 8; ++k) clap(first + k * kQuarter);
    // Graded at the end of the bars (the microphone: after its wait of 175 ms
    // in ticks, rounded up).
    const int64_t graded = first + 2 * kBar + (mic ? 176 : 0);
    f.Seq.RunTo(graded - 1);
    EXPECT_FALSE(f.Ex.Answered);
    f.Seq.RunTo(graded);
    EXPECT_TRUE(f.Ex.Answered);
    clap(first + 2 * kBar + 40);
    f.Seq.RunAll();
    ASSERT_TRUE(f.Ex.Answered);
    EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 8);
    EXPECT_EQ(f.Ex.LastScore, 100);
  }
}

}  // namespace

TEST(RhythmImitation, AFreeAnswerEndsTwoBarsAfterItsFirstClapFromTheMicrophoneAsFromThePad) {
  ExpectTheFreeAnswerEndsTwoBarsAfterTheFirstOnset<TRhythmImitation>();
}
TEST(RhythmReading, AFreeAnswerEndsTwoBarsAfterItsFirstClapFromTheMicrophoneAsFromThePad) {
  ExpectTheFreeAnswerEndsTwoBarsAfterTheFirstOnset<TRhythmReading>();
}

// --- both: a clap from before the answer window opened ----------------------

namespace {

// A clap 40 ms before the answer window opens (rhythm imitation: clapping
// along with the question's last note, one click before it ends; rhythm
// reading: just before the question starts), then the answer of quarters
// clapped with the clicks from the downbeat of the first waiting bar after
// the question (imitation) or of the second (reading). From the pad that
// clap is no part of the answer; from the microphone, which reports it
// 150 ms after its onset when the window is open, neither.
template <class TEx>
void ExpectAClapFromBeforeTheWindowIsNoPartOfTheAnswer() {
  constexpr bool kImitation = std::is_same_v<TEx, TRhythmImitation>;
  for (bool mic : {false, true}) {
    SCOPED_TRACE(mic ? "microphone" : "pad");
    ClapFixture<TEx> f(2);
    f.Kernel.ClapMetro = true;
    f.Kernel.ClapDelay = mic ? 175 : 0;
    f.Start();
    f.Ex.PlayLimit = 1;
    const int64_t t0 = f.Clock.Now;
    const int64_t opens = kImitation ? t0 + 2 * kBar - kQuarter : t0 + 1000;
    auto clap = [&](int64_t onset) {
      f.Seq.RunTo(onset + (mic ? 150 : 0));
      f.Ex.ClapDown(mic, int32_t(onset), 0);
      f.Ex.ClapUp(mic, 0);
    };
    if (kImitation) {
      f.Ex.NewQuestion();
      clap(opens - 40);
    } else {
      f.Clock.Now = opens - 40;
      if (!mic) clap(opens - 40);
      f.Clock.Now = opens;
      f.Ex.NewQuestion();
      if (mic) clap(opens - 40);
    }
    const int64_t down = kImitation ? t0 + 2 * kBar : opens + kBar;
    for (int k = 0; k < 8; ++k) clap(down + k * kQuarter);
    f.Seq.RunAll();
    ASSERT_TRUE(f.Ex.Answered);
    EXPECT_EQ(f.Ex.ClapRhythm->AnswerCount, 8);
    EXPECT_EQ(f.Ex.LastScore, 100);
  }
}

}  // namespace

TEST(RhythmImitation, AMicrophoneClapFromBeforeTheAnswerWindowOpenedIsNoPartOfTheAnswer) {
  ExpectAClapFromBeforeTheWindowIsNoPartOfTheAnswer<TRhythmImitation>();
}
TEST(RhythmReading, AMicrophoneClapFromBeforeTheAnswerWindowOpenedIsNoPartOfTheAnswer) {
  ExpectAClapFromBeforeTheWindowIsNoPartOfTheAnswer<TRhythmReading>();
}

namespace {

// A steady clapper's hand: each clap off the beat as heard by a normal
// scatter (Box-Muller on a seeded generator, the same on every machine).
class TClapperHand {
 public:
  explicit TClapperHand(uint32_t Seed) : state_(Seed) {}
  int32_t Off(double ScatterMs) {
    const double u1 = (double(Next()) + 1.0) / 4294967296.0, u2 = double(Next()) / 4294967296.0;
    return int32_t(std::lround(ScatterMs * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2)));
  }

 private:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t state_;
};

// The grades of answers clapped exactly on the clicks as the student hears
// them, HeardMs after their due times (an output's latency: a sound card,
// a sound server, a Bluetooth speaker), with a 9 ms scatter. The student
// claps with the metronome from the downbeat after one waiting bar, two bars
// of quarters, eighths and sixteenths at tempo 90 (the last sixteenth 168 ms
// before the answer's end). With Mic the claps come from the microphone,
// each 150 ms after its onset; else from the keys as they are clapped.
template <class TEx>
std::vector<int> GradesOnTheHeardClicks(int HeardMs, bool Mic, int Questions) {
  ClapFixture<TEx> f(2);
  for (TRhythmExSetupV5* o : {&f.Setup.Ex4, &f.Setup.Ex5}) {
    OnlyValues(*o, 4, 3, 2);
    o->NoteValues[3] = o->NoteValues[4] = 1;  // eighths and sixteenths too
  }
  f.Kernel.ClapMetro = true;
  f.Kernel.ClapDelay = Mic ? 175 : 0;
  f.Kernel.HeardDelay = HeardMs;
  f.Start();
  TClapperHand hand(uint32_t(7 + HeardMs));
  std::vector<int> grades;
  for (int q = 0; q < Questions; ++q) {
    tClapRhythm& r = *f.Ex.ClapRhythm;
    const int64_t t0 = f.Clock.Now;
    f.Ex.NewQuestion();
    // Rhythm imitation plays the question first; both count in one waiting bar.
    const int64_t downbeat = t0 + ((std::is_same_v<TEx, TRhythmImitation> ? 2 : 0) + 1) * kBar;
    std::vector<int64_t> onsets;
    int32_t at = 0;
    for (int i = 1; i <= r.LastIndex[0]; ++i) {
      const tQuestRhythm& e = r.Events[size_t(i)];
      if (!e.IsRest && !e.TiedToPrevious) onsets.push_back(downbeat + HeardMs + at + hand.Off(9.0));
      at += TicksToMs(e.PlayTicks, kRhythmBaseTempo);
    }
    for (int64_t onset : onsets) {
      f.Seq.RunTo(onset + (Mic ? 150 : 0));
      f.Ex.ClapDown(Mic, int32_t(onset), 0);
      f.Ex.ClapUp(Mic, 0);
    }
    f.Seq.RunAll();
    if (!f.Ex.Answered) return {};
    EXPECT_EQ(r.AnswerCount, onsets.size()) << "heard " << HeardMs << " ms after due: a clap was left out";
    grades.push_back(f.Ex.LastScore);
    f.Ex.StopPlaying(false, false);
    f.Seq.RunFor(kBar);
  }
  return grades;
}

// Claps on the clicks as heard are graded as on the beat at every output
// latency up to a Bluetooth speaker's, whether they come from the keys or
// from the microphone (whose claps on the last notes may come after the
// answer's last bar has ended as it is due).
template <class TEx>
void ExpectClapsOnTheHeardClicksGradedOnTheBeat() {
  for (bool mic : {false, true})
    for (int heard : {0, 40, 100, 150, 200, 250}) {
      const std::vector<int> grades = GradesOnTheHeardClicks<TEx>(heard, mic, 8);
      ASSERT_EQ(grades.size(), 8u) << heard << " ms, " << (mic ? "microphone" : "keys") << ": not every answer graded";
      std::string all;
      for (int g : grades) all += " " + std::to_string(g);
      EXPECT_GE(*std::min_element(grades.begin(), grades.end()), 95)
          << "heard " << heard << " ms after due, " << (mic ? "microphone" : "keys") << ": grades" << all;
    }
}

}  // namespace

TEST(RhythmImitation, ClapsOnTheClicksAsHeardAreGradedOnTheBeatAtEveryOutputLatency) {
  ExpectClapsOnTheHeardClicksGradedOnTheBeat<TRhythmImitation>();
}
TEST(RhythmReading, ClapsOnTheClicksAsHeardAreGradedOnTheBeatAtEveryOutputLatency) {
  ExpectClapsOnTheHeardClicksGradedOnTheBeat<TRhythmReading>();
}
