// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtDebug>
#include <exception>

// Turned off so Qt does not treat the box as painting every pixel; gaps left by the picture and
// OnPaint show what is behind.
TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPaintBox::SetPicture(const QImage& picture) {
  // The same picture again (an instrument drawn anew on the screen's refresh
  // while nothing changed): nothing to paint. A null picture always repaints,
  // as the box's own painter may have changed with it.
  if (!picture.isNull() && picture == Picture_) return;
  Picture_ = picture;
  // Only schedules a repaint; painting happens later in paintEvent.
  update();
}

void TPaintBox::DrawOnPicture(const std::function<void(QPainter&)>& fn) {
  // With no picture or no function, nothing is drawn and no repaint is scheduled.
  if (Picture_.isNull() || !fn) return;
  {
    // The painter lives in its own block so it has finished with Picture_ before the repaint is
    // requested.
    QPainter p(&Picture_);
    fn(p);
  }
  update();
}

void TPaintBox::PaintTo(QPainter& canvas) {
  // The picture goes first, so OnPaint draws over it.
  if (!Picture_.isNull()) canvas.drawImage(0, 0, Picture_);
  if (OnPaint) OnPaint(*this, canvas);
}

QImage TPaintBox::Render() {
  // At least 1x1, so a box of zero size still gives a valid image.
  QImage img(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  PaintTo(p);
  return img;
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTo(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(*this, *event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(*this, *event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(*this, *event);
}

void SetSizedPainter(TPaintBox* box, void (*painter)(QPainter&, int, int)) {
  // The function pointer is captured and called with the box's current size at every paint, so
  // resizing needs no new painter.
  if (box) box->OnPaint = [painter](TPaintBox& b, QPainter& canvas) { painter(canvas, b.width(), b.height()); };
}

void DrawPicture(TPaintBox* box, const QImage& picture, const char* what, const std::function<void()>& draw) {
  try {
    draw();
  } catch (const std::exception& e) {
    // A failing draw is only logged. The picture, possibly half drawn, is still handed to the box
    // below.
    qWarning("%s drawing stopped: %s", what, e.what());
  }
  if (box) box->SetPicture(picture);
}
