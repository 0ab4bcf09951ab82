// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/Seams.h"

#include <gtest/gtest.h>

namespace {
// Returns n - 1, the top of the range 0 to n - 1, so Random(7) gives 6.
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
  // Passing null restores the real clock.
  SetClock(nullptr);
  EXPECT_GT(GetMilliseconds(), 0);

  TFixedRandom fixed;
  SetRandomSource(&fixed);
  EXPECT_EQ(Random(7), 6);
  // If the source were asked it would return -1, so the 0 shows that n ≤ 0 is handled before the
  // source is consulted.
  EXPECT_EQ(Random(0), 0);
  SetRandomSource(nullptr);
}

// The microsecond clock is the millisecond clock, finer: the real one and a
// manual one moved by less than a millisecond.
TEST(Seams, MicrosecondsAgreeWithMilliseconds) {
  for (int i = 0; i < 100; ++i) {
    const int64_t ms = GetMilliseconds();
    const int64_t us = GetMicroseconds();
    // The microseconds are read after the milliseconds, so they may run up to one millisecond
    // ahead.
    EXPECT_GE(us / 1000, ms);
    EXPECT_LE(us / 1000, ms + 1);
  }
  TManualClock clock;
  clock.Now = 7;
  SetClock(&clock);
  // 7 ms plus 2500 µs is 9500 µs, which truncates to 9 ms.
  clock.AdvanceMicros(2500);
  EXPECT_EQ(GetMicroseconds(), 9500);
  EXPECT_EQ(GetMilliseconds(), 9);  // whole milliseconds, truncated
  clock.AdvanceMicros(600);
  EXPECT_EQ(GetMicroseconds(), 10100);
  EXPECT_EQ(GetMilliseconds(), 10);
  // Advance adds whole milliseconds: 10100 + 1000 = 11100 µs.
  clock.Advance(1);
  EXPECT_EQ(GetMicroseconds(), 11100);
  SetClock(nullptr);
}
