#include "data/Seams.h"

#include <gtest/gtest.h>

namespace {
struct TFixedRandom : IRandomSource {
  int Next(int n) override { return n - 1; }
};
}  // namespace

TEST(Seams, RandomOfZeroOrLessIsZero) {
  for (int n : {0, -5}) EXPECT_EQ(Random(n), 0);
  for (int i = 0; i < 200; ++i) {
    int r = Random(3);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 3);
  }
}

TEST(Seams, InjectedClockAndRandomAndRestore) {
  TManualClock clock;
  clock.Now = 1000;
  SetClock(&clock);
  EXPECT_EQ(GetMilliseconds(), 1000);
  clock.Advance(25);
  EXPECT_EQ(GetMilliseconds(), 1025);
  SetClock(nullptr);
  EXPECT_GT(GetMilliseconds(), 0);

  TFixedRandom fixed;
  SetRandomSource(&fixed);
  EXPECT_EQ(Random(7), 6);
  EXPECT_EQ(Random(0), 0);
  SetRandomSource(nullptr);
}
