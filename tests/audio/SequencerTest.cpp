// SPDX-License-Identifier: GPL-3.0-or-later
// The sequencer and the timer queue in virtual time, plus one run on the real
// timer thread for Stop racing a step.
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <tuple>
#include <thread>
#include <vector>

namespace {

struct SequencerTest : ::testing::Test {
  TVirtualTime Time;
  TTimerQueue Timer;
  TRecordingSink Sink;
  TRecordingPoster Window;
  TSequencer Seq{Timer};
  void SetUp() override {
    Seq.SetSink(&Sink);
    Seq.InitPlayBuffer(&Window);
  }
  void QueueNote(int track, int wait, int note = 60) {
    Seq.AddPlayEvent(track, int32_t(Msg(0x90, note, 100)), 0, dtMidi);
    Seq.AddPlayEvent(track, wait, 0, dtTimer);
    Seq.AddPlayEvent(track, int32_t(Msg(0x80, note, 0)), 0, dtMidi);
  }
};

TEST_F(SequencerTest, WaitsScaleWithTempoAndPlaybackEndsAfterLastEvent) {
  struct Case {
    int Tempo;
    int64_t Expected;
  } cases[] = {{90, 1344}, {180, 672}, {45, 2688}, {120, 1008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tempo);
    Seq.ClearPlayBuffer();
    Seq.SetPlayTempo(c.Tempo);
    QueueNote(1, 1344);
    const int64_t start = Time.Clock.Now;
    const size_t before = Sink.Size();
    Seq.StartPlayBuffer();
    Time.Drain(Timer, Seq);
    const auto got = Sink.Got();
    ASSERT_EQ(got.size(), before + 2);
    EXPECT_EQ(got[before].Time - start, 0);
    EXPECT_EQ(got[before + 1].Time - start, c.Expected);
    EXPECT_EQ(got[before + 1].Packed, Msg(0x80, 60));
    EXPECT_FALSE(Seq.Playing());
    EXPECT_FALSE(Timer.Active());
    EXPECT_EQ(Time.Clock.Now - start, c.Expected);  // ended right after the note-off
  }
}

TEST_F(SequencerTest, TempoChangeHalfwayStretchesOnlyTheRest) {
  QueueNote(1, 1000);
  Seq.StartPlayBuffer();
  Time.Run(Timer, 500);
  Seq.SetPlayTempo(180);
  Time.Drain(Timer, Seq);
  const auto got = Sink.Got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].Time, 750);
  EXPECT_EQ(Seq.PlayTempo(), 180);
}

TEST_F(SequencerTest, EqualDueTimesGoToTrackOneExceptAtTheStart) {
  Seq.SetMetronomeSound(true);
  // Controller messages tell the events apart.
  Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 1, 1)), 0, dtMidi);
  Seq.AddPlayEvent(1, 100, 0, dtTimer);
  Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 1, 2)), 0, dtMidi);
  Seq.AddPlayEvent(2, int32_t(Msg(0xB1, 2, 1)), 0, dtMidi);
  Seq.AddPlayEvent(2, 100, 0, dtTimer);
  Seq.AddPlayEvent(2, int32_t(Msg(0xB1, 2, 2)), 0, dtMidi);
  Seq.StartPlayBuffer();
  Time.Drain(Timer, Seq);
  const auto got = Sink.Got();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].Packed, Msg(0xB1, 2, 1));  // track 2's leading events first
  EXPECT_EQ(got[1].Packed, Msg(0xB0, 1, 1));
  EXPECT_EQ(got[2].Packed, Msg(0xB0, 1, 2));  // then equal times: track 1 first
  EXPECT_EQ(got[3].Packed, Msg(0xB1, 2, 2));
  EXPECT_EQ(got[2].Time, 100);
  EXPECT_EQ(got[3].Time, 100);
}

TEST_F(SequencerTest, CallEventsCarryValueAndParam) {
  Seq.AddPlayEvent(1, 3, 255, dtCall);
  Seq.AddPlayEvent(1, 40, 0, dtTimer);
  Seq.AddPlayEvent(1, 7, 12, dtCall);
  Seq.StartPlayBuffer();
  Time.Drain(Timer, Seq);
  const auto posted = Window.Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].Msg, LM_PLAYCALL);
  EXPECT_EQ(posted[0].WParam, 255u);
  EXPECT_EQ(posted[0].LParam, 3);
  EXPECT_EQ(posted[1].WParam, 12u);
  EXPECT_EQ(posted[1].LParam, 7);
  EXPECT_EQ(posted[1].Time, 40);
}

TEST_F(SequencerTest, SilentMetronomeSkipsOnlyTrackTwoNoteOns) {
  Seq.AddPlayEvent(2, 1, 5, dtCall);
  QueueNote(2, 10, 37);
  QueueNote(1, 10, 60);
  Seq.StartPlayBuffer();
  Time.Drain(Timer, Seq);
  std::vector<uint32_t> packed;
  for (const auto& m : Sink.Got()) packed.push_back(m.Packed);
  EXPECT_EQ(packed, (std::vector<uint32_t>{Msg(0x90, 60, 100), Msg(0x80, 60), Msg(0x80, 37)}));
  EXPECT_EQ(Window.Posted().size(), 1u);
}

// The clap detector hears of every click the metronome track sounds, when it
// is due, at its velocity and whether it is played where no clap is
// expected; not of a silent metronome's, nor of track 1's notes.
TEST_F(SequencerTest, TheMetronomesClicksAreToldWithTheirDueTimes) {
  using TTold = std::tuple<int64_t, int, bool>;
  std::vector<TTold> told;
  Seq.SetSoundListener(
      [](void* to, int64_t dueMs, int velocity, TSequencer::TDueSound sound) {
        if (sound != TSequencer::TDueSound::Note)
          static_cast<std::vector<TTold>*>(to)->emplace_back(dueMs, velocity,
                                                             sound == TSequencer::TDueSound::ClickAlone);
      },
      &told);
  Seq.SetPlayTempo(90);
  for (const bool sounding : {true, false}) {
    SCOPED_TRACE(sounding);
    told.clear();
    Seq.ClearPlayBuffer();
    Seq.SetMetronomeSound(sounding);
    Seq.AddPlayEvent(2, int32_t(Msg(0x90, 37, 90)), kClickNoClapExpected, dtMidi);
    Seq.AddPlayEvent(2, 500, 0, dtTimer);
    Seq.AddPlayEvent(2, int32_t(Msg(0x80, 37, 0)), 0, dtMidi);
    QueueNote(2, 500, 37);
    QueueNote(1, 700, 60);
    const int64_t start = Time.Clock.Now;
    Seq.StartPlayBuffer();
    Time.Drain(Timer, Seq);
    if (sounding)
      EXPECT_EQ(told, (std::vector<TTold>{{start, 90, true}, {start + 500, 100, false}}));
    else
      EXPECT_TRUE(told.empty());
  }
  Seq.SetSoundListener(nullptr, nullptr);
}

// It hears of the note track's notes too (a rhythm played to the student),
// each note-on when it is due, with the metronome sounding or not; not of
// note-offs, nor of the clicks.
TEST_F(SequencerTest, TheNoteTracksNotesAreToldWithTheirDueTimes) {
  std::vector<int64_t> told;
  Seq.SetSoundListener(
      [](void* to, int64_t dueMs, int, TSequencer::TDueSound sound) {
        if (sound == TSequencer::TDueSound::Note) static_cast<std::vector<int64_t>*>(to)->push_back(dueMs);
      },
      &told);
  Seq.SetPlayTempo(90);
  for (const bool sounding : {true, false}) {
    SCOPED_TRACE(sounding);
    told.clear();
    Seq.ClearPlayBuffer();
    Seq.SetMetronomeSound(sounding);
    QueueNote(1, 300, 60);
    QueueNote(1, 200, 62);
    QueueNote(2, 500, 37);
    const int64_t start = Time.Clock.Now;
    Seq.StartPlayBuffer();
    Time.Drain(Timer, Seq);
    EXPECT_EQ(told, (std::vector<int64_t>{start, start + 300}));
  }
  Seq.SetSoundListener(nullptr, nullptr);
}

TEST_F(SequencerTest, StartWhilePlayingDoesNothingAndEmptyStartEndsAtOnce) {
  QueueNote(1, 100);
  Seq.StartPlayBuffer();
  Time.Run(Timer, 50);
  Seq.StartPlayBuffer();  // ignored: no second note-on
  Time.Drain(Timer, Seq);
  EXPECT_EQ(Sink.Size(), 2u);
  EXPECT_EQ(Sink.Got()[1].Time, 100);

  Seq.ClearPlayBuffer();
  Seq.StartPlayBuffer();
  EXPECT_FALSE(Seq.Playing());
  EXPECT_EQ(Sink.Size(), 2u);
}

TEST_F(SequencerTest, StopDropsThePendingStep) {
  QueueNote(1, 100);
  Seq.StartPlayBuffer();
  Time.Run(Timer, 50);
  Seq.ClearPlayBuffer();
  Timer.SetActive(true);  // even a re-activated queue has nothing stale left
  Time.Run(Timer, 200);
  EXPECT_EQ(Sink.Size(), 1u);
  EXPECT_EQ(Timer.Count(), 0);
}

TEST_F(SequencerTest, FullTrackRefusesAndReportsInsteadOfOverwriting) {
  for (int i = 0; i < kPlayTrackCapacity; ++i)
    ASSERT_TRUE(Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 7, i & 127)), 0, dtMidi)) << i;
  EXPECT_FALSE(Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 7, 1)), 0, dtMidi));
  EXPECT_EQ(Seq.Overflows(), 1);
  EXPECT_TRUE(Seq.AddPlayEvent(2, 5, 0, dtTimer));  // the other track is unaffected
  TPlayBuffArray copy;
  Seq.CopyPlayBuffer(copy);
  EXPECT_EQ(copy.Track[0][0].Value, kPlayTrackCapacity);  // event 0 = Write index
  EXPECT_EQ(copy.Track[0][1].Value, int32_t(Msg(0xB0, 7, 0)));  // first event intact
  EXPECT_EQ(copy.Track[1][0].Value, 1);
  Seq.StartPlayBuffer();
  Time.Drain(Timer, Seq);
  EXPECT_EQ(Sink.Size(), size_t(kPlayTrackCapacity));
}

TEST_F(SequencerTest, DueTimesBeyondThirtyTwoBits) {
  Time.Clock.Now = int64_t(1) << 33;  // about 99 days of uptime
  QueueNote(1, 1344);
  Seq.StartPlayBuffer();
  Time.Drain(Timer, Seq);
  const auto got = Sink.Got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].Time - got[0].Time, 1344);
}

// Each step goes out when it is due, to the microsecond, never before: short
// waits included (they once went out at once), and waits that are not whole
// milliseconds at other tempos.
TEST_F(SequencerTest, StepsRunWhenDueNeverBefore) {
  struct Case {
    int Tempo;
    int Wait;
    int64_t DueMicros;
  } cases[] = {{90, 1, 1000}, {90, 3, 3000}, {90, 4, 4000}, {90, 5, 5000}, {120, 3, 2200}, {120, 7, 5200}, {60, 1, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tempo " << c.Tempo << " wait " << c.Wait);
    Seq.ClearPlayBuffer();
    Seq.SetPlayTempo(c.Tempo);
    QueueNote(1, c.Wait);
    const size_t before = Sink.Size();
    const int64_t start = Time.Clock.Microseconds();
    Seq.StartPlayBuffer();
    Time.RunMicros(Timer, 20000, 100);
    const auto got = Sink.Got();
    ASSERT_EQ(got.size(), before + 2);
    EXPECT_EQ(got[before].Micros - start, 0);
    EXPECT_EQ(got[before + 1].Micros - start, c.DueMicros);
  }
}

// Two events 5 ms apart after a late wake-up: the first goes out late, the
// second still waits for its own time.
TEST_F(SequencerTest, ALateStepDoesNotPullTheNextOneEarly) {
  Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 1, 1)), 0, dtMidi);
  Seq.AddPlayEvent(1, 5, 0, dtTimer);
  Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 1, 2)), 0, dtMidi);
  Seq.AddPlayEvent(1, 5, 0, dtTimer);
  Seq.AddPlayEvent(1, int32_t(Msg(0xB0, 1, 3)), 0, dtMidi);
  Seq.StartPlayBuffer();
  Time.Clock.AdvanceMicros(8000);  // the thread woke 3 ms late
  Timer.DispatchDueMicros(Time.Clock.Microseconds());
  EXPECT_EQ(Sink.Size(), 2u);
  Time.RunMicros(Timer, 1900, 100);
  EXPECT_EQ(Sink.Size(), 2u);  // 9.9 ms: not yet
  Time.RunMicros(Timer, 100, 100);
  const auto got = Sink.Got();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].Micros, 10000);
}

// A sink with a lead (the built-in synthesizer) gets each message that much
// ahead with its due time; the first ones a start delay after Play, so that
// even they can sound exactly. Call events still arrive when due, in order,
// and playback ends at the last step, not at its early hand-over.
TEST_F(SequencerTest, LeadSinkGetsMessagesAheadWithDueTimesAndCallsStayOnTime) {
  Sink.Lead = 25000;
  Sink.StartDelay = 7000;
  for (int i = 0; i < 4; ++i) {
    Seq.AddPlayEvent(1, int32_t(Msg(0x90, 60 + i, 100)), 0, dtMidi);
    Seq.AddPlayEvent(1, 10 + i, uint16_t(100 + i), dtCall);
    Seq.AddPlayEvent(1, 40, 0, dtTimer);
  }
  Seq.AddPlayEvent(1, int32_t(Msg(0x80, 60, 0)), 0, dtMidi);
  const int64_t start = Time.Clock.Microseconds();
  Seq.StartPlayBuffer();
  std::vector<std::pair<int64_t, bool>> playing;
  for (int t = 0; t < 200; ++t) {
    Time.RunMicros(Timer, 1000, 250);
    playing.push_back({Time.Clock.Microseconds() - start, Seq.Playing()});
  }
  const auto got = Sink.Got();
  ASSERT_EQ(got.size(), 5u);
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    const int64_t due = start + 7000 + int64_t(i) * 40000;
    EXPECT_EQ(got[i].DueMicros, due);
    EXPECT_GE(got[i].Micros, due - 25000);  // never more than the lead ahead
    EXPECT_LE(got[i].Micros, due);
  }
  const auto posted = Window.Posted();
  ASSERT_EQ(posted.size(), 4u);
  for (size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].WParam, 100 + i);
    EXPECT_EQ(posted[i].LParam, int64_t(10 + i));
    EXPECT_EQ(posted[i].Time, (start + 7000 + int64_t(i) * 40000) / 1000);  // when due
  }
  // Playing until the last step is due (167 ms), not only until it was handed over.
  for (const auto& [at, on] : playing) EXPECT_EQ(on, at < 167000) << at;
}

// A sink that waits before it can say its start delay (the built-in
// synthesizer while its SoundFont loads): the first message is due that
// delay after the wait, not after the moment Play was asked.
TEST_F(SequencerTest, TheFirstMessageIsDueAfterTheSinksWaitForItsStart) {
  Sink.Lead = 25000;
  Sink.StartDelay = 7000;
  Sink.OnStartDelay = [this] { Time.Clock.AdvanceMicros(300000); };
  Seq.AddPlayEvent(1, int32_t(Msg(0x90, 60, 100)), 0, dtMidi);
  Seq.AddPlayEvent(1, 40, 0, dtTimer);
  Seq.AddPlayEvent(1, int32_t(Msg(0x80, 60, 0)), 0, dtMidi);
  const int64_t asked = Time.Clock.Microseconds();
  Seq.StartPlayBuffer();
  Time.RunMicros(Timer, 100000, 250);
  const auto got = Sink.Got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].DueMicros, asked + 300000 + 7000);
  EXPECT_EQ(got[1].DueMicros, asked + 300000 + 7000 + 40000);
}

TEST_F(SequencerTest, StopDropsTheTimedMessagesAndTheCallsNotYetDue) {
  Sink.Lead = 25000;
  Seq.AddPlayEvent(1, int32_t(Msg(0x90, 60, 100)), 0, dtMidi);
  Seq.AddPlayEvent(1, 20, 0, dtTimer);
  Seq.AddPlayEvent(1, 7, 1, dtCall);
  Seq.AddPlayEvent(1, int32_t(Msg(0x80, 60, 0)), 0, dtMidi);
  Seq.StartPlayBuffer();
  Time.RunMicros(Timer, 5000, 500);
  EXPECT_EQ(Sink.Size(), 2u);  // both handed over ahead
  const int cancels = Sink.Cancels;
  Seq.ClearPlayBuffer();
  EXPECT_EQ(Sink.Cancels, cancels + 1);
  Time.RunMicros(Timer, 40000, 500);
  EXPECT_TRUE(Window.Posted().empty());
  EXPECT_FALSE(Seq.Playing());
}

// A timer queue on the virtual clock.
class TimerQueueTest : public ::testing::Test {
 protected:
  TVirtualTime time;
  TTimerQueue q;
};

TEST_F(TimerQueueTest, EqualDueTimesRunInOrderAddedAndEarlierFirst) {
  std::vector<int64_t> order;
  auto cb = [](void* ctx, int64_t p) { static_cast<std::vector<int64_t>*>(ctx)->push_back(p); };
  q.AddTimerEvent(10, 1, cb, &order);
  q.AddTimerEvent(10, 2, cb, &order);
  q.AddTimerEvent(5, 0, cb, &order);
  q.AddTimerEvent(10, 3, cb, &order);
  q.SetActive(true);
  EXPECT_EQ(q.DispatchDue(4), 0);
  EXPECT_EQ(q.DispatchDue(10), 4);
  EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(q.Count(), 0);
}

TEST_F(TimerQueueTest, FullQueueRefusesAndCounts) {
  auto cb = [](void*, int64_t) {};
  for (int i = 0; i < TTimerQueue::kCapacity; ++i) ASSERT_GT(q.AddTimerEvent(i, i, cb, nullptr), 0);
  EXPECT_EQ(q.AddTimerEvent(1, 99, cb, nullptr), -1);
  EXPECT_EQ(q.Overflows(), 1);
  EXPECT_EQ(q.Count(), TTimerQueue::kCapacity);
}

TEST_F(TimerQueueTest, DueTimesInMicrosecondsNeverRunEarly) {
  int runs = 0;
  q.AddTimerEventAt(1500, 0, [](void* c, int64_t) { ++*static_cast<int*>(c); }, &runs);
  q.SetActive(true);
  EXPECT_EQ(q.NextDueMicros(), 1500);
  EXPECT_EQ(q.DispatchDue(1), 0);  // 1 ms: still 0.5 ms to go
  EXPECT_EQ(q.DispatchDueMicros(1499), 0);
  EXPECT_EQ(q.DispatchDueMicros(1500), 1);
  EXPECT_EQ(q.NextDueMicros(), TTimerQueue::kNothingDue);
}

TEST_F(TimerQueueTest, InactiveQueueDispatchesNothing) {
  int runs = 0;
  q.AddTimerEvent(0, 0, [](void* c, int64_t) { ++*static_cast<int*>(c); }, &runs);
  EXPECT_EQ(q.DispatchDue(100), 0);
  q.SetActive(true);
  EXPECT_EQ(q.DispatchDue(100), 1);
  EXPECT_EQ(runs, 1);
}

// The real thread on the real clock: every entry runs at or after its due
// time, and with nothing queued the thread does not wake at all.
TEST(TimerThreadTest, NeverEarlyAndAsleepWhileNothingIsQueued) {
  TTimerThread timer;
  timer.Start();
  struct TRun {
    std::mutex Lock;
    std::vector<std::pair<int64_t, int64_t>> DueAndRan;
  } run;
  auto cb = [](void* c, int64_t due) {
    auto* r = static_cast<TRun*>(c);
    std::lock_guard<std::mutex> g(r->Lock);
    r->DueAndRan.push_back({due, GetMicroseconds()});
  };
  timer.SetActive(true);
  const int64_t t0 = GetMicroseconds() + 2000;
  for (int i = 0; i < 12; ++i) {
    const int64_t due = t0 + i * 1730;  // not on whole milliseconds
    timer.AddTimerEventAt(due, due, cb, &run);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    std::lock_guard<std::mutex> g(run.Lock);
    ASSERT_EQ(run.DueAndRan.size(), 12u);
    for (const auto& [due, ran] : run.DueAndRan) EXPECT_GE(ran, due);
  }
  timer.ClearTimerEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t woken = timer.WakeUps();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(timer.WakeUps(), woken);
}

// Real timer thread: the main thread stops, refills and restarts while steps
// are running. Nothing may arrive after the last Stop, and nothing crashes.
TEST(SequencerThreadTest, StopFromMainThreadDuringDispatchIsSafe) {
  TTimerThread timer;
  timer.Start();
  TRecordingSink sink;
  TRecordingPoster window;
  TSequencer seq(timer);
  seq.SetSink(&sink);
  seq.InitPlayBuffer(&window);
  for (int round = 0; round < 60; ++round) {
    seq.ClearPlayBuffer();
    for (int i = 0; i < 40; ++i) {
      seq.AddPlayEvent(1 + (i & 1), int32_t(Msg(0xB0, 1, i)), 0, dtMidi);
      seq.AddPlayEvent(1 + (i & 1), 5, uint16_t(i), dtTimer);
      seq.AddPlayEvent(1 + (i & 1), 1, uint16_t(i), dtCall);
    }
    seq.StartPlayBuffer();
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 7)));
    ASSERT_GE(timer.Count(), 0);
  }
  seq.ClearPlayBuffer();
  const size_t after = sink.Size();
  const size_t postedAfter = window.Posted().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(sink.Size(), after);
  EXPECT_EQ(window.Posted().size(), postedAfter);
  EXPECT_FALSE(seq.Playing());
  EXPECT_EQ(timer.Count(), 0);
}

}  // namespace
