// SPDX-License-Identifier: GPL-3.0-or-later
// What the band held lately, as the clap detector measures a half block
// against it: the background learnt, a clap's tail kept out, a gain
// control's pull taken in, an ended sound forgotten.
#include "audio/AudioAnalysis_ClapBackground.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TBackground = TClapBackground;
constexpr int kBins = TBackground::kBins;

// A half block's band magnitudes: every bin at `power`, or the first
// `raised` bins at `power` and the others at `rest`.
struct THalf {
  std::array<double, kBins> bands{};
  explicit THalf(double power, int raised = kBins, double rest = 0.0) {
    for (int k = 0; k < kBins; ++k) bands[size_t(k)] = std::sqrt(k < raised ? power : rest);
  }
  const double* data() const { return bands.data(); }
  double Sum() const {
    double s = 0.0;
    for (double b : bands) s += b * b;
    return s;
  }
};

// Learnt on a steady room at `power` in every bin.
void LearnRoom(TBackground& b, double power) {
  b.Start();
  int halves = 0;
  while (b.Learning()) {
    b.Learn(THalf(power).data(), false);
    ++halves;
  }
  ASSERT_EQ(halves, 8);
}

TEST(TClapBackground, TheBackgroundIsTheMeanOfTheFirstHalfBlocksAndAHalfBlockIsMeasuredAgainstIt) {
  TBackground b;
  b.Start();
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(b.Learning());
    EXPECT_EQ(b.Learn(THalf(i < 4 ? 1e4 : 9e4).data(), false), i == 7) << i;
  }
  EXPECT_FALSE(b.Learning());
  EXPECT_NEAR(b.Levels()[0], 5e4, 1.0);
  EXPECT_NEAR(b.Sum(), kBins * 5e4, kBins * 1.0);
  // Against the loudest the band held (9e4): a clap's noise raises every
  // bin, and a bin counts at most ten times; a tone's partials moving into
  // a few bins are left out.
  struct TCase {
    const char* what;
    THalf half;
    double strength;
  };
  for (const TCase& c : {TCase{"as loud as the loudest", THalf(9e4), 1.0},
                         TCase{"every bin three times", THalf(2.7e5), 3.0},
                         TCase{"every bin a hundred times: capped", THalf(9e6), 10.0},
                         TCase{"four bins a hundred times", THalf(9e6, 4, 9e4), 1.0},
                         TCase{"five bins a hundred times", THalf(9e6, 5, 9e4), (10.0 + 21.0) / 22.0}})
    EXPECT_NEAR(b.Strength(c.half.data()), c.strength, 1e-9) << c.what;
  // A new start learns again.
  b.Start();
  EXPECT_TRUE(b.Learning());
}

TEST(TClapBackground, AClapsTailIsKeptOutOfTheRecentHalfBlocksUntilItHasDiedAway) {
  for (bool tail : {false, true}) {
    TBackground b;
    LearnRoom(b, 1e4);
    const auto ceiling = b.Levels();
    const int slot = b.Slot();
    b.Remember(THalf(1e6).data(), false);  // the clap
    if (tail) b.StartTail(ceiling, slot);
    EXPECT_EQ(b.InTail(), tail);
    for (int i = 0; i < 6; ++i) b.Remember(THalf(3e5).data(), false);  // its tail ringing on
    // The next clap is measured against the room, not against the tail.
    EXPECT_NEAR(b.LongReference(3), tail ? 1e4 : 1e6, 1.0) << tail;
    if (tail) {
      EXPECT_NEAR(b.Reference(3), 3e5, 1.0) << "the half blocks just before hold the tail as it was";
    }
  }
  TBackground b;
  LearnRoom(b, 1e4);
  b.StartTail(b.Levels(), b.Slot());
  const double sum = THalf(2e4).Sum();
  b.FollowTail(sum, 3 * sum);
  EXPECT_TRUE(b.InTail()) << "twice the level before: still dying away";
  b.FollowTail(THalf(1.4e4).Sum(), 3 * sum);
  EXPECT_FALSE(b.InTail()) << "back within 1.5 times the level before";
}

TEST(TClapBackground, ASoundThatStaysAfterAClapIsNoTail) {
  // A clap's tail falls on until it has died away, however slowly; a tone
  // sung or played at once after the clap stays at its level: once the
  // band has not fallen for 64 ms it is no tail, and the recent half blocks
  // take it in (the next onset over the tone is measured against it, not
  // against the room before the clap).
  for (bool stays : {false, true}) {
    TBackground b;
    LearnRoom(b, 1e4);
    const auto ceiling = b.Levels();
    const int slot = b.Slot();
    b.Remember(THalf(1e6).data(), false);  // the clap
    b.StartTail(ceiling, slot);
    double power = 3e5;
    for (int i = 0; i < 14; ++i) {
      if (!stays) power *= 0.9;
      b.Remember(THalf(power).data(), false);
      b.FollowTail(THalf(power).Sum(), 3 * THalf(power).Sum());
    }
    EXPECT_EQ(b.InTail(), !stays) << stays;
    for (int i = 0; i < 3; ++i) b.Remember(THalf(power).data(), false);
    EXPECT_NEAR(b.LongReference(3), stays ? power : 1e4, 1.0) << stays;
  }
}

TEST(TClapBackground, AnEvenFallAfterAClapIsAGainControlsPullUnlessTheBandComesBackAtOnce) {
  struct TCase {
    const char* what;
    THalf after;
    bool comesBack;
    double level;  // of bin 0 after
  };
  for (const TCase& c : {TCase{"every bin a tenth", THalf(1e5), false, 1e5},
                         TCase{"every bin a tenth, then the room's talk again", THalf(1e5), true, 1e6},
                         TCase{"half the bins a hundredth, half a fifth: a sound stopped", THalf(1e4, 13, 2e5),
                               false, 1e6}}) {
    TBackground b;
    LearnRoom(b, 1e6);
    b.StartTail(b.Levels(), b.Slot());
    for (int i = 0; i < 4; ++i) b.FollowGainDrop(c.after.data(), false);
    if (c.comesBack) {
      const double run = 3 * THalf(1e6).Sum();
      b.SoundCameBack(run, false);  // something over the threshold: tells nothing
      b.SoundCameBack(run, true);
      b.SoundCameBack(run, true);
    }
    EXPECT_NEAR(b.Levels()[0], c.level, c.level * 1e-9) << c.what;
  }
  // While a candidate is under way the band's fall tells nothing.
  TBackground b;
  LearnRoom(b, 1e6);
  b.StartTail(b.Levels(), b.Slot());
  for (int i = 0; i < 4; ++i) b.FollowGainDrop(THalf(1e5).data(), true);
  EXPECT_NEAR(b.Levels()[0], 1e6, 1e-3);
}

TEST(TClapBackground, AGainControlsPullTakesTheClapsOwnHalfBlocksDownFromWhereTheClapBeganNotFromALaterCandidate) {
  // A room at 1e6 with another instrument at 1e7 just before the clap: the
  // clap's half blocks are kept at 1e7, and when the gain falls to a tenth
  // they fall with it; the instrument's level (over the room's) would be
  // kept as it was. A candidate after the clap that was dropped changes
  // nothing of where the clap began.
  TBackground b;
  LearnRoom(b, 1e6);
  TBackground::TBins ceiling{};
  ceiling.fill(1e7);
  const int clap = b.Slot();
  b.Remember(THalf(1e9).data(), false);
  b.Remember(THalf(1e9).data(), false);
  b.StartTail(ceiling, clap);
  EXPECT_NEAR(b.LongReference(0), 1e7, 1.0);
  b.Remember(THalf(1e9).data(), false);  // a later candidate, dropped
  for (int i = 0; i < 4; ++i) b.FollowGainDrop(THalf(1e6).data(), false);
  EXPECT_NEAR(b.Levels()[0], 1e5, 1.0);
  EXPECT_NEAR(b.LongReference(0), 1e6, 1.0) << "the clap's half blocks at the level before, a tenth of it";
}

TEST(TClapBackground, ASoundThatHasEndedHidesNothingAfterIt) {
  TBackground b;
  LearnRoom(b, 1e4);
  for (int i = 0; i < 10; ++i) b.Remember(THalf(1e7).data(), false);  // a word or a block ringing
  for (int i = 0; i < 3; ++i) b.Remember(THalf(2e4).data(), false);
  const double run = 3 * THalf(2e4).Sum();
  EXPECT_FALSE(b.ForgetEndedSound(3 * THalf(4e5).Sum())) << "14 dB under its loudest: not yet ended";
  EXPECT_NEAR(b.LongReference(0), 1e7, 1.0);
  EXPECT_TRUE(b.ForgetEndedSound(run));
  EXPECT_NEAR(b.LongReference(0), 2e4, 1.0) << "the recent half blocks keep what the band now holds";
  EXPECT_LE(b.Levels()[0], 2e4);
  // Not while a clap's tail is kept out.
  TBackground t;
  LearnRoom(t, 1e4);
  for (int i = 0; i < 10; ++i) t.Remember(THalf(1e7).data(), false);
  t.StartTail(t.Levels(), t.Slot());
  EXPECT_FALSE(t.ForgetEndedSound(run));
}

}  // namespace
