// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/VersionCode.h"

#include <gtest/gtest.h>

#include "QStringPrinter.h"

TEST(VersionCode, PackingAndFallbacks) {
  struct Case {
    int number, kind, code;
  } cases[] = {{500, 0, 0},  {532, 0, 128}, {1524, 1, 1},   {600, 7, 403}, {499, 2, 2},
               {1523, 3, 4095}, {600, -1, 403}, {501, 0, 4}};
  for (const auto& c : cases) EXPECT_EQ(PackVersionCode(c.number, c.kind), c.code) << c.number << "/" << c.kind;
}

TEST(VersionCode, UnpackInvertsPackForEveryNumberAndKind) {
  // This covers all 1024 numbers with all 4 kinds. Each code also makes a round trip through the
  // base-64 text.
  for (int n = 500; n <= 1523; ++n)
    for (int k = 0; k <= 3; ++k) {
      int32_t number = 0, kind = 0;
      UnpackVersionCode(PackVersionCode(n, k), number, kind);
      ASSERT_EQ(number, n);
      ASSERT_EQ(kind, k);
      ASSERT_EQ(DecodeDigits64(EncodeDigits64(PackVersionCode(n, k))), PackVersionCode(n, k));
    }
  int32_t number = 0, kind = 0;
  // -1 has every bit set. Only the low twelve bits are read, which gives the largest number and
  // the largest kind.
  UnpackVersionCode(-1, number, kind);  // stray high bits are ignored
  EXPECT_EQ(number, 1523);
  EXPECT_EQ(kind, 3);
}

TEST(VersionCode, Digits64Texts) {
  EXPECT_EQ(EncodeDigits64(0), "");
  EXPECT_EQ(EncodeDigits64(-5), "");
  EXPECT_EQ(EncodeDigits64(10), "a");
  EXPECT_EQ(EncodeDigits64(36), "A");
  EXPECT_EQ(EncodeDigits64(62), "-");
  EXPECT_EQ(EncodeDigits64(63), "_");
  EXPECT_EQ(EncodeDigits64(64), "10");
  EXPECT_EQ(EncodeDigits64(128), "20");
  // The digit 7 fills the top three bits, and ten underscores of 63 fill six bits each: 3 + 60 =
  // 63 bits.
  EXPECT_EQ(EncodeDigits64(INT64_MAX), "7__________");
  EXPECT_EQ(DecodeDigits64("7__________"), INT64_MAX);
  EXPECT_EQ(DecodeDigits64("1 0"), 64);  // characters outside the alphabet are skipped
  EXPECT_EQ(DecodeDigits64(QString::fromUtf8("1\u00E90")), 64);
  EXPECT_EQ(DecodeDigits64(""), 0);
  EXPECT_EQ(DecodeDigits64("Zz"), 61 * 64 + 35);
}

TEST(VersionCode, BuildValueIsPaddedToTwoDigits) {
  EXPECT_EQ(BuildValueText(500), "00");
  EXPECT_EQ(BuildValueText(501), "04");
  EXPECT_EQ(BuildValueText(532), "20");
  // 1523 with kind 0 packs to 4092 = 63 * 64 + 60, which is the digits _ and Y.
  EXPECT_EQ(BuildValueText(1523), "_Y");  // 4092
}
