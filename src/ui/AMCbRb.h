// SPDX-License-Identifier: GPL-3.0-or-later
// TAMRadioButton: an owner-drawn radio button whose mark is a cell of a glyph
// strip shared by several buttons through a TAMCbRbHost; the host also gives
// the caption colour and style for the pointer-over and the normal look.
// Only the checked button of a group is a tab stop, focusing a button checks
// it (clicking once), and the arrow keys move through the group, wrapping.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class TAMCbRbHost;
class TAMRadioButton;

enum TAMFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TLeftRight { taLeftJustifyLR, taRightJustifyLR };

// A caption look: colour (blue-green-red) and font styles.
class TFontPA {
 public:
  explicit TFontPA(TAMCbRbHost* host, uint32_t color) : FHost(host), FColor(color) {}
  uint32_t Color() const { return FColor; }
  uint8_t Style() const { return FStyle; }
  void SetColor(uint32_t c);
  void SetStyle(uint8_t s);

 private:
  TAMCbRbHost* FHost;
  uint32_t FColor;
  uint8_t FStyle = 0;
};

class TAMCbRbHost : public QObject {
 public:
  explicit TAMCbRbHost(QObject* owner = nullptr);
  ~TAMCbRbHost() override;

  TFontPA& FontActive() { return FFontActive; }
  TFontPA& FontInactive() { return FFontInactive; }
  const QImage& Glyph() const { return FGlyph; }
  void SetGlyph(const QImage& strip);
  uint8_t Margin() const { return FMargin; }
  void SetMargin(uint8_t m);
  uint8_t NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(uint8_t n);
  uint32_t TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(uint32_t c);

  // Width of one glyph cell (0 for an empty strip or no cells).
  int CellWidth() const;
  // Repaints every button using this host.
  void Changed();

 private:
  friend class TAMRadioButton;
  TFontPA FFontActive;
  TFontPA FFontInactive;
  QImage FGlyph;
  uint8_t FMargin = 7;
  uint8_t FNumGlyphs = 4;
  uint32_t FTransparentColor = 0x008080;
  std::vector<TAMRadioButton*> FButtons;
};

class TAMRadioButton : public QWidget {
 public:
  explicit TAMRadioButton(QWidget* parent = nullptr);
  ~TAMRadioButton() override;

  TLeftRight Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRight a);
  TAMCbRbHost* Host() const { return FHost; }
  void SetHost(TAMCbRbHost* host);
  uint8_t Tab() const { return FTab; }
  void SetTab(uint8_t t);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  // Background colour (blue-green-red); default the window colour.
  void SetColor(uint32_t bgr);
  bool TabStop() const { return focusPolicy() == Qt::StrongFocus; }
  bool FocusEntered() const { return FFocusEntered; }
  bool MouseInside() const { return FMouseInside; }
  bool MousePressed() const { return FMousePressed; }

  // The glyph cell shown now.
  int GlyphCell() const;
  // A click: unless checked by the focus just now, OnClick and checked.
  void Click();
  // The next (Forward) or previous enabled, visible, focusable sibling of
  // From, wrapping; null when there is none.
  static QWidget* NeighbourInGroup(QWidget* from, bool forward);

  std::function<void()> OnClick, OnEnter, OnExit, OnMouseEnter, OnMouseLeave;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  friend class TAMCbRbHost;
  void HostGone() { FHost = nullptr; update(); }
  // The mouse came in or went out: the hover look (when enabled), then Notify.
  void MouseCrossed(bool inside, const std::function<void()>& notify);

  TLeftRight FAlignment = taLeftJustifyLR;
  TAMCbRbHost* FHost = nullptr;
  uint8_t FTab = 2;
  QImage FBuffer;
  bool FChecked = false;
  bool FFocusEntered = false;
  bool FMouseInside = false;
  bool FMousePressed = false;
  QString FCaption;
  int FShortcutId = 0;
  QColor FColor;
};
