// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/HmTypes.h"

#include <gtest/gtest.h>

TEST(HmTypes, ExerciseMaskAndDisplayOrder) {
  // ExerciseBit(n) is bit n-1 for exercises 1..12 and 0 for numbers outside that range, such as 0
  // and 13.
  EXPECT_EQ(ExerciseBit(1), 1u);
  EXPECT_EQ(ExerciseBit(12), 1u << 11);
  EXPECT_EQ(ExerciseBit(0), 0u);
  EXPECT_EQ(ExerciseBit(13), 0u);
  uint16_t all = 0;
  for (auto ex : kExerciseDisplayOrder) all |= ExerciseBit(ex);
  // Twelve exercises fill the twelve low bits, which gives 0x0FFF.
  EXPECT_EQ(all, 0x0FFF) << "display order names every exercise once";
  EXPECT_EQ(kExerciseDisplayOrder.front(), ex3IntvComp);
  EXPECT_EQ(kExerciseDisplayOrder.back(), ex9MeloDict);
}
