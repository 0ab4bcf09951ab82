// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as a user reads them. Qt writes a key of the numeric keypad as
// "Num+6", which reads like two keys pressed together; menus and help say
// "Num 6" instead. Every other key keeps Qt's native text.
#pragma once

#include <QKeySequence>
#include <QString>

class QMenu;
class QPushButton;
class QStyle;
class QWidget;

// The native text of Key with each keypad key written "Num 6".
QString ReadableKeyText(const QKeySequence& key);
// The same change on a text that already holds native key names.
QString ReadableKeyText(QString nativeText);

// A style for menus that writes their shortcut column with ReadableKeyText
// and leaves everything else to the application's style. One instance for
// the program; GiveReadableKeys sets it on a menu.
QStyle& ReadableKeysMenuStyle();
void GiveReadableKeys(QMenu* menu);

// A push button whose mnemonic letter ("&A") is underlined a little below
// the letter's own lowest point, so that the key shows on every letter alike
// (the font's underline runs through the feet of a large bold "A").
QPushButton* NewKeyLetterButton(const QString& caption, QWidget* parent);
// The caption as shown, without its mnemonic mark ("&&" stays one "&"), and
// the index of the mnemonic letter in it (-1 for none).
QString ShownCaption(const QString& caption, int* letter);
