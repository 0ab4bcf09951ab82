// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone analysis cost: pitch detection per record buffer (2048 samples,
// 186 ms of audio) at both frame sizes, and clap detection per 128-sample
// block (11.6 ms). x_realtime = seconds of audio analysed per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/AudioAnalysis_Clap.h"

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
  p.SetAnalysisSize(hr, kPitchRatios[kDefaultPitchLevel]);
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

// The longest path: a tone (740 Hz, a piano's upper register) whose
// fundamental has faded 26 dB under its octave wins the harmonic sum an
// octave high and is checked against its third partial and the noise floor.
void BM_PitchPerBufferWeakFundamental(benchmark::State& state) {
  const bool hr = state.range(0) != 0;
  TPitchDetector p;
  p.SetAnalysisSize(hr, kPitchRatios[kDefaultPitchLevel]);
  TNullEvents ev;
  std::vector<int16_t> frame(static_cast<size_t>(p.FrameSize()));
  const double amps[] = {300, 6000, 2400, 100};
  uint32_t noise = 1;
  for (int n = 0; n < p.FrameSize(); ++n) {
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += amps[h - 1] * std::sin(2 * std::numbers::pi * h * 740.0 * n / 11025);
    noise = noise * 1664525u + 1013904223u;  // a little noise, so that the floor is not zero
    frame[static_cast<size_t>(n)] = static_cast<int16_t>(v + static_cast<int>(noise >> 24) - 128);
  }
  int cents = 0;
  double f = 0;
  if (p.GetMidiTone(frame.data(), cents, f, ev) != 78) state.SkipWithError("the tone is not heard at its fundamental");
  for (auto _ : state) benchmark::DoNotOptimize(p.GetMidiTone(frame.data(), cents, f, ev));
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2048 / 11025, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PitchPerBufferWeakFundamental)->Arg(0)->Arg(1);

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

// The same with the metronome sounding: a click due every 40 blocks (464 ms).
void BM_ClapPerBlockWithClicks(benchmark::State& state) {
  TClapDetector d;
  d.Open();
  d.StartSampling();
  TNullEvents ev;
  const auto block = Tone(128);
  int b = 0;
  int64_t t = 0;
  for (auto _ : state) {
    if (b % 40 == 0) d.ClickDue(t + 20, 100);
    d.FindClap(block.data(), b & 15, t, ev);
    ++b;
    t += 12;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 128 / 11025, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClapPerBlockWithClicks);

}  // namespace

BENCHMARK_MAIN();
