// SPDX-License-Identifier: GPL-3.0-or-later
// Staff sheet geometry and layout: note positions, key-signature offsets,
// fitting a pitch range, two systems.
#include <gtest/gtest.h>

#include "StaffTestSupport.h"
#include "theory/NoteUtils.h"

TEST(StaffLayout, FreshSheetIsAGrandStaffWithMiddleCOnTheLedgerLine) {
  TSheet sheet;
  EXPECT_EQ(sheet.Clef, ctDoubleG);
  EXPECT_EQ(sheet.LineSpacing, 10);
  EXPECT_EQ(sheet.StaffGap, 43);
  EXPECT_EQ(sheet.StaffTop, 45);
  EXPECT_EQ(sheet.TopMargin, 45);
  EXPECT_EQ(sheet.SystemHeight, 166);
  EXPECT_EQ(sheet.NoteSpacing, 46);
  EXPECT_EQ(sheet.InsertIndex, -1);
  EXPECT_EQ(sheet.LowestPitch, 36);
  EXPECT_EQ(sheet.HighestPitch, 95);
  EXPECT_EQ(sheet.NoteY(60, 0, false), 95);
  EXPECT_EQ(sheet.NoteY(67, 0, false), 75);
  EXPECT_EQ(sheet.NoteY(77, 0, false), 45);  // F on the top line
  // Lower staff (lines at 128..168): D on the middle line, C below it.
  EXPECT_EQ(sheet.NoteY(50, 0, true), 148);
  EXPECT_EQ(sheet.NoteY(48, 0, true), 153);
  EXPECT_EQ(sheet.NoteY(57, 0, true), 128);  // A on the bass staff's top line
  EXPECT_EQ(sheet.NoteY(60, 1, false), 95 + 166);
}

TEST(StaffLayout, SingleFAndCClefsMoveTheTones) {
  TSheet sheet;
  sheet.Clef = ctSingleF;
  EXPECT_EQ(sheet.NoteY(57, 0, false), 45);  // A on the top line
  EXPECT_EQ(sheet.NoteY(43, 0, false), 85);  // G on the bottom line
  sheet.Clef = ctSingleC;
  EXPECT_EQ(sheet.NoteY(60, 0, false), 65);  // C on the middle line
  EXPECT_EQ(sheet.NoteY(53, 0, false), 85);  // F on the bottom line
}

TEST(StaffLayout, KeySignatureOffsetsMatchTheStaffPositionsOfTheirTones) {
  struct TCase {
    int Spacing;
    int Flats[6], Sharps[6];
  };
  const TCase cases[] = {
      {10, {0, -15, 5, -10, 10, -5}, {-14, 1, -19, -4, 11, -9}},
      {8, {-4, -16, 0, -12, 4, -8}, {-14, -2, -18, -6, 6, -10}},
  };
  // On a G staff the flats stand on B E A D G C, the sharps on F C G D A E.
  const int flatPitches[6] = {71, 76, 69, 74, 67, 72};
  const int sharpPitches[6] = {77, 72, 79, 74, 69, 76};
  for (const TCase& c : cases) {
    TSheet sheet;
    sheet.ApplySpacing(c.Spacing);
    EXPECT_EQ(sheet.StaffGap, 4 * c.Spacing + 3);
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE(testing::Message() << "spacing " << c.Spacing << " k " << k);
      EXPECT_EQ(sheet.KeySigFlatOffsets[k], c.Flats[k - 1]);
      EXPECT_EQ(sheet.KeySigSharpOffsets[k], c.Sharps[k - 1]);
      EXPECT_EQ(sheet.NoteY(flatPitches[k - 1], 0, false) - sheet.StaffTop, sheet.KeySigFlatOffsets[k] + 20);
    }
    if (c.Spacing == 10) {  // sharps sit 14 pixels above their glyph's anchor at spacing 10
      for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(sheet.NoteY(sharpPitches[k - 1], 0, false) - sheet.StaffTop, sheet.KeySigSharpOffsets[k] + 14);
    }
  }
}

TEST(StaffLayout, FitPitchRangeOnAGrandStaff) {
  TStaffFixture f(600, 260, true);  // visible height 260
  f.Sheet.FitPitchRange(72, 60, false);
  // High 78, Low 43: need 14 above, 5 below; 137 / 3 = 45 each, doubled above.
  EXPECT_EQ(f.Sheet.LineSpacing, 10);
  EXPECT_EQ(f.Sheet.StaffGap, 43);
  EXPECT_EQ(f.Sheet.TopMargin, 90);
  EXPECT_EQ(f.Box->height(), 260);
  EXPECT_EQ(f.Sheet.SystemHeight, 90 + 45 + 40 + 40 + 43);
  EXPECT_EQ(f.Sheet.HighestPitch, 101);  // 102 is black
  EXPECT_EQ(f.Sheet.LowestPitch, 31);
  EXPECT_TRUE(f.Sheet.HasRoom());
}

TEST(StaffLayout, FitPitchRangeFallsBackToSpacing8ThenScrolls) {
  TStaffFixture f(600, 132, true);
  f.Sheet.FitPitchRange(72, 60, false);  // 132 is too low for spacing 10
  EXPECT_EQ(f.Sheet.LineSpacing, 8);
  EXPECT_EQ(f.Sheet.StaffGap, 35);
  EXPECT_EQ(f.Sheet.TopMargin, 22);  // (132 - 99) / 3, doubled: room for the G clef
  EXPECT_EQ(f.Box->height(), 132);
  EXPECT_EQ(f.Sheet.WholeStaffViewHeight(72, 60, false), 132);

  // At 120 the tones would fit, but the G clef (22 pixels above the top
  // line at spacing 8) would be cut at the top edge: the sheet scrolls.
  TStaffFixture low(600, 120, true);
  low.Sheet.FitPitchRange(72, 60, false);
  EXPECT_EQ(low.Sheet.LineSpacing, 8);
  EXPECT_EQ(low.Sheet.TopMargin, 11 + 12);
  EXPECT_GE(low.Sheet.TopMargin, low.Sheet.ClefRoomAbove(8));
  EXPECT_GT(low.Box->height(), 120);

  f.Sheet.FitPitchRange(108, 20, false);  // fits neither: the sheet grows
  EXPECT_EQ(f.Sheet.LineSpacing, 8);
  // need above ((114 - 76 + 3) * 56) / 24 = 95, below ((43 - 18 + 2) * 56) / 24 = 63
  EXPECT_EQ(f.Box->height(), 63 + (64 + 35) + 95 + 60);
  EXPECT_EQ(f.Box->Tag, f.Box->height() + 18);
  EXPECT_EQ(f.Sheet.TopMargin, 95 + 12);
  EXPECT_GT(f.Box->height(), f.Scroll->height());

  f.Sheet.TwoSystems = true;
  f.Sheet.FitPitchRange(127, 1, false);
  EXPECT_EQ(f.Box->height(), 2 * (102 + 99 + 140) + 242 + 60);  // two systems and the gap between them
  f.Sheet.FitPitchRange(250, 1, false);
  EXPECT_EQ(f.Box->height(), 1200);  // never taller than 1200
}

TEST(StaffLayout, FitPitchRangeIgnoresTheHeightAnEarlierOversizedFitLeft) {
  TStaffFixture fresh(600, 260, true);
  fresh.Sheet.FitPitchRange(72, 60, false);

  TStaffFixture used(600, 260, true);
  used.Sheet.FitPitchRange(120, 12, false);  // grows the paint box
  ASSERT_GT(used.Box->height(), 260);
  used.Sheet.FitPitchRange(72, 60, false);
  EXPECT_EQ(used.Sheet.LineSpacing, fresh.Sheet.LineSpacing);
  EXPECT_EQ(used.Sheet.TopMargin, fresh.Sheet.TopMargin);
  EXPECT_EQ(used.Sheet.SystemHeight, fresh.Sheet.SystemHeight);
  EXPECT_EQ(used.Box->height(), 260);
  EXPECT_EQ(used.Sheet.HighestPitch, fresh.Sheet.HighestPitch);
  EXPECT_EQ(used.Sheet.LowestPitch, fresh.Sheet.LowestPitch);
}

TEST(StaffLayout, FitPitchRangeForSingleClefsAndRoomBelow) {
  struct TCase {
    tClefType Clef;
    bool RoomBelow;
    int TopMargin;
  };
  // Visible height 200; a single staff is 40 high: 160 / 3 = 53 each side,
  // doubled above, or below for the F clef and with room below.
  // Above the G staff at most ((108 - 76 + 3) * 70) / 24 = 102; the rest goes below.
  const TCase cases[] = {{ctSingleG, false, 102}, {ctSingleF, false, 53}, {ctSingleC, true, 53}};
  for (const TCase& c : cases) {
    TStaffFixture f(600, 200, true);
    f.Sheet.Clef = c.Clef;
    f.Sheet.FitPitchRange(60, 55, c.RoomBelow);
    EXPECT_EQ(f.Sheet.LineSpacing, 10) << int(c.Clef);
    EXPECT_EQ(f.Sheet.TopMargin, c.TopMargin) << int(c.Clef);
    EXPECT_EQ(f.Sheet.SystemHeight, 159 + 40) << int(c.Clef);
  }
}

TEST(StaffLayout, HasRoomAtSpacing8DependsOnHeight) {
  TStaffFixture f(600, 100);
  f.Sheet.ApplySpacing(8);
  EXPECT_FALSE(f.Sheet.HasRoom());  // 12 * 8 + 35 = 131
  f.Box->resize(600, 132);
  EXPECT_TRUE(f.Sheet.HasRoom());
}

TEST(StaffLayout, NotesWidthSwitchesToTwoSystemsOnce) {
  TStaffFixture f(400, 200);
  std::vector<tNoteEx> notes(20, Tone(60, 0, 3, 0));
  notes[9].EndMark = 2;
  notes[19].EndMark = 2;
  // available 400 - 61 - 28 = 311; needed 25 * (20 + 2) = 550
  EXPECT_TRUE(f.Sheet.NotesWidth(notes.data(), 10, 10));
  EXPECT_TRUE(f.Sheet.TwoSystems);
  EXPECT_FALSE(f.Sheet.NotesWidth(notes.data(), 10, 10));  // already on
  EXPECT_TRUE(f.Sheet.TwoSystems);
  EXPECT_FALSE(f.Sheet.NotesWidth(notes.data(), 20, 0));  // one run never splits
  EXPECT_FALSE(f.Sheet.TwoSystems);
  f.Sheet.ChordLayout = true;  // 75 * 2 chords = 150 fits
  EXPECT_FALSE(f.Sheet.NotesWidth(notes.data(), 10, 10));
  EXPECT_FALSE(f.Sheet.TwoSystems);
}

// A strip kept under the staff for texts: the staff is fitted into the
// height above it, the sheet keeps its whole height, and the smallest
// height that shows the whole staff grows by the strip.
TEST(StaffLayout, RoomUnderTheStaffStaysFreeForTexts) {
  TStaffFixture f(600, 260, true);
  const int without = f.Sheet.WholeStaffViewHeight(72, 60, false);
  f.Sheet.RoomUnder = 40;
  f.Sheet.FitPitchRange(72, 60, false);
  EXPECT_EQ(f.Sheet.LineSpacing, 10);
  EXPECT_EQ(f.Sheet.TopMargin, 2 * ((260 - 40 - 123) / 3));
  EXPECT_EQ(f.Box->height(), 260);
  const int staffBottom = f.Sheet.TopMargin + 8 * f.Sheet.LineSpacing + f.Sheet.StaffGap;
  EXPECT_LE(staffBottom + 40, f.Box->height());
  EXPECT_EQ(f.Sheet.WholeStaffViewHeight(72, 60, false), without + 40);
}
