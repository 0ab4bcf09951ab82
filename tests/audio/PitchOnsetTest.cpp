// SPDX-License-Identifier: GPL-3.0-or-later
// Pitch detection at a note's onset: a voice or a choir section that swells
// in slowly while its pitch glides onto the note, as singers often start one.
// The record buffers right after the onset are named at the pitch they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "MicSignals.h"
#include "MicTestSupport.h"
#include "audio/AudioAnalysis.h"

namespace {

// `voices` singers on an open "ah", starting glideCents off the note (each
// voice of a section by 0.6 to 1.4 times that, a little off the note and
// with its own vibrato) and gliding onto it in glideMs, while the sound
// swells in over its first 300 ms; breath noise 30 dB under; -24 dBFS.
std::vector<double> GlidingOnset(int note, int voices, double glideCents, double glideMs, int frames, unsigned seed) {
  using namespace micsignals;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(frames), 0.0);
  for (int v = 0; v < voices; ++v) {
    const bool section = voices > 1;
    const double detune = section ? 24.0 * (u(rng) - 0.5) : 0.0;
    const double glide = glideCents * (section ? 0.6 + 0.8 * u(rng) : 1.0);
    const double rate = 4.5 + 2.0 * u(rng), depth = section ? 10.0 + 20.0 * u(rng) : 0.0, vibPhase = 2 * M_PI * u(rng);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
      const double t = double(i) / kRate;
      const double cents =
          detune + glide * std::max(0.0, 1.0 - t * 1000.0 / glideMs) + depth * std::sin(2 * M_PI * rate * t + vibPhase);
      const double f0 = MidiToHz(note + cents / 100.0);
      phase = std::fmod(phase + 2 * M_PI * f0 / kRate, 2 * M_PI);
      double s = 0;
      for (int h = 1; h < 64 && h * f0 < kRate / 2 - 200; ++h)
        s += detail::VowelGain(detail::kVowels[0], h * f0) / h * std::sin(h * phase + h);
      x[static_cast<size_t>(i)] += s * std::min(1.0, t / 0.3);
    }
  }
  detail::ToUnitRms(x);
  std::normal_distribution<double> breath(0.0, 0.0316);
  for (double& s : x) s = DbToAmp(-24.0) * (s + breath(rng));
  return x;
}

// A glide onto the note that ends within the second buffer (300 ms): that
// buffer and the next are named at the note. One still most of a semitone
// off through the second buffer (150 cents in 600 ms: 100 to 60 cents off)
// is named there at the note it is sounding, the neighbour, not at the note
// it is heading for.
TEST(PitchOnset, BuffersAfterAGlidingSwellingOnsetAreNamedAtTheirPitch) {
  struct TCase {
    int voices;
    double glideCents, glideMs;
    int offset;  // the second buffer's note against the note glided onto
  } cases[] = {{1, 100, 300, 0}, {1, -100, 300, 0},  {6, 100, 300, 0}, {6, -100, 300, 0},
               {1, 150, 600, 1}, {1, -150, 600, -1}, {6, 150, 600, 1}, {6, -150, 600, -1}};
  for (const TCase& c : cases) {
    for (int note = 43; note <= 79; note += 6) {
      TPitchDetector p;
      TRecordedMicEvents ev;
      const int n = p.FrameSize();
      const auto pcm = micsignals::ToPcm(GlidingOnset(note, c.voices, c.glideCents, c.glideMs, 3 * n, unsigned(note)));
      std::vector<int> got;
      for (int at = 0; at + n <= int(pcm.size()); at += n) {
        int cents = 0;
        double f = 0;
        got.push_back(p.GetMidiTone(pcm.data() + at, cents, f, ev));
      }
      const std::string what = std::to_string(c.voices) + " voices gliding " + std::to_string(int(c.glideCents)) +
                               " cents in " + std::to_string(int(c.glideMs)) + " ms onto " + std::to_string(note);
      EXPECT_EQ(got[1], note + c.offset) << what;
      if (c.offset == 0) {
        EXPECT_EQ(got[2], note) << what;
      }
    }
  }
}

}  // namespace
