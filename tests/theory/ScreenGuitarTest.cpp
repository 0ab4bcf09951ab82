// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ScreenGuitar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// StringTunings and the current tuning are shared globals that tests change, so each test starts
// and ends with them reset.
struct Strings : ::testing::Test {
  void SetUp() override { ResetStringTunings(); }
  void TearDown() override { ResetStringTunings(); }
};
using FretboardGeometry = Strings;
using StringAssignment = Strings;
using TuningTable = Strings;

// Adding 9 to the width gives a board Width of exactly width, as Board(700) yields 700. A frets
// setting of 0 lets the width choose how many frets are shown.
tGuitar Board(int width, int areaHeight = 160, int frets = 0) {
  tGuitar g;
  g.AreaWidth = width + 9;
  g.AreaHeight = areaHeight;
  g.FretsSetting = frets;
  g.Layout();
  return g;
}

// Collects, in order, the string numbers given to the first count notes.
std::vector<int> Strings_(const tBasicNote* n, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(n[i].StringNo);
  return v;
}

}  // namespace

TEST_F(FretboardGeometry, StandardGuitarOn700Pixels) {
  SelectStringTuning(0);
  tGuitar g = Board(700);
  EXPECT_EQ(g.Width, 700);
  EXPECT_EQ(g.FretsShown, 16);
  // The nut is at 35, and the last shown fret is at 35 + width - 45, which is 690 here.
  EXPECT_EQ(g.FretX[0], 35);
  EXPECT_EQ(g.FretX[1], 96);
  EXPECT_EQ(g.FretX[12], 578);
  EXPECT_EQ(g.FretX[16], 690);  // the last shown fret at 35 + W
  // Lowest is string 6 open (52). Highest is string 1 at the last shown fret, 76 + 16.
  EXPECT_EQ(g.Lowest, 52);
  EXPECT_EQ(g.Highest, 92);
  // All 24 fret positions increase, even those beyond the 16 shown.
  for (int k = 1; k <= 24; ++k) EXPECT_GT(g.FretX[k], g.FretX[k - 1]) << k;
  // Height: whole string bands plus 3.
  EXPECT_EQ(g.Height, ((160 - 13) / 12) * 12 + 3);
  EXPECT_EQ(g.TotalHeight, g.Height + 10);
}

TEST_F(FretboardGeometry, FretsShownByWidthOrSetting) {
  struct Case { int width, setting, frets; };
  // Without a setting, the width picks 12, 16, 20 or 24 frets, switching at 655, 865 and 1095. A
  // setting is used as given, capped at 24. The last shown fret always lands at width - 10.
  for (const Case c : {Case{654, 0, 12}, Case{655, 0, 16}, Case{864, 0, 16}, Case{865, 0, 20},
                       Case{1094, 0, 20}, Case{1095, 0, 24}, Case{700, 5, 5}, Case{700, 40, 24}}) {
    tGuitar g = Board(c.width, 160, c.setting);
    EXPECT_EQ(g.FretsShown, c.frets) << c.width;
    EXPECT_EQ(g.FretX[g.FretsShown], 35 + c.width - 45) << c.width;
  }
}

// Halves go to the even neighbour, so 1.5 and 2.5 both give 2. Other values go to the nearest
// integer, so 60.96 gives 61.
TEST(PascalRounding, HalvesGoToEven) {
  struct Case { double v; int r; };
  for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2}, Case{2.4999, 2},
                       Case{60.96, 61}})
    EXPECT_EQ(PascalRound(c.v), c.r) << c.v;
}

TEST_F(FretboardGeometry, ClickInEveryCellGivesStringPitchPlusFret) {
  // Five tuning rows, each tried right- and left-handed, are probed in the middle of every string
  // band and every fret cell.
  for (int row : {0, 2, 4, 8, 10}) {
    SelectStringTuning(row);
    for (bool left : {false, true}) {
      CurrentStringTuning.LeftHanded = left;
      tGuitar g = Board(900, 200);
      const int n = CurrentStringTuning.StringCount;
      const int band = g.Height / n;
      for (int s = 1; s <= n; ++s) {
        const int y = g.TopMargin + (s - 1) * band + band / 2;
        for (int k = 0; k <= g.FretsShown; ++k) {
          // Cell k lies between frets k-1 and k. The open-string cell is hit 10 pixels in from the
          // edge beside the nut, which is the right edge when left-handed.
          const int x = k == 0 ? (left ? g.Width - 10 : 10) : (g.FretX[k - 1] + g.FretX[k]) / 2;
          tBasicNote n;
          ASSERT_TRUE(g.NoteAtPoint(n, x, y)) << row << " s" << s << " k" << k << " left " << left;
          EXPECT_EQ(n.Tone, CurrentStringTuning.StringPitches[s] + k);
          EXPECT_EQ(n.StringNo, s);
          EXPECT_EQ(n.Spelling, 0);
        }
      }
    }
  }
}

TEST_F(FretboardGeometry, EdgesOfTheBoard) {
  SelectStringTuning(0);
  tGuitar g = Board(700);
  tBasicNote n;
  // Points above or below the board are taken as the first or last string rather than refused.
  ASSERT_TRUE(g.NoteAtPoint(n, 200, -50));  // above the first band
  EXPECT_EQ(n.StringNo, 1);
  ASSERT_TRUE(g.NoteAtPoint(n, 200, g.Height + 50));  // below the last band
  EXPECT_EQ(n.StringNo, 6);
  // Width - 2 lies past fret 16 at 690, so no note is found there.
  EXPECT_FALSE(g.NoteAtPoint(n, g.Width - 2, 20));  // beyond fret 16
  // Left-handed: the nut at Width - 35, scanning from the right.
  CurrentStringTuning.LeftHanded = true;
  g = Board(700);
  // The left-handed board mirrors: the nut is at 665 and the frets run leftward.
  EXPECT_EQ(g.FretX[0], 700 - 35);
  EXPECT_FALSE(g.NoteAtPoint(n, g.FretX[16] - 5, 20));
  // Just right of fret 16 is its cell on string 1, giving 76 + 16. Five pixels to its left is off
  // the board.
  ASSERT_TRUE(g.NoteAtPoint(n, g.FretX[16] + 2, 20));
  EXPECT_EQ(n.Tone, 76 + 16);
}

TEST_F(FretboardGeometry, DamagedCustomTuningNeverDividesByZero) {
  // A custom row forced to no strings (as an unchecked settings record would).
  StringTunings[CustomTuningRow].Count = 0;
  SelectStringTuning(CustomTuningRow);
  // The results are not checked; these calls must only get through a zero-string tuning at heights
  // 0, 5 and 160.
  for (int h : {0, 5, 160}) {
    tGuitar g = Board(700, h);
    tBasicNote n;
    g.NoteAtPoint(n, 100, 10);
    tBasicNote chord[3] = {{48}, {52}, {55}};
    g.AssignChordStrings(chord, 3);
    tMicroGuitar m;
    m.Layout(h, 60, 4);
  }
}

TEST_F(TuningTable, CustomTuningIsCheckedWhereLoaded) {
  // Row 12 is the custom row here; a valid load copies the count and all pitches into it.
  const tStringTones good{4, 67, 62, 57, 50, 0, 0, 0, 0};
  EXPECT_TRUE(LoadCustomStringTuning(good));
  EXPECT_EQ(StringTunings[12].Count, 4);
  EXPECT_EQ(StringTunings[12].Pitches, good);
  struct Case { tStringTones t; const char* why; };
  // Counts 0, 2 and 9, and pitches 23 and 97, are rejected. A rejected load leaves row 12 at its
  // reset six strings, with string 6 at 52.
  for (const Case& c : {Case{{0, 76, 71, 67, 62, 57, 52, 0, 0}, "no strings"},
                        Case{{2, 76, 71, 0, 0, 0, 0, 0, 0}, "two strings"},
                        Case{{9, 76, 71, 67, 62, 57, 52, 50, 48}, "nine strings"},
                        Case{{3, 76, 71, 23, 0, 0, 0, 0, 0}, "pitch too low"},
                        Case{{3, 97, 71, 60, 0, 0, 0, 0, 0}, "pitch too high"}}) {
    EXPECT_FALSE(IsValidCustomTuning(c.t)) << c.why;
    EXPECT_FALSE(LoadCustomStringTuning(c.t)) << c.why;
    EXPECT_EQ(StringTunings[12].Count, 6) << c.why;
    EXPECT_EQ(StringTunings[12].Pitches[6], 52) << c.why;
  }
  // Pitches of unused strings beyond the count do not matter.
  EXPECT_TRUE(IsValidCustomTuning({3, 60, 55, 50, 255, 1, 0, 0, 0}));
}

TEST_F(TuningTable, SelectCopiesRowAndFretStyle) {
  SelectStringTuning(8);  // violin
  EXPECT_EQ(CurrentStringTuning.StringCount, 4);
  EXPECT_TRUE(CurrentStringTuning.Fretless);
  // A fretless row draws FretlessFrets, while the fretted row 3 draws AllFrets.
  EXPECT_EQ(CurrentStringTuning.DrawnFrets, FretlessFrets);
  EXPECT_EQ(CurrentStringTuning.StringPitches[4], 55);
  EXPECT_EQ(CurrentStringTuning.StringWeights[4], 2);
  SelectStringTuning(3);
  EXPECT_EQ(CurrentStringTuning.StringCount, 7);
  EXPECT_FALSE(CurrentStringTuning.Fretless);
  EXPECT_EQ(CurrentStringTuning.DrawnFrets, AllFrets);
  EXPECT_EQ(CurrentStringTuning.StringPitches[7], 45);
  // An index outside 0..12 leaves the previous selection, the seven-string row 3, in place.
  for (int bad : {-1, 13, 100}) {
    SelectStringTuning(bad);
    EXPECT_EQ(CurrentStringTuning.StringCount, 7);
  }
  // AllFrets holds frets 1 to 24; fret 0 and fret 25 are outside it.
  EXPECT_TRUE(InFretSet(AllFrets, 1));
  EXPECT_TRUE(InFretSet(AllFrets, 24));
  EXPECT_FALSE(InFretSet(AllFrets, 0));
  EXPECT_FALSE(InFretSet(AllFrets, 25));
}

TEST_F(TuningTable, Captions) {
  EXPECT_EQ(StringTuningCaption(12), "xCustom...");
  // The letters list the open strings from string 1 down, as EBGDAE does for row 0. Index 13 lies
  // past the table and gives an empty caption.
  EXPECT_EQ(StringTuningCaption(5), "xBass x5 string (xStandard - GDAEB)");
  EXPECT_EQ(StringTuningCaption(0), "xGuitar x6 string (xStandard - EBGDAE)");
  EXPECT_EQ(StringTuningCaption(9), "xCello (xStandard - ADGC)");
  EXPECT_EQ(StringTuningCaption(13), "");
  // An open string on a black key is named as the flat of the letter above.
  StringTunings[10].Pitches[1] = 61;
  StringTunings[10].Pitches[2] = 63;
  EXPECT_EQ(StringTuningCaption(10), "xBanjo (xTenor - DbEbGC)");
}

TEST_F(StringAssignment, ChordsOnStandardGuitar) {
  SelectStringTuning(0);
  // A width of 500 is below 655, so 12 frets are shown.
  tGuitar g = Board(500);  // 12 frets
  ASSERT_EQ(g.FretsShown, 12);
  struct Case { std::vector<int> pitches, strings; };
  // 48 is below the lowest open string, 52, and gets string 0. An empty chord is accepted and
  // leaves nothing to check.
  for (const Case& c : {Case{{48, 52, 55, 60}, {0, 6, 6, 5}},
                        Case{{55, 59, 62}, {6, 5, 4}},
                        // 64 and 67 both fit string 3 (67): 64 moves down to 4.
                        Case{{64, 67}, {4, 3}},
                        Case{{60, 64, 67, 72}, {5, 4, 3, 2}},
                        Case{{}, {}}}) {
    std::vector<tBasicNote> notes;
    for (int p : c.pitches) notes.push_back(tBasicNote{int8_t(p)});
    g.AssignChordStrings(notes.data(), int(notes.size()));
    EXPECT_EQ(Strings_(notes.data(), int(notes.size())), c.strings);
  }
  // With an octave transposition the written position counts.
  g.Transposition = 12;
  tBasicNote n{64};
  g.AssignChordStrings(&n, 1);
  // 64 less the transposition of 12 is 52, the open pitch of string 6.
  EXPECT_EQ(n.StringNo, 6);
}

TEST_F(StringAssignment, AssignStringsKeepsGivenStringsUnlessTheyClash) {
  SelectStringTuning(0);
  tGuitar g = Board(500);
  tNoteEx n[3];
  // The fourth value is the requested string: 52 and 57 both ask for string 5, and 64 asks for
  // string 1.
  n[0].Note = {52, 0, 0, 5};
  n[1].Note = {57, 0, 0, 5};
  n[2].Note = {64, 0, 0, 1};
  g.AssignStrings(n, 3);
  EXPECT_EQ(n[2].Note.StringNo, 1);  // the top tone keeps its string
  EXPECT_EQ(n[1].Note.StringNo, 5);
  EXPECT_EQ(n[0].Note.StringNo, 6);  // clash with 57 on string 5: one string down
  tNoteEx many[7];
  for (auto& m : many) m.Note = {60, 0, 0, 1};
  // Seven tones are more than six strings, so the requested strings, all 1, stay.
  g.AssignStrings(many, 7);  // more tones than strings: nothing changes
  for (auto& m : many) EXPECT_EQ(m.Note.StringNo, 1);
}

TEST_F(StringAssignment, UnorderedTuningNeverMovesBelowTheNut) {
  // String 2 lies above string 1: moving a tone there would need fret -2.
  ASSERT_TRUE(LoadCustomStringTuning({3, 60, 64, 50, 0, 0, 0, 0, 0}));
  SelectStringTuning(CustomTuningRow);
  tGuitar g = Board(500);
  tBasicNote chord[2] = {{62}, {63}};
  g.AssignChordStrings(chord, 2);
  // 63 takes string 1 at fret 3, leaving 62 no lower fret on that string.
  EXPECT_EQ(chord[1].StringNo, 1);
  EXPECT_EQ(chord[0].StringNo, 1);  // stays (clash) rather than fret -2 on string 2
}

TEST_F(StringAssignment, LowStringForNumerals) {
  struct Case { int row, pitch, string; };
  for (const Case c : {Case{0, 60, 5}, Case{0, 53, 6}, Case{0, 64, 6}, Case{0, 70, 5}, Case{2, 67, 6},
                       Case{2, 62, 7}, Case{4, 42, 4}, Case{4, 47, 3}, Case{4, 51, 3}, Case{4, 27, 3}}) {
    SelectStringTuning(c.row);
    // The second value, 1, is expected back unchanged as Spelling. Even 27 on row 4 receives a
    // string.
    tBasicNote n{int8_t(c.pitch), 1, 2, 0};
    AssignLowString(n);
    EXPECT_EQ(n.StringNo, c.string) << c.row << "/" << c.pitch;
    EXPECT_EQ(n.Spelling, 1);
  }
}

TEST_F(FretboardGeometry, SmallBoardTransposition) {
  struct Case { int row, frets, transposition; };
  for (const Case c : {Case{4, 12, 12}, Case{8, 8, -12}, Case{8, 12, -12}, Case{0, 12, 0}, Case{0, 24, 0}}) {
    SelectStringTuning(c.row);
    tMicroGuitar m;
    // Row 4 gets a transposition of 12, violin row 8 gets -12 at either fret count, and row 0 gets
    // none. The frets span 8 to 8 + 80 - 11 = 77. A height of 0 gives 6 pixels per string, for at
    // least four strings.
    m.Layout(0, 80, c.frets);
    EXPECT_EQ(m.Transposition, c.transposition) << c.row;
    EXPECT_EQ(m.FretX[0], 8);
    EXPECT_EQ(m.FretX[c.frets], 8 + 80 - 11);
    EXPECT_EQ(m.Height, std::max(CurrentStringTuning.StringCount, 4) * 6);
  }
  SelectStringTuning(0);
  tMicroGuitar m;
  // With a height of 50, the six-string board becomes 48, or 8 pixels for each string.
  m.Layout(50, 80, 5);
  EXPECT_EQ(m.Height, 48);
}
