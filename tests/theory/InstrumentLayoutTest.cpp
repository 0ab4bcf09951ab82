// SPDX-License-Identifier: GPL-3.0-or-later
// Placement of the instruments' paint boxes and frame boxes by Layout, and
// the frame painters bound to them.
#include "theory/PaintBox.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenPiano.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(InstrumentLayout, PianoPlacesItsBoxes) {
  QWidget parent;
  // Top, left and bottom boxes start at x 7, and Layout keeps that x and places the other boxes
  // from it.
  TPaintBox box(&parent), top(&parent), left(&parent), right(&parent), bottom(&parent);
  for (TPaintBox* b : {&top, &left, &bottom}) b->move(7, 0);
  tPiano p;
  p.PaintBox = &box;
  p.TopBox = &top;
  p.LeftBox = &left;
  p.RightBox = &right;
  p.BottomBox = &bottom;
  p.AreaTop = 100;
  p.AreaHeight = 200;
  p.AreaWidth = 1200;
  p.Layout();
  // The key box starts 14 below AreaTop and is 200 - 14 - 12 = 174 high; the bottom edge starts at
  // 114 + 174 = 288 and is 1144 + 16 + 23 wide.
  EXPECT_EQ(box.geometry(), QRect(7 + 16, 114, 1144, 174));
  EXPECT_EQ(top.geometry(), QRect(7, 100, 1144 + 39, 14));
  EXPECT_EQ(left.geometry(), QRect(7, 114, 16, 174));
  EXPECT_EQ(right.geometry(), QRect(7 + 16 + 1144, 114, 23, 174));
  EXPECT_EQ(bottom.geometry(), QRect(7, 288, 1144 + 39, 12));
  EXPECT_EQ(p.AreaWidth, 1144 + 34);
  p.AssignEdgePainters();
  // Each frame box gets a painter, and its rendered bottom-right pixel is not fully transparent.
  for (TPaintBox* b : {&top, &left, &right, &bottom}) {
    ASSERT_TRUE(bool(b->OnPaint));
    const QImage img = b->Render();
    EXPECT_NE(img.pixel(img.width() - 1, img.height() - 1) >> 24, 0u) << "frame painted";
  }
}

TEST(InstrumentLayout, FretboardPlacesItsBoxes) {
  ResetStringTunings();
  QWidget parent;
  TPaintBox box(&parent), left(&parent), right(&parent), bottom(&parent);
  left.move(5, 0);
  bottom.move(5, 0);
  tGuitar g;
  g.PaintBox = &box;
  g.LeftBox = &left;
  g.RightBox = &right;
  g.BottomBox = &bottom;
  g.AreaTop = 50;
  g.AreaWidth = 709;
  g.AreaHeight = 172;
  g.Layout();
  // (172 - 13) / 12 = 13, so the board is 13 * 12 + 3 = 159 high.
  const int h = ((172 - 13) / 12) * 12 + 3;
  EXPECT_EQ(g.Height, h);
  // The board starts at 5 + 3, right of the 3-pixel left edge; the right edge follows at 8 + 700,
  // and the bottom edge is AreaWidth + 4 = 713 wide.
  EXPECT_EQ(box.geometry(), QRect(8, 50, 700, h));
  EXPECT_EQ(left.geometry(), QRect(5, 50, 3, h));
  EXPECT_EQ(right.geometry(), QRect(708, 50, 10, h));
  EXPECT_EQ(bottom.geometry(), QRect(5, 50 + h, 713, 10));
  g.AssignEdgePainters();
  for (TPaintBox* b : {&left, &right, &bottom}) {
    ASSERT_TRUE(bool(b->OnPaint));
    const QImage img = b->Render();
    EXPECT_NE(img.pixel(img.width() - 1, img.height() - 1) >> 24, 0u);
  }
  // Drawing hands the finished picture to the paint box.
  g.Draw({});
  EXPECT_EQ(box.Picture().size(), QSize(700, h));
}
