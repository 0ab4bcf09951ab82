// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone's echo canceller: the output's blocks kept at the
// microphone's rate on the program clock, the delay to the microphone
// followed as it drifts, the program's clicks taken out and claps kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "MicTestSupport.h"
#include "audio/AudioAnalysis_Echo.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/MicStream.h"

namespace {

constexpr int kEchoMicRate = 11025;
constexpr double kEchoPi = 3.14159265358979323846;

// Hands `mono` (at `rate`) to the reference as the output would, in blocks
// of 128 frames, its first frame rendered at startMicros.
void Render(TEchoReference& ref, const std::vector<float>& mono, int rate, int64_t startMicros) {
  std::vector<float> block(256);
  for (size_t f = 0; f + 128 <= mono.size(); f += 128) {
    for (size_t i = 0; i < 128; ++i) block[2 * i] = block[2 * i + 1] = mono[f + i];
    ref.OutputRendered(block.data(), 128, rate, startMicros + int64_t(std::llround(double(f) * 1e6 / rate)));
  }
}

TEST(EchoReference, ReadsTheOutputAtItsOwnTimeAtEitherRate) {
  for (int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    TEchoReference ref;
    // Two partials the microphone's rate keeps, from 1 s on the program clock.
    auto at = [](double t) { return 0.3 * std::sin(2 * kEchoPi * 440 * t) + 0.2 * std::sin(2 * kEchoPi * 2000 * t + 1); };
    std::vector<float> x(static_cast<size_t>(rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(at(double(i) / rate));
    Render(ref, x, rate, 1000000);
    std::vector<float> got(300);
    const double from = 1.4e6 + 37.3;  // between two of its samples
    ASSERT_TRUE(ref.Read(from, got.data(), 300));
    double worst = 0;
    for (int k = 0; k < 300; ++k) worst = std::max(worst, std::abs(got[size_t(k)] - at((from - 1e6) / 1e6 + double(k) / kEchoMicRate)));
    // Out by 10 us the 2 kHz partial would be out by 0.025.
    EXPECT_LT(worst, 0.01);
  }
}

TEST(EchoReference, ReadsTheOutputWholeAsItsFrameClockMovesAgainstTheProgramClock) {
  // On a busy machine the output's blocks come further apart on the program
  // clock than their frames last: 3 % (2 ms every 67 ms), or by 2.1 or 8 ms
  // at once. Read with the latest block's place on the clock, the tone is
  // whole over the last 300 ms: no sample missing or put twice where the
  // clock moved.
  constexpr int kRate = 44100;
  struct TCase {
    double faster, stepMicros;
  };
  for (const TCase& c : {TCase{1.03, 0.0}, TCase{1.0, 2100.0}, TCase{1.0, 8000.0}}) {
    SCOPED_TRACE(testing::Message() << c.faster << " times, a step of " << c.stepMicros << " us");
    TEchoReference ref;
    auto at = [](double t) { return 0.3 * std::sin(2 * kEchoPi * 440 * t) + 0.2 * std::sin(2 * kEchoPi * 2000 * t + 1); };
    std::vector<float> block(256);
    constexpr size_t kBlocks = 300;
    const double perBlock = 128.0 / kRate * 1e6 * c.faster;
    auto startOf = [&](size_t b) { return 1e6 + double(b) * perBlock + (b >= kBlocks - 50 ? c.stepMicros : 0.0); };
    for (size_t b = 0; b < kBlocks; ++b) {
      for (size_t i = 0; i < 128; ++i) block[2 * i] = block[2 * i + 1] = float(at(double(b * 128 + i) / kRate));
      ref.OutputRendered(block.data(), 128, kRate, int64_t(std::llround(startOf(b))));
    }
    // The last block's first frame is at its own time; a microphone sample
    // there and before it is the tone that far before that frame.
    const double lastMicros = double(std::llround(startOf(kBlocks - 1))), lastFrame = double((kBlocks - 1) * 128);
    constexpr int kN = 3300;
    std::vector<float> got(kN);
    const double from = lastMicros - double(kN) * 1e6 / kEchoMicRate;
    ASSERT_TRUE(ref.Read(from, got.data(), kN));
    double worst = 0;
    for (int k = 0; k < kN; ++k)
      worst = std::max(worst, std::abs(got[size_t(k)] - at(lastFrame / kRate - double(kN - k) / kEchoMicRate)));
    EXPECT_LT(worst, 0.01);
  }
}

TEST(EchoReference, SilenceWhereNothingWasRendered) {
  TEchoReference ref;
  std::vector<float> got(64, 1.f);
  EXPECT_FALSE(ref.Read(0, got.data(), 64));  // nothing rendered yet
  EXPECT_EQ(*std::max_element(got.begin(), got.end()), 0.f);
  std::vector<float> x(4410, 0.5f);
  Render(ref, x, 44100, 2000000);
  EXPECT_FALSE(ref.Read(2.2e6, got.data(), 64));   // after the last block
  EXPECT_FALSE(ref.Read(1.0e6, got.data(), 64));   // before the first
  EXPECT_TRUE(ref.Read(2.05e6, got.data(), 64));
  EXPECT_NEAR(got[10], 0.5f, 0.01f);
}

TEST(EchoReference, FollowsTheOutputAfterAPause) {
  TEchoReference ref;
  std::vector<float> x(44100, 0.f);
  Render(ref, x, 44100, 0);
  // The output paused and starts again 4.5 s later: an impulse 100 ms in.
  x[4410] = 1.f;
  Render(ref, x, 44100, 5500000);
  std::vector<float> got(400);
  ASSERT_TRUE(ref.Read(5.58e6, got.data(), 400));
  const auto peak = std::max_element(got.begin(), got.end()) - got.begin();
  EXPECT_NEAR(5.58e6 + double(peak) * 1e6 / kEchoMicRate, 5.6e6, 100.0);
}

TEST(EchoReference, WhatWasRenderedBeforeAStallStaysAtItsOwnTime) {
  // The output's callback stalled and its frame clock started again later
  // (40-150 ms on a machine loaded past its cores): an impulse rendered
  // before the stall is read where it was rendered, the stall itself is
  // silence, and the blocks after it are at their own time.
  for (int64_t stall : {45000, 106000, 2500000}) {
    SCOPED_TRACE(stall);
    TEchoReference ref;
    std::vector<float> x(22050, 0.f);
    x[13230] = 1.f;  // 300 ms in
    Render(ref, x, 44100, 1000000);
    std::vector<float> y(8820, 0.f);
    y[4410] = 1.f;  // 100 ms in
    const int64_t resumed = 1500000 + stall;
    Render(ref, y, 44100, resumed);
    auto peakAt = [&](double from, int n) {
      std::vector<float> got(size_t(n), 0.f);
      if (!ref.Read(from, got.data(), n)) return -1.0;
      return from + double(std::max_element(got.begin(), got.end()) - got.begin()) * 1e6 / kEchoMicRate;
    };
    if (stall < 1000000) {
      EXPECT_NEAR(peakAt(1.25e6, 1100), 1.3e6, 100.0) << "before the stall";
    }
    EXPECT_NEAR(peakAt(double(resumed) + 50000, 1100), double(resumed) + 100000, 100.0) << "after it";
    std::vector<float> gap(300, 1.f);
    EXPECT_FALSE(ref.Read(1.51e6, gap.data(), 300)) << "in the stall";
  }
}

// A click as a loudspeaker plays it: a crack of noise and two resonances
// dying away in 20 ms, at the output's rate.
std::vector<float> Click(unsigned seed) {
  std::mt19937 r(seed);
  std::normal_distribution<double> g(0, 1);
  std::vector<float> c(static_cast<size_t>(44100 / 40));
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / 44100;
    c[i] = float(0.4 * std::exp(-t / 0.0008) * g(r) + 0.5 * std::exp(-t / 0.006) * std::sin(2 * kEchoPi * 1800 * t) +
                 0.3 * std::exp(-t / 0.01) * std::sin(2 * kEchoPi * 900 * t));
  }
  return c;
}

// A scene: the program's clicks every beat (the output at 44.1 kHz), and
// what the microphone hears: the clicks after each bar's delay through a
// small loudspeaker and a room's first reflections, and claps.
struct TEchoScene {
  std::vector<float> output;    // 44.1 kHz mono
  std::vector<double> mic;      // 11,025 Hz
  std::vector<double> clickAt;  // seconds, as heard
  std::vector<double> delay;    // seconds, each click's
  std::vector<double> clapAt;
};

TEchoScene MakeEchoScene(const std::vector<double>& barDelays, double wobble, double beat, unsigned seed) {
  TEchoScene s;
  std::mt19937 r(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const double first = 0.5, seconds = first + double(barDelays.size()) * 4 * beat + 1.0;
  s.output.assign(size_t(seconds * 44100), 0.f);
  std::vector<double> hi(s.output.size(), 0.0);
  const auto click = Click(seed);
  for (size_t k = 0; k < barDelays.size() * 4; ++k) {
    const double due = first + double(k) * beat, d = barDelays[k / 4] + wobble * u(r);
    const size_t f = size_t(std::llround(due * 44100));
    for (size_t i = 0; i < click.size(); ++i) s.output[f + i] += click[i];
    // Heard at a fractional frame: shared between two.
    const double pos = (due + d) * 44100;
    const size_t i0 = size_t(pos);
    const double fr = pos - double(i0);
    for (size_t i = 0; i < click.size(); ++i) hi[i0 + i] += (1 - fr) * click[i], hi[i0 + i + 1] += fr * click[i];
    s.clickAt.push_back(due + d);
    s.delay.push_back(d);
  }
  // The microphone's rate: averaged over four frames (enough below 4 kHz),
  // the loudspeaker's high pass and two reflections (at 2.1 and 5.3 ms).
  s.mic.assign(hi.size() / 4, 0.0);
  for (size_t i = 0; i < s.mic.size(); ++i) s.mic[i] = 0.25 * (hi[4 * i] + hi[4 * i + 1] + hi[4 * i + 2] + hi[4 * i + 3]);
  std::vector<double> y(s.mic.size(), 0.0);
  double prev = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double hp = s.mic[i] - prev;
    prev = s.mic[i];
    y[i] = hp * 2.0 + (i >= 23 ? 0.5 * s.mic[i - 23] : 0) - (i >= 58 ? 0.3 * s.mic[i - 58] : 0);
  }
  for (double& v : y) v *= 8000;
  // Claps: one between each pair of beats, and one on every fourth beat's click.
  std::normal_distribution<double> g(0, 1);
  for (size_t k = 0; k + 1 < s.clickAt.size(); ++k) {
    s.clapAt.push_back(s.clickAt[k] + beat * 0.5);
    if (k % 4 == 2) s.clapAt.push_back(s.clickAt[k] + 0.004);
  }
  for (double t : s.clapAt) {
    const size_t at = size_t(t * kEchoMicRate);
    for (size_t i = 0; i < size_t(kEchoMicRate / 50) && at + i < y.size(); ++i)
      y[at + i] += 9000 * std::exp(-double(i) / (0.006 * kEchoMicRate)) * g(r);
  }
  s.mic = y;
  return s;
}

struct TCleaned {
  std::vector<double> out;  // the blocks handed on, in their places
  std::vector<double> delayAfter;  // the delay followed as each click's echo has gone by
  int mostHeld = 0;
};

TCleaned RunCanceller(const TEchoScene& s) {
  TEchoReference ref;
  TMicEchoCanceller echo(ref);
  TCleaned c;
  c.out.assign(s.mic.size(), 0.0);
  size_t outFrame = 0, nextClick = 0;
  int64_t pushed = 0, handed = 0;
  std::vector<float> block(256);
  std::vector<int16_t> in(128);
  for (size_t i = 0; i + 128 <= s.mic.size(); i += 128) {
    const double first = double(i) * 1e6 / kEchoMicRate;
    // The output renders ahead of what the microphone hears of it.
    while (outFrame + 128 <= s.output.size() && double(outFrame) * 1e6 / 44100 <= first + 20000) {
      for (size_t k = 0; k < 128; ++k) block[2 * k] = block[2 * k + 1] = s.output[outFrame + k];
      ref.OutputRendered(block.data(), 128, 44100, int64_t(std::llround(double(outFrame) * 1e6 / 44100)));
      outFrame += 128;
    }
    for (size_t k = 0; k < 128; ++k) in[k] = int16_t(std::clamp(std::lround(s.mic[i + k]), -32768L, 32767L));
    const int ready = echo.Push(in.data(), first);
    ++pushed;
    for (int k = 0; k < ready; ++k) {
      const size_t at = size_t(std::llround(echo.ReadyMicros(k) * kEchoMicRate / 1e6));
      EXPECT_EQ(at, size_t(handed) * 128) << "blocks are handed on in order, each with its own time";
      for (size_t j = 0; j < 128 && at + j < c.out.size(); ++j) c.out[at + j] = echo.Ready(k)[j];
      ++handed;
    }
    c.mostHeld = std::max(c.mostHeld, int(pushed - handed));
    while (nextClick < s.clickAt.size() && s.clickAt[nextClick] + 0.03 < double(i + 128) / kEchoMicRate) {
      c.delayAfter.push_back(echo.DelayMs());
      ++nextClick;
    }
  }
  return c;
}

double Energy(const std::vector<double>& x, double from, double seconds) {
  double e = 0;
  for (size_t i = size_t(from * kEchoMicRate); i < size_t((from + seconds) * kEchoMicRate) && i < x.size(); ++i) e += x[i] * x[i];
  return e;
}

// The delay is known within 1.5 ms once each click's echo has gone by
// (from the second click on: the first is where it is found; where the
// delay has just moved, the click's ringing can match a period of its
// resonance off); the clicks
// after the first bar (where the canceller has begun to learn the
// loudspeaker) are taken down by 10 dB and more in the median; the claps
// between them keep their energy within 1.5 dB.
void ExpectCleaned(const TEchoScene& s, const TCleaned& c) {
  EXPECT_LE(c.mostHeld, TMicEchoCanceller::kLookBlocks);
  std::vector<double> drops;
  for (size_t k = 1; k < s.clickAt.size(); ++k) {
    EXPECT_NEAR(c.delayAfter[k], s.delay[k] * 1000, 1.5) << "click " << k;
    bool clapNear = false;
    for (double t : s.clapAt) clapNear = clapNear || std::abs(t - s.clickAt[k]) < 0.04;
    if (k >= 4 && !clapNear)
      drops.push_back(10 * std::log10(Energy(c.out, s.clickAt[k] - 0.002, 0.03) / Energy(s.mic, s.clickAt[k] - 0.002, 0.03)));
  }
  ASSERT_GT(drops.size(), 8u);
  std::nth_element(drops.begin(), drops.begin() + long(drops.size() / 2), drops.end());
  EXPECT_LT(drops[drops.size() / 2], -10.0);
  for (double t : s.clapAt) {
    const bool onClick = std::any_of(s.clickAt.begin(), s.clickAt.end(), [t](double c) { return std::abs(c - t) < 0.02; });
    if (t < s.clickAt[4] || onClick) continue;
    EXPECT_NEAR(10 * std::log10(Energy(c.out, t, 0.015) / Energy(s.mic, t, 0.015)), 0.0, 1.5) << "clap at " << t << " s";
  }
}

TEST(MicEcho, TakesOutClicksWhoseDelayDriftsFromBarToBar) {
  // 5 to 20 ms a bar, between 20 and 75 ms.
  const auto s = MakeEchoScene({0.040, 0.055, 0.042, 0.060, 0.048, 0.030, 0.021}, 0.0, 0.5, 3);
  ExpectCleaned(s, RunCanceller(s));
}

TEST(MicEcho, TakesOutClicksThroughABluetoothSinkThatWobbles) {
  const auto s = MakeEchoScene({0.210, 0.210, 0.210, 0.210, 0.210}, 0.004, 0.6, 5);
  ExpectCleaned(s, RunCanceller(s));
}

TEST(MicEcho, HandsBlocksOnAtOnceAndUntouchedWhileTheProgramIsSilent) {
  TEchoReference ref;
  TMicEchoCanceller echo(ref);
  std::vector<int16_t> in(128);
  for (int b = 0; b < 50; ++b) {
    for (int k = 0; k < 128; ++k) in[size_t(k)] = int16_t((b * 131 + k * 17) % 2001 - 1000);
    ASSERT_EQ(echo.Push(in.data(), b * 128 * 1e6 / kEchoMicRate), 1);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), echo.Ready(0)));
  }
  EXPECT_LT(echo.DelayMs(), 0.0);
}

// The output's thread and the microphone's share the ring without a lock
// (the sanitizer build checks that they do so cleanly).
TEST(MicEcho, OutputAndMicrophoneThreadsShareTheReference) {
  TEchoReference ref;
  TMicEchoCanceller echo(ref);
  const auto click = Click(9);
  std::thread output([&] {
    std::vector<float> block(256, 0.f);
    for (int b = 0; b < 3000; ++b) {
      for (int k = 0; k < 128; ++k) {
        const size_t at = size_t((b * 128 + k) % 22050);
        block[size_t(2 * k)] = block[size_t(2 * k + 1)] = at < click.size() ? click[at] : 0.f;
      }
      ref.OutputRendered(block.data(), 128, 44100, int64_t(b) * 128 * 1000000 / 44100);
    }
  });
  std::vector<int16_t> in(128, 0);
  int handed = 0;
  for (int b = 0; b < 700; ++b) handed += echo.Push(in.data(), b * 128 * 1e6 / kEchoMicRate);
  output.join();
  EXPECT_GE(handed, 700 - TMicEchoCanceller::kLookBlocks);
}

// Through the program's microphone: a clap between the clicks is reported
// at its own time although its block was held back.
TEST(MicEcho, ClapsKeepTheirTimeThroughTheProgramsMicrophone) {
  const auto s = MakeEchoScene({0.050, 0.050, 0.050, 0.050}, 0.0, 0.5, 11);
  TEchoReference ref;
  TTestMicStream stream;
  TRecordedMicEvents ev;
  int64_t fed = 0;
  TMicInput mic(stream, ev, &ref);
  mic.Wave().SetClock([&fed] { return int64_t(std::llround(fed * 1000.0 / kEchoMicRate)); });
  ASSERT_TRUE(mic.StartMicInput(5, 2, 3, false));
  std::vector<float> block(256);
  size_t outFrame = 0;
  std::vector<int16_t> in(128);
  for (size_t i = 0; i + 128 <= s.mic.size(); i += 128) {
    while (outFrame + 128 <= s.output.size() && double(outFrame) / 44100 <= double(i) / kEchoMicRate + 0.02) {
      for (size_t k = 0; k < 128; ++k) block[2 * k] = block[2 * k + 1] = s.output[outFrame + k];
      ref.OutputRendered(block.data(), 128, 44100, int64_t(std::llround(double(outFrame) * 1e6 / 44100)));
      outFrame += 128;
    }
    for (size_t k = 0; k < 128; ++k) in[k] = int16_t(std::clamp(std::lround(s.mic[i + k]), -32768L, 32767L));
    fed += 128;
    stream.Feed(in.data(), 128);
  }
  int found = 0;
  for (double t : s.clapAt) {
    const bool between = std::none_of(s.clickAt.begin(), s.clickAt.end(), [t](double c) { return std::abs(c - t) < 0.05; });
    if (!between || t < s.clickAt[4]) continue;
    const bool reported = std::any_of(ev.claps.begin(), ev.claps.end(), [t](int32_t c) { return std::abs(c - t * 1000) <= 6; });
    found += reported;
    EXPECT_TRUE(reported) << "clap at " << t << " s";
  }
  EXPECT_GT(found, 5);
}

}  // namespace
