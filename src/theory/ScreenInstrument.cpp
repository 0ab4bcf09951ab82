// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ScreenInstrument.h"

#include <QPainter>
#include <QScrollArea>

#include "theory/CommonModule.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"

namespace {

constexpr int kTile = 32;

// A row (or column) of edge tiles: whole middle tiles, the remainder filled
// with the small tile pixel by pixel (the left edge closes with one more
// middle tile instead), then the two corners on top. A box shorter than two
// tiles gets only its corners, which then overlap; the fillers never cover
// the first corner.
void PaintEdgeRun(QPainter& canvas, int length, bool horizontal, const char* first,
                  const char* middle, const char* small, const char* last) {
  auto put = [&](const char* name, int at) {
    const QImage img = Pictures::Get(QString::fromLatin1(name));
    if (horizontal)
      canvas.drawImage(at, 0, img);
    else
      canvas.drawImage(0, at, img);
  };
  const int tiles = length / kTile;
  for (int i = 1; i <= tiles - 2; ++i) put(middle, kTile * i);
  if (!small) {
    if (tiles >= 2) put(middle, length - 2 * kTile);
  } else {
    // One line of the small tile per pixel: whole tiles at every pixel would
    // pile up their translucent shadow until it turns black.
    const QImage img = Pictures::Get(QString::fromLatin1(small));
    const QRect line = horizontal ? QRect(0, 0, 1, img.height()) : QRect(0, 0, img.width(), 1);
    for (int at = std::max(kTile, (tiles - 1) * kTile); at <= length - kTile - 1; ++at)
      canvas.drawImage(horizontal ? QPoint(at, 0) : QPoint(0, at), img, line);
  }
  put(first, 0);
  put(last, length - kTile);
}

}  // namespace

void tBasicStaff::AssignEdgePainters() {
  if (TopEdge) TopEdge->OnPaint = [this](TPaintBox& b, QPainter& c) { PaintTopEdge(c, b.width()); };
  if (LeftEdge) LeftEdge->OnPaint = [this](TPaintBox& b, QPainter& c) { PaintLeftEdge(c, b.height()); };
  if (RightEdge) RightEdge->OnPaint = [this](TPaintBox& b, QPainter& c) { PaintRightEdge(c, b.height()); };
  if (BottomEdge)
    BottomEdge->OnPaint = [this](TPaintBox& b, QPainter& c) { PaintBottomEdge(c, b.width()); };
}

void tBasicStaff::LayoutEdges() {
  const int W = AreaWidth + 5, y = AreaTop, h = AreaHeight;
  if (TopEdge) TopEdge->setGeometry(TopEdge->x(), y, W, 3);
  const int sideTop = y + 3, sideHeight = h - 13;
  const int left = LeftEdge ? LeftEdge->x() : 0;
  if (LeftEdge) LeftEdge->setGeometry(left, sideTop, 8, sideHeight);
  if (RightEdge) RightEdge->setGeometry(left + W - 16, sideTop, 16, sideHeight);
  if (BottomEdge) BottomEdge->setGeometry(BottomEdge->x(), sideTop + sideHeight, W, 10);
  if (!ScrollBox) {
    if (PaintBox) PaintBox->setGeometry(left + 8, sideTop, W - 24, sideHeight);
    return;
  }
  ScrollBox->setGeometry(ScrollBox->x(), sideTop, W - 24, sideHeight);
  if (!PaintBox) return;
  int boxHeight = PaintBox->height();
  if (boxHeight != ScrollBox->height())
    boxHeight = ScrollBox->height() > PaintBox->Tag ? ScrollBox->height() - 18 : PaintBox->Tag - 18;
  PaintBox->setGeometry(0, 0, ScrollBox->width() - 18, boxHeight);
}

void tBasicStaff::PaintBackground(QPainter& canvas) {
  ::PaintInfoPanel(PaintBox, canvas, Pictures::Get("Image_StaffPaper"));
}

void tBasicStaff::SetVisible(bool value) {
  Visible = value;
  for (TPaintBox* edge : {TopEdge, LeftEdge, RightEdge, BottomEdge})
    if (edge) edge->setVisible(value);
  if (ScrollBox)
    ScrollBox->setVisible(value);
  else if (PaintBox)
    PaintBox->setVisible(value);
  if (PaintBox) PaintBox->update();
}

void tBasicStaff::PaintTopEdge(QPainter& canvas, int width) {
  PaintEdgeRun(canvas, width, true, "StaffedgeNW", "StaffedgeN", "StaffedgeNsmall", "StaffedgeNE");
}

void tBasicStaff::PaintBottomEdge(QPainter& canvas, int width) {
  PaintEdgeRun(canvas, width, true, "StaffedgeSW", "StaffedgeS", "StaffedgeSsmall", "StaffedgeSE");
}

void tBasicStaff::PaintRightEdge(QPainter& canvas, int height) {
  PaintEdgeRun(canvas, height, false, "StaffedgeEN", "StaffedgeE", "StaffedgeEsmall", "StaffedgeES");
}

void tBasicStaff::PaintLeftEdge(QPainter& canvas, int height) {
  PaintEdgeRun(canvas, height, false, "StaffedgeWN", "StaffedgeW", nullptr, "StaffedgeWS");
}
