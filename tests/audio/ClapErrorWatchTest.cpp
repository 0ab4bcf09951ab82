// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's watch in the prediction error, on a tone with a clap
// or a new note in it.
#include "audio/AudioAnalysis_ClapErrorWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A voice-like tone (a 196 Hz pulse's partials up the band, slightly
// detuned, with breath noise) with, at sample `at`, a clap in a live room
// (noise rising in 2 ms, dying in 15 ms, and the room's tail a tenth of it
// dying over 250 ms) or a new note (a partial at 1250 Hz that starts and
// holds).
enum class TAdded { None, Clap, Note };
std::vector<int16_t> ToneWith(TAdded added, int at, int frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<int16_t> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    double v = 0.0;
    for (int k = 1; k <= 20; ++k)
      v += 2500.0 / k * std::sin(2.0 * M_PI * 196.0 * k * (1.0 + 0.0007 * k) * i / 11025.0 + k * 0.7);
    v += 300.0 * g(rng);
    const double t = (i - at) / 11025.0;
    if (added == TAdded::Clap && i >= at) v += 4000.0 * std::min(1.0, t / 0.002) * (std::exp(-t / 0.015) + 0.1 * std::exp(-t / 0.25)) * g(rng);
    if (added == TAdded::Note && i >= at) v += 1500.0 * std::min(1.0, t / 0.002) * std::sin(2.0 * M_PI * 1250.0 * t);
    x[size_t(i)] = int16_t(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return x;
}

struct TWatchResult {
  bool watched = false, fell = false;
  int64_t onset = -1;
};

// The tone heard block by block; the first onset that rose in the error is
// watched to its end.
TWatchResult Watch(const std::vector<int16_t>& x) {
  TClapSound sound;
  TClapErrorWatch watch;
  TWatchResult r;
  for (size_t i = 0; i + 128 <= x.size(); i += 128) {
    sound.Keep(x.data() + i);
    sound.Learn();
    watch.FollowBlock(sound, sound.Tonal());
    for (int half = 0; half < 2 && !r.watched; ++half)
      if (watch.RoseNow(half, sound)) {
        watch.Watch(half, sound, 0);
        r.watched = true;
        r.onset = watch.Onset();
      }
    if (r.watched && watch.Complete(sound.SamplesIn())) {
      r.fell = watch.Fell();
      return r;
    }
  }
  return r;
}

TEST(TClapErrorWatch, AClapOnAToneRisesInTheErrorWhereItBegan) {
  // (Whether what it rose to fell away as a clap's does: TClapRules.)
  const int at = 11025 / 2 + 37;
  for (unsigned seed : {1u, 2u, 3u}) {
    const auto r = Watch(ToneWith(TAdded::Clap, at, 11025, seed));
    ASSERT_TRUE(r.watched) << "seed " << seed;
    EXPECT_NEAR(double(r.onset), double(at), 32.0) << "seed " << seed;
  }
}

TEST(TClapErrorWatch, TheToneAloneNeverRisesAndANewNoteRingsOn) {
  for (unsigned seed : {1u, 2u}) EXPECT_FALSE(Watch(ToneWith(TAdded::None, 0, 11025, seed)).watched) << seed;
  const auto r = Watch(ToneWith(TAdded::Note, 11025 / 2 + 37, 11025, 4));
  if (r.watched) {
    EXPECT_FALSE(r.fell) << "a new note's partial taken for a clap's fall";
  }
}

}  // namespace
