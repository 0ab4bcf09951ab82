// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/LocaleDates.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <optional>

// These are English defaults, Sunday first, which stay in use until FillLocaleNames replaces them
// with the current locale's names.
QStringList LocaleShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
QStringList LocaleDayLetters = {"S", "M", "T", "W", "T", "F", "S"};
QStringList LocaleMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
int LocaleFirstWeekday = 1;

namespace {
// This is the number of seconds from 1970-01-01 UTC to 2001-01-01 UTC. Adding it turns an absolute
// time into Unix seconds, and subtracting it turns Unix seconds back.
constexpr double kAbsoluteToUnix = 978307200.0;
// Day 0 of TDateTime. EncodeDateTime counts days from here with QDate::daysTo, so 1900-01-01
// encodes as 2.
const QDate kDayZero(1899, 12, 30);
// 0001-01-01 00:00 and 10000-01-01 00:00 as day counts.
constexpr double kFirstDay = -693594.0;
constexpr double kPastLastDay = 2958466.0;

// A locale set by SetCurrentDateLocale overrides the system locale until ResetCurrentDateLocale
// empties this optional.
std::optional<QLocale>& TestLocale() {
  static std::optional<QLocale> locale;
  return locale;
}

QString DateFormat(const QLocale& l, int style) {
  switch (style) {
    case dsShort: return l.dateFormat(QLocale::ShortFormat);
    case dsMedium: {
      // The short form with the full year and the month's short name.
      QString f = l.dateFormat(QLocale::ShortFormat);
      // Without "yyyy", the "yy" is widened and a lone "M" becomes "MMM". For example, "d/M/yy"
      // becomes "d/M/yyyy" and then "d/MMM/yyyy".
      if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
      if (!f.contains(QLatin1String("MMM"))) {
        if (f.contains(QLatin1String("MM"))) f.replace(QLatin1String("MM"), QLatin1String("MMM"));
        else f.replace(QLatin1String("M"), QLatin1String("MMM"));
      }
      return f;
    }
    case dsLong:
    case dsFull: return l.dateFormat(QLocale::LongFormat);
    default: return {};
  }
}

QString TimeFormat(const QLocale& l, int style) {
  switch (style) {
    case dsShort: return l.timeFormat(QLocale::ShortFormat);
    case dsMedium: {
      // With seconds, without the time zone.
      QString f = l.timeFormat(QLocale::LongFormat);
      // Every 't' is removed, which takes out the zone placeholder, and trimming drops the space
      // it leaves at either end.
      f.remove(QLatin1Char('t'));
      return f.trimmed();
    }
    case dsLong:
    case dsFull: return l.timeFormat(QLocale::LongFormat);
    default: return {};
  }
}

QString JoinFormats(const QString& date, const QString& time) {
  // A dsNone style gives an empty format, so the result is just the other part, with no stray
  // space.
  if (date.isEmpty()) return time;
  if (time.isEmpty()) return date;
  return date + QLatin1Char(' ') + time;
}

// The date-time cut to whole seconds.
QDateTime WholeSeconds(TDateTime value) {
  QDateTime dt = QDateTimeFromDateTime(value);
  const QTime t = dt.time();
  // Rebuilding the time without milliseconds truncates rather than rounds: 12:00:59.999 becomes
  // 12:00:59.
  dt.setTime(QTime(t.hour(), t.minute(), t.second()));
  return dt;
}

[[noreturn]] void RaiseConvertError(const QString& text) {
  throw TConvertError((text + QStringLiteral(" is not a valid date and time.")).toStdString());
}
}  // namespace

QLocale CurrentDateLocale() { return TestLocale() ? *TestLocale() : QLocale::system(); }

void SetCurrentDateLocale(const QLocale& locale) { TestLocale() = locale; }

void ResetCurrentDateLocale() { TestLocale().reset(); }

void FillLocaleNames() {
  const QLocale l = CurrentDateLocale();
  LocaleShortDayNames.clear();
  LocaleDayLetters.clear();
  for (int i = 0; i < 7; ++i) {
    // Index 0 is Sunday in LocaleShortDayNames, which is Qt's day 7.
    const int qtDay = i == 0 ? 7 : i;  // Qt counts Monday 1 .. Sunday 7
    const QString name = l.dayName(qtDay, QLocale::ShortFormat);
    LocaleShortDayNames << name;
    // One whole character, which may be two UTF-16 units.
    const int len = name.size() > 1 && name[0].isHighSurrogate() ? 2 : 1;
    LocaleDayLetters << name.left(len);
  }
  LocaleMonthNames.clear();
  for (int m = 1; m <= 12; ++m) LocaleMonthNames << l.standaloneMonthName(m, QLocale::LongFormat);
  // Qt::DayOfWeek numbers Monday 1 to Sunday 7, the same range LocaleFirstWeekday keeps.
  LocaleFirstWeekday = static_cast<int>(l.firstDayOfWeek());
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  // The day count is negative for dates before 1899-12-30.
  const double days = static_cast<double>(kDayZero.daysTo(QDate(year, month, day)));
  const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) /
                      86400000.0;
  // Before the day zero the fraction still counts forward from midnight.
  return days >= 0 ? days + frac : days - frac;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond) {
  // A day count outside the years 1 to 9999 (or no number at all) comes only
  // from a damaged file: it reads as the day zero rather than reaching the
  // conversions below, which it would overflow.
  if (!(value > kFirstDay && value < kPastLastDay)) value = 0;
  double whole = std::trunc(value);
  // The fraction is taken without its sign, so negative values decode with their time counting
  // forward from midnight, as EncodeDateTime built them.
  long long ms = std::llround(std::fabs(value - whole) * 86400000.0);
  // Rounding can reach a full day. For example, 0.99999999999 rounds to 86400000 ms, which carries
  // into day 1 at 00:00; for negative values the carry goes away from zero.
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += value < 0 ? -1 : 1;
  }
  const QDate d = kDayZero.addDays(static_cast<qint64>(whole));
  year = d.year();
  month = d.month();
  day = d.day();
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

QDateTime QDateTimeFromDateTime(TDateTime value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TDateTime DateTimeFromQDateTime(const QDateTime& value) {
  // TDateTime counts local days, so the value is moved to local time before it is split.
  const QDateTime local = value.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime NowDateTime() { return DateTimeFromQDateTime(QDateTime::currentDateTime()); }

TDateTime CFAbsoluteTimeToDateTime(double absoluteTime) {
  // Absolute seconds plus the offset give Unix seconds; fractions of a second are cut towards
  // zero.
  const qint64 unix = static_cast<qint64>(std::trunc(absoluteTime + kAbsoluteToUnix));
  return DateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(unix));
}

double DateTimeToCFAbsoluteTime(TDateTime value) {
  // The QDateTime built from the day count is in local time, so toSecsSinceEpoch applies the local
  // offset before the shift back to absolute time.
  return static_cast<double>(WholeSeconds(value).toSecsSinceEpoch()) - kAbsoluteToUnix;
}

QString FormatLocaleDateTime(int dateStyle, int timeStyle, TDateTime value) {
  const QLocale l = CurrentDateLocale();
  return l.toString(WholeSeconds(value),
                    JoinFormats(DateFormat(l, dateStyle), TimeFormat(l, timeStyle)));
}

QString LocaleDateToStr(TDateTime value) { return FormatLocaleDateTime(dsShort, dsNone, value); }
QString LocaleTimeToStr(TDateTime value) { return FormatLocaleDateTime(dsNone, dsShort, value); }
QString LocaleDateTimeToStr(TDateTime value) {
  return FormatLocaleDateTime(dsMedium, dsShort, value);
}

bool TryLocaleStrToDateTime(TDateTime& value, const QString& text, int dateStyle, int timeStyle) {
  const QLocale l = CurrentDateLocale();
  const QString df = DateFormat(l, dateStyle), tf = TimeFormat(l, timeStyle);
  const QString t = text.trimmed();
  // With both styles dsNone there is no format to parse against, so the text is refused.
  if (df.isEmpty() && tf.isEmpty()) return false;
  if (df.isEmpty()) {
    const QTime time = l.toTime(t, tf);
    if (!time.isValid()) return false;
    // Only the time of day is parsed, so the day part is 0 and seconds are cut. For example, 18:00
    // gives 64800 / 86400 = 0.75.
    value = (time.msecsSinceStartOfDay() / 1000) / 86400.0;
    return true;
  }
  QDateTime dt;
  if (tf.isEmpty()) {
    const QDate d = l.toDate(t, df);
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  } else {
    dt = l.toDateTime(t, JoinFormats(df, tf));
  }
  if (!dt.isValid()) return false;
  // Two-digit years read as 1900..1999 by Qt; the short form means this era.
  if (!df.contains(QLatin1String("yyyy")) && dt.date().year() < 1950)
    dt = dt.addYears(100);
  // The result goes through absolute seconds, so milliseconds are dropped and the value comes back
  // as local time.
  value = CFAbsoluteTimeToDateTime(static_cast<double>(dt.toSecsSinceEpoch()) - kAbsoluteToUnix);
  return true;
}

TDateTime LocaleStrToDateTime(const QString& text) {
  TDateTime v = 0;
  // On failure the exception text names the input, for example "abc is not a valid date and time."
  if (!TryLocaleStrToDateTime(v, text, dsShort, dsShort)) RaiseConvertError(text);
  return v;
}

TDateTime LocaleStrToDate(const QString& text) {
  TDateTime v = 0;
  if (!TryLocaleStrToDateTime(v, text, dsShort, dsNone)) RaiseConvertError(text);
  return v;
}

TDateTime LocaleStrToTime(const QString& text) {
  TDateTime v = 0;
  if (!TryLocaleStrToDateTime(v, text, dsNone, dsShort)) RaiseConvertError(text);
  return v;
}
