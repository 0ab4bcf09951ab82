// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own notes as the clap detector knows them.
#include "audio/AudioAnalysis_ClapOwnNotes.h"

#include "audio/AudioAnalysis_Echo.h"

#include <gtest/gtest.h>

#include <vector>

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

// The output's callback stalled (its clock jumped on 80 ms at 1.5 s): a
// note due in the gap was rendered where the output started again, and
// the sound the output went on with there (a note or a click torn by the
// gap) is its own, heard the clicks' delay later. Where it started again
// silent, nothing is.
TEST(TClapOwnNotes, WhereTheOutputStalledANoteIsHeardWhereItStartedAgain) {
  for (bool sounding : {true, false}) {
    SCOPED_TRACE(sounding ? "went on sounding" : "went on silent");
    TEchoReference output;
    std::vector<float> block(256, 0.f);
    auto render = [&](int64_t fromMicros, int blocks, float level) {
      std::fill(block.begin(), block.end(), level);
      for (int b = 0; b < blocks; ++b)
        output.OutputRendered(block.data(), 128, 44100, fromMicros + int64_t(b) * 128 * 1000000 / 44100);
    };
    render(1000000, 172, 0.2f);  // to 1.4993 s
    render(1579300, 20, sounding ? 0.2f : 0.f);
    TClapOwnNotes notes;
    notes.Due(1540);  // in the gap
    notes.Due(1700);
    notes.Take();
    const int delay = 180;
    struct TCase {
      int64_t onset;
      bool own;
      const char* what;
    };
    const TCase cases[] = {
        {1579 + delay, true, "the note due in the gap, where the output started again"},
        {1700 + delay + 10, true, "the note after the gap, at its own time"},
        {1540 + delay, false, "where the note due in the gap would have been heard"},
        {1579 + delay + 40, false, "40 ms after the output started again"},
    };
    for (const auto& c : cases) EXPECT_EQ(notes.At(c.onset, delay, 350, &output), c.own) << c.what;
    TClapOwnNotes none;
    EXPECT_EQ(none.At(1579 + delay + 5, delay, 350, &output), sounding) << "no note due: the output went on there";
    EXPECT_FALSE(none.At(1579 + delay + 5, -1, 350, &output)) << "the clicks' delay not known";
  }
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
