// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing of the piano, the fretboards and the clap pad: pixels at computed
// places with solid test pictures, and preview pictures of the real look.
#include "PicturePreview.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenClapControl.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenPiano.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Builds a picture of one colour in premultiplied ARGB; installed as an override, it lets a test
// predict the exact colour of every pixel the drawing code copies from that picture.
QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// Builds a marked tone for the draw arguments; the pitch is cast to int8_t and the string to
// uint8_t, and string 0 is the default for piano tones.
tNoteEx Tone(int pitch, tNoteMark mark = qrSelected, int string = 0) {
  tNoteEx n;
  n.Note.Tone = int8_t(pitch);
  n.Note.StringNo = uint8_t(string);
  n.Mark = mark;
  return n;
}

// Masks off the alpha byte so pixel checks compare only red, green and blue, whatever alpha the
// buffer format keeps.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
QRgb Rgb(QColor c) { return c.rgb() & 0xFFFFFF; }
// Turns a 0xBBGGRR value into a QColor: the low byte is red, the middle byte green, the high byte
// blue, so 0x86B6CE gives red 0xCE, green 0xB6, blue 0x86.
QColor TColorQ(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int(bgr >> 16)); }

// Each colour differs from the others, so a probe tells which picture covered a pixel.
const QColor kWhiteKey(250, 250, 250), kBlackKey(10, 10, 10), kSel(0, 0, 255), kCorr(0, 200, 0),
    kWrong(200, 0, 0), kPre(128, 128, 128);

// SetUp and TearDown both reset the string tunings and TearDown drops every picture override, so a
// tuning choice, a left-handed flag or a solid picture set by one test never reaches the next.
struct Drawing : ::testing::Test {
  void SetUp() override { ResetStringTunings(); }
  void TearDown() override {
    Pictures::ClearOverrides();
    ResetStringTunings();
  }
  // Replaces the four mark pictures with 22 by 18 solids; the mark probes below expect these four
  // colours.
  void SolidMarks() {
    Pictures::SetOverride("GuitarIconSelect", Solid(22, 18, kSel));
    Pictures::SetOverride("GuitarIconCorrect", Solid(22, 18, kCorr));
    Pictures::SetOverride("GuitarIconWrong", Solid(22, 18, kWrong));
    Pictures::SetOverride("GuitarIconPreSelect", Solid(22, 18, kPre));
  }
};
using PianoDrawing = Drawing;
using FretboardDrawing = Drawing;

// Lays out before returning, so the tests can read MiddleCX, WhiteMarkBottom and the other placed
// fields from the returned copy.
tPiano Piano(int width = 1200, int height = 220) {
  tPiano p;
  p.AreaWidth = width;
  p.AreaHeight = height;
  p.Layout();
  return p;
}

// The 9 extra pixels make the board come out at the asked width: Guitar(700) gives a 700-pixel
// buffer, as the layout test gets a 700-wide box from an area of 709.
tGuitar Guitar(int width = 700, int areaHeight = 160) {
  tGuitar g;
  g.AreaWidth = width + 9;
  g.AreaHeight = areaHeight;
  g.Layout();
  return g;
}

}  // namespace

// White and black key pictures and the marks are solids, so every probe below checks a computed
// position against a known colour.
TEST_F(PianoDrawing, KeysLitKeyAndStackedMarksAtComputedPixels) {
  Pictures::SetOverride("Image3", Solid(22, 160, kWhiteKey));
  Pictures::SetOverride("Image4", Solid(18, 100, kBlackKey));
  SolidMarks();
  tPiano p = Piano();
  tNoteEx notes[4] = {Tone(60, qrSelected), Tone(60, qrCorrect), Tone(60, qrWrong), Tone(66, qrPreselected)};
  tPiano::DrawArgs a;
  a.Notes = notes;
  a.First = 0;
  a.Last = 3;
  a.LitKey.Tone = 62;
  p.Draw(a);
  const QImage& img = tPiano::Buffer();
  // The frame takes 14 pixels on top and 12 below, so an area 220 high leaves 220 - 26 = 194 rows;
  // an area 1200 wide leaves a keyboard 1144 wide.
  ASSERT_EQ(img.size(), QSize(1144, 194));
  // A white key below the black ones, a black key near its top.
  EXPECT_EQ(At(img, 2 * 22 + 11, p.WhiteMarkBottom - 30), Rgb(kWhiteKey)) << "key of B0";
  // MiddleCX + 20 falls inside the 18-pixel black key picture that starts right of C4.
  EXPECT_EQ(At(img, p.MiddleCX + 11 + 9, 50), Rgb(kBlackKey)) << "C#4";
  // Lit D: the lower part and the upper part between the black keys.
  const QRgb lit = Rgb(QColor(0xA6, 0xCA, 0xF0));
  const int o = p.MiddleCX;
  // The lit key colour shows in the lower part of D, between the black key bottom and the mark
  // area, and in the upper part between the black keys, but not below WhiteMarkBottom.
  EXPECT_EQ(At(img, o + 32 - 7 + 8, p.BlackKeyBottom + 3), lit);
  EXPECT_EQ(At(img, o + 33, 40), lit);
  EXPECT_NE(At(img, o + 32 - 7 + 8, p.WhiteMarkBottom + 2), lit);
  // Three marks on 60, stacked 11 pixels upwards, each in its mark's picture.
  const int mx = o + PianoKeyCentre[0] - 9;
  EXPECT_EQ(At(img, mx + 10, p.WhiteMarkBottom - 18 + 15), Rgb(kSel));
  EXPECT_EQ(At(img, mx + 10, p.WhiteMarkBottom - 18 - 11 + 13), Rgb(kCorr));
  EXPECT_EQ(At(img, mx + 10, p.WhiteMarkBottom - 18 - 22 + 2), Rgb(kWrong));
  // Draw writes into the caller's array how many earlier tones share each pitch: the first 60 gets
  // 0, the third gets 2.
  EXPECT_EQ(notes[0].DuplicateCount, 0);
  EXPECT_EQ(notes[2].DuplicateCount, 2);
  // F#4: a mark on the black key.
  const int fx = o + PianoKeyCentre[6] - 9;
  EXPECT_EQ(At(img, fx + 10, p.BlackMarkBottom - 18 + 9), Rgb(kPre));
}

TEST_F(PianoDrawing, TranspositionMovesKeyholeAndMarks) {
  Pictures::SetOverride("Image3", Solid(22, 160, kWhiteKey));
  Pictures::SetOverride("Pianokeyhole", Solid(14, 14, QColor(0, 0, 0)));
  SolidMarks();
  tPiano p = Piano();
  // With transposition 12, written tone 72 sounds as 60, so the keyhole moves while the mark stays
  // on the written key.
  p.Transposition = 12;
  tNoteEx notes[1] = {Tone(72)};
  tPiano::DrawArgs a;
  a.Notes = notes;
  a.Last = 0;
  p.Draw(a);
  const QImage& img = tPiano::Buffer();
  // The keyhole marks sounding pitch 60: one octave left of the keyboard's C4.
  const int kx = p.MiddleCX + 4 - 154;
  EXPECT_EQ(At(img, kx + 7, p.WhiteMarkBottom - 18 + 7), 0u);
  EXPECT_NE(At(img, p.MiddleCX + 11, p.WhiteMarkBottom - 18 + 7), 0u);
  // Tone 72 is drawn on the key the click test reports as 72.
  EXPECT_EQ(At(img, p.MiddleCX + 10, p.WhiteMarkBottom - 18 + 9), Rgb(kSel));
  tBasicNote hit;
  // Clicking where tone 72 was drawn must report 72, so drawing and hit testing apply the same
  // transposition.
  ASSERT_TRUE(p.MouseDown(hit, p.MiddleCX + 10, p.WhiteMarkBottom - 10));
  EXPECT_EQ(hit.Tone, 72);
}

// A zero area, areas too small for the keys, tones 10 and 120, lit key 127 and a numeral root: the
// test has no assertions and passes when Draw returns without crashing.
TEST_F(PianoDrawing, OddSizesAndTonesOutsideDrawWithoutHarm) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{60, 30}, std::pair{300, 40}}) {
    tPiano p = Piano(w, h);
    tNoteEx notes[2] = {Tone(10), Tone(120)};
    tPiano::DrawArgs a;
    a.Notes = notes;
    a.Last = 1;
    a.LitKey.Tone = 127;
    a.NumeralRoot = 60;
    p.Draw(a);
  }
}

// Writes preview pictures for a person to look at; nothing here is asserted.
TEST_F(PianoDrawing, Preview) {
  tPiano p = Piano(1200, 200);
  tNoteEx notes[6] = {Tone(48, qrPreselected), Tone(60, qrSelected), Tone(64, qrCorrect),
                      Tone(67, qrWrong),       Tone(70, qrSelected), Tone(60, qrCorrect)};
  tPiano::DrawArgs a;
  a.Notes = notes;
  a.Last = 5;
  a.LitKey = tBasicNote{73, -1};
  notes[4].Note.Spelling = 1;
  p.Draw(a);
  // The piano with its frame, as the exercise screen shows it.
  QImage frame(p.AreaWidth + 5, p.AreaHeight, QImage::Format_RGB32);
  frame.fill(QColor(0xe4, 0xe1, 0xda));
  {
    QPainter f(&frame);
    f.translate(0, 0);
    QImage top(p.BoxWidth + 39, 14, QImage::Format_ARGB32_Premultiplied);
    top.fill(Qt::transparent);
    {
      QPainter t(&top);
      tPiano::PaintTopEdge(t, top.width(), top.height());
    }
    // The pieces go where Layout puts the frame boxes: top edge at row 0, 14 high; left edge 16
    // wide; keys at x 16; right edge after the keys; bottom edge below them.
    f.drawImage(0, 0, top);
    QImage left(16, p.BoxHeight, QImage::Format_ARGB32_Premultiplied), right(23, p.BoxHeight,
                                                                             QImage::Format_ARGB32_Premultiplied);
    left.fill(Qt::transparent);
    right.fill(Qt::transparent);
    {
      QPainter l(&left), r(&right);
      tPiano::PaintLeftEdge(l, 16, p.BoxHeight);
      tPiano::PaintRightEdge(r, 23, p.BoxHeight);
    }
    f.drawImage(0, 14, left);
    f.drawImage(16, 14, tPiano::Buffer());
    f.drawImage(16 + p.BoxWidth, 14, right);
    QImage bottom(p.BoxWidth + 39, 12, QImage::Format_ARGB32_Premultiplied);
    bottom.fill(Qt::transparent);
    {
      QPainter b(&bottom);
      tPiano::PaintBottomEdge(b, bottom.width(), 12);
    }
    f.drawImage(0, 14 + p.BoxHeight, bottom);
  }
  const QString path = SavePreview(frame, "piano-marks.png");
  std::printf("piano preview: %s\n", qPrintable(path));
  // A numeral view of the chord editor's keyboard.
  tPiano e;
  e.AreaWidth = 520;
  e.AreaHeight = 172;
  e.TopLetter = 3;
  e.Layout();
  tPiano::DrawArgs n;
  n.NumeralRoot = 62;
  n.LitKey.Tone = 66;
  e.Draw(n);
  std::printf("editor preview: %s\n", qPrintable(SavePreview(tPiano::Buffer(), "piano-numerals.png", 2)));
}

TEST_F(FretboardDrawing, Preview) {
  SelectStringTuning(0);
  tGuitar g = Guitar(900, 180);
  tNoteEx notes[5] = {Tone(60, qrSelected, 5), Tone(64, qrCorrect, 4), Tone(67, qrWrong, 3),
                      Tone(72, qrPreselected, 2), Tone(76, qrSelected, 1)};
  tGuitar::DrawArgs a;
  a.Notes = notes;
  a.Count = 5;
  g.Draw(a);
  // The frame is the 3-pixel left edge, the board and the 10-pixel right edge side by side, with
  // the 10-pixel bottom edge below.
  QImage frame(g.Width + 13, g.Height + 10, QImage::Format_RGB32);
  frame.fill(QColor(0xe4, 0xe1, 0xda));
  {
    QPainter f(&frame);
    QImage left(3, g.Height, QImage::Format_ARGB32_Premultiplied), right(10, g.Height,
                                                                         QImage::Format_ARGB32_Premultiplied),
        bottom(g.AreaWidth + 4, 10, QImage::Format_ARGB32_Premultiplied);
    for (QImage* i : {&left, &right, &bottom}) i->fill(Qt::transparent);
    {
      QPainter l(&left), r(&right), b(&bottom);
      tGuitar::PaintLeftEdge(l, 3, g.Height);
      tGuitar::PaintRightEdge(r, 10, g.Height);
      tGuitar::PaintBottomEdge(b, bottom.width(), 10);
    }
    f.drawImage(0, 0, left);
    f.drawImage(3, 0, tGuitar::Buffer());
    f.drawImage(3 + g.Width, 0, right);
    f.drawImage(0, g.Height, bottom);
  }
  std::printf("fretboard preview: %s\n", qPrintable(SavePreview(frame, "fretboard-six-strings.png")));
  // Default arguments draw the same laid-out board with no tones, then with numerals on root 60
  // and no tones.
  tGuitar::DrawArgs open;
  g.Draw(open);
  std::printf("open strings: %s\n", qPrintable(SavePreview(tGuitar::Buffer(), "fretboard-open.png")));
  tGuitar::DrawArgs numerals;
  numerals.NumeralRoot = 60;
  g.Draw(numerals);
  std::printf("numerals: %s\n", qPrintable(SavePreview(tGuitar::Buffer(), "fretboard-numerals.png")));
  // The small chord picture of the set-up pages.
  QImage small(120, 60, QImage::Format_RGB32);
  small.fill(Qt::white);
  {
    QPainter s(&small);
    tMicroGuitar m;
    m.Layout(0, 100, 5);
    tBasicNote chord[3] = {{48}, {52}, {55}};
    // Strings are assigned to the chord tones before Draw.
    m.AssignChordStrings(chord, 3);
    m.Draw(s, chord, 3, 10, 10);
  }
  std::printf("small board: %s\n", qPrintable(SavePreview(small, "fretboard-small.png", 3)));
}

namespace {
const QColor kWood(40, 20, 10);
// Board, headstock, cross, fret dot, drag ring and string shadow pictures become solids; the wood
// pictures all share one colour, so any pixel with no line, string or mark reads as wood.
void SolidBoard() {
  for (auto [name, size] : {std::pair{"Image6", 78}, std::pair{"Image7", 128}, std::pair{"Image8", 208}})
    Pictures::SetOverride(name, Solid(size, size, kWood));
  Pictures::SetOverride("Image10", Solid(70, 208, QColor(200, 150, 50)));
  Pictures::SetOverride("GuitarIconX", Solid(16, 16, QColor(255, 0, 255)));
  Pictures::SetOverride("Guitarfretdot", Solid(14, 14, QColor(255, 255, 0)));
  Pictures::SetOverride("GuitariconDrag", Solid(22, 22, QColor(0, 255, 255)));
  Pictures::SetOverride("ImagelistStringShaddows", Solid(120, 5, kWood));
}
}  // namespace

TEST_F(FretboardDrawing, FretsNutStringsAndMarksAtComputedPixels) {
  SolidBoard();
  SolidMarks();
  SelectStringTuning(0);
  tGuitar g = Guitar(700, 160);
  tNoteEx notes[3] = {Tone(55, qrSelected, 6), Tone(55, qrCorrect, 6), Tone(69, qrWrong, 2)};
  tGuitar::DrawArgs a;
  a.Notes = notes;
  a.Count = 3;
  g.Draw(a);
  const QImage& img = tGuitar::Buffer();
  ASSERT_EQ(img.size(), QSize(700, g.Height));
  // Midway between strings 3 and 4 no string passes, so only fret lines change the colour there.
  const int midY = (g.StringY[3] + g.StringY[4]) / 2;
  // Fret 5: light, mid and dark lines.
  const int x5 = g.FretX[5];
  EXPECT_EQ(At(img, x5 - 2, midY), Rgb(TColorQ(0xC9F9FF)));
  EXPECT_EQ(At(img, x5, midY), Rgb(TColorQ(0x86B6CE)));
  EXPECT_EQ(At(img, x5 - 1, midY), Rgb(TColorQ(0x86B6CE)));
  EXPECT_EQ(At(img, x5 + 1, midY), Rgb(TColorQ(0x0C284B)));
  EXPECT_EQ(At(img, x5 + 3, midY), Rgb(kWood));
  // Nut: five pixels wide with its two edge lines.
  for (int dx = -2; dx <= 2; ++dx) EXPECT_EQ(At(img, g.FretX[0] + dx, midY), Rgb(TColorQ(0x86B6CE)));
  EXPECT_EQ(At(img, g.FretX[0] - 3, midY), Rgb(TColorQ(0xC9F9FF)));
  EXPECT_EQ(At(img, g.FretX[0] + 3, midY), Rgb(TColorQ(0x0C284B)));
  // Strings by weight: string 1 (weight 1), string 6 (weight 3).
  EXPECT_EQ(At(img, 300, g.StringY[1]), Rgb(TColorQ(0xD6D6D6)));
  EXPECT_EQ(At(img, 300, g.StringY[6] - 1), Rgb(TColorQ(0xEEEEEE)));
  EXPECT_EQ(At(img, 300, g.StringY[6]), Rgb(TColorQ(0xB9B9B9)));
  EXPECT_EQ(At(img, 300, g.StringY[6] + 1), Rgb(TColorQ(0x858585)));
  // Fret dot between frets 2 and 3; top binding line.
  EXPECT_EQ(At(img, (g.FretX[2] + g.FretX[3]) / 2, (g.Height - 17) / 2 + 3 + 7), Rgb(QColor(255, 255, 0)));
  // Row 0 holds the top binding line across the board.
  EXPECT_EQ(At(img, 300, 0), Rgb(TColorQ(0x85C9FE)));
  // 55 on string 6 is fret 3; its copy sits 12 pixels toward the nut.
  const int mx = g.FretX[3] - 10 - 12;
  EXPECT_EQ(At(img, mx + 15, g.StringY[6] - 9 + 1), Rgb(kSel));
  EXPECT_EQ(At(img, mx - 12 + 2, g.StringY[6] - 9 + 1), Rgb(kCorr));
  EXPECT_EQ(notes[1].DuplicateCount, 1);
  // A clash on string 6: no crosses on the free strings.
  EXPECT_NE(At(img, g.FretX[0] - 24 + 8, g.StringY[4] - 8 + 3), Rgb(QColor(255, 0, 255)));
}

TEST_F(FretboardDrawing, CrossesOnFreeStringsAndTheHeldTone) {
  SolidBoard();
  SolidMarks();
  SelectStringTuning(0);
  tGuitar g = Guitar(700, 160);
  tNoteEx notes[1] = {Tone(76, qrSelected, 1)};  // string 1 open
  tGuitar::DrawArgs a;
  a.Notes = notes;
  a.Count = 1;
  g.Draw(a);
  const QRgb cross = Rgb(QColor(255, 0, 255));
  // A tone on string 1 alone leaves string 4 free, so a cross appears left of the nut on string 4
  // but not on string 1.
  EXPECT_EQ(At(tGuitar::Buffer(), g.FretX[0] - 24 + 3, g.StringY[4] - 8 + 3), cross);
  EXPECT_NE(At(tGuitar::Buffer(), g.FretX[0] - 24 + 3, g.StringY[1] - 8 + 3), cross);
  // A held tone: no crosses, its ring at its fret.
  a.DragNote = tBasicNote{81, 0, 0, 1};
  g.Draw(a);
  EXPECT_NE(At(tGuitar::Buffer(), g.FretX[0] - 24 + 3, g.StringY[4] - 8 + 3), cross);
  EXPECT_EQ(At(tGuitar::Buffer(), g.FretX[5] - 10 - 11 + 2, g.StringY[1] - 10 + 2), Rgb(QColor(0, 255, 255)));
}

TEST_F(FretboardDrawing, ViolinDrawsPositionLinesAndMarksOnThem) {
  SolidBoard();
  SolidMarks();
  SelectStringTuning(8);
  tGuitar g = Guitar(700, 160);
  tNoteEx notes[1] = {Tone(79, qrSelected, 1)};  // string 1 (76) + 3
  tGuitar::DrawArgs a;
  a.Notes = notes;
  a.Count = 1;
  g.Draw(a);
  const QImage& img = tGuitar::Buffer();
  const int midY = (g.StringY[2] + g.StringY[3]) / 2;
  // The violin tuning draws no line at fret 1, lines at positions 2 and 7, and no fret dots.
  EXPECT_EQ(At(img, g.FretX[1], midY), Rgb(kWood));  // no fret 1
  EXPECT_EQ(At(img, g.FretX[2], midY), Rgb(TColorQ(0x86B6CE)));
  EXPECT_EQ(At(img, g.FretX[7], midY), Rgb(TColorQ(0x86B6CE)));
  EXPECT_EQ(At(img, g.FretX[12] - 30, (g.Height - 17) / 2 + 10), Rgb(kWood));  // no dots
  // The mark sits on the position itself.
  EXPECT_EQ(At(img, g.FretX[3] - 10 + 10, g.StringY[1] - 9 + 2), Rgb(kSel));
}

TEST_F(FretboardDrawing, LeftHandedMirrorsHeadstockMarksAndNames) {
  SolidBoard();
  SolidMarks();
  SelectStringTuning(0);
  CurrentStringTuning.LeftHanded = true;
  tGuitar g = Guitar(700, 160);
  // Left-handed, the nut moves to x 665 of the 700-pixel board and the headstock lies to its
  // right.
  ASSERT_EQ(g.FretX[0], 665);
  tNoteEx notes[1] = {Tone(79, qrSelected, 1)};  // string 1, fret 3
  tGuitar::DrawArgs a;
  a.Notes = notes;
  a.Count = 1;
  g.Draw(a);
  const QImage& img = tGuitar::Buffer();
  EXPECT_EQ(At(img, 690, 30), Rgb(QColor(200, 150, 50)));  // headstock right of the nut
  // Mirrored, the mark sits right of fret 3's wire instead of left of it.
  const int x = g.FretX[3] - 10 + 12;  // right of the fret wire
  EXPECT_EQ(At(img, x + 10, g.StringY[1] - 9 + 2), Rgb(kSel));
  // Without tones the names sit at the right edge.
  tGuitar::DrawArgs none;
  g.Draw(none);
  // With no tones the string names are drawn near the right edge, at x 696.
  EXPECT_EQ(At(tGuitar::Buffer(), 696, g.StringY[3]), Rgb(TColorQ(0x0C4A8B)));
}

// The passing condition is that every Draw returns: tones on unordered strings, tone 0 on string 9
// beyond the four strings, a held tone and roots from 0 to 127.
TEST_F(FretboardDrawing, UnorderedOrDamagedTuningsNeverIndexBelowTheNut) {
  ASSERT_TRUE(LoadCustomStringTuning({4, 50, 70, 40, 60, 0, 0, 0, 0}));
  SelectStringTuning(CustomTuningRow);
  tGuitar g = Guitar(700, 160);
  tNoteEx notes[4] = {Tone(45, qrSelected, 2), Tone(41, qrSelected, 1), Tone(62, qrSelected, 4),
                      Tone(0, qrSelected, 9)};
  tGuitar::DrawArgs a;
  a.Notes = notes;
  a.Count = 4;
  a.DragNote = tBasicNote{45, 0, 0, 2};
  for (int root : {0, 1, 60, 127}) {
    a.NumeralRoot = root;
    g.Draw(a);
  }
  // Count is cleared in the table row itself, the row is chosen again, and the board is drawn in
  // an area only 5 pixels high.
  StringTunings[CustomTuningRow].Count = 0;
  SelectStringTuning(CustomTuningRow);
  g = Guitar(700, 5);
  g.Draw(a);
  SUCCEED();
}

TEST_F(FretboardDrawing, SmallBoardDotsAtComputedPixels) {
  SelectStringTuning(0);
  tMicroGuitar m;
  m.Layout(0, 100, 5);
  // Layout gives the small board a height of 36.
  ASSERT_EQ(m.Height, 36);
  QImage img(130, 60, QImage::Format_RGB32);
  img.fill(Qt::white);
  tBasicNote chord[4] = {{60}, {64}, {67}, {60}};
  // Only three tones get strings, but four are drawn: the fourth repeats 60.
  m.AssignChordStrings(chord, 3);
  {
    QPainter p(&img);
    m.Draw(p, chord, 4, 10, 20);
  }
  // 60 on string 5 (57) is fret 3: centre at x0 + FretX[3] - 2 - 4 + 2.
  const int y5 = (36 / 12) * 9 + 10 - 1;
  EXPECT_EQ(m.StringY[5], y5);
  // 60 on string 5 (57) is fret 3, and the dot is probed 4 pixels before FretX[3].
  EXPECT_EQ(At(img, 20 + m.FretX[3] - 4, y5), Rgb(QColor(255, 255, 0)));
  // Its copy (the fourth tone) 7 pixels further toward the nut.
  EXPECT_EQ(At(img, 20 + m.FretX[3] - 11, y5), Rgb(QColor(255, 255, 0)));
  EXPECT_EQ(At(img, 20 + m.FretX[4] - 6, y5 - 7), Rgb(TColorQ(0x0D3A5E)));
}

// ------------------------------------------------------------------ clap pad

namespace {
// Counts clap calls and ignores their arguments.
struct FakeClaps : IClapInput {
  int downs = 0, ups = 0;
  void ClapDown(bool, int64_t, int) override { ++downs; }
  void ClapUp(bool, int64_t) override { ++ups; }
};

struct ClapPad : ::testing::Test {
  FakeClaps claps;
  bool takesClaps = true;
  void SetUp() override {
    // SpaceClapHeld is shared state; clearing it keeps a held space from an earlier test from
    // swallowing this test's first press.
    SpaceClapHeld = false;
    // The target is looked up through the installed getter, so setting takesClaps to false makes
    // it return null for every later call.
    SetClapTarget([this]() -> IClapInput* { return takesClaps ? &claps : nullptr; });
  }
  void TearDown() override { SetClapTarget({}); Pictures::ClearOverrides(); }
};
}  // namespace

TEST_F(ClapPad, HeldSpaceGivesOneClapAndOneRelease) {
  tClapControl pad;
  for (int i = 0; i < 5; ++i) {
    // Only the first press is not marked as an auto-repeat; the later ones come with auto-repeated
    // releases, and none of them may add a clap or a release.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", i > 0);
    QApplication::sendEvent(&pad, &down);
    if (i > 0) {  // some systems repeat the release as well
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
      QApplication::sendEvent(&pad, &up);
    }
  }
  EXPECT_EQ(claps.downs, 1);
  EXPECT_EQ(claps.ups, 0);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", false);
  QApplication::sendEvent(&pad, &up);
  EXPECT_EQ(claps.ups, 1);
  // A release with no held space must not count again, and another key gives no clap.
  QApplication::sendEvent(&pad, &up);  // a stray release
  EXPECT_EQ(claps.ups, 1);
  pad.PadKeyDown(Qt::Key_A);
  EXPECT_EQ(claps.downs, 1);
}

TEST_F(ClapPad, MouseAnyButtonAnywhereClaps) {
  tClapControl pad;
  for (auto button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    // The release happens at another point than the press; every button still gives one clap and
    // one release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 3), QPointF(40, 3), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 45), QPointF(2, 45), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&pad, &press);
    QApplication::sendEvent(&pad, &release);
  }
  EXPECT_EQ(claps.downs, 3);
  EXPECT_EQ(claps.ups, 3);
}

TEST_F(ClapPad, ExerciseWithoutClapsGetsNothing) {
  takesClaps = false;
  tClapControl pad;
  pad.PadMouseDown();
  pad.PadKeyDown(Qt::Key_Space);
  pad.PadKeyUp(Qt::Key_Space);
  pad.PadMouseUp();
  EXPECT_EQ(claps.downs + claps.ups, 0);
  // With an empty getter there is no target to call, and the pad must still take a mouse press.
  SetClapTarget({});
  pad.PadMouseDown();  // nothing installed at all
}

TEST_F(ClapPad, PicturesAlternateBetweenClaps) {
  // Three 48-pixel pictures side by side: red, green, blue.
  QImage strip(144, 48, QImage::Format_ARGB32_Premultiplied);
  QPainter(&strip).fillRect(0, 0, 48, 48, QColor(255, 0, 0));
  QPainter(&strip).fillRect(48, 0, 48, 48, QColor(0, 255, 0));
  QPainter(&strip).fillRect(96, 0, 48, 48, QColor(0, 0, 255));
  Pictures::SetOverride("ClapPNGImages", strip);
  tClapControl pad;
  EXPECT_EQ(pad.geometry(), QRect(8, 0, 50, 49));
  // The inactive pad shows the third, blue picture; each activation shows red or green, and two
  // activations in a row must differ.
  EXPECT_EQ(At(pad.Render(), 25, 25), 0x0000FFu);  // dark
  pad.SetActive(true);
  const QRgb first = At(pad.Render(), 25, 25);
  pad.SetActive(false);
  EXPECT_EQ(At(pad.Render(), 25, 25), 0x0000FFu);
  pad.SetActive(true);
  const QRgb second = At(pad.Render(), 25, 25);
  EXPECT_NE(first, second);
  EXPECT_TRUE((first == 0xFF0000u && second == 0x00FF00u) || (first == 0x00FF00u && second == 0xFF0000u));
}

TEST_F(PianoDrawing, NumberedMarksStopAtNine) {
  Pictures::SetOverride("Image3", Solid(22, 160, kWhiteKey));
  SolidMarks();
  tPiano p = Piano();
  // Eleven selected tones on white keys from C4 up, then one correct tone.
  const int whites[12] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79};
  tNoteEx notes[12];
  for (int i = 0; i < 12; ++i) notes[i] = Tone(whites[i], i < 11 ? qrSelected : qrCorrect);
  tPiano::DrawArgs a;
  a.Notes = notes;
  a.Last = 11;
  a.ShowNumbers = true;
  p.Draw(a);
  const QImage& img = tPiano::Buffer();
  // Looks for ink of gray below 16 inside the 18 by 16 interior of the mark at pitch's white-key
  // mark position.
  auto hasText = [&](int pitch) {
    bool black = false;
    const int x = p.KeyMarkX(pitch, black);
    const int y = p.WhiteMarkBottom - 18;
    for (int yy = y + 1; yy < y + 17; ++yy)
      for (int xx = x + 1; xx < x + 19; ++xx)
        if (qGray(img.pixel(xx, yy)) < 16) return true;
    return false;
  };
  EXPECT_TRUE(hasText(60));   // 1
  EXPECT_TRUE(hasText(74));   // 9
  EXPECT_FALSE(hasText(76));  // 10: no number
  EXPECT_FALSE(hasText(77));  // 11
  EXPECT_TRUE(hasText(79));   // a new mark run starts again at 1
}

// Numerals on the tonic that the exercise keeps back are not written on
// either instrument; the board and the keys stay as they are.
TEST_F(PianoDrawing, NumeralsKeptBackAreNotWritten) {
  tPiano p = Piano();
  auto draw = [&](int root, bool shown) {
    tPiano::DrawArgs a;
    a.NumeralRoot = root;
    a.NumeralsShown = shown;
    p.Draw(a);
    return tPiano::Buffer().copy();
  };
  // copy() is needed because Buffer() is one shared picture that the next Draw overwrites; the
  // root-0 picture is the reference.
  const QImage plain = draw(0, true);
  ASSERT_NE(draw(60, true), plain);
  EXPECT_EQ(draw(60, false), plain);
}

TEST_F(FretboardDrawing, NumeralsKeptBackAreNotWritten) {
  SelectStringTuning(0);
  tGuitar g = Guitar(700, 160);
  // Counts the pixels in the numeral colour across the whole board: more than 20 when numerals are
  // shown, none when they are kept back.
  auto numeralInk = [&](bool shown) {
    tGuitar::DrawArgs a;
    a.NumeralRoot = 48;
    a.NumeralsShown = shown;
    g.Draw(a);
    const QImage& img = tGuitar::Buffer();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += At(img, x, y) == Rgb(TColorQ(0x1D5A9E));
    return n;
  };
  ASSERT_GT(numeralInk(true), 20);
  EXPECT_EQ(numeralInk(false), 0);
}
