// Microphone analysis cost: pitch detection per record buffer (2048 samples,
// 186 ms of audio) at both frame sizes, and clap detection per 128-sample
// block (11.6 ms). x_realtime = seconds of audio analysed per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/AudioAnalysis.h"

namespace {

struct TNullEvents final : IMicEvents {
  void WaveBuffer(int) override {}
  void Clap(int32_t) override {}
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

std::vector<int16_t> Tone(int count) {
  std::vector<int16_t> s(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    double v = 0;
    for (int h = 1; h <= 8; ++h) v += std::sin(2 * std::numbers::pi * h * 220.0 * n / 11025) / h;
    s[static_cast<size_t>(n)] = static_cast<int16_t>(5000 * v);
  }
  return s;
}

void BM_PitchPerBuffer(benchmark::State& state) {
  const bool hr = state.range(0) != 0;
  TPitchDetector p;
  p.SetAnalysisSize(hr, 20 * 65536.0);
  TNullEvents ev;
  const auto frame = Tone(p.FrameSize());
  for (auto _ : state) {
    int cents = 0;
    double f = 0;
    benchmark::DoNotOptimize(p.GetMidiTone(frame.data(), cents, f, ev));
  }
  // One detection per record buffer of 2048 samples.
  // Seconds of audio analysed per second of work (times real time).
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2048 / 11025, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PitchPerBuffer)->Arg(0)->Arg(1);

void BM_ClapPerBlock(benchmark::State& state) {
  TClapDetector d;
  d.Open();
  d.StartSampling();
  TNullEvents ev;
  const auto block = Tone(128);
  int b = 0;
  for (auto _ : state) {
    d.FindClap(block.data(), b, 0, ev);
    b = (b + 1) & 15;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 128 / 11025, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClapPerBlock);

}  // namespace

BENCHMARK_MAIN();
