// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as a user reads them. Qt writes a key of the numeric keypad as
// "Num+6", which reads like two keys pressed together; menus and help say
// "Num 6" instead. Every other key keeps Qt's native text.
#pragma once

#include <QKeySequence>
#include <QString>

class QMenu;
class QStyle;

// The native text of Key with each keypad key written "Num 6".
QString ReadableKeyText(const QKeySequence& key);
// The same change on a text that already holds native key names.
QString ReadableKeyText(QString nativeText);

// A style for menus that writes their shortcut column with ReadableKeyText
// and leaves everything else to the application's style. One instance for
// the program; GiveReadableKeys sets it on a menu.
QStyle& ReadableKeysMenuStyle();
void GiveReadableKeys(QMenu* menu);
