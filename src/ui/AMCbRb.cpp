// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AMCbRb.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>

#include "theory/PictureRegistry.h"
#include "ui/StoreIfNew.h"
#include "ui/UiColors.h"

// ---- TFontPA / TAMCbRbHost ----------------------------------------------

void TFontPA::SetColor(uint32_t c) {
  // Buttons repaint only when StoreIfNew reports a new value.
  if (StoreIfNew(FColor, c))
    if (FHost) FHost->Changed();
}

void TFontPA::SetStyle(uint8_t s) {
  if (StoreIfNew(FStyle, s))
    if (FHost) FHost->Changed();
}

TAMCbRbHost::TAMCbRbHost(QObject* owner)
    : QObject(owner), FFontActive(this, HmColor::clBlue), FFontInactive(this, HmColor::clBlack) {}

TAMCbRbHost::~TAMCbRbHost() {
  // It walks a copy, so the loop is unaffected if HostGone changes FButtons.
  const auto buttons = FButtons;
  for (TAMRadioButton* b : buttons) b->HostGone();
}

// These setters repaint every button even when the value is unchanged.
void TAMCbRbHost::SetGlyph(const QImage& strip) {
  FGlyph = strip;
  Changed();
}

void TAMCbRbHost::SetMargin(uint8_t m) {
  FMargin = m;
  Changed();
}

void TAMCbRbHost::SetNumGlyphs(uint8_t n) {
  FNumGlyphs = n;
  Changed();
}

void TAMCbRbHost::SetTransparentColor(uint32_t c) {
  if (StoreIfNew(FTransparentColor, c)) Changed();
}

int TAMCbRbHost::CellWidth() const {
  // No cells means no glyph rather than a division by zero.
  return FNumGlyphs == 0 ? 0 : FGlyph.width() / FNumGlyphs;
}

void TAMCbRbHost::Changed() {
  for (TAMRadioButton* b : FButtons) b->update();
}

// ---- TAMRadioButton -------------------------------------------------------

TAMRadioButton::TAMRadioButton(QWidget* parent) : QWidget(parent) {
  resize(97, 17);
  // paintEvent covers every pixel, from the background or FBuffer, so no background fill is needed
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FColor = palette().color(QPalette::Window);
}

// Leaving the host's list on destruction keeps the host from reaching a deleted button.
TAMRadioButton::~TAMRadioButton() { SetHost(nullptr); }

void TAMRadioButton::SetAlignment(TLeftRight a) {
  FAlignment = a;
  update();
}

void TAMRadioButton::SetHost(TAMCbRbHost* host) {
  if (FHost) {
    auto& v = FHost->FButtons;
    // Removal before adding means setting the same host twice leaves one entry.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FHost = host;
  if (FHost) FHost->FButtons.push_back(this);
  update();
}

void TAMRadioButton::SetTab(uint8_t t) {
  if (StoreIfNew(FTab, t)) update();
}

// Checking a button unchecks each sibling button of the same parent. The nested calls end because
// an unchecked sibling no longer changes.
void TAMRadioButton::SetChecked(bool value) {
  if (value != FChecked) {
    FChecked = value;
    if (value && parentWidget()) {
      // The class has no meta-object of its own, so siblings are told apart
      // by their C++ type (a cast through Qt would take any widget).
      for (QObject* child : parentWidget()->children())
        if (auto* sibling = dynamic_cast<TAMRadioButton*>(child); sibling && sibling != this) sibling->SetChecked(false);
    }
    update();
  }
  // Only the checked button of a group is a tab stop.
  setFocusPolicy(FChecked ? Qt::StrongFocus : Qt::ClickFocus);
}

void TAMRadioButton::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  // The old mnemonic is released before a new one is grabbed from the caption's & marker.
  if (FShortcutId) releaseShortcut(FShortcutId);
  FShortcutId = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
  if (!mnemonic.isEmpty()) FShortcutId = grabShortcut(mnemonic);
  update();
}

void TAMRadioButton::SetColor(uint32_t bgr) {
  const QColor c = HmColor::ColorFromBgr(bgr);
  // An invalid colour falls back to the palette's window colour.
  FColor = c.isValid() ? c : palette().color(QPalette::Window);
  update();
}

int TAMRadioButton::GlyphCell() const {
  // Strip cells: 0 and 2 checked, 1 and 3 unchecked, the higher one while hovered; 6 disabled.
  if (!isEnabled()) return 6;
  if (FChecked) return FMouseInside ? 2 : 0;
  return FMouseInside ? 3 : 1;
}

void TAMRadioButton::Click() {
  // While focus entry has happened, clicks do nothing. A mouse press that gives focus clicks once,
  // through focusInEvent, and its release click is then dropped.
  if (FFocusEntered || !isEnabled()) return;
  if (OnClick) OnClick();
  SetChecked(true);
  update();
}

QWidget* TAMRadioButton::NeighbourInGroup(QWidget* from, bool forward) {
  QWidget* parent = from ? from->parentWidget() : nullptr;
  if (!parent) return nullptr;
  QList<QWidget*> group;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow()) group.append(w);
  }
  const int n = int(group.size());
  const int at = int(group.indexOf(from));
  if (at < 0) return nullptr;
  for (int step = 1; step < n; ++step) {
    // Index arithmetic wraps both ways. Example: 4 widgets, at 0, backward step 1 gives ((−1 % 4)
    // + 4) % 4 = 3.
    QWidget* w = group[((at + (forward ? step : -step)) % n + n) % n];
    // Disabled, hidden and NoFocus widgets are passed over, and the search ends after one full
    // round.
    if (w->isEnabled() && w->isVisibleTo(parent) && w->focusPolicy() != Qt::NoFocus) return w;
  }
  return nullptr;
}

bool TAMRadioButton::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    auto* se = static_cast<QShortcutEvent*>(e);
    // Only this button's own mnemonic is handled here. Other shortcut events go to QWidget.
    if (se->shortcutId() == FShortcutId && FShortcutId) {
      if (isEnabled() && isVisible()) Click();
      return true;
    }
  }
  return QWidget::event(e);
}

void TAMRadioButton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const QRect client = rect();
  // Without a host there is no glyph strip, so the caption is drawn centred in a frame.
  if (!FHost) {
    canvas.fillRect(client, FColor);
    canvas.setFont(font());
    canvas.setPen(isEnabled() ? palette().color(QPalette::WindowText) : HmColor::ColorFromBgr(HmColor::clGray));
    canvas.drawText(client, Qt::AlignCenter, FCaption);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(client.adjusted(0, 0, -1, -1));
    return;
  }
  const int gw = FHost->CellWidth();
  const QImage& strip = FHost->Glyph();
  const int gh = strip.height();
  QRect glyphRect = FAlignment == taLeftJustifyLR ? QRect(1, 0, gw, gh) : QRect(client.width() - gw - 1, 0, gw, gh);

  // The buffer is reallocated only when the size changes.
  if (FBuffer.size() != size()) FBuffer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  FBuffer.fill(FColor);
  QPainter p(&FBuffer);
  const int cell = GlyphCell();
  // A cell index past the strip's end draws no glyph.
  if (gw > 0 && (cell + 1) * gw <= strip.width()) {
    QImage glyph = strip.copy(cell * gw, 0, gw, gh).convertToFormat(QImage::Format_ARGB32);
    // The strip's transparent colour shows the button's background.
    const QColor t = HmColor::ColorFromBgr(FHost->TransparentColor());
    if (t.isValid())
      for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
          if ((glyph.pixel(x, y) & 0xFFFFFF) == (t.rgb() & 0xFFFFFF)) glyph.setPixel(x, y, FColor.rgb());
    p.drawImage(glyphRect.topLeft(), glyph);
  }

  const TFontPA& look = FMouseInside ? FHost->FontActive() : FHost->FontInactive();
  QFont f = font();
  f.setBold(look.Style() & fsBold);
  f.setItalic(look.Style() & fsItalic);
  f.setUnderline(look.Style() & fsUnderline);
  f.setStrikeOut(look.Style() & fsStrikeOut);
  p.setFont(f);
  QColor pen = HmColor::ColorFromBgr(isEnabled() ? look.Color() : HmColor::clGray);
  p.setPen(pen.isValid() ? pen : QColor(Qt::black));

  const int m = FHost->Margin();
  // The text starts 9 px down, beside the glyph, on the side opposite it.
  QRect textRect = FAlignment == taLeftJustifyLR ? QRect(QPoint(m + gw, 9), QPoint(client.width() - 1, client.height() - 1))
                                                 : QRect(QPoint(1, 9), QPoint(client.width() - (m + gw), client.height() - 1));
  const QFontMetrics fm(f);
  // A caption taller than the room below the top line is centred instead of
  // being cut off at the bottom.
  if (textRect.top() + fm.height() > client.height())
    textRect.moveTop(std::max(0, (client.height() - fm.height()) / 2));
  QString text = FCaption;
  text.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
  // Tabs become eight spaces and the mnemonic's & is removed before eliding to the rectangle's
  // width.
  const QString shown = fm.elidedText(QString(text).remove(QLatin1Char('&')), Qt::ElideRight, std::max(0, textRect.width()));
  QRect measured = fm.boundingRect(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);

  if (FFocusEntered) {
    // The dotted frame surrounds the measured text, not the whole button.
    QRect frame = measured.adjusted(-4, -2, 4, 2).adjusted(-2, -1, 1, 1);
    QPen dotted(pen.isValid() ? pen : QColor(Qt::black));
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
  }
  p.end();
  canvas.drawImage(0, 0, FBuffer);
}

void TAMRadioButton::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  // Focusing first lets focusInEvent do the click for a press that brings focus.
  setFocus(Qt::MouseFocusReason);
  FMousePressed = true;
  update();
  QWidget::mousePressEvent(e);
}

void TAMRadioButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  const bool wasPressed = FMousePressed;
  FMousePressed = false;
  update();
  QWidget::mouseReleaseEvent(e);
  // A click needs a left-button release inside the button after a press on it.
  if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
}

void TAMRadioButton::mouseMoveEvent(QMouseEvent* e) {
  // This sets hover back after the button was disabled and re-enabled under a resting pointer,
  // since enterEvent set nothing while it was disabled.
  if (!FMouseInside && rect().contains(e->position().toPoint()) && isEnabled()) {
    FMouseInside = true;
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void TAMRadioButton::MouseCrossed(bool inside, const std::function<void()>& notify) {
  if (isEnabled()) {
    FMouseInside = inside;
    update();
  }
  // The callback runs even when disabled, which leaves the hover state alone.
  if (notify) notify();
}

void TAMRadioButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  MouseCrossed(true, OnMouseEnter);
}

void TAMRadioButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  MouseCrossed(false, OnMouseLeave);
}

void TAMRadioButton::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      const bool forward = e->key() == Qt::Key_Right || e->key() == Qt::Key_Down;
      // Moving focus checks the neighbour through its own focusInEvent.
      if (QWidget* next = NeighbourInGroup(this, forward)) next->setFocus(Qt::OtherFocusReason);
      e->accept();
      return;
    }
    default:
      QWidget::keyPressEvent(e);
  }
}

void TAMRadioButton::keyReleaseEvent(QKeyEvent* e) {
  // Space acts on release and ignores auto-repeat.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    Click();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

void TAMRadioButton::focusInEvent(QFocusEvent* e) {
  if (!isEnabled()) return;
  QWidget::focusInEvent(e);
  if (OnEnter) OnEnter();
  // Click runs before FFocusEntered is set, or it would return at once.
  Click();
  FFocusEntered = true;
  SetChecked(true);
  update();
}

void TAMRadioButton::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (OnExit) OnExit();
  // Clearing this lets the next mouse press click again.
  FFocusEntered = false;
  update();
}

void TAMRadioButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    // Disabling drops the hover state, so GlyphCell and the font do not show hover.
    if (!isEnabled()) FMouseInside = false;
    update();
  }
}
