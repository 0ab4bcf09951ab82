// Audio and MIDI timing: how late the sequencer's steps go out on the real
// clock, how fast the built-in synthesizer renders, and how long after start
// the first note can sound.
#include "audio/Midi.h"
#include "audio/ThreadTimer.h"
#include "audio/platform/FluidSynthEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

class TTimingSink final : public IMidiSink {
 public:
  explicit TTimingSink(size_t n) { times_.reserve(n); }
  void RouteMidiMessage(uint8_t, uint8_t, uint8_t) override { times_.push_back(Clock::now()); }
  std::vector<Clock::time_point> times_;
};

// 1,000 events 5 ms apart on the real timer thread; lateness of each event
// against its due time measured from the first one.
void BM_SequencerDispatchLateness(benchmark::State& state) {
  constexpr int kEvents = 1000, kGapMs = 5;
  std::vector<double> late;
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
    seq.StartPlayBuffer();
    while (seq.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto t0 = sink.times_.front();
    for (size_t i = 0; i < sink.times_.size(); ++i)
      late.push_back(std::chrono::duration<double, std::milli>(sink.times_[i] - t0).count() -
                     double(i) * kGapMs);
  }
  std::sort(late.begin(), late.end());
  auto pct = [&](double p) { return late[std::min(late.size() - 1, size_t(p * double(late.size())))]; };
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = late.back();
  state.counters["events"] = double(late.size());
}
BENCHMARK(BM_SequencerDispatchLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
}
BENCHMARK(BM_TimeToFirstNote)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
