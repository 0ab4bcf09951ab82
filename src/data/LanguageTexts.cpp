// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/LanguageTexts.h"

#include <QHash>

namespace {
// The table is a function-local static, so it exists from its first use, and every number reads as
// an empty text until SetLanguageText fills it.
QHash<int, QString>& Texts() {
  static QHash<int, QString> texts;
  return texts;
}
}  // namespace

QString LanguageText(int number) { return Texts().value(number); }

QString LanguageTextOr(int number, const char* fallback) {
  const QString t = LanguageText(number);
  // A text that is loaded but empty also gives the English fallback.
  return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

QString PlainCaption(QString text) {
  text.remove(QLatin1Char('&'));
  while (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

void SetLanguageText(int number, const QString& text) { Texts().insert(number, text); }

void ClearLanguageTexts() { Texts().clear(); }
