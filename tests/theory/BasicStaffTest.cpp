// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/CommonModule.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenInstrument.h"

#include <QPainter>
#include <QScrollArea>
#include <QWidget>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {

// The fifteen edge tile names; a name's index picks its colour in EdgeColour, so a sampled pixel
// can be traced back to the tile that painted it.
const char* kEdgeNames[] = {"StaffedgeNW",     "StaffedgeN",  "StaffedgeNE",  "StaffedgeNsmall",
                            "StaffedgeWN",     "StaffedgeW",  "StaffedgeWS",  "StaffedgeEN",
                            "StaffedgeE",      "StaffedgeES", "StaffedgeEsmall", "StaffedgeSW",
                            "StaffedgeS",      "StaffedgeSE", "StaffedgeSsmall"};

// The red part, 10 + 15 * i, runs from 10 for i = 0 to 220 for i = 14 without repeating, so the
// fifteen colours all differ.
QRgb EdgeColour(int i) { return qRgb(10 + 15 * i, 250 - 12 * i, (37 * i) % 256); }

// Every edge tile a solid 32 x 32 square of its own colour.
struct TSolidEdges {
  // Replaces every edge picture with a solid square, so the tile covering a pixel can be read from
  // its colour alone.
  TSolidEdges() {
    for (int i = 0; i < 15; ++i) {
      QImage img(32, 32, QImage::Format_ARGB32);
      img.fill(EdgeColour(i));
      Pictures::SetOverride(kEdgeNames[i], img);
    }
  }
  // Clears the overrides when the fixture leaves scope, so a later test sees the real pictures
  // again.
  ~TSolidEdges() { Pictures::ClearOverrides(); }
  // Compares RGB only, ignoring alpha: a transparent pixel reads "none", and a colour matching no
  // tile (a blend, say) reads "?".
  static QString At(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    if (qAlpha(c) == 0) return "none";
    for (int i = 0; i < 15; ++i)
      if ((c & 0xFFFFFF) == (EdgeColour(i) & 0xFFFFFF)) return kEdgeNames[i];
    return "?";
  }
};

// The edge tile expected at (X, Y) of a painted edge.
struct TTileAt {
  int X, Y;
  const char* Name;
};
// Each mismatch reports the coordinates it sampled, so a failing case names its position.
void ExpectTiles(const QImage& img, std::initializer_list<TTileAt> tiles) {
  for (const TTileAt& t : tiles) EXPECT_EQ(TSolidEdges::At(img, t.X, t.Y), t.Name) << "at " << t.X << "," << t.Y;
}

// The image starts fully transparent, so pixels the painter leaves alone read "none" through
// TSolidEdges::At.
QImage Paint(int w, int h, const std::function<void(QPainter&)>& fn) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  fn(p);
  return img;
}

// The five paint boxes are children of Parent, which deletes them; Staff only holds pointers to
// them.
struct TArea {
  QWidget Parent;
  TPaintBox *Box, *Top, *Left, *Right, *Bottom;
  tBasicStaff Staff;
  TArea() {
    Parent.resize(800, 600);
    Box = new TPaintBox(&Parent);
    Top = new TPaintBox(&Parent);
    Left = new TPaintBox(&Parent);
    Right = new TPaintBox(&Parent);
    Bottom = new TPaintBox(&Parent);
    // LayoutEdges keeps these boxes' x of 5: the expected geometries below start at 5, and the
    // paint box at 13, past the 8-wide left edge.
    for (TPaintBox* e : {Top, Left, Bottom}) e->move(5, 0);
    Staff.PaintBox = Box;
    Staff.TopEdge = Top;
    Staff.LeftEdge = Left;
    Staff.RightEdge = Right;
    Staff.BottomEdge = Bottom;
  }
};

}  // namespace

// From area top 20, height 200 and width 495: the bottom edge starts at 20 + 200 - 10 = 210, the
// sides are 200 - 3 - 10 = 187 high, and the paint box is 500 - 8 - 16 = 476 wide.
TEST(BasicStaff, LayoutWithoutScrollBox) {
  TArea a;
  a.Staff.AreaTop = 20;
  a.Staff.AreaHeight = 200;
  a.Staff.AreaWidth = 495;
  a.Staff.LayoutEdges();
  EXPECT_EQ(a.Top->geometry(), QRect(5, 20, 500, 3));
  EXPECT_EQ(a.Left->geometry(), QRect(5, 23, 8, 187));
  EXPECT_EQ(a.Right->geometry(), QRect(5 + 500 - 16, 23, 16, 187));
  EXPECT_EQ(a.Bottom->geometry(), QRect(5, 210, 500, 10));
  EXPECT_EQ(a.Box->geometry(), QRect(13, 23, 476, 187));
}

TEST(BasicStaff, LayoutInScrollBoxKeepsOrSetsPaintBoxHeight) {
  struct TCase {
    int BoxHeight, Tag, Expected;
  };
  // Scroll box height is 187 (area height 200 - 13).
  const TCase cases[] = {
      {187, 0, 187},    // already the scroll box's height: kept
      {400, 100, 169},  // scroll box taller than Tag: scroll height - 18
      {400, 500, 482},  // Tag taller: Tag - 18 (the staff scrolls)
  };
  // Each case builds its own TArea; setWidget puts the paint box inside the scroll area, so its
  // expected geometry starts at 0,0 and is 18 narrower than the scroll box.
  for (const TCase& c : cases) {
    TArea a;
    auto* scroll = new QScrollArea(&a.Parent);
    scroll->setWidget(a.Box);
    a.Staff.ScrollBox = scroll;
    a.Box->resize(300, c.BoxHeight);
    a.Box->Tag = c.Tag;
    a.Staff.AreaTop = 20;
    a.Staff.AreaHeight = 200;
    a.Staff.AreaWidth = 495;
    a.Staff.LayoutEdges();
    EXPECT_EQ(scroll->geometry().size(), QSize(476, 187));
    EXPECT_EQ(scroll->y(), 23);
    EXPECT_EQ(a.Box->geometry(), QRect(0, 0, 476 - 18, c.Expected)) << c.BoxHeight << " " << c.Tag;
  }
}

TEST(BasicStaff, TopAndBottomEdgeTiles) {
  TSolidEdges solid;
  tBasicStaff staff;
  // Width 150: NW 0..31, N at 32 and 64, the small tile from 96 to 117, NE 118..149.
  QImage top = Paint(150, 3, [&](QPainter& p) { staff.PaintTopEdge(p, 150); });
  // Sampling both ends of each run pins the tile boundaries: NW ends at 31, the small tile covers
  // 96..117, and NE starts at 118 = 150 - 32.
  ExpectTiles(top, {{0, 1, "StaffedgeNW"},
                    {31, 1, "StaffedgeNW"},
                    {40, 1, "StaffedgeN"},
                    {95, 1, "StaffedgeN"},
                    {100, 1, "StaffedgeNsmall"},
                    {117, 1, "StaffedgeNsmall"},
                    {118, 1, "StaffedgeNE"},
                    {149, 1, "StaffedgeNE"}});

  QImage bottom = Paint(150, 10, [&](QPainter& p) { staff.PaintBottomEdge(p, 150); });
  ExpectTiles(bottom,
              {{5, 5, "StaffedgeSW"}, {70, 5, "StaffedgeS"}, {100, 5, "StaffedgeSsmall"}, {140, 5, "StaffedgeSE"}});
}

// At width 50 the two 32-wide corners overlap: NE is placed to end at 49, so it starts at 18 and
// covers NW's right part.
TEST(BasicStaff, NarrowEdgeDrawsOnlyOverlappingCorners) {
  TSolidEdges solid;
  tBasicStaff staff;
  QImage top = Paint(50, 3, [&](QPainter& p) { staff.PaintTopEdge(p, 50); });
  ExpectTiles(top, {{0, 1, "StaffedgeNW"}, {17, 1, "StaffedgeNW"}, {18, 1, "StaffedgeNE"}});
  QImage left = Paint(8, 50, [&](QPainter& p) { staff.PaintLeftEdge(p, 50); });
  ExpectTiles(left, {{4, 0, "StaffedgeWN"}, {4, 18, "StaffedgeWS"}});
}

TEST(BasicStaff, SideEdgeTiles) {
  TSolidEdges solid;
  tBasicStaff staff;
  // Height 150: W at 32 and 64 and once more at 86; WS 118..149.
  QImage left = Paint(8, 150, [&](QPainter& p) { staff.PaintLeftEdge(p, 150); });
  // 118 = 150 - 32 is where the closing corner starts, just after the last W tile.
  ExpectTiles(left, {{4, 10, "StaffedgeWN"}, {4, 40, "StaffedgeW"}, {4, 110, "StaffedgeW"}, {4, 118, "StaffedgeWS"}});
  QImage right = Paint(16, 150, [&](QPainter& p) { staff.PaintRightEdge(p, 150); });
  ExpectTiles(right,
              {{8, 10, "StaffedgeEN"}, {8, 80, "StaffedgeE"}, {8, 100, "StaffedgeEsmall"}, {8, 118, "StaffedgeES"}});
}

// The filler between the last middle tile and the closing corner keeps the
// small tile's own shading: a half-transparent shadow stays half transparent.
TEST(BasicStaff, SmallFillerDoesNotPileUpItsShadow) {
  // The shadow's alpha of 77 is only kept if the filler area from 96 to 117 is covered once;
  // overlapping copies would push alpha higher, and the tolerance of 2 allows for rounding.
  TSolidEdges solid;
  QImage shadow(32, 32, QImage::Format_ARGB32);
  shadow.fill(qRgba(0, 0, 0, 77));
  Pictures::SetOverride("StaffedgeEsmall", shadow);
  Pictures::SetOverride("StaffedgeSsmall", shadow);
  tBasicStaff staff;
  QImage right = Paint(16, 150, [&](QPainter& p) { staff.PaintRightEdge(p, 150); });
  QImage bottom = Paint(150, 10, [&](QPainter& p) { staff.PaintBottomEdge(p, 150); });
  for (int y : {96, 105, 117}) EXPECT_NEAR(qAlpha(right.pixel(8, y)), 77, 2) << y;
  for (int x : {96, 105, 117}) EXPECT_NEAR(qAlpha(bottom.pixel(x, 5)), 77, 2) << x;
  EXPECT_EQ(TSolidEdges::At(right, 8, 118), "StaffedgeES");
}

// After AssignEdgePainters each box paints its own edge when rendered: x 120 of a 150-wide top
// lies in NE (118..149), and y 140 of the right edge lies in ES.
TEST(BasicStaff, AssignedPaintersDrawTheEdgeBoxes) {
  TSolidEdges solid;
  TArea a;
  a.Staff.AssignEdgePainters();
  a.Top->resize(150, 3);
  EXPECT_EQ(TSolidEdges::At(a.Top->Render(), 120, 1), "StaffedgeNE");
  a.Right->resize(16, 150);
  EXPECT_EQ(TSolidEdges::At(a.Right->Render(), 5, 140), "StaffedgeES");
}

// With a scroll box, SetVisible hides the scroll box and leaves the paint box inside it untouched;
// the TArea without one shows the paint box itself being hidden.
TEST(BasicStaff, SetVisibleHidesScrollBoxNotPaintBox) {
  TArea a;
  auto* scroll = new QScrollArea(&a.Parent);
  scroll->setWidget(a.Box);
  a.Staff.ScrollBox = scroll;
  a.Staff.SetVisible(false);
  EXPECT_FALSE(a.Staff.Visible);
  EXPECT_TRUE(scroll->isHidden());
  EXPECT_FALSE(a.Box->isHidden());
  for (TPaintBox* e : {a.Top, a.Left, a.Right, a.Bottom}) EXPECT_TRUE(e->isHidden());
  a.Staff.SetVisible(true);
  EXPECT_FALSE(scroll->isHidden());
  for (TPaintBox* e : {a.Top, a.Left, a.Right, a.Bottom}) EXPECT_FALSE(e->isHidden());

  TArea plain;
  plain.Staff.SetVisible(false);
  EXPECT_TRUE(plain.Box->isHidden());
}

TEST(BasicStaff, BackgroundCoversThePaintBox) {
  TArea a;
  a.Box->setGeometry(30, 40, 211, 97);
  // The image matches the paint box's 211 x 97 size, so every pixel must come out opaque.
  const QImage img = Paint(211, 97, [&](QPainter& p) { a.Staff.PaintBackground(p); });
  // ASSERT stops at the first transparent pixel instead of reporting thousands of them.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 255) << x << "," << y;
}

TEST(PaintBoxPicture, AFailedDrawingIsHandedOverAsFarAsItGot) {
  // The instruments draw through DrawPicture: a failure part-way keeps what
  // was drawn, and the box gets the picture either way.
  TPaintBox box;
  QImage buf(4, 4, QImage::Format_RGB32);
  buf.fill(Qt::white);
  // The throw must not escape DrawPicture, or the test would end here; the box still receives the
  // partly drawn buffer.
  DrawPicture(&box, buf, "Test", [&] {
    buf.setPixel(1, 1, qRgb(255, 0, 0));
    throw std::runtime_error("picture missing");
  });
  ASSERT_EQ(box.Picture().size(), QSize(4, 4));
  EXPECT_EQ(box.Picture().pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(box.Picture().pixel(2, 2), qRgb(255, 255, 255));

  bool drawn = false;
  // A null box only skips the handover; the drawing function still runs.
  DrawPicture(nullptr, buf, "Test", [&] { drawn = true; });  // no box: drawn all the same
  EXPECT_TRUE(drawn);
}
