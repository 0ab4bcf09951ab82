// SPDX-License-Identifier: GPL-3.0-or-later
// ThlSkinButton: a push button drawn entirely from a picture strip. The strip
// holds one cell per look side by side (up, down, over, disabled; a toggle
// button has seven cells for its checked and unchecked looks) and the button
// is one cell wide. An optional caption is drawn over the cell in a colour per
// look. It works as a push button or a toggle, takes the keyboard focus
// (space presses it), can follow a QAction, and can treat one colour of its
// picture as outside the button.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;

enum ThlSwitchMode { smStandard, smToggle };
enum ThlAlignment { taLeftJustify, taRightJustify, taCenter };

// Caption colour per look (blue-green-red values, all black at creation).
// Every setter stores a changed value and calls OnChange.
class ThlCaptionColors {
 public:
  uint32_t Up() const { return FUp; }
  uint32_t Down() const { return FDown; }
  uint32_t Disabled() const { return FDisabled; }
  uint32_t Over() const { return FOver; }
  void SetUp(uint32_t c) { Set(FUp, c); }
  void SetDown(uint32_t c) { Set(FDown, c); }
  void SetDisabled(uint32_t c) { Set(FDisabled, c); }
  void SetOver(uint32_t c) { Set(FOver, c); }
  std::function<void()> OnChange;

 private:
  void Set(uint32_t& field, uint32_t c) {
    if (field == c) return;
    field = c;
    if (OnChange) OnChange();
  }
  uint32_t FUp = 0, FDown = 0, FDisabled = 0, FOver = 0;
};

// The picture source in use: a picture, an image control or an image list
// item (at most one).
class ThlSkinButtonImage {
 public:
  enum Kind { None, FromPicture, FromImage, FromImageList };
  void Clear() { FKind = None; FImage = QImage(); }
  void Assign(Kind kind, const QImage& image) { FKind = kind; FImage = image; }
  // An image list is never empty; the others are when they hold no graphic.
  bool Empty() const { return FKind == None || (FKind != FromImageList && FImage.isNull()); }
  int Width() const { return Empty() ? 0 : FImage.width(); }
  int Height() const { return Empty() ? 30 : FImage.height(); }
  const QImage& Graphic() const { return FImage; }

 private:
  Kind FKind = None;
  QImage FImage;
};

class ThlSkinButton : public QWidget {
 public:
  explicit ThlSkinButton(QWidget* parent = nullptr);
  ~ThlSkinButton() override;

  // Visual state.
  enum : uint8_t { stUp = 0, stDown = 1, stDisabled = 2, stOver = 3 };
  uint8_t State() const { return FState; }
  bool Pressed() const { return FPressed; }
  bool LeftWhilePressed() const { return FLeftWhilePressed; }
  bool OverTransparent() const { return FOverTransparent; }

  // Picture sources; the three exclude one another. Each setter resets
  // TransparentColor to clNone. The *Name forms look the picture up in the
  // picture registry (throwing EPictureMissing for an unknown name).
  void SetPicture(const QImage& picture);
  void SetPictureName(const QString& name);
  const QImage& Picture() const { return FPicture; }
  void SetImage(const QImage& image);  // an image control's picture
  const QImage& Image() const { return FImage; }
  bool HasImage() const { return !FImage.isNull(); }
  // An image list: the registry's strip Name of items of ItemSize each.
  void SetImageList(const QString& name, QSize itemSize);
  QString ImageList() const { return FImageList; }
  uint32_t ImageListIndex() const { return FImageListIndex; }
  void SetImageListIndex(uint32_t index);
  // The image control or image list went away: the button shows no source.
  void SourceRemoved();

  ThlSwitchMode SwitchMode() const { return FSwitchMode; }
  void SetSwitchMode(ThlSwitchMode mode);
  uint32_t TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(uint32_t color);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  ThlAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(ThlAlignment value);
  int CaptionHorzOffset() const { return FCaptionHorzOffset; }
  void SetCaptionHorzOffset(int value);
  ThlCaptionColors& CaptionColors() { return FCaptionColors; }
  void SetCaptionColors(const ThlCaptionColors& colors);
  QRect CaptionRect;  // set by the owner; used only with a positive size
  int FocusRectIndent = 4;
  bool ShowFocusRect = true;
  void SetTabStop(bool value);
  bool TabStop() const { return FTabStop; }

  // Follows the action's enabled state, text and (while linked) checked state;
  // a click triggers it.
  void SetAction(QAction* action);
  QAction* Action() const { return FAction; }

  // Cell offset into the strip for the current look.
  int CellOffset() const;
  // Runs the click: OnClick, then the action.
  void Click();

  std::function<void()> OnClick, OnChange, OnMouseEnter, OnMouseLeave;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void ClearSources();
  void RebuildSource();
  void DoMouseLeave();
  void PaintNow() { repaint(); }
  void ActionChanged();

  bool FOverTransparent = false;
  bool FResizing = false;
  bool FChecked = false;
  ThlAlignment FCaptionAlignment = taCenter;
  ThlCaptionColors FCaptionColors;
  int FCaptionHorzOffset = 0;
  QImage FImage;
  QString FImageList;
  QSize FImageListItemSize;
  uint32_t FImageListIndex = 0;
  QImage FPicture;
  ThlSwitchMode FSwitchMode = smStandard;
  uint32_t FTransparentColor;
  bool FPressed = false;
  bool FLeftWhilePressed = false;
  ThlSkinButtonImage FHolder;
  uint8_t FState = stUp;
  QString FCaption;
  bool FTabStop = true;
  QPointer<QAction> FAction;
};
