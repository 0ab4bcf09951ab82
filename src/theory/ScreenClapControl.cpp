// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ScreenClapControl.h"

#include "theory/InstrumentPictures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QtDebug>

// One flag for all pads: it is set by the first counted space press and cleared by the matching
// release.
bool SpaceClapHeld = false;

namespace {
tClapTargetFn g_target;
// The target function is asked on every clap, so claps follow whichever exercise is current. With
// no function registered, nothing is forwarded.
IClapInput* Target() { return g_target ? g_target() : nullptr; }

// The space bar works the pad: Pad(key, autoRepeat) takes it and the event
// is used. False for any other key.
template <typename F>
bool SpaceWorksPad(QKeyEvent* e, F&& pad) {
  // The space key is accepted here so it does not reach the parent. Every other key returns false
  // and falls through to QWidget's handling.
  if (e->key() != Qt::Key_Space) return false;
  pad(e->key(), e->isAutoRepeat());
  e->accept();
  return true;
}
}  // namespace

void SetClapTarget(tClapTargetFn Target) { g_target = std::move(Target); }

tClapControl::tClapControl(QWidget* Owner) : QWidget(Owner) {
  setObjectName("ClapPad");
  setGeometry(8, 0, 50, 49);
  setFocusPolicy(Qt::StrongFocus);
  // Qt skips clearing the background, so PaintTo must cover the whole pad; it does this by drawing
  // the background picture first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void tClapControl::SetActive(bool Value) {
  Active = Value;
  // Blink flips only when the pad is lit, so each lit call shows the other picture. repaint()
  // draws at once rather than waiting for the event loop.
  if (Value) Blink = !Blink;
  repaint();
}

void tClapControl::PadKeyDown(int Key, bool AutoRepeat) {
  // A held space key repeats its key-down (and on some systems its key-up):
  // only the first press counts.
  if (Key != Qt::Key_Space || AutoRepeat || SpaceClapHeld) return;
  // Every forwarded clap is non-silent, with time 0 and velocity 0.
  SpaceClapHeld = true;
  if (IClapInput* t = Target()) t->ClapDown(false, 0, 0);
}

void tClapControl::PadKeyUp(int Key, bool AutoRepeat) {
  // A release counts only if a press was counted, so a stray or repeated key-up does nothing.
  if (Key != Qt::Key_Space || AutoRepeat || !SpaceClapHeld) return;
  SpaceClapHeld = false;
  if (IClapInput* t = Target()) t->ClapUp(false, 0);
}

void tClapControl::PadMouseDown() {
  // The mouse has no held flag: every press and every release is forwarded.
  if (IClapInput* t = Target()) t->ClapDown(false, 0, 0);
}

void tClapControl::PadMouseUp() {
  if (IClapInput* t = Target()) t->ClapUp(false, 0);
}

void tClapControl::keyPressEvent(QKeyEvent* e) {
  if (!SpaceWorksPad(e, [this](int key, bool repeat) { PadKeyDown(key, repeat); })) QWidget::keyPressEvent(e);
}

void tClapControl::keyReleaseEvent(QKeyEvent* e) {
  if (!SpaceWorksPad(e, [this](int key, bool repeat) { PadKeyUp(key, repeat); })) QWidget::keyReleaseEvent(e);
}

void tClapControl::mousePressEvent(QMouseEvent* e) {
  PadMouseDown();
  e->accept();
}

void tClapControl::mouseReleaseEvent(QMouseEvent* e) {
  PadMouseUp();
  e->accept();
}

void tClapControl::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void tClapControl::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void tClapControl::PaintTo(QPainter& p) {
  try {
    p.drawImage(0, 0, InstrumentPictures::Get("Image_BackgroundTop"));
    // Item 1 is shown when the pad is active with Blink set, item 0 when it is active without
    // Blink, and item 2 when it is inactive. A failed picture lookup is caught, so the focus frame
    // is still drawn.
    p.drawImage(2, 0, InstrumentPictures::ListItem("ClapPNGImages", Active ? (Blink ? 1 : 0) : 2, QSize(48, 48)));
  } catch (const std::exception& ex) {
    qWarning("Clap pad drawing stopped: %s", ex.what());
  }
  if (hasFocus()) {
    // The frame leaves out the bottom 4 rows. The extra -1 keeps a 1-pixel pen's outline inside
    // FocusRect.
    FocusRect = rect().adjusted(0, 0, 0, -4);
    QPen pen(QColor(0x30, 0x30, 0x30), 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(FocusRect.adjusted(0, 0, -1, -1));
  }
}

void tClapControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTo(p);
}

QImage tClapControl::Render() {
  QImage img(size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  PaintTo(p);
  return img;
}
