// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own notes as the clap detector knows them.
#include "audio/AudioAnalysis_ClapOwnNotes.h"

#include <gtest/gtest.h>

namespace {

TEST(TClapOwnNotes, AnOnsetIsAtANoteWithinItsReachOrAtTheClicksDelay) {
  TClapOwnNotes notes;
  notes.Due(1000);
  EXPECT_FALSE(notes.At(1100, -1, 350)) << "not taken yet";
  notes.Take();
  struct TCase {
    int64_t onset;
    int delay;
    bool at;
  };
  const TCase cases[] = {
      // The clicks' delay not known: anywhere within their reach after it.
      {999, -1, false}, {1000, -1, true}, {1350, -1, true}, {1351, -1, false},
      // Known (80 ms): within 24 ms of it.
      {1055, 80, false}, {1056, 80, true}, {1080, 80, true}, {1104, 80, true}, {1105, 80, false}, {1300, 80, false},
  };
  for (const auto& c : cases) EXPECT_EQ(notes.At(c.onset, c.delay, 350), c.at) << c.onset << " ms, delay " << c.delay;
  notes.Forget();
  EXPECT_FALSE(notes.At(1000, -1, 350)) << "forgotten at another opening";
}

TEST(TClapOwnNotes, TheLastEightAreRememberedAndAnOverflowingHandOverDropsTheNewest) {
  TClapOwnNotes notes;
  // 40 handed over before the audio thread takes any: the ring holds 32,
  // the later ones are dropped, and of those taken the last 8 remembered.
  for (int i = 0; i < 40; ++i) notes.Due(1000 * (i + 1));
  notes.Take();
  EXPECT_FALSE(notes.At(1000 * 24, 0, 350)) << "the 24th: taken, no longer remembered";
  for (int i = 25; i <= 32; ++i) EXPECT_TRUE(notes.At(1000 * i, 0, 350)) << i;
  EXPECT_FALSE(notes.At(1000 * 33, 0, 350)) << "the 33rd: dropped";
  // Taken, the ring has room again.
  notes.Due(99000);
  notes.Take();
  EXPECT_TRUE(notes.At(99000, 0, 350));
}

}  // namespace
