// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "ui/ExerciseScreenLayout.h"

using namespace ScreenLayout;

TEST(AnswerGrid, SevenButtonsOfWidth100In464Pixels) {
  const tAnswerGrid g = AnswerGrid(464, 100, 7);
  EXPECT_EQ(g.Cols, 4);
  EXPECT_EQ(g.Rows, 2);
  EXPECT_EQ(g.Height, 72);
  const QRect first = AnswerButtonRect(g, 464, 200, 1);
  const QRect fifth = AnswerButtonRect(g, 464, 200, 5);
  EXPECT_EQ(first, QRect(8, 210, 103, 21));  // (464 - 16 - 3 * 11) div 4 = 103
  EXPECT_EQ(fifth.left(), 8);                // button 5 starts the second row
  EXPECT_EQ(fifth.top(), 241);
  EXPECT_EQ(AnswerButtonRect(g, 464, 200, 4).left(), 3 * (103 + 11) + 8);
}

TEST(AnswerGrid, NeverMoreThan120ButtonsAndAtLeastOneColumn) {
  const tAnswerGrid many = AnswerGrid(800, 60, 500);
  EXPECT_EQ(many.Count, 120);
  EXPECT_EQ(many.Rows, (120 - 1) / many.Cols + 1);
  EXPECT_TRUE(AnswerButtonRect(many, 800, 0, 121).isNull());
  const tAnswerGrid narrow = AnswerGrid(50, 200, 3);  // narrower than one button
  EXPECT_EQ(narrow.Cols, 1);
  EXPECT_EQ(narrow.Rows, 3);
  EXPECT_GT(AnswerButtonRect(narrow, 50, 0, 1).width(), 0);
  EXPECT_EQ(AnswerGrid(800, 100, 0).Height, 0);
}

TEST(AnswerGrid, FrameWidensTheButton) {
  EXPECT_EQ(FrameAround(QRect(8, 100, 103, 21)), QRect(6, 97, 109, 30));
}

TEST(InstrumentHeights, SharesFromTheExamples) {
  struct Case {
    const char* what;
    tHeightRequest r;
    tHeightShares want;
  } cases[] = {
      {"piano alone, 400", {400, false, false, false, true, false, 6, 10}, {0, 0, 214, 0}},
      {"piano alone, 100: what there is", {100, false, false, false, true, false, 6, 10}, {0, 0, 100, 0}},
      {"piano alone, 90: too low for it, its usual least", {90, false, false, false, true, false, 6, 10}, {0, 0, 149, 0}},
      {"piano alone, 180 rounds down to sixes", {185, false, false, false, true, false, 6, 10}, {0, 0, 180, 0}},
      {"fretboard alone, little room", {50, false, false, false, false, true, 6, 10}, {0, 0, 0, 113}},
      {"fretboard alone, much room", {900, false, false, false, false, true, 6, 10}, {0, 0, 0, 173}},
      {"fretboard alone, between", {150, false, false, false, false, true, 6, 10}, {0, 0, 0, 150}},
      {"both instruments", {400, false, false, false, true, true, 6, 10}, {0, 0, 200, 172}},
      {"both instruments, 4 strings floor", {100, false, false, false, true, true, 4, 10}, {0, 0, 149, 88}},
      {"both staffs, 500 after the bases", {500 + 210 + 210, true, true, false, false, false, 6, 10},
       {460, 460, 0, 0}},
      {"grand staff base 300", {300 + 40, true, false, true, false, false, 6, 10}, {340, 0, 0, 0}},
      {"staff with piano gets what the piano leaves", {210 + 400, true, false, false, true, false, 6, 10},
       {396, 0, 214, 0}},
      {"staff never below 90", {50, true, false, false, true, false, 6, 10}, {90, 0, 149, 0}},
      {"nor below the height of the whole staff", {50, true, false, true, true, true, 6, 10, 180}, {180, 0, 149, 124}},
      {"a minimum below 90 is 90", {50, true, false, false, true, false, 6, 10, 40}, {90, 0, 149, 0}},
      {"room above the minimum is kept", {300 + 400, true, false, true, false, false, 6, 10, 180}, {700, 0, 0, 0}},
      // Where everything fits the window with a shorter staff, the window
      // comes first: the staff takes what is left and scrolls in its box.
      {"the whole staff gives way to a window that shows the rest", {400, true, false, true, true, false, 6, 10, 300},
       {251, 0, 149, 0}},
      {"also beside the fretboard", {430, true, false, false, false, true, 6, 10, 320}, {257, 0, 0, 173}},
      // Too low for their usual heights, but not for their compact ones
      // (the staff 90, the piano 96, the fretboard 10 a string and 16): each
      // gives up the same part of what lies between, and the staff scrolls
      // in its box.
      {"staff, piano and fretboard in a low window", {300, true, false, false, true, true, 6, 10, 180},
       {90, 0, 115, 94}},
      {"just the compact heights", {262, true, false, false, true, true, 6, 10, 180}, {90, 0, 96, 76}},
      {"two staffs and a piano", {300, true, true, false, true, false, 6, 10, 180}, {90, 90, 120, 0}},
  };
  for (const Case& c : cases) {
    const tHeightShares h = DistributeInstrumentHeights(c.r);
    EXPECT_EQ(h.Staff1, c.want.Staff1) << c.what;
    EXPECT_EQ(h.Staff2, c.want.Staff2) << c.what;
    EXPECT_EQ(h.Piano, c.want.Piano) << c.what;
    EXPECT_EQ(h.Guitar, c.want.Guitar) << c.what;
  }
}

// The height the first staff's staves and tones need goes first where the
// usual heights leave it less: the instruments go down towards their
// compact heights for it, and the staff has no more than as much of it as
// their compact heights leave. Above it, towards its whole view, the staff
// gives way alike with them.
TEST(InstrumentHeights, TheStavesFirstInALowWindow) {
  struct Case {
    const char* what;
    tHeightRequest r;
    tHeightShares want;
  } cases[] = {
      {"the staff has its staves where the usual heights fit", {400, true, false, true, true, false, 6, 10, 300, 200},
       {251, 0, 149, 0, false}},
      {"the piano gives way to the staves", {400, true, false, true, true, false, 6, 10, 300, 280},
       {286, 0, 113, 0, true}},
      {"piano and fretboard give way alike", {350, true, false, true, true, true, 6, 10, 180, 150},
       {156, 0, 107, 86, true}},
      {"as much as their compact heights leave", {300, true, false, true, true, true, 6, 10, 180, 150},
       {128, 0, 96, 76, true}},
      {"too low for the compact heights: the whole view, the client area scrolls",
       {200, true, false, true, true, true, 6, 10, 180, 150},
       {180, 0, 149, 124, true}},
  };
  for (const Case& c : cases) {
    const tHeightShares h = DistributeInstrumentHeights(c.r);
    EXPECT_EQ(h.Staff1, c.want.Staff1) << c.what;
    EXPECT_EQ(h.Piano, c.want.Piano) << c.what;
    EXPECT_EQ(h.Guitar, c.want.Guitar) << c.what;
    EXPECT_EQ(h.Low, c.want.Low) << c.what;
  }
}

TEST(InstrumentRange, ShiftsByWholeOctaves) {
  EXPECT_EQ(RangeShift(84, 60, 72, 48), -12);  // C major 48..72 on a piano showing 60..84
  EXPECT_EQ(RangeShift(84, 60, 96, 70), 12);
  EXPECT_EQ(RangeShift(84, 60, 97, 70), 24);
  EXPECT_EQ(RangeShift(84, 60, 80, 62), 0);
  EXPECT_EQ(RangeShift(84, 60, 80, 35), -36);
}

TEST(ChordQualityRow, LabelOnlyWhenEveryButtonKeepsMoreThan80Pixels) {
  // CW 800: panel 804, room 788; label of 60 pixels: (788 - 120) div v > 80 <=> v <= 8.
  const tQualityRow wide = LayoutChordQualityRow(800, 8, 60);
  EXPECT_TRUE(wide.LabelShown);
  EXPECT_EQ(wide.Left.front(), 73);
  const tQualityRow crowded = LayoutChordQualityRow(800, 9, 60);
  EXPECT_FALSE(crowded.LabelShown);
  EXPECT_EQ(crowded.Left.front(), 8);
  // Widths share the room: 788 - 8 * 5 = 748 over 9 = 83 rest 1.
  EXPECT_EQ(crowded.Width[0], 84);
  EXPECT_EQ(crowded.Width[1], 83);
  EXPECT_EQ(crowded.Left[1], 8 + 84 + 6);
  EXPECT_EQ(LayoutChordQualityRow(800, 2, 0).Width[1], 120);  // capped at 120 (the first takes the odd pixel)
  EXPECT_TRUE(LayoutChordQualityRow(800, 0, 60).Left.empty());
}

TEST(AnswerGridKeys, ArrowsMoveAcrossRowsAndColumns) {
  // 10 buttons in 4 columns; button 6 cannot take the focus.
  auto can = [](int n) { return n != 6; };
  struct Case { int from; tGridKey key; int to; } cases[] = {
      {1, tGridKey::Right, 2}, {5, tGridKey::Right, 7},  {10, tGridKey::Right, 10}, {7, tGridKey::Left, 5},
      {1, tGridKey::Left, 1},  {2, tGridKey::Down, 10}, {1, tGridKey::Down, 5},    {3, tGridKey::Down, 7},
      {7, tGridKey::Down, 10}, {8, tGridKey::Down, 10}, {10, tGridKey::Down, 10},   {9, tGridKey::Up, 5},      {10, tGridKey::Up, 2},
      {3, tGridKey::Up, 0},    {7, tGridKey::Home, 1},   {2, tGridKey::End, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnswerGridMove(c.from, c.key, 4, 10, can), c.to) << c.from << " key " << int(c.key);
}
