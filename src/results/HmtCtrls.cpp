// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/HmtCtrls.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>

// The field starts by showing today, and stored_ holds today too, so a first SetDate with today's
// value finds no change and calls no OnChange.
TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat(ShortDateFormat());
  setMinimumDate(QDate(1900, 1, 1));
  resize(186, std::max(21, sizeHint().height()));
  stored_ = NowDateTime();
  Show(stored_);
}

QString TDateTimePicker::ShortDateFormat() {
  QString f = CurrentDateLocale().dateFormat(QLocale::ShortFormat);
  // Two-digit years are ambiguous in a field that spans a century.
  static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
  f.replace(shortYear, QStringLiteral("yyyy"));
  if (!f.contains(QLatin1String("yyyy"))) f = QStringLiteral("yyyy-MM-dd");
  return f;
}

TDateTime TDateTimePicker::Date() const {
  const QDate d = date();
  return EncodeDateTime(d.year(), d.month(), d.day());
}

void TDateTimePicker::Show(TDateTime value) {
  const QDate d = QDateTimeFromDateTime(value).date();
  // Signals are blocked so that showing a written date does not emit dateChanged as if the user
  // had edited the field.
  const QSignalBlocker block(this);
  // An invalid date leaves the shown date as it was.
  if (d.isValid()) setDate(d);
}

void TDateTimePicker::SetDate(TDateTime value) {
  const bool changed = value != stored_;
  stored_ = value;
  Show(value);
  if (changed && OnChange) OnChange();
}
