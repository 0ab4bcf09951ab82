// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/EndianSwap.h"

#include <gtest/gtest.h>

TEST(EndianSwap, NumbersAndSets) {
  EXPECT_EQ(SwapWord(0x1234), 0x3412);
  // -2 is 0xFFFE as a 16-bit value, so swapping its two bytes gives 0xFEFF, compared here as a
  // signed number.
  EXPECT_EQ(SwapSmallInt(-2), static_cast<int16_t>(0xFEFF));
  EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapLongInt(1), 0x01000000);
  uint16_t w = 0xABCD;
  SwapWordInPlace(w);
  EXPECT_EQ(w, 0xCDAB);
  uint32_t l = 0xA1B2C3D4u;
  SwapLongInPlace(l);
  EXPECT_EQ(l, 0xD4C3B2A1u);

  // Swapping a double twice must restore it exactly, while the first swap alone must change it.
  double d = 25569.5;
  SwapDoubleInPlace(d);
  EXPECT_NE(d, 25569.5);
  SwapDoubleInPlace(d);
  EXPECT_EQ(d, 25569.5);

  // Bytes reversed, then bits: element 0 of the byte-reversed set becomes 31.
  EXPECT_EQ(SwapSet32(0x01000000u), 0x80000000u);
  EXPECT_EQ(SwapSet32(0x00000001u), 0x00000080u);
  EXPECT_EQ(SwapSet32(SwapSet32(0x12345678u)), 0x12345678u);
  // The swap expectations above assume a little-endian host.
  EXPECT_TRUE(HostIsLittleEndian());
}
