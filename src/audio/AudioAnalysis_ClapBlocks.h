// SPDX-License-Identifier: GPL-3.0-or-later
// Another metronome in the room (a wood block, a mechanical metronome) as
// the clap detector learns it: the blocks heard alone and their beat.
#pragma once

#include <array>
#include <cstdint>

#include "audio/AudioAnalysis_ClapBins.h"

// The struck blocks heard (their sound over the first 40 ms from the knock,
// the band's power in 14 windows of 64 samples, 32 apart) and their times;
// whether a sound falls on their beat and whether it adds to the block as a
// clap on it does. Learnt afresh when the microphone opens. Allocates
// nothing.
class TClapBlocks {
 public:
  static constexpr int kBins = kClapBins, kWindows = 14, kBlocks = 4, kTimes = 8;
  using TAligned = std::array<std::array<double, kBins>, kWindows>;
  void Forget() { count_ = next_ = timesCount_ = timeNext_ = againCount_ = againNext_ = 0; }
  // A block heard alone: its sound (the last four are kept), and its time.
  void Remember(const TAligned& block);
  void RememberTime(int64_t timeMs);
  // Blocks whose sound is kept (up to four).
  int Count() const { return count_; }
  // The beat: the smallest distance, at least a beat's shortest, between
  // blocks remembered one after the other (0: not yet known).
  int64_t Beat() const;
  // A sound at onsetMs falls on the blocks' beat (beatMs: the beat's time
  // nearest it).
  bool OnBeat(int64_t onsetMs, int64_t& beatMs) const;
  // A block is known, its beat not yet: a sound at onsetMs may be on the
  // next block (at least a beat's shortest after the last).
  bool BeforeBeat(int64_t onsetMs) const;
  // The first window from `from` on where the heard sound (`windows` of
  // them; before: the band just before it) adds clearly to the block as
  // learnt, scaled to its level (-1: none); held: only where it goes on
  // adding (a sound alike the block rising so in one window only adds
  // nothing, see kClapClear).
  int AddsTo(const TAligned& heard, int from, int windows, const std::array<double, kBins>& before,
             bool held = false) const;
  // The heard sound (all its windows) is the block's as learnt, at another
  // level: its bins that stand out of the room's noise `room` lie close to
  // the block's at their median ratio, and the block is one (heard alone
  // more than once, ringing in a few bins; see kBlockAlike).
  bool SoundsAsTheBlock(const TAligned& heard, const std::array<double, kBins>& room) const;
  // A sound that is the block's was heard at timeMs (a block heard alone,
  // or one that sounds as the block); Steady: the last of them came on one
  // beat (see kSteadyFrom).
  void HeardAgain(int64_t timeMs);
  bool Steady() const;

 private:
  // The block as learnt: each cell the median of the blocks remembered.
  TAligned Learnt() const;
  // The block as learnt, from the third window on, lies in a few bins.
  bool RingsInAFewBins() const;
  std::array<TAligned, kBlocks> blocks_{};
  std::array<int64_t, kTimes> times_{};
  std::array<int64_t, kTimes> again_{};
  int count_ = 0, next_ = 0, timesCount_ = 0, timeNext_ = 0, againCount_ = 0, againNext_ = 0;
};
