// SPDX-License-Identifier: GPL-3.0-or-later
// The paint box that shows a drawn picture: what makes it paint again.
#include "theory/PaintBox.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// An instrument drawn anew on every refresh of the screen hands the box an
// equal picture each time: the box paints only when the picture changed (a
// null picture, as a box whose own painter took over gets, always repaints).
TEST(PaintBox, PaintsAgainOnlyForAChangedPicture) {
  QWidget parent;
  parent.resize(200, 100);
  TPaintBox box(&parent);
  box.resize(100, 50);
  int paints = 0;
  box.OnPaint = [&paints](TPaintBox&, QPainter&) { ++paints; };
  parent.show();
  auto settle = [] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  settle();
  QImage red(100, 50, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue = red.copy();
  blue.fill(Qt::blue);

  const struct {
    const char* What;
    QImage Picture;
    bool Paints;
  } steps[] = {
      {"a first picture", red, true},
      {"the same picture drawn again", red.copy(), false},
      {"a changed picture", blue, true},
      {"again unchanged", blue.copy(), false},
      {"no picture", QImage(), true},
      {"no picture again", QImage(), true},
      {"a picture after none", red.copy(), true},
  };
  for (const auto& s : steps) {
    const int before = paints;
    box.SetPicture(s.Picture);
    settle();
    EXPECT_EQ(paints > before, s.Paints) << s.What;
  }
}

}  // namespace
