// SPDX-License-Identifier: GPL-3.0-or-later
// Audio and MIDI timing, measured against the schedule: how late (or early)
// the sequencer's steps go out on the real clock, where the built-in
// synthesizer's onsets land in the rendered audio, the output latency the
// audio device reports, how fast the synthesizer renders and how long after
// start the first note can sound. Every figure carries the load average it
// was taken at (the machine is shared).
#include "audio/Midi.h"
#include "audio/NullMidiSink.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "audio/platform/AudioOutput.h"
#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MidiPorts.h"
#include "audio/platform/NullAudioRenderer.h"
#include "audio/platform/RealTime.h"
#include "data/Seams.h"

#include <benchmark/benchmark.h>

#include "BenchLoad.h"
#include "JackServerFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Percentiles(benchmark::State& state, std::vector<double> v, const char* unit) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  auto pct = [&](double p) { return v[std::min(v.size() - 1, size_t(p * double(v.size())))]; };
  const std::string u = unit;
  state.counters["min_" + u] = v.front();
  state.counters["p50_" + u] = pct(0.50);
  state.counters["p99_" + u] = pct(0.99);
  state.counters["max_" + u] = v.back();
}

void LoadCounter(benchmark::State& state) { state.counters["load1"] = LoadAverage1(); }

class TNullPoster final : public IMessagePoster {
 public:
  void PostMessage(int, uint32_t, int64_t) override {}
};

class TTimingSink final : public TNullMidiSink {
 public:
  explicit TTimingSink(size_t n) { times_.reserve(n); }
  void RouteMidiMessage(uint8_t, uint8_t, uint8_t) override { times_.push_back(Clock::now()); }
  std::vector<Clock::time_point> times_;
};

// 1,000 events 5 ms apart on the real timer thread (the external MIDI path:
// each event goes out when its step runs). Lateness of each event against
// its own due time: the moment playback was started plus i * 5 ms. Negative
// figures are early events; early_events counts those more than 0.1 ms early.
void BM_SequencerScheduleLateness(benchmark::State& state) {
  constexpr int kEvents = 1000, kGapMs = 5;
  std::vector<double> late;
  bool rt = false;
  for (auto _ : state) {
    TTimerThread timer;
    timer.Start();
    TSequencer seq(timer);
    TTimingSink sink(kEvents);
    seq.SetSink(&sink);
    seq.InitPlayBuffer(nullptr);
    for (int i = 0; i < kEvents; ++i) {
      seq.AddPlayEvent(1, 0xB0 | 1 << 8, 0, dtMidi);
      if (i + 1 < kEvents) seq.AddPlayEvent(1, kGapMs, 0, dtTimer);
    }
    const auto t0 = Clock::now();
    seq.StartPlayBuffer();
    while (seq.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (size_t i = 0; i < sink.times_.size(); ++i) late.push_back(Ms(sink.times_[i] - t0) - double(i) * kGapMs);
    rt = timer.RealTimePriority();
  }
  Percentiles(state, late, "ms");
  state.counters["early_events"] = double(std::count_if(late.begin(), late.end(), [](double l) { return l < -0.1; }));
  state.counters["events"] = double(late.size());
  state.counters["realtime_prio"] = rt ? 1 : 0;
  LoadCounter(state);
}
BENCHMARK(BM_SequencerScheduleLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's own floor for the figure above: a bare thread at the timer
// thread's priority sleeping to 1,000 absolute deadlines 5 ms apart on the
// monotonic clock, nothing else done. The sequencer cannot be more punctual
// than this; what it adds is the difference between the two.
void BM_PlatformSleepLateness(benchmark::State& state) {
  constexpr int kEvents = 1000;
  constexpr int64_t kGapNs = 5'000'000;
  std::vector<double> late;
  bool rt = false;
  for (auto _ : state) {
    std::thread t([&] {
      rt = RequestRealTimePriority(70);
      timespec due{};
      clock_gettime(CLOCK_MONOTONIC, &due);
      for (int i = 0; i < kEvents; ++i) {
        const int64_t ns = int64_t(due.tv_nsec) + kGapNs;
        due.tv_sec += time_t(ns / 1'000'000'000);
        due.tv_nsec = long(ns % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        late.push_back(double(now.tv_sec - due.tv_sec) * 1e3 + double(now.tv_nsec - due.tv_nsec) / 1e6);
      }
    });
    t.join();
  }
  Percentiles(state, late, "ms");
  state.counters["realtime_prio"] = rt ? 1 : 0;
  LoadCounter(state);
}
BENCHMARK(BM_PlatformSleepLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every block the output renders, with the block's index.
class TCaptureTap final : public TNullAudioRenderer {
 public:
  explicit TCaptureTap(size_t frames) { samples_.reserve(frames); }
  void RenderAdd(float* out, int frames) override {
    std::lock_guard<std::mutex> g(lock_);
    if (samples_.size() + size_t(frames) > samples_.capacity()) return;
    for (int i = 0; i < frames; ++i) samples_.push_back(out[2 * i]);
  }
  std::vector<float> Take() {
    std::lock_guard<std::mutex> g(lock_);
    return samples_;
  }

 private:
  std::mutex lock_;
  std::vector<float> samples_;
};

// 1,000 piano notes 20 ms apart (each silenced 8 ms after its start) through
// the program's MIDI output, the sequencer and the built-in synthesizer on
// the null driver in real time. Each onset is found in the rendered audio
// (the first sample above -80 dB after at least 2 ms of silence) and set
// against its schedule on the output's sample clock: the offsets' spread is
// what a listener hears as uneven timing; dev_* is the distance of each
// onset from the median offset.
void BM_SynthOnsetsAgainstSchedule(benchmark::State& state) {
  setenv("HARMONAUT_AUDIO", "null", 1);
  if (TFluidSynthEngine::FindSoundFont().empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  constexpr int kNotes = 1000, kGapMs = 20, kOnMs = 8;
  TAudioOutput& out = TAudioOutput::Instance();
  PrepareBuiltInSynth();
  JoinBuiltInSynthLoader();
  const int rate = out.SampleRate();
  std::vector<double> offsets, dev;
  int missing = 0;
  for (auto _ : state) {
    TTimerThread timer;
    timer.Start();
    TSequencer seq(timer);
    TNullPoster poster;
    TMidiOut midi(nullptr, nullptr, &seq, &poster);
    midi.ChangeDevice(1);
    midi.RouteMidiMessage(0xC0, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    seq.InitPlayBuffer(&poster);
    for (int i = 0; i < kNotes; ++i) {
      seq.AddPlayEvent(1, 0x90 | 69 << 8 | 100 << 16, 0, dtMidi);
      seq.AddPlayEvent(1, kOnMs, 0, dtTimer);
      seq.AddPlayEvent(1, 0xB0 | 120 << 8, 0, dtMidi);  // all sound off: silence before the next
      seq.AddPlayEvent(1, kGapMs - kOnMs, 0, dtTimer);
    }
    TCaptureTap tap(size_t(rate) * (kNotes * kGapMs / 1000 + 3));
    out.AddRenderer(&tap);
    // The output's sample clock: frame n of the tap is heard at
    // audible0 + n / rate (plus the device's constant latency).
    const int64_t framesAtStart = out.FramesRendered();
    const auto start = Clock::now();
    seq.StartPlayBuffer();
    while (seq.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    out.RemoveRenderer(&tap);
    const std::vector<float> s = tap.Take();
    // Where frame framesAtStart sits on the clock: the output's own account.
    const double startFrameMs = Ms(out.FrameTime(framesAtStart) - start);
    std::vector<double> onsetsMs;  // heard, from the start of playback
    int quiet = 0;
    const int quietNeeded = rate * 2 / 1000;
    for (size_t n = 0; n < s.size(); ++n) {
      if (std::fabs(s[n]) > 1e-4f) {
        if (quiet >= quietNeeded) onsetsMs.push_back(startFrameMs + double(n) * 1000.0 / rate);
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    // Each note's onset: the first one from 5 ms before its slot on. A note
    // whose onset merged with a neighbour's (both late) counts as missing.
    std::vector<double> o;
    size_t k = 0;
    for (int i = 0; i < kNotes; ++i) {
      const double from = double(i) * kGapMs - 5, to = from + kGapMs;
      while (k < onsetsMs.size() && onsetsMs[k] < from) ++k;
      if (k < onsetsMs.size() && onsetsMs[k] < to) {
        o.push_back(onsetsMs[k] - double(i) * kGapMs);
        ++k;
      } else {
        ++missing;
      }
    }
    if (o.empty()) {
      state.SkipWithError("no onsets found");
      return;
    }
    std::vector<double> sorted = o;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (double x : o) dev.push_back(std::fabs(x - median));
    offsets.insert(offsets.end(), o.begin(), o.end());
  }
  Percentiles(state, offsets, "offset_ms");
  Percentiles(state, dev, "dev_ms");
  state.counters["missing_onsets"] = missing;
  state.counters["block_frames"] = out.BlockFrames();
  LoadCounter(state);
}
BENCHMARK(BM_SynthOnsetsAgainstSchedule)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 note-ons 5 ms apart through the sequencer and the MIDI output to a
// port of a private JACK server (jackd -d dummy, 128 frames at 48 kHz),
// found where a JACK client receives them: their frame, on JACK's clock,
// moved onto the program clock. Lateness of each against its due time (the
// start of playback plus the output's start delay plus i * 5 ms); negative
// figures are early, early_events counts those more than 0.1 ms early.
void BM_JackMidiAgainstSchedule(benchmark::State& state) {
  constexpr int kEvents = 1000, kGapMs = 5;
  hmjack::JackServer jack;
  if (!jack.Up) {
    state.SkipWithError("a private JACK server (jackd -d dummy) could not be started");
    return;
  }
  hmjack::JackReceiver receiver;
  std::vector<double> late;
  bool rt = false;
  int64_t lead = 0;
  for (auto _ : state) {
    TTimerThread timer;
    timer.Start();
    TSequencer seq(timer);
    TNullPoster window;
    TMidiOut out(CreateSystemMidiOutPort(), std::make_unique<TRecordingSynthPort>(), &seq, &window);
    if (!receiver.Port || !out.ChangeDeviceByName("hmtest recv:In")) {
      state.SkipWithError("the JACK receiver could not be reached");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // connections settle
    receiver.Count = 0;
    seq.InitPlayBuffer(nullptr);
    for (int i = 0; i < kEvents; ++i) {
      seq.AddPlayEvent(1, 0x90 | (36 + i % 48) << 8 | 100 << 16, 0, dtMidi);
      if (i + 1 < kEvents) seq.AddPlayEvent(1, kGapMs, 0, dtTimer);
    }
    lead = out.LeadMicros();
    const int64_t t0 = GetMicroseconds() + out.StartDelayMicros();
    seq.StartPlayBuffer();
    while (seq.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t offset = GetMicroseconds() - int64_t(jack_get_time());
    const size_t n = std::min<size_t>(receiver.Count.load(), kEvents);
    for (size_t i = 0; i < n; ++i)
      late.push_back(double(receiver.Got[i].JackMicros + offset - t0) / 1000.0 - double(i) * kGapMs);
    state.counters["received"] = double(n);
    rt = timer.RealTimePriority();
  }
  Percentiles(state, late, "ms");
  state.counters["early_events"] = double(std::count_if(late.begin(), late.end(), [](double l) { return l < -0.1; }));
  state.counters["lead_ms"] = double(lead) / 1000.0;
  state.counters["realtime_prio"] = rt ? 1 : 0;
  LoadCounter(state);
}
BENCHMARK(BM_JackMidiAgainstSchedule)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The output latency of the program's audio output as the driver reports it
// (PortAudio's figure for a device; one block for the null driver). The
// driver is whatever HARMONAUT_AUDIO chooses (null, jack, or the default).
void BM_OutputLatency(benchmark::State& state) {
  TAudioOutput& out = TAudioOutput::Instance();
  for (auto _ : state) {
    out.Start();
    benchmark::DoNotOptimize(out.Started());
  }
  state.counters["latency_ms"] = out.OutputLatencySeconds() * 1000.0;
  state.counters["block_frames"] = out.BlockFrames();
  state.counters["rate"] = out.SampleRate();
  state.counters["null_driver"] = out.Silent() ? 1 : 0;
  LoadCounter(state);
}
BENCHMARK(BM_OutputLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One second of a sounding four-note chord at 44.1 kHz, in 256-frame blocks.
void BM_FluidSynthRender(benchmark::State& state) {
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  if (sf.empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  TFluidSynthEngine engine(44100);
  engine.LoadNow(sf);
  std::vector<float> l(256), r(256);
  double seconds = 0;
  for (auto _ : state) {
    for (int n : {48, 60, 64, 67}) engine.Send(0x90, uint8_t(n), 100);
    const auto t0 = Clock::now();
    for (int b = 0; b < 44100 / 256; ++b) engine.Render(l.data(), r.data(), 256);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    for (int n : {48, 60, 64, 67}) engine.Send(0x80, uint8_t(n), 0);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["x_realtime"] = double(state.iterations()) * (44100.0 / 256 * 256 / 44100.0) / seconds;
  LoadCounter(state);
}
BENCHMARK(BM_FluidSynthRender)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// From creating the synthesizer (the program's start of sound) until a note
// sent to it gives sound in the output.
void BM_TimeToFirstNote(benchmark::State& state) {
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  if (sf.empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  std::vector<float> block(512);
  double worst = 0, total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TFluidSynthEngine engine(44100);
    engine.LoadInBackground(sf);
    engine.Send(0x90, 69, 100);  // sent at once; sounds when the SoundFont is in
    bool sounding = false;
    while (!sounding) {
      std::fill(block.begin(), block.end(), 0.0f);
      engine.RenderAdd(block.data(), 256);
      for (float v : block) sounding = sounding || std::fabs(v) > 1e-4f;
      if (!sounding) std::this_thread::sleep_for(std::chrono::microseconds(500));
      if (engine.LoadFailed()) break;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    worst = std::max(worst, ms);
    total += ms;
  }
  state.counters["mean_ms"] = total / double(state.iterations());
  state.counters["max_ms"] = worst;
  LoadCounter(state);
}
BENCHMARK(BM_TimeToFirstNote)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
