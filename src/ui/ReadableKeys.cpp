// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReadableKeys.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleOptionMenuItem>

QString ReadableKeyText(QString nativeText) {
  // "Num+6", "Ctrl+Num+6" and "Num+-" (the keypad's minus): the "+" after
  // Num joins no second key.
  static const QRegularExpression keypad(QStringLiteral("\\bNum\\+"));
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
    auto* item = element == CE_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
    if (!item) return QProxyStyle::drawControl(element, option, painter, widget);
    const QStyleOptionMenuItem readable = Readable(*item);
    QProxyStyle::drawControl(element, &readable, painter, widget);
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    auto* item = type == CT_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
    if (!item) return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QStyleOptionMenuItem readable = Readable(*item);
    return QProxyStyle::sizeFromContents(type, &readable, size, widget);
  }
};

}  // namespace

QStyle& ReadableKeysMenuStyle() {
  // Owned by the application, so it lives as long as any menu using it.
  static QPointer<QStyle> style;
  if (!style) {
    style = new TReadableKeysStyle;
    style->setParent(qApp);
  }
  return *style;
}

void GiveReadableKeys(QMenu* menu) {
  if (menu) menu->setStyle(&ReadableKeysMenuStyle());
}
