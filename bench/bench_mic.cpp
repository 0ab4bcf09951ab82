// SPDX-License-Identifier: GPL-3.0-or-later
// Microphone analysis cost: pitch detection per record buffer (2048 samples,
// 186 ms of audio) at both frame sizes, and clap detection per 128-sample
// block (11.6 ms). x_realtime = seconds of audio analysed per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/AudioAnalysis_Clap.h"
#include "audio/AudioAnalysis_Echo.h"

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

// The echo canceller's stage as the program runs it while its metronome
// sounds: the output renders a click every 40 microphone blocks (464 ms) and
// the microphone hears it 60 ms later, half as loud; each microphone block
// goes through the canceller (delay followed, echo filtered out), and with
// Arg(1) on to the clap detector, as in the program.
void BM_EchoPerBlock(benchmark::State& state) {
  const bool claps = state.range(0) != 0;
  TEchoReference ref;
  TMicEchoCanceller echo(ref);
  TClapDetector d;
  d.Open();
  d.StartSampling();
  TNullEvents ev;
  // The click (a decaying resonance) at the output's rate and as heard.
  std::vector<float> click(1100);
  for (size_t i = 0; i < click.size(); ++i)
    click[i] = float(0.5 * std::exp(-double(i) / 260) * std::sin(2 * std::numbers::pi * 1800 * double(i) / 44100));
  const auto tone = Tone(128);
  std::vector<float> out(256);
  std::vector<int16_t> mic(128);
  int64_t outFrame = 0, block = 0;
  const int64_t period = 40 * 128;  // microphone samples between clicks
  auto renderUpTo = [&](double micros) {
    while (double(outFrame) * 1e6 / 44100 <= micros) {
      for (int k = 0; k < 128; ++k) {
        const int64_t at = (outFrame + k) % (period * 4);
        out[size_t(2 * k)] = out[size_t(2 * k + 1)] = at < int64_t(click.size()) ? click[size_t(at)] : 0.f;
      }
      ref.OutputRendered(out.data(), 128, 44100, int64_t(double(outFrame) * 1e6 / 44100));
      outFrame += 128;
    }
  };
  auto micBlock = [&] {
    // The click heard 60 ms after it was rendered, over a soft tone.
    for (int k = 0; k < 128; ++k) {
      const double t = double(block * 128 + k) / 11025 - 0.060;
      const int64_t at = t < 0 ? -1 : int64_t(t * 44100) % (period * 4);
      mic[size_t(k)] = int16_t(tone[size_t(k)] / 8 + (at >= 0 && at < int64_t(click.size()) ? 8000 * click[size_t(at)] : 0));
    }
  };
  auto step = [&] {
    const double first = double(block * 128) * 1e6 / 11025;
    renderUpTo(first + 20000);
    micBlock();
    const int ready = echo.Push(mic.data(), first);
    if (claps)
      for (int k = 0; k < ready; ++k) d.FindClap(echo.Ready(k), int(block & 15), int64_t(first / 1000), ev);
    ++block;
  };
  for (int warm = 0; warm < 400; ++warm) step();  // the delay found and the filter learnt
  if (echo.DelayMs() < 0) state.SkipWithError("the click's delay was not found");
  for (auto _ : state) step();
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 128 / 11025, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EchoPerBlock)->Arg(0)->Arg(1);

// The clap detector as the program runs it while the built-in synthesizer's
// metronome sounds: handed the output's reference, it finds each click
// where it reaches the microphone (the scene of BM_EchoPerBlock: a click
// every 40 blocks, heard 60 ms later over a soft tone). Arg(0): the same without the reference, the clicks learnt as heard (the
// cost of following them is the difference).
void BM_ClapFollowingPerBlock(benchmark::State& state) {
  TEchoReference ref;
  TClapDetector d;
  if (state.range(0) != 0) d.UseReference(&ref);
  d.Open();
  d.StartSampling();
  TNullEvents ev;
  std::vector<float> click(1100);
  for (size_t i = 0; i < click.size(); ++i)
    click[i] = float(0.5 * std::exp(-double(i) / 260) * std::sin(2 * std::numbers::pi * 1800 * double(i) / 44100));
  const auto tone = Tone(128);
  std::vector<float> out(256);
  std::vector<int16_t> mic(128);
  int64_t outFrame = 0, block = 0, told = 0;
  const int64_t period = 40 * 128 * 4;  // output frames between clicks
  auto step = [&] {
    const double first = double(block * 128) * 1e6 / 11025;
    while (double(outFrame) * 1e6 / 44100 <= first + 20000) {
      for (int k = 0; k < 128; ++k) {
        const int64_t at = (outFrame + k) % period;
        out[size_t(2 * k)] = out[size_t(2 * k + 1)] = at < int64_t(click.size()) ? click[size_t(at)] : 0.f;
      }
      ref.OutputRendered(out.data(), 128, 44100, int64_t(double(outFrame) * 1e6 / 44100));
      outFrame += 128;
    }
    while (double(told * period) * 1000.0 / 44100 <= first / 1000 + 20) {
      d.ClickDue(std::llround(double(told * period) * 1000.0 / 44100), 100);
      ++told;
    }
    for (int k = 0; k < 128; ++k) {
      const double t = double(block * 128 + k) / 11025 - 0.060;
      const int64_t at = t < 0 ? -1 : int64_t(t * 44100) % period;
      mic[size_t(k)] = int16_t(tone[size_t(k)] / 8 + (at >= 0 && at < int64_t(click.size()) ? 8000 * click[size_t(at)] : 0));
    }
    d.FindClap(mic.data(), int(block & 15), std::llround((first + 128 * 1e6 / 11025) / 1000), ev);
    ++block;
  };
  for (int warm = 0; warm < 400; ++warm) step();  // the delay found
  for (auto _ : state) step();
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 128 / 11025, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClapFollowingPerBlock)->Arg(0)->Arg(1);

// The output's side: one output block of 128 frames at 44.1 kHz taken into
// the reference (on the audio output's thread).
void BM_EchoReferencePerOutputBlock(benchmark::State& state) {
  TEchoReference ref;
  std::vector<float> out(256);
  for (size_t i = 0; i < out.size(); ++i) out[i] = float(std::sin(double(i) * 0.1) * 0.3);
  int64_t frame = 0;
  for (auto _ : state) {
    ref.OutputRendered(out.data(), 128, 44100, int64_t(double(frame) * 1e6 / 44100));
    frame += 128;
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 128 / 44100, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EchoReferencePerOutputBlock);

}  // namespace

BENCHMARK_MAIN();
