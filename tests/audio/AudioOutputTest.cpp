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

// The latency is followed as the driver reports it block by block. Through
// a sound server whose sink buffers 200 ms (a Bluetooth speaker's), with
// reports scattered by 20 ms either way, it reads 200 ms within a few ms
// once half a second has been reported, the opening's 17 ms until then; the
// run of low reports while the buffer fills again after an underrun (40
// blocks of one block) moves it by 15 ms at most; a lasting change (the stream
// moved to the computer's own speakers, 40 ms) is followed within half a
// second; a report that is no figure is left out; never under one block.
TEST(AudioOutputTest, TheLatencyFollowsWhatTheDriverReportsBlockByBlock) {
  const int rate = 44100, block = 128, perSecond = rate / block;
  const double oneBlock = double(block) / rate;
  uint32_t jitter = 1;
  auto around = [&](double ms) {
    jitter = jitter * 1664525u + 1013904223u;
    return (ms + 20.0 * (double(jitter >> 8) / double(1u << 24) * 2.0 - 1.0)) / 1000.0;
  };
  TOutputLatencyFollower f;
  f.Reset(0.017);
  for (int k = 0; k < 40; ++k) f.Add(around(200), block, rate);
  EXPECT_DOUBLE_EQ(f.Latency(), 0.017) << "too few reports yet";
  auto within = [&](double ms, int blocks, double* lowest = nullptr, double* highest = nullptr) {
    for (int k = 0; k < blocks; ++k) {
      const double l = f.Add(around(ms), block, rate);
      if (lowest) *lowest = std::min(*lowest, l);
      if (highest) *highest = std::max(*highest, l);
    }
  };
  within(200, perSecond / 2);
  EXPECT_NEAR(f.Latency(), 0.200, 0.005) << "after half a second";
  double lowest = 1.0, highest = 0.0;
  within(200, 5 * perSecond, &lowest, &highest);
  EXPECT_GT(lowest, 0.194);
  EXPECT_LT(highest, 0.206);
  lowest = 1.0;
  for (int k = 0; k < 40; ++k) lowest = std::min(lowest, f.Add(oneBlock, block, rate));
  within(200, perSecond, &lowest);
  EXPECT_GT(lowest, 0.185) << "the reports while the buffer fills again";
  EXPECT_NEAR(f.Latency(), 0.200, 0.006);
  for (double none : {0.0, -0.01, std::nan(""), 5.0, std::numeric_limits<double>::infinity()})
    EXPECT_NEAR(f.Add(none, block, rate), 0.200, 0.005) << none;
  within(40, perSecond / 2);
  EXPECT_NEAR(f.Latency(), 0.040, 0.005) << "another sink";
  f.Reset(0.0);
  EXPECT_DOUBLE_EQ(f.Add(0.0, block, rate), oneBlock);
  for (int k = 0; k < perSecond; ++k) f.Add(0.0005, block, rate);
  EXPECT_DOUBLE_EQ(f.Latency(), oneBlock);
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
