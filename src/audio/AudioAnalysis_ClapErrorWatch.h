// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's watch in the prediction error (audio thread): under a
// tone, an onset that rose in what a whole predictor learnt before the block
// cannot predict, followed there over 8 half blocks.
#pragma once

#include <array>
#include <cstdint>

#include "audio/AudioAnalysis_ClapSound.h"

// Under a loud voice in a live room a clap's first milliseconds are about as
// loud in the band as the voice's reverberation; in the error of a whole
// predictor learnt on the samples before the block, a voice leaves a steady,
// noise-like error and a clap's noise rises at once. This part follows that
// error block by block, watches an onset that rose in it (the predictor
// kept) and tells whether it fell away as a clap's sound does. When an onset
// is watched and what is made of it is the detector's (see
// TClapDetector::RoseInTheError, WatchAlongside). Allocates nothing.
class TClapErrorWatch {
 public:
  // The half blocks an onset is watched over.
  static constexpr int kHalves = 8;
  // The block just heard: its error with the predictor learnt before it
  // (tonal: the block is analysed as its prediction error), its largest
  // rise per half block, and the course of a watched onset.
  void FollowBlock(const TClapSound& sound, bool tonal);
  // The error rose in this half block (0 or 1) of the block just heard as a
  // clap's noise does, under a tone the predictor does not hold too closely.
  bool RoseNow(int half, const TClapSound& sound) const;
  // The onset that rose in this half block is watched from now on; timeMs:
  // the time of the block's last sample.
  void Watch(int half, const TClapSound& sound, int64_t timeMs);
  // Whether an onset is watched; the watch ended, or taken up again.
  bool Watched() const { return watched_; }
  void Stop() { watched_ = false; }
  void Resume() { watched_ = true; }
  // Its 8 half blocks are in, with samplesIn samples heard.
  bool Complete(int64_t samplesIn) const { return samplesIn >= from_ + 64 * kHalves; }
  // Where the watched onset rose (samples in) and its time.
  int64_t Onset() const { return onset_; }
  int64_t OnsetTime() const { return onsetTime_; }
  // The predictor's gain on a noise in the band where the watch opened.
  double OpenGain() const { return openGain_; }
  // The sound the watch went over was held very closely by the predictor
  // (a piano's held notes, a chord struck: see the .cpp).
  bool HeldClosely() const;
  // It fell away in the error as a clap's sound does; FellAway: the same
  // of a course of the error's power over 8 half blocks.
  bool Fell() const;
  static bool FellAway(const std::array<double, kHalves>& course);
  // The watch goes alongside a candidate that rose in the band, and on past
  // the band's rules taking that for a new sound (set by the detector).
  bool alongside = false, pastNewSound = false;

 private:
  std::array<double, TClapSound::kErrorOrder + 1> predictor_{};
  std::array<double, 128> error_{}, tail_{};
  bool tailKnown_ = false, watched_ = false;
  std::array<double, 2> rise_{};
  std::array<int, 2> riseAt_{};
  int64_t from_ = 0, onset_ = 0, onsetTime_ = 0;
  std::array<double, kHalves> course_{};
  // The most over the blocks watched, and where the watch opened.
  double watchGain_ = 0.0, openGain_ = 0.0;
};
