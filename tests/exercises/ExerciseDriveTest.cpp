// SPDX-License-Identifier: GPL-3.0-or-later
// One question from end to end with a test screen, a recording sequencer
// drained in virtual time and a scripted random source: attach, new
// question, playback call events, answer, check, score, detach.
#include <gtest/gtest.h>

#include "ExerciseTestSupport.h"
#include "data/Seams.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/Rytme.h"

using namespace exercisetest;

namespace {

constexpr double kDay = 86400000.0;

// A minimal tone exercise: one tone per question, answered by its pitch.
class TOneToneExercise : public tInstrumentExercise {
 public:
  TOneToneExercise() {
    ExNo = ex1ChordID;
    WinState.ControlButtons[0] = {true, ciNewQuestion, "New question"};
    WinState.ControlButtons[1] = {false, ciPlayQuestion, "Play again"};
    WinState.ControlButtons[3] = {false, ciEvaluate, "Check"};
    WinState.VisibleElements = ElementBit(ewStaff1) | ElementBit(ewPiano);
    LowestRoot = 55;
    RootRange = 12;
  }
  void AutoNewQuestion() override { NewQuestion(); }
  void MidiInput(int32_t Message) override {
    if ((Message & 0xF0) == 0x90 && ((Message >> 16) & 0xFF) > 0) Answer = (Message >> 8) & 0x7F;
  }
  void HandleMessage(int32_t Code) override {
    if (Code == ccTonePlaybackEnded) StopPlaying(false, true);
    if (Code == ccArmTimers) ArmAnswerTimers();
  }
  void NewQuestion() override {
    Answered = false;
    PlayCount = 0;
    Answer = -1;
    Tone = LowestRoot + Random(RootRange);
    HighestTone = LowestTone = Tone;
    ChooseClef();
    SetControlButton(1, true);
    SetControlButton(3, true);
    PlayQuestion();
    TExerciseBaseClass::NewQuestion();
  }
  void PlayQuestion() override {
    if (PlayLimit != 0 && PlayCount >= PlayLimit) return;
    ++PlayCount;
    IExerciseSound& s = ExSound();
    s.Stop();
    s.AddPlayEvent(1, 0x90 | (Tone << 8) | (100 << 16), 0, kPlayEventMidi);
    s.AddPlayEvent(1, 900, 0, kPlayEventTimer);
    s.AddPlayEvent(1, 0x80 | (Tone << 8), 0, kPlayEventMidi);
    s.AddPlayEvent(1, ExNo, ccTonePlaybackEnded, kPlayEventCall);
    if (TimeLimitOn) s.AddPlayEvent(1, ExNo, ccArmTimers, kPlayEventCall);
    s.Play();
    SetControlButton(4, true);
  }
  void PlayAnswer() override {}
  void CheckAnswer() override {
    if (Answered) return;
    const bool right = Answer == Tone;
    SetInfoText(right ? "Right" : "Wrong");
    SetControlButton(3, false);
    GradeAnswer(right ? 100 : 0, right);
  }
  void StopPlaying(bool UserStop, bool AllowAutoNext) override {
    ExSound().Stop();
    SetControlButton(4, false);
    if (UserStop) AutoReplayStopped = true;
  }
  int Tone = 0;
  int Answer = -1;
};

class ScriptedRandom : public IRandomSource {
 public:
  int Next(int n) override {
    Asked.push_back(n);
    return Value % n;
  }
  int Value = 0;
  std::vector<int> Asked;
};

// Plays the queued track in virtual time: waits move the clock (scaled by
// the tempo), MIDI is recorded with its time, call events go to the kernel's
// dispatch as the posted message would.
struct Drain {
  struct Sent { int64_t At; int32_t Message; };
  std::vector<Sent> Midi;
  std::vector<std::pair<int64_t, int>> Calls;
};

Drain DrainTrack(std::vector<PlayEvent> events, TManualClock& clock, int tempo, TestKernel& kernel) {
  Drain d;
  for (const PlayEvent& e : events) {
    switch (e.Kind) {
      case kPlayEventMidi: d.Midi.push_back({clock.Now, e.Value}); break;
      case kPlayEventTimer: clock.Advance(TicksToMs(e.Value, tempo)); break;
      case kPlayEventCall:
        d.Calls.emplace_back(clock.Now, e.Param);
        // The kernel hands a call only to the current exercise.
        if (e.Value == kernel.Current && kernel.CurrentObject) kernel.CurrentObject->HandleMessage(e.Param);
        break;
    }
  }
  return d;
}

TEST(ExerciseDrive, OneQuestionFromAttachToScore) {
  TManualClock clock;
  clock.Now = 10000;
  SetClock(&clock);
  SetExerciseDateAnchor(46000.0, 10000);
  ScriptedRandom random;
  random.Value = 5;
  SetRandomSource(&random);
  TestKernel kernel;
  TestSound sound;
  ServiceScope scope(&kernel, &sound, nullptr);
  kernel.Texts = {{220, "%d / %d"}, {241, "%d%%"}};
  kernel.TimeLimit = 8;
  kernel.Clef = 2;

  TOneToneExercise ex;
  TestScreen screen;
  kernel.Current = ex.ExNo;
  kernel.CurrentObject = &ex;

  // Becoming current: attach, timing, running.
  screen.Attach(ex);
  ex.StartAnswerTiming();
  ex.TimeLimitOn = true;
  EXPECT_TRUE(screen.Buttons[0].Enabled);
  EXPECT_EQ(screen.Buttons[0].Caption, "New question");
  EXPECT_FALSE(screen.Buttons[1].Enabled);
  EXPECT_FALSE(screen.Buttons[3].Enabled);
  EXPECT_EQ(screen.Buttons[3].Image, ciEvaluate);
  EXPECT_EQ(screen.CorrectTotal, "0 / 0");
  EXPECT_EQ(screen.ScoreLabel, "0%");
  EXPECT_EQ(screen.AutoRepeatTarget, &ex);
  EXPECT_TRUE(ex.FocusControlButton(0));
  EXPECT_EQ(screen.Focused, 0);

  // New question: one tone queued, the screen shows a question.
  ex.NewQuestion();
  EXPECT_EQ(random.Asked, std::vector<int>{12});
  EXPECT_EQ(ex.Tone, 60);
  EXPECT_EQ(screen.Clef, kClefSingleG);
  EXPECT_EQ(screen.Icon, iiQuestion);
  EXPECT_EQ(kernel.LimitLabelCalls, 1);
  EXPECT_TRUE(screen.Buttons[1].Enabled);
  EXPECT_TRUE(screen.Buttons[3].Enabled);
  EXPECT_TRUE(screen.Buttons[4].Enabled);
  EXPECT_EQ(sound.Plays, 1);
  ASSERT_EQ(sound.Queued.size(), 5u);
  EXPECT_EQ(sound.Queued[0].Value, 0x643C90);
  EXPECT_EQ(sound.Queued[0].Track, 1);
  EXPECT_EQ(sound.Queued[3].Kind, kPlayEventCall);
  EXPECT_EQ(sound.Queued[3].Value, 1);
  EXPECT_EQ(sound.Queued[3].Param, ccTonePlaybackEnded);

  // Play it in virtual time at tempo 120: the wait of 900 lasts 675 ms.
  const Drain played = DrainTrack(sound.Queued, clock, 120, kernel);
  ASSERT_EQ(played.Midi.size(), 2u);
  EXPECT_EQ(played.Midi[0].At, 10000);
  EXPECT_EQ(played.Midi[1].At, 10675);
  EXPECT_EQ(played.Midi[1].Message, 0x3C80);
  ASSERT_EQ(played.Calls.size(), 2u);
  EXPECT_EQ(played.Calls[0], std::make_pair(int64_t(10675), int(ccTonePlaybackEnded)));
  // Code 5 stopped playing, code 7 armed the answer time limit.
  EXPECT_FALSE(screen.Buttons[4].Enabled);
  EXPECT_EQ(screen.TimeLimitSeconds, 8);
  EXPECT_FALSE(screen.AutoRepeatEnabled);

  // A call event of another exercise is dropped by the kernel.
  DrainTrack({{1, 4, ccTonePlaybackEnded, kPlayEventCall}}, clock, 120, kernel);
  EXPECT_TRUE(sound.Stops == 2);

  // The user plays the answer on the MIDI keyboard and checks it.
  clock.Advance(1325);
  ex.MidiInput(0x90 | (60 << 8) | (90 << 16));
  ex.CheckAnswer();
  EXPECT_TRUE(ex.Answered);
  EXPECT_EQ(screen.Icon, iiCorrect);
  EXPECT_EQ(screen.Info, "Right");
  EXPECT_FALSE(screen.Buttons[3].Enabled);
  EXPECT_EQ(screen.CorrectTotal, "1 / 1");
  EXPECT_EQ(screen.ScoreLabel, "100%");
  EXPECT_EQ(screen.Progress, 100);
  EXPECT_NEAR(ex.QuestionTime * kDay, 2000, 0.01);
  // After grading further input is ignored and nothing replays.
  ex.CheckAnswer();
  EXPECT_EQ(ex.Questions, 1);
  const int plays = sound.Plays;
  ex.ListenAgain();
  EXPECT_EQ(sound.Plays, plays);

  // A second question answered wrongly: 1 of 2, 50 %.
  random.Value = 0;
  ex.NewQuestion();
  EXPECT_EQ(ex.Tone, 55);
  DrainTrack(sound.Queued, clock, 90, kernel);
  ex.MidiInput(0x90 | (56 << 8) | (90 << 16));
  ex.CheckAnswer();
  EXPECT_EQ(screen.Icon, iiWrong);
  EXPECT_EQ(screen.CorrectTotal, "1 / 2");
  EXPECT_EQ(screen.ScoreLabel, "50%");

  // Switching away: timing stops, the buttons are kept as they were.
  ex.DetachScreen();
  EXPECT_EQ(ex.ExState, esNotActive);
  EXPECT_NEAR(ex.AnswerTime * kDay, double(clock.Now - 10000), 0.01);
  EXPECT_TRUE(ex.WinState.ControlButtons[1].Enabled);
  EXPECT_FALSE(ex.WinState.ControlButtons[3].Enabled);
  const std::string label = screen.CorrectTotal;
  ex.SetInfoText("off screen");
  EXPECT_EQ(screen.Info, "Wrong");
  EXPECT_EQ(screen.CorrectTotal, label);

  SetRandomSource(nullptr);
  SetClock(nullptr);
}

}  // namespace
