// SPDX-License-Identifier: GPL-3.0-or-later
// Older item libraries into newer ones, and the default window places
// fitted to a screen. The library fixtures are written byte by byte at the
// offsets of the stored layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/DataAxs_Convert.h"

namespace {

// Writes a length-prefixed text as the stored layouts keep it: a length byte, then the bytes, with
// no terminator. The caller picks a slot wide enough, e.g. "Maj" takes 4 bytes.
void PutText(uint8_t* p, const std::string& text) {
  p[0] = uint8_t(text.size());
  std::memcpy(p + 1, text.data(), text.size());
}

TEST(ConvertLibrary, VersionFourItemsOneToSixtyAndTheRestEmptied) {
  std::vector<uint8_t> v4(kItemLibraryV4Size, 0);
  // Chord types (part 0) item 1: three tones, "Maj".
  const uint8_t tones[3][4] = {{60, 0, 255, 0}, {64, 0xFF, 255, 0}, {67, 0, 255, 3}};
  std::memcpy(&v4[0], tones, sizeof tones);
  // Version-four parts are 6000 bytes: 60 items of 48 bytes (twelve 4-byte tones), then 60 count
  // bytes at 2880, then 60 names of 51 bytes at 2940. This is the count of item 1.
  v4[2880] = 3;
  PutText(&v4[2940], "Maj");
  // Scales (part 3) item 60 with a long name; progressions (part 4) item 2.
  v4[3 * 6000 + 59 * 48] = 62;
  v4[3 * 6000 + 2880 + 59] = 1;
  // A 50-byte name fills its whole 51-byte slot, so the longest name must come through unchanged.
  PutText(&v4[3 * 6000 + 2940 + 59 * 51], std::string(50, 'x'));
  // Tone field 2 holds the chord type in progressions, so this is item 2, tone 0.
  v4[4 * 6000 + 48 + 2] = 7;  // chord-type byte of the progression's first step
  v4[4 * 6000 + 2880 + 1] = 4;

  TToneDataV5 v5;
  // Filling the target with 0xAB shows that the converter writes every field itself. Items 60 and
  // above must come out empty, not keep old bytes.
  std::memset(static_cast<void*>(&v5), 0xAB, sizeof v5);  // whatever was there before
  ConvertToneDataV4(v4.data(), v5);

  EXPECT_EQ(v5.ChordTypes.Count[0], 3);
  EXPECT_EQ(v5.ChordTypes.Defs[0][1].Tone, 64);
  // The stored 0xFF comes back as -1, so the spelling is signed.
  EXPECT_EQ(v5.ChordTypes.Defs[0][1].Spelling, -1);
  EXPECT_EQ(v5.ChordTypes.Defs[0][2].StringNo, 3);
  EXPECT_EQ(v5.ChordTypes.Names[0], std::string_view("Maj"));
  EXPECT_EQ(v5.Scales.Count[59], 1);
  EXPECT_EQ(v5.Scales.Defs[59][0].Tone, 62);
  EXPECT_EQ(v5.Scales.Names[59], std::string(50, 'x'));
  EXPECT_EQ(v5.Progressions.Count[1], 4);
  EXPECT_EQ(v5.Progressions.Defs[1][0].ChordType, 7);
  // Version four holds only 60 items per part, so every later item must be zeroed: count, names
  // and tones.
  for (int i = 60; i < kLibraryItems; ++i) {
    EXPECT_EQ(v5.ChordTypes.Count[i], 0) << i;
    EXPECT_TRUE(v5.Intervals.Names[i].Empty()) << i;
    EXPECT_EQ(v5.Progressions.Defs[i][0].Tone, 0) << i;
  }
}

TEST(ConvertLibrary, VersionTwoCustomItemsMoveToTheirVersionFourPlaces) {
  std::vector<uint8_t> v2(kItemLibraryV2Size, 0);
  // Writes version-two item n. Tones are 2 bytes (pitch, spelling) at a 24-byte stride, counts
  // start at 672 (28 × 24), and 25-byte names start at 700.
  auto item = [&](int part, int n, std::vector<std::pair<int, int>> tones, int count, const std::string& name) {
    uint8_t* base = &v2[part * kItemLibraryV2PartSize];
    for (size_t t = 0; t < tones.size(); ++t) {
      base[(n - 1) * 24 + t * 2] = uint8_t(tones[t].first);
      base[(n - 1) * 24 + t * 2 + 1] = uint8_t(tones[t].second);
    }
    base[672 + n - 1] = uint8_t(count);
    PutText(base + 700 + (n - 1) * 25, name);
  };
  // Chord type 15: a low pitch becomes 60 - 1, the next low one 60 - 2.
  item(0, 15, {{40, 0}, {64, 1}, {50, 0xFF}, {70, 0}}, 3, "My chord");
  // Chord type 14 is left in place by the converter, so its version-four slot 27 stays empty.
  item(0, 14, {{60, 0}}, 1, "built in");  // not custom: stays behind
  item(1, 28, {{60, 0}}, 1, "last inversion");
  item(2, 21, {{55, 0}, {62, 0}}, 2, "interval");
  item(3, 12, {{60, 0}}, 1, "first scale");
  item(3, 28, {{72, 0}}, 14, std::string(24, 's'));  // a damaged count is held to 12
  std::vector<uint8_t> v4(kItemLibraryV4Size, 0);
  // A stale byte in the target slot shows that a moved item overwrites what was there.
  v4[27 * 48] = 99;  // chord type 28 of the older library: replaced
  ConvertToneDataV2(v2.data(), v4.data());

  // Reads back the version-four layout described above, with four bytes per tone: pitch, spelling,
  // then fields 2 and 3.
  auto tone = [&](int part, int n, int t, int field) { return v4[part * 6000 + (n - 1) * 48 + t * 4 + field]; };
  auto count = [&](int part, int n) { return v4[part * 6000 + 2880 + n - 1]; };
  auto name = [&](int part, int n) {
    const uint8_t* p = &v4[part * 6000 + 2940 + (n - 1) * 51];
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  };
  EXPECT_EQ(count(0, 28), 3);
  EXPECT_EQ(name(0, 28), "My chord");
  EXPECT_EQ(tone(0, 28, 0, 0), 59);
  EXPECT_EQ(tone(0, 28, 1, 0), 64);
  EXPECT_EQ(tone(0, 28, 1, 1), 1);
  // Pitch 40 became 59 and pitch 50 became 58, while 64 stays. Low pitches are numbered down from
  // 59 in tone order.
  EXPECT_EQ(tone(0, 28, 2, 0), 58);
  EXPECT_EQ(tone(0, 28, 2, 1), 0xFF);
  // A tone widened from 2 to 4 bytes gets 255 in field 2 and 0 in field 3.
  EXPECT_EQ(tone(0, 28, 0, 2), 255);
  EXPECT_EQ(tone(0, 28, 0, 3), 0);
  EXPECT_EQ(tone(0, 28, 3, 0), 0);  // past the tone count
  EXPECT_EQ(count(0, 27), 0);       // item 14 did not move
  EXPECT_EQ(count(1, 40), 1);
  EXPECT_EQ(name(1, 40), "last inversion");
  EXPECT_EQ(count(2, 26), 2);
  EXPECT_EQ(tone(2, 26, 1, 0), 62);
  EXPECT_EQ(name(3, 32), "first scale");
  // The stored count of 14 is above twelve tones per item and comes out as 12.
  EXPECT_EQ(count(3, 48), 12);
  EXPECT_EQ(name(3, 48), std::string(24, 's'));
}

TEST(ConvertLibrary, VersionTwoToFourToFiveKeepsTheMovedItem) {
  std::vector<uint8_t> v2(kItemLibraryV2Size, 0);
  uint8_t* scales = &v2[3 * kItemLibraryV2PartSize];
  scales[(20 - 1) * 24] = 65;
  scales[672 + 20 - 1] = 1;
  PutText(scales + 700 + 19 * 25, "twenty");
  std::vector<uint8_t> v4(kItemLibraryV4Size, 0);
  ConvertToneDataV2(v2.data(), v4.data());
  TToneDataV5 v5{};
  // Converting through both steps must keep scale 20 in its new place, 40, after version four
  // becomes version five.
  ConvertToneDataV4(v4.data(), v5);
  EXPECT_EQ(v5.Scales.Count[40 - 1], 1);  // scale 20 -> 40
  EXPECT_EQ(v5.Scales.Defs[40 - 1][0].Tone, 65);
  EXPECT_EQ(v5.Scales.Names[40 - 1], std::string_view("twenty"));
}

TEST(DefaultWindowPlaces, FittedToTheScreen) {
  struct Case {
    int W, H;
    tWindowPosition main, setup, tool4, side7;
    uint8_t byte;
  };
  const Case cases[] = {
      // 1,280 x 800: 1,152 capped at 1,050; 672 (below 700).
      {1280, 800, {115, 0, 1050, 672, 0}, {255, 49, 770, 574, 0}, {160, 20, 960, 632, 0}, {494, 0, 786, 672, 0}, 26},
      // 1,920 x 1,200: 964 capped at 850.
      {1920, 1200, {435, 111, 1050, 850, 0}, {575, 126, 770, 820, 0}, {480, 131, 960, 810, 0}, {494, 0, 1426, 1072, 0}, 26},
      // A small screen: whole width, the narrow tool window.
      {800, 600, {0, 0, 800, 472, 0}, {15, -51, 770, 574, 0}, {0, 20, 800, 432, 0}, {200, 0, 600, 472, 0}, 13},
  };
  for (const Case& c : cases) {
    TFileSettingsV5 s = DefaultSettings();
    // Places 5 and 6 are saved so the test can check that fitting leaves them byte for byte
    // unchanged.
    const tWindowPosition keep5 = s.WindowPositions[5], keep6 = s.WindowPositions[6];
    FitDefaultWindowPositions(s, c.W, c.H);
    auto same = [&](const tWindowPosition& got, const tWindowPosition& want, const char* what) {
      EXPECT_EQ(+got.Left, +want.Left) << c.W << " " << what;
      EXPECT_EQ(+got.Top, +want.Top) << c.W << " " << what;
      EXPECT_EQ(+got.Width, +want.Width) << c.W << " " << what;
      EXPECT_EQ(+got.Height, +want.Height) << c.W << " " << what;
    };
    same(s.WindowPositions[0], c.main, "main");
    same(s.WindowPositions[1], c.setup, "place 1");
    same(s.WindowPositions[4], c.tool4, "place 4");
    same(s.WindowPositions[7], c.side7, "place 7");
    // Places 2 and 3 follow the main window: 40 narrower and lower, and 20 further right. With
    // 1,280 × 800 that gives width 1,010, height 632 and left 135.
    for (int k : {2, 3}) {
      EXPECT_EQ(+s.WindowPositions[k].Width, c.main.Width - 40);
      EXPECT_EQ(+s.WindowPositions[k].Height, c.main.Height - 40);
      EXPECT_EQ(+s.WindowPositions[k].Left, +20 + c.main.Left);
    }
    EXPECT_EQ(WindowFitByte(s), c.byte);
    EXPECT_EQ(std::memcmp(&s.WindowPositions[5], &keep5, sizeof keep5), 0);
    EXPECT_EQ(std::memcmp(&s.WindowPositions[6], &keep6, sizeof keep6), 0);
  }
  // No screen size: nothing changes.
  TFileSettingsV5 s = DefaultSettings();
  FitDefaultWindowPositions(s, 0, 0);
  // The whole record must equal the defaults byte for byte.
  EXPECT_EQ(std::memcmp(&s, &DefaultSettings(), sizeof s), 0);
}

}  // namespace
