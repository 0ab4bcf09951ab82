// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis.h"
#include "audio/AudioAnalysis_Clap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <random>
#include <tuple>

#include "MicSignals.h"
#include "MicTestSupport.h"

namespace {

// The note the detector names on each frame of `x` (PCM units), frames
// taken `step` samples apart (0: one frame after another).
std::vector<int> FrameNotes(TPitchDetector& p, const std::vector<double>& x, int step = 0) {
  TRecordedMicEvents ev;
  const auto pcm = micsignals::ToPcm(x);
  const int n = p.FrameSize();
  std::vector<int> notes;
  for (int at = 0; at + n <= int(pcm.size()); at += step > 0 ? step : n) {
    int cents = 0;
    double f = 0;
    notes.push_back(p.GetMidiTone(pcm.data() + at, cents, f, ev));
  }
  return notes;
}

TEST(AudioAnalysisFft, MatchesDirectDft) {
  for (int log2n : {3, 6, 11}) {
    TRadix2Fft fft(log2n);
    const int n = fft.Size();
    std::mt19937 rng(log2n);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    std::vector<double> x(static_cast<size_t>(n)), re(x.size()), im(x.size(), 0.0), mag(x.size() / 2 + 1);
    for (auto& v : x) v = u(rng);
    for (int i = 0; i < n; ++i) re[static_cast<size_t>(fft.BitReverse(i))] = x[static_cast<size_t>(i)];
    fft.Transform(re.data(), im.data());
    fft.Magnitudes(re.data(), im.data(), mag.data());
    for (int k = 0; k < n; ++k) {
      std::complex<double> sum;
      for (int t = 0; t < n; ++t)
        sum += x[static_cast<size_t>(t)] * std::polar(1.0, -2.0 * std::numbers::pi * k * t / n);
      ASSERT_NEAR(re[static_cast<size_t>(k)], sum.real(), 1e-6 * n) << "N=" << n << " k=" << k;
      ASSERT_NEAR(im[static_cast<size_t>(k)], sum.imag(), 1e-6 * n) << "N=" << n << " k=" << k;
      if (k <= n / 2) {
        ASSERT_NEAR(mag[static_cast<size_t>(k)], std::abs(sum), 1e-6 * n);
      }
    }
  }
}

TEST(AudioAnalysisFft, BitReversalOfSixBitIndexes) {
  TRadix2Fft fft(6);
  EXPECT_EQ(fft.BitReverse(1), 32);
  EXPECT_EQ(fft.BitReverse(6), 24);
  EXPECT_EQ(fft.BitReverse(63), 63);
}

// Higher levels ask for more: every step of both tables is a real step up.
TEST(AudioAnalysisTables, EveryLevelAsksForMoreThanTheOneBelow) {
  for (size_t l = 1; l < kPitchRatios.size(); ++l) EXPECT_GT(kPitchRatios[l], kPitchRatios[l - 1] * 1.1) << l;
  for (size_t l = 1; l < kClapRatios.size(); ++l) EXPECT_GT(kClapRatios[l], kClapRatios[l - 1] * 1.04) << l;
  EXPECT_EQ(kPitchRatios.size(), 7u);
  EXPECT_EQ(kClapRatios.size(), 10u);
}

TEST(AudioAnalysisWindow, HammingOverTheFrame) {
  TPitchDetector p;
  for (bool hr : {false, true}) {
    p.SetAnalysisSize(hr, 1.0);
    const auto& w = p.AnalysisWindow();
    const size_t n = hr ? 4096 : 2048;
    ASSERT_EQ(w.size(), n);
    EXPECT_NEAR(w.front(), 0.08, 1e-12);
    EXPECT_NEAR(w.back(), 0.08, 1e-12);
    EXPECT_NEAR(w[(n - 1) / 2], 1.0, 1e-5);
    EXPECT_EQ(p.LastBin(), hr ? 2047 : 1023);
  }
}

// ---------------------------------------------------------------------------

TEST(PitchFreqToMidi, Examples) {
  struct Case {
    double concert, f;
    int note, cents;
  } cases[] = {
      {440, 440.0, 69, 0},  {440, 452.0, 69, 46}, {440, 430.0, 69, -40}, {440, 9.0, 0, 0},
      {440, 12500.0, 0, 0}, {440, 9.01, 2, -32},  {430, 430.0, 69, 0},   {440, 261.63, 60, 0},
  };
  TPitchDetector p;
  for (const auto& c : cases) {
    p.SetConcertPitch(c.concert);
    int cents = 99;
    EXPECT_EQ(p.FreqToMidi(c.f, cents), c.note) << c.f;
    EXPECT_EQ(cents, c.cents) << c.f;
  }
}

TEST(PitchWeights, NormalisedSetsAndZeroSum) {
  TPitchDetector p;
  p.SetHarmonicWeights(1, 1, 1, 1);
  EXPECT_EQ(p.HarmonicWeights(), (std::array<double, 4>{0.25, 0.25, 0.25, 0.25}));
  p.SetHarmonicWeights(0, 0, 0, 0);
  EXPECT_EQ(p.HarmonicWeights(), (std::array<double, 4>{1, 0, 0, 0}));
  struct Set {
    int config;
    std::array<double, 4> w;
  } sets[] = {
      {0, {1.0, 0.7, 0.4, 0.15}}, {1, {1.0, 0.1, 0.85, 0.0}}, {2, {0.5, 1.0, 0.3, 0.7}}, {7, {1.0, 0.7, 0.4, 0.15}}};
  for (const auto& s : sets) {
    p.SetHarmonicsConfig(s.config);
    const double sum = s.w[0] + s.w[1] + s.w[2] + s.w[3];
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(p.HarmonicWeights()[i], s.w[i] / sum) << s.config;
  }
}

TEST(PitchStabiliser, JumpAcceptedOnlyWhenTwoHistoryEntriesAgree) {
  TPitchDetector p;
  p.ClearToneFilter();
  std::vector<int> out;
  for (int t : {60, 60, 60, 72, 72, 72}) out.push_back(p.FilterDetectedTone(t));
  EXPECT_EQ(out, (std::vector<int>{60, 60, 60, 60, 60, 72}));
  // A neighbour within four semitones passes at once; silence always passes.
  EXPECT_EQ(p.FilterDetectedTone(75), 75);
  EXPECT_EQ(p.FilterDetectedTone(0), 0);
}

TEST(PitchDetection, SilenceReportsLevelOneAndNoTone) {
  TPitchDetector p;
  p.SetAnalysisSize(false, kPitchRatios[kDefaultPitchLevel]);
  TRecordedMicEvents ev;
  std::vector<int16_t> silence(2048, 0);
  int cents = 123;
  double f = -1;
  EXPECT_EQ(p.GetMidiTone(silence.data(), cents, f, ev), 0);
  EXPECT_EQ(cents, 123);
  EXPECT_EQ(f, -1);
  ASSERT_EQ(ev.levels.size(), 1u);
  EXPECT_EQ(ev.levels[0], std::make_pair(1, 1));
}

// The harmonic sum finds the tone; its note and cents must come from the true
// fundamental, also for a pure tone whose second harmonic holds only noise.
struct TDetectionStats {
  int frames = 0, right = 0;
  std::vector<double> errors;  // cents
};

TDetectionStats DetectAcross(TWave wave, bool highResolution) {
  TPitchDetector p;
  p.SetAnalysisSize(highResolution, kPitchRatios[kDefaultPitchLevel]);
  TRecordedMicEvents ev;
  TDetectionStats st;
  const int n = p.FrameSize();
  unsigned seed = 7;
  for (int note = 40; note <= 84; ++note) {
    for (double detune : {0.0, 23.0, -31.0}) {
      const double hz = MidiToHz(note + detune / 100.0);
      const auto sig = MakeTone(wave, hz, 4 * n, 12000.0, 20.0, seed++);
      for (int start = 0; start + n <= static_cast<int>(sig.size()); start += n / 2) {
        int cents = 0;
        double f = 0;
        const int got = p.GetMidiTone(sig.data() + start, cents, f, ev);
        ++st.frames;
        if (got == note) ++st.right;
        if (got != 0) st.errors.push_back(std::abs(1200.0 * std::log2(f / hz)));
      }
    }
  }
  return st;
}

TEST(PitchDetection, RightNoteAndCentsOnMadeSignalsWithNoise) {
  for (bool hr : {false, true}) {
    for (TWave w : {TWave::Sine, TWave::Sawtooth, TWave::Square}) {
      auto st = DetectAcross(w, hr);
      const double rate = static_cast<double>(st.right) / st.frames;
      ASSERT_FALSE(st.errors.empty());
      std::nth_element(st.errors.begin(), st.errors.begin() + st.errors.size() / 2, st.errors.end());
      const double median = st.errors[st.errors.size() / 2];
      EXPECT_GE(rate, 0.99) << "wave " << static_cast<int>(w) << " hr " << hr;
      EXPECT_LT(median, 5.0) << "wave " << static_cast<int>(w) << " hr " << hr;
    }
  }
}

// A tone of the given partial amplitudes, partial n at n * f0 * sqrt(1 + B n^2)
// (B = 0: harmonic; stiff strings are sharp in their upper partials), plus
// white noise 20 dB below the tone.
std::vector<int16_t> PartialTone(double f0, double stiffness, const std::vector<double>& amps, int count,
                                 unsigned seed) {
  std::vector<double> x(static_cast<size_t>(count));
  double power = 0.0;
  for (int i = 0; i < count; ++i) {
    double v = 0.0;
    for (size_t h = 1; h <= amps.size(); ++h) {
      const double fh = h * f0 * std::sqrt(1.0 + stiffness * h * h);
      if (fh < 5400.0) v += amps[h - 1] * std::sin(2.0 * std::numbers::pi * fh * i / 11025.0);
    }
    x[static_cast<size_t>(i)] = v;
    power += v * v;
  }
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, std::sqrt(power / count / 100.0));
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(std::lround(x[i] + noise(rng)), -32768L, 32767L));
  return out;
}

// Tones whose lowest partials are weak, which win the harmonic sum at one of
// their harmonics. The upper register of a piano: the fundamental fades
// faster than the octave, and the partials are stretched. Cases: fundamental
// a little stronger than the octave, whose stretch puts it a few bins above
// twice the fundamental (high resolution shows it most); fundamental 26 dB
// under the octave with a clear third partial, stretched and not (the tone
// is still heard, and measured, at its fundamental). A brass tone in its low
// register, whose third partial is the strongest (heard a twelfth high). And
// a plain harmonic tone whose octave dominates, which must not be taken low.
TEST(PitchDetection, TonesWithWeakLowPartials) {
  struct TCase {
    const char* what;
    double stiffness;
    std::vector<double> amps;
    int low = 66, high = 84;
  } cases[] = {
      {"stretched, fundamental a little above the octave", 0.004, {5000, 4000, 300, 300}},
      {"fundamental faded 26 dB, stretched", 0.0004, {300, 6000, 2400, 100}},
      {"fundamental faded 26 dB, harmonic", 0.0, {300, 6000, 3000, 300}},
      {"brass, third partial strongest", 0.0, {800, 1500, 6000, 5000, 4000, 3000, 2000, 1500}, 40, 64},
      {"harmonic, octave strongest", 0.0, {3000, 6000, 1500, 800}, 40, 84},
  };
  for (const TCase& c : cases) {
    for (bool hr : {false, true}) {
      TPitchDetector p;
      p.SetAnalysisSize(hr, kPitchRatios[1]);
      TRecordedMicEvents ev;
      int wrong = 0, frames = 0;
      unsigned seed = 3;
      for (int note = c.low; note <= c.high; ++note) {
        const double f0 = MidiToHz(note);
        const auto sig = PartialTone(f0, c.stiffness, c.amps, p.FrameSize(), seed++);
        int cents = 0;
        double f = 0;
        const int got = p.GetMidiTone(sig.data(), cents, f, ev);
        ++frames;
        if (got != note) {
          ++wrong;
          ADD_FAILURE() << c.what << ", high resolution " << hr << ": note " << note << " heard as " << got;
        } else {
          // Measured at the fundamental the string really has.
          EXPECT_LT(std::abs(1200.0 * std::log2(f / (f0 * std::sqrt(1.0 + c.stiffness)))), 8.0)
              << c.what << ", high resolution " << hr << ": note " << note;
        }
      }
      EXPECT_EQ(wrong, 0) << c.what << " high resolution " << hr << " of " << frames;
    }
  }
}

// A low string tone (weak fundamental, strong second and third partials) in
// pink noise 10 dB under it: the noise fills the low bins around its partials,
// and the partials' places must not be pulled towards it.
TEST(PitchDetection, LowStringToneInLoudPinkNoise) {
  TPitchDetector p;
  TRecordedMicEvents ev;
  const int n = p.FrameSize();
  int frames = 0, right = 0;
  std::vector<double> errors;
  unsigned seed = 40;
  for (int note = 40; note <= 52; ++note) {
    for (double detune : {0.0, 20.0, -35.0}) {
      const double f0 = MidiToHz(note + detune / 100.0);
      const auto tone = PartialTone(f0, 0.0, {800, 6000, 4000, 2500, 1500, 1000, 600}, n, seed++);
      const auto noise = micsignals::PinkNoise(n, seed++);
      double power = 0.0;
      for (int16_t v : tone) power += double(v) * v;
      const double gain = std::sqrt(power / n) / std::pow(10.0, 10.0 / 20.0);
      std::vector<int16_t> sig(static_cast<size_t>(n), 0);
      for (size_t i = 0; i < sig.size(); ++i)
        sig[i] = static_cast<int16_t>(std::clamp(std::lround(tone[i] + gain * noise[i]), -32768L, 32767L));
      int cents = 0;
      double f = 0;
      const int got = p.GetMidiTone(sig.data(), cents, f, ev);
      ++frames;
      if (got == note) {
        ++right;
        errors.push_back(std::abs(1200.0 * std::log2(f / f0)));
      }
    }
  }
  // Nine in ten named right (a frame whose fundamental the noise hides may
  // still go an octave up), and those measured as on a clean input.
  EXPECT_GE(right * 10, frames * 9) << right << " of " << frames;
  ASSERT_FALSE(errors.empty());
  std::sort(errors.begin(), errors.end());
  EXPECT_LT(errors[errors.size() / 2], 1.0);
  EXPECT_LT(errors.back(), 5.0);
}

// A choir section (six voices on one note, each a little off it with its
// own vibrato, on an open vowel: a low note's fundamental is weak and its
// partials near 700 Hz lead) in pink noise 10 dB under it. The harmonic sum
// can win at the leading partial (G2 at its fifth or seventh); the tone is
// still named at its own note on nine frames in ten, at both frame sizes,
// on most frames of every note, and another note is named on no more than
// one frame in eight of any note.
TEST(PitchDetection, ChoirSectionInLoudPinkNoise) {
  struct TCase {
    int note;
    bool highResolution;
  } cases[] = {{43, false}, {47, false}, {51, false}, {55, false}, {62, false},
               {67, false}, {74, false}, {43, true},  {51, true},  {67, true}};
  const int length = 11025 * 2;
  int allFrames = 0, allRight = 0;
  for (const TCase& c : cases) {
    TPitchDetector p;
    p.SetAnalysisSize(c.highResolution, kPitchRatios[kDefaultPitchLevel]);
    TRecordedMicEvents ev;
    const int n = p.FrameSize();
    const auto choir = micsignals::Ensemble(c.note, length, 6, unsigned(c.note));
    const auto noise = micsignals::PinkNoise(length, unsigned(100 + c.note));
    std::vector<double> x(choir.size());
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = micsignals::DbToAmp(-24.0) * (choir[i] + std::pow(10.0, -10.0 / 20.0) * noise[i]);
    const auto pcm = micsignals::ToPcm(x);
    int frames = 0, right = 0, wrong = 0;
    // Steady frames: after the 80 ms swell, before the fade.
    for (int at = 11025 / 10; at + n <= length - 11025 / 10; at += n / 2) {
      int cents = 0;
      double f = 0;
      const int got = p.GetMidiTone(pcm.data() + at, cents, f, ev);
      ++frames;
      right += got == c.note;
      wrong += got != 0 && got != c.note;
    }
    EXPECT_GE(right * 10, frames * 6) << "note " << c.note << ", hr " << c.highResolution << ": " << right << " of "
                                      << frames;
    EXPECT_LE(wrong * 8, frames) << "note " << c.note << ", hr " << c.highResolution;
    allFrames += frames;
    allRight += right;
  }
  EXPECT_GE(allRight * 10, allFrames * 9) << allRight << " of " << allFrames;
}

// A choir section alone, on notes across the choir's range. Its voices'
// first partials lie within a bin of each other, and their beating pulls
// the single peak each makes off its place, the fundamental's by up to half
// a semitone: the fundamental measured on the first four partials alone was
// a semitone flat now and then (B2 named A#2). Every held frame is named at
// its own note.
TEST(PitchDetection, ChoirSectionAloneIsNamedAtItsOwnNote) {
  const int length = 11025 * 3 / 2;
  unsigned seed = 7;
  for (int note = 43; note <= 79; note += 4, seed += 18) {
    TPitchDetector p;
    TRecordedMicEvents ev;
    const int n = p.FrameSize();
    auto x = micsignals::Ensemble(note, length, 6, seed);
    for (double& v : x) v *= micsignals::DbToAmp(-24.0);
    const auto pcm = micsignals::ToPcm(x);
    for (int at = n; at + n <= length - 11025 / 10; at += n) {
      int cents = 0;
      double f = 0;
      EXPECT_EQ(p.GetMidiTone(pcm.data() + at, cents, f, ev), note) << "frame at " << at;
    }
  }
}

// Sections whose voices' beating pulls their partials' peaks off their
// places. On G4 and C#5 the second partial (in the open vowel's first
// resonance) leads by some 20 dB and wins the harmonic sum, and the
// fundamental's peak lies up to 2 % from half the winner: looked for within
// the 1 % a string's partials need, it was missed and the buffer named an
// octave high. On E2, A#2 and C#3 the fundamental's peak splits or leans,
// and the fundamental measured on it was half a semitone off: the buffer
// was named a semitone off. No held buffer is named at another note, and
// these (`was`: what each was named) at their own.
TEST(PitchDetection, ChoirSectionWhosePartialsBeatOffTheirPlacesIsNamedAtItsNote) {
  struct TCase {
    int voices;
    unsigned seed;
    int note, buffer, was;
  } cases[] = {{6, 1, 67, 4, 79},  {6, 2, 67, 3, 79},  {12, 13, 67, 4, 79}, {12, 19, 73, 3, 85},
               {12, 9, 49, 1, 50}, {6, 10, 40, 2, 39}, {12, 19, 46, 1, 45}};
  for (const TCase& c : cases) {
    TPitchDetector p;
    TRecordedMicEvents ev;
    const int n = p.FrameSize();
    auto x = micsignals::Ensemble(c.note, 6 * n, c.voices, c.seed * 1000 + unsigned(c.note));
    for (double& v : x) v *= micsignals::DbToAmp(-24.0);
    const auto pcm = micsignals::ToPcm(x);
    for (int at = n; at + n <= 5 * n; at += n) {
      int cents = 0;
      double f = 0;
      const int got = p.GetMidiTone(pcm.data() + at, cents, f, ev);
      const std::string what =
          std::to_string(c.voices) + " voices on " + std::to_string(c.note) + ", buffer " + std::to_string(at / n);
      if (at / n == c.buffer)
        EXPECT_EQ(got, c.note) << what << " (was " << c.was << ")";
      else
        EXPECT_TRUE(got == c.note || got == 0) << what << ": " << got;
    }
  }
}

// Low sections (E2, G2) whose voices' beating splits their upper partials:
// the harmonic sum, spread over the partials' wide skirts, falls to between
// half and four fifths of the threshold, while the series stands well out of
// the noise between its partials. In a quiet room these buffers are the
// note (they were no note); among talkers (the microphone's first seconds)
// the same sum is too little to look at again.
TEST(PitchDetection, LowChoirSectionWhoseSumFallsWellShortIsNamedInAQuietRoom) {
  struct TCase {
    int voices;
    unsigned seed;
    int note, buffer;
  } cases[] = {{12, 1, 40, 3}, {12, 31, 43, 3}, {12, 40, 43, 1}, {12, 40, 43, 4}, {3, 20, 43, 2}, {3, 40, 43, 1}};
  for (const TCase& c : cases) {
    const std::string what =
        std::to_string(c.voices) + " voices on " + std::to_string(c.note) + ", buffer " + std::to_string(c.buffer);
    const int n = TPitchDetector().FrameSize();
    auto x = micsignals::Ensemble(c.note, 6 * n, c.voices, c.seed * 1000 + unsigned(c.note));
    for (double& v : x) v *= micsignals::DbToAmp(-24.0);
    const auto pcm = micsignals::ToPcm(x);
    for (const bool talkers : {false, true}) {
      TPitchDetector p;
      TRecordedMicEvents ev;
      if (talkers) p.MicrophoneOpened();
      for (int at = n; at <= c.buffer * n; at += n) {
        int cents = 0;
        double f = 0;
        const int got = p.GetMidiTone(pcm.data() + at, cents, f, ev);
        if (at / n < c.buffer) continue;
        if (!talkers) {
          EXPECT_EQ(got, c.note) << what;
          EXPECT_LT(p.LastSalience(), 0.8 * 8.0) << what << ": no longer a sum short of the threshold";
        } else {
          EXPECT_EQ(got, 0) << what << " among talkers";
        }
      }
    }
  }
}

// A choir section's low notes (G2 to E3) in pink noise 10 dB under it. A
// low note's wide partials and their skirts fill much of a noise-floor band,
// whose median then lies on them: the harmonic sum falls a little short of
// the threshold, though the series stands well out of the noise between its
// partials. Every frame but one in sixty is named at its own note (it was
// nineteen in twenty), and none at another.
TEST(PitchDetection, ChoirSectionLowNotesInPinkNoiseAreNamed) {
  const int length = 11025 * 3 / 2;
  int frames = 0, right = 0, wrong = 0;
  for (int note = 43; note <= 52; ++note) {
    TPitchDetector p;
    TRecordedMicEvents ev;
    const int n = p.FrameSize();
    const auto choir = micsignals::Ensemble(note, length, 6, unsigned(note));
    const auto noise = micsignals::PinkNoise(length, unsigned(300 + note));
    std::vector<double> x(choir.size());
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = micsignals::DbToAmp(-24.0) * (choir[i] + std::pow(10.0, -10.0 / 20.0) * noise[i]);
    const auto pcm = micsignals::ToPcm(x);
    for (int at = 11025 / 10; at + n <= length - 11025 / 10; at += n / 2) {
      int cents = 0;
      double f = 0;
      const int got = p.GetMidiTone(pcm.data() + at, cents, f, ev);
      ++frames;
      right += got == note;
      wrong += got != 0 && got != note;
    }
  }
  EXPECT_GE(right * 60, frames * 59) << right << " of " << frames;
  EXPECT_EQ(wrong, 0);
}

// A crowd of three talkers: now and then one of them is alone on a vowel, a
// series of its own that stands out of the noise between its partials as a
// choir's low note does, while its harmonic sum falls short of the
// threshold. Such a frame is hardly more a note than before: fourteen
// buffers in forty-two at most are named (thirteen without the look at the
// series; a look at the series alone, whatever the harmonic sum, named
// seventeen).
TEST(PitchDetection, TalkerAloneForAMomentIsNoLowHeldNote) {
  const int length = 11025 * 4;
  TPitchDetector p;
  int frames = 0, notes = 0;
  for (double db : {-30.0, -20.0}) {
    auto x = micsignals::Babble(length, 3, unsigned(300.0 - db));
    for (double& v : x) v *= micsignals::DbToAmp(db);
    for (int note : FrameNotes(p, x)) {
      ++frames;
      notes += note != 0;
    }
  }
  EXPECT_LE(notes * 42, frames * 14) << notes << " of " << frames << " buffers of babble named";
}

// After a crowd has been heard for a while, a note is named once two
// buffers in a row agree on it, within a few cents (or three buffers on the
// note): a talker alone on a vowel for one buffer is no note. A voice that
// then sings over the crowd, steady, is named from its second buffer on;
// the same voice in a quiet room from its first. A buffer heard an octave
// low near the voice's end holds the next back too while the crowd is still
// remembered.
TEST(PitchDetection, InACrowdANoteIsNamedOnceTwoBuffersAgree) {
  TPitchDetector p;
  const int n = p.FrameSize(), before = 22, length = (before + 10) * n;
  // The notes of every buffer, the detector cleared first (a new input).
  auto notesOf = [&](const std::vector<double>& x) {
    p.ClearToneFilter();
    return FrameNotes(p, x);
  };
  // The voice from buffer `before` on, whole buffers only.
  const auto voice = micsignals::SungTone(57, length - before * n, 4000.0, 25.0, 35.0, 3);
  auto withVoice = [&](std::vector<double> x) {
    for (size_t i = 0; i < voice.size(); ++i) x[size_t(before * n) + i] += voice[i];
    return x;
  };
  auto firstNamed = [&](const std::vector<int>& notes) {
    for (size_t k = size_t(before); k < notes.size(); ++k)
      if (notes[k] == 57) return int(k) - before;
    return -1;
  };
  const std::vector<double> quiet(size_t(length), 0.0);
  EXPECT_EQ(firstNamed(notesOf(withVoice(quiet))), 0) << "in a quiet room, from the voice's first buffer";
  int talkerNotes = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    // The crowd at -20 dBFS, quieter when the voice sings (at -18 dBFS RMS):
    // 20 dB under it.
    auto crowd = micsignals::Babble(length, 6, seed);
    for (size_t i = 0; i < crowd.size(); ++i) crowd[i] *= micsignals::DbToAmp(int(i) < before * n ? -20.0 : -38.0);
    const auto notes = notesOf(withVoice(crowd));
    talkerNotes += int(std::count_if(notes.begin(), notes.begin() + before, [](int t) { return t != 0; }));
    EXPECT_EQ(firstNamed(notes), 1) << "over the crowd, from the voice's second buffer";
    const int named = int(std::count(notes.begin() + before + 1, notes.end(), 57));
    EXPECT_GE(named, 7) << "of the voice's 9 buffers after its first";
  }
  // A talker alone on a vowel for two buffers is still named (ten were before).
  EXPECT_LE(talkerNotes, 5) << "buffers of the crowd alone named, of " << 3 * before;
}

// A classroom's talkers heard from the moment the microphone opens, before
// the detector has heard enough of them to know it is among talkers, and
// on for 5 s: a talker alone on a vowel is hardly ever a note (25 buffers
// of 390 were, most of them in the first second).
TEST(PitchDetection, TalkersHeardAsTheMicrophoneOpensAreNoNote) {
  int named = 0, buffers = 0;
  std::string where;
  for (int talkers : {3, 6, 12})
    for (unsigned seed : {320u, 620u, 1220u, 7u, 8u}) {
      auto crowd = micsignals::Babble(11025 * 5, talkers, seed);
      for (double& v : crowd) v *= micsignals::DbToAmp(-20.0);
      micsignals::TMicOnTestStream mic(12, kDefaultClapLevel, kDefaultPitchLevel);
      for (const auto& frame : mic.Feed(micsignals::ToPcm(crowd))) {
        ++buffers;
        if (frame.note == 0) continue;
        ++named;
        where += " " + std::to_string(talkers) + " talkers, seed " + std::to_string(seed) + ": note " +
                 std::to_string(frame.note) + " at sample " + std::to_string(frame.start) + ";";
      }
    }
  EXPECT_LE(named, 2) << "of " << buffers << ":" << where;
}

// Crowds of three and six talkers, each a different set, that start talking
// after the microphone has been open a while, scored once they have been
// heard for 3 s: a talker alone on a vowel two buffers in a row near one
// note is no note either, unless the two agree within a few cents as a held
// note's buffers do (8 buffers of 304 were).
TEST(PitchDetection, TalkersOfManyCrowdsAreAlmostNeverANote) {
  int named = 0, buffers = 0;
  std::string where;
  for (int talkers : {3, 6})
    for (unsigned crowd = 1; crowd <= 4; ++crowd) {
      auto x = micsignals::Babble(11025 * 10, talkers, crowd * 104729u + unsigned(talkers));
      for (double& v : x) v *= micsignals::DbToAmp(-24.0);
      micsignals::TMicOnTestStream mic(12, kDefaultClapLevel, kDefaultPitchLevel);
      mic.Feed(std::vector<int16_t>(size_t(16 * kRecBufSamples), 0));
      const auto frames = mic.Feed(micsignals::ToPcm(x));
      for (size_t k = 16; k < frames.size(); ++k) {
        ++buffers;
        if (frames[k].note == 0) continue;
        ++named;
        where += " " + std::to_string(talkers) + " talkers, crowd " + std::to_string(crowd) + ": note " +
                 std::to_string(frames[k].note) + " at buffer " + std::to_string(k) + ";";
      }
    }
  EXPECT_LE(named, 2) << "of " << buffers << ":" << where;
}

// Talkers in a crowd: each voice a series of its own on a gliding pitch. A
// frame holding clear partials of two series is no note, and a crowd's
// babble is named on one frame in six at most (a talker alone on a vowel
// now and then is a voice like any other), where it was one in four; a
// voice with the crowd 10 dB under it is still named on three frames in
// four.
TEST(PitchDetection, TalkersInACrowdAreNoNote) {
  const int length = 11025 * 4;
  TPitchDetector p;
  auto notesOf = [&](const std::vector<double>& x) { return FrameNotes(p, x); };
  // Two voices at about the same level, a little over a fourth apart (no
  // interval of a chord), each steady: the lower alone is named.
  for (double low : {45.2, 50.2, 55.2}) {
    const auto a = micsignals::SungTone(low, length, 3000.0, 20.0, 35.0, 1);
    const auto b = micsignals::SungTone(low + 5.4, length, 2600.0, 20.0, 35.0, 2);
    std::vector<double> both(a.size()), alone(a.size());
    for (size_t i = 0; i < both.size(); ++i) {
      both[i] = double(a[i]) + double(b[i]);
      alone[i] = a[i];
    }
    const auto named = notesOf(both);
    const auto single = notesOf(alone);
    for (size_t k = 1; k + 1 < named.size(); ++k) {
      EXPECT_EQ(named[k], 0) << "voices on " << low << " and " << low + 5.4 << ", frame " << k;
      EXPECT_EQ(single[k], int(std::lround(low))) << "voice on " << low << " alone, frame " << k;
    }
  }
  int frames = 0, notes = 0;
  for (int talkers : {6, 12})
    for (double db : {-30.0, -20.0})
      for (unsigned seed : {1u, 2u}) {
        auto x = micsignals::Babble(length, talkers, seed * 50 + unsigned(talkers));
        for (double& v : x) v *= micsignals::DbToAmp(db);
        for (int note : notesOf(x)) {
          ++frames;
          notes += note != 0;
        }
      }
  EXPECT_LE(notes * 6, frames) << notes << " of " << frames << " frames of babble named";
  int voiced = 0, right = 0;
  for (int voice : {48, 55, 62, 69}) {
    const auto sung = micsignals::SungTone(voice, length, micsignals::DbToAmp(-24.0), 25.0, 30.0, unsigned(voice));
    const auto babble = micsignals::Babble(length, 6, unsigned(voice));
    std::vector<double> x(sung.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = sung[i] + micsignals::DbToAmp(-34.0) * babble[i];
    const auto named = notesOf(x);
    for (size_t k = 1; k + 1 < named.size(); ++k) {
      ++voiced;
      right += named[k] == voice;
    }
  }
  EXPECT_GE(right * 4, voiced * 3) << right << " of " << voiced;
}

// Two layers of one sound a little apart, as a choir patch's two samples
// swell in some 65 cents apart, each with its partials clear of the
// other's from the third or fourth up: one source, named at the note
// between them. Two voices a whole tone apart are still two sources.
TEST(PitchDetection, TwoLayersUnderASemitoneApartAreOneNote) {
  const int length = 11025 * 2;
  TPitchDetector p;
  for (double note : {45.0, 52.0, 59.0, 64.0}) {
    const auto a = micsignals::SungTone(note - 0.3, length, 3000.0, 0.0, 35.0, 1);
    const auto b = micsignals::SungTone(note + 0.35, length, 2600.0, 0.0, 35.0, 2);
    const auto c = micsignals::SungTone(note + 2.0, length, 2600.0, 0.0, 35.0, 2);
    std::vector<double> layers(a.size()), voices(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      layers[i] = double(a[i]) + double(b[i]);
      voices[i] = double(a[i]) + double(c[i]);
    }
    p.ClearToneFilter();
    const auto named = FrameNotes(p, layers);
    p.ClearToneFilter();
    const auto apart = FrameNotes(p, voices);
    for (size_t k = 1; k + 1 < named.size(); ++k) {
      EXPECT_EQ(named[k], int(note)) << "layers around " << note << ", frame " << k;
      EXPECT_EQ(apart[k], 0) << "voices on " << note - 0.3 << " and " << note + 2.0 << ", frame " << k;
    }
  }
}

TEST(PitchDetection, ReportedCentsFollowTheDetune) {
  TPitchDetector p;
  p.SetAnalysisSize(true, kPitchRatios[kDefaultPitchLevel]);
  TRecordedMicEvents ev;
  for (double detune : {-40.0, -20.0, 0.0, 20.0, 40.0}) {
    const auto sig = MakeTone(TWave::Sine, MidiToHz(69 + detune / 100.0), 4096, 12000.0, 0.0);
    int cents = 0;
    double f = 0;
    ASSERT_EQ(p.GetMidiTone(sig.data(), cents, f, ev), 69) << detune;
    EXPECT_NEAR(cents, detune, 4.0);
  }
}

// A trained singer's vibrato swings up to a semitone each way, 5.5 times a
// second: within a frame each partial is spread over its swing, loudest
// near the extremes, the h-th h times as wide. The note heard is the
// vibrato's centre, on every frame wherever the vibrato is in it (frames
// taken an eighth of a vibrato cycle further on each time), at both frame
// sizes, from low to high voices.
TEST(PitchDetection, WideVibratoIsNamedAtItsCentre) {
  for (bool hr : {false, true}) {
    TPitchDetector p;
    p.SetAnalysisSize(hr, kPitchRatios[kDefaultPitchLevel]);
    const int n = p.FrameSize(), step = n + 11025 / 44;  // 1/8 of a 5.5 Hz cycle further each frame
    for (double vibrato : {50.0, 70.0, 100.0})
      for (int note : {45, 52, 60, 67, 74}) {
        const auto t = micsignals::SungTone(note, n + 12 * step, 8000.0, vibrato, 25.0, unsigned(note));
        const auto notes = FrameNotes(p, std::vector<double>(t.begin(), t.end()), step);
        // The first frame holds the tone's onset.
        const auto right = std::count(notes.begin() + 1, notes.end(), note);
        EXPECT_GE(right, long(notes.size()) - 2) << "note " << note << " vibrato +-" << vibrato << " hr " << hr;
      }
  }
}

// What Vibrato takes for one: partials that move together and turn back.
// A held tone barely swings; a vibrato's centre is its note wherever the
// frame falls, at a singer's slow and fast rates; a glide of a whole tone
// across the frame, its partials moving together one way, is no vibrato.
TEST(PitchDetection, VibratoIsPartialsMovingTogetherAndTurningBack) {
  TPitchDetector p;
  const int n = p.FrameSize();
  const double binHz = 11025.0 / n;
  // A harmonic tone (six partials, 1/h) whose pitch in cents from `hz` at
  // sample i is cents(i).
  auto tone = [&](double hz, auto cents, unsigned seed) {
    std::vector<double> x(static_cast<size_t>(n));
    double phase = 0.0;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (int i = 0; i < n; ++i) {
      phase += 2.0 * std::numbers::pi * hz * std::exp2(cents(i) / 1200.0) / 11025.0;
      double v = 0.0;
      for (int h = 1; h <= 6; ++h) v += 3000.0 / h * std::sin(h * phase);
      x[static_cast<size_t>(i)] = v + noise(rng);
    }
    return x;
  };
  auto vibrato = [](double width, double rate, double startPhase) {
    return [=](int i) { return width * std::sin(2.0 * std::numbers::pi * rate * i / 11025.0 + startPhase); };
  };
  auto measure = [&](const std::vector<double>& x, double hz) {
    const auto pcm = micsignals::ToPcm(x);
    p.AnalyseFrame(pcm.data());
    return p.Vibrato(hz / binHz);
  };
  const double a4 = 440.0, b3 = MidiToHz(59);
  const auto held = measure(tone(
                                a4, [](int) { return 0.0; }, 1),
                            a4);
  EXPECT_LT(held.swing, 10.0);
  EXPECT_NEAR(1200.0 * std::log2(held.centre * binHz / a4), 0.0, 1.0);
  // A slow vibrato (5 a second) is seen for less than a cycle, a fast one
  // (7) for more.
  for (double rate : {5.0, 5.5, 7.0})
    for (double startPhase : {0.0, 1.6, 3.1, 4.7}) {
      const auto v = measure(tone(b3, vibrato(100.0, rate, startPhase), 2), b3);
      EXPECT_GE(v.swing, 100.0) << rate << " " << startPhase;
      EXPECT_NEAR(1200.0 * std::log2(v.centre * binHz / b3), 0.0, 30.0) << rate << " " << startPhase;
    }
  EXPECT_EQ(measure(tone(
                        a4, [&](int i) { return -100.0 + 200.0 * i / n; }, 3),
                    a4)
                .swing,
            0.0);
}

// Mains hum (50 or 60 Hz with its harmonics, steady) is no note, however
// loud, at either frame size; nor is a tone below the lowest note the
// exercises and the tuner use. A voice 10 dB under the hum is named as if
// the hum were not there.
TEST(PitchDetection, HumIsNoNoteAndAVoiceOverItIsNamed) {
  const int n = 11025 * 2;
  for (bool highResolution : {false, true}) {
    TPitchDetector p;
    p.SetAnalysisSize(highResolution, kPitchRatios[kDefaultPitchLevel]);
    auto notesOf = [&](const std::vector<double>& x) { return FrameNotes(p, x, p.FrameSize() / 2); };
    for (double mains : {50.0, 60.0}) {
      const auto hum = micsignals::Hum(mains, n, 3);
      for (double db : {-40.0, -20.0, -6.0}) {
        std::vector<double> x(hum);
        for (double& v : x) v *= micsignals::DbToAmp(db);
        for (int note : notesOf(x))
          EXPECT_EQ(note, 0) << mains << " Hz hum at " << db << " dBFS, hr " << highResolution;
      }
      // A voice whose partials come near the hum's lines (D3: 147 Hz, the
      // hum's third 150 Hz) loses a frame now and then; no frame names a
      // wrong note.
      int frames = 0, right = 0;
      for (int voice : {50, 57, 64, 71}) {
        const auto sung = micsignals::SungTone(voice, n, micsignals::DbToAmp(-30.0), 25.0, 30.0, unsigned(voice));
        std::vector<double> x(hum);
        for (size_t i = 0; i < x.size(); ++i) x[i] = x[i] * micsignals::DbToAmp(-20.0) + sung[i];
        const auto notes = notesOf(x);
        // Steady frames: after the voice's swell, before its fade.
        for (size_t k = 1; k + 1 < notes.size(); ++k) {
          ++frames;
          right += notes[k] == voice;
          EXPECT_TRUE(notes[k] == voice || notes[k] == 0)
              << "voice " << voice << " under a " << mains << " Hz hum named " << notes[k] << ", hr " << highResolution;
        }
      }
      EXPECT_GE(right, frames * 9 / 10) << mains << " Hz hum, hr " << highResolution;
    }
    // G1 (49 Hz) and B1 (61.7 Hz), clear and loud: below the lowest note.
    for (int low : {31, 35}) {
      const auto t = MakeTone(TWave::Sine, MidiToHz(low), n, 12000.0, 0.0);
      for (int note : notesOf(std::vector<double>(t.begin(), t.end())))
        EXPECT_EQ(note, 0) << "tone " << low << ", hr " << highResolution;
    }
    // The lowest note itself is named.
    const auto c2 = MakeTone(TWave::Sawtooth, MidiToHz(kLowestMicNote), n, 12000.0, 0.0);
    for (int note : notesOf(std::vector<double>(c2.begin(), c2.end()))) EXPECT_EQ(note, kLowestMicNote);
  }
}

// The threshold follows the input: the same tone is named at any gain, and
// the same tone in noise loses its note only at the levels that ask for a
// clearer tone than it is.
TEST(PitchDetection, ThresholdIsRelativeToTheInput) {
  TRecordedMicEvents ev;
  for (double amp : {30.0, 300.0, 3000.0, 30000.0}) {
    TPitchDetector p;
    const auto tone = MakeTone(TWave::Sawtooth, 440.0, 2048, amp, 0.0);
    int cents = 0;
    double f = 0;
    for (double ratio : kPitchRatios) {
      p.SetPitchThreshold(ratio);
      EXPECT_EQ(p.GetMidiTone(tone.data(), cents, f, ev), 69) << "peak " << amp << ", ratio " << ratio;
    }
  }
  // A sine in white noise of nearly its own power: clear enough for the
  // lowest level, not for the highest.
  TPitchDetector p;
  const auto buried = MakeTone(TWave::Sine, 440.0, 2048, 3000.0, 1.0, 4);
  int cents = 0;
  double f = 0;
  p.SetPitchThreshold(kPitchRatios.front());
  EXPECT_EQ(p.GetMidiTone(buried.data(), cents, f, ev), 69);
  const double salience = p.LastSalience();
  p.SetPitchThreshold(kPitchRatios.back());
  EXPECT_EQ(p.GetMidiTone(buried.data(), cents, f, ev), 0) << "salience " << salience;
}

// ---------------------------------------------------------------------------

// Clap detection on blocks of 128 samples, clocked by their samples.
struct TClapFixture : ::testing::Test {
  TClapDetector d;
  TRecordedMicEvents ev;
  int64_t fed = 0;
  void SetUp() override {
    d.SetThreshold(kClapRatios[kDefaultClapLevel]);
    d.Open();
    d.StartSampling();
  }
  // tell(end): before each block, with the sample its block ends at (what
  // the sequencer hands over before it is due: clicks, the program's notes).
  // A mechanical metronome of this seed, tempo and room, claps on its
  // off-beats: every clap found, no tick taken for one.
  void ExpectEveryClapAndNoTick(int seed, int bpm, double rt60);
  using TTell = std::function<void(int64_t)>;
  void Feed(const std::vector<double>& x, const TTell& tell = {}) {
    std::vector<int16_t> s(x.size());
    for (size_t i = 0; i < x.size(); ++i) s[i] = int16_t(std::clamp(std::lround(x[i]), -32768L, 32767L));
    for (size_t i = 0; i + 128 <= s.size(); i += 128) {
      if (tell) tell(int64_t(i) + 128);
      fed += 128;
      d.FindClap(s.data() + i, int((fed / 128 - 1) % 16), std::llround(fed * 1000.0 / 11025), ev);
    }
  }
  // x fed to the detector opened afresh, its clock from zero.
  void FeedAfresh(const std::vector<double>& x, const TTell& tell = {}) {
    fed = 0;
    SetUp();
    ev.claps.clear();
    Feed(x, tell);
  }
  // The same, one block at a time: the samples fed when each clap came.
  std::vector<int64_t> FeedAfreshBlockByBlock(const std::vector<double>& x) {
    fed = 0;
    SetUp();
    ev.claps.clear();
    std::vector<int64_t> reportedAt;
    for (size_t b = 0; b + 1 <= x.size() / 128; ++b) {
      Feed(std::vector<double>(x.begin() + long(128 * b), x.begin() + long(128 * (b + 1))));
      while (reportedAt.size() < ev.claps.size()) reportedAt.push_back(fed);
    }
    return reportedAt;
  }
  static std::vector<double> Room(int n, double rms, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, rms);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x) v = g(rng);
    return x;
  }
  // A clap (noise rising in 2 ms, dying in 15 ms) at sample `at`; its onset in ms.
  static double AddClap(std::vector<double>& x, int at, double peak, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int i = 0; i < 1100 && at + i < int(x.size()); ++i) {
      const double t = i / 11025.0;
      x[size_t(at + i)] += peak / 3.0 * std::min(1.0, t / 0.002) * std::exp(-t / 0.015) * g(rng);
    }
    return at * 1000.0 / 11025;
  }
  // A piano played (notes and chords, PianoPlaying) at `level` in a quiet
  // room; the strikes' samples in `strikes`.
  static std::vector<double> PianoInRoom(int n, double level, unsigned seed, std::vector<int>& strikes) {
    const auto piano = micsignals::PianoPlaying(n, 50, 76, seed, strikes);
    auto x = Room(n, 10.0, seed + 1);
    for (size_t i = 0; i < x.size(); ++i) x[i] += level * piano[i];
    return x;
  }
  // x through a second-order section (RBJ): low pass, high pass or band
  // pass at f0.
  enum class TPass { Low, High, Band };
  static void Section(std::vector<double>& x, TPass pass, double f0, double q) {
    const double w = 2.0 * 3.141592653589793 * f0 / 11025.0, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    if (pass == TPass::Low) b0 = b2 = (1 - c) / 2, b1 = 1 - c;
    if (pass == TPass::High) b0 = b2 = (1 + c) / 2, b1 = -(1 + c);
    if (pass == TPass::Band) b0 = alpha, b1 = 0, b2 = -alpha;
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
      x2 = x1, x1 = v, y2 = y1, y1 = y, v = y;
    }
  }
  // A quiet room's noise (seed) added to x.
  static void WithRoomNoise(std::vector<double>& x, unsigned seed) {
    const auto room = Room(int(x.size()), 10.0, seed);
    for (size_t i = 0; i < x.size(); ++i) x[i] += room[i];
  }
  // x as heard in a room of 0.45 s (its shape's reflections and tail, seed)
  // with a quiet room's noise (seed + 1).
  static void InTheRoom(std::vector<double>& x, unsigned seed) {
    x = micsignals::Convolve(x, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.45, seed));
    WithRoomNoise(x, seed + 1);
  }
  // A voice (high or low, seed) counting `words` beats `beat` samples apart
  // from sample `first` on, scaled by `gain`; the beats' samples in `beats`.
  static std::vector<double> CountingVoice(int first, int beat, int words, bool high, unsigned seed, double gain,
                                           std::vector<int>& beats) {
    beats.clear();
    for (int b = 0; b < words; ++b) beats.push_back(first + b * beat);
    auto x = micsignals::CountingVoice(first + beat * (words + 1), beats, high, seed);
    for (double& v : x) v *= gain;
    return x;
  }
  // Claps (ClapShape, seed) at `peakDb` dBFS peak, 0.3 to 0.8 s apart over
  // 12 s, among six talkers (Babble, seed + 1) 10 dB under the claps' first
  // 10 ms RMS; the claps' onsets (ms) in `onsets`.
  static std::vector<double> ClapsAmongTalkers(unsigned seed, double peakDb, std::vector<double>& onsets) {
    std::mt19937 rng(seed);
    double clapRms = 0.0;
    auto x = ClapsOverTwelveSeconds(rng, peakDb, onsets, clapRms);
    const auto talkers = micsignals::Babble(int(x.size()), 6, seed + 1);
    const double level = clapRms / std::pow(10.0, 10.0 / 20.0);
    for (size_t i = 0; i < x.size(); ++i) x[i] += talkers[i] * level;
    return x;
  }
  // The same claps under a sung tone (SungTone, its vibrato and breath; a
  // note from 45 to 71 by seed) or, `line`, a sung line (SungLine, from 5
  // under that note to 7 over it) from 200 ms on, its RMS `underDb` under
  // the claps' peak.
  static std::vector<double> ClapsUnderSinging(unsigned seed, double peakDb, double underDb, bool line,
                                               std::vector<double>& onsets) {
    std::mt19937 rng(seed);
    double clapRms = 0.0;
    auto x = ClapsOverTwelveSeconds(rng, peakDb, onsets, clapRms);
    const int start = 11025 / 5, length = int(x.size()) - start, note = 45 + int(seed * 7 % 27);
    std::vector<double> voice;
    int from = 0;  // where its RMS is measured from (a tone's held part)
    if (line) {
      voice = micsignals::SungLine(length, note - 5, note + 7, seed);
    } else {
      const auto tone = micsignals::SungTone(note, length, 10000.0, 25.0, 30.0, seed);
      voice.assign(tone.begin(), tone.end());
      from = micsignals::HeldStart();
    }
    double power = 0.0;
    for (int i = from; i < length; ++i) power += voice[size_t(i)] * voice[size_t(i)];
    const double gain = micsignals::DbToAmp(peakDb - underDb) / std::sqrt(power / double(length - from));
    for (int i = 0; i < length; ++i) x[size_t(start + i)] += gain * voice[size_t(i)];
    return x;
  }
  // Claps (ClapShape, rng) at `peakDb` dBFS peak, 0.3 to 0.8 s apart over
  // 12 s; their onsets (ms) in `onsets`, the RMS of their first 10 ms in
  // `clapRms`.
  static std::vector<double> ClapsOverTwelveSeconds(std::mt19937& rng, double peakDb, std::vector<double>& onsets,
                                                    double& clapRms) {
    std::uniform_int_distribution<int> gap(11025 * 3 / 10, 11025 * 8 / 10);
    const int n = 11025 * 12;
    const double peak = micsignals::DbToAmp(peakDb);
    std::vector<double> x(size_t(n), 0.0);
    onsets.clear();
    double power = 0.0;
    int counted = 0;
    for (int at = 11025 * 7 / 10; at + 11025 / 10 < n; at += gap(rng)) {
      const auto clap = micsignals::ClapShape(rng);
      for (size_t i = 0; i < clap.size(); ++i) x[size_t(at) + i] += peak * clap[i];
      for (size_t i = 0; i < size_t(11025 / 100); ++i) power += peak * clap[i] * peak * clap[i];
      counted += 11025 / 100;
      onsets.push_back(at * 1000.0 / 11025);
    }
    clapRms = std::sqrt(power / counted);
    return x;
  }
  // A sung line (notes 55 to 67, SungLine) from 200 ms on, its RMS `underDb`
  // under a clap's peak of 12000, in a live room (RT60 0.9 s) with a quiet
  // room's noise.
  static std::vector<double> SungLineInALiveRoom(int n, double underDb, unsigned seed) {
    const int start = 2205;
    const auto line = micsignals::SungLine(n - start, 55, 67, seed);
    double power = 0.0;
    for (double v : line) power += v * v;
    const double gain = 12000.0 * std::pow(10.0, -underDb / 20.0) / std::sqrt(power / double(line.size()));
    std::vector<double> sung(size_t(n), 0.0);
    for (size_t i = 0; i < line.size(); ++i) sung[i + start] = gain * line[i];
    sung = micsignals::Convolve(sung, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.9, seed + 1));
    auto x = Room(n, 10.0, seed + 2);
    for (size_t i = 0; i < x.size(); ++i) x[i] += sung[i];
    return x;
  }
  // 13 claps at a peak of 12000, 120 to 700 ms apart from 1 s on, added to x
  // through the live room's shape; their onsets (ms).
  static std::vector<double> AddClapsInALiveRoom(std::vector<double>& x, unsigned seed) {
    std::vector<double> claps(x.size(), 0.0), onsets;
    int at = 11025;
    for (int gapMs : {450, 120, 700, 300, 180, 550, 250, 400, 130, 600, 350, 220, 500}) {
      onsets.push_back(AddClap(claps, at, 12000.0, seed * 100 + unsigned(at)));
      at += gapMs * 11025 / 1000;
    }
    claps = micsignals::Convolve(claps, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.9, seed + 3));
    for (size_t i = 0; i < x.size(); ++i) x[i] += claps[i];
    return onsets;
  }
  // A loud sung line in a live room with claps over it (see
  // AddClapsInALiveRoom): the line alone is no clap; with the claps, every
  // clap reported is one of them, and at least `found` of the 13 are.
  struct TLoudLine {
    double underDb;
    unsigned seed;
    size_t found;
  };
  void ExpectClapsOverALoudSungLine(const TLoudLine& c) {
    const int n = 11025 * 8;
    const std::string what = std::to_string(int(c.underDb)) + " dB under, seed " + std::to_string(c.seed);
    auto x = SungLineInALiveRoom(n, c.underDb, c.seed);
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << what << ": " << ev.claps.size() << " claps on the sung line alone";
    const auto onsets = AddClapsInALiveRoom(x, c.seed);
    FeedAfresh(x);
    size_t found = 0;
    for (int32_t clap : ev.claps) {
      const bool placed =
          std::any_of(onsets.begin(), onsets.end(), [&](double o) { return std::abs(clap - o) <= 6.0; });
      EXPECT_TRUE(placed) << what << ": a clap reported at " << clap << " ms where none was";
      found += placed;
    }
    EXPECT_GE(found, c.found) << what << ": " << ::testing::PrintToString(ev.claps) << " for "
                              << ::testing::PrintToString(onsets);
  }
  // The claps reported are those at `onsets` (ms), each within `tolerance`.
  void ExpectClapsAt(const std::vector<double>& onsets, double tolerance, const std::string& what) {
    ASSERT_EQ(ev.claps.size(), onsets.size())
        << what << ": " << ::testing::PrintToString(ev.claps) << " for " << ::testing::PrintToString(onsets);
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], tolerance) << what << ", clap " << k;
  }
};

TEST_F(TClapFixture, TheFirstHalfBlocksOnlyLearnTheBackground) {
  // A loud start (the microphone switched on during a sound) is no clap.
  auto x = Room(11025, 100.0, 1);
  AddClap(x, 0, 20000.0, 2);
  Feed(x);
  EXPECT_TRUE(ev.claps.empty());
}

// Claps at any level in a quiet room and in a noisy one: each reported once,
// at its onset.
TEST_F(TClapFixture, ClapsAreReportedOnceAtTheirOnset) {
  for (double room : {10.0, 1000.0}) {
    for (double peak : {1000.0, 30000.0}) {
      if (peak < room * 10) continue;
      SetUp();
      ev.claps.clear();
      auto x = Room(11025 * 2, room, 3);
      std::vector<double> onsets;
      for (int k = 0; k < 4; ++k) onsets.push_back(AddClap(x, 3000 + 4000 * k + 37 * k, peak, 4 + k));
      const int64_t before = fed;
      Feed(x);
      ASSERT_EQ(ev.claps.size(), onsets.size()) << "room " << room << ", peak " << peak;
      for (size_t k = 0; k < onsets.size(); ++k)
        EXPECT_NEAR(ev.claps[k] - before * 1000.0 / 11025, onsets[k], 3.0) << "room " << room << ", peak " << peak;
    }
  }
}

// A held tone starting (a sung note, a drone) is no clap; the detector
// follows it as its new background and claps over it are heard.
TEST_F(TClapFixture, AToneIsBackgroundAndClapsOverItAreHeard) {
  const int n = 11025 * 3;
  auto x = Room(n, 20.0, 5);
  const auto tone = MakeTone(TWave::Sawtooth, 220.0, n - 5000, 3000.0, 0.0);
  for (size_t i = 0; i < tone.size(); ++i) x[i + 5000] += tone[i] * std::min(1.0, i / 660.0);  // 60 ms swell
  const double first = AddClap(x, 15000, 12000.0, 6);
  const double second = AddClap(x, 22000, 12000.0, 7);
  Feed(x);
  ASSERT_EQ(ev.claps.size(), 2u);
  EXPECT_NEAR(ev.claps[0], first, 3.0);
  EXPECT_NEAR(ev.claps[1], second, 3.0);
}

// Sounds that hold no clap: steady tones whose period falls unevenly into
// the half blocks (their power there swings by tens of dB every few half
// blocks), a sung line (notes changing, vibrato, breaths) and babble. A
// steady tone makes no clap; a sung line or babble now and then one at most
// (tools/mic-figures measures how often); claps at the steady tone's own
// level are all heard on time.
// High organ-like tones alone, 5 s at -20 dBFS over a quiet room: their
// partials rise in a few of the band's bins thousands of times over those
// bins' background. No bin counts for more than ten times it (and the few
// that rose most not at all), so a few bins make no clap.
TEST_F(TClapFixture, HighOrganTonesAloneAreNoClaps) {
  const int total = 11025 * 5, start = 11025 / 5;
  const auto noise = micsignals::WhiteNoise(total, 3);
  for (int note = 82; note <= 84; ++note) {
    std::vector<double> x(size_t(total), 0.0);
    for (size_t i = 0; i < x.size(); ++i) x[i] = noise[i] * micsignals::DbToAmp(-70.0);
    const auto tone = micsignals::OrganTone(note, total - start);
    for (size_t i = 0; i < tone.size(); ++i)  // swelling in 30 ms
      x[i + size_t(start)] += tone[i] * micsignals::DbToAmp(-20.0) * std::min(1.0, double(i) / (0.03 * 11025));
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << "note " << note << ": " << ::testing::PrintToString(ev.claps);
  }
}

TEST_F(TClapFixture, TonesSungLinesAndBabbleAreNoClapsAndClapsUnderThemAreHeard) {
  const int n = 11025 * 4;
  struct TSound {
    const char* what;
    std::vector<double> x;
    size_t most = 0;  // claps allowed in 4 s
  };
  auto tone = [n](TWave w, int note) {
    const auto t = MakeTone(w, MidiToHz(note), n, 10000.0, 0.0);
    return std::vector<double>(t.begin(), t.end());
  };
  const TSound sounds[] = {{"sine at 185 Hz", tone(TWave::Sine, 54)},
                           {"sawtooth at 196 Hz", tone(TWave::Sawtooth, 55)},
                           {"organ-like tone", micsignals::OrganTone(57, n)},
                           {"sung line", micsignals::SungLine(n, 45, 57, 4), 1},
                           {"babble of six talkers", micsignals::Babble(n, 6, 5), 2}};
  for (const TSound& sound : sounds) {
    double power = 0.0;
    for (double v : sound.x) power += v * v;
    const double gain = micsignals::DbToAmp(-20.0) / std::sqrt(power / n);
    auto x = Room(n + 4000, 10.0, 11);
    for (size_t i = 0; i < sound.x.size(); ++i)  // swelling in 30 ms
      x[i + 4000] += sound.x[i] * gain * std::min(1.0, double(i) / 330.0);
    SetUp();
    ev.claps.clear();
    Feed(x);
    EXPECT_LE(ev.claps.size(), sound.most) << sound.what;
  }
  // Claps at the sawtooth's level: a clap's first 10 ms as loud as the tone.
  auto x = Room(n + 4000, 10.0, 12);
  const auto saw = tone(TWave::Sawtooth, 55);
  double power = 0.0;
  for (double v : saw) power += v * v;
  for (size_t i = 0; i < saw.size(); ++i)
    x[i + 4000] += saw[i] * 3000.0 / std::sqrt(power / n) * std::min(1.0, double(i) / 330.0);
  std::vector<double> onsets;
  for (int k = 0; k < 6; ++k) onsets.push_back(AddClap(x, 9000 + 5500 * k + 61 * k, 12000.0, 20 + unsigned(k)));
  SetUp();
  ev.claps.clear();
  const double before = fed * 1000.0 / 11025;
  Feed(x);
  ASSERT_EQ(ev.claps.size(), onsets.size());
  for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k] - before, onsets[k], 3.0) << "clap " << k;
}

TEST_F(TClapFixture, ClapTimesWithinABlock) {
  EXPECT_EQ(d.ClapTime(10000, 0), 10000 - 9);
  EXPECT_EQ(d.ClapTime(10000, 1), 10000 - 3);
  EXPECT_EQ(TClapDetector::SampleTime(10000, 127), 10000);
  EXPECT_EQ(TClapDetector::SampleTime(10000, 0), 10000 - 12);
  EXPECT_EQ(TClapDetector::SampleTime(10000, -64), 10000 - 17);
}

TEST_F(TClapFixture, LevelMessagesOnBlocksZeroAndEight) {
  std::vector<int16_t> quiet(128, 0);
  for (int b = 0; b < 16; ++b) d.FindClap(quiet.data(), b, 0, ev);
  ASSERT_EQ(ev.levels.size(), 2u);
  EXPECT_EQ(ev.levels[0], std::make_pair(0, 1));  // Round(12 log2 26 - 55)
  EXPECT_EQ(ev.levels[1], std::make_pair(0, 1));
}

// The measure the microphone assistant reads: the weakest clap and the
// strongest other sound since it was reset.
TEST_F(TClapFixture, MeasureKeepsTheWeakestClapAndTheStrongestOtherSound) {
  d.ResetMeasure();
  auto x = Room(11025 * 2, 50.0, 8);
  AddClap(x, 4000, 20000.0, 9);
  AddClap(x, 12000, 1000.0, 10);
  Feed(x);
  ASSERT_EQ(d.MeasuredClaps(), 2);
  EXPECT_GT(d.WeakestClap(), d.Threshold());
  EXPECT_LT(d.WeakestClap(), 10.0);
  EXPECT_GT(d.StrongestNonClap(), 0.0);
  EXPECT_LT(d.StrongestNonClap(), d.Threshold());
}

}  // namespace

// A held sung tone starting from digital silence (a microphone path that
// delivers nothing until the singer starts) with claps 12 dB over it, as a
// fresh user's settings meet it: whenever the tone starts against the half
// blocks and the background's learning, each clap is found once, on time,
// and the tone's start is no clap.
TEST_F(TClapFixture, ClapsUnderAToneStartingFromSilenceAtAnyMoment) {
  std::vector<double> onsets;
  const auto claps = micsignals::ClapTrack(4, 9, onsets);
  const double peak = micsignals::DbToAmp(-24.0);
  const auto track = micsignals::ClapsOverTone(claps, peak, micsignals::SungTone(52, int(claps.size()), peak / 4.0));
  for (int lead = 0; lead < 2400; lead += 29) {
    std::vector<double> x(size_t(lead), 0.0);
    x.insert(x.end(), track.begin(), track.end());
    x.resize(x.size() + 4000, 0.0);
    FeedAfresh(x);
    const double start = lead * 1000.0 / 11025;
    ASSERT_EQ(ev.claps.size(), onsets.size()) << "tone from sample " << lead;
    for (size_t i = 0; i < onsets.size(); ++i)
      EXPECT_NEAR(ev.claps[i] - start, onsets[i], 10.0) << "tone from sample " << lead << ", clap " << i;
  }
}

// The first moments after the microphone starts: once the background is
// learnt (46 ms), a clap is found, in a quiet room and over a held tone that
// was already sounding when the microphone started.
TEST_F(TClapFixture, AClapSoonAfterTheMicrophoneStartsIsFound) {
  struct TCase {
    const char* what;
    double clapMs;
    bool tone;
  } cases[] = {{"quiet room, 50 ms", 50, false}, {"quiet room, 80 ms", 80, false}, {"quiet room, 120 ms", 120, false},
               {"held tone, 60 ms", 60, true},   {"held tone, 100 ms", 100, true}, {"held tone, 140 ms", 140, true}};
  for (const TCase& c : cases) {
    const int n = 11025;
    auto x = Room(n, 20.0, 31);
    if (c.tone) {
      // Past its swell: held from before the start.
      const auto tone = micsignals::SungTone(57, 2 * n, 1000.0, 25.0, 30.0, 3);
      for (int i = 0; i < n; ++i) x[size_t(i)] += tone[size_t(i + n / 2)];
    }
    const double onset = AddClap(x, int(c.clapMs * 11025 / 1000), 12000.0, 32);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), 1u) << c.what;
    EXPECT_NEAR(ev.claps[0], onset, 3.0) << c.what;
  }
}

// A clap soon after a sound rises (a sung tone starting from silence,
// swelling for 60 ms, its vibrato not yet known): the detector settles on
// the new sound, but a clap's sudden rise out of it, louder than the tone,
// is still found once the swell is over.
TEST_F(TClapFixture, AClapRightAfterASoundRisesIsFound) {
  for (double afterMs : {90.0, 110.0, 150.0}) {
    for (int note : {45, 57, 64}) {
      const int n = 11025 * 2, start = 5000;
      auto x = Room(n, 10.0, 33);
      const auto tone = micsignals::SungTone(note, n - start, 3000.0, 25.0, 30.0, unsigned(note));
      for (size_t i = 0; i < tone.size(); ++i) x[i + start] += tone[i];
      const double onset = AddClap(x, start + int(afterMs * 11025 / 1000), 24000.0, 34);
      FeedAfresh(x);
      ASSERT_EQ(ev.claps.size(), 1u) << "clap " << afterMs << " ms after the tone rises, note " << note;
      EXPECT_NEAR(ev.claps[0], onset, 3.0) << "clap " << afterMs << " ms after the tone rises, note " << note;
    }
  }
}

// A sung tone near 172 Hz (the half blocks' own rate, and its octaves) beats
// slowly against the half blocks: in one window its power swings by 25 dB
// over longer than the recent half blocks hold. Claps 12 dB over it are each
// found once, on time.
TEST_F(TClapFixture, ClapsUnderAToneBeatingSlowlyAgainstTheHalfBlocksAreFound) {
  std::vector<double> onsets;
  const auto claps = micsignals::ClapTrack(4, 9, onsets);
  const double peak = micsignals::DbToAmp(-24.0);
  for (int note : {41, 53, 65}) {
    const auto tone = micsignals::SungTone(note, int(claps.size()), peak / 4.0, 25.0, 30.0, unsigned(note));
    const auto x = micsignals::ClapsOverTone(claps, peak, tone);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << "note " << note;
    for (size_t i = 0; i < onsets.size(); ++i)
      EXPECT_NEAR(ev.claps[i], onsets[i], 10.0) << "note " << note << ", clap " << i;
  }
}

// Claps as students clap them, one right after another (sixteenths at 150
// bpm are 100 ms apart) and soft claps right after loud ones (an accented
// rhythm): each is found once, at its onset, whatever came just before.
TEST_F(TClapFixture, ClapsCloseTogetherAndSoftAfterLoudAreEachFound) {
  struct TCase {
    const char* what;
    int gapMs;
    double softDb;  // every second clap this much under the others
  } cases[] = {{"100 ms apart", 100, 0.0},
               {"130 ms apart", 130, 0.0},
               {"170 ms apart", 170, 0.0},
               {"10 dB under, 150 ms after a loud one", 150, -10.0},
               {"10 dB under, 200 ms after a loud one", 200, -10.0}};
  for (const TCase& c : cases) {
    auto x = Room(11025 * 3, 20.0, 40);
    std::vector<double> onsets;
    for (int k = 0; k < 8; ++k) {
      const int at = 3000 + k * c.gapMs * 11025 / 1000 + (k % 3) * 17;
      const double peak = 12000.0 * (k % 2 ? std::pow(10.0, c.softDb / 20.0) : 1.0);
      onsets.push_back(AddClap(x, at, peak, 50 + unsigned(k)));
    }
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << c.what;
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 3.0) << c.what << ", clap " << k;
  }
}

// Accents through a microphone whose gain control raises the gain in quiet
// until the room's noise is loud (about -27 dBFS), pulls it down within
// 2 ms of a loud clap to bring that clap under full scale, holds it 300 ms
// and lets it back up by 60 dB a second: each soft clap after a loud one
// comes in about as loud as the room was before the loud clap, far over the
// room the gain control leaves. Each is found, and measured as a clap,
// whether the pull is as deep as the room's level after a sound has ended
// or shallower.
TEST_F(TClapFixture, SoftClapsAfterLoudOnesThroughAGainControlAreFound) {
  struct TCase {
    const char* what;
    int softMs;     // after the loud clap
    double pullDb;  // how far a loud clap pulls the gain down
  } cases[] = {{"150 ms after, pulled 12 dB", 150, 12.0},
               {"200 ms after, pulled 12 dB", 200, 12.0},
               {"280 ms after, pulled 12 dB", 280, 12.0},
               {"150 ms after, pulled 18 dB", 150, 18.0},
               {"200 ms after, pulled 26 dB", 200, 26.0}};
  for (const TCase& c : cases) {
    // The gain control: `most` in quiet; from 2 ms into each loud clap the
    // gain that brings its peak to 20000, held, then back up. The sound at
    // the microphone: a room whose noise the gain in quiet brings to 1400,
    // and four accents 1.6 s apart (the gain is back up before each), the
    // soft clap 10 dB under the loud one.
    const double pulled = 20000.0 / 4000.0, most = pulled * std::pow(10.0, c.pullDb / 20.0);
    const double up = std::pow(10.0, 60.0 / 20.0 / 11025);
    auto x = Room(11025 * 8, 1400.0 / most, 60);
    std::vector<int> louds;
    std::vector<double> onsets;
    for (int k = 0; k < 4; ++k) {
      const int at = 11025 + k * 11025 * 16 / 10;
      louds.push_back(at);
      onsets.push_back(AddClap(x, at, 4000.0, 61 + unsigned(k)));
      onsets.push_back(AddClap(x, at + c.softMs * 11025 / 1000, 4000.0 / std::sqrt(10.0), 71 + unsigned(k)));
    }
    double gain = most;
    size_t next = 0;
    int held = 0;
    for (int i = 0; i < int(x.size()); ++i) {
      if (next < louds.size() && i == louds[next] + 22) gain = pulled, held = 11025 * 3 / 10, ++next;
      if (held > 0)
        --held;
      else
        gain = std::min(most, gain * up);
      x[size_t(i)] *= gain;
    }
    d.ResetMeasure();
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << c.what;
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 3.0) << c.what << ", clap " << k;
    // The microphone assistant's measure: the soft claps count, and the
    // room the gain control leaves comes nowhere near a clap.
    EXPECT_EQ(d.MeasuredClaps(), int(onsets.size())) << c.what;
    EXPECT_LT(d.StrongestNonClap(), d.Threshold()) << c.what;
  }
}

// Claps in a live room: each clap's reverberation dies away over up to a
// second (reverb as loud as the clap itself, or 6 dB louder far from the
// microphone). Every clap is found once, on time, and no tail is a clap.
TEST_F(TClapFixture, ClapsInAReverberantRoomAreEachFound) {
  for (const auto& [rt60, drr] : {std::pair{0.5, 0.0}, std::pair{1.0, 0.0}, std::pair{1.0, -6.0}}) {
    {
      std::vector<double> claps(size_t(11025 * 4), 0.0), onsets;
      int at = 7000;
      for (int gapMs : {300, 450, 130, 600, 200, 350, 160}) {
        onsets.push_back(AddClap(claps, at, 12000.0, unsigned(at)));
        at += gapMs * 11025 / 1000;
      }
      auto x = micsignals::Convolve(claps, micsignals::RoomResponse(rt60, drr, 60));
      const auto room = Room(int(x.size()), 20.0, 61);
      for (size_t i = 0; i < x.size(); ++i) x[i] += room[i];
      FeedAfresh(x);
      ASSERT_EQ(ev.claps.size(), onsets.size()) << "RT60 " << rt60 << " s, reverb " << -drr << " dB over the clap";
      for (size_t k = 0; k < onsets.size(); ++k)
        EXPECT_NEAR(ev.claps[k], onsets[k], 6.0) << "RT60 " << rt60 << ", reverb " << -drr << " dB, clap " << k;
    }
  }
}

// With no voice about (no tonal sound lately), nothing waits on a word
// after a clap: it reaches the exercise as soon as it is known, so that one
// on a short last note is in before the answer is graded. Each clap is
// reported within `within` samples fed after its onset: in a quiet room and
// a noisy one once it has died away (four blocks), in a live room once its
// sound has fallen on (eight).
// A Bluetooth headset's microphone: claps loudest near 1 kHz (their palms'
// air pocket) in a small room, heard through the band of a narrow-band
// call (300 to 3,400 Hz, steep at both ends): their tails fall 40 dB over
// the detector's band, yet ring in no few bins as a struck block does.
TEST_F(TClapFixture, ClapsThroughANarrowBandMicrophoneAreFound) {
  const auto filter = Section;
  std::vector<double> claps(size_t(11025 * 5), 0.0), onsets;
  int at = 6000;
  for (int gapMs : {300, 450, 180, 600, 250, 350, 400, 220, 500, 300}) {
    onsets.push_back(AddClap(claps, at, 12000.0, unsigned(at)));
    at += gapMs * 11025 / 1000;
  }
  filter(claps, TPass::Band, 1000.0, 1.0);
  auto x = micsignals::Convolve(claps, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.45, 7));
  WithRoomNoise(x, 8);
  for (int k = 0; k < 2; ++k) {
    filter(x, TPass::High, 300.0, 0.7);
    filter(x, TPass::Low, 3400.0, 0.7);
  }
  FeedAfresh(x);
  ExpectClapsAt(onsets, 6.0, "through a narrow-band microphone");
}

// Soft claps 2.5 m from the microphone across a classroom (RT60 0.9 s,
// beyond the room's critical distance): each clap's noise lies near 1 kHz
// (the palms' air pocket), and the room's sound of it, building up 12 to
// 30 ms after it and 9 dB over it in energy, swells over the clap's own
// first moments as heard before it dies away. The claps are found where
// they rose (all 10; before, 5), within the longest report delay, and the
// room's swell of each is no clap of its own: the clap 250 ms after another
// too, measured against the room's level, not against the room's sound of
// the clap before (that sound left in the recent half blocks, 9). So are claps whose palms
// meet with a loud crack (a broad noise at 2/3 of the ring's peak, which
// leaves the first windows under 0.7 of their power low in the band) in a
// livelier room (12 dB over the claps): 8 of 10 (with the clap's first
// windows held to 0.7 low in the band as the swell is, 4; to 0.5, 7). And
// so are claps in a duller room (its sound losing its top at every bounce, 10.5 dB
// over the claps), whose tail tilts the finely resolved spectrum of its
// sound as a chord's partials would as it falls, yet shifts from one window
// to the next as a chord's partials do not: 9 of 10 (with that tilt taken
// for a chord's, 8); and in a drier one (6 dB), whose low bins are still
// held as a chord's would be as its sound falls: all 10 (with that taken for
// a chord's, 9). So are claps under a hard floor and ceiling 3.2 m apart,
// the room's sound coming back every round trip (18.7 ms, half as loud),
// which leaves it periodic as a voice is though it is noise: 9 of 10 (with
// that taken for a voice, 7). And so are softer cracks in a drier room
// whose far end sends the clap back in a burst of reflections 25 to 31 ms
// after it, five times the power the clap itself held in any half block,
// yet rising over the band's recent loudest only in a few bins: all 10
// where they rose (with that burst taken for a clap of its own taking the
// candidate over, 8, and two reported late, where none was). And so are
// claps in a room whose far wall, 12 m off, sends their sound back 70 ms
// after them, when each clap's room sound has begun to fall: it swells to
// a new loudest 15 or 16 half blocks on, yet each clap is found (all 10;
// with a swell loudest after 81 ms taken for a new sound, 8). And so are
// claps in a drier room whose far end sends them back 40 ms on, doubling
// the band's power from one half block to the next as the room's sound
// swells, yet barely over the threshold against what each bin held lately:
// all 10 (with that taken for a new sound's onset, 9). And so are claps with
// a loud crack in a duller room, whose start rises less in the band's bins
// yet dies away before the room's sound swells: 9 of 10 (with the crack's
// first windows held to 0.7 low in the band, 8); and with a louder crack
// yet, its ring in the room's sound leaving its swell under 0.7 low in the
// band: 6 of 10 (with the swell asked 0.7 as an early one, 5). And so are softer claps,
// half as loud and less (the ventilation's noise as loud as before), whose
// start rises only 3.6 to 4.9 over what the band held before the room's
// sound swells out of the lull after it: all 10 at half, 8 of 10 at 0.3
// (with the start asked to rise 5, 8 and none). And so are claps with a
// crack in a duller room whose sound builds up sooner (from 10 ms, over 8),
// swelling a half block before a late swell's time while the crack still
// adds to the first windows: all 10 (with those windows asked 0.7 low in
// the band there, 9).
TEST_F(TClapFixture, ClapsFarAcrossALiveRoomAreFound) {
  struct TCase {
    double roomDb, crackPeak, dull;
    int atLeast;
    double flutterMs = 0.0, flutter = 0.0;  // a floor-to-ceiling echo's round trip and what each bounce keeps
    double farEnd = 0.0;  // each reflection of the room's far end, against the direct sound
    double farFrom = 0.025;  // where those reflections begin (s after the direct sound)
    double level = 1.0;  // the claps' (ring and crack) against the ventilation's noise
    double buildFrom = 0.012, buildOver = 0.015;  // where the room's sound begins to build up, and over how long (s)
  };
  for (const TCase& c : {TCase{9.0, 500.0, 0.5, 10}, TCase{12.0, 2000.0, 0.5, 8}, TCase{10.5, 500.0, 0.85, 9},
                        TCase{6.0, 500.0, 0.5, 10}, TCase{9.0, 500.0, 0.5, 9, 18.7, 0.5},
                        TCase{6.0, 200.0, 0.5, 10, 0.0, 0.0, 0.8}, TCase{9.0, 500.0, 0.5, 10, 0.0, 0.0, 0.5, 0.070},
                        TCase{6.0, 500.0, 0.5, 10, 0.0, 0.0, 0.8, 0.040}, TCase{12.0, 2000.0, 0.7, 9},
                        TCase{9.0, 500.0, 0.5, 10, 0.0, 0.0, 0.0, 0.025, 0.5},
                        TCase{9.0, 500.0, 0.5, 8, 0.0, 0.0, 0.0, 0.025, 0.3}, TCase{12.0, 3000.0, 0.5, 6},
                        TCase{12.0, 1000.0, 0.7, 10, 0.0, 0.0, 0.0, 0.025, 1.0, 0.010, 0.008}}) {
    std::mt19937 rng(91);
    std::normal_distribution<double> g(0.0, 1.0);
    const double rt60 = 0.9;
    std::vector<double> room(size_t(rt60 * 1.1 * 11025), 0.0);
    double low = 0.0, tail = 0.0;
    for (size_t i = size_t(c.buildFrom * 11025); i < room.size(); ++i) {
      const double t = double(i) / 11025;
      // Duller for every bounce: a one-pole low pass.
      low = (1.0 - c.dull) * g(rng) + c.dull * low;
      room[i] = low * std::min(1.0, (t - c.buildFrom) / c.buildOver) * std::exp(-6.91 * t / rt60);
    }
    // Between a hard floor and ceiling the tail comes back every round trip.
    const size_t trip = size_t(c.flutterMs * 11025 / 1000);
    if (trip > 0)
      for (size_t i = trip; i < room.size(); ++i) room[i] += c.flutter * room[i - trip];
    for (double v : room) tail += v * v;
    for (double& v : room) v *= std::sqrt(std::pow(10.0, c.roomDb / 10.0) / tail);
    room[0] = 1.0;
    // A hard far end of the room sends its reflections back together, over
    // 6 ms from farFrom after the direct sound, a few of them inverted.
    if (c.farEnd > 0.0) {
      std::mt19937 walls(93);
      for (double t = c.farFrom; t < c.farFrom + 0.006; t += 0.0007) {
        const size_t i = size_t(t * 11025 + 2 * std::uniform_real_distribution<double>(0, 1)(walls));
        const double a = c.farEnd * (walls() % 4 ? 1 : -1);
        room[i] += 0.5 * a, room[i + 1] += 0.3 * a, room[i + 2] += 0.2 * a;
      }
    }
    // Each clap: its air pocket's ring over the broad crack of the contact.
    std::vector<double> claps(size_t(11025 * 7), 0.0), crack(claps.size(), 0.0), onsets;
    int at = 6000;
    for (int gapMs : {450, 700, 250, 900, 380, 600, 300, 820, 520, 660}) {
      onsets.push_back(AddClap(claps, at, 3000.0, unsigned(at)));
      AddClap(crack, at, c.crackPeak, unsigned(at + 1));
      at += gapMs * 11025 / 1000;
    }
    Section(claps, TPass::Band, 1000.0, 1.0);
    for (size_t i = 0; i < claps.size(); ++i) claps[i] = c.level * (claps[i] + crack[i]);
    auto x = micsignals::Convolve(claps, room);
    const auto vent = Room(int(x.size()), 20.0, 92);
    for (size_t i = 0; i < x.size(); ++i) x[i] += vent[i];
    const auto reportedAt = FeedAfreshBlockByBlock(x);
    const std::string what = "room " + std::to_string(int(c.roomDb)) + " dB, crack " + std::to_string(int(c.crackPeak)) +
                             ", dull " + std::to_string(c.dull) + ", level " + std::to_string(c.level);
    int found = 0;
    for (size_t k = 0; k < ev.claps.size(); ++k) {
      const auto near =
          std::find_if(onsets.begin(), onsets.end(), [&](double o) { return std::abs(ev.claps[k] - o) <= 6.0; });
      EXPECT_NE(near, onsets.end()) << what << ": a clap reported at " << ev.claps[k] << " ms where none was";
      if (near == onsets.end()) continue;
      ++found;
      EXPECT_LE(double(reportedAt[k]) * 1000.0 / 11025 - *near, TClapDetector::kLongestReportMs) << what << ", clap " << k;
    }
    EXPECT_GE(found, c.atLeast) << what << ": " << ::testing::PrintToString(ev.claps);
  }
}

// Claps near the microphone in a small room (RT60 0.55 s) whose palms meet
// twice, the second contact 7 ms after the first at 0.7 of it: each clap's
// sound has not fallen as a clap's by the time it would be confirmed. They
// are watched on as a room's swell and found where they rose (9 of 10;
// without that watch, 5), and nothing else is a clap.
TEST_F(TClapFixture, ClapsWithASecondContactAreFound) {
  std::vector<double> claps(size_t(11025 * 7), 0.0), crack(claps.size(), 0.0), onsets;
  int at = 6000;
  for (int gapMs : {450, 700, 250, 900, 380, 600, 300, 820, 520, 660}) {
    onsets.push_back(AddClap(claps, at, 12000.0, unsigned(at)));
    AddClap(claps, at + 7 * 11025 / 1000, 0.7 * 12000.0, unsigned(at + 2));
    AddClap(crack, at, 2000.0, unsigned(at + 1));
    at += gapMs * 11025 / 1000;
  }
  // The palms' air pocket rings near 1 kHz over the contact's broad crack.
  Section(claps, TPass::Band, 1000.0, 1.0);
  for (size_t i = 0; i < claps.size(); ++i) claps[i] += crack[i];
  auto x = micsignals::Convolve(claps, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.55, 5));
  WithRoomNoise(x, 6);
  FeedAfresh(x);
  int found = 0;
  for (double c : ev.claps) {
    const bool near = std::any_of(onsets.begin(), onsets.end(), [&](double o) { return std::abs(c - o) <= 6.0; });
    EXPECT_TRUE(near) << "a clap reported at " << c << " ms where none was";
    found += near;
  }
  EXPECT_GE(found, 9) << ::testing::PrintToString(ev.claps);
}

// Claps as the palms' air pocket rings (each at its own pitch, 650 to 2,600
// Hz, over the contact's broad crack; about a third touch twice, 2 to 7 ms
// apart), within 3 dB of one another, 120 to 800 ms apart for 8 s, in a
// quiet room of 0.35 to 0.7 s whose reverberation is 3 dB over their direct
// sound (seed); their onsets (ms) in `onsets`.
std::vector<double> PalmClapsInAQuietRoom(unsigned seed, std::vector<double>& onsets) {
  using TPass = TClapFixture::TPass;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> g(0.0, 1.0);
  auto touch = [&](double hz, double q, double tau, double attack) {
    std::vector<double> e(880), ring, crack;
    for (size_t i = 0; i < e.size(); ++i) {
      const double t = double(i) / 11025.0;
      e[i] = g(rng) * std::min(1.0, t / attack) * std::exp(-t / tau);
    }
    ring = e, crack = e;
    TClapFixture::Section(ring, TPass::Band, hz, q);
    TClapFixture::Section(crack, TPass::High, 400.0, 0.7);
    double pr = 1e-12, pc = 1e-12;
    for (size_t i = 0; i < e.size(); ++i) pr = std::max(pr, std::abs(ring[i])), pc = std::max(pc, std::abs(crack[i]));
    const double mix = 0.5 + 0.5 * u(rng);
    for (size_t i = 0; i < e.size(); ++i) e[i] = ring[i] / pr + mix * crack[i] / pc;
    return e;
  };
  std::vector<double> claps(size_t(11025 * 8), 0.0);
  onsets.clear();
  for (int at = 6000; at + 11025 / 2 < int(claps.size()); at += int((0.12 + 0.68 * u(rng)) * 11025)) {
    const double amp = 12000.0 * std::pow(10.0, 3 * (2 * u(rng) - 1) / 20.0);
    const double hz = std::exp(std::log(650.0) + u(rng) * std::log(4.0)), q = 1 + 2 * u(rng);
    const double tau = 0.008 + 0.008 * u(rng), attack = 0.0002 + 0.0006 * u(rng);
    auto c = touch(hz, q, tau, attack);
    if (u(rng) < 0.35) {
      const auto second = touch(hz * (0.8 + 0.5 * u(rng)), q, tau * 0.8, attack);
      const size_t lag = size_t((0.002 + 0.005 * u(rng)) * 11025);
      const double gain = 0.3 + 0.4 * u(rng);
      for (size_t i = lag; i < c.size(); ++i) c[i] += gain * second[i - lag];
    }
    double peak = 1e-12;
    for (double v : c) peak = std::max(peak, std::abs(v));
    for (size_t i = 0; i < c.size() && size_t(at) + i < claps.size(); ++i) claps[size_t(at) + i] += amp * c[i] / peak;
    onsets.push_back(at * 1000.0 / 11025);
  }
  const double rt60 = 0.35 + 0.35 * u(rng);
  auto x = micsignals::Convolve(claps, micsignals::RoomResponse(rt60, -3.0, seed + 3));
  TClapFixture::WithRoomNoise(x, seed + 1);
  return x;
}

// Each of those claps must be found within 10 ms, and no clap be reported
// where none was.
void ExpectPalmClapsInAQuietRoomFound(TClapFixture& f, unsigned seed) {
  std::vector<double> onsets;
  f.FeedAfresh(PalmClapsInAQuietRoom(seed, onsets));
  ASSERT_EQ(f.ev.claps.size(), onsets.size())
      << "seed " << seed << ": " << ::testing::PrintToString(f.ev.claps) << " for " << ::testing::PrintToString(onsets);
  for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(f.ev.claps[k], onsets[k], 10.0) << "seed " << seed << ", clap " << k;
}

// Some of those claps are loudest in their first 30 ms and still up, in the
// bins they filled, when confirmed: watched on from their confirmation, they
// are found once they fall (with the watch given up on them there, one clap
// in each of these scenes was lost).
TEST_F(TClapFixture, ClapsStillRingingWhenConfirmedAreWatchedOnUntilTheyFall) {
  for (unsigned seed : {2u, 11u, 32u}) ExpectPalmClapsInAQuietRoomFound(*this, seed);
}

// In another, a clap's sound falls at first as in a live room, then swings
// back up or does not fall on: watched on as a room's swell from there, it
// is found once it falls (given up on at the live room's watch's end, one
// clap in this scene was lost).
TEST_F(TClapFixture, AClapWhoseSoundSwingsBackUpInTheRoomIsWatchedOn) { ExpectPalmClapsInAQuietRoomFound(*this, 26u); }

// In another, a clap's sound rings in a peak (the palms' pocket) and its
// flatness as heard stays under what a chord's partials leave as it falls:
// with its shape taken out it is noise, and the clap is found (taken for a
// new sound there, one clap in this scene was lost).
TEST_F(TClapFixture, AClapRingingInAPeakFallsAsNoise) { ExpectPalmClapsInAQuietRoomFound(*this, 20u); }

// In another, a clap's ring swells through the room in a few of the band's
// bins, as a vowel's partials lie, when it is confirmed: its fine spectrum,
// its shape taken out, is noise, and it is watched on as the room's swell
// and found (taken for a new sound there, one clap in this scene was lost).
TEST_F(TClapFixture, AClapsRingSwellingInAFewBinsIsNoVowel) { ExpectPalmClapsInAQuietRoomFound(*this, 21u); }

// That clap found (at 7,084 ms, the last of the scene), the detector settles
// as it did when its swell was taken for a new sound (a word's vowel may lie
// in such a swell, its next syllable rising softly out of it): a sound
// swelling in over 20 to 40 ms from 100 to 120 ms after the clap, over the
// threshold but never suddenly, starts no candidate meanwhile (with the
// detector armed and not settling, each did).
TEST_F(TClapFixture, AClapWhoseSwellLayInAFewBinsSettlesTheDetector) {
  std::vector<double> onsets;
  const auto scene = PalmClapsInAQuietRoom(21u, onsets);
  struct TCase {
    double level;
    int fromMs, swellMs;
  };
  for (const TCase& c : {TCase{1500.0, 7180, 40}, TCase{2000.0, 7200, 40}, TCase{3000.0, 7180, 20}}) {
    auto x = scene;
    std::mt19937 rng(3);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> noise(size_t(11025 / 5));
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = g(rng) * std::min(1.0, double(i) / (c.swellMs * 11.025));
    Section(noise, TPass::High, 1000.0, 0.7);
    for (size_t i = 0; i < noise.size(); ++i) x[size_t(c.fromMs * 11.025) + i] += c.level * noise[i];
    fed = 0;
    SetUp();
    ev.claps.clear();
    bool started = false;
    for (size_t b = 0; b + 1 <= x.size() / 128; ++b) {
      Feed(std::vector<double>(x.begin() + long(128 * b), x.begin() + long(128 * (b + 1))));
      const double ms = double(fed) * 1000.0 / 11025;
      started = started || (ms > 7180 && ms < 7300 && d.Confirming());
    }
    EXPECT_TRUE(std::any_of(ev.claps.begin(), ev.claps.end(), [](auto t) { return std::abs(double(t) - 7084.0) <= 10.0; }))
        << "the clap whose swell lay in a few bins";
    EXPECT_FALSE(started) << "a sound swelling in from " << c.fromMs << " ms over " << c.swellMs << " ms";
  }
}

// Claps in the band's lower bins whose room rings on in a steep peak (three
// band passes at 1.2 kHz, half as loud as the clap, dying away over 60 ms):
// still up when confirmed, their swell's plain flatness lies under what a
// chord's partials leave, though it is noise once its shape is taken out;
// watched on as the room's swell, they are found once they fall. Some ring
// so narrowly that they turn periodic and are given up, some are placed up
// to 18 ms late (matters of their own): of these 24, 17 are found within 10
// ms (with the swell refused for its plain flatness, 12), and none is
// reported where no clap was.
TEST_F(TClapFixture, ClapsWhoseRoomRingsInASteepPeakAreFound) {
  int found = 0, extra = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<double> x(size_t(11025 * 6), 0.0), onsets;
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int k = 0; k < 8; ++k) {
      const int at = 6000 + k * 6000;
      std::vector<double> clap(size_t(11025 / 2), 0.0), ring(clap.size(), 0.0);
      AddClap(clap, 0, 12000.0, unsigned(100 + k));
      Section(clap, TPass::Band, 1200.0, 1.0);
      for (size_t i = 0; i < ring.size(); ++i) {
        const double t = i / 11025.0 - 0.004;
        ring[i] = t < 0 ? 0.0 : g(rng) * std::min(1.0, t / 0.01) * std::exp(-t / 0.06);
      }
      for (int s = 0; s < 3; ++s) Section(ring, TPass::Band, 1200.0, 2.0);
      double peak = 1e-12;
      for (double v : ring) peak = std::max(peak, std::abs(v));
      for (size_t i = 0; i < clap.size() && at + i < x.size(); ++i) x[at + i] += clap[i] + 0.5 * 12000.0 * ring[i] / peak;
      onsets.push_back(at * 1000.0 / 11025);
    }
    WithRoomNoise(x, 5);
    FeedAfresh(x);
    for (double onset : onsets)
      found += int(std::any_of(ev.claps.begin(), ev.claps.end(), [onset](auto c) { return std::abs(double(c) - onset) <= 10.0; }));
    for (auto c : ev.claps)
      extra += int(std::none_of(onsets.begin(), onsets.end(), [c](double onset) { return std::abs(double(c) - onset) <= 20.0; }));
  }
  EXPECT_GE(found, 17);
  EXPECT_EQ(extra, 0);
}
TEST_F(TClapFixture, ClapsWithNoVoiceAboutAreReportedPromptly) {
  struct TCase {
    const char* what;
    double room, peak, rt60, drr;
    int within;
  };
  const TCase cases[] = {
      {"quiet room", 10.0, 12000.0, 0.0, 0.0, 512},
      {"noisy room", 1000.0, 30000.0, 0.0, 0.0, 512},
      {"live room, RT60 0.5 s", 20.0, 12000.0, 0.5, 0.0, 1024},
      {"live room, RT60 1 s, reverb 6 dB louder", 20.0, 12000.0, 1.0, -6.0, 1024},
  };
  for (const TCase& c : cases) {
    std::vector<double> claps(size_t(11025 * 4), 0.0);
    std::vector<int> onsets;
    int at = 7000;
    for (int gapMs : {300, 450, 130, 600, 200, 350, 160}) {
      onsets.push_back(at);
      AddClap(claps, at, c.peak, unsigned(at));
      at += gapMs * 11025 / 1000;
    }
    auto x = c.rt60 > 0.0 ? micsignals::Convolve(claps, micsignals::RoomResponse(c.rt60, c.drr, 60)) : claps;
    const auto room = Room(int(x.size()), c.room, 61);
    for (size_t i = 0; i < x.size(); ++i) x[i] += room[i];
    const std::vector<int64_t> reportedAt = FeedAfreshBlockByBlock(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << c.what;
    for (size_t k = 0; k < onsets.size(); ++k) {
      EXPECT_NEAR(ev.claps[k], onsets[k] * 1000.0 / 11025, 6.0) << c.what << ", clap " << k;
      EXPECT_LE(reportedAt[k] - onsets[k], c.within) << c.what << ", clap " << k;
    }
  }
}

// However long a clap waits to see whether a word follows it (while a voice
// counts the beats, a piano plays) or to be told from a live room's
// reverberation, it is reported within the longest delay the detector
// names, which the rhythm exercises wait for after the answer's last bar:
// counted in samples fed, from its onset to the block it came with.
TEST_F(TClapFixture, EveryClapIsReportedWithinTheLongestReportDelay) {
  struct TScene {
    std::string what;
    std::vector<double> x;
    std::vector<int> onsets;
  };
  std::vector<TScene> scenes;
  const int beat = 11025 * 6 / 10, first = 4000, words = 12;
  for (bool high : {false, true}) {
    TScene s{high ? "a high voice counting" : "a low voice counting", {}, {}};
    std::vector<int> beats;
    s.x = CountingVoice(first, beat, words, high, 76, 4000.0, beats);
    for (int b = 0; b < words; b += 2) {
      s.onsets.push_back(beats[size_t(b)] + beat * 80 / 100);
      AddClap(s.x, s.onsets.back(), 12000.0, unsigned(77 + b));
    }
    WithRoomNoise(s.x, 79);
    scenes.push_back(std::move(s));
  }
  {
    TScene s{"a piano playing 12 dB under the claps", {}, {}};
    std::vector<int> strikes;
    s.x = PianoInRoom(11025 * 6, 3000.0, 3, strikes);
    for (size_t k = 1; k + 1 < strikes.size(); k += 2) {
      s.onsets.push_back((strikes[k] + strikes[k + 1]) / 2);
      AddClap(s.x, s.onsets.back(), 12000.0, 300 + unsigned(k));
    }
    scenes.push_back(std::move(s));
  }
  {
    TScene s{"a live room, RT60 1 s, reverb 6 dB louder", {}, {}};
    std::vector<double> claps(size_t(11025 * 4), 0.0);
    int at = 7000;
    for (int gapMs : {300, 450, 130, 600, 200, 350, 160}) {
      s.onsets.push_back(at);
      AddClap(claps, at, 12000.0, unsigned(at));
      at += gapMs * 11025 / 1000;
    }
    s.x = micsignals::Convolve(claps, micsignals::RoomResponse(1.0, -6.0, 60));
    const auto room = Room(int(s.x.size()), 20.0, 61);
    for (size_t i = 0; i < s.x.size(); ++i) s.x[i] += room[i];
    scenes.push_back(std::move(s));
  }
  const int64_t longest = int64_t(TClapDetector::kLongestReportMs) * 11025 / 1000;
  for (const TScene& s : scenes) {
    const std::vector<int64_t> reportedAt = FeedAfreshBlockByBlock(s.x);
    ASSERT_EQ(ev.claps.size(), s.onsets.size()) << s.what;
    for (size_t k = 0; k < s.onsets.size(); ++k) {
      EXPECT_NEAR(ev.claps[k], s.onsets[k] * 1000.0 / 11025, 6.0) << s.what << ", clap " << k;
      EXPECT_LE(reportedAt[k] - s.onsets[k], longest) << s.what << ", clap " << k;
    }
  }
}

// Claps after a chord is struck or a sung note rises, 12 dB under the
// claps' peak: the chord or note is no clap, and claps from 100 ms after its
// start on, 150 ms or more apart, are each found.
TEST_F(TClapFixture, ClapsAfterAChordOrASungNoteRisesAreFound) {
  const int n = 11025 * 2, start = 3000;
  const std::vector<double> chord = {52, 56, 59, 64};
  const auto sung = micsignals::SungTone(55, n - start, 1000.0, 25.0, 30.0, 63);
  struct TCase {
    const char* what;
    std::vector<double> sound;
    double gain;  // to an RMS of 3000
  } cases[] = {{"piano chord", micsignals::PianoChord(chord, n - start, 62), 3000.0},
               {"sung note", std::vector<double>(sung.begin(), sung.end()), 3.0}};
  for (const TCase& c : cases) {
    auto x = Room(n, 10.0, 64);
    for (size_t i = 0; i < c.sound.size(); ++i) x[i + start] += c.sound[i] * c.gain;
    std::vector<double> onsets;
    for (int afterMs : {100, 250, 400, 750, 950})
      onsets.push_back(AddClap(x, start + afterMs * 11025 / 1000, 12000.0, unsigned(afterMs)));
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << c.what;
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 3.0) << c.what << ", clap " << k;
  }
}

// A piano chord struck after a quiet moment (the room's noise only): its
// hammer's knock, a short noise on its partials' onset, rises in every bin
// at once, and its partials beating against each other from window to
// window leave the band as heard, 20 to 40 ms in, well under its loudest
// window 10 to 15 ms in. It is no clap on a sound starting: a clap's noise
// is loudest in its first 8 ms, and only a dip under that tells that it
// died away before the sound swelled.
TEST_F(TClapFixture, AChordStruckAfterSilenceIsNoClap) {
  const int n = 11025 * 3, start = 11025 / 2;
  struct TChord {
    std::vector<double> notes;
    unsigned seed;
  } chords[] = {{{45, 48, 52, 57}, 5565}, {{45, 49, 52, 57}, 5576}};
  for (const TChord& c : chords)
    for (double rmsDb : {-18.0, -12.0}) {
      const auto chord = micsignals::PianoChord(c.notes, n - start, c.seed);
      auto x = Room(n, 10.0, c.seed + 1);
      for (size_t i = 0; i < chord.size(); ++i) x[start + i] += chord[i] * micsignals::DbToAmp(rmsDb);
      FeedAfresh(x);
      EXPECT_TRUE(ev.claps.empty()) << "chord seed " << c.seed << " at " << rmsDb << " dBFS: "
                                    << ::testing::PrintToString(ev.claps);
    }
}

// A piano played while the student claps, 12 dB under the claps' peak:
// notes and two-note chords struck every 180 to 700 ms, ringing on under
// the next. Its strikes (a hammer's knock, new partials) are no claps;
// claps between them and right after one (10 to 30 ms) are each found.
TEST_F(TClapFixture, ClapsOverAPianoPlayingAreFoundAndItsNotesAreNoClaps) {
  const int n = 11025 * 8;
  for (unsigned seed : {3u, 8u}) {
    std::vector<int> strikes;
    auto x = PianoInRoom(n, 3000.0, seed, strikes);
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << "seed " << seed << ": " << ev.claps.size() << " claps on the piano alone";
    std::vector<double> onsets;
    for (size_t s = 1; s + 1 < strikes.size(); s += 2) {
      // Alternately between two strikes and 10 to 30 ms after one.
      const int at = s % 4 == 1 ? (strikes[s] + strikes[s + 1]) / 2 : strikes[s] + 110 + 50 * int(s % 5);
      onsets.push_back(AddClap(x, at, 12000.0, seed * 100 + unsigned(s)));
    }
    FeedAfresh(x);
    ExpectClapsAt(onsets, 3.0, "seed " + std::to_string(seed));
  }
}

// A piano played loud (its notes' partials, their swing and the strikes
// fill every bin at one moment or another, so that each bin's loudest over
// the recent half blocks adds up to well over any one half block): a clap
// between two strikes, over its three loudest half blocks at least four
// times the loudest recent half block, stands out of the tone and is found.
TEST_F(TClapFixture, AClapOverALoudPianoPlayingIsFound) {
  const int n = 11025 * 8;
  for (unsigned seed : {3u, 9u, 14u, 15u}) {
    std::vector<int> strikes;
    auto x = PianoInRoom(n, 4500.0, seed, strikes);
    std::vector<double> onsets;
    for (size_t s = 1; s + 1 < strikes.size(); ++s)
      if (strikes[s + 1] - strikes[s] > 11025 / 4)
        onsets.push_back(AddClap(x, (strikes[s] + strikes[s + 1]) / 2, 12000.0, seed * 100 + unsigned(s)));
    FeedAfresh(x);
    ExpectClapsAt(onsets, 10.0, "seed " + std::to_string(seed));
  }
}

// A clap 12 to 40 ms after a piano's strike, whose hammer knock has already
// started a candidate: the clap, much stronger, is judged from its own
// onset, not as the strike's sound swelling (a new sound, no clap).
TEST_F(TClapFixture, AClapSoonAfterAPianoStrikeIsFound) {
  const int n = 11025 * 8;
  const int afterMs[] = {12, 18, 24, 30, 35, 40};
  for (unsigned seed : {15u, 27u}) {
    std::vector<int> strikes;
    auto x = PianoInRoom(n, 3000.0, seed, strikes);
    std::vector<double> onsets;
    for (size_t s = 1, k = 0; s + 1 < strikes.size(); s += 2, ++k)
      onsets.push_back(
          AddClap(x, strikes[s] + afterMs[(k + seed) % 6] * 11025 / 1000, 12000.0, seed * 100 + unsigned(s)));
    FeedAfresh(x);
    ExpectClapsAt(onsets, 3.0, "seed " + std::to_string(seed));
  }
}

// A sung line (notes changing and gliding, vibrato, breaths) in a live room
// (RT60 0.9 s), its RMS 15 dB under the claps' peak: what the predictor
// leaves of it is noise-like, and claps 120 to 700 ms apart are measured
// against its level, not against one bin's chance peak. The line alone is
// no clap; each clap over it is found.
TEST_F(TClapFixture, ClapsOverASungLineInALiveRoomAreFound) {
  const int n = 11025 * 8;
  for (unsigned seed : {5u, 9u}) {
    auto x = SungLineInALiveRoom(n, 15.0, seed);
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << "seed " << seed << ": " << ev.claps.size() << " claps on the sung line alone";
    const auto onsets = AddClapsInALiveRoom(x, seed);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << "seed " << seed;
    for (size_t k = 0; k < onsets.size(); ++k)
      EXPECT_NEAR(ev.claps[k], onsets[k], 6.0) << "seed " << seed << ", clap " << k;
  }
}

// The same line louder, 10 to 12 dB under the claps' peak: its reverberation
// leaves a rest as loud, in its loudest half block, as a clap over three. A
// clap's noise still rises at once over every bin's loudest lately, as the
// line's own moments do not: most claps are found, and nothing else.
TEST_F(TClapFixture, ClapsOverALoudSungLineInALiveRoomRiseInEveryBin) {
  for (const TLoudLine& c : {TLoudLine{10.0, 13, 10}, TLoudLine{12.0, 41, 10}}) ExpectClapsOverALoudSungLine(c);
}

// Under the loud line a clap's own reverberation rings on over the line's
// rest for as long as it is watched, under the sum of each bin's loudest
// lately: measured above the line's loudest recent half block, it falls as
// a live room's does, and the clap is found.
TEST_F(TClapFixture, ClapsRingingOnOverALoudSungLineAreFound) {
  for (const TLoudLine& c : {TLoudLine{10.0, 33, 10}, TLoudLine{12.0, 21, 8}}) ExpectClapsOverALoudSungLine(c);
}

// Louder still, 6 to 8 dB under the claps' peak (singing along in a live
// room): over the band a clap is no louder than the line's reverberation,
// which swings with the voice's pulses, and the band's power drops it (gone
// a half block later, or never standing out). Bin by bin its noise rose at
// once in many bins and dies away as a clap's sound does, where the line
// rings on: these claps are found, and nothing else.
TEST_F(TClapFixture, ClapsOverALoudSungLineFallAwayInTheBins) {
  for (const TLoudLine& c :
       {TLoudLine{6.0, 13, 6}, TLoudLine{6.0, 20, 5}, TLoudLine{8.0, 23, 6}, TLoudLine{8.0, 24, 11}})
    ExpectClapsOverALoudSungLine(c);
}

// In the live room a clap's own reverberation falls only some 3 dB while it
// is watched bin by bin: a half block after its first ones may still hold
// over 0.6 of its loudest, where its last ones have fallen under half of
// it. These claps are found too, and nothing else.
TEST_F(TClapFixture, ClapsRingingInTheBinsOverALoudSungLineAreFound) {
  for (const TLoudLine& c : {TLoudLine{8.0, 16, 12}, TLoudLine{8.0, 32, 11}, TLoudLine{11.0, 22, 12}})
    ExpectClapsOverALoudSungLine(c);
}

// As loud or louder (4 to 6 dB under the claps' peak), many claps never
// rise over the threshold in the band at all, nor in enough bins. What a
// predictor learnt before the onset cannot predict of the samples rises at
// once with a clap's noise, over the voice's steady error there, and falls
// away as the clap dies: these claps are found, and nothing else.
TEST_F(TClapFixture, ClapsOverALoudSungLineRiseInThePredictionError) {
  for (const TLoudLine& c :
       {TLoudLine{6.0, 22, 7}, TLoudLine{6.0, 24, 9}, TLoudLine{6.0, 13, 7}, TLoudLine{4.0, 26, 4}})
    ExpectClapsOverALoudSungLine(c);
}

// Some claps over the loud line do rise over the threshold in the band, and
// its rules drop them there: never standing out of the line's loudest
// recent half block, or taken for a new sound as the voice swells in with
// them. Their error, with the predictor learnt before the onset, falls away
// as a clap's does all the same: watched there alongside, these claps are
// found, and nothing else.
TEST_F(TClapFixture, ClapsOverALoudSungLineTheBandDropsFallAwayInThePredictionError) {
  for (const TLoudLine& c :
       {TLoudLine{6.0, 26, 8}, TLoudLine{8.0, 6, 9}, TLoudLine{8.0, 18, 10}, TLoudLine{4.0, 23, 2}})
    ExpectClapsOverALoudSungLine(c);
}

// Judged in the prediction error, what a clap adds to the band is measured
// against the band as heard just before it: the voice's partials sound as
// loudly there as after the onset, and the clap's noise adds between them.
// Against the half blocks as analysed (the voice's partials mostly taken
// out) it seemed to lie in a few bins, as a block's knock does: these claps
// are found, and nothing else.
TEST_F(TClapFixture, ClapsInThePredictionErrorAddBetweenTheLoudSungLinesPartials) {
  for (const TLoudLine& c : {TLoudLine{4.0, 23, 4}, TLoudLine{4.0, 26, 7}, TLoudLine{6.0, 23, 4}, TLoudLine{8.0, 23, 8},
                             TLoudLine{11.0, 30, 13}})
    ExpectClapsOverALoudSungLine(c);
}

// Piano chords struck every 2.2 s, 12 dB under a clap's peak, each dying
// away just before the next: the next chord's hammer knock falls away in
// the prediction error as a clap does, with its partials ringing on at a
// few tenths of it, and the band's rules take it for a new sound. A
// predictor learnt on that sound holds it closely: no chord is a clap.
// Piano chords struck every 2.2 s in a quiet room, two claps after each
// (the first 100 to 500 ms after the strike, the second 150 to 450 ms
// later): a chord's strike has not fallen as a clap's by the time it would
// be confirmed, and its hammers' noise and partials too close together to
// part at first pass a room swell's tests; its partials stay put, though,
// so it is no room's swell and no clap. (Without that, a chord's start was
// reported as a clap in both scenes.)
TEST_F(TClapFixture, AChordsStartBeforeClapsIsNoClap) {
  const int every = 11025 * 22 / 10, n = every * 5;
  for (const auto& [level, seed] : {std::pair{2000.0, 7u}, std::pair{8000.0, 11u}}) {
    std::mt19937 rng(seed * 31);
    std::uniform_int_distribution<int> root(45, 62), first(11025 / 10, 11025 / 2), second(11025 * 15 / 100, 11025 * 45 / 100);
    auto x = Room(n, 10.0, seed + 1);
    std::vector<double> onsets;
    for (int start = 11025 / 2; start + every <= n; start += every) {
      const double r = root(rng);
      const auto chord = micsignals::PianoChord({r, r + 4 - (seed & 1), r + 7, r + 12}, every, seed + unsigned(start));
      for (int i = 0; i < every; ++i)
        x[size_t(start + i)] += chord[size_t(i)] * level * std::min(1.0, double(every - i) / (0.05 * 11025));
      const int a = start + first(rng), b = a + second(rng);
      onsets.push_back(AddClap(x, a, 12000.0, unsigned(a)));
      onsets.push_back(AddClap(x, b, 12000.0, unsigned(b)));
    }
    FeedAfresh(x);
    for (double c : ev.claps)
      EXPECT_TRUE(std::any_of(onsets.begin(), onsets.end(), [&](double o) { return std::abs(c - o) <= 6.0; }))
          << "chords at " << level << ", seed " << seed << ": a clap reported at " << c << " ms where none was";
  }
}

TEST_F(TClapFixture, AChordStruckAsTheLastDiesAwayIsNoClap) {
  const int every = 11025 * 22 / 10, n = every * 5;
  for (unsigned seed : {2u, 10u, 24u}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> root(45, 62);
    auto x = Room(n, 10.0, seed + 1);
    for (int start = 11025 / 2; start + every <= n; start += every) {
      const double r = root(rng);
      const auto chord = micsignals::PianoChord({r, r + 4 - (seed & 1), r + 7, r + 12}, every, seed + unsigned(start));
      for (int i = 0; i < every; ++i)
        x[size_t(start + i)] += chord[size_t(i)] * 3000.0 * std::min(1.0, double(every - i) / (0.05 * 11025));
    }
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << "seed " << seed << ": " << ::testing::PrintToString(ev.claps);
  }
}

// The program's own metronome through a small loudspeaker into the room,
// its clicks a little under the claps' level and reaching the microphone
// 60 ms after they are due (the detector is told when each is due, as the
// sequencer tells it): with nobody clapping, no click is a clap, the first
// ones included; claps on the clicks and between them are found (a clap on
// a click at the click's onset).
TEST_F(TClapFixture, TheMetronomesClicksThroughALoudspeakerAreNoClaps) {
  const int beat = 11025 / 2, delay = 11025 * 60 / 1000, first = 4000, clicks = 12;
  std::vector<double> speaker(size_t(first + clicks * beat + 11025), 0.0);
  for (int k = 0; k < clicks; ++k) {
    const auto click = micsignals::StickClick(unsigned(k % 4 == 0));
    const double amp = k % 4 == 0 ? 8000.0 : 5500.0;  // the bar's first click louder
    for (size_t i = 0; i < click.size(); ++i) speaker[size_t(first + k * beat + delay) + i] += amp * click[i];
  }
  speaker = micsignals::Convolve(micsignals::ThroughSmallSpeaker(speaker), micsignals::RoomResponse(0.4, 3.0, 65));
  auto feed = [&](const std::vector<double>& x) {
    int told = 0;
    FeedAfresh(x, [&](int64_t end) {
      // Handed over as the sequencer does, a moment before each is due.
      for (; told < clicks && first + told * beat <= end + 220; ++told)
        d.ClickDue(std::llround((first + told * beat) * 1000.0 / 11025), told % 4 == 0 ? 110 : 90);
    });
  };
  auto x = Room(int(speaker.size()), 20.0, 66);
  for (size_t i = 0; i < x.size(); ++i) x[i] += speaker[i];
  feed(x);
  EXPECT_TRUE(ev.claps.empty()) << ev.claps.size() << " clicks taken for claps";
  // From the fifth click on: claps on some clicks (a little early or late,
  // as people clap) and between them.
  std::vector<double> onsets;
  const int offsets[] = {0, 8, -10, 4, -6};
  for (int k = 4, j = 0; k < clicks; ++k) {
    const int on = first + k * beat + delay;
    if (k % 2 == 0) onsets.push_back(AddClap(x, on + offsets[j++ % 5] * 11025 / 1000, 12000.0, unsigned(k)));
    if (k % 3 != 0) onsets.push_back(AddClap(x, on + beat / 2, 12000.0, unsigned(k + 100)));
  }
  std::sort(onsets.begin(), onsets.end());
  feed(x);
  ASSERT_EQ(ev.claps.size(), onsets.size());
  for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "clap " << k;
}

// The program plays a rhythm to the student through a loudspeaker (the
// rhythm exercises' clap sound: a burst a clap's shape), each note reaching
// the microphone 45 ms after it is due, as the sequencer tells the detector;
// then the student claps. None of the program's notes is a clap, the
// student's claps are: with no clicks heard yet (the delay not known), and
// after a count-in whose clicks taught the delay (a clap 100 ms after a note
// then counts too).
TEST_F(TClapFixture, TheProgramsOwnNotesThroughALoudspeakerAreNoClaps) {
  const int delay = 11025 * 45 / 1000, beat = 11025 / 2, first = 6000;
  for (const bool countIn : {false, true}) {
    SCOPED_TRACE(countIn ? "after a count-in" : "no clicks heard");
    auto x = Room(first + 14 * beat, 20.0, 71);
    std::vector<std::pair<int, bool>> told;  // due sample, a note (else a click)
    const int clicks = countIn ? 4 : 0;
    for (int k = 0; k < clicks; ++k) {
      const auto click = micsignals::StickClick(unsigned(k == 0));
      for (size_t i = 0; i < click.size(); ++i) x[size_t(first + k * beat + delay) + i] += 7000.0 * click[i];
      told.emplace_back(first + k * beat, false);
    }
    // The rhythm: quarter, quarter, two eighths, a half.
    const int notes[] = {0, 2, 4, 5, 6};
    for (int n : notes) {
      const int due = first + clicks * beat + n * beat / 2;
      AddClap(x, due + delay, 14000.0, unsigned(200 + n));
      told.emplace_back(due, true);
    }
    // The student's claps, a bar after the rhythm; one 100 ms after the
    // rhythm's last note when the delay is known.
    std::vector<double> onsets;
    const int answer = first + (clicks + 6) * beat;
    if (countIn) onsets.push_back(AddClap(x, first + clicks * beat + 6 * beat / 2 + delay + 1103, 12000.0, 300));
    for (int k = 0; k < 4; ++k) onsets.push_back(AddClap(x, answer + k * beat + (k % 2) * 60, 12000.0, 310 + k));
    size_t next = 0;
    FeedAfresh(x, [&](int64_t end) {
      // Told a moment before each is due, as the sequencer hands it over.
      for (; next < told.size() && told[next].first <= end + 220; ++next) {
        const int64_t dueMs = std::llround(told[next].first * 1000.0 / 11025);
        if (told[next].second)
          d.NoteDue(dueMs);
        else
          d.ClickDue(dueMs, next == 0 ? 110 : 90, true);
      }
    });
    ASSERT_EQ(ev.claps.size(), onsets.size());
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "clap " << k;
  }
}

// The program's metronome as a student meets it, 4/4 at 120 bpm, the bar's
// first click louder; with a count-in (its bar's clicks told as played
// where no clap is expected) or without one. The detector is told of each
// click as the sequencer tells it, a moment before it is due.
struct TMetronomeScene {
  static constexpr int kBeat = 11025 / 2, kFirst = 6000, kClicks = 16;
  int delay = 11025 * 80 / 1000;  // from due to the microphone, when heard
  bool countIn = true;
  // The click's sound: the modelled stick (a knock and its resonances), or
  // a click of noise as the synthesizer's side stick sounds (see NoiseClick).
  bool noiseClick = false;
  // A side stick's sound as the synthesizer plays it: noise filling the
  // band, rising over 2 ms, loudest in its first 6 ms and ringing on some
  // 8 dB under that for tens of ms; the same samples every time, softer at
  // a lower velocity.
  static std::vector<double> NoiseClick() {
    std::mt19937 rng(4242);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> c(size_t(11025 * 60 / 1000));
    for (size_t i = 0; i < c.size(); ++i) {
      const double t = double(i) / 11025.0;
      c[i] = 0.35 * std::min(1.0, t / 0.002) * (std::exp(-t / 0.005) + 0.4 * std::exp(-t / 0.025)) * g(rng);
    }
    return c;
  }
  int Due(int k) const { return kFirst + k * kBeat; }
  int Heard(int k) const { return Due(k) + delay; }
  // The clicks through the loudspeaker (see Speaker) over a room's noise of
  // RMS `roomRms` (seed).
  std::vector<double> InRoom(int n, double roomRms, unsigned seed, double peak, double other = 0.0) const {
    auto x = TClapFixture::Room(n, roomRms, seed);
    const auto speaker = Speaker(n, peak, other);
    for (size_t i = 0; i < x.size(); ++i) x[i] += speaker[i];
    return x;
  }
  // The clicks through a small loudspeaker into a room, the downbeat's peak
  // `peak`, the others' `other` (0: 0.64 of it).
  std::vector<double> Speaker(int n, double peak, double other = 0.0) const {
    std::vector<double> speaker(size_t(n), 0.0);
    for (int k = 0; k < kClicks; ++k) {
      const auto click = noiseClick ? NoiseClick() : micsignals::StickClick(unsigned(k % 4 == 0));
      const double amp = k % 4 == 0 ? peak : other > 0.0 ? other : peak * 0.64;
      for (size_t i = 0; i < click.size() && size_t(Heard(k)) + i < speaker.size(); ++i)
        speaker[size_t(Heard(k)) + i] += amp * click[i];
    }
    return micsignals::Convolve(micsignals::ThroughSmallSpeaker(speaker), micsignals::RoomResponse(0.4, 3.0, 65));
  }
};

// The detector told, as the program tells it of its synthesizer, that the
// scene's noise click sounds at both velocities (100 and 80, as
// FeedWithClicks tells them) as one sound scaled: the softer its samples
// times 0.64.
void KnowTheNoiseClickIsOneSound(TClapFixture& f) {
  const auto click = TMetronomeScene::NoiseClick();
  std::vector<float> loud(click.size()), soft(click.size());
  for (size_t i = 0; i < click.size(); ++i) loud[i] = float(click[i]), soft[i] = float(0.64 * click[i]);
  const int velocities[] = {100, 80};
  const float* renders[] = {loud.data(), soft.data()};
  f.d.KnowClickLevels(TClapDetector::ClickLevelsOf(velocities, renders, 2, int(click.size())));
}

void FeedWithClicks(TClapFixture& f, const std::vector<double>& x, const TMetronomeScene& m) {
  int told = 0;
  f.FeedAfresh(x, [&](int64_t end) {
    for (; told < TMetronomeScene::kClicks && m.Due(told) <= end + 220; ++told)
      f.d.ClickDue(std::llround(m.Due(told) * 1000.0 / 11025), told % 4 == 0 ? 100 : 80, m.countIn && told < 4);
  });
}

// Fed with the scene's clicks told: x alone, nobody clapping, makes no
// clap; then with the claps `addClaps(x)` puts into it (returning their
// onsets), each is found once within `tolerance` ms.
template <class AddClaps>
void ExpectNoClickIsAClapAndEachClapFound(TClapFixture& f, const TMetronomeScene& m, std::vector<double> x,
                                          const std::string& what, AddClaps addClaps, double tolerance) {
  FeedWithClicks(f, x, m);
  EXPECT_TRUE(f.ev.claps.empty()) << what << ": " << f.ev.claps.size() << " clicks taken for claps "
                                  << ::testing::PrintToString(f.ev.claps);
  const std::vector<double> onsets = addClaps(x);
  FeedWithClicks(f, x, m);
  f.ExpectClapsAt(onsets, tolerance, what);
}

// Through headphones the clicks are told but never reach the microphone:
// claps on every beat from the first click on (a little early or late, as
// people clap) and on some half beats are each found once, on time, after a
// count-in or with none.
TEST_F(TClapFixture, ClicksThatNeverReachTheMicrophoneHideNoClap) {
  for (bool countIn : {true, false}) {
    TMetronomeScene m;
    m.countIn = countIn;
    auto x = Room(m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2, 20.0, 70);
    std::vector<double> onsets;
    const int offsets[] = {-8, 3, -15, 10, -2, 6};
    for (int k = countIn ? 4 : 0, j = 0; k < TMetronomeScene::kClicks; ++k) {
      onsets.push_back(AddClap(x, m.Heard(k) + offsets[j++ % 6] * 11025 / 1000, 12000.0, unsigned(k)));
      if (k % 4 == 2) onsets.push_back(AddClap(x, m.Heard(k) + TMetronomeScene::kBeat / 2, 12000.0, unsigned(k + 50)));
    }
    FeedWithClicks(*this, x, m);
    ExpectClapsAt(onsets, 3.0, countIn ? "after a count-in" : "with no count-in");
  }
}

// Through a loudspeaker, clicks as loud as the claps: with nobody clapping
// no click is a clap, after a count-in or with none; claps right on the
// clicks (up to 10 ms before or after) and between them are each found.
TEST_F(TClapFixture, AClapOnAClickThroughALoudspeakerIsFound) {
  for (bool countIn : {true, false}) {
    TMetronomeScene m;
    m.countIn = countIn;
    const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
    auto x = m.InRoom(n, 20.0, 71, 12000.0);
    ExpectNoClickIsAClapAndEachClapFound(
        *this, m, x, countIn ? "after a count-in" : "with no count-in",
        [&m](std::vector<double>& y) {
          std::vector<double> onsets;
          const int offsets[] = {0, -10, 6, -4, 10, -7};
          for (int k = 4, j = 0; k < TMetronomeScene::kClicks; ++k) {
            if (k % 4 != 3)
              onsets.push_back(AddClap(y, m.Heard(k) + offsets[j++ % 6] * 11025 / 1000, 12000.0, unsigned(k)));
            if (k % 2 == 1)
              onsets.push_back(AddClap(y, m.Heard(k) + TMetronomeScene::kBeat / 2, 12000.0, unsigned(k + 50)));
          }
          return onsets;
        },
        6.0);
  }
}

// Through a loudspeaker after a count-in: claps a little before the click
// (on the beat, 15 to 35 ms early), so that the click reaches the
// microphone while the clap's sound dies away, are each found, on time, and
// the clicks they precede are no claps.
TEST_F(TClapFixture, AClapJustBeforeAClickThroughALoudspeakerIsFound) {
  TMetronomeScene m;
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 72, 12000.0);
  std::vector<double> onsets;
  const int early[] = {15, 20, 28, 35, 18, 24};
  for (int k = 4, j = 0; k < TMetronomeScene::kClicks; ++k)
    onsets.push_back(AddClap(x, m.Heard(k) - early[j++ % 6] * 11025 / 1000, 12000.0, unsigned(k + 7)));
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 3.0, "after a count-in");
}

// The synthesizer's side stick through a loudspeaker after a count-in: its
// sound rises over a few ms, and a clap 5 to 9 ms before it is still loud
// when it begins. The clap is found, and the click on its tail is placed
// where the clicks heard alone began, not where the clap's tail runs into
// it: no clap on it is found in its own loudest moments (a clap taken for
// every click that follows one).
TEST_F(TClapFixture, AClickOnAClapsTailIsNoClap) {
  TMetronomeScene m;
  m.noiseClick = true;
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 73, 12000.0);
  std::vector<double> onsets;
  const int early[] = {5, 7, 9, 6, 8, 5};
  for (int k = 4, j = 0; k < TMetronomeScene::kClicks; ++k)
    if (k % 2 == 0) onsets.push_back(AddClap(x, m.Heard(k) - early[j++ % 6] * 11025 / 1000, 12000.0, unsigned(k + 31)));
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 10.0, "claps just before the clicks");
}

// What the program knows of its click: renderings of it at some velocities,
// sample on sample from the note-on, that are the first one's samples scaled
// are one sound with it, their power against it known; another sound at a
// velocity (another sample, the same one filtered, another knock) leaves
// that velocity unknown.
TEST(ClickLevels, OnlyTheFirstRenderingScaledIsKnown) {
  const auto click = TMetronomeScene::NoiseClick();
  const auto stick = micsignals::StickClick(1), otherStick = micsignals::StickClick(0);
  auto floats = [](const std::vector<double>& x, double gain) {
    std::vector<float> f(x.size());
    for (size_t i = 0; i < x.size(); ++i) f[i] = float(gain * x[i]);
    return f;
  };
  std::vector<double> filtered(click.size()), otherNoise(click.size());
  std::mt19937 rng(77);
  std::normal_distribution<double> g(0.0, 1.0);
  for (size_t i = 0; i < click.size(); ++i) {
    filtered[i] = 0.5 * click[i] + (i > 0 ? 0.5 * click[i - 1] : 0.0);
    const double t = double(i) / 11025.0;  // NoiseClick's envelope over other noise
    otherNoise[i] = 0.35 * std::min(1.0, t / 0.002) * (std::exp(-t / 0.005) + 0.4 * std::exp(-t / 0.025)) * g(rng);
  }
  struct Case {
    const char* what;
    std::vector<float> first, other;
    float level;  // the other's, known (0: not)
  } cases[] = {
      {"the same samples softer", floats(click, 1.0), floats(click, 0.6), 0.36f},
      {"the same samples louder", floats(click, 0.5), floats(click, 1.0), 4.0f},
      {"the same samples filtered", floats(click, 1.0), floats(filtered, 1.0), 0.0f},
      {"another sample", floats(click, 1.0), floats(otherNoise, 0.6), 0.0f},
      {"the modelled stick, a knock of its own", floats(stick, 1.0), floats(otherStick, 0.64), 0.0f},
  };
  const int velocities[] = {110, 90};
  for (const Case& c : cases) {
    const float* renders[] = {c.first.data(), c.other.data()};
    const auto levels = TClapDetector::ClickLevelsOf(velocities, renders, 2, int(c.first.size()));
    EXPECT_FLOAT_EQ(levels[110], 1.0f) << c.what;
    EXPECT_NEAR(levels[90], c.level, 1e-4) << c.what;
    EXPECT_EQ(std::count_if(levels.begin(), levels.end(), [](float l) { return l != 0.0f; }), c.level > 0 ? 2 : 1)
        << c.what << ": no other velocity known";
  }
  const std::vector<float> silence(100, 0.0f);
  const float* renders[] = {silence.data(), silence.data()};
  const auto none = TClapDetector::ClickLevelsOf(velocities, renders, 2, 100);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float l) { return l == 0.0f; })) << "a silent click";
}

// The synthesizer's side stick through a loudspeaker with no count-in and a
// clap on most beats: the downbeat is never heard alone. A clap 1 to 10 ms
// after it adds to the click, as loud as the clap, far less than another
// sample at that velocity might differ from the softer clicks scaled; the
// program knowing that its synthesizer plays one sound at both velocities
// (the softer heard alone, the downbeat its samples scaled), each such clap
// is found, and no click alone is a clap.
TEST_F(TClapFixture, AClapOnADownbeatNeverHeardAloneIsFoundWhenTheClickIsKnownOneSound) {
  TMetronomeScene m;
  m.noiseClick = true;
  m.countIn = false;
  KnowTheNoiseClickIsOneSound(*this);
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 77, 12000.0);
  ExpectNoClickIsAClapAndEachClapFound(
      *this, m, x, "claps just after downbeats never heard alone",
      [&m](std::vector<double>& y) {
        std::vector<double> onsets;
        const int late[] = {3, 7, 1, 10};
        for (int k = 0; k < TMetronomeScene::kClicks; ++k) {
          if (k % 4 == 0)
            onsets.push_back(AddClap(y, m.Heard(k) + late[k / 4] * 11025 / 1000, 12000.0, unsigned(k + 90)));
          if (k % 4 == 1)
            onsets.push_back(AddClap(y, m.Heard(k) + TMetronomeScene::kBeat / 2, 12000.0, unsigned(k + 95)));
        }
        return onsets;
      },
      10.0);
}

// The same with a clap on every click but the first two, a downbeat and
// the click after it: no two clicks of one velocity are ever heard alone.
// Known to be one sound at both velocities, the two are the click, learnt,
// and every onset held back is judged against it: the two clicks are no
// claps, and each clap on a click is found.
TEST_F(TClapFixture, TwoClicksOfTwoVelocitiesKnownOneSoundAreTheClick) {
  TMetronomeScene m;
  m.noiseClick = true;
  m.countIn = false;
  KnowTheNoiseClickIsOneSound(*this);
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 78, 12000.0);
  std::vector<double> onsets;
  const int late[] = {4, 8, 2, 6, 10, 3, 7};
  for (int k = 2; k < TMetronomeScene::kClicks; ++k)
    onsets.push_back(AddClap(x, m.Heard(k) + late[k % 7] * 11025 / 1000, 12000.0, unsigned(k + 120)));
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 10.0, "claps on every click but the first two");
}

// With no count-in, a clap 10 to 14 ms before each click of the first two
// bars (the clicks 3.5 dB over the claps), the clicks heard alone only from
// then on: the onsets held back until the click is learnt lie within a
// click's slack of its delay, their windows laid from the clap. Each began
// well before where the clicks begin: a clap, found where it began, and no
// click is a clap. (Before a downbeat the louder click gives the onset its
// time, the clap's sound lying before it: such a clap is not looked for.)
TEST_F(TClapFixture, ClapsJustBeforeClicksHeldBackAreFoundOnceTheClickIsLearnt) {
  TMetronomeScene m;
  m.noiseClick = true;
  m.countIn = false;
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 81, 18000.0);
  std::vector<double> onsets, downbeats;
  const int early[] = {12, 10, 14, 11};
  for (int k = 0; k < 8; ++k) {
    const double at = AddClap(x, m.Heard(k) - early[(k / 2) % 4] * 11025 / 1000, 12000.0, unsigned(k + 200));
    (k % 4 == 0 ? downbeats : onsets).push_back(at);
  }
  FeedWithClicks(*this, x, m);
  std::vector<double> found;
  for (int32_t t : ev.claps)
    if (std::none_of(downbeats.begin(), downbeats.end(), [t](double d) { return std::abs(t - d) <= 15.0; }))
      found.push_back(t);
  ASSERT_EQ(found.size(), onsets.size()) << ::testing::PrintToString(ev.claps) << " for "
                                         << ::testing::PrintToString(onsets);
  for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(found[k], onsets[k], 10.0) << "clap " << k;
}

// With no count-in, claps 16 to 22 ms before the clicks (the onset the
// clap's, the click coming in while it dies away) and on every half beat
// for three bars, the clicks heard alone only from then on: every onset is
// held back until the click is learnt, and each clap is then found.
TEST_F(TClapFixture, ClapsHeldBackUntilTheClickIsLearntLateAreFound) {
  TMetronomeScene m;
  m.noiseClick = true;
  m.countIn = false;
  KnowTheNoiseClickIsOneSound(*this);
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 79, 12000.0);
  std::vector<double> onsets;
  const int early[] = {16, 19, 22, 18, 21, 17};
  for (int k = 0; k < 12; ++k) {
    onsets.push_back(AddClap(x, m.Heard(k) - early[k % 6] * 11025 / 1000, 12000.0, unsigned(k + 150)));
    onsets.push_back(AddClap(x, m.Heard(k) + TMetronomeScene::kBeat / 2, 12000.0, unsigned(k + 170)));
  }
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 10.0, "claps before the clicks, the click learnt late");
}

// With no count-in, a student clapping on every beat from the second on
// (quarter notes), some a little late (8 or 9 ms after the click), some
// early (15 to 20 ms before it, the click coming in while the clap dies
// away): only the first downbeat is ever heard alone, and no two clicks
// are alike over their 22 ms. A late clap leaves its click's first
// milliseconds as they were: with the click known one sound at both
// velocities, two clicks alike there are the click, learnt. Every clap is
// found, on time; the first downbeat, and every click with nobody clapping,
// is no clap.
TEST_F(TClapFixture, ClapsOnEveryBeatButTheFirstAreFoundWhenTheClickIsKnownOneSound) {
  TMetronomeScene m;
  m.noiseClick = true;
  m.countIn = false;
  KnowTheNoiseClickIsOneSound(*this);
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  ExpectNoClickIsAClapAndEachClapFound(
      *this, m, m.InRoom(n, 20.0, 83, 12000.0), "a clap on every beat but the first",
      [&m](std::vector<double>& y) {
        std::vector<double> onsets;
        const int late[] = {8, 9, 8, 9, 8}, early[] = {16, 20, 15, 18, 19, 17};
        for (int k = 1; k < TMetronomeScene::kClicks; ++k) {
          const int offset = k % 4 == 0 || k % 3 == 2 ? late[k % 5] : -early[k % 6];
          onsets.push_back(AddClap(y, m.Heard(k) + offset * 11025 / 1000, 12000.0, unsigned(k + 230)));
        }
        return onsets;
      },
      10.0);
}

// Through a loudspeaker after a count-in, the clicks 6 dB over the claps: a
// clap 5 to 9 ms before a click is heard with it as one onset, the click's
// much louder first moment giving its time; the clap is found where it
// began, and the click is no clap.
TEST_F(TClapFixture, AClapJustBeforeALouderClickIsFound) {
  TMetronomeScene m;
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 20.0, 75, 24000.0);
  std::vector<double> onsets;
  const int early[] = {7, 5, 9, 6, 8};
  for (int k = 4, j = 0; k < TMetronomeScene::kClicks; ++k)
    if (k % 2 == 1) onsets.push_back(AddClap(x, m.Heard(k) - early[j++ % 5] * 11025 / 1000, 12000.0, unsigned(k + 61)));
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 10.0, "claps just before louder clicks");
}

// Through a loudspeaker, the click learnt from the first bar's clicks heard
// alone (told as a count-in or not): a clap 10 to 15 ms after a click, the
// two heard as one onset, is found (within 10 ms, as tools/mic-figures
// counts), and the clicks with no clap on them (each bar's last) are no
// claps.
TEST_F(TClapFixture, AClapJustAfterALearntClickThroughALoudspeakerIsFound) {
  for (bool countIn : {true, false}) {
    TMetronomeScene m;
    m.countIn = countIn;
    const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
    auto x = m.InRoom(n, 20.0, 76, 12000.0);
    std::vector<double> onsets;
    const int late[] = {10, 14, 18, 12, 16, 11, 17, 13, 15};
    for (int k = 4, j = 0; k < TMetronomeScene::kClicks; ++k)
      if (k % 4 != 3)
        onsets.push_back(AddClap(x, m.Heard(k) + late[j++ % 9] * 11025 / 1000, 12000.0, unsigned(k + 140)));
    FeedWithClicks(*this, x, m);
    ExpectClapsAt(onsets, 10.0, countIn ? "after a count-in" : "with no count-in");
  }
}

// Through headphones with no count-in, a clap on every click: a clap at a
// click is held back until the clicks after it tell what it was. The last
// one is reported once the metronome has stopped (no click a beat after the
// last), while the answer is still listened to, not seconds later.
TEST_F(TClapFixture, TheLastClapOnAClickIsReportedOnceTheMetronomeStops) {
  TMetronomeScene m;
  m.countIn = false;
  // The answer ends 300 ms after the next click would have been due.
  auto x = Room(m.Due(TMetronomeScene::kClicks) + 11025 * 3 / 10, 20.0, 73);
  std::vector<double> onsets;
  const int offsets[] = {-8, 3, -15, 10, -2, 6};
  for (int k = 0; k < TMetronomeScene::kClicks; ++k)
    onsets.push_back(AddClap(x, m.Heard(k) + offsets[k % 6] * 11025 / 1000, 12000.0, unsigned(k + 30)));
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 3.0, "through headphones, no count-in");
}

// Another metronome in the room (a wood block struck at each beat, its knock
// then its resonances ringing on): no block is a clap, and claps between
// the blocks, 150 to 270 ms after one, as loud as it or louder, are each
// found.
TEST_F(TClapFixture, AWoodBlockIsNoClapAndHidesNoClapAfterIt) {
  const int beat = 11025 * 6 / 10, first = 4000, blocks = 10;
  for (double clapPeak : {12000.0, 16000.0}) {
    std::vector<double> x(size_t(first + beat * (blocks + 1)), 0.0), onsets;
    for (int b = 0; b < blocks; ++b) {
      const int at = first + b * beat;
      const auto block = micsignals::WoodBlock(unsigned(70 + b));
      for (size_t i = 0; i < block.size(); ++i) x[size_t(at) + i] += 12000.0 * block[i];
      if (b % 2 == 0) onsets.push_back(AddClap(x, at + beat * (b % 4 ? 25 : 45) / 100, clapPeak, unsigned(90 + b)));
    }
    std::sort(onsets.begin(), onsets.end());
    InTheRoom(x, 71);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size()) << "claps at " << clapPeak << ": " << ::testing::PrintToString(ev.claps)
                                              << " for " << ::testing::PrintToString(onsets);
    for (size_t k = 0; k < onsets.size(); ++k)
      EXPECT_NEAR(ev.claps[k], onsets[k], 6.0) << "claps at " << clapPeak << ", clap " << k;
  }
}

// A student sings "ta" 30 to 120 ms after most claps, in a room: the
// tongue's burst (noise from `lowHz` to 5.2 kHz, gone within 6 ms), a
// breath, then the vowel on a note (its partials through the formants of
// "a"), the vowel's RMS 8 dB under the claps' peak. The burst dies away as a
// clap's sound does but holds nothing under 2.4 kHz, or, sung further off,
// reaches down to 1.5 kHz (a fifth of it in the band's lower bins; from 1.9
// kHz up, a third) and is followed by its vowel over the clap's tail: no
// clap; each clap found.
TEST_F(TClapFixture, ATaSungRightAfterAClapIsNoClap) {
  for (const double lowHz : {2500.0, 2100.0, 1900.0}) {
    const int n = 11025 * 8;
    std::vector<double> x(size_t(n), 0.0), onsets;
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int after[] = {30, 55, 80, 120, 45, 95};
    for (int c = 0; c < 12; ++c) {
      const int at = 6000 + c * 11025 * 55 / 100;
      onsets.push_back(AddClap(x, at, 12000.0, unsigned(600 + c)));
      if (c % 4 == 3) continue;
      const int ta = at + after[c % 6] * 11025 / 1000;
      std::vector<std::pair<double, double>> partials;
      for (int p = 0; p < 40; ++p) partials.push_back({lowHz + (5200.0 - lowHz) * u(rng), 2 * M_PI * u(rng)});
      for (int i = 0; i < 66; ++i) {
        const double t = i / 11025.0;
        double v = 0;
        for (auto [f, ph] : partials) v += std::sin(2 * M_PI * f * t + ph);
        x[size_t(ta + i)] += 600.0 * std::exp(-t / 0.003) * v;
      }
      const int vowel = ta + 66 + 11025 * 25 / 1000;
      const double f0 = 196.0 * (1.0 + 0.12 * (c % 3));
      for (int i = 0; i < 11025 / 4; ++i) {
        const double t = i / 11025.0;
        double v = 0;
        for (int h = 1; h * f0 < 5000; ++h) {
          const double f = h * f0;
          const double formants = 1.0 / (1.0 + std::pow((f - 750) / 120, 2)) +
                                  0.5 / (1.0 + std::pow((f - 1200) / 150, 2)) +
                                  0.2 / (1.0 + std::pow((f - 2600) / 200, 2)) + 0.01;
          v += formants * std::sin(2 * M_PI * f * t + h);
        }
        x[size_t(vowel + i)] += 2000.0 * v * std::min(1.0, t / 0.015) * std::min(1.0, (0.25 - t) / 0.05);
      }
    }
    InTheRoom(x, 33);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 10.0,
                  "claps each followed by a sung \"ta\", its burst from " + std::to_string(int(lowHz)) + " Hz");
  }
}

// Claps in pairs 120 to 130 ms apart under a steady sung tone 12 dB under
// their peak, their noise lying high in the band (from 2 kHz up, as a clap
// far off over the tone's loud partials can): the second of each pair comes
// as a sung syllable's burst would, right after a clap, and the tone sounds
// on after it, voiced; but the tone sounded right before it too. Each clap
// found, and no other.
TEST_F(TClapFixture, ClapsCloseAfterAnotherUnderASungToneAreFound) {
  for (const int note : {50, 57}) {
    const int n = 11025 * 8;
    std::vector<double> claps(size_t(n), 0.0), onsets;
    for (int c = 0; c < 9; ++c) {
      const int at = 8000 + c * 11025 * 8 / 10;
      onsets.push_back(AddClap(claps, at, 12000.0, unsigned(700 + c)));
      onsets.push_back(AddClap(claps, at + (120 + 3 * (c % 4)) * 11025 / 1000, 12000.0, unsigned(800 + c)));
    }
    Section(claps, TPass::High, 2000.0, 0.7);
    Section(claps, TPass::High, 2000.0, 0.7);
    const auto tone = micsignals::SungTone(note, n - 2205, 12000.0 / 4.0, 25.0, 30.0, unsigned(note));
    std::vector<double> x = claps;
    for (size_t i = 0; i < tone.size(); ++i) x[i + 2205] += tone[i];
    WithRoomNoise(x, 41);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 10.0, "pairs of claps under a sung tone on note " + std::to_string(note));
  }
}

// A mechanical metronome on the table, ticking and tocking at `bpm` for
// some 12 s, the student clapping its off-beats: its tick (the escapement's
// two strikes 2 ms apart, the steel ringing at 2.8 and 4.3 kHz, the box at
// 650 Hz) heard through a room (rt60, its shape from roomSeed) whose
// reverberation fills the bins between its resonances. The claps' onsets
// in `onsets`, the first tick's in firstMs.
struct TMechanicalMetronome {
  std::vector<double> x, onsets;
  double firstMs = 0.0, beatMs = 0.0;
  TMechanicalMetronome(unsigned seed, int bpm, double rt60, unsigned roomSeed) {
    const int beat = 11025 * 60 / bpm, first = 6000, ticks = 20;
    firstMs = first * 1000.0 / 11025, beatMs = beat * 1000.0 / 11025;
    x.assign(size_t(first + beat * (ticks + 1)), 0.0);
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int b = 0; b < ticks; ++b) {
      const int at = first + b * beat;
      for (int strike = 0; strike < 2; ++strike)
        for (int i = 0; i < 660; ++i) {
          const double t = i / 11025.0, f = b % 2 ? 2650.0 : 2900.0;
          x[size_t(at + strike * 22 + i)] +=
              (strike ? 0.55 : 1.0) * 9000.0 *
              (std::exp(-t / 0.0003) * g(rng) + 0.5 * std::exp(-t / 0.006) * std::sin(2 * M_PI * f * t) +
               0.35 * std::exp(-t / 0.005) * std::sin(2 * M_PI * 4300 * t + 1) +
               0.4 * std::exp(-t / 0.016) * std::sin(2 * M_PI * 650 * t));
        }
      if (b + 1 < ticks) onsets.push_back(TClapFixture::AddClap(x, at + beat / 2 + (b % 3 - 1) * 110, 12000.0, unsigned(500 + b)));
    }
    x = micsignals::Convolve(x, micsignals::ShapedRoom(4.2, 5.0, 2.6, rt60, roomSeed));
  }
};

// The claps heard that are no claps of the scene's (the ticks taken), and
// how many of its claps were found.
void SortTicksFromClaps(const std::vector<int32_t>& claps, const std::vector<double>& onsets,
                        std::vector<int32_t>& ticksTaken, int& found) {
  for (int32_t c : claps)
    if (std::none_of(onsets.begin(), onsets.end(), [c](double o) { return std::abs(c - o) <= 10.0; }))
      ticksTaken.push_back(c);
  found = 0;
  for (double o : onsets)
    if (std::any_of(claps.begin(), claps.end(), [o](int32_t c) { return std::abs(c - o) <= 10.0; })) ++found;
}

void TClapFixture::ExpectEveryClapAndNoTick(int seed, int bpm, double rt60) {
  TMechanicalMetronome m(unsigned(seed), bpm, rt60, unsigned(seed + 1));
  WithRoomNoise(m.x, unsigned(seed + 2));
  FeedAfresh(m.x);
  std::vector<int32_t> ticksTaken;
  int found = 0;
  SortTicksFromClaps(ev.claps, m.onsets, ticksTaken, found);
  EXPECT_EQ(found, int(m.onsets.size())) << "seed " << seed << ": " << ::testing::PrintToString(ev.claps);
  EXPECT_TRUE(ticksTaken.empty()) << "seed " << seed << ", ticks taken for claps: " << ::testing::PrintToString(ticksTaken);
}

// Only now and then does a tick pass for a struck block; once a few have,
// every tick is the block heard again on its beat: no clap after the first
// three beats, and each clap found.
TEST_F(TClapFixture, AMechanicalMetronomesTicksAreNoClapsOnceItsBlockAndBeatAreKnown) {
  TMechanicalMetronome m(12, 100, 0.6, 13);
  WithRoomNoise(m.x, 14);
  FeedAfresh(m.x);
  std::vector<int32_t> ticksTaken;
  int found = 0;
  SortTicksFromClaps(ev.claps, m.onsets, ticksTaken, found);
  EXPECT_EQ(found, int(m.onsets.size())) << ::testing::PrintToString(ev.claps);
  const double third = m.firstMs + 3 * m.beatMs;
  EXPECT_TRUE(std::none_of(ticksTaken.begin(), ticksTaken.end(), [third](int32_t c) { return c > third; }))
      << "ticks taken for claps: " << ::testing::PrintToString(ticksTaken);
}

// The first ticks too, before any block is learnt: the room fills the bins
// between the tick's resonances, but they still stand out of the
// spectrum's own trend, as a struck block's do and a clap's never (see
// kStruckOverTheTrend).
TEST_F(TClapFixture, AMechanicalMetronomesFirstTicksAreNoClapsEither) {
  // Seeds, tempi and rooms where, without that, the first tick or two were claps.
  for (const auto& [seed, bpm, rt60] : {std::tuple{23, 97, 0.40}, std::tuple{41, 75, 0.70}, std::tuple{62, 90, 0.65}}) {
    ExpectEveryClapAndNoTick(seed, bpm, rt60);
  }
}

// A tick struck and ringing as a block does, a little off the blocks learnt,
// rises over them in one window 10 to 30 ms after its knock and falls back
// at once: no clap on the block, whose noise would go on adding (each of
// these seeds, tempi and rooms had one tick taken for such a clap).
TEST_F(TClapFixture, AMechanicalMetronomesTickRisingOverItsBlockInOneWindowIsNoClapOnIt) {
  for (const auto& [seed, bpm, rt60] : {std::tuple{143, 105, 0.70}, std::tuple{149, 83, 0.60}}) {
    ExpectEveryClapAndNoTick(seed, bpm, rt60);
  }
}

// A tick dying away fast is reported before the block's windows are all
// heard: on the learnt beat, what was heard of it is compared with the
// block (each of these seeds, tempi and rooms had two to five ticks taken
// for claps when all 14 windows were asked).
TEST_F(TClapFixture, AMechanicalMetronomesTickReportedBeforeItsBlockIsAllHeardIsNoClap) {
  for (const auto& [seed, bpm, rt60] : {std::tuple{42, 89, 0.45}, std::tuple{112, 117, 0.35}, std::tuple{193, 64, 0.40}}) {
    ExpectEveryClapAndNoTick(seed, bpm, rt60);
  }
}

// Another metronome's wood block, learnt from the blocks struck alone: a clap
// on it, from 20 ms before its knock to 35 ms after (the two one sound that
// neither dies away as a clap's does nor lies in the block's resonances), is
// found at its onset, and the blocks with no clap on them, louder or softer,
// are no claps.
// Another metronome's wood block at its own tempo (50 to 180 bpm) for
// 12 s, the student clapping on its blocks (within some 15 ms) and between
// them, each clap within 3 dB of the block's peak. Once its blocks heard
// alone come on their beat, a sound there that is the block's is the block
// again, but only when it adds nothing to the block: a clap on it does, and
// is found (without that check 3 and 1 of 36 were taken for the block).
TEST_F(TClapFixture, ClapsOnAnotherMetronomesBlocksOnItsBeatAreFound) {
  for (unsigned seed : {1u, 6u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> near(0.0, 15.0);
    const int total = 11025 * 12;
    const double beat = 60.0 / (50 + 130 * u(rng)) * 11025;
    std::vector<double> x(size_t(total), 0.0), onsets;
    std::vector<int> beats;
    for (double at = 11025 * 0.6; at < total - 11025 / 2; at += beat) beats.push_back(int(at));
    for (size_t b = 0; b < beats.size(); ++b) {
      const auto block = micsignals::WoodBlock(seed * 100 + unsigned(b));
      const double amp = 12000.0 * (b % 4 == 0 ? 1.0 : 0.8);
      for (size_t i = 0; i < block.size() && size_t(beats[b]) + i < x.size(); ++i)
        x[size_t(beats[b]) + i] += amp * block[i];
    }
    auto clap = [&](int at) {
      const auto shape = micsignals::ClapShape(rng);
      const double amp = 12000.0 * std::pow(10.0, 3 * (u(rng) - 0.5) * 2 / 20.0);
      for (size_t i = 0; i < shape.size() && size_t(at) + i < x.size(); ++i) x[size_t(at) + i] += amp * shape[i];
      onsets.push_back(at * 1000.0 / 11025);
    };
    for (size_t b = 1; b + 1 < beats.size(); ++b) {
      const double r = u(rng);
      if (r < 0.5) clap(beats[b] + int(near(rng) * 11025 / 1000));
      if (r > 0.3) clap(beats[b] + int(beat * (0.35 + 0.3 * u(rng))));
    }
    std::sort(onsets.begin(), onsets.end());
    InTheRoom(x, seed + 50);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size())
        << "seed " << seed << ": " << ::testing::PrintToString(ev.claps) << " for " << ::testing::PrintToString(onsets);
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "seed " << seed << ", clap " << k;
  }
}

// Groups of two to eight claps 100 to 170 ms apart, within 1.5 dB of one
// another, in a live room (RT60 1 s, its reverberation as loud as the
// claps), nobody talking or singing: each is found. A clap soon after
// another whose first 8 ms add little under 2.4 kHz, the first one's tail
// still filling those bins, is a syllable's burst only while a voice is
// about (without that condition one of these 51 was lost).
TEST_F(TClapFixture, CloseClapsInALiveRoomWithNoVoiceAboutAreFound) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> gap(100 * 11025 / 1000, 170 * 11025 / 1000), pause(11025 * 3 / 10, 11025 * 7 / 10),
      size(2, 8);
  std::uniform_real_distribution<double> level(-1.5, 1.5);
  const int total = 11025 * 12;
  std::vector<double> x(size_t(total), 0.0), onsets;
  for (int at = 11025 * 7 / 10; at + 11025 / 5 < total; at += pause(rng))
    for (int n = size(rng), k = 0; k < n && at + 11025 / 5 < total; ++k, at += gap(rng)) {
      const auto shape = micsignals::ClapShape(rng);
      const double amp = 12000.0 * std::pow(10.0, level(rng) / 20.0);
      for (size_t i = 0; i < shape.size() && size_t(at) + i < x.size(); ++i) x[size_t(at) + i] += amp * shape[i];
      onsets.push_back(at * 1000.0 / 11025);
    }
  x = micsignals::Convolve(x, micsignals::RoomResponse(1.0, 0.0, 32));
  WithRoomNoise(x, 42);
  FeedAfresh(x);
  ASSERT_EQ(ev.claps.size(), onsets.size())
      << ::testing::PrintToString(ev.claps) << " for " << ::testing::PrintToString(onsets);
  for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "clap " << k;
}

TEST_F(TClapFixture, AClapOnALearntWoodBlockIsFound) {
  const int beat = 11025 * 6 / 10, first = 4000, blocks = 18;
  const int offsetsMs[] = {-20, 5, -10, 15, 25, 35, -5};
  std::vector<double> x(size_t(first + beat * (blocks + 1)), 0.0), onsets;
  for (int b = 0; b < blocks; ++b) {
    const int at = first + b * beat;
    const auto block = micsignals::WoodBlock(unsigned(170 + b));
    const double level = b % 4 == 0 ? 12000.0 : 9600.0;
    for (size_t i = 0; i < block.size(); ++i) x[size_t(at) + i] += level * block[i];
    // The first four alone; then a clap on every other block.
    if (b >= 4 && b % 2 == 0)
      onsets.push_back(AddClap(x, at + offsetsMs[(b - 4) / 2 % 7] * 11025 / 1000, 12000.0, unsigned(190 + b)));
  }
  InTheRoom(x, 171);
  FeedAfresh(x);
  ASSERT_EQ(ev.claps.size(), onsets.size())
      << ::testing::PrintToString(ev.claps) << " for " << ::testing::PrintToString(onsets);
  for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "clap " << k;
}

// A clap 20 to 30 ms after a softer block's knock, so much louder than the
// block that it gives the sound its time: the sound is still judged against
// the block as learnt from the block's knock on, and the clap is found.
TEST_F(TClapFixture, ALoudClapSoonAfterALearntWoodBlocksKnockIsFound) {
  const int beat = 11025 * 6 / 10, first = 4000, blocks = 16;
  const int offsetsMs[] = {20, 25, 30, 22, 28, 24};
  for (double blockLevel : {3000.0, 4500.0}) {
    std::vector<double> x(size_t(first + beat * (blocks + 1)), 0.0), onsets;
    for (int b = 0; b < blocks; ++b) {
      const int at = first + b * beat;
      const auto block = micsignals::WoodBlock(unsigned(370 + b));
      for (size_t i = 0; i < block.size(); ++i) x[size_t(at) + i] += blockLevel * block[i];
      // The first four alone; then a clap on every other block.
      if (b >= 4 && b % 2 == 0)
        onsets.push_back(AddClap(x, at + offsetsMs[(b - 4) / 2 % 6] * 11025 / 1000, 12000.0, unsigned(390 + b)));
    }
    InTheRoom(x, 371);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size())
        << "blocks at " << blockLevel << ": " << ::testing::PrintToString(ev.claps) << " for "
        << ::testing::PrintToString(onsets);
    for (size_t k = 0; k < onsets.size(); ++k)
      EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "blocks at " << blockLevel << ", clap " << k;
  }
}

// Another metronome's wood block, its first four knocks alone, then a clap
// 9 to 13 ms after every other knock, 1 to 2.5 dB over the block's peak,
// the claps and the block each in their own place in a room of 0.45 s. The
// block and the clap, one sound, are still up when confirmed; they are
// judged by the blocks learnt, the clap placed where it rose (watched on as
// a clap's room sound, each scene had one reported at the block's knock, 10
// ms early, and lost).
TEST_F(TClapFixture, ClapsJustAfterALearntWoodBlocksKnockArePlacedWhereTheyRose) {
  const int beat = 11025 * 6 / 10, first = 4000, blocks = 18;
  for (unsigned seed : {26u, 33u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(size_t(first + beat * (blocks + 1)), 0.0), claps(x.size(), 0.0), onsets;
    for (int b = 0; b < blocks; ++b) {
      const int at = first + b * beat;
      const auto block = micsignals::WoodBlock(seed * 100 + unsigned(b));
      const double level = b % 4 == 0 ? 12000.0 : 9600.0;
      for (size_t i = 0; i < block.size(); ++i) x[size_t(at) + i] += level * block[i];
      if (b >= 4 && b % 2 == 0) {
        const int c = at + int((9 + 4 * u(rng)) * 11025 / 1000);
        const auto shape = micsignals::ClapShape(rng);
        const double amp = 12000.0 * std::pow(10.0, (1 + 1.5 * u(rng)) / 20.0);
        for (size_t i = 0; i < shape.size() && size_t(c) + i < x.size(); ++i) claps[size_t(c) + i] += amp * shape[i];
        onsets.push_back(c * 1000.0 / 11025);
      }
    }
    x = micsignals::Convolve(x, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.45, seed + 11));
    claps = micsignals::Convolve(claps, micsignals::ShapedRoom(3.6, 4.4, 2.6, 0.45, seed + 14));
    for (size_t i = 0; i < x.size(); ++i) x[i] += claps[i];
    WithRoomNoise(x, seed + 1);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), onsets.size())
        << "seed " << seed << ": " << ::testing::PrintToString(ev.claps) << " for " << ::testing::PrintToString(onsets);
    for (size_t k = 0; k < onsets.size(); ++k) EXPECT_NEAR(ev.claps[k], onsets[k], 10.0) << "seed " << seed << ", clap " << k;
  }
}

// A wood block (a metronome on the desk) struck on every beat while someone
// counts the beats loudly, its knock 120, 200 or 240 ms into each word: its
// resonances ring far over the vowel heard before the knock, and once two
// were heard the rest fall on their beat. Before the beat is known, the
// next word's vowel rising after its consonant is no clap on the one block
// heard; nor is "three"'s vowel rising out of its fricative. No block and
// no word is a clap.
TEST_F(TClapFixture, AWoodBlockStruckWhileAVoiceCountsIsNoClap) {
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  const std::pair<bool, int> cases[] = {{false, 120}, {false, 200}, {false, 240}, {true, 120}, {true, 200}};
  for (const auto& [high, after] : cases) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, high, 7, 6000.0, beats);
    for (int b = 0; b < words; ++b) {
      const auto block = micsignals::WoodBlock(unsigned(40 + b));
      const int at = beats[size_t(b)] + after * 11025 / 1000;
      for (size_t i = 0; i < block.size() && at + i < x.size(); ++i) x[size_t(at) + i] += 12000.0 * block[i];
    }
    InTheRoom(x, 99);
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << (high ? "high" : "low") << " voice, " << after
                                  << " ms: " << ::testing::PrintToString(ev.claps);
  }
}

// Another metronome's wood block, ten knocks `beatMs` apart (the downbeat
// louder), the first heard alone; a clap on the second to the fourth knock
// and on every other one after, `offsetsMs[b % 5]` from the knock; in a
// room of 0.45 s. Each clap must be found within 10 ms and no block be one.
void ExpectClapsOnTheWoodBlocksFirstBeats(TClapFixture& f, const int (&offsetsMs)[5],
                                          std::initializer_list<int> beatsMs, unsigned seed) {
  const int first = 4000, blocks = 10;
  for (int beatMs : beatsMs) {
    const int beat = 11025 * beatMs / 1000;
    std::vector<double> x(size_t(first + beat * (blocks + 1)), 0.0), onsets;
    for (int b = 0; b < blocks; ++b) {
      const int at = first + b * beat;
      const auto block = micsignals::WoodBlock(seed + unsigned(b));
      const double level = b % 4 == 0 ? 12000.0 : 9600.0;
      for (size_t i = 0; i < block.size(); ++i) x[size_t(at) + i] += level * block[i];
      if ((b >= 1 && b <= 3) || (b > 4 && b % 2 == 1))
        onsets.push_back(
            TClapFixture::AddClap(x, at + offsetsMs[b % 5] * 11025 / 1000, 12000.0, seed + 20 + unsigned(b)));
    }
    TClapFixture::InTheRoom(x, seed + 1);
    f.FeedAfresh(x);
    ASSERT_EQ(f.ev.claps.size(), onsets.size()) << "beat " << beatMs << ": " << ::testing::PrintToString(f.ev.claps)
                                                << " for " << ::testing::PrintToString(onsets);
    for (size_t k = 0; k < onsets.size(); ++k)
      EXPECT_NEAR(f.ev.claps[k], onsets[k], 10.0) << "beat " << beatMs << ", clap " << k;
  }
}

// Claps from 20 ms before the knock to 10 ms after, before two blocks were
// heard alone one after the other (their beat not yet known): each is
// judged against the one block heard.
TEST_F(TClapFixture, AClapOnTheWoodBlocksFirstBeatsIsFound) {
  const int offsetsMs[] = {-20, 0, -10, 10, -15};
  ExpectClapsOnTheWoodBlocksFirstBeats(*this, offsetsMs, {480, 700}, 270);
}

// Claps 15 to 30 ms after the knock: the first such clap gives the blocks'
// beat before a second block was heard alone. Each later one is judged
// against the one block heard (no clap is taken into the block as learnt).
TEST_F(TClapFixture, ClapsJustAfterTheWoodBlocksFirstKnocksAreFound) {
  const int offsetsMs[] = {15, 22, 28, 18, 25};
  ExpectClapsOnTheWoodBlocksFirstBeats(*this, offsetsMs, {520, 600, 750}, 470);
}

// A loud sound that has ended (a sung syllable, a struck chord let go) hides
// no clap after it: claps 30 to 120 ms after its end, 14 dB under its
// loudest, are each found.
TEST_F(TClapFixture, ASoundThatHasEndedHidesNoClapAfterIt) {
  const int len = 11025 * 25 / 100;
  for (int afterMs : {30, 45, 60, 90, 120}) {
    auto x = Room(11025 * 2, 10.0, 73);
    const auto sung = micsignals::SungTone(57, len, 6000.0, 25.0, 30.0, 74);
    for (int i = 0; i < len; ++i) x[size_t(5000 + i)] += sung[size_t(i)] * std::min(1.0, (len - i) / 220.0);
    const double onset = AddClap(x, 5000 + len + afterMs * 11025 / 1000, 2500.0, 75);
    FeedAfresh(x);
    ASSERT_EQ(ev.claps.size(), 1u) << afterMs << " ms after";
    EXPECT_NEAR(ev.claps[0], onset, 3.0) << afterMs << " ms after";
  }
}

// Through a loudspeaker with no count-in, the student clapping on most
// beats (on every beat but the bar's last, and on some half beats): the
// clicks with no clap on them are never two in a row, and the downbeat's
// click (another velocity, another sound) always has a clap on it. Every
// clap is found (within 10 ms, as tools/mic-figures counts) and no click is
// taken for one.
TEST_F(TClapFixture, ClapsOnMostClicksThroughALoudspeakerWithNoCountInAreFound) {
  TMetronomeScene m;
  m.countIn = false;
  const int n = m.Due(TMetronomeScene::kClicks) + 11025;
  auto x = m.InRoom(n, 20.0, 74, 12000.0);
  std::vector<double> onsets;
  const int offsets[] = {0, 5, -6, 8, -3, 3, -8, 6};
  for (int k = 0, j = 0; k < TMetronomeScene::kClicks; ++k) {
    if (k % 4 != 3)
      onsets.push_back(AddClap(x, m.Heard(k) + offsets[j++ % 8] * 11025 / 1000, 12000.0, unsigned(k + 90)));
    if (k % 4 == 1) onsets.push_back(AddClap(x, m.Heard(k) + TMetronomeScene::kBeat / 2, 12000.0, unsigned(k + 120)));
  }
  std::sort(onsets.begin(), onsets.end());
  FeedWithClicks(*this, x, m);
  ExpectClapsAt(onsets, 10.0, "with no count-in");
}

// Soft clicks through a small loudspeaker in a noisy room (before the
// loudspeaker the downbeat's peak 17 times the room's RMS, the others 11 or
// 10 times: their tails, and their bins between their resonances, are the
// room's noise; softer still, the downbeat 10 times and the others 6.4: the
// others reach the microphone only now and then; the downbeat 7.5 times and
// the others 4.8: only the downbeats do), at delays from 40 to 155 ms, after
// a count-in or with none: with nobody clapping no click is a clap; claps
// between the clicks are each found.
TEST_F(TClapFixture, SoftClicksInANoisyRoomAreNoClaps) {
  const std::pair<double, double> levels[] = {{1000.0, 640.0}, {1000.0, 600.0}, {600.0, 384.0}, {450.0, 288.0}};
  for (const auto& [downbeat, other] : levels)
    for (int seed = 0; seed < 6; ++seed)
      for (bool countIn : {true, false}) {
        TMetronomeScene m;
        m.countIn = countIn;
        m.delay = 11025 * (40 + 23 * seed) / 1000;
        const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
        auto x = m.InRoom(n, 60.0, unsigned(300 + seed), downbeat, other);
        const std::string what = std::string(countIn ? "after a count-in" : "with no count-in") + ", delay " +
                                 std::to_string(40 + 23 * seed) + " ms, clicks at " + std::to_string(int(downbeat)) +
                                 " / " + std::to_string(int(other));
        ExpectNoClickIsAClapAndEachClapFound(
            *this, m, x, what,
            [&m, countIn](std::vector<double>& y) {
              std::vector<double> onsets;
              for (int k = countIn ? 4 : 0; k < TMetronomeScene::kClicks; ++k)
                if (k % 4 != 3)
                  onsets.push_back(AddClap(y, m.Heard(k) + TMetronomeScene::kBeat / 2, 6000.0, unsigned(k + 310)));
              return onsets;
            },
            3.0);
      }
}

// Downbeats at a peak of 400 (6.7 times the room's RMS; the others too soft
// to be heard) with no count-in, the loudspeaker's delay 175 ms: three
// downbeats are heard, at one delay within half a millisecond, but the
// room's noise in their bins scatters their spectra past one sound's. They
// are the clicks, not three claps; claps between the clicks are each found.
TEST_F(TClapFixture, ThreeSoftDownbeatsAtOneDelayAreTheClicks) {
  TMetronomeScene m;
  m.countIn = false;
  m.delay = 11025 * 175 / 1000;
  const int n = m.Due(TMetronomeScene::kClicks) + 11025 * 5 / 2;
  auto x = m.InRoom(n, 60.0, 310, 400.0, 256.0);
  ExpectNoClickIsAClapAndEachClapFound(
      *this, m, x, "delay 175 ms, clicks at 400 / 256",
      [&m](std::vector<double>& y) {
        std::vector<double> onsets;
        for (int k = 0; k < TMetronomeScene::kClicks; ++k)
          if (k % 4 != 3)
            onsets.push_back(AddClap(y, m.Heard(k) + TMetronomeScene::kBeat / 2, 6000.0, unsigned(k + 310)));
        return onsets;
      },
      3.0);
}

// The program's clicks through a small loudspeaker, 6 dB under the claps,
// in a room whose noise they die into within their first 13 ms (the
// downbeat's peak 24 dB over the noise's RMS, the others 3.5 dB softer), at
// delays from 60 to 109 ms, after a count-in or with none: past those 13 ms
// a click's tail is the room's noise, swinging from window to window, and
// no click is a clap; a clap 10 to 18 ms after a click, which adds to it in
// those windows, is each found.
TEST_F(TClapFixture, ASoftClicksTailInTheRoomsNoiseIsNoClap) {
  const double click = micsignals::DbToAmp(-36.0);
  for (int s = 0; s < 8; ++s) {
    TMetronomeScene m;
    m.countIn = s % 2;
    m.delay = 11025 * (60 + 7 * s) / 1000;
    const int n = m.Due(TMetronomeScene::kClicks) + 11025;
    auto x = m.InRoom(n, micsignals::DbToAmp(-60.0), unsigned(420 + s), click, click * 0.67);
    const std::string what = std::string(m.countIn ? "after a count-in" : "with no count-in") + ", delay " +
                             std::to_string(60 + 7 * s) + " ms";
    ExpectNoClickIsAClapAndEachClapFound(
        *this, m, x, what,
        [&m, click, s](std::vector<double>& y) {
          std::vector<double> onsets;
          const int late[] = {10, 14, 18, 12, 16, 11, 17, 13, 15};
          for (int k = 4, j = 0; k < TMetronomeScene::kClicks; ++k)
            if (k % 4 != 3)
              onsets.push_back(
                  AddClap(y, m.Heard(k) + late[j++ % 9] * 11025 / 1000, 2.0 * click, unsigned(k + 160 + s)));
          return onsets;
        },
        10.0);
  }
}

// A voice counting the beats ("one, two, three, four") near the microphone,
// its consonants at the levels speech has: the burst opening "two", as
// sudden as a clap and about as short, is no clap, since the word's vowel,
// louder in the band, follows it at once; claps between the words, and
// just before a word, are each found.
TEST_F(TClapFixture, APlosiveOpeningAWordIsNoClap) {
  const int beat = 11025 * 6 / 10, first = 4000, words = 12;
  for (bool high : {false, true}) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, high, 76, 4000.0, beats);
    std::vector<double> onsets;
    for (int b = 0; b < words; b += 3)
      onsets.push_back(AddClap(x, beats[size_t(b)] + beat * 80 / 100, 12000.0, unsigned(77 + b)));
    onsets.push_back(AddClap(x, beats[5] - 11025 * 60 / 1000, 12000.0, 90));
    std::sort(onsets.begin(), onsets.end());
    WithRoomNoise(x, 79);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 6.0, high ? "high voice" : "low voice");
  }
}

// Claps on the beat while a voice counts it: each clap on a word's onset
// (up to 8 ms before or after it), louder than the word's sound and filling
// every bin where the word's lie in its partials, is found, and the word
// that begins with it is no clap.
TEST_F(TClapFixture, ClapsOnTheOnsetsOfCountedWordsAreFound) {
  const int beat = 11025 * 6 / 10, first = 4000, words = 12;
  const int offsets[] = {0, 5, -4, 8, -8, 2};
  for (bool high : {false, true}) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, high, 81, 4000.0, beats);
    std::vector<double> onsets;
    for (int b = 1; b < words; b += 2)
      onsets.push_back(AddClap(x, beats[size_t(b)] + offsets[b / 2] * 11025 / 1000, 12000.0, unsigned(82 + b)));
    WithRoomNoise(x, 83);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 6.0, high ? "high voice" : "low voice");
  }
}

// Claps on the beat while a voice counts it loudly (its RMS 7.6 dB under
// the claps' peak), the voice and the claps heard in a room: "one" and
// "three" swell, within 50 to 90 ms, over a clap on their onset, in the
// prediction's error as loud as the clap was or louder (the first "one",
// after a silence, before any tone was heard, as heard), so that the clap
// has not fallen when it is judged. Each clap is found, and no word is a
// clap.
TEST_F(TClapFixture, ClapsOnWordsThatSwellOverThemAreFound) {
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  const int offsets[] = {-2, 3, 0, -6, 6, -1, 2, -4};
  for (bool high : {false, true}) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, high, 91, 5000.0, beats);
    std::vector<double> onsets;
    for (int b = 0; b < words; b += 2)
      onsets.push_back(AddClap(x, beats[size_t(b)] + offsets[b / 2] * 11025 / 1000, 12000.0, unsigned(92 + b)));
    InTheRoom(x, 93);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 6.0, high ? "high voice" : "low voice");
  }
}

// Claps just after the burst that opens "two" (8 to 16 ms, a clap on the
// beat a little late): the burst, rising out of the quiet between words,
// fills every bin as a clap's onset does, but it is weak and over within a
// few ms; the clap, rising suddenly far over it, is judged from its own
// onset and found, and the burst is no clap.
TEST_F(TClapFixture, ClapsJustAfterAPlosivesBurstAreFound) {
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  const int late[] = {12, 9, 14, 10, 16, 11, 13, 8};
  for (bool high : {false, true}) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, high, 95, 5000.0, beats);
    std::vector<double> onsets;
    for (int b = 1; b < words; b += 4)  // each "two"
      onsets.push_back(
          AddClap(x, beats[size_t(b)] + late[b / 4 + (high ? 4 : 0)] * 11025 / 1000, 12000.0, unsigned(96 + b)));
    InTheRoom(x, 97);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 6.0, high ? "high voice" : "low voice");
  }
}

// A voice counting the beats, faster (a beat of 550 ms), in a room: a word's
// consonant found as a sound of its own (a "four"'s or a "three"'s
// fricative rising out of the quiet) is watched for the word, and its
// vowel, found as a sound of its own too before the consonant is judged,
// waits behind it: the consonant is still judged by the vowel after it and
// is no clap. No clap is reported at a word's onset.
TEST_F(TClapFixture, AConsonantWhoseVowelIsFoundBeforeItIsJudgedIsNoClap) {
  const int beat = 11025 * 55 / 100, first = 11025, words = 20;
  for (bool high : {false, true}) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, high, 1, 5000.0, beats);
    InTheRoom(x, 2);
    FeedAfresh(x);
    for (int b : beats)
      for (int32_t c : ev.claps)
        EXPECT_GT(std::abs(c - b * 1000.0 / 11025), 30.0)
            << (high ? "high" : "low") << " voice: a clap at the word at " << b * 1000.0 / 11025 << " ms";
  }
}

// A low voice counting the beats in a room, claps between some of its words:
// a word's vowel rising out of the pause before it as suddenly as a clap
// (as "three"'s does once its soft fricative has gone by) is periodic from
// its first pulse, where a clap's sound is noise: no clap. Each clap is
// found and nothing else.
TEST_F(TClapFixture, AVowelRisingOutOfAPauseIsNoClap) {
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  for (unsigned seed : {4u, 5u, 6u, 7u}) {
    SetUp();
    ev.claps.clear();
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, false, seed, 5000.0, beats);
    std::vector<double> onsets;
    for (int b = 1; b < words; b += 4)
      onsets.push_back(AddClap(x, beats[size_t(b)] + beat * 45 / 100, 12000.0, seed + unsigned(b)));
    InTheRoom(x, seed + 3);
    FeedAfresh(x);
    ExpectClapsAt(onsets, 6.0, "voice " + std::to_string(seed));
  }
}

// Claps in a room where six talkers speak 10 dB under the claps (their
// first 10 ms RMS), the claps at -18 dBFS peak, 0.3 to 0.8 s apart. The
// talkers fall silent together now and then for a few tens of
// milliseconds: such a pause just after a clap is no gain control pulling
// the level down, and the syllable they speak on with is no clap. Each
// clap is found and nothing else.
TEST_F(TClapFixture, ClapsAmongTalkersAreFoundAndTheirSyllablesAreNoClaps) {
  std::vector<double> onsets;
  FeedAfresh(ClapsAmongTalkers(38, -18.0, onsets));
  ExpectClapsAt(onsets, 10.0, "among talkers");
}

// Claps over a sung line 12 dB under their peak: a note of the line
// swelling into its vowel 100 ms after a clap, its windows as heard rising
// for 15 ms and falling back a moment later, is no clap on a sound
// starting (a clap's noise is loudest in the first ms after its onset);
// each clap is found.
TEST_F(TClapFixture, ClapsOverASungLineAreFoundAndItsNotesSwellingAreNoClaps) {
  std::vector<double> onsets;
  FeedAfresh(ClapsUnderSinging(38, -18.0, 12.0, true, onsets));
  ExpectClapsAt(onsets, 10.0, "over a sung line");
}

// Soft claps under a loud sung tone (6 dB under the claps' peak, and at
// it): what the prediction leaves of the tone swings from window to window
// with where its pulses fall, and a clap's rise in the band may spread over
// two half blocks with no window rising far over that swing. A clap found
// is placed where it rose (within the 10 ms a clap counts as on time), not
// in the half block after it. (Many of these claps are not found at all:
// tools/mic-figures measures how many.)
TEST_F(TClapFixture, SoftClapsUnderALoudSungToneArePlacedWhereTheyRose) {
  struct TCase {
    double underDb, peakDb;
    unsigned seed;
  } cases[] = {{6.0, -6.0, 44}, {0.0, -18.0, 37}};
  for (const TCase& c : cases) {
    const std::string what = std::to_string(int(c.underDb)) + " dB under, seed " + std::to_string(c.seed);
    std::vector<double> onsets;
    FeedAfresh(ClapsUnderSinging(c.seed, c.peakDb, c.underDb, false, onsets));
    EXPECT_FALSE(ev.claps.empty()) << what;
    for (int32_t clap : ev.claps) {
      double nearest = 1e9;
      for (double o : onsets) nearest = std::abs(clap - o) < std::abs(nearest) ? clap - o : nearest;
      EXPECT_LE(std::abs(nearest), 10.0) << what << ": a clap reported at " << clap << " ms, " << nearest
                                         << " ms from the nearest";
    }
  }
}

// Claps as a counted word's vowel dies away (250 to 330 ms after "one" and
// "three" begin, on the half beat), a high voice (210 Hz) and the claps
// heard in a room: the recent half blocks still hold the vowel as it was,
// and a clap, no louder in what the prediction leaves than its loudest,
// stands far out of what the band held just before it. Each clap is found.
TEST_F(TClapFixture, ClapsAsACountedWordDiesAwayAreFound) {
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  const int after[] = {250, 290, 330, 270, 310, 260, 300, 320};
  std::vector<int> beats;
  auto x = CountingVoice(first, beat, words, true, 98, 3000.0, beats);
  std::vector<double> onsets;
  for (int b = 0; b < words; b += 2)
    onsets.push_back(AddClap(x, beats[size_t(b)] + after[b / 2] * 11025 / 1000, 12000.0, unsigned(99 + b)));
  InTheRoom(x, 99);
  FeedAfresh(x);
  ExpectClapsAt(onsets, 6.0, "high voice");
}

// Claps inside a counted word's loud vowel (180 to 230 ms after "one" and
// "three" begin), heard in a room: the vowel's pulses keep a clap from
// standing ten times out of what the band held just before it, but its
// sound is gone within four half blocks, as a clap's is. Most are found
// (before, three of eight under the low voice, six under the high one).
TEST_F(TClapFixture, ClapsInsideALoudCountedVowelAreFound) {
  const struct {
    bool high;
    double scale;
    int atLeast;
  } voices[] = {{false, 6000.0, 5}, {true, 4500.0, 7}};
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  for (const auto& v : voices) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, v.high, 98, v.scale, beats);
    std::vector<double> onsets;
    for (int b = 0; b < words; b += 2)
      onsets.push_back(AddClap(x, beats[size_t(b)] + (180 + 7 * b) * 11025 / 1000, 12000.0, unsigned(99 + b)));
    InTheRoom(x, 99);
    FeedAfresh(x);
    int found = 0;
    for (double o : onsets)
      if (std::any_of(ev.claps.begin(), ev.claps.end(), [o](int32_t c) { return std::abs(c - o) < 6.0; })) ++found;
    EXPECT_GE(found, v.atLeast) << (v.high ? "high" : "low") << " voice: " << ::testing::PrintToString(ev.claps);
    EXPECT_LE(int(ev.claps.size()) - found, 1) << (v.high ? "high" : "low") << " voice";
  }
}

// Claps among six talkers 10 dB under them, at -12 dBFS peak: a talker's
// plosive, under the vowels around it, rises five to seven times over what
// the band held just before it, as a clap inside a vowel may, but runs on
// into its breath and vowel, or rises in a few bins only. Each clap is found
// and the plosives are no claps.
TEST_F(TClapFixture, ATalkersPlosiveRunningIntoItsVowelIsNoClap) {
  for (unsigned seed : {41u, 1041u}) {
    std::vector<double> onsets;
    FeedAfresh(ClapsAmongTalkers(seed, -12.0, onsets));
    ExpectClapsAt(onsets, 10.0, "among talkers, seed " + std::to_string(seed));
  }
}

// Claps among six talkers 10 dB under them (ClapsAmongTalkers), and between
// the claps a talker's plosive standing out of the talk: noise from 2 kHz
// up, gone within 3 ms, its loudest at 0.05 to 0.12 of the claps'
// peak, one between each two claps. It dies away as a clap's sound does,
// and no vowel rises out of the quiet after it (the talk runs on), but it
// lies high in the band, leaves its lower bins empty and stands close over
// the talk, where a clap fills the bins, lasts and stands far over it: no
// clap; each clap found. (Bursts that fall in a pause of the talk stand far
// over it and pass for claps: other seeds have one or two.)
TEST_F(TClapFixture, ATalkersPlosiveAmidTalkIsNoClap) {
  {
    const unsigned seed = 68;
    std::vector<double> onsets;
    auto x = ClapsAmongTalkers(seed, -18.0, onsets);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double peak = micsignals::DbToAmp(-18.0);
    for (size_t c = 0; c + 1 < onsets.size(); ++c) {
      const int at = int((onsets[c] + onsets[c + 1]) / 2 * 11.025);
      std::vector<std::pair<double, double>> partials;
      for (int p = 0; p < 40; ++p) partials.push_back({2000.0 + 3200.0 * u(rng), 2 * M_PI * u(rng)});
      const double level = peak * (0.05 + 0.07 * u(rng)) / 40.0 * 3.0;
      for (int i = 0; i < 110; ++i) {
        const double t = i / 11025.0;
        double v = 0;
        for (auto [f, ph] : partials) v += std::sin(2 * M_PI * f * t + ph);
        x[size_t(at + i)] += level * std::exp(-t / 0.003) * v;
      }
    }
    FeedAfresh(x);
    ExpectClapsAt(onsets, 10.0, "plosives among talkers, seed " + std::to_string(seed));
  }
}

// Claps all through a loudly counted word (200 to 360 ms after it begins,
// the voice's RMS 6 dB under the claps' peak), heard in a room. Under the
// vowel a clap's tail rings over nothing the band held before it, where a
// struck block's resonances ring far over it: what the prediction's
// reference leaves of the vowel's partials, as heard, had made such claps
// struck blocks (before: 23 and 22 of 40 found).
TEST_F(TClapFixture, ClapsInALoudCountedWordAreNoStruckBlocks) {
  const struct {
    bool high;
    int atLeast, extra;
  } voices[] = {{false, 26, 3}, {true, 25, 0}};
  const int beat = 11025 * 6 / 10, first = 11025, words = 40;
  for (const auto& v : voices) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, v.high, 7, 6000.0, beats);
    std::vector<double> onsets;
    for (int b = 0; b < words; ++b)
      onsets.push_back(AddClap(x, beats[size_t(b)] + (200 + 37 * b % 160) * 11025 / 1000, 12000.0, unsigned(99 + b)));
    InTheRoom(x, 99);
    FeedAfresh(x);
    int found = 0;
    for (double o : onsets)
      if (std::any_of(ev.claps.begin(), ev.claps.end(), [o](int32_t c) { return std::abs(c - o) <= 10.0; })) ++found;
    EXPECT_GE(found, v.atLeast) << (v.high ? "high" : "low") << " voice";
    EXPECT_LE(int(ev.claps.size()) - found, v.extra) << (v.high ? "high" : "low") << " voice";
  }
}

// Claps late in a loudly counted "three" or "four" (260 to 390 ms after
// the word begins, 2 dB under the other claps' level; the voice's RMS 6 dB
// under their peak), heard in a room: the vowel has faded far under its
// loudest, which the recent half blocks still hold, and a clap rises out of
// it no louder than that. Found, and the words are no claps (27 and 34 of
// 40 found; with no candidate rising out of a faded sound 23 and 31, and
// before the rule 18 and 25, and 10 other claps with the high voice).
TEST_F(TClapFixture, ClapsAsACountedWordFadesAreFound) {
  const struct {
    bool high;
    int atLeast, extra;
  } voices[] = {{false, 25, 3}, {true, 32, 1}};
  const int beat = 11025 * 6 / 10, first = 11025, words = 80;
  for (const auto& v : voices) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, v.high, 17, 6000.0, beats);
    std::vector<double> onsets;
    for (int b = 2; b < words; b += 4)  // each "three" and "four"
      for (int w : {b, b + 1})
        onsets.push_back(AddClap(x, beats[size_t(w)] + (260 + 37 * w % 130) * 11025 / 1000, 9500.0, unsigned(99 + w)));
    InTheRoom(x, 97);
    FeedAfresh(x);
    int found = 0;
    for (double o : onsets)
      if (std::any_of(ev.claps.begin(), ev.claps.end(), [o](int32_t c) { return std::abs(c - o) <= 10.0; })) ++found;
    EXPECT_GE(found, v.atLeast) << (v.high ? "high" : "low") << " voice: " << ::testing::PrintToString(ev.claps);
    EXPECT_LE(int(ev.claps.size()) - found, v.extra) << (v.high ? "high" : "low") << " voice";
  }
}

// A low voice counting loudly in a room, 40 words a take: in "three" the
// vowel's first pulses rise suddenly out of the fricative (which the
// detector took for a new sound) and die away in the prediction's error as
// the vowel is learnt, as a clap's sound does; but the vowel is periodic
// from its first pulse, where the fricative was noise. No clap (before the
// detector looked for that: one or two a take, 75 ms into a "three").
TEST_F(TClapFixture, AVowelRisingOutOfItsFricativeIsNoClap) {
  const int beat = 11025 * 6 / 10, first = 11025, words = 40;
  for (unsigned seed : {5u, 7u, 23u, 76u}) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, false, seed, 4000.0, beats);
    InTheRoom(x, seed + 90);
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << "seed " << seed << ": " << ::testing::PrintToString(ev.claps);
  }
}

// Six talkers alone, ten crowds of 5 s at -20 dBFS, heard by the rhythm
// mode from the start: now and then they all dip a moment and a syllable
// rises far out of the dip, as a clap out of a faded vowel does, but it
// swells over two half blocks: no more claps than before claps were looked
// for out of a faded vowel (the crowds' start and a dip now and then, 3 in
// the 50 s; with a rise out of a dip let in from the half block after it, 5).
TEST(ClapDetection, ATalkerRisingOutOfTheCrowdsDipIsNoClap) {
  const int n = 11025 * 5, lead = 11025 / 5;
  int claps = 0;
  std::string where;
  for (unsigned seed = 40; seed < 50; ++seed) {
    const auto crowd = micsignals::Babble(n - lead, 6, seed);
    const auto hiss = micsignals::WhiteNoise(n, 3);
    std::vector<double> x(size_t(n), 0.0);
    for (size_t i = 0; i < x.size(); ++i) x[i] = hiss[i] * micsignals::DbToAmp(-70.0);
    for (size_t i = 0; i < crowd.size(); ++i)  // swelling in 30 ms
      x[i + size_t(lead)] += crowd[i] * micsignals::DbToAmp(-20.0) * std::min(1.0, double(i) / 330.0);
    micsignals::TMicOnTestStream mic(5, kDefaultClapLevel, kDefaultPitchLevel);
    mic.Feed(micsignals::ToPcm(x));
    claps += int(mic.ev.claps.size());
    for (int32_t c : mic.ev.claps) where += " crowd " + std::to_string(seed) + " at " + std::to_string(c) + " ms;";
  }
  EXPECT_LE(claps, 3) << where;
}

// Claps on the beat (8 ms early to 16 ms late) while a voice counts it
// loudly (its RMS 4 dB under the claps' peak), heard in a room: "one",
// opened by a glide, swells over the clap within 25 ms, so that the
// clap's run over three half blocks dips only to 0.6 to 0.8 of its peak
// before the word rises, though as heard the band fell far under the
// clap's loudest window. More are found (before: 8 and 4 of 20).
TEST_F(TClapFixture, ClapsOnALoudWordsGlideAreFound) {
  const struct {
    bool high;
    int atLeast;
  } voices[] = {{false, 13}, {true, 7}};
  const int beat = 11025 * 6 / 10, first = 11025, words = 80;
  for (const auto& v : voices) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, v.high, 91, 7500.0, beats);
    std::vector<double> onsets;
    for (int b = 0; b < words; b += 4)  // each "one"
      onsets.push_back(AddClap(x, beats[size_t(b)] + (b * 7 % 25 - 8) * 11025 / 1000, 12000.0, unsigned(92 + b)));
    InTheRoom(x, 93);
    FeedAfresh(x);
    int found = 0;
    for (double o : onsets)
      if (std::any_of(ev.claps.begin(), ev.claps.end(), [o](int32_t c) { return std::abs(c - o) <= 10.0; })) ++found;
    EXPECT_GE(found, v.atLeast) << (v.high ? "high" : "low") << " voice: " << ::testing::PrintToString(ev.claps);
    EXPECT_LE(int(ev.claps.size()) - found, 2) << (v.high ? "high" : "low") << " voice";
  }
}

// The same a little later (4 ms early to 20 ms late) and under other takes:
// the word swells in so soon after the clap that, as heard, the band dips
// only to 0.41 to 0.59 of the clap's loudest window before the word rises
// over it. Under a voice that is no struck chord's beating (before: 5 and 7
// of 20 found).
TEST_F(TClapFixture, ClapsJustBeforeALoudWordSwellsAreFound) {
  const struct {
    bool high;
    unsigned seed;
    int atLeast;
  } takes[] = {{false, 191, 9}, {true, 91, 10}};
  const int beat = 11025 * 6 / 10, first = 11025, words = 80;
  for (const auto& take : takes) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, take.high, take.seed, 7500.0, beats);
    std::vector<double> onsets;
    for (int b = 0; b < words; b += 4)  // each "one"
      onsets.push_back(
          AddClap(x, beats[size_t(b)] + (b * 7 % 25 - 4) * 11025 / 1000, 12000.0, take.seed + 1 + unsigned(b)));
    InTheRoom(x, take.seed + 2);
    FeedAfresh(x);
    int found = 0;
    for (double o : onsets)
      if (std::any_of(ev.claps.begin(), ev.claps.end(), [o](int32_t c) { return std::abs(c - o) <= 10.0; })) ++found;
    EXPECT_GE(found, take.atLeast) << (take.high ? "high" : "low") << " voice: " << ::testing::PrintToString(ev.claps);
    EXPECT_LE(int(ev.claps.size()) - found, 1) << (take.high ? "high" : "low") << " voice";
  }
}

// A voice counting beats 0.6 s apart (seed; high on odd seeds), and `after`
// ms after every second word has died away a clap at `peak` (or, `bursts`,
// after every word a plosive's burst: noise from 2 kHz up gone within 3
// ms), in a quiet room or, `room`, heard in one. After each word the
// detector settles; a clap in the pause just over the threshold rises out
// of a near silence, not suddenly, and is found (before, 3 of 5, 2 of 3, 2
// of 3 in the first takes); a burst rising so lies high, no clap (let
// through, 4 claps). A clap 20 ms after the word, its onset late in a half
// block, rises on suddenly in the next one and is judged as a sudden rise
// is, though its burst lies high against the voice (with no such
// exception, 3 of 7 found, 6 of 8). In a room, a clap rising over two half
// blocks in the wait after a word starts a candidate as a sudden rise does
// (before, 3 of 4 found, 5 of 6). A burst rising so that rings as a struck
// block is no block to learn (learnt, the last take's words became claps on
// it: 7 false claps).
TEST_F(TClapFixture, ClapsInThePausesOfAVoiceAreFoundAndPlosivesThereAreNot) {
  struct TTake {
    unsigned seed;
    bool room, bursts;
    double peak;
    int after, atLeast;
  };
  const TTake takes[] = {
      {4, true, false, 1200.0, 60, 5},  {5, true, false, 1200.0, 60, 3},  {4, true, false, 1200.0, 90, 3},
      {5, false, true, 1800.0, 20, 0},  {5, false, false, 1200.0, 20, 7}, {4, false, false, 1800.0, 20, 8},
      {7, true, false, 1800.0, 60, 4},  {7, true, false, 2500.0, 20, 2},  {5, false, true, 1200.0, 20, 0},
  };
  const int beat = 11025 * 6 / 10, first = 11025, words = 16;
  for (const auto& take : takes) {
    std::vector<int> beats;
    auto x = CountingVoice(first, beat, words, take.seed % 2 == 1, take.seed, 5000.0, beats);
    std::mt19937 rng(take.seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> onsets;
    for (int b = 0; b < words; b += take.bursts ? 1 : 2) {
      int end = beats[size_t(b)] + beat - 1;
      while (end > beats[size_t(b)] && x[size_t(end)] == 0.0) --end;
      const int at = end + take.after * 11025 / 1000;
      if (!take.bursts) {
        onsets.push_back(AddClap(x, at, take.peak, take.seed + unsigned(b)));
        continue;
      }
      std::vector<std::pair<double, double>> partials;
      for (int p = 0; p < 40; ++p) partials.push_back({2000.0 + 3200.0 * u(rng), 2 * M_PI * u(rng)});
      for (int i = 0; i < 110; ++i) {
        const double t = i / 11025.0;
        double v = 0;
        for (auto [f, ph] : partials) v += std::sin(2 * M_PI * f * t + ph);
        x[size_t(at + i)] += take.peak / 40.0 * 3.0 * std::exp(-t / 0.003) * v;
      }
    }
    if (take.room)
      InTheRoom(x, take.seed + 3);
    else
      WithRoomNoise(x, take.seed + 3);
    FeedAfresh(x);
    int found = 0;
    for (double o : onsets)
      if (std::any_of(ev.claps.begin(), ev.claps.end(), [o](int32_t c) { return std::abs(c - o) < 8.0; })) ++found;
    const std::string what = "seed " + std::to_string(take.seed) + (take.room ? " in a room" : " quiet room") + ", " +
                             std::to_string(take.after) + " ms after the word" + (take.bursts ? ", bursts" : "");
    EXPECT_GE(found, take.atLeast) << what << ": " << ::testing::PrintToString(ev.claps);
    EXPECT_EQ(int(ev.claps.size()), found) << what << ": " << ::testing::PrintToString(ev.claps);
  }
}

// A sung note starting in a quiet room (SungTone, its breath 30 dB under
// it; a note from 45 to 62 by seed), its RMS at `db` dBFS: in its first 60
// ms, before the voice is held, its breath and onset rise from half block
// to half block out of the quiet as a clap in a pause of talk would
// (0.02 -> 1.35, 0.5 -> 1.0 -> 2.3 -> 3.3). No clap (looked at so whether
// or not the note was held, each of these took a false clap).
TEST_F(TClapFixture, ASungNoteStartingIsNoClap) {
  const struct {
    unsigned seed;
    double db;
  } notes[] = {{6, -18.0}, {18, -30.0}, {24, -36.0}};
  for (const auto& note : notes) {
    const int n = 11025 * 3, at = 11025 / 2;
    auto x = Room(n, 10.0, note.seed + 100);
    const auto t = micsignals::SungTone(45 + int(note.seed * 7 % 18), n - at, 10000.0, 25.0, 30.0, note.seed);
    double power = 0.0;
    for (size_t i = size_t(micsignals::HeldStart()); i < t.size(); ++i) power += double(t[i]) * t[i];
    const double gain = micsignals::DbToAmp(note.db) / std::sqrt(power / double(t.size() - size_t(micsignals::HeldStart())));
    for (size_t i = 0; i < t.size(); ++i) x[size_t(at) + i] += gain * t[i];
    FeedAfresh(x);
    EXPECT_TRUE(ev.claps.empty()) << "seed " << note.seed << ": " << ::testing::PrintToString(ev.claps);
  }
}
