// SPDX-License-Identifier: GPL-3.0-or-later
// Note input on the staff sheet: the tone under the mouse, its spelling by
// key, tool and gesture, and the spelling of tones from other instruments.
#include <gtest/gtest.h>

#include "StaffTestSupport.h"
#include "theory/NoteUtils.h"

namespace {

// Resets the program-wide note-input state around each test.
struct TInputState {
  TInputState(int tool = 0, bool mouse = false) {
    NoteInputAccidental = tool;
    NoteInputMouseAccidentals = mouse;
  }
  ~TInputState() {
    NoteInputAccidental = 0;
    NoteInputMouseAccidentals = false;
  }
};

int PitchAt(TSheet& sheet, int y) {
  tBasicNote n;
  sheet.PitchAtY(y, n);
  return n.Tone;
}

}  // namespace

TEST(StaffInput, PitchAtYOnEachStaff) {
  TInputState state;
  struct TCase {
    tClefType Clef;
    int Y, Pitch;
  };
  const TCase cases[] = {
      {ctSingleG, 45, 77}, {ctSingleG, 95, 60}, {ctSingleG, 75, 67}, {ctDoubleG, 45, 77},
      {ctDoubleG, 95, 60}, {ctSingleF, 45, 57}, {ctSingleF, 85, 43}, {ctSingleC, 65, 60},
      {ctDoubleAny, 128, 57},  // the bass staff's top line
      {ctDoubleAny, 148, 50},
  };
  for (const TCase& c : cases) {
    TSheet sheet;
    sheet.Clef = c.Clef;
    EXPECT_EQ(PitchAt(sheet, c.Y), c.Pitch) << "clef " << int(c.Clef) << " y " << c.Y;
  }
}

TEST(StaffInput, GrandStaffSplitsBetweenTheStaves) {
  TInputState state;
  TSheet sheet;  // s 10, g 43, top 45: the split is at 45 + 40 + 21 = 106
  PitchAt(sheet, 105);
  EXPECT_EQ(sheet.ActiveStaff, ctDoubleG);
  PitchAt(sheet, 106);
  EXPECT_EQ(sheet.ActiveStaff, ctDoubleF);
  sheet.LockActiveStaff = true;  // a locked staff stays while the mouse moves
  PitchAt(sheet, 50);
  EXPECT_EQ(sheet.ActiveStaff, ctDoubleF);
  EXPECT_EQ(PitchAt(sheet, 50), 72);  // the F staff gives at most 72
}

TEST(StaffInput, ClicksOutsideTheRangeAreLimited) {
  TInputState state;
  TSheet sheet;
  EXPECT_EQ(PitchAt(sheet, -40), PitchAt(sheet, 5));  // above the sheet: row 5
  sheet.HighestPitch = 84;
  EXPECT_EQ(PitchAt(sheet, 5), 84);
  EXPECT_EQ(PitchAt(sheet, 300), 36);  // lower staff, below the lowest pitch
  sheet.LowestPitch = 55;
  EXPECT_EQ(PitchAt(sheet, 300), 55);

  sheet.Clef = ctSingleG;
  sheet.LowestPitch = 30;
  EXPECT_EQ(PitchAt(sheet, 200), 48);  // the G staff gives at least 48
  sheet.LowestPitch = 55;
  EXPECT_EQ(PitchAt(sheet, 200), 55);

  sheet.Clef = ctSingleF;
  sheet.StaffTop = 100;  // room above the staff for high clicks
  sheet.HighestPitch = 100;
  EXPECT_EQ(PitchAt(sheet, 5), 72);  // the F staff gives at most 72

  sheet.Clef = ctSingleC;
  sheet.LowestPitch = 48;
  sheet.HighestPitch = 72;
  EXPECT_EQ(PitchAt(sheet, 5), 72);
  EXPECT_EQ(PitchAt(sheet, 200), 48);
}

TEST(StaffInput, ClickBelowThePaintBoxIsItsBottomRow) {
  TInputState state;
  TStaffFixture f(400, 150);
  const tBasicNote below = f.Sheet.BeginMouseAccidental(300, 900, nullptr, 0, false);
  const tBasicNote bottom = f.Sheet.BeginMouseAccidental(300, 150, nullptr, 0, false);
  EXPECT_EQ(below.Tone, bottom.Tone);
}

TEST(StaffInput, SpellingByKeyAndTool) {
  struct TCase {
    int Tool;
    int Tone, Spelling;
  };
  // D major with the key signature shown; a click on the top line (F).
  const TCase cases[] = {
      {0, 78, -1},   // the key's F sharp
      {10, 77, 0},   // natural tool
      {-1, 76, 1},   // flat tool: F flat replaces the key's sharp
      {1, 78, -1},   // sharp tool
      {2, 79, -2},   // double sharp
      {-2, 75, 2},   // double flat
  };
  for (const TCase& c : cases) {
    TInputState state(c.Tool);
    TSheet sheet;
    sheet.ShowKeySignature = true;
    sheet.KeyFifths = 2;
    tBasicNote n;
    sheet.PitchAtY(45, n);
    EXPECT_EQ(n.Tone, c.Tone) << "tool " << c.Tool;
    EXPECT_EQ(n.Spelling, c.Spelling) << "tool " << c.Tool;
  }
  // Without the signature shown the key does not spell.
  TInputState state;
  TSheet sheet;
  sheet.KeyFifths = 2;
  tBasicNote n;
  sheet.PitchAtY(45, n);
  EXPECT_EQ(n.Tone, 77);
}

TEST(StaffInput, MouseGestureChangesTheAccidental) {
  TInputState state(1, true);  // sharp tool, mouse accidentals on
  TSheet sheet;                // C major: the A line has no key accidental
  tBasicNote n = sheet.BeginMouseAccidental(200, 95, nullptr, 0, false);
  EXPECT_EQ(sheet.AnchorX, 145);
  EXPECT_EQ(sheet.MouseAccidental, 1);
  EXPECT_EQ(n.Tone, 61);  // C sharp
  EXPECT_EQ(n.Spelling, -1);

  EXPECT_TRUE(sheet.MouseAccidentalMove(240, 95, n));  // d = 95: double sharp
  EXPECT_EQ(n.Tone, 62);
  EXPECT_EQ(n.Spelling, -2);
  EXPECT_FALSE(sheet.MouseAccidentalMove(250, 96, n));  // same line, same accidental

  EXPECT_TRUE(sheet.MouseAccidentalMove(150, 95, n));  // d = 5: no accidental
  EXPECT_EQ(n.Tone, 60);
  EXPECT_EQ(n.Spelling, 0);

  EXPECT_TRUE(sheet.MouseAccidentalMove(90, 95, n));  // d = -55: flat
  EXPECT_EQ(n.Tone, 59);
  EXPECT_EQ(n.Spelling, 1);
  EXPECT_FALSE(sheet.MouseAccidentalMove(30, 95, n));  // d = -115: the anchor follows
  EXPECT_EQ(sheet.AnchorX, 140);
  EXPECT_EQ(sheet.MouseAccidental, -1);
  EXPECT_TRUE(sheet.MouseAccidentalMove(60, 95, n));  // back by 30: d = -80 -> double flat
  EXPECT_EQ(sheet.MouseAccidental, -2);
}

TEST(StaffInput, WithTheGestureTheToolStillReplacesTheKeysAccidental) {
  TInputState state(1, true);  // sharp tool
  TSheet sheet;
  sheet.ShowKeySignature = true;
  sheet.KeyFifths = 2;  // D major: F is sharp already
  tBasicNote n = sheet.BeginMouseAccidental(200, 45, nullptr, 0, false);
  EXPECT_EQ(n.Tone, 78);  // F sharp, as without the option, not F double sharp
  EXPECT_EQ(n.Spelling, -1);

  // With no tool the gesture moves from the key's accidental.
  NoteInputAccidental = 0;
  n = sheet.BeginMouseAccidental(200, 45, nullptr, 0, false);
  EXPECT_EQ(n.Tone, 78);
  EXPECT_TRUE(sheet.MouseAccidentalMove(150, 45, n));  // d = -50: one lower: F natural
  EXPECT_EQ(n.Tone, 77);
  EXPECT_EQ(n.Spelling, 0);
}

TEST(StaffInput, PressWhileInsertingFindsTheGap) {
  TInputState state;
  TStaffFixture f(600, 200);
  std::vector<tNoteEx> notes = {Tone(60), Tone(62), Tone(64)};
  notes[0].X = 100;
  notes[1].X = 150;
  notes[2].X = 200;
  f.Sheet.CursorX = 7;
  f.Sheet.BeginMouseAccidental(160, 95, notes.data(), 3, true);
  EXPECT_EQ(f.Sheet.InsertIndex, 2);
  EXPECT_EQ(f.Sheet.CursorX, 190);
  f.Sheet.BeginMouseAccidental(260, 95, notes.data(), 3, true);
  EXPECT_EQ(f.Sheet.InsertIndex, 3);  // after the last: the cursor stays
  EXPECT_EQ(f.Sheet.CursorX, 190);
  f.Sheet.InsertIndex = -1;
  f.Sheet.ChordLayout = true;  // chords are not inserted into
  f.Sheet.BeginMouseAccidental(160, 95, notes.data(), 3, true);
  EXPECT_EQ(f.Sheet.InsertIndex, -1);
}

TEST(StaffInput, FixAccidentalExamples) {
  struct TCase {
    int Fifths, Pitch, Tool, Spelling;
  };
  const TCase cases[] = {
      {0, 61, 1, -1}, {0, 62, 1, 0},  {0, 61, -1, 1}, {0, 64, -2, 1}, {0, 63, 2, -1},
      {2, 61, 0, -1}, {0, 61, 0, 1},  {-2, 61, 0, 1}, {2, 61, 10, -1}, {0, 60, 10, 0},
      {0, 60, 1, -1},  // B sharp
      {0, 0, 1, -1},   // the lowest pitch with the sharp tool: no negative index
  };
  for (const TCase& c : cases) {
    TSheet sheet;
    sheet.KeyFifths = c.Fifths;
    EXPECT_EQ(sheet.FixAccidental(c.Pitch, c.Tool), c.Spelling)
        << "key " << c.Fifths << " pitch " << c.Pitch << " tool " << c.Tool;
  }
}

TEST(StaffInput, FixAccidentalNeverSpellsOnABlackKey) {
  for (int fifths : {-6, -1, 0, 1, 6})
    for (int tool : {-2, -1, 0, 1, 2, 10})
      for (int pitch = 0; pitch <= 127; ++pitch) {
        TSheet sheet;
        sheet.KeyFifths = fifths;
        const int spelling = sheet.FixAccidental(pitch, tool);
        ASSERT_GE(spelling, -2);
        ASSERT_LE(spelling, 2);
        ASSERT_FALSE(IsBlackKey(pitch + spelling))
            << "key " << fifths << " tool " << tool << " pitch " << pitch << " spelling " << spelling;
      }
}

TEST(StaffInput, KeyAreaIsLeftOfTheFirstSlot) {
  TSheet sheet;
  sheet.FirstNoteX = 107;
  sheet.NoteSpacing = 46;  // the border is 107 - 28 = 79
  EXPECT_TRUE(sheet.PointInKeyArea(78, 60));
  EXPECT_FALSE(sheet.PointInKeyArea(79, 60));
  EXPECT_FALSE(sheet.PointInKeyArea(40, 45));   // on the top line: outside
  EXPECT_TRUE(sheet.PointInKeyArea(40, 167));
  EXPECT_FALSE(sheet.PointInKeyArea(40, 168));  // 45 + 80 + 43
}
