// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's sound as heard (audio thread): the samples kept, the
// linear predictor learnt on them and whether the sound is tonal.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

// The last kHistory samples heard, and what a linear predictor learnt on
// them tells of the sound: a held or decaying periodic sound (a piano's
// notes, a sung vowel, their reverberation in a room, talkers' babble) is
// tonal, and the clap detector then analyses what the predictor cannot
// predict of it (Whiten). Allocates nothing.
class TClapSound {
 public:
  static constexpr int kHistory = 2048;
  // The predictor of each block: order 24, learnt on its last 256 samples
  // (23 ms, the block among them).
  static constexpr int kPredictorOrder = 24, kPredictorSpan = 256;
  // The whole predictor of order kErrorOrder learnt on the span ending at a
  // block's start (see ErrorPredictor).
  static constexpr int kErrorOrder = 16;
  using TErrorPredictor = std::array<double, kErrorOrder + 1>;
  // How alike samples are to themselves a voice's period later: the
  // kPeriodWindow samples from `from` (12 ms) set against the same samples
  // kPeriodFrom to kPeriodTo later (lags of 2.5 to 20 ms).
  static constexpr int kPeriodWindow = 128, kPeriodFrom = 28, kPeriodTo = 220;

  TClapSound();
  // A block of 128 samples heard: kept (Learn follows).
  void Keep(const int16_t* block);
  // The predictor learnt for the block just kept, its share already taken
  // (see the .cpp), and whether the sound is tonal followed.
  void Learn();

  // Time of sample `index` (0..127) of a block whose last sample is at
  // timeMs (ms); negative indexes lie in the block before.
  static int64_t SampleTime(int64_t timeMs, int index);
  // Samples heard so far; sample n (within the last kHistory) as heard.
  int64_t SamplesIn() const { return samplesIn_; }
  int16_t At(int64_t n) const { return history_[static_cast<size_t>(n % kHistory)]; }
  // The first sample still kept (0 at first).
  int64_t Oldest() const { return samplesIn_ > kHistory ? samplesIn_ - kHistory : 0; }

  // Whether the sound is tonal, where it last turned so (samples in), and
  // whether a voice may be about: a tonal sound heard within the last 2 s.
  bool Tonal() const { return tonal_; }
  int64_t TonalSince() const { return tonalSince_; }
  bool VoiceAbout() const;
  // The predictor's gain on a noise in the band for the block just kept,
  // and for the block before.
  double Gain() const { return gain_; }
  double GainBefore() const { return gainBefore_; }
  // The whole predictor learnt on the span ending at the start of the block
  // just kept (none of its samples among those it was learnt on).
  const TErrorPredictor& ErrorPredictor() const { return errorPredictor_; }

  // The prediction error of the block just kept (only worth it while the
  // sound is tonal).
  void Whiten(std::array<int16_t, 128>& out) const;
  // How alike the samples heard from `from` on are to themselves a voice's
  // period later (0..1); flat: with the spectrum's tilt taken out first (a
  // second-order predictor's error). 0 where too little is heard or kept.
  double Periodicity(int64_t from, bool flat) const;

 private:
  double LearnPredictor();
  std::array<int16_t, kHistory> history_{};
  int64_t samplesIn_ = 0;
  std::array<double, kPredictorOrder + 1> predictor_{};
  TErrorPredictor errorPredictor_{}, nextErrorPredictor_{};
  double gain_ = 0.0, gainBefore_ = 0.0;
  bool tonal_ = false;
  int tonalRun_ = 0;  // blocks in a row that tell otherwise
  int64_t tonalHeardAt_ = INT64_MIN / 2, tonalSince_ = 0;
  std::array<double, kPredictorSpan> predictorWindow_{};
  // The band's bins' mean cosine at each lag of the predictor (its gain on a noise).
  std::array<double, kPredictorOrder + 1> bandCosine_{};
};
