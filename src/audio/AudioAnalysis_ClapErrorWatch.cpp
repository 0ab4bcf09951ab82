// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapErrorWatch.h"

#include <algorithm>

namespace {
// Under a tone, while armed and the band under the threshold: where the
// error of a whole predictor of order TClapSound::kErrorOrder learnt before the block
// rose over 32 samples to kErrorRose times its power over the 64 before
// (the louder of the two 64 before them: a low voice's pulses lie up to
// 128 apart), the onset is watched in that error, the predictor kept (see
// TClapDetector::RoseInTheError): a clap when over the 8 half blocks of samples from that
// window on its last kErrorFellOver hold on average under kErrorFell of its
// loudest within its first kErrorLoudestWithin, none from then on over
// kErrorFellEach of it, and its sound as heard is no struck note ringing
// (StruckAndRinging).
// Under a tone the predictor holds over kErrorGainAtMost, no onset is
// watched so; a watched one is no clap either when its last kErrorFellOver half
// blocks lie under kErrorFloor of its loudest (nothing under it) or over
// kErrorFallsOn of the three before them (no longer dying away). A
// candidate that rose in the band is watched so alongside (see
// WatchAlongside); one the band's rules took for a new sound is no clap
// when the predictor held the sound over kErrorGainAtMost while it was
// watched (a chord struck).
// Measured on mic-figures --claps-only: a loud sung line in a live room
// 73.0 -> 76.7 % found, precision 100 (three other seed sets 69.5 -> 73.2,
// 71.8 -> 75.8, 66.5 -> 69.4); counting voice 98.0 -> 98.6, piano 12 dB
// under 99.3 -> 99.5; precision unchanged elsewhere, the sounds alone no clap.
constexpr double kErrorRose = 8.0, kErrorFell = 0.45, kErrorFellEach = 0.6;
constexpr double kErrorGainAtMost = 10.0, kErrorFloor = 0.1, kErrorFallsOn = 0.85;
// A clap's noise lasts (it dies away over some 15 ms): the half block after
// its window's first holds kErrorLasts of that first's power or more, where
// a block's knock of a few ms is gone.
// Measured with kErrorRose, on the loud sung line in a live room (see there).
constexpr double kErrorLasts = 0.2;
// Over the 8 half blocks watched: the loudest within the first
// kErrorLoudestWithin, the mean of the last kErrorFellOver (as the
// bin-by-bin watch).
constexpr int kErrorFellOver = 4, kErrorLoudestWithin = 3;
}  // namespace

void TClapErrorWatch::FollowBlock(const TClapSound& sound, bool tonal) {
  // The block's error with the predictor learnt before it (its samples
  // not among those it was learnt on), and with the one kept for a watched
  // onset; the largest rise of a window of 32 samples over the 128 before it.
  rise_ = {0.0, 0.0};
  if (!tonal && !watched_) {
    tailKnown_ = false;
    return;
  }
  constexpr int p = TClapSound::kErrorOrder;
  std::array<double, p + 128> x{};
  const int64_t first = sound.SamplesIn() - 128 - p;
  for (int i = 0; i < p + 128; ++i)
    if (first + i >= 0) x[static_cast<size_t>(i)] = sound.At(first + i);
  auto errorOf = [&x](const std::array<double, p + 1>& a, std::array<double, 128>& e) {
    e.fill(0.0);
    for (int j = 0; j <= p; ++j) {
      const double aj = a[static_cast<size_t>(j)];
      const double* from = x.data() + p - j;
      for (int n = 0; n < 128; ++n) e[static_cast<size_t>(n)] += aj * from[n];
    }
  };
  if (watched_) {
    watchGain_ = std::max(watchGain_, sound.Gain());
    std::array<double, 128> e{};
    errorOf(predictor_, e);
    for (int n = 0; n < 128; ++n) {
      const int64_t at = sound.SamplesIn() - 128 + n - from_;
      if (at >= 0 && at < 64 * kHalves)
        course_[static_cast<size_t>(at / 64)] += e[static_cast<size_t>(n)] * e[static_cast<size_t>(n)];
    }
  }
  if (!tonal) {
    tailKnown_ = false;
    return;
  }
  errorOf(sound.ErrorPredictor(), error_);
  if (tailKnown_) {
    std::array<double, 256> power{};  // the block before's error, then this block's
    for (int n = 0; n < 128; ++n) {
      power[static_cast<size_t>(n)] = tail_[static_cast<size_t>(n)] * tail_[static_cast<size_t>(n)];
      power[static_cast<size_t>(128 + n)] = error_[static_cast<size_t>(n)] * error_[static_cast<size_t>(n)];
    }
    for (int s = 0; s + 32 <= 128; s += 16) {
      double before = 0.0, earlier = 0.0, after = 0.0;
      for (int n = s + 64; n < s + 128; ++n) before += power[static_cast<size_t>(n)];
      for (int n = s; n < s + 64; ++n) earlier += power[static_cast<size_t>(n)];
      for (int n = s + 128; n < s + 160; ++n) after += power[static_cast<size_t>(n)];
      // A quiet room's hiss, about 2 of the samples' steps, as the least.
      const double rise = 2.0 * after / std::max({before, earlier, 64 * 4.0});
      const auto half = static_cast<size_t>(std::min(s / 64, 1));
      if (rise > rise_[half]) {
        rise_[half] = rise;
        riseAt_[half] = s;
      }
    }
  }
  tail_ = error_;
  tailKnown_ = true;
}

bool TClapErrorWatch::RoseNow(int half, const TClapSound& sound) const {
  return sound.Tonal() && rise_[static_cast<size_t>(half)] >= kErrorRose && sound.GainBefore() <= kErrorGainAtMost;
}

void TClapErrorWatch::Watch(int half, const TClapSound& sound, int64_t timeMs) {
  const int s = riseAt_[static_cast<size_t>(half)];
  // Its onset: the window's first sample whose error is over four times the
  // mean power of the 64 before.
  double before = 0.0;
  for (int n = s - 64; n < s; ++n) {
    const double v = n < 0 ? tail_[static_cast<size_t>(128 + n)] : error_[static_cast<size_t>(n)];
    before += v * v / 64;
  }
  int at = s;
  while (at < s + 31 && error_[static_cast<size_t>(at)] * error_[static_cast<size_t>(at)] < 4.0 * before) ++at;
  onset_ = sound.SamplesIn() - 128 + at;
  onsetTime_ = TClapSound::SampleTime(timeMs, at);
  watched_ = true;
  predictor_ = sound.ErrorPredictor();
  openGain_ = sound.GainBefore();
  watchGain_ = 0.0;
  from_ = sound.SamplesIn() - 128 + s;
  course_.fill(0.0);
  for (int n = s; n < 128; ++n)
    course_[static_cast<size_t>((n - s) / 64)] += error_[static_cast<size_t>(n)] * error_[static_cast<size_t>(n)];
}

bool TClapErrorWatch::Fell() const { return FellAway(course_); }

bool TClapErrorWatch::FellAway(const std::array<double, kHalves>& course) {
  // With the predictor kept from before the onset, a clap's noise dies away
  // in the error (its own decay, then the room's tail over the voice's
  // error): its last four half blocks hold 0.28 of its loudest on the
  // median, 0.42 for 9 claps in 10, and still fall from the three before
  // them. A tone's or a word's new moment rings on there (a new note, a
  // vowel after its consonant: nothing of it was predicted), or swings back
  // with its pulses; a struck note's rest holds. A burst that falls to
  // nothing (under a tenth of its loudest: 1 clap in 100 does) had nothing
  // under it, a consonant between words: a clap under a voice as loud as it
  // falls onto the voice's error and its own tail in the room. A knock of a
  // few ms (a wood block's) is gone within the first half block (see
  // kErrorLasts).
  const double loudest = *std::max_element(course.begin(), course.begin() + kErrorLoudestWithin);
  double last = 0.0, most = 0.0;
  for (int a = kHalves - kErrorFellOver; a < kHalves; ++a) last += course[static_cast<size_t>(a)] / kErrorFellOver;
  for (int a = kErrorLoudestWithin; a < kHalves; ++a) most = std::max(most, course[static_cast<size_t>(a)]);
  const double before = (course[1] + course[2] + course[3]) / 3.0;
  return last < kErrorFell * loudest && most < kErrorFellEach * loudest && last >= kErrorFloor * loudest &&
         last < kErrorFallsOn * before && course[1] >= kErrorLasts * course[0];
}

bool TClapErrorWatch::HeldClosely() const { return watchGain_ > kErrorGainAtMost; }
