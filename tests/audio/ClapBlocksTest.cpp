// SPDX-License-Identifier: GPL-3.0-or-later
// Another metronome in the room as the clap detector learns it.
#include "audio/AudioAnalysis_ClapBlocks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A block's sound: two resonances (bins 6 and 17) ringing down over the
// windows, a little of everything between them.
TClapBlocks::TAligned Block(double level) {
  TClapBlocks::TAligned b{};
  for (int w = 0; w < TClapBlocks::kWindows; ++w)
    for (int k = 0; k < TClapBlocks::kBins; ++k)
      b[size_t(w)][size_t(k)] = level * std::exp(-0.3 * w) * (k == 6 || k == 17 ? 1000.0 : 5.0);
  return b;
}

TEST(TClapBlocks, TheBeatIsTheShortestDistanceBetweenBlocksHeardOneAfterTheOther) {
  TClapBlocks blocks;
  int64_t beatMs = 0;
  blocks.Remember(Block(1e4));
  blocks.RememberTime(1000);
  EXPECT_EQ(blocks.Beat(), 0);
  EXPECT_FALSE(blocks.OnBeat(1500, beatMs)) << "one block: no beat yet";
  // A block a clap fell on is not remembered: the next is two beats on.
  blocks.RememberTime(2000);
  blocks.RememberTime(2500);
  EXPECT_EQ(blocks.Beat(), 500);
  // Two blocks closer than a beat's shortest (250 ms) tell no beat.
  blocks.RememberTime(2700);
  EXPECT_EQ(blocks.Beat(), 500);
  struct TCase {
    int64_t onset;
    bool on;
    int64_t beat;
  };
  // From the last block (2700) on: within 40 ms of a beat.
  for (const TCase& c : {TCase{3200, true, 3200}, TCase{3239, true, 3200}, TCase{3241, false, 3200},
                         TCase{3680, true, 3700}, TCase{2600, false, 0}}) {
    beatMs = 0;
    EXPECT_EQ(blocks.OnBeat(c.onset, beatMs), c.on) << c.onset;
    if (c.on) {
      EXPECT_EQ(beatMs, c.beat) << c.onset;
    }
  }
  blocks.Forget();
  EXPECT_EQ(blocks.Count(), 0);
  EXPECT_EQ(blocks.Beat(), 0);
}

TEST(TClapBlocks, BeforeTheBeatIsKnownASoundABeatsShortestAfterTheBlockMayBeOnTheNext) {
  TClapBlocks blocks;
  EXPECT_FALSE(blocks.BeforeBeat(2000)) << "no block heard";
  blocks.Remember(Block(1e4));
  blocks.RememberTime(1000);
  EXPECT_FALSE(blocks.BeforeBeat(1209));
  EXPECT_TRUE(blocks.BeforeBeat(1210));
  blocks.RememberTime(1500);
  EXPECT_FALSE(blocks.BeforeBeat(2000)) << "the beat known: judged on it";
}

TEST(TClapBlocks, AClapAddsToTheBlockAndTheBlockAgainAtAnotherLevelDoesNot) {
  TClapBlocks blocks;
  blocks.Remember(Block(1e4));
  const std::array<double, TClapBlocks::kBins> quiet{};
  EXPECT_EQ(blocks.AddsTo(Block(3e4), 0, TClapBlocks::kWindows, quiet), -1) << "the block, louder";
  // A clap 10 ms after the knock: from window 3 on, noise in every bin.
  auto clapped = Block(1e4);
  for (int w = 3; w < TClapBlocks::kWindows; ++w)
    for (int k = 0; k < TClapBlocks::kBins; ++k) clapped[size_t(w)][size_t(k)] += 4e5 * std::exp(-0.4 * (w - 3));
  EXPECT_EQ(blocks.AddsTo(clapped, 0, TClapBlocks::kWindows, quiet), 3);
  // Looked for from a later window only, it is found there.
  EXPECT_EQ(blocks.AddsTo(clapped, 4, TClapBlocks::kWindows, quiet), 4);
  // A room as loud as the clap before it: nothing added.
  std::array<double, TClapBlocks::kBins> loudRoom{};
  loudRoom.fill(1e7);
  EXPECT_EQ(blocks.AddsTo(clapped, 0, TClapBlocks::kWindows, loudRoom), -1);
}

}  // namespace
