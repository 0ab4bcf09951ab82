#include "data/LanguageTexts.h"

#include <QHash>

namespace {
QHash<int, QString>& Texts() {
  static QHash<int, QString> texts;
  return texts;
}
}  // namespace

QString LanguageText(int number) { return Texts().value(number); }

void SetLanguageText(int number, const QString& text) { Texts().insert(number, text); }

void ClearLanguageTexts() { Texts().clear(); }
