// SPDX-License-Identifier: GPL-3.0-or-later
// What the band held lately, as the clap detector measures a half block
// against it: the background, the recent and the last half blocks, a
// clap's tail kept out of them and a gain control's pull taken in.
#pragma once

#include <array>

#include "audio/AudioAnalysis_ClapBins.h"

// Each bin's power (bins 5..30 of the detector's half blocks): the
// background it follows (a room's noise, a fan, a held tone or drone), the
// last 40 half blocks (232 ms: longer than the beat of a periodic sound
// against the half blocks, see TClapDetector) and the last six as they
// were. After a clap, until its tail has died away or a sound stays, the
// recent half blocks keep at most the level before it (StartTail,
// FollowTail); a gain control pulling the level down after a clap takes
// the level before down with it, unless the room's sound comes back at
// once (FollowGainDrop, SoundCameBack); a sound that has ended or faded
// hides nothing after it (ForgetEndedSound, ForgetFaded). Learnt afresh at
// each start of sampling. Audio thread; allocates nothing.
class TClapBackground {
 public:
  static constexpr int kBins = kClapBins;
  using TBins = TClapBins;
  static constexpr int kRecentHalves = 40;
  static constexpr int kLastHalves = 6;

  // A start of sampling: the background is learnt again.
  void Start();
  // True while the background is still being learnt after a start; Learn
  // takes one half block's band magnitudes in (spread: remembered over
  // their neighbours, see Remember) and is true when that was the last.
  bool Learning() const;
  bool Learn(const double* bands, bool spread);

  // The background's levels, and their power over the band.
  const TBins& Levels() const { return background_; }
  double Sum() const;
  // The band's power over the recent half blocks, on average.
  double RecentMean() const;
  // A bin's power a clap is measured against: the loudest of its
  // background, its power in the recent half blocks (a clap and its tail
  // kept there at most at the level before it) and its power in the few
  // half blocks just before (a clap's tail dying away).
  double Reference(int k) const;
  // The same without the half blocks just before.
  double LongReference(int k) const;
  // The bins' mean power ratio to Reference (capped, those that rose most
  // left out; see kBinRatioCap); StrengthAgainst: to another reference.
  double Strength(const double* bands) const;
  static double StrengthAgainst(const double* bands, const TBins& reference);
  // The loudest half block's band power, recent or last; the band's power
  // over the three half blocks just before; the recent half blocks' slot
  // the next one goes to.
  double LoudestHalf() const;
  double JustBefore() const;
  int Slot() const { return recentIndex_; }
  // A clap's tail is kept out of the recent half blocks.
  bool InTail() const { return tail_; }

  // The background follows the half block's power: while no clap is under
  // way, while the detector waits after one; and the recent level a sound
  // that stays is taken over from (see kFollow).
  void Follow(const double* bands);
  void FollowWaiting(const double* bands);
  void FollowRecent(const double* bands);
  // The half block remembered among the recent and the last ones (spread:
  // each bin's power over its neighbours, see SpreadOverNeighbours).
  void Remember(const double* bands, bool spread);
  // A sound that stays: the background from now on is the recent level.
  void TakeOver();
  // A clap was heard, the candidate that began at recent slot `slot`: its
  // half blocks so far and its tail keep at most `ceiling` (the background
  // at its start).
  void StartTail(const TBins& ceiling, int slot);
  // Each half block after: sum, the band's power in it; run, over the last
  // three. The tail ends once back near the level before the clap or no
  // longer falling.
  void FollowTail(double sum, double run);
  // After a clap: whether a gain control pulled the level down (see
  // kGainDrop; candidate: a candidate is under way), and the level before
  // taken down with it, the clap's own half blocks from where it began.
  void FollowGainDrop(const double* bands, bool candidate);
  // The band came back up soon after such a fall (run: its power over three
  // half blocks; quiet: the detector armed and nothing over the threshold):
  // the room's sound, not a gain control.
  void SoundCameBack(double run, bool quiet);
  // A sound has ended (run: the band's power over the last three half
  // blocks, see kEnded): the recent half blocks and the background keep at
  // most what the band now holds (true). Not while a tail is kept out.
  bool ForgetEndedSound(double run);
  // A faded sound is forgotten so: at most what each bin held over the
  // last half blocks.
  void ForgetFaded();

  // Each bin's power remembered over its neighbours (see the .cpp).
  static void SpreadOverNeighbours(TBins& power);

 private:
  static void Follow(TBins& level, const double* bands, double rate);
  static double MeanRatio(TBins& ratio);
  void GainDropped(double factor);
  // The recent half blocks and the background keep at most what each bin
  // held over the last half blocks [from, to).
  void KeepAtMostWhatTheLastHalvesHeld(int from, int to = kLastHalves);
  // The `count` recent half blocks from slot `first` on keep at most
  // `ceiling` in each bin, their sums with them.
  void CapRecentHalves(int first, int count, const TBins& ceiling);

  TBins background_{}, recent_{};  // band powers
  int learnt_ = 0;                  // half blocks of background learnt since the start
  std::array<TBins, kRecentHalves> recentHalves_{};
  std::array<double, kRecentHalves> recentSums_{};  // each one's band power
  int recentIndex_ = 0;
  // The last half blocks as they were, the latest last.
  std::array<TBins, kLastHalves> lastHalves_{};
  // After a clap, until its tail has died away or a sound stays: the recent
  // half blocks keep at most the level before it (tailCeiling_).
  bool tail_ = false;
  // The recent slot the clap began at: a candidate after it that was
  // dropped leaves it where it was.
  TBins tailCeiling_{};
  double tailCeilingSum_ = 0.0, tailMin_ = 0.0;
  int tailHeld_ = 0, tailSlot_ = 0;
  // Half blocks after a clap still watched for a gain control's pull, and
  // the band's power gathered since it fell (its level before the clap is
  // tailCeiling_).
  int dropWatch_ = 0, dropHalves_ = 0;
  TBins dropAfter_{};
  // Half blocks after a fall taken for a gain control's still watched for
  // the room's sound coming back, and what the fall took down, as it was.
  int backWatch_ = 0, backIndex_ = 0, backBack_ = 0;
  double backCeilingSum_ = 0.0, backLevel_ = 0.0;
  TBins backBackground_{}, backCeiling_{};
  std::array<TBins, kRecentHalves> backHalves_{};
  std::array<double, kRecentHalves> backSums_{};
};
