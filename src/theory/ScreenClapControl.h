// SPDX-License-Identifier: GPL-3.0-or-later
// The clap pad of the rhythm exercises: a small focusable control tapped
// with the mouse or the space bar. It passes every press and release to the
// clap input of the current exercise, when that exercise takes claps.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

// What an exercise that takes claps offers the pad (the exercise layer
// implements it; the kernel tells the pad which one is current).
class IClapInput {
 public:
  virtual ~IClapInput() = default;
  virtual void ClapDown(bool Silent, int64_t Time, int Velocity) = 0;
  virtual void ClapUp(bool Silent, int64_t Time) = 0;
};

// Returns the current exercise's clap input, or nullptr when the current
// exercise takes no claps (then the pad forwards nothing).
using tClapTargetFn = std::function<IClapInput*()>;
void SetClapTarget(tClapTargetFn Target);

// A clap begun with the space key is under way (module-wide).
extern bool SpaceClapHeld;

class tClapControl : public QWidget {
 public:
  explicit tClapControl(QWidget* Owner = nullptr);

  bool Blink = true;    // which of the two lit pictures shows
  bool Active = false;  // the pad is lit
  QRect FocusRect;      // the last focus frame drawn

  // Lights (True) or darkens the pad; every new clap shows the other lit picture.
  void SetActive(bool Value);

  void PadKeyDown(int Key, bool AutoRepeat = false);
  void PadKeyUp(int Key, bool AutoRepeat = false);
  void PadMouseDown();
  void PadMouseUp();

  // The pad as it would be painted now.
  QImage Render();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void PaintTo(QPainter& p);
};
