// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReadableKeys.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>
#include <QStylePainter>

#include <algorithm>

// Rewrites Qt's keypad key names so that "Num+6" reads "Num 6". It brings that to menus through a
// proxy style that replaces each menu item's text, shortcut included, both when measuring and when
// drawing. It also draws push buttons whose caption is painted without its mnemonic mark, followed
// by a separately placed underline under the mnemonic letter. ShownCaption strips the mark and
// gives that letter's index. ReadableKeysMenuStyle hands out a single style instance owned by the
// application.
QString ReadableKeyText(QString nativeText) {
  // "Num+6", "Ctrl+Num+6" and "Num+-" (the keypad's minus): the "+" after
  // Num joins no second key.
  static const QRegularExpression keypad(QStringLiteral("\\bNum\\+"));
  // The word boundary before Num leaves the earlier "+" alone, so "Ctrl+Num+6" becomes "Ctrl+Num
  // 6".
  return nativeText.replace(keypad, QStringLiteral("Num "));
}

QString ReadableKeyText(const QKeySequence& key) { return ReadableKeyText(key.toString(QKeySequence::NativeText)); }

namespace {

// A menu item's option with its shortcut column written readably.
QStyleOptionMenuItem Readable(const QStyleOptionMenuItem& item) {
  QStyleOptionMenuItem readable(item);
  readable.text = ReadableKeyText(readable.text);
  return readable;
}

class TReadableKeysStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Only menu items are rewritten; every other element, and any option that fails the cast, goes
    // to the base style unchanged.
    auto* item = element == CE_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
    if (!item) return QProxyStyle::drawControl(element, option, painter, widget);
    const QStyleOptionMenuItem readable = Readable(*item);
    QProxyStyle::drawControl(element, &readable, painter, widget);
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    // Sizing uses the same rewritten text as drawControl, so each item is measured for exactly the
    // text that is painted.
    auto* item = type == CT_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
    if (!item) return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QStyleOptionMenuItem readable = Readable(*item);
    return QProxyStyle::sizeFromContents(type, &readable, size, widget);
  }
};

class TKeyLetterButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The text is cleared so the style paints only the frame; the caption is drawn by hand below.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);  // bevel and focus, no label
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A checked or pressed button shifts its contents by the style's shift metrics, matching how
    // the style moves its own labels.
    if (option.state & (QStyle::State_On | QStyle::State_Sunken))
      area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                     style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    int letter = -1;
    const QString shown = ShownCaption(caption, &letter);
    const QFontMetrics fm(font());
    // Centres the shown text horizontally, with the baseline set so that the line's full height is
    // centred vertically.
    const int x = area.left() + (area.width() - fm.horizontalAdvance(shown)) / 2;
    const int baseline = area.top() + (area.height() - fm.height()) / 2 + fm.ascent();
    const QColor ink = option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    p.setPen(ink);
    p.drawText(QPoint(x, baseline), shown);
    // No underline is drawn when there is no mnemonic or when the style hides shortcut underlines.
    if (letter < 0 || !style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) return;
    const QString key = shown.mid(letter, 1);
    const int thickness = std::max(1, fm.lineWidth());
    // Below the letter with a gap of a line's thickness, never above where
    // the font puts its underline.
    const int top = baseline + std::max(fm.underlinePos(), fm.tightBoundingRect(key).bottom() + 1 + thickness);
    // The bar starts after the advance of the text before the letter and is as wide as the letter
    // itself.
    p.fillRect(QRect(x + fm.horizontalAdvance(shown.left(letter)), top, fm.horizontalAdvance(key), thickness), ink);
  }
};

}  // namespace

QString ShownCaption(const QString& caption, int* letter) {
  QString shown;
  int at = -1;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // A lone "&" at the very end has nothing after it and is kept as an ordinary character. For
    // example, "Save && &Quit" gives "Save & Quit" with letter 7.
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
      ++i;
      // Only the first mnemonic sets the index; any later marks are still stripped.
      if (caption[i] != QLatin1Char('&') && at < 0) at = int(shown.size());
    }
    shown += caption[i];
  }
  if (letter) *letter = at;
  return shown;
}

QPushButton* NewKeyLetterButton(const QString& caption, QWidget* parent) {
  return new TKeyLetterButton(caption, parent);
}

QStyle& ReadableKeysMenuStyle() {
  // Owned by the application, so it lives as long as any menu using it.
  static QPointer<QStyle> style;
  // The QPointer lets a new style be made if the previous one was deleted.
  if (!style) {
    style = new TReadableKeysStyle;
    style->setParent(qApp);
  }
  return *style;
}

void GiveReadableKeys(QMenu* menu) {
  // A null menu is ignored.
  if (menu) menu->setStyle(&ReadableKeysMenuStyle());
}
