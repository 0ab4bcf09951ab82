// SPDX-License-Identifier: GPL-3.0-or-later
// The program's date field: a date edit in the locale's short date format
// (always with a four-digit year) with a calendar to pick from. Date reads
// what the field shows, also a date the user typed; writing Date shows the
// written date and tells OnChange when it differs from the date written
// before.
#pragma once

#include <QDateEdit>

#include <functional>

#include "data/LocaleDates.h"

class TDateTimePicker : public QDateEdit {
 public:
  explicit TDateTimePicker(QWidget* parent = nullptr);

  // The shown date at midnight (a TDateTime).
  TDateTime Date() const;
  // Stores the value and shows its date. OnChange runs only when the value
  // differs from the stored one; an equal value still shows its date, so a
  // date typed meanwhile gives way to the one written.
  void SetDate(TDateTime value);
  // The value written last.
  TDateTime StoredDate() const { return stored_; }

  std::function<void()> OnChange;

  // The locale's short date format with the year in four digits.
  static QString ShortDateFormat();

 private:
  void Show(TDateTime value);
  TDateTime stored_ = 0;
};
