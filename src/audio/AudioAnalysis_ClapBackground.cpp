// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapBackground.h"

#include <algorithm>
#include <cmath>

namespace {
// A bin's background power is never taken below this (a digitally silent input).
constexpr double kQuietestBin = 40.0 * 40.0;
// A bin counts at most this many times its background towards a clap, and
// the kLeftOut bins that rose most don't count.
// Set against a held tone's vibrato, sung lines and babble. Measured by
// taking each away (mic-figures --claps-only, which holds --student-room's
// tables, and --second-room --tuning; found / precision %, or false claps):
// with no cap, a piano 12 dB under in the student's room 99.8 -> 99.5 %
// precision, an organ alone 0 -> 1 clap, the second room's TV under claps
// 25 -> 30 false and alone 8 -> 10, though its classroom's soft claps 33.2
// -> 37.9 % found; with every bin counted (kLeftOut 0), sung lines alone 0
// -> 7 claps, babble 10 dB 98.4 -> 92.0 % precision, the program's click
// through a laptop 99.6 -> 97.4, the second room's Bluetooth clicks 4 ->
// 38 false and loud room 14 -> 29 (all its conditions 163 -> 263), though
// a sung tone at the claps' peak 32.7 -> 56.4 % and a held chord swelling 6
// dB under 60.0 -> 77.3 % found.
constexpr double kBinRatioCap = 10.0;
constexpr int kLeftOut = 4;
// How fast the background follows the input while no clap is under way
// (per half block of 5.8 ms), while the detector waits after a clap, and
// the recent level a sound that stays is taken over from.
// Set against held tones, babble and rooms. Measured by moving each (as
// for kBinRatioCap): kFollow at 0.05, babble 10 dB 98.4 -> 97.8 %
// precision, a piano 12 dB under 99.8 -> 99.3, the second room's TV under
// claps 25 -> 29 false, though its loud room 14 -> 10 (all 163 -> 159); at
// 0.2, claps in a reverberant room 6 dB under their reverb 99.5 -> 98.8 %
// found, soft claps through a laptop's gain control 99.3 -> 98.0, a piano
// 6 dB under 82.1 -> 81.1, though the second room's TV under claps 25 -> 21
// false (all 163 -> 158). kFollowWaiting as kFollow: close claps in a
// reverberant room 100 -> 99.5 % found, the second room's TV under claps 25
// -> 32 false (all 163 -> 166). kRecent at 1 (the last half block alone)
// hardly moves the figures (a voice counting the beats 99.3 -> 99.7 %
// found, the second room's TV under claps and loud room 0.3 lower), but
// the test scenes of a clap soon after a piano's strike and of claps over
// a piano playing fail.
constexpr double kFollow = 0.1, kFollowWaiting = 0.02, kRecent = 0.3;
// Half blocks after a start that only learn the background (46 ms).
constexpr int kLearnHalves = 8;
// A clap's tail has died away once the band is back within kTailEnds of
// the level before it; it is a sound that stays once its power, over three
// half blocks, has not fallen for kTailHolds half blocks (64 ms).
// Set against claps at any spacing a person claps, soft after loud, in a
// live room and after a chord.
// kTailHolds measured by taking it away (a tail that holds never a sound
// that stays; as for kBinRatioCap): a piano 12 dB under 99.8 -> 99.5 %
// precision, a loud sung line in a live room 98.0 -> 97.8 % found, the
// second room's loud room 14 -> 16 false (all 163 -> 165).
constexpr double kTailEnds = 1.5;
constexpr int kTailHolds = 11;
// A sound has ended when the band's power over the last three half blocks
// has fallen under kEnded (15 dB) of the loudest recent half block's: far
// more than a periodic sound swings against the half blocks (a few dB).
// Set against claps soon after a wood block's ringing or a counted word
// (at 20 dB such a sound was not yet taken as ended).
constexpr double kEnded = 0.03;
// A gain control (a laptop's microphone) pulls the level down within a few
// ms of a loud clap and lets it back up over a second: a soft clap just
// after it may be no louder than the room was at the gain before. Once the
// band has stayed under kGainDrop of its level before the clap (6 dB: a
// piano's or a voice's sound dying away after a clap seldom falls so far so
// soon) for kDropHalves half blocks, within kGainWatch half blocks (232 ms)
// of the clap, its bins there in their median too, and has fallen about
// evenly over its bins (their logarithmic ratios' spread from their median,
// in its median, under kEvenDrop, where a voice or a tone that stops leaves
// the room's quite other spectrum), the level before is taken as heard at
// the gain now.
constexpr double kGainDrop = 0.25, kEvenDrop = 0.7;
constexpr int kDropHalves = 4, kGainWatch = 40;
// A gain control holds its pull a few hundred ms and lets the level back up
// slowly (tens of dB a second). Talkers in the room falling silent together
// a moment after a clap leave the band as evenly fallen, but speak on within
// tens of ms: the band back over kGainDrop of its level before, two half
// blocks in a row within kPauseHalves half blocks (70 ms) of the fall, while
// nothing rises over the threshold (no clap, no new sound), is the room's
// sound come back (see SoundCameBack).
constexpr int kPauseHalves = 12;
// A half block's bin within kRoomLevel of the background is the room's level.
constexpr double kRoomLevel = 8.0;
}  // namespace

double TClapBackground::Sum() const {
  double sum = 0.0;
  for (double b : background_) sum += b;
  return sum;
}

double TClapBackground::Strength(const double* bands) const {
  // A clap raises every bin; a held tone's partial moving into a bin (its
  // vibrato) raises one or two. The bins that rose most are left out, and
  // no bin counts for more than kBinRatioCap.
  // Each bin is measured against the loudest of its background and its
  // power in the recent half blocks (Reference): a voice's pulses and a
  // periodic tone's swing against the half blocks do not count, nor does a
  // vibrato within its range; a clap raises them all. Its neighbours are
  // not taken in: between a tone's partials a clap stands out most.
  TBins ratio{};
  for (int k = 0; k < kBins; ++k)
    ratio[static_cast<size_t>(k)] = std::min(bands[k] * bands[k] / Reference(k), kBinRatioCap);
  return MeanRatio(ratio);
}

double TClapBackground::MeanRatio(TBins& ratio) {
  std::nth_element(ratio.begin(), ratio.end() - kLeftOut, ratio.end());
  double strength = 0.0;
  for (auto it = ratio.begin(); it != ratio.end() - kLeftOut; ++it) strength += *it;
  return strength / (kBins - kLeftOut);
}

double TClapBackground::LongReference(int k) const {
  // Every recent half block but the last: a clap that began late in it and
  // is loudest in this one is not measured against its own start.
  double b = background_[static_cast<size_t>(k)];
  const int last = (recentIndex_ + kRecentHalves - 1) % kRecentHalves;
  for (int i = 0; i < kRecentHalves; ++i)
    if (i != last) b = std::max(b, recentHalves_[static_cast<size_t>(i)][static_cast<size_t>(k)]);
  return b;
}

double TClapBackground::Reference(int k) const {
  double b = LongReference(k);
  for (int j = 0; j + 1 < kLastHalves; ++j)
    b = std::max(b, lastHalves_[static_cast<size_t>(j)][static_cast<size_t>(k)]);
  return b;
}

void TClapBackground::Remember(const double* bands, bool spread) {
  auto& last = recentHalves_[static_cast<size_t>(recentIndex_)];
  std::rotate(lastHalves_.begin(), lastHalves_.begin() + 1, lastHalves_.end());
  auto& now = lastHalves_.back();
  TBins power{};
  for (int k = 0; k < kBins; ++k) power[static_cast<size_t>(k)] = bands[k] * bands[k];
  if (spread) SpreadOverNeighbours(power);
  for (int k = 0; k < kBins; ++k) {
    const double p = power[static_cast<size_t>(k)];
    now[static_cast<size_t>(k)] = p;
    last[static_cast<size_t>(k)] = tail_ ? std::min(p, tailCeiling_[static_cast<size_t>(k)]) : p;
  }
  recentSums_[static_cast<size_t>(recentIndex_)] = 0.0;
  for (double p : last) recentSums_[static_cast<size_t>(recentIndex_)] += p;
  recentIndex_ = (recentIndex_ + 1) % kRecentHalves;
}

void TClapBackground::SpreadOverNeighbours(TBins& power) {
  // What a tonal sound does not predict of itself is noise-like: a single
  // bin's power swings from one half block to the next as a noise's does,
  // and its loudest over the recent half blocks, which a clap is measured
  // against, lies several dB over its mean (a clap only as loud as that
  // rest, or a few dB over it, as under a loud voice in a live room, did
  // not stand out of it). Each bin is remembered as the mean power of
  // itself and its neighbour on each side: the loudest of that lies nearer
  // the mean. The half block itself is still measured bin by bin (between
  // a tone's partials a clap stands out most).
  TBins own = power;
  for (int k = 0; k < kBins; ++k) {
    const int from = std::max(0, k - 1), to = std::min(kBins - 1, k + 1);
    double sum = 0.0;
    for (int j = from; j <= to; ++j) sum += own[static_cast<size_t>(j)];
    power[static_cast<size_t>(k)] = sum / (to - from + 1);
  }
}

bool TClapBackground::ForgetEndedSound(double run) {
  // A sound that has ended (a wood block's ringing, a word, a chord let go)
  // hides nothing after it: the recent half blocks keep at most what the
  // band now holds, and so does the background.
  if (tail_) return false;
  const double loudest = *std::max_element(recentSums_.begin(), recentSums_.end());
  if (run >= 3.0 * kEnded * loudest) return false;
  KeepAtMostWhatTheLastHalvesHeld(kLastHalves - 3);
  return true;
}

void TClapBackground::StartTail(const TBins& ceiling, int slot) {
  // The clap's half blocks so far are kept at the level before it, and so
  // are those of its tail from now on (a room's reverberation, the clap's
  // own ringing): the next clap, however soon, is measured against the
  // room's level, and the tail only against the half blocks just before.
  tail_ = true;
  tailSlot_ = slot;
  backWatch_ = 0;
  tailCeiling_ = ceiling;
  tailCeilingSum_ = 0.0;
  for (double c : tailCeiling_) tailCeilingSum_ += c;
  CapRecentHalves(slot, (recentIndex_ - slot + kRecentHalves) % kRecentHalves, tailCeiling_);
  tailMin_ = 1e300;
  tailHeld_ = 0;
  dropWatch_ = kGainWatch;
  dropHalves_ = 0;
}

void TClapBackground::FollowGainDrop(const double* bands, bool candidate) {
  // While the band stays under its level before the clap, its power there
  // is gathered; a sound that starts meanwhile ends the gathering.
  if (dropWatch_ <= 0) return;
  --dropWatch_;
  double sum = 0.0, before = 0.0;
  for (int k = 0; k < kBins; ++k) sum += bands[k] * bands[k], before += tailCeiling_[static_cast<size_t>(k)];
  if (candidate || sum >= kGainDrop * before) {
    dropHalves_ = 0;
    return;
  }
  if (dropHalves_ == 0) dropAfter_.fill(0.0);
  for (int k = 0; k < kBins; ++k) dropAfter_[static_cast<size_t>(k)] += bands[k] * bands[k];
  if (++dropHalves_ < kDropHalves) return;
  dropHalves_ = 0;
  TBins logs{};
  for (int k = 0; k < kBins; ++k)
    logs[static_cast<size_t>(k)] = std::log(std::max(dropAfter_[static_cast<size_t>(k)] / kDropHalves, kQuietestBin) /
                                            std::max(tailCeiling_[static_cast<size_t>(k)], kQuietestBin));
  TBins sorted = logs;
  std::nth_element(sorted.begin(), sorted.begin() + kBins / 2, sorted.end());
  const double middle = sorted[static_cast<size_t>(kBins / 2)];
  for (int k = 0; k < kBins; ++k) sorted[static_cast<size_t>(k)] = std::abs(logs[static_cast<size_t>(k)] - middle);
  std::nth_element(sorted.begin(), sorted.begin() + kBins / 2, sorted.end());
  if (middle >= std::log(kGainDrop) || sorted[static_cast<size_t>(kBins / 2)] >= kEvenDrop) return;
  GainDropped(std::exp(middle));
}

void TClapBackground::GainDropped(double factor) {
  // As they were, in case the room's sound comes back (see SoundCameBack).
  if (backWatch_ == 0) {
    backBackground_ = background_;
    backCeiling_ = tailCeiling_;
    backCeilingSum_ = tailCeilingSum_;
    backHalves_ = recentHalves_;
    backSums_ = recentSums_;
    backIndex_ = recentIndex_;
    backLevel_ = 0.0;
    for (double c : tailCeiling_) backLevel_ += c;
  }
  backWatch_ = kPauseHalves;
  backBack_ = 0;
  // What was heard at the room's level before the clap is heard now at the
  // lower gain: the background and the recent half blocks before the clap
  // fall with it, and the clap's own (kept at the level before) to that
  // level. A sound well over the room's level then (another instrument's
  // strokes) is kept as it was: a level that fell because such a sound
  // stopped, not because of a gain control, makes it no clap when it
  // sounds again.
  const TBins room = background_;
  for (double& b : background_) b = std::max(b * factor, kQuietestBin);
  for (double& c : tailCeiling_) c *= factor;
  tailCeilingSum_ *= factor;
  const int since = (recentIndex_ - tailSlot_ + kRecentHalves) % kRecentHalves;
  for (int j = 0; j < kRecentHalves; ++j) {
    const int i = (recentIndex_ + kRecentHalves - 1 - j) % kRecentHalves;
    auto& past = recentHalves_[static_cast<size_t>(i)];
    double sum = 0.0;
    for (int k = 0; k < kBins; ++k) {
      double& p = past[static_cast<size_t>(k)];
      if (j < since)
        p = std::min(p, tailCeiling_[static_cast<size_t>(k)]);
      else if (p < kRoomLevel * room[static_cast<size_t>(k)])
        p *= factor;
      sum += p;
    }
    recentSums_[static_cast<size_t>(i)] = sum;
  }
}

void TClapBackground::SoundCameBack(double run, bool quiet) {
  // See kGainDrop and GainDropped: the band back over kGainDrop of its level
  // before the fall (run: its power over the last three half blocks) in two
  // half blocks in a row while the detector listens and nothing rises over
  // the threshold (a soft clap after a loud one, as a gain control leaves
  // it, does in its second half block if not its first). No gain control
  // pulled it: the background and the recent half blocks from before the
  // fall are as they were, and a fall after it tells no more.
  if (backWatch_ <= 0) return;
  --backWatch_;
  if (!quiet || run < 3.0 * kGainDrop * backLevel_) {
    backBack_ = 0;
    return;
  }
  if (++backBack_ < 2) return;
  for (int i = recentIndex_; i != backIndex_; i = (i + 1) % kRecentHalves) {
    recentHalves_[static_cast<size_t>(i)] = backHalves_[static_cast<size_t>(i)];
    recentSums_[static_cast<size_t>(i)] = backSums_[static_cast<size_t>(i)];
  }
  for (int k = 0; k < kBins; ++k)
    background_[static_cast<size_t>(k)] =
        std::max(background_[static_cast<size_t>(k)], backBackground_[static_cast<size_t>(k)]);
  tailCeiling_ = backCeiling_;
  tailCeilingSum_ = backCeilingSum_;
  dropWatch_ = backWatch_ = 0;
}

void TClapBackground::FollowTail(double sum, double run) {
  // The tail has died away when the band is back near the level before the
  // clap; a sound that no longer falls (a tone, a talker after the clap) is
  // no tail, and the recent half blocks take it in again.
  if (!tail_) return;
  if (run < 0.95 * tailMin_) {
    tailMin_ = run;
    tailHeld_ = 0;
  } else {
    ++tailHeld_;
  }
  if (tailHeld_ > kTailHolds || sum < kTailEnds * tailCeilingSum_) tail_ = false;
}

double TClapBackground::RecentMean() const {
  double sum = 0.0;
  for (const auto& past : recentHalves_)
    for (double p : past) sum += p;
  return sum / kRecentHalves;
}

void TClapBackground::Follow(TBins& level, const double* bands, double rate) {
  for (int k = 0; k < kBins; ++k) {
    double& b = level[static_cast<size_t>(k)];
    b = std::max(b + rate * (bands[k] * bands[k] - b), kQuietestBin);
  }
}

void TClapBackground::KeepAtMostWhatTheLastHalvesHeld(int from, int to) {
  TBins now{};
  for (int j = from; j < to; ++j)
    for (int k = 0; k < kBins; ++k)
      now[static_cast<size_t>(k)] =
          std::max(now[static_cast<size_t>(k)], lastHalves_[static_cast<size_t>(j)][static_cast<size_t>(k)]);
  CapRecentHalves(0, kRecentHalves, now);
  for (int k = 0; k < kBins; ++k) {
    double& b = background_[static_cast<size_t>(k)];
    b = std::max(std::min(b, now[static_cast<size_t>(k)]), kQuietestBin);
  }
}

void TClapBackground::CapRecentHalves(int first, int count, const TBins& ceiling) {
  for (int j = 0; j < count; ++j) {
    const auto i = static_cast<size_t>((first + j) % kRecentHalves);
    double sum = 0.0;
    for (int k = 0; k < kBins; ++k) {
      double& p = recentHalves_[i][static_cast<size_t>(k)];
      p = std::min(p, ceiling[static_cast<size_t>(k)]);
      sum += p;
    }
    recentSums_[i] = sum;
  }
}

void TClapBackground::Start() {
  learnt_ = 0;
  for (auto& past : recentHalves_) past.fill(0.0);
  recentSums_.fill(0.0);
  for (auto& past : lastHalves_) past.fill(0.0);
  tail_ = false;
  dropWatch_ = backWatch_ = 0;
}

bool TClapBackground::Learning() const { return learnt_ < kLearnHalves; }

bool TClapBackground::Learn(const double* bands, bool spread) {
  // The mean of the first half blocks.
  ++learnt_;
  if (learnt_ == 1) background_.fill(0.0);
  Follow(background_, bands, 1.0 / learnt_);
  recent_ = background_;
  Remember(bands, spread);
  return learnt_ == kLearnHalves;
}

double TClapBackground::StrengthAgainst(const double* bands, const TBins& reference) {
  TBins ratio{};
  for (int k = 0; k < kBins; ++k)
    ratio[static_cast<size_t>(k)] = std::min(bands[k] * bands[k] / reference[static_cast<size_t>(k)], kBinRatioCap);
  return MeanRatio(ratio);
}

double TClapBackground::LoudestHalf() const {
  double loudest = *std::max_element(recentSums_.begin(), recentSums_.end());
  for (const auto& last : lastHalves_) {
    double sum = 0.0;
    for (double p : last) sum += p;
    loudest = std::max(loudest, sum);
  }
  return loudest;
}

double TClapBackground::JustBefore() const {
  double sum = 0.0;
  for (int j = kLastHalves - 3; j < kLastHalves; ++j)
    for (double p : lastHalves_[static_cast<size_t>(j)]) sum += p;
  return sum;
}

void TClapBackground::Follow(const double* bands) { Follow(background_, bands, kFollow); }

void TClapBackground::FollowWaiting(const double* bands) { Follow(background_, bands, kFollowWaiting); }

void TClapBackground::FollowRecent(const double* bands) { Follow(recent_, bands, kRecent); }

void TClapBackground::TakeOver() {
  tail_ = false;
  background_ = recent_;
}

void TClapBackground::ForgetFaded() { KeepAtMostWhatTheLastHalvesHeld(0, kLastHalves - 1); }
