// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/hlSkinButton.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <stdexcept>

#include "theory/PictureRegistry.h"
#include "ui/StoreIfNew.h"
#include "ui/UiColors.h"

// Builds the button with no source, so it starts at 80x30 and paints all white. The transparent
// colour starts at clNone, so no pixel counts as outside the button.
ThlSkinButton::ThlSkinButton(QWidget* parent)
    : QWidget(parent), FTransparentColor(HmColor::clNone) {
  // paintEvent fills the whole rectangle before drawing anything, so Qt need not clear the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking delivers moves with no button held, which is how the over look and OnMouseEnter get
  // triggered.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FCaptionColors.OnChange = [this] { update(); };
  RebuildSource();
}

ThlSkinButton::~ThlSkinButton() = default;

void ThlSkinButton::ClearSources() {
  FPicture = QImage();
  FImage = QImage();
  FImageList.clear();
}

void ThlSkinButton::SetPicture(const QImage& picture) {
  ClearSources();
  FPicture = picture;
  FTransparentColor = HmColor::clNone;
  RebuildSource();
}

void ThlSkinButton::SetPictureName(const QString& name) { SetPicture(Pictures::Get(name)); }

void ThlSkinButton::SetImage(const QImage& image) {
  ClearSources();
  FImage = image;
  FTransparentColor = HmColor::clNone;
  RebuildSource();
}

void ThlSkinButton::SetImageList(const QString& name, QSize itemSize) {
  ClearSources();
  FImageList = name;
  FImageListItemSize = itemSize;
  FTransparentColor = HmColor::clNone;
  FImageListIndex = 0;
  RebuildSource();
}

void ThlSkinButton::SetImageListIndex(uint32_t index) {
  if (StoreIfNew(FImageListIndex, index)) RebuildSource();
}

// FPicture is kept. RebuildSource then falls back to a picture if one is set; otherwise the holder
// stays clear and the button returns to 80x30.
void ThlSkinButton::SourceRemoved() {
  FHolder.Clear();
  FImage = QImage();
  FImageList.clear();
  RebuildSource();
}

void ThlSkinButton::SetSwitchMode(ThlSwitchMode mode) {
  FSwitchMode = mode;
  RebuildSource();
}

void ThlSkinButton::SetTransparentColor(uint32_t color) {
  if (StoreIfNew(FTransparentColor, color)) RebuildSource();
}

// Precedence is image control, then picture, then image-list item, though the setters keep only
// one at a time. The button is sized to one cell of the strip. Example: a 280-pixel strip gives 70
// wide in standard mode (four cells) and 40 wide as a toggle (seven cells).
void ThlSkinButton::RebuildSource() {
  if (!FImage.isNull()) {
    FHolder.Assign(ThlSkinButtonImage::FromImage, FImage);
  } else if (!FPicture.isNull()) {
    FHolder.Assign(ThlSkinButtonImage::FromPicture, FPicture);
  } else if (!FImageList.isEmpty()) {
    QImage item;
    try {
      item = Pictures::ListItem(FImageList, int(FImageListIndex), FImageListItemSize);
    } catch (const std::out_of_range&) {
      // An index past the list shows an item-sized blank button rather than
      // reading outside the strip.
      item = QImage(FImageListItemSize, QImage::Format_ARGB32);
      item.fill(Qt::white);
    }
    FHolder.Assign(ThlSkinButtonImage::FromImageList, item);
  } else {
    FHolder.Clear();
  }
  FResizing = true;
  if (FHolder.Empty()) {
    // The fixed size for a button with no graphic.
    resize(80, 30);
  } else {
    const int w = FHolder.Width();
    resize(FSwitchMode == smToggle ? w / 7 : w / 4, FHolder.Height());
  }
  FResizing = false;
  update();
}

void ThlSkinButton::SetChecked(bool value) {
  if (StoreIfNew(FChecked, value)) update();
}

void ThlSkinButton::SetCaption(const QString& caption) {
  if (StoreIfNew(FCaption, caption)) update();
}

void ThlSkinButton::SetCaptionAlignment(ThlAlignment value) {
  if (StoreIfNew(FCaptionAlignment, value)) update();
}

void ThlSkinButton::SetCaptionHorzOffset(int value) {
  if (StoreIfNew(FCaptionHorzOffset, value)) update();
}

// Each setter may already repaint through OnChange. OnChange is reassigned afterwards so later
// colour edits repaint this button, followed by one final repaint.
void ThlSkinButton::SetCaptionColors(const ThlCaptionColors& colors) {
  FCaptionColors.SetUp(colors.Up());
  FCaptionColors.SetDown(colors.Down());
  FCaptionColors.SetDisabled(colors.Disabled());
  FCaptionColors.SetOver(colors.Over());
  FCaptionColors.OnChange = [this] { update(); };
  update();
}

void ThlSkinButton::SetTabStop(bool value) {
  FTabStop = value;
  // With ClickFocus a click still focuses the button, but Tab skips it.
  setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void ThlSkinButton::SetAction(QAction* action) {
  // Only this action's connections to this button are dropped. FAction is a QPointer, so a deleted
  // action reads as null here.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = action;
  if (!action) return;
  connect(action, &QAction::changed, this, [this] { ActionChanged(); });
  // Copies the action's current state at once rather than waiting for its first change signal.
  ActionChanged();
}

void ThlSkinButton::ActionChanged() {
  if (!FAction) return;
  setEnabled(FAction->isEnabled());
  SetCaption(FAction->text());
  setToolTip(FAction->toolTip());
  if (FAction->isCheckable()) SetChecked(FAction->isChecked());
}

void ThlSkinButton::Click() {
  if (OnClick) OnClick();
  // OnClick may disable the button, so the action fires only if the button is still enabled
  // afterwards.
  if (FAction && isEnabled()) FAction->trigger();
  if (isEnabled()) update();
}

// Disabled overrides every other look, and hovering a transparent pixel shows the up cell. Toggle
// cells are: checked up, unchecked up, checked down, unchecked down, checked over, unchecked over,
// disabled.
int ThlSkinButton::CellOffset() const {
  const int w = FHolder.Width();
  uint8_t state = FState;
  if (!isEnabled()) state = stDisabled;
  else if (FOverTransparent) state = stUp;
  if (FSwitchMode == smStandard) {
    const int cell = w / 4;
    switch (state) {
      case stDown: return cell;
      case stOver: return 2 * cell;
      case stDisabled: return 3 * cell;
      default: return 0;
    }
  }
  const int cell = w / 7;
  if (state == stDisabled) return 6 * cell;
  if (FChecked) {
    switch (state) {
      // Down offsets use (k*w)/7 while the others use k*cell. For w=300 this gives 85 here against
      // 2*42=84.
      case stDown: return (2 * w) / 7;
      case stOver: return 4 * cell;
      default: return 0;
    }
  }
  switch (state) {
    case stDown: return (3 * w) / 7;
    case stOver: return 5 * cell;
    default: return cell;
  }
}

void ThlSkinButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (FHolder.Empty()) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  // Every pixel is painted: the cell first, on white where the strip is short.
  p.fillRect(rect(), Qt::white);
  const int offset = CellOffset();
  // The cell is copied from the strip at its offset (for every source kind,
  // so a toggle strip in an image control shows its own seven cells).
  p.drawImage(QPoint(0, 0), FHolder.Graphic(), QRect(offset, 0, width(), height()));

  // CaptionRect applies only when both sides are positive. Otherwise the caption and focus frame
  // use the whole button.
  const QRect r = (CaptionRect.width() > 0 && CaptionRect.height() > 0) ? CaptionRect : rect();
  if (!FCaption.isEmpty()) {
    uint32_t colour = FCaptionColors.Up();
    // Pressed uses Down even over a transparent pixel, but Over needs an opaque pixel.
    const uint8_t state = isEnabled() ? FState : uint8_t(stDisabled);
    if (state == stDown) colour = FCaptionColors.Down();
    else if (state == stDisabled) colour = FCaptionColors.Disabled();
    else if (state == stOver && !FOverTransparent) colour = FCaptionColors.Over();
    QColor c = HmColor::ColorFromBgr(colour);
    // A colour that does not convert to a valid QColor, such as clNone, falls back to black.
    p.setPen(c.isValid() ? c : QColor(Qt::black));
    p.setFont(font());
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(FCaption);
    // Centres the font's line height vertically; the text is drawn at its baseline, y plus ascent.
    int y = r.top() + (r.height() - fm.height()) / 2;
    int x = 0;
    switch (FCaptionAlignment) {
      case taLeftJustify: x = r.left() + FCaptionHorzOffset; break;
      case taRightJustify: x = r.left() + r.width() - tw - FCaptionHorzOffset; break;
      case taCenter: x = r.left() + (r.width() - tw) / 2 + FCaptionHorzOffset; break;
    }
    // The pressed caption shifts one pixel right and down.
    if (state == stDown) { ++x; ++y; }
    p.drawText(x, y + fm.ascent(), FCaption);
  }
  if (ShowFocusRect && hasFocus()) {
    const QRect fr = r.adjusted(FocusRectIndent, FocusRectIndent, -FocusRectIndent, -FocusRectIndent);
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the right and bottom edges of the frame inside fr.
    p.drawRect(fr.adjusted(0, 0, -1, -1));
  }
}

void ThlSkinButton::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  // A press on a transparent pixel sets no press, so its release neither toggles nor clicks.
  if (e->button() == Qt::LeftButton && !FOverTransparent) {
    FState = stDown;
    FPressed = true;
    // setFocus repaints through focusInEvent, so only an already focused button needs the
    // immediate repaint.
    if (hasFocus()) PaintNow();
    else setFocus(Qt::MouseFocusReason);
  }
  QWidget::mousePressEvent(e);
  update();
}

void ThlSkinButton::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (!isEnabled()) {
    QWidget::mouseMoveEvent(e);
    return;
  }
  if (!rect().contains(pos)) {
    // While the mouse is held the button keeps the pointer; leaving the
    // button then counts as a leave.
    if (FPressed && !FLeftWhilePressed) DoMouseLeave();
    QWidget::mouseMoveEvent(e);
    return;
  }
  // The transparency test exists only for an image-control source and reads FImage at the widget
  // position.
  if (!FImage.isNull()) {
    const QColor t = HmColor::ColorFromBgr(FTransparentColor);
    FOverTransparent = t.isValid() && FImage.valid(pos) && QColor(FImage.pixel(pos)).rgb() == t.rgb();
  }
  // Returning while still held restores the down look.
  if (FLeftWhilePressed) {
    FLeftWhilePressed = false;
    FState = stDown;
    PaintNow();
    if (OnMouseEnter) OnMouseEnter();
  } else if (FState != stOver && FState != stDown) {
    FState = stOver;
    PaintNow();
    if (OnMouseEnter) OnMouseEnter();
  } else {
    QWidget::mouseMoveEvent(e);
    update();
  }
}

void ThlSkinButton::DoMouseLeave() {
  if (!isEnabled()) return;
  FState = stUp;
  // Marking the excursion lets a return show down again and stops leaveEvent from repeating this.
  if (FPressed) FLeftWhilePressed = true;
  PaintNow();
  if (OnMouseLeave) OnMouseLeave();
  update();
}

void ThlSkinButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  if (e->button() == Qt::LeftButton) {
    const bool endedPress = FPressed;
    FState = stUp;
    // Only a release that ends a press on the button flips a toggle (a press
    // on a transparent pixel never pushed it).
    if (endedPress && FSwitchMode == smToggle) FChecked = !FChecked;
    FPressed = false;
    FLeftWhilePressed = false;
    PaintNow();
    if (endedPress && OnChange) OnChange();
    if (endedPress && rect().contains(e->position().toPoint())) Click();
  }
  QWidget::mouseReleaseEvent(e);
  update();
}

void ThlSkinButton::keyPressEvent(QKeyEvent* e) {
  // Space shows the down look without setting FPressed. It is ignored while a mouse press is
  // active, and repeated presses just repaint.
  if (e->key() == Qt::Key_Space && !FPressed && isEnabled()) {
    FState = stDown;
    PaintNow();
    return;
  }
  QWidget::keyPressEvent(e);
}

void ThlSkinButton::keyReleaseEvent(QKeyEvent* e) {
  // A held space repeats key releases on some desktops: only the real
  // release clicks.
  if (e->key() == Qt::Key_Space && !FPressed && isEnabled() && !e->isAutoRepeat()) {
    FState = stUp;
    if (FSwitchMode == smToggle) FChecked = !FChecked;
    PaintNow();
    Click();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

void ThlSkinButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  update();
}

void ThlSkinButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (FPressed && FLeftWhilePressed) return;  // already handled on the move out
  DoMouseLeave();
}

void ThlSkinButton::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  PaintNow();
}

void ThlSkinButton::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  // Dropping the press here means a mouse release after focus is lost neither flips nor clicks.
  FState = isEnabled() ? stUp : stDisabled;
  FPressed = false;
  FLeftWhilePressed = false;
  PaintNow();
}

void ThlSkinButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    FState = isEnabled() ? stUp : stDisabled;
    // Clears press tracking so the button starts from the up look when enabled again.
    if (!isEnabled()) {
      FPressed = false;
      FLeftWhilePressed = false;
      FOverTransparent = false;
    }
    update();
  } else if (e->type() == QEvent::FontChange) {
    update();
  }
}
