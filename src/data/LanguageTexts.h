// SPDX-License-Identifier: GPL-3.0-or-later
// The numbered interface texts of the language file. The language loader
// fills them at start-up; every text is empty until then. Lower layers read
// them by number (for example 5032, the message that a file is in use).
#pragma once

#include <QString>

QString LanguageText(int number);
// The text of that number, or the given English text where none is loaded.
QString LanguageTextOr(int number, const char* fallback);
// A menu or button text as a title: without its "&" and trailing dots.
QString PlainCaption(QString text);
void SetLanguageText(int number, const QString& text);
void ClearLanguageTexts();
