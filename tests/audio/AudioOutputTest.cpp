// SPDX-License-Identifier: GPL-3.0-or-later
// The program's audio output on the null driver: blocks of at most 128
// frames, the frame clock handed to renderers, and the pause while nothing
// sounds (no thread wakes for an idle output) with Wake resuming it; the
// same pause of a device's stream on a private PulseAudio server.
#include "audio/platform/AudioOutput.h"

#include "audio/platform/MidiPorts.h"
#include "audio/platform/FluidSynthEngine.h"
#include "support/PrivateSoundServer.h"

#include "data/Seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

template <typename F>
bool WaitFor(F&& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Sounds (a constant) while On; records the block sizes and times it saw.
class TProbe final : public IAudioRenderer {
 public:
  void RenderAdd(float*, int) override {}
  void RenderAddAt(float* out, int frames, int64_t blockStart) override {
    MaxFrames = std::max(MaxFrames.load(), frames);
    if (LastStart.load() != INT64_MIN && blockStart <= LastStart.load()) ++Backwards;
    LastStart = blockStart;
    if (On)
      for (int i = 0; i < frames * 2; ++i) out[i] += 0.1f;
  }
  std::atomic<bool> On{true};
  std::atomic<int> MaxFrames{0}, Backwards{0};
  std::atomic<int64_t> LastStart{INT64_MIN};
};

TEST(AudioOutputTest, ADriversLatencyFigureIsTakenOnlyWhereItIsOne) {
  const double block = 128.0 / 48000;
  const struct {
    double Reported, Expected;
  } cases[] = {
      {0.0107, 0.0107},                      // a device's figure
      {0.001, block},                        // less than our own block: the block
      {0.0, block},                          // none
      {-0.002, block},                       // none
      {std::nan(""), block},                 // none
      {double(4294967295u) / 48000, block},  // PortAudio over JACK's dummy driver: 89,478 s
      {std::numeric_limits<double>::infinity(), block},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SaneOutputLatency(c.Reported, 128, 48000), c.Expected) << c.Reported;
}

// A driver's latency reports, block by block, for TOutputLatencyFollower:
// scattered by `scatter` ms either way around what is heard; after an
// underrun a sound server's report climbs from nothing back to its sink's
// figure over kRefillMs, as measured through a private PulseAudio server
// whose sink adds 200 ms (2-3 ms at the underrun, the sink's figure again
// 0.2-0.37 s later).
struct TReportingDriver {
  static constexpr int kRate = 44100, kBlock = 128, kPerSecond = kRate / kBlock;
  static constexpr double kRefillMs = 350.0;
  TOutputLatencyFollower Follower;
  uint32_t Jitter = 1;
  double Scatter = 20.0;
  double Lowest = 1.0, Highest = 0.0;  // the latency while watched
  bool Watch = false;
  double Around(double ms) {
    Jitter = Jitter * 1664525u + 1013904223u;
    return ms + Scatter * (double(Jitter >> 8) / double(1u << 24) * 2.0 - 1.0);
  }
  // One block reported (ms), rendered `lateMs` late on the frame clock.
  double Report(double ms, double lateMs = 0.0) {
    const double l = Follower.Add(ms / 1000.0, kBlock, kRate, lateMs / 1000.0);
    if (Watch) Lowest = std::min(Lowest, l), Highest = std::max(Highest, l);
    return l;
  }
  void Steady(double ms, int blocks, double lateMs = 0.0) {
    for (int k = 0; k < blocks; ++k) Report(Around(ms), lateMs);
  }
  // An underrun (the driver says so where `said`), then `blocks` blocks as
  // the buffer fills again towards the sink's `ms`.
  void RunDryThenRefill(double ms, int blocks, bool said) {
    if (said) Follower.Refill();
    for (int k = 0; k < blocks; ++k) {
      const double sinceMs = k * 1000.0 / kPerSecond;
      Report(sinceMs < kRefillMs ? 2.0 + (ms - 2.0) * sinceMs / kRefillMs : Around(ms));
    }
  }
};

// The latency is followed as the driver reports it once the stream has
// settled. Through a sound server whose sink buffers 200 ms (a Bluetooth
// speaker's), with reports scattered by 20 ms either way, the opening's
// 17 ms is held while the stream settles (half a second) and its first
// reports come, then it reads 200 ms within a few ms; blocks rendered late
// on a busy machine are heard that much later; a report that is no figure
// is left out; a lasting change (the stream moved to the computer's own
// speakers, 40 ms) is followed within a second; never under one block.
TEST(AudioOutputTest, TheLatencyFollowsWhatTheDriverReportsOnceTheStreamHasSettled) {
  using D = TReportingDriver;
  const double oneBlock = double(D::kBlock) / D::kRate;
  D d;
  d.Follower.Reset(0.017);
  d.Steady(200, D::kPerSecond / 2);
  EXPECT_DOUBLE_EQ(d.Follower.Latency(), 0.017) << "while the stream settles";
  d.Steady(200, D::kPerSecond / 2);
  EXPECT_NEAR(d.Follower.Latency(), 0.200, 0.005) << "after a second";
  d.Watch = true;
  d.Steady(200, 5 * D::kPerSecond);
  EXPECT_GT(d.Lowest, 0.194);
  EXPECT_LT(d.Highest, 0.206);
  d.Steady(175, D::kPerSecond, 25);
  EXPECT_NEAR(d.Follower.Latency(), 0.200, 0.006) << "25 ms less reported, the blocks rendered 25 ms late";
  d.Steady(175, D::kPerSecond);
  EXPECT_NEAR(d.Follower.Latency(), 0.175, 0.006) << "on time again";
  for (double none : {0.0, -10.0, std::nan(""), 5000.0, std::numeric_limits<double>::infinity()})
    EXPECT_NEAR(d.Report(none), 0.175, 0.006) << none;
  d.Watch = false;
  d.Scatter = 2.0;
  d.Steady(40, D::kPerSecond);
  EXPECT_NEAR(d.Follower.Latency(), 0.040, 0.003) << "another sink";
  d.Follower.Reset(0.0);
  EXPECT_DOUBLE_EQ(d.Report(0.0), oneBlock);
  d.Scatter = 0.0;
  d.Steady(0.5, 2 * D::kPerSecond);
  EXPECT_DOUBLE_EQ(d.Follower.Latency(), oneBlock);
}

// On a busy machine a sound server's stream runs dry every 0.1-0.9 s, and
// after each underrun its report climbs from nothing back to the sink's
// figure over a third of a second, while what is heard stays where it was:
// the latency held is the settled one throughout, whether the driver says
// it ran dry or not, with the underruns closer than the climb or further
// apart. A stream started again after a pause fills its buffers the same
// way. Where what is heard moves while underruns come closer than half a
// second (blocks rendered later on a busy machine), the reports back near
// the sink's figure are followed. A stream that runs dry from its start holds
// its opening figure until it has run half a second without an underrun.
TEST(AudioOutputTest, TheLatencyHeldThroughUnderrunsIsTheSettledOne) {
  using D = TReportingDriver;
  const struct {
    const char* Name;
    bool Said;
    std::vector<double> ApartS;
  } cases[] = {
      {"the driver says it ran dry", true, {0.15, 0.3, 0.45, 0.7, 0.9}},
      {"the driver says nothing", false, {0.15, 0.3, 0.45, 0.7, 0.9}},
      {"underruns closer than the climb", true, {0.1, 0.2}},
      {"underruns closer than the climb, said nothing", false, {0.1, 0.2}},
      {"started again after each pause", true, {2.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    D d;
    d.Follower.Reset(0.017);
    d.Steady(200, 2 * D::kPerSecond);
    d.Watch = true;
    for (int k = 0; k < 40; ++k)
      d.RunDryThenRefill(200, int(c.ApartS[size_t(k) % c.ApartS.size()] * D::kPerSecond), c.Said);
    EXPECT_GT(d.Lowest, 0.190);
    EXPECT_LT(d.Highest, 0.210);
  }
  D later;
  later.Follower.Reset(0.017);
  later.Steady(200, 2 * D::kPerSecond);
  for (int k = 0; k < 10; ++k) later.RunDryThenRefill(230, int(0.4 * D::kPerSecond), true);
  // (The last of each climb is taken with them: 220 ms is read.)
  EXPECT_GT(later.Follower.Latency(), 0.215) << "heard 30 ms later between underruns 0.4 s apart";
  EXPECT_LT(later.Follower.Latency(), 0.236);
  D fromStart;
  fromStart.Follower.Reset(0.017);
  for (int k = 0; k < 10; ++k) fromStart.RunDryThenRefill(200, int(0.3 * D::kPerSecond), true);
  EXPECT_DOUBLE_EQ(fromStart.Follower.Latency(), 0.017) << "no settled report yet";
  fromStart.RunDryThenRefill(200, int(0.75 * D::kPerSecond), true);
  EXPECT_NEAR(fromStart.Follower.Latency(), 0.200, 0.006) << "after three quarters of a second without an underrun";
}

// A device's frame clock follows its callbacks' jitter and drift slowly,
// and starts again where the output ran dry: where the driver says so, or
// where a block comes later than the stream's buffer lasts (the sound after
// the gap is heard as rendered then), or far earlier than it says.
TEST(AudioOutputTest, TheFrameClockStartsAgainWhereTheOutputRanDry) {
  const struct {
    const char* Name;
    int64_t Late;
    bool Said;
    bool Again;
  } cases[] = {
      {"on time", 0, false, false},
      {"a callback 20 ms late", 20000, false, false},
      {"35 ms late", 35000, false, false},
      {"stalled: 50 ms late", 50000, false, true},
      {"stalled: 106 ms late", 106000, false, true},
      {"the driver says it ran dry, 5 ms late", 5000, true, true},
      {"30 ms early", -30000, false, false},
      {"150 ms early", -150000, false, true},
  };
  const int64_t zero = 5000000, frameMicros = 2000000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t now = zero + frameMicros + c.Late;
    const int64_t next = FollowFrameClock(zero, frameMicros, now, c.Said);
    if (c.Again)
      EXPECT_EQ(next + frameMicros, now) << "the block starts where it came";
    else
      EXPECT_EQ(next, zero + c.Late / 256) << "followed slowly";
  }
  EXPECT_EQ(FollowFrameClock(INT64_MIN, frameMicros, 9000000, false), 9000000 - frameMicros) << "the first block";
}

TEST(AudioOutputTest, ASoundServersPluginIsAskedForEnoughBufferingAndADeviceForTwoBlocks) {
  const double twoBlocks = 2.0 * 128 / 44100;
  const struct {
    const char* Name;
    double Low, Expected;
  } cases[] = {
      {"hw:0,0", 0.0029, 0.0029},      // a card that can do less than two blocks
      {"hw:0,0", 0.0100, twoBlocks},   // never more than two blocks
      {"hw:0,0", 0.0, twoBlocks},      // no figure of its own
      {nullptr, 0.0087, twoBlocks},    // no device information
      {"default", 0.0087, kServerLatencySeconds},
      {"pulse", 0.0029, kServerLatencySeconds},
      {"pipewire", 0.0087, kServerLatencySeconds},
      {"sysdefault", 0.0087, twoBlocks},  // the card itself, not the server
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(SuggestedOutputLatency(c.Name, c.Low, 128, 44100), c.Expected) << (c.Name ? c.Name : "(none)");
}

TEST(AudioOutputTest, NullDriverPausesWhileSilentAndWakeResumesIt) {
  setenv("HARMONAUT_AUDIO", "null", 1);
  TAudioOutput& out = TAudioOutput::Instance();
  out.Start();
  ASSERT_TRUE(out.Silent());
  EXPECT_LE(out.BlockFrames(), 128);
  EXPECT_NEAR(out.OutputLatencySeconds(), 128.0 / out.SampleRate(), 1e-9);
  TProbe probe;
  out.AddRenderer(&probe);
  // Sounding: it renders on, in blocks of at most 128 frames, in time order.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(out.Paused());
  EXPECT_EQ(probe.MaxFrames.load(), 128);
  EXPECT_EQ(probe.Backwards.load(), 0);
  // Silent for a second: it pauses and renders nothing more.
  probe.On = false;
  ASSERT_TRUE(WaitFor([&] { return out.Paused(); }, 5000ms));
  const int64_t frames = out.FramesRendered();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(out.FramesRendered(), frames);
  // Something is about to sound: it runs again, on a clock that starts now.
  probe.On = true;
  const int64_t woken = GetMicroseconds();
  out.Wake();
  EXPECT_TRUE(WaitFor([&] { return out.FramesRendered() > frames + 1000; }, 2000ms));
  EXPECT_GE(probe.LastStart.load(), woken);
  EXPECT_FALSE(out.Paused());
  out.RemoveRenderer(&probe);
}

// A device's stream (PulseAudio's null sink through ALSA) stops while
// nothing sounds, and a paused output asks the sequencer for its start as
// part of the first note's delay; Wake starts it again on a fresh clock.
TEST(OutputThroughSoundServer, StreamStopsWhileSilentAndWakeStartsItAgain) {
  TPrivateSoundServer server(TPrivateSoundServer::kOutputOnly);
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  unsetenv("HARMONAUT_AUDIO");
  TAudioOutput& out = TAudioOutput::Instance();
  out.Start();
  if (out.Silent()) {
    out.Stop();
    GTEST_SKIP() << "PortAudio found no output on the sound server";
  }
  const std::unique_ptr<ISynthPort> synth = CreateBuiltInSynthPort();
  TProbe probe;
  out.AddRenderer(&probe);
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(out.Paused());
  EXPECT_EQ(out.WakeDelayMicros(), 0);
  EXPECT_EQ(synth->StartDelayMicros(), TFluidSynthEngine::kStartDelayMicros);
  EXPECT_GT(out.FramesRendered(), 0);
  // Silent: the stream ends and is stopped; nothing renders any more.
  probe.On = false;
  ASSERT_TRUE(WaitFor([&] { return out.Paused() && out.WakeDelayMicros() > 0; }, 8000ms));
  const int64_t frames = out.FramesRendered();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(out.FramesRendered(), frames);
  EXPECT_GE(out.WakeDelayMicros(), TAudioOutput::kMinWakeDelayMicros);
  EXPECT_EQ(synth->StartDelayMicros(), TFluidSynthEngine::kStartDelayMicros + out.WakeDelayMicros());
  // Something is about to sound: the stream runs again, its clock from now.
  probe.On = true;
  const int64_t woken = GetMicroseconds();
  out.Wake();
  EXPECT_TRUE(WaitFor([&] { return out.FramesRendered() > frames + 1000; }, 8000ms));
  EXPECT_GE(probe.LastStart.load(), woken);
  EXPECT_EQ(probe.Backwards.load(), 0);
  EXPECT_FALSE(out.Paused());
  EXPECT_EQ(out.WakeDelayMicros(), 0);
  out.RemoveRenderer(&probe);
  out.Stop();
}

// Through a sound server whose sink adds 200 ms (a Bluetooth speaker's
// buffering), the output's latency reads what the server reports for the
// stream: the sink's 200 ms and the server's own buffering, within a second
// of sounding; a sink of its own (the null sink) keeps it short. The sink's
// fill wobbles by a block or two as the server drains it (169 ms was read on
// a machine loaded with a full test run), so the slow sink is held to 150 ms
// and over: still far from the null sink's 120 ms at most.
TEST(OutputThroughSoundServer, TheLatencyIsTheServersWithItsSinksOwn) {
  for (const auto kind : {TPrivateSoundServer::kSlowLoudspeaker, TPrivateSoundServer::kOutputOnly}) {
    const bool slow = kind == TPrivateSoundServer::kSlowLoudspeaker;
    SCOPED_TRACE(slow ? "a sink that adds 200 ms" : "the null sink");
    TPrivateSoundServer server(kind);
    if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
    unsetenv("HARMONAUT_AUDIO");
    TAudioOutput& out = TAudioOutput::Instance();
    out.Start();
    if (out.Silent()) {
      out.Stop();
      GTEST_SKIP() << "PortAudio found no output on the sound server";
    }
    TProbe probe;
    out.AddRenderer(&probe);
    std::this_thread::sleep_for(1500ms);
    double latencyMs = out.OutputLatencySeconds() * 1000.0;
    if (slow) {
      // On a machine loaded past its cores the server fills the slow sink
      // late (107 ms was read after 1.5 s during a full test run beside two
      // figure runs): give it a few seconds more to report its 200 ms.
      WaitFor([&] {
        latencyMs = out.OutputLatencySeconds() * 1000.0;
        return latencyMs >= 150.0;
      }, 6000ms);
    }
    out.RemoveRenderer(&probe);
    out.Stop();
    if (slow) {
      EXPECT_GE(latencyMs, 150.0);
      EXPECT_LE(latencyMs, 300.0);
    } else {
      EXPECT_LE(latencyMs, 120.0);
    }
  }
}

}  // namespace
