// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's sound as heard: the samples kept, the predictor and
// whether the sound is tonal.
#include "audio/AudioAnalysis_ClapSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MicSignals.h"

namespace {

std::vector<int16_t> ToSamples(const std::vector<double>& x, double gain) {
  std::vector<int16_t> s(x.size());
  for (size_t i = 0; i < x.size(); ++i) s[i] = int16_t(std::clamp(std::lround(gain * x[i]), -32768L, 32767L));
  return s;
}

// A held tone of two partials in the band (1000 and 2300 Hz), at about
// -12 dBFS RMS.
std::vector<int16_t> Tone(int frames) {
  std::vector<double> x(size_t(frames), 0.0);
  for (int i = 0; i < frames; ++i)
    x[size_t(i)] = 5600.0 * (std::sin(2.0 * M_PI * 1000.0 * i / 11025.0) + std::sin(2.0 * M_PI * 2300.0 * i / 11025.0 + 1.0));
  return ToSamples(x, 1.0);
}

std::vector<int16_t> Noise(int frames, unsigned seed) { return ToSamples(micsignals::WhiteNoise(frames, seed), 3000.0); }

// Each block heard, and whether the sound was tonal after it.
std::vector<bool> HearAll(TClapSound& s, const std::vector<int16_t>& x) {
  std::vector<bool> tonal;
  for (size_t i = 0; i + 128 <= x.size(); i += 128) {
    s.Keep(x.data() + i);
    s.Learn();
    tonal.push_back(s.Tonal());
  }
  return tonal;
}

double Power(const int16_t* x, int n) {
  double p = 0.0;
  for (int i = 0; i < n; ++i) p += double(x[i]) * x[i];
  return p / n;
}

TEST(TClapSound, AHeldToneTurnsTonalAfterEightBlocksAndANoiseNever) {
  {
    TClapSound s;
    const auto tonal = HearAll(s, Tone(128 * 40));
    // The first blocks only fill the predictor's span; from the tone's
    // settled gain on, eight blocks in a row (93 ms) turn it tonal.
    const auto first = std::find(tonal.begin(), tonal.end(), true) - tonal.begin();
    EXPECT_GE(first, 7) << "tonal at once, before eight blocks told";
    EXPECT_LE(first, 12);
    EXPECT_TRUE(std::all_of(tonal.begin() + first, tonal.end(), [](bool t) { return t; }));
    EXPECT_LE(s.TonalSince(), 128 * (first + 1));
    EXPECT_TRUE(s.VoiceAbout());
  }
  {
    TClapSound s;
    const auto tonal = HearAll(s, Noise(128 * 40, 3));
    EXPECT_TRUE(std::none_of(tonal.begin(), tonal.end(), [](bool t) { return t; }));
    EXPECT_FALSE(s.VoiceAbout());
  }
}

TEST(TClapSound, ATonalSoundStaysTonalThroughABreathAndAVoiceIsAboutForTwoSeconds) {
  TClapSound s;
  HearAll(s, Tone(128 * 30));
  ASSERT_TRUE(s.Tonal());
  // A noise after it: tonal for seven blocks more (a singer's breath; the
  // predictor's span holds the tone two blocks more), then not.
  const auto tonal = HearAll(s, Noise(128 * 30, 5));
  const auto gone = std::find(tonal.begin(), tonal.end(), false) - tonal.begin();
  EXPECT_GE(gone, 7);
  EXPECT_LE(gone, 12);
  // A voice may be about for 2 s after the last tonal block.
  const int64_t lastTonal = s.SamplesIn() - 128 * int64_t(tonal.size() - size_t(gone));
  HearAll(s, Noise(int(2 * 11025 - (s.SamplesIn() - lastTonal)) / 128 * 128, 6));
  EXPECT_TRUE(s.VoiceAbout());
  HearAll(s, Noise(128 * 2, 7));
  EXPECT_FALSE(s.VoiceAbout());
}

TEST(TClapSound, WhiteningTakesMostOfAHeldToneAndLeavesANoise) {
  TClapSound tone, noise;
  const auto t = Tone(128 * 30);
  const auto n = Noise(128 * 30, 9);
  HearAll(tone, t);
  HearAll(noise, n);
  std::array<int16_t, 128> e{};
  // A share 1/sqrt(G) of the prediction is taken out (G the predictor's
  // gain on a noise in the band): the tone keeps about 1/G of its power, a
  // noise its power within a factor of two.
  ASSERT_GT(tone.Gain(), 2.0);
  EXPECT_LT(noise.Gain(), 1.3);
  tone.Whiten(e);
  const double toneIn = Power(t.data() + t.size() - 128, 128);
  EXPECT_LT(Power(e.data(), 128), 1.5 * toneIn / tone.Gain()) << "a held tone keeps most of its power";
  noise.Whiten(e);
  const double noiseIn = Power(n.data() + n.size() - 128, 128);
  EXPECT_GT(Power(e.data(), 128), noiseIn / 2.0);
  EXPECT_LT(Power(e.data(), 128), noiseIn * 2.0);
}

TEST(TClapSound, TheErrorPredictorIsLearntBeforeTheBlock) {
  // A noise burst filling the last block after a held tone: the predictor
  // learnt on the samples before the block still holds the tone (what it
  // leaves of the tone's last samples before the burst is small), where one
  // learnt on the block itself would be learnt on the burst.
  TClapSound s;
  auto x = Tone(128 * 30);
  const auto burst = Noise(128, 13);
  std::copy(burst.begin(), burst.end(), x.end() - 128);
  HearAll(s, x);
  const auto& a = s.ErrorPredictor();
  EXPECT_EQ(a[0], 1.0);
  auto errorOver = [&](int64_t from, int n) {
    double p = 0.0;
    for (int64_t i = from; i < from + n; ++i) {
      double e = 0.0;
      for (int j = 0; j <= TClapSound::kErrorOrder; ++j) e += a[size_t(j)] * s.At(i - j);
      p += e * e;
    }
    return p / n;
  };
  const int64_t block = s.SamplesIn() - 128;
  EXPECT_LT(errorOver(block - 64, 64), Power(x.data() + block - 64, 64) / 100.0) << "the tone is not predicted";
  EXPECT_GT(errorOver(block + TClapSound::kErrorOrder, 64), Power(burst.data(), 128) / 2.0)
      << "the burst is predicted: learnt on it";
}

TEST(TClapSound, SamplesAreKeptForTheLastTwoThousandFortyEight) {
  TClapSound s;
  std::vector<int16_t> x(128 * 20);
  for (size_t i = 0; i < x.size(); ++i) x[i] = int16_t(i % 30000);
  EXPECT_EQ(s.Oldest(), 0);
  HearAll(s, x);
  EXPECT_EQ(s.SamplesIn(), int64_t(x.size()));
  EXPECT_EQ(s.Oldest(), int64_t(x.size()) - TClapSound::kHistory);
  for (int64_t n : {s.Oldest(), s.Oldest() + 1000, s.SamplesIn() - 1}) EXPECT_EQ(s.At(n), x[size_t(n)]);
}

TEST(TClapSound, PeriodicityTellsAVoicesPulsesFromNoise) {
  struct TCase {
    const char* what;
    std::vector<int16_t> x;
    double atLeast, under;
  };
  std::vector<int16_t> pulses(128 * 12, 0);
  for (size_t i = 0; i < pulses.size(); i += 90) pulses[i] = 12000;  // 122 Hz
  const std::vector<TCase> cases = {
      {"pulses a low voice's period apart", pulses, 0.9, 1.01},
      {"a room's noise", Noise(128 * 12, 11), 0.0, 0.5},
  };
  for (const auto& c : cases) {
    TClapSound s;
    HearAll(s, c.x);
    const int64_t from = s.SamplesIn() - 128 * 6;
    for (bool flat : {false, true}) {
      const double p = s.Periodicity(from, flat);
      EXPECT_GE(p, c.atLeast) << c.what << (flat ? ", flat" : "");
      EXPECT_LT(p, c.under) << c.what << (flat ? ", flat" : "");
    }
  }
  // Too little heard after `from` for a voice's period: nothing to tell.
  TClapSound s;
  HearAll(s, pulses);
  EXPECT_EQ(s.Periodicity(s.SamplesIn() - 128, false), 0.0);
}

}  // namespace
