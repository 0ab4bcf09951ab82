// SPDX-License-Identifier: GPL-3.0-or-later
// Keypad keys read "Num 6" wherever the program shows a key: in the menus'
// shortcut column and in the hints of the control buttons.
#include <QImage>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <functional>

#include "ui/MainTestSupport.h"
#include "ui/ReadableKeys.h"

using namespace maintest;

namespace {

// Each case pairs a key sequence with the text ReadableKeyText must give. A keypad key reads "Num
// " plus its key, and "+" joins only the other modifiers, as in "Ctrl+Num 7". Keys without the
// keypad modifier keep their usual text, so Ctrl with Plus still reads "Ctrl++".
TEST(ReadableKeys, KeypadKeysLoseTheirPlusOtherKeysKeepTheirText) {
  const struct {
    QKeySequence Key;
    const char* Text;
  } cases[] = {
      {QKeySequence(Qt::KeypadModifier | Qt::Key_6), "Num 6"},
      {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), "Num -"},
      {QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk), "Num *"},
      {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_7), "Ctrl+Num 7"},
      {QKeySequence(Qt::ControlModifier | Qt::Key_F12), "Ctrl+F12"},
      {QKeySequence(Qt::ControlModifier | Qt::Key_Plus), "Ctrl++"},
      {QKeySequence(Qt::Key_Space), "Space"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableKeyText(c.Key), QString::fromLatin1(c.Text)) << c.Text;
}

// Draws one enabled, normal menu item, 260 by 24 pixels on white, with a 60-pixel shortcut column.
// Two pictures are only comparable if every setting here is the same for both calls.
QImage MenuItemPicture(QStyle& style, const QString& text) {
  QStyleOptionMenuItem o;
  o.rect = QRect(0, 0, 260, 24);
  o.text = text;
  o.menuItemType = QStyleOptionMenuItem::Normal;
  o.state = QStyle::State_Enabled;
  o.palette = QPalette(Qt::white);
  o.fontMetrics = QFontMetrics(o.font);
  o.reservedShortcutWidth = 60;
  QImage img(260, 24, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  style.drawControl(QStyle::CE_MenuItem, &o, &p, nullptr);
  return img;
}

// The text after the tab fills the shortcut column. The readable style drawing "Num+6" must give
// exactly the pixels its base style draws for "Num 6".
TEST(ReadableKeys, TheMenuStyleDrawsTheShortcutColumnReadably) {
  // The menu style is cast to a QProxyStyle so its base style, the style it draws through, can
  // draw the reference picture.
  QStyle& base = *static_cast<QProxyStyle&>(ReadableKeysMenuStyle()).baseStyle();
  const QImage drawn = MenuItemPicture(ReadableKeysMenuStyle(), "Whole note\tNum+6");
  EXPECT_EQ(drawn, MenuItemPicture(base, "Whole note\tNum 6"));
  // The two texts do draw apart, so the comparison above shows something.
  EXPECT_NE(MenuItemPicture(base, "Whole note\tNum+6"), MenuItemPicture(base, "Whole note\tNum 6"));
}

// Counts every menu reached from the menu bar, submenus included, and each one must use the
// readable style. Requiring more than 8 keeps a walk that finds nothing from passing. The main
// window's popup menu is checked the same way.
TEST_F(MainFixture, EveryMenuOfTheMainWindowShowsKeysReadably) {
  int menus = 0;
  // Declared as a std::function rather than a plain lambda so that it can call itself for
  // submenus.
  std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& items) {
    for (QAction* a : items)
      if (QMenu* m = a->menu()) {
        ++menus;
        EXPECT_EQ(m->style(), &ReadableKeysMenuStyle()) << m->objectName().toStdString();
        walk(m->actions());
      }
  };
  walk(Main().menuBar()->actions());
  EXPECT_GT(menus, 8);
  // The unique_ptr deletes the popup menu at the end, and the ASSERT stops the test before a null
  // menu is used.
  std::unique_ptr<QMenu> popup(static_cast<QMainWindow&>(Main()).createPopupMenu());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->style(), &ReadableKeysMenuStyle());
}

}  // namespace
