// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/CommonModule.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

// Does nothing without a box and fills it white when the bitmap is null. Otherwise the tiles start
// at minus the box's offset in its window, taken modulo the bitmap size, so tile edges line up
// across boxes.
void PaintInfoPanel(QWidget* box, QPainter& canvas, const QImage& bitmap) {
  if (!box) return;
  const QRect area(0, 0, box->width(), box->height());
  if (bitmap.isNull()) {
    canvas.fillRect(area, Qt::white);
    return;
  }
  // Tile from the window's origin, so neighbouring boxes join seamlessly.
  const QPoint origin = box->window() ? box->mapTo(box->window(), QPoint(0, 0)) : QPoint(0, 0);
  const int w = bitmap.width(), h = bitmap.height();
  // Example: a box at window x 130 with a bitmap 100 wide starts its first column at x = -30, so
  // that tile is cut on the left.
  for (int y = -(origin.y() % h); y < area.height(); y += h)
    for (int x = -(origin.x() % w); x < area.width(); x += w) canvas.drawImage(x, y, bitmap);
}
