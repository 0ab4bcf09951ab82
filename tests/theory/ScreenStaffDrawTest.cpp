// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing on the staff sheet, checked with solid test glyphs: every glyph
// of the staff image list is a block of its own colour, so a pixel tells
// which glyph was drawn where.
#include <gtest/gtest.h>

#include <QPainter>

#include "StaffTestSupport.h"
#include "theory/NoteUtils.h"
#include "theory/PictureRegistry.h"

namespace {

QRgb GlyphColour(int i) { return qRgb(200 - 15 * i, 40 + 20 * i, (90 * i) % 256); }

struct TSolidGlyphs {
  TSolidGlyphs() {
    QImage strip(170, 38, QImage::Format_ARGB32);
    for (int i = 0; i < 10; ++i) {
      QPainter p(&strip);
      p.fillRect(17 * i, 0, 17, 38, QColor(GlyphColour(i)));
    }
    Pictures::SetOverride("ImageList_Staff", strip);
    QImage paper(16, 16, QImage::Format_ARGB32);
    paper.fill(Qt::white);
    Pictures::SetOverride("Image_StaffPaper", paper);
  }
  ~TSolidGlyphs() { Pictures::ClearOverrides(); }
};

// The glyph whose colour is at (x, y), or -1.
int GlyphAt(const QImage& img, int x, int y) {
  const QRgb c = img.pixel(x, y) & 0xFFFFFF;
  for (int i = 0; i < 10; ++i)
    if (c == (GlyphColour(i) & 0xFFFFFF)) return i;
  return -1;
}

bool IsBlack(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }

bool AnyDark(const QImage& img, const QRect& r) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) return true;
  return false;
}

// The accidental glyph drawn left of a head at X, Y (melodic layout), or -1.
// Sharp and natural glyphs both cover (X - 12, Y); a flat covers (X - 12, Y + 2).
int AccidentalLeftOf(const QImage& img, const tNoteEx& n) {
  const int g = GlyphAt(img, n.X - 12, n.Y);
  return g >= 0 ? g : GlyphAt(img, n.X - 12, n.Y - 14);
}

void DrawList(TStaffFixture& f, std::vector<tNoteEx>& notes, tBasicNote pending = {}, int pendingValue = 0) {
  f.Sheet.Draw(notes.data(), int(notes.size()), 0, pending, pendingValue, false, false);
}

}  // namespace

TEST(StaffDraw, PositionsAreWrittenBack) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(60, 0, 3), Tone(67, 0, 3, 2)};
  notes[0].SystemRow = 5;
  DrawList(f, notes);
  EXPECT_EQ(f.Sheet.NoteSpacing, 46);  // (582 - 61) / 3 = 173, at most 46
  EXPECT_EQ(f.Sheet.FirstNoteX, 61 + 46);
  EXPECT_EQ(notes[0].X, f.Sheet.FirstNoteX + 8);
  EXPECT_EQ(notes[1].X, notes[0].X + 46);
  EXPECT_EQ(notes[0].Y, 95);
  EXPECT_EQ(notes[1].Y, 75);
  EXPECT_EQ(notes[0].SystemRow, 0);
  const QImage img = f.Shown();
  // The stemmed head's glyph has its top-left corner at (X - 7, Y - 32).
  EXPECT_EQ(GlyphAt(img, notes[1].X - 7, notes[1].Y - 32), sgStemmed);
  EXPECT_NE(GlyphAt(img, notes[1].X - 8, notes[1].Y - 32), sgStemmed);
  EXPECT_EQ(GlyphAt(img, notes[0].X, notes[0].Y), sgStemmed);
  // After the list the cursor waits 50 pixels right of the next slot.
  EXPECT_GT(f.Sheet.CursorX, notes[1].X);
}

TEST(StaffDraw, LedgerLineCounts) {
  struct TCase {
    tClefType Clef;
    int Pitch;
    bool Lower;
    int Count, Kind;
  };
  const TCase cases[] = {
      {ctSingleG, 60, false, 1, 2}, {ctSingleG, 57, false, 2, 2}, {ctSingleG, 62, false, 0, 0},
      {ctSingleG, 81, false, 1, 1}, {ctSingleG, 84, false, 2, 1}, {ctSingleG, 79, false, 0, 0},
      {ctDoubleG, 60, true, 1, 3},  {ctDoubleG, 64, true, 2, 3},  {ctDoubleG, 40, true, 1, 4},
      {ctDoubleG, 33, true, 3, 4},  {ctDoubleG, 45, true, 0, 0},  {ctSingleF, 60, false, 1, 1},
      {ctSingleF, 40, false, 1, 2}, {ctSingleC, 71, false, 1, 1}, {ctSingleC, 50, false, 1, 2},
      {ctSingleC, 60, false, 0, 0},
  };
  for (const TCase& c : cases) {
    TSheet sheet;
    sheet.Clef = c.Clef;
    int count = -1, kind = -1;
    sheet.LedgerLinesFor(tBasicNote{int8_t(c.Pitch), 0, 0, 0}, c.Lower, count, kind);
    EXPECT_EQ(count, c.Count) << "clef " << int(c.Clef) << " pitch " << c.Pitch;
    EXPECT_EQ(kind, c.Kind) << "clef " << int(c.Clef) << " pitch " << c.Pitch;
  }
}

TEST(StaffDraw, LedgerLinesAreDrawnWhereTheyBelong) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 320);
  f.Sheet.Clef = ctDoubleAny;
  std::vector<tNoteEx> notes = {Tone(57, 0, 1, 1), Tone(84, 0, 1, 1), Tone(60, 0, 1, 2)};
  DrawList(f, notes);
  const QImage img = f.Shown();
  // A (57) on the lower staff's top line: no ledger line.
  EXPECT_FALSE(IsBlack(img, notes[0].X - 10, notes[0].Y - 10));
  // C (84): two lines above the upper staff, at 35 and 25; none at 15.
  EXPECT_TRUE(IsBlack(img, notes[1].X - 10, 35));
  EXPECT_TRUE(IsBlack(img, notes[1].X + 10, 25));
  EXPECT_FALSE(IsBlack(img, notes[1].X - 10, 15));
  EXPECT_FALSE(IsBlack(img, notes[1].X - 11, 35));
  // Middle C: one line below the upper staff.
  EXPECT_TRUE(IsBlack(img, notes[2].X - 10, 95));
  EXPECT_FALSE(IsBlack(img, notes[2].X - 10, 105));
}

// On a grand staff a tone stays on the staff its clef gives it only within two
// ledger lines; farther away it would stand between the staves at the height
// of another pitch, so it goes to the staff of its own pitch.
TEST(StaffDraw, GrandStaffTonesFarFromTheirStaffGoToTheOther) {
  TSolidGlyphs solid;
  struct TCase {
    tClefType Clef;
    int Pitch;
    bool Lower;
  } cases[] = {{ctDoubleF, 62, true},  {ctDoubleF, 64, true},  {ctDoubleF, 65, false}, {ctDoubleF, 69, false},
               {ctDoubleG, 57, false}, {ctDoubleG, 55, true},  {ctDoubleG, 43, true},  {ctDoubleAny, 59, true},
               {ctDoubleAny, 60, false}};
  for (const TCase& c : cases) {
    TStaffFixture f(600, 320);
    f.Sheet.Clef = c.Clef;
    std::vector<tNoteEx> notes = {Tone(c.Pitch, 0, 1, 2)};
    DrawList(f, notes);
    EXPECT_EQ(notes[0].Y, f.Sheet.NoteY(c.Pitch, 0, c.Lower)) << "clef " << int(c.Clef) << " pitch " << c.Pitch;
  }
}

TEST(StaffDraw, AccidentalsRememberedWithinTheBar) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  // F sharp, F sharp, F natural | F sharp, in C major.
  std::vector<tNoteEx> notes = {Tone(66, -1, 3), Tone(66, -1, 3), Tone(65, 0, 3, 1), Tone(66, -1, 3, 2)};
  DrawList(f, notes);
  const QImage img = f.Shown();
  EXPECT_EQ(AccidentalLeftOf(img, notes[0]), sgSharp);
  EXPECT_EQ(AccidentalLeftOf(img, notes[1]), -1);
  EXPECT_EQ(AccidentalLeftOf(img, notes[2]), sgNatural);
  EXPECT_EQ(AccidentalLeftOf(img, notes[3]), sgSharp);  // after the bar line
}

TEST(StaffDraw, KeySignatureDecidesTheAccidentals) {
  struct TCase {
    int Fifths, Pitch, Spelling, Glyph;
  };
  const TCase cases[] = {
      {1, 66, -1, -1},          // G major: F sharp shows nothing
      {1, 65, 0, sgNatural},    // F natural a natural
      {1, 64, 1, sgFlat},       // F flat a flat
      {-1, 70, 1, -1},          // F major: B flat nothing
      {-1, 71, 0, sgNatural},   // B natural a natural
      {-1, 72, -1, sgSharp},    // B sharp a sharp
      {0, 68, -1, sgSharp},     // C major: G sharp
      {0, 70, 1, sgFlat},
      {0, 62, -2, sgDoubleSharp},  // C double sharp
  };
  for (const TCase& c : cases) {
    TSolidGlyphs solid;
    TStaffFixture f(600, 260);
    f.Sheet.ShowKeySignature = true;
    f.Sheet.KeyFifths = c.Fifths;
    std::vector<tNoteEx> notes = {Tone(c.Pitch, c.Spelling, 3, 2)};
    DrawList(f, notes);
    const QImage img = f.Shown();
    int glyph = AccidentalLeftOf(img, notes[0]);
    if (c.Glyph == sgDoubleSharp) glyph = GlyphAt(img, notes[0].X - 12, notes[0].Y - 3);
    EXPECT_EQ(glyph, c.Glyph) << "key " << c.Fifths << " pitch " << c.Pitch;
  }
}

TEST(StaffDraw, KeySignatureGlyphsOnBothStaves) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  f.Sheet.ShowKeySignature = true;
  f.Sheet.KeyFifths = 2;
  std::vector<tNoteEx> none;
  DrawList(f, none);
  const QImage img = f.Shown();
  // Sharps at x 51 and 59, at y0 + offset + 1 on the upper staff and 5s + g lower.
  EXPECT_EQ(GlyphAt(img, 51, 45 - 14 + 1), sgSharp);
  EXPECT_EQ(GlyphAt(img, 59, 45 + 1 + 1), sgSharp);
  EXPECT_EQ(GlyphAt(img, 51, 45 + 93 - 14 + 1), sgSharp);
  EXPECT_NE(GlyphAt(img, 59 + 17, 45 + 1 + 1), sgSharp);  // only two
  EXPECT_EQ(f.Sheet.FirstNoteX, 51 + 2 * 8 + 10 + 46);     // slots begin 10 right of the signature
}

TEST(StaffDraw, ChordSecondsAndAccidentalColumns) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  f.Sheet.ChordLayout = true;
  // C D E: D is moved aside, E is not (D was moved).
  std::vector<tNoteEx> chord = {Tone(60), Tone(62), Tone(64, 0, 1, 1),
                                // C# D# F# G#: columns 0, 1, 2 and again 0
                                Tone(61, -1), Tone(63, -1), Tone(66, -1), Tone(68, -1, 1, 1),
                                // C#, E double flat (two columns), F#
                                Tone(61, -1), Tone(62, 2), Tone(66, -1, 1, 1),
                                // C#, an empty slot, D#
                                Tone(61, -1), Tone(0), Tone(63, -1, 1, 2)};
  DrawList(f, chord);
  EXPECT_EQ(chord[1].X, chord[0].X + 14);
  EXPECT_EQ(chord[2].X, chord[0].X);
  EXPECT_EQ(chord[0].AccidentalColumn, 255);
  EXPECT_EQ(chord[3].AccidentalColumn, 0);
  EXPECT_EQ(chord[4].AccidentalColumn, 1);
  EXPECT_EQ(chord[5].AccidentalColumn, 2);
  EXPECT_EQ(chord[6].AccidentalColumn, 0);
  EXPECT_EQ(chord[7].AccidentalColumn, 0);
  EXPECT_EQ(chord[8].AccidentalColumn, 2);  // drawn in column 1, occupies 1 and 2
  EXPECT_EQ(chord[9].AccidentalColumn, 0);
  // The empty slot carries no stale column; the tone after it steps past C#.
  EXPECT_EQ(chord[11].AccidentalColumn, 255);
  EXPECT_EQ(chord[12].AccidentalColumn, 1);
  const QImage img = f.Shown();
  // Column 1 is 9 pixels further left: the D sharp's glyph starts at x - 18.
  const int slot = chord[4].X - 8;
  EXPECT_EQ(GlyphAt(img, slot - 18, chord[4].Y - 13), sgSharp);
}

TEST(StaffDraw, SeventhNextToItsNeighbourIsMovedAside) {
  TStaffFixture f(600, 260);
  f.Sheet.ChordLayout = true;
  std::vector<tNoteEx> chord = {Tone(71), Tone(72, 0, 1, 1)};
  chord[0].Letter = 6;  // a seventh
  chord[0].Step = 6;
  chord[1].Step = 7;
  DrawList(f, chord);
  EXPECT_EQ(chord[0].X - 8, chord[1].X - 8 + 14);
}

TEST(StaffDraw, BeamsOfEighths) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  // Two eighths: one slanted beam. Three eighths: a level beam at the
  // highest head minus 33.
  std::vector<tNoteEx> notes = {Tone(60, 0, 4), Tone(67, 0, 4, 1),
                                Tone(60, 0, 4), Tone(64, 0, 4), Tone(67, 0, 4, 2)};
  notes[0].BeamGroup = notes[1].BeamGroup = 1;
  notes[2].BeamGroup = notes[3].BeamGroup = notes[4].BeamGroup = 2;
  DrawList(f, notes);
  const QImage img = f.Shown();
  const int mid = (notes[0].X + notes[1].X) / 2 + 5;
  const int slantY = (notes[0].Y + notes[1].Y) / 2 - 31;
  EXPECT_TRUE(IsBlack(img, mid, slantY));
  const int top = notes[4].Y - 33;
  const int between = (notes[2].X + notes[3].X) / 2 + 5;
  EXPECT_TRUE(IsBlack(img, between, top + 2));
  EXPECT_FALSE(IsBlack(img, between, top - 2));
  EXPECT_FALSE(IsBlack(img, between, top + 6));
  // The lengthened stem of the lowest note reaches the beam.
  EXPECT_TRUE(IsBlack(img, notes[2].X + 5, top + 10));
}

TEST(StaffDraw, BeamGroupNeverRunsPastTheCount) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(67, 0, 4), Tone(67, 0, 5), Tone(67, 0, 4, 2)};
  for (auto& n : notes) n.BeamGroup = 1;
  notes[2].X = 500;  // left from an earlier drawing
  notes[2].Y = 75;
  f.Sheet.Draw(notes.data(), 2, 0, tBasicNote{}, 0, false, false);
  const QImage img = f.Shown();
  EXPECT_TRUE(IsBlack(img, (notes[0].X + notes[1].X) / 2, 75 - 31));
  EXPECT_FALSE(IsBlack(img, 450, 75 - 31));
}

TEST(StaffDraw, UnknownNoteValueEndsTheListButNotTheDrawing) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(60, 0, 3), Tone(62, 0, 6), Tone(64, 0, 3, 2)};
  notes[2].X = -99;
  DrawList(f, notes, tBasicNote{67, 0, 0, 0}, 3);
  EXPECT_EQ(notes[2].X, -99);  // never reached
  const QImage img = f.Shown();
  // The pending tone is still drawn at the cursor.
  EXPECT_EQ(GlyphAt(img, f.Sheet.CursorX + 1, 75 - 32), sgStemmed);
}

TEST(StaffDraw, InsertingLeavesAGap) {
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(60, 0, 3), Tone(62, 0, 3), Tone(64, 0, 3, 2)};
  f.Sheet.InsertIndex = 2;
  f.Sheet.CursorX = 123;
  DrawList(f, notes);
  EXPECT_EQ(notes[1].X - notes[0].X, f.Sheet.NoteSpacing);
  EXPECT_EQ(notes[2].X - notes[1].X, 2 * f.Sheet.NoteSpacing);
  EXPECT_EQ(f.Sheet.CursorX, 123);
}

TEST(StaffDraw, BarLineNearTheRightEndGoesToTheEnd) {
  TSolidGlyphs solid;
  TStaffFixture f(300, 260);  // W = 282
  std::vector<tNoteEx> notes;
  for (int i = 0; i < 6; ++i) notes.push_back(Tone(67, 0, 3, i == 5 ? 1 : 0));
  DrawList(f, notes);
  const QImage img = f.Shown();
  EXPECT_TRUE(IsBlack(img, 282, 60));   // the bar line at the right end
  EXPECT_TRUE(IsBlack(img, 282, 150));  // through both staves
}

TEST(StaffDraw, TwoSystems) {
  TStaffFixture f(600, 400);
  f.Sheet.TwoSystems = true;
  std::vector<tNoteEx> notes = {Tone(60, 0, 3), Tone(62, 0, 3, 2), Tone(64, 0, 3), Tone(65, 0, 3, 2)};
  DrawList(f, notes);
  EXPECT_EQ(notes[1].SystemRow, 0);
  EXPECT_EQ(notes[2].SystemRow, 1);
  EXPECT_EQ(notes[2].X, f.Sheet.FirstNoteX + 8);
  EXPECT_EQ(notes[2].Y, f.Sheet.NoteY(64, 0, false) + f.Sheet.SystemHeight);
}

TEST(StaffDraw, PendingToneAccidentalFollowsTheRuleOfDrawnNotes) {
  struct TCase {
    int Fifths, Tone, Spelling, Glyph;
    bool NaturalToo;
  };
  const TCase cases[] = {
      {1, 76, 1, sgFlat, false},    // G major, F flat: a flat, no natural before it
      {-1, 72, -1, sgSharp, false},  // F major, B sharp: a sharp alone
      {1, 78, -1, -1, false},        // F sharp in G major: nothing
      {1, 77, 0, sgNatural, false},
  };
  for (const TCase& c : cases) {
    TSolidGlyphs solid;
    TStaffFixture f(600, 260);
    f.Sheet.Clef = ctSingleG;
    f.Sheet.ActiveStaff = ctSingleG;
    f.Sheet.ShowKeySignature = true;
    f.Sheet.KeyFifths = c.Fifths;
    std::vector<tNoteEx> none;
    DrawList(f, none, tBasicNote{int8_t(c.Tone), int8_t(c.Spelling), 0, 0}, 1);
    const QImage img = f.Shown();
    const int y = f.Sheet.NoteY(c.Tone + c.Spelling, 0, false);
    tNoteEx head;
    head.X = f.Sheet.CursorX + 8;
    head.Y = y;
    EXPECT_EQ(AccidentalLeftOf(img, head), c.Glyph) << "key " << c.Fifths << " tone " << c.Tone;
    // A natural in front would start at x - 16 (flat) or x - 17 (sharp).
    EXPECT_NE(GlyphAt(img, f.Sheet.CursorX - 17, y), sgNatural) << "key " << c.Fifths << " tone " << c.Tone;
  }
}

TEST(StaffDraw, AccidentalBeyondDoubleShowsAQuestionMark) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(57, 3, 1, 2)};  // written on C, sounding A: -3
  DrawList(f, notes);
  const QImage img = f.Shown();
  const int x = notes[0].X - 8;
  EXPECT_TRUE(AnyDark(img, QRect(x - 10, notes[0].Y - 8, 9, 14)));
  EXPECT_EQ(GlyphAt(img, x - 12, notes[0].Y), -1);
}

TEST(StaffDraw, PreselectedTonesUseTheSelectedStyle) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(67, 0, 1), Tone(67, 0, 1, 2)};
  notes[0].Mark = qrPreselected;
  DrawList(f, notes);
  const QImage img = f.Shown();
  EXPECT_EQ(GlyphAt(img, notes[1].X, notes[1].Y), sgWhole);
  EXPECT_EQ(GlyphAt(img, notes[0].X, notes[0].Y), -1);  // drawn in the highlight colour
  EXPECT_FALSE(IsBlack(img, notes[0].X, notes[0].Y));
}

TEST(StaffDraw, NothingHappensWithoutHeight) {
  TStaffFixture f(600, 0);
  std::vector<tNoteEx> notes = {Tone(67, 0, 1, 2)};
  notes[0].X = -5;
  DrawList(f, notes);
  EXPECT_EQ(notes[0].X, -5);
  EXPECT_TRUE(f.Box->Picture().isNull());
}

TEST(StaffDraw, FractionTextsBetweenNeighbours) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> notes = {Tone(72, 0, 1), Tone(74, 0, 1), Tone(79, 0, 1, 2)};
  DrawList(f, notes);
  const QImage before = f.Shown();
  DrawFractionText(f.Sheet, notes.data(), 3, 0);
  const QImage after = f.Shown();
  // Both tones above 60: the texts go between the staves.
  const int y = f.Sheet.StaffTop + 41;  // below the upper staff's bottom line
  const QRect c_d(notes[0].X + 10, y, notes[1].X - notes[0].X - 20, 41);
  const QRect d_g(notes[1].X + 10, y, notes[2].X - notes[1].X - 20, 41);
  EXPECT_FALSE(AnyDark(before, c_d));
  EXPECT_TRUE(AnyDark(after, c_d));    // a whole step
  EXPECT_FALSE(AnyDark(after, d_g));   // five semitones: nothing

  // A run of one note writes nothing.
  const QImage one = f.Shown();
  DrawFractionText(f.Sheet, notes.data(), 1, 0);
  EXPECT_EQ(f.Shown(), one);
}

TEST(StaffDraw, ClefsAndBracePlacedByTheirAnchors) {
  struct TCase {
    tClefType Clef;
    int Spacing;
    const char* Picture;
    int X, Y;  // expected top-left corner (y relative to the top line 45)
  };
  const TCase cases[] = {
      {ctDoubleG, 10, "Image22", 2, 0},        {ctDoubleG, 10, "Image12", 18, 30 - 44},
      {ctDoubleG, 10, "Image13", 18, 50 + 43 - 9}, {ctSingleG, 10, "Image12", 18, 30 - 44},
      {ctSingleF, 10, "Image13", 18, 10 - 9},  {ctSingleC, 10, "Image1", 18, 0},
      {ctSingleC, 8, "Image2", 18, 1},
  };
  for (const TCase& c : cases) {
    TSolidGlyphs solid;
    const QColor mark(12, 200, 34);
    QImage pic = Pictures::Get(c.Picture);
    pic.fill(mark);
    Pictures::SetOverride(c.Picture, pic);
    TStaffFixture f(600, 260);
    f.Sheet.Clef = c.Clef;
    f.Sheet.ApplySpacing(c.Spacing);
    std::vector<tNoteEx> none;
    DrawList(f, none);
    const QImage img = f.Shown();
    const int y = 45 + c.Y;
    SCOPED_TRACE(c.Picture);
    // (row y itself may carry a staff line, drawn over the clef)
    EXPECT_EQ(QColor(img.pixel(c.X, y + 2)), mark);
    EXPECT_EQ(QColor(img.pixel(c.X + pic.width() - 1, y + 2)), mark);
    EXPECT_NE(QColor(img.pixel(c.X, y - 1)), mark);
    EXPECT_NE(QColor(img.pixel(c.X - 1, y + 1)), mark);
  }
  // The brace is stretched over both staves: 8s + g + 1 high.
  TSolidGlyphs solid;
  QImage brace(12, 124, QImage::Format_ARGB32);
  brace.fill(QColor(12, 200, 34));
  Pictures::SetOverride("Image22", brace);
  TStaffFixture f(600, 260);
  std::vector<tNoteEx> none;
  DrawList(f, none);
  const QImage img = f.Shown();
  EXPECT_EQ(QColor(img.pixel(5, 45 + 123)), QColor(12, 200, 34));
  EXPECT_NE(QColor(img.pixel(5, 45 + 124)), QColor(12, 200, 34));
}

TEST(StaffDraw, SignaturesBeyondSixAccidentalsDrawSix) {
  TSolidGlyphs solid;
  TStaffFixture f(600, 260);
  f.Sheet.Clef = ctSingleG;
  f.Sheet.ShowKeySignature = true;
  f.Sheet.KeyFifths = 7;
  std::vector<tNoteEx> notes = {Tone(65, 0, 1, 2)};
  EXPECT_NO_THROW(DrawList(f, notes));
  EXPECT_EQ(f.Sheet.FirstNoteX, 51 + 6 * 8 + 10 + f.Sheet.NoteSpacing);
}

// A tone from the piano or a MIDI keyboard waits on the staff of its own
// pitch, wherever the mouse last passed over the grand staff; a tone being
// dragged on the staff stays on the staff it is dragged on.
TEST(StaffDraw, PendingToneFromElsewhereStandsOnTheStaffOfItsPitch) {
  struct TCase {
    tClefType Active;
    bool Locked;
    int Tone;
    bool Lower;
  } cases[] = {{ctDoubleF, false, 65, false}, {ctDoubleF, false, 69, false}, {ctDoubleG, false, 50, true},
               {ctDoubleF, false, 62, true},  {ctDoubleG, false, 62, false}, {ctDoubleF, true, 65, true},
               {ctDoubleG, true, 55, false}};
  for (const TCase& c : cases) {
    TSolidGlyphs solid;
    TStaffFixture f(600, 320);
    f.Sheet.Clef = ctDoubleG;
    f.Sheet.ActiveStaff = c.Active;
    f.Sheet.LockActiveStaff = c.Locked;
    std::vector<tNoteEx> none;
    DrawList(f, none, tBasicNote{int8_t(c.Tone), 0, 0, 0}, 1);
    const QImage img = f.Shown();
    const int y = f.Sheet.NoteY(c.Tone, 0, c.Lower);
    const int x = f.Sheet.CursorX + 8;
    const std::string what = "tone " + std::to_string(c.Tone) + (c.Locked ? " dragged" : " from elsewhere");
    EXPECT_EQ(GlyphAt(img, x, y - 4), sgWhole) << what;
    EXPECT_NE(GlyphAt(img, x, y - 5), sgWhole) << what;
  }
}

// A key name the exercise keeps back is not written; the key signature is.
TEST(StaffDraw, AKeyNameHeldBackIsNotWritten) {
  auto draw = [](bool showName, bool heldBack) {
    TStaffFixture f(600, 260);
    f.Sheet.ShowKeySignature = true;
    f.Sheet.ShowKeyName = showName;
    f.Sheet.KeyNameHeldBack = heldBack;
    f.Sheet.KeyFifths = 2;
    f.Sheet.KeyMode = 1;
    std::vector<tNoteEx> none;
    DrawList(f, none);
    return f.Shown();
  };
  const QImage plain = draw(false, false);
  ASSERT_NE(draw(true, false), plain) << "the name is written when not held back";
  EXPECT_EQ(draw(true, true), plain);
  TStaffFixture bare(600, 260);
  std::vector<tNoteEx> none;
  DrawList(bare, none);
  EXPECT_NE(bare.Shown(), plain) << "the key signature stays";
}

// The key name never touches a key signature: on a single G staff and on a
// grand staff, at both spacings, for every signature of one to six sharps
// or flats and both modes. The staff's own pictures are drawn; what the name
// adds must lie apart from every pixel the signature adds.
TEST(StaffDraw, KeyNameKeepsClearOfTheKeySignature) {
  auto draw = [](tClefType clef, int spacing, int fifths, int mode, bool signature, bool name) {
    TStaffFixture f(600, 260);
    f.Sheet.Clef = clef;
    f.Sheet.ApplySpacing(spacing);
    f.Sheet.ShowKeySignature = signature;
    f.Sheet.ShowKeyName = name;
    f.Sheet.KeyFifths = signature ? fifths : 0;
    f.Sheet.KeyMode = mode;
    std::vector<tNoteEx> none;
    DrawList(f, none);
    return f.Shown();
  };
  for (tClefType clef : {ctDoubleG, ctSingleG})
    for (int spacing : {10, 8})
      for (int fifths : {-6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6})
        for (int mode : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "clef " << int(clef) << ", spacing " << spacing << ", " << fifths
                                          << " fifths, mode " << mode);
          const QImage bare = draw(clef, spacing, fifths, mode, false, false);
          const QImage signature = draw(clef, spacing, fifths, mode, true, false);
          const QImage named = draw(clef, spacing, fifths, mode, true, true);
          QRect nameBox;
          for (int y = 0; y < named.height(); ++y)
            for (int x = 0; x < named.width(); ++x)
              if (named.pixel(x, y) != signature.pixel(x, y)) nameBox |= QRect(x, y, 1, 1);
          ASSERT_FALSE(nameBox.isEmpty()) << "the key name is written";
          int touched = 0;
          const QRect near = nameBox.adjusted(-1, -1, 1, 1);
          for (int y = near.top(); y <= near.bottom(); ++y)
            for (int x = near.left(); x <= near.right(); ++x)
              if (signature.pixel(x, y) != bare.pixel(x, y)) ++touched;
          EXPECT_EQ(touched, 0) << "the name at " << nameBox.x() << "," << nameBox.y() << " " << nameBox.width()
                                << "x" << nameBox.height() << " touches the key signature";
        }
}

// The key name between the staves stays clear of the G clef's tail at both
// spacings, and on a grand staff clear of the lower staff too.
TEST(StaffDraw, KeyNameKeepsClearOfTheClef) {
  for (int spacing : {10, 8}) {
    TSolidGlyphs solid;
    const QColor mark(12, 200, 34);
    QImage clef = Pictures::Get("Image12");
    clef.fill(mark);
    Pictures::SetOverride("Image12", clef);
    QImage fClef = Pictures::Get("Image13");
    fClef.fill(Qt::white);
    Pictures::SetOverride("Image13", fClef);
    TStaffFixture f(600, 260);
    f.Sheet.ApplySpacing(spacing);
    f.Sheet.ShowKeySignature = true;
    f.Sheet.ShowKeyName = true;
    f.Sheet.KeyFifths = -3;
    std::vector<tNoteEx> none;
    DrawList(f, none);
    const QImage img = f.Shown();
    const int s = spacing, top = 45, g = f.Sheet.StaffGap;
    const QRect clefBox(18, top + 3 * s - 44, clef.width(), clef.height());
    int written = 0, onClef = 0;
    for (int y = top + 4 * s + 1; y < top + 4 * s + g; ++y)
      for (int x = 30; x < 120; ++x) {
        const QColor c(img.pixel(x, y));
        const bool ink = c != mark && c != Qt::white && c != Qt::black && qGray(c.rgb()) < 230;
        if (!ink || GlyphAt(img, x, y) >= 0) continue;
        ++written;
        if (clefBox.contains(x, y)) ++onClef;
      }
    EXPECT_GT(written, 10) << "spacing " << s << ": the key name is written";
    EXPECT_EQ(onClef, 0) << "spacing " << s;
    // Clear of the lower staff's top line: a row of paper between them.
    const int lowerTop = top + 4 * s + g;
    int lowestInk = -1;
    for (int y = top + 4 * s + 1; y <= lowerTop + 2; ++y)
      for (int x = 30; x < 160; ++x) {
        const QColor c(img.pixel(x, y));
        if (c != mark && c != Qt::white && c != Qt::black && qGray(c.rgb()) < 230 && GlyphAt(img, x, y) < 0)
          lowestInk = std::max(lowestInk, y);
      }
    EXPECT_LT(lowestInk, lowerTop - 1) << "spacing " << s << ": the lower staff's top line is at " << lowerTop;
  }
}

// A staff box lower than its sheet shows the rows drawn, with a margin of 4
// where there is room for it; where the margins don't fit, what is drawn
// still does (the lowest row of a low note was cut by one).
TEST(StaffDraw, TheBoxScrollsToShowWhatIsDrawn) {
  const struct {
    int Value, Top, Bottom, View, Expected;
  } cases[] = {
      {30, 10, 100, 120, 0},   // all from the paper's top fits: at the top
      {0, 40, 140, 120, 25},   // the least move that shows the bottom's margin
      {60, 40, 140, 120, 36},  // scrolled past the top: back to its margin
      {30, 40, 140, 120, 30},  // already in view with margins: stays
      {0, 23, 134, 115, 22},   // margins don't fit: what is drawn does, room shared
      {0, 23, 137, 115, 23},   // exactly the view: its top
      {0, 23, 200, 115, 23},   // higher than the view: its top
  };
  for (const auto& c : cases) {
    const int v = TSheet::ScrollValueFor(c.Value, c.Top, c.Bottom, c.View);
    EXPECT_EQ(v, c.Expected) << c.Top << ".." << c.Bottom << " in " << c.View << " from " << c.Value;
    if (c.Bottom - c.Top + 1 <= c.View) {
      EXPECT_LE(v, c.Top);
      EXPECT_GE(v + c.View - 1, c.Bottom);
    }
  }
}
