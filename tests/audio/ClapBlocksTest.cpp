// SPDX-License-Identifier: GPL-3.0-or-later
// Another metronome in the room as the clap detector learns it.
#include "audio/AudioAnalysis_ClapBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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

// A tick a little off the block learnt rises over it in a window or two now
// and then and falls back at once; a clap's noise goes on adding over the
// windows after it rose (a soft one at least 7 times the block in one of
// them). A rise in the last windows heard is asked as much of those: a tick
// rising in the last three of the block's windows is none either.
TEST(TClapBlocks, ATickRisingOverTheBlockInOneWindowAddsNothingAndAClapsNoiseGoesOnAdding) {
  TClapBlocks blocks;
  blocks.Remember(Block(1e5));
  const std::array<double, TClapBlocks::kBins> quiet{};
  // The block with the bins between its resonances `times` as loud in the
  // windows given.
  auto risen = [](std::vector<std::pair<int, double>> windows) {
    auto b = Block(1e5);
    for (auto [w, times] : windows)
      for (int k = 0; k < TClapBlocks::kBins; ++k)
        if (k != 6 && k != 17) b[size_t(w)][size_t(k)] *= times;
    return b;
  };
  struct TCase {
    const char* what;
    TClapBlocks::TAligned heard;
    int windows, adds, rise;
  };
  const int all = TClapBlocks::kWindows;
  const std::vector<TCase> cases = {
      {"a tick rising 5 times in one window", risen({{5, 5.0}}), all, -1, 5},
      {"... in two, 5 and 3 times", risen({{5, 5.0}, {6, 3.0}}), all, -1, 5},
      {"a soft clap, 4 then 8 times", risen({{5, 4.0}, {6, 8.0}, {7, 6.0}, {8, 5.0}}), all, 5, 5},
      {"a clap, 30 times and on", risen({{5, 30.0}, {6, 20.0}, {7, 15.0}, {8, 10.0}}), all, 5, 5},
      {"a tick rising in the last windows heard", risen({{5, 5.0}}), 7, -1, 5},
      {"a tick rising 4 times in the third last", risen({{11, 4.0}}), all, -1, 11},
      {"... 4.5 times in the last", risen({{13, 4.5}}), all, -1, 13},
      {"a clap in the last windows heard, 5 then 9 times", risen({{5, 5.0}, {6, 9.0}}), 7, 5, 5},
      {"a clap in the last window, 10 times", risen({{13, 10.0}}), all, 13, 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blocks.AddsTo(c.heard, 0, c.windows, quiet, true), c.adds) << c.what;
    EXPECT_EQ(blocks.AddsTo(c.heard, 0, c.windows, quiet), c.rise) << c.what << ", the rise alone";
  }
}

// The block at `level`, each cell scattered by up to a fifth (the room's
// noise, a tick a little off the last); a clap's noise: every cell its own,
// brighter than the block between its resonances, dying away within a few
// windows (its power by 3 a window).
TClapBlocks::TAligned Scattered(const TClapBlocks::TAligned& b, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.8, 1.25);
  TClapBlocks::TAligned x = b;
  for (auto& window : x)
    for (double& v : window) v *= u(rng);
  return x;
}
TClapBlocks::TAligned ClapNoise(double level, unsigned seed) {
  std::mt19937 rng(seed);
  std::exponential_distribution<double> e(1.0);
  TClapBlocks::TAligned x{};
  for (int w = 0; w < TClapBlocks::kWindows; ++w)
    for (int k = 0; k < TClapBlocks::kBins; ++k) x[size_t(w)][size_t(k)] = level * std::exp(-1.2 * w + 0.12 * (k - 13)) * e(rng);
  return x;
}

// A sound that died away as a clap's does is the block heard again when it
// sounds as the block learnt at another level; only once two blocks were
// heard alone, and only where what they learnt rings in a few bins (claps
// taken for struck blocks now and then teach a clap's noise, which another
// clap sounds as closely as a tick sounds as its block). A clap on the
// block is told by what it adds to it (AddsTo).
TEST(TClapBlocks, ASoundIsTheBlockHeardAgainOnlyAsABlockHeardAloneTwiceThatRingsInAFewBins) {
  std::array<double, TClapBlocks::kBins> room{};
  room.fill(10.0);
  TClapBlocks blocks;
  blocks.Remember(Scattered(Block(1e4), 1));
  EXPECT_FALSE(blocks.SoundsAsTheBlock(Scattered(Block(3e3), 2), room)) << "one block heard alone";
  blocks.Remember(Scattered(Block(1.2e4), 3));
  struct TCase {
    const char* what;
    TClapBlocks::TAligned heard;
    bool block;
  };
  const std::vector<TCase> cases = {
      {"the block at a third of its level", Scattered(Block(3e3), 5), true},
      {"the block twice as loud", Scattered(Block(2e4), 6), true},
      {"a clap's noise", ClapNoise(1e6, 7), false},
  };
  for (const auto& c : cases) EXPECT_EQ(blocks.SoundsAsTheBlock(c.heard, room), c.block) << c.what;
  TClapBlocks claps;
  claps.Remember(ClapNoise(1e6, 8));
  claps.Remember(ClapNoise(1e6, 9));
  EXPECT_FALSE(claps.SoundsAsTheBlock(Scattered(ClapNoise(1e6, 8), 10), room)) << "learnt from claps' noise";
}

// A mechanical metronome's tick in a live room: its two resonances, and
// its box's body and the room's reverberation of the knock ringing on
// between them at `between` of the resonances' level (a wood block's tick
// in a dead room holds there next to nothing).
TClapBlocks::TAligned RingingBody(double level, double between) {
  TClapBlocks::TAligned b{};
  for (int w = 0; w < TClapBlocks::kWindows; ++w)
    for (int k = 0; k < TClapBlocks::kBins; ++k)
      b[size_t(w)][size_t(k)] = level * std::exp(-0.3 * w) * (k == 6 || k == 17 ? 1.0 : between);
  return b;
}

// How broadly what was learnt may ring and still be a block: a tick whose
// body rings between its resonances (the bins' median, from the third
// window on, 0.47 of their mean; a mechanical metronome's in a live room
// reaches 0.48) is its own block heard again, at another level. (A clap's
// noise learnt is none: see the test above.)
TEST(TClapBlocks, ATickWhoseBodyRingsBetweenItsResonancesIsItsBlockHeardAgain) {
  std::array<double, TClapBlocks::kBins> room{};
  room.fill(10.0);
  TClapBlocks blocks;
  blocks.Remember(Scattered(RingingBody(1e7, 0.065), 1));
  blocks.Remember(Scattered(RingingBody(1.2e7, 0.065), 2));
  EXPECT_TRUE(blocks.SoundsAsTheBlock(Scattered(RingingBody(3e6, 0.065), 3), room));
  EXPECT_TRUE(blocks.SoundsAsTheBlock(Scattered(RingingBody(3e7, 0.065), 4), room));
}

// What a sound heard in a room holds: each cell the room's noise as well
// (its power scattered as a noise's is, about `room` a bin).
TClapBlocks::TAligned InTheRoom(TClapBlocks::TAligned x, double room, unsigned seed) {
  std::mt19937 rng(seed);
  std::exponential_distribution<double> e(1.0);
  for (auto& window : x)
    for (double& v : window) v += room * e(rng);
  return x;
}

// Blocks learnt in a noisy room, whose noise fills the bins between the
// block's resonances at about the block's own level there: the cells
// compared are those standing well out of the room's noise (four times
// it). Counted from the room's level on, the cells where the heard sound
// and the block are both only the room's noise outnumber the rest, and
// the room alike in both made a clap dying away into it the block.
TEST(TClapBlocks, InANoisyRoomOnlyWhatStandsOutOfItsNoiseIsComparedWithTheBlock) {
  std::array<double, TClapBlocks::kBins> room{};
  room.fill(1e4);
  TClapBlocks blocks;
  blocks.Remember(InTheRoom(Block(2e3), 1e4, 1));
  blocks.Remember(InTheRoom(Block(2e3), 1e4, 2));
  struct TCase {
    const char* what;
    TClapBlocks::TAligned heard;
    bool block;
  };
  const std::vector<TCase> cases = {
      {"the block three times as loud", InTheRoom(Block(6e3), 1e4, 3), true},
      {"the block at its level", InTheRoom(Block(2e3), 1e4, 4), true},
      {"a clap dying away into the room", InTheRoom(ClapNoise(1e6, 5), 1e4, 6), false},
      {"a soft clap dying away into the room", InTheRoom(ClapNoise(2e5, 7), 1e4, 8), false},
  };
  for (const auto& c : cases) EXPECT_EQ(blocks.SoundsAsTheBlock(c.heard, room), c.block) << c.what;
}

// The sounds heard as the block come on one beat: the last three or more,
// each within 15 ms of a whole number of the shortest distance between
// them (a tick taken for a clap leaves a gap of two beats).
TEST(TClapBlocks, TheBlocksHeardAgainAreSteadyOnlyOnOneBeat) {
  struct TCase {
    const char* what;
    std::vector<int64_t> times;
    bool steady;
  };
  const std::vector<TCase> cases = {
      {"on a beat of 600 ms, one left out", {1000, 2200, 2800}, true},
      {"two only", {1000, 1600}, false},
      {"12 ms off the beat", {1000, 1600, 2212}, true},
      {"25 ms off the beat", {1000, 1600, 2225}, false},
      {"as claps come, away from a beat", {1000, 1730, 2150}, false},
      {"on the beat but the last of eight", {0, 600, 1200, 1800, 2400, 3000, 3600, 4100}, false},
  };
  for (const auto& c : cases) {
    TClapBlocks blocks;
    for (int64_t t : c.times) blocks.HeardAgain(t);
    EXPECT_EQ(blocks.Steady(), c.steady) << c.what;
    blocks.Forget();
    EXPECT_FALSE(blocks.Steady()) << c.what << ", forgotten";
  }
}

}  // namespace
