// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapBlocks.h"

#include <algorithm>
#include <climits>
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
constexpr double kClapOnBlock = 3.0, kClapRises = 2.0;
// A bin's power is never taken below this (a digitally silent input), as
// in the detector.
constexpr double kBlockQuietestBin = 40.0 * 40.0;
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


int TClapBlocks::AddsTo(const TAligned& heard, int from, int windows, const std::array<double, kBins>& before) const {
  // The block as learnt: each cell the median of the blocks remembered.
  TAligned block{};
  std::array<double, kBlocks> values{};
  for (int w = 0; w < windows; ++w)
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
  double earlier = 0.0;  // the largest median in the windows before
  for (int w = from; w < windows; ++w) {
    std::array<double, kBins> r{};
    for (int k = 0; k < kBins; ++k)
      r[static_cast<size_t>(k)] =
          heard[static_cast<size_t>(w)][static_cast<size_t>(k)] /
          std::max(scale * block[static_cast<size_t>(w)][static_cast<size_t>(k)] + before[static_cast<size_t>(k)],
                   kBlockQuietestBin);
    std::nth_element(r.begin(), r.begin() + kBins / 2, r.end());
    const double median = r[static_cast<size_t>(kBins / 2)];
    if (median > kClapOnBlock && median > kClapRises * earlier) return w;
    earlier = std::max(earlier, median);
  }
  return -1;
}
