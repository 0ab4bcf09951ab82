// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and times the way the user's locale writes them, the program's
// date-time values (TDateTime: local days since 1899-12-30 with the time as
// the fraction) and the absolute time (seconds since 2001-01-01 00:00 UTC).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

class QDateTime;
class QLocale;

using TDateTime = double;

// Raised by the conversions from text: "<text> is not a valid date and time."
class TConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Seven short weekday names and their first characters, Sunday first; the
// twelve month names; the first day of the week, 1 = Monday .. 7 = Sunday.
extern QStringList LocaleShortDayNames;
extern QStringList LocaleDayLetters;
extern QStringList LocaleMonthNames;
extern int LocaleFirstWeekday;

// Date and time styles: 0 none, 1 short, 2 medium, 3 long, 4 full.
enum : int { dsNone = 0, dsShort = 1, dsMedium = 2, dsLong = 3, dsFull = 4 };

// The locale used by these routines (the system's unless a test set one).
QLocale CurrentDateLocale();
void SetCurrentDateLocale(const QLocale& locale);
void ResetCurrentDateLocale();

// Fills the four locale values from the current locale.
void FillLocaleNames();

QString FormatLocaleDateTime(int dateStyle, int timeStyle, TDateTime value);
QString LocaleDateToStr(TDateTime value);
QString LocaleTimeToStr(TDateTime value);
QString LocaleDateTimeToStr(TDateTime value);
bool TryLocaleStrToDateTime(TDateTime& value, const QString& text, int dateStyle, int timeStyle);
TDateTime LocaleStrToDateTime(const QString& text);
TDateTime LocaleStrToDate(const QString& text);
TDateTime LocaleStrToTime(const QString& text);

// Absolute time <-> local date-time, in whole seconds.
TDateTime CFAbsoluteTimeToDateTime(double absoluteTime);
double DateTimeToCFAbsoluteTime(TDateTime value);

// Conversions of the day count (local time); milliseconds are kept. A day
// count outside the years 1 to 9999, infinite or not a number, decodes as the
// day zero (1899-12-30 00:00).
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int millisecond = 0);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);
TDateTime DateTimeFromQDateTime(const QDateTime& value);
QDateTime QDateTimeFromDateTime(TDateTime value);
// The current local date and time.
TDateTime NowDateTime();
