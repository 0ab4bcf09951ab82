// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapBlocks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
// Another metronome's block heard again sounds as the blocks learnt
// (their sound over 40 ms from the knock), scaled to its level by its power
// summed over the windows. A clap on it, from kClapAroundBlock ms before to
// 40 ms after its knock, raises the bins between the resonances: in one
// window their median reaches kClapOnBlock times the learnt block's and what
// sounded before, and kClapRises times what it was in the windows before
// (the block alone, a little off the one learnt, holds its ratio from window
// to window; a clap raises it at once). Blocks come on a beat (the smallest
// of the remembered blocks' distances, at least kShortestBlockBeat ms); an
// onset within kClapAroundBlock ms of it is at a block.
constexpr int kClapAroundBlock = 40, kShortestBlockBeat = 250;
// Set against claps on another metronome's wood block, the blocks alone no
// clap.
constexpr double kClapOnBlock = 3.0, kClapRises = 2.0;
// A sound alike the blocks learnt (heard again, see kBlockAlike) is a clap
// on one only where the clap's noise holds: over the kClapHeld windows from
// the one it rose in, their median reaches kClapClear at least once (claps
// on the student's room's wood block 10 and more, one clap alike a
// mechanical metronome's blocks 7.7). A mechanical metronome's tick a
// little off the blocks learnt rises so in one window now and then and
// falls back at once (3 to 5.4 on the tuning seeds of mic-figures
// --second-room, to 5.7 on its held-out ones). A rise in the last windows
// heard (fewer than kClapHeld of them from it on) is asked to reach
// kClapClear in those: a mechanical metronome's tick struck a little off
// the blocks learnt rose so in window 11 to 13 of 14 and fell back, 3.05 to
// 4.57 (6 of 38 false claps on 96 tuning scenes of the mechanical
// metronome's condition; no rise so late on 96 of the sung syllables' or 48
// of each own click's, and --claps-only and --student-room unchanged).
constexpr int kClapHeld = 4;
constexpr double kClapClear = 7.0;
// A bin's power is never taken below this (a digitally silent input), as
// in the detector.
constexpr double kBlockQuietestBin = 40.0 * 40.0;
// A mechanical metronome's tick reaches the microphone with the room's
// reverberation of its knock filling the bins between its resonances: only
// now and then does one pass for a struck block (see the detector's
// kRingsBetween); the others die away as a clap does. Once blocks heard
// alone are known, a sound that is the block heard again is no clap: its
// bins that stand out of the room's noise (kOverTheRoom times it: in a room
// whose noise fills the bins between the block's resonances, the cells
// where the sound and the block are both that noise outnumber the rest
// counted from the room's level or twice it, and a clap dying away into
// the room sounds as the block) lie, in
// the median of their log ratios' distances from their middle, within
// kBlockAlike of the block's as learnt at its level (the second room's
// metronomes' ticks 0.65 to 1.4, claps against those ticks 1.45 and more;
// measured on the tuning seeds of mic-figures --second-room). A clap's
// noise heard against a block learnt from a clap lies as close, so the
// block must be one: learnt from kBlockHeardFrom blocks heard alone and
// ringing in a few bins (the median of its bins, summed from the third
// window on, under kBlockRings of their mean: the ticks' blocks 0.09 to
// 0.38, blocks learnt from claps taken for struck ones 0.61 to 0.69 in the
// student's room with the program's click, a clap's noise read over its
// few loud windows, each bin scattered, from 0.51; a mechanical
// metronome's, its box and the room's reverberation of its knock ringing
// between its resonances, 0.45 on the tuning seeds of mic-figures
// --second-room and 0.48 on its held-out ones), and the sounds heard as it
// steady on one beat: the last kSteadyFrom (the one judged among them)
// each within kOnTheBeat ms of a whole number of the shortest distance
// between them (at least a beat's shortest); claps that sound alike come
// where the student claps them.
constexpr double kOverTheRoom = 4.0, kBlockAlike = 1.2, kBlockRings = 0.5;
constexpr int kBlockHeardFrom = 2, kSteadyFrom = 3, kOnTheBeat = 15;
}  // namespace

void TClapBlocks::Remember(const TAligned& block) {
  blocks_[static_cast<size_t>(next_)] = block;
  next_ = (next_ + 1) % kBlocks;
  count_ = std::min(count_ + 1, kBlocks);
}

void TClapBlocks::RememberTime(int64_t timeMs) {
  times_[static_cast<size_t>(timeNext_)] = timeMs;
  timeNext_ = (timeNext_ + 1) % kTimes;
  timesCount_ = std::min(timesCount_ + 1, kTimes);
}


int64_t TClapBlocks::Beat() const {
  int64_t beat = 0;
  for (int i = 1; i < timesCount_; ++i) {
    const int64_t a = times_[static_cast<size_t>((timeNext_ - i - 1 + 2 * kTimes) % kTimes)];
    const int64_t b = times_[static_cast<size_t>((timeNext_ - i + 2 * kTimes) % kTimes)];
    if (b - a >= kShortestBlockBeat && (beat == 0 || b - a < beat)) beat = b - a;
  }
  return beat;
}


bool TClapBlocks::OnBeat(int64_t onsetMs, int64_t& beatMs) const {
  // The beat: the smallest distance between blocks remembered one after
  // the other (a block a clap fell on is not remembered, so some are two
  // beats apart).
  if (count_ == 0 || timesCount_ < 2) return false;
  const int64_t beat = Beat();
  int64_t last = INT64_MIN;
  for (int i = 1; i < timesCount_; ++i)
    last = std::max(last, times_[static_cast<size_t>((timeNext_ - i + 2 * kTimes) % kTimes)]);
  if (beat == 0 || onsetMs <= last) return false;
  const int64_t n = std::max<int64_t>(1, (onsetMs - last + beat / 2) / beat);
  beatMs = last + n * beat;
  return std::abs(onsetMs - beatMs) <= kClapAroundBlock;
}


bool TClapBlocks::BeforeBeat(int64_t onsetMs) const {
  // One block heard alone, its beat not yet known (a block a clap fell on
  // is not remembered: until two blocks are heard alone one after the
  // other, none is): a sound at least a beat's shortest after the last
  // block may be a clap on the next one. It is judged against the block
  // heard, as one on the beat is against the blocks learnt.
  if (count_ == 0 || timesCount_ == 0 || Beat() > 0) return false;
  const int64_t last = times_[static_cast<size_t>((timeNext_ - 1 + kTimes) % kTimes)];
  return onsetMs - last >= kShortestBlockBeat - kClapAroundBlock;
}


TClapBlocks::TAligned TClapBlocks::Learnt() const {
  // Each cell the median of the blocks remembered.
  TAligned block{};
  std::array<double, kBlocks> values{};
  for (int w = 0; w < kWindows; ++w)
    for (int k = 0; k < kBins; ++k) {
      const int n = std::clamp(count_, 1, kBlocks);
      for (int i = 0; i < n; ++i) {
        // In order, as they come (four at most).
        double v = blocks_[static_cast<size_t>(i)][static_cast<size_t>(w)][static_cast<size_t>(k)];
        int j = i;
        for (; j > 0 && values[static_cast<size_t>(j - 1)] > v; --j)
          values[static_cast<size_t>(j)] = values[static_cast<size_t>(j - 1)];
        values[static_cast<size_t>(j)] = v;
      }
      block[static_cast<size_t>(w)][static_cast<size_t>(k)] =
          n % 2 ? values[static_cast<size_t>(n / 2)]
                : 0.5 * (values[static_cast<size_t>(n / 2 - 1)] + values[static_cast<size_t>(n / 2)]);
    }
  return block;
}

bool TClapBlocks::RingsInAFewBins() const {
  const TAligned learnt = Learnt();
  // From the third window on (its knock gone), each bin summed.
  std::array<double, kBins> sum{};
  for (int w = 2; w < kWindows; ++w)
    for (int k = 0; k < kBins; ++k) sum[static_cast<size_t>(k)] += learnt[static_cast<size_t>(w)][static_cast<size_t>(k)];
  double total = 0.0;
  for (double v : sum) total += v;
  std::nth_element(sum.begin(), sum.begin() + kBins / 2, sum.end());
  return sum[static_cast<size_t>(kBins / 2)] < kBlockRings * total / kBins;
}

bool TClapBlocks::SoundsAsTheBlock(const TAligned& heard, const std::array<double, kBins>& room) const {
  if (count_ < kBlockHeardFrom || !RingsInAFewBins()) return false;
  const TAligned learnt = Learnt();
  std::array<double, kBins * kWindows> logs{};
  int m = 0;
  for (int w = 0; w < kWindows; ++w)
    for (int k = 0; k < kBins; ++k) {
      const double block = learnt[static_cast<size_t>(w)][static_cast<size_t>(k)];
      const double x = heard[static_cast<size_t>(w)][static_cast<size_t>(k)];
      const double floor = std::max(kOverTheRoom * room[static_cast<size_t>(k)], kBlockQuietestBin);
      if (x >= floor && block >= floor) logs[static_cast<size_t>(m++)] = std::log(x / block);
    }
  if (m < kBins) return false;
  // The block at the heard sound's level: their bins' median ratio.
  std::nth_element(logs.begin(), logs.begin() + m / 2, logs.begin() + m);
  const double middle = logs[static_cast<size_t>(m / 2)];
  for (int i = 0; i < m; ++i) logs[static_cast<size_t>(i)] = std::abs(logs[static_cast<size_t>(i)] - middle);
  std::nth_element(logs.begin(), logs.begin() + m / 2, logs.begin() + m);
  return logs[static_cast<size_t>(m / 2)] < kBlockAlike;
}

void TClapBlocks::HeardAgain(int64_t timeMs) {
  again_[static_cast<size_t>(againNext_)] = timeMs;
  againNext_ = (againNext_ + 1) % kTimes;
  againCount_ = std::min(againCount_ + 1, kTimes);
}

bool TClapBlocks::Steady() const {
  // See kSteadyFrom.
  if (againCount_ < kSteadyFrom) return false;
  auto at = [this](int back) { return again_[static_cast<size_t>((againNext_ - back + 2 * kTimes) % kTimes)]; };
  int64_t beat = 0;
  for (int i = 1; i < againCount_; ++i)
    if (at(i) - at(i + 1) >= kShortestBlockBeat && (beat == 0 || at(i) - at(i + 1) < beat)) beat = at(i) - at(i + 1);
  if (beat == 0) return false;
  for (int i = 1; i < againCount_; ++i) {
    const int64_t gap = at(i) - at(i + 1), n = std::max<int64_t>(1, (gap + beat / 2) / beat);
    if (std::abs(gap - n * beat) > kOnTheBeat) return false;
  }
  return true;
}

int TClapBlocks::AddsTo(const TAligned& heard, int from, int windows, const std::array<double, kBins>& before,
                        bool held) const {
  const TAligned block = Learnt();
  // Its level: the heard sound's power over the block's, both summed over
  // the windows (a block a little higher or lower, whose resonances fall
  // elsewhere among the bins, sounds as loud).
  double heardSum = 0.0, blockSum = 0.0;
  for (int w = 0; w < windows; ++w)
    for (int k = 0; k < kBins; ++k) {
      heardSum += heard[static_cast<size_t>(w)][static_cast<size_t>(k)];
      blockSum += block[static_cast<size_t>(w)][static_cast<size_t>(k)];
    }
  const double scale = heardSum / std::max(blockSum, kBlockQuietestBin);
  std::array<double, kWindows> medians{};
  for (int w = from; w < windows; ++w) {
    std::array<double, kBins> r{};
    for (int k = 0; k < kBins; ++k)
      r[static_cast<size_t>(k)] =
          heard[static_cast<size_t>(w)][static_cast<size_t>(k)] /
          std::max(scale * block[static_cast<size_t>(w)][static_cast<size_t>(k)] + before[static_cast<size_t>(k)],
                   kBlockQuietestBin);
    std::nth_element(r.begin(), r.begin() + kBins / 2, r.end());
    medians[static_cast<size_t>(w)] = r[static_cast<size_t>(kBins / 2)];
  }
  double earlier = 0.0;  // the largest median in the windows before
  for (int w = from; w < windows; ++w) {
    const double median = medians[static_cast<size_t>(w)];
    if (median > kClapOnBlock && median > kClapRises * earlier) {
      // See kClapClear.
      if (!held) return w;
      if (*std::max_element(medians.begin() + w, medians.begin() + std::min(w + kClapHeld, windows)) >= kClapClear)
        return w;
    }
    earlier = std::max(earlier, median);
  }
  return -1;
}
