// SPDX-License-Identifier: GPL-3.0-or-later
// A paint box: a plain widget that a screen instrument draws on. The owner
// lends it to an instrument, which sets its paint and mouse handlers. Qt only
// paints inside paintEvent, so an instrument never draws onto the widget
// directly: it hands over a finished picture (SetPicture), which the paint
// pass shows first, and then the paint handler draws on top.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class QMouseEvent;
class QPainter;

class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  using PaintHandler = std::function<void(TPaintBox& box, QPainter& canvas)>;
  using MouseHandler = std::function<void(TPaintBox& box, QMouseEvent& event)>;

  // Free value for the owner (the staff keeps its preferred height here).
  int Tag = 0;
  PaintHandler OnPaint;
  MouseHandler OnMouseDown, OnMouseMove, OnMouseUp;

  // The finished picture shown by the next paint pass, then repaint.
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return Picture_; }
  // Draw on the kept picture (things written after the main drawing), then
  // repaint. The painter is only valid inside Fn.
  void DrawOnPicture(const std::function<void(QPainter&)>& fn);

  // What one paint pass shows, drawn onto Canvas (the picture, then OnPaint).
  void PaintTo(QPainter& canvas);
  // The box as it would look on screen now.
  QImage Render();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage Picture_;
};

// Lets Box (when there is one) paint itself with Painter(canvas, width,
// height): the instruments' frame pieces.
void SetSizedPainter(TPaintBox* box, void (*painter)(QPainter&, int, int));

// Runs Draw, which paints Picture, and hands the picture to Box (when there
// is one). A drawing that fails stops with a warning that names What, and
// the picture is handed over as far as it got.
void DrawPicture(TPaintBox* box, const QImage& picture, const char* what, const std::function<void()>& draw);
