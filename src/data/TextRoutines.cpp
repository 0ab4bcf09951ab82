// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/TextRoutines.h"

#include "data/LanguageTexts.h"

#include <QFontMetrics>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <vector>

int IntMax(int a, int b) { return a > b ? a : b; }
int IntMin(int a, int b) { return a < b ? a : b; }

// Example: 7 gives "07", 12 gives "12"; values of 100 and above are printed in full.
QString TwoDigits(uint16_t n) {
  return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

// Takes the characters after the hour letters up to the minute letter or a quote: "HH:mm" gives
// ":", "H.mm" gives "."; with no hour field or nothing in between, ":" is used.
QString LocaleTimeSeparator() {
  const QString f = QLocale().timeFormat(QLocale::ShortFormat);
  const int h = f.indexOf(QRegularExpression(QStringLiteral("[hH]")));
  if (h >= 0) {
    int i = h;
    while (i < f.size() && (f[i] == 'h' || f[i] == 'H')) ++i;
    QString sep;
    while (i < f.size() && f[i] != 'm' && f[i] != '\'') sep += f[i++];
    if (!sep.isEmpty()) return sep;
  }
  return QStringLiteral(":");
}

// span is in days, negative spans print as their size. Example: 1.25 days gives 108000000 ms, so h
// = 30, m = 0, s = 0, printed "30:00" or "30:00:00".
QString FormatDuration(bool showSeconds, bool shortForm, double span) {
  // Whole days count into the hours: a 30-hour total reads 30:00:00.
  double days = std::fabs(span);
  if (!(days < 1.0e6)) days = days > 0 ? 1.0e6 : 0;  // damaged spans (NaN, huge) stay printable
  // Rounding to whole milliseconds before splitting lets a span a hair under a full second count
  // as that second.
  const long long ms = std::llround(days * 86400000.0);
  const long long h = ms / 3600000;
  const int m = static_cast<int>(ms / 60000 % 60);
  const int s = static_cast<int>(ms / 1000 % 60);
  if (shortForm && h == 0 && m == 0) {
    bool ok = true;
    const QString text = FormatChecked(LanguageText(4528), {s}, &ok);
    return ok ? text : QStringLiteral("??");
  }
  const QString sep = LocaleTimeSeparator();
  QString r = QString::number(h) + sep + TwoDigits(static_cast<uint16_t>(m));
  if (showSeconds) r += sep + TwoDigits(static_cast<uint16_t>(s));
  return r;
}

// Drops one character at a time and appends "..." plus the closing quote until measure fits; when
// nothing fits the result is "..." plus the quote, which may still be wider than width.
QString FitTextToWidth(const QString& text, const std::function<int(const QString&)>& measure,
                       int width, bool quoted) {
  const QString quote = quoted ? QStringLiteral("\"") : QString();
  QString r = text + quote;
  int n = static_cast<int>(text.size());
  while (n > 0 && measure(r) >= width) {
    --n;
    // Never cut between the two halves of a character outside the BMP.
    if (n > 0 && text[n - 1].isHighSurrogate()) --n;
    r = text.left(n) + QStringLiteral("...") + quote;
  }
  return r;
}

QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width, bool quoted) {
  return FitTextToWidth(
      text, [&](const QString& s) { return metrics.horizontalAdvance(s); }, width, quoted);
}

// Specifiers have the form %[index:][-][width][.precision]type. Any unknown type, missing argument
// or wrong argument kind sets ok to false and returns only the text before that specifier.
QString FormatChecked(const QString& format, std::initializer_list<TFormatArg> args, bool* ok) {
  const std::vector<TFormatArg> a(args);
  QString out;
  size_t next = 0;
  bool good = true;
  int i = 0;
  const int n = static_cast<int>(format.size());
  while (i < n) {
    const QChar c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    int j = i + 1;
    auto number = [&](int& value) {
      bool any = false;
      value = 0;
      while (j < n && format[j].isDigit()) {
        value = value * 10 + format[j].digitValue();
        // Numbers are capped at 1000, so a long digit run neither overflows nor asks for huge
        // padding.
        if (value > 1000) value = 1000;
        ++j;
        any = true;
      }
      return any;
    };
    int index = -1, width = 0, precision = -1, v = 0;
    const int save = j;
    // Digits count as an index only when a colon follows: "%1:s" takes argument 1, while in "%5d"
    // the digits are rewound and read as the width.
    if (number(v) && j < n && format[j] == ':') {
      index = v;
      ++j;
    } else {
      j = save;
    }
    bool left = false;
    if (j < n && format[j] == '-') {
      left = true;
      ++j;
    }
    number(width);
    if (j < n && format[j] == '.') {
      ++j;
      number(precision);
    }
    if (j >= n) {
      good = false;
      break;
    }
    const QChar type = format[j].toLower();
    const size_t k = index >= 0 ? static_cast<size_t>(index) : next;
    if (k >= a.size()) {
      good = false;
      break;
    }
    // Later specifiers without an index continue from here: "%1:s %s" uses arguments 1 then 2.
    next = k + 1;
    const TFormatArg& arg = a[k];
    QString piece;
    if (type == 'd' || type == 'u' || type == 'x') {
      if (arg.Kind != TFormatArg::TKind::Int) {
        good = false;
        break;
      }
      piece = type == 'x' ? QString::number(arg.Int, 16).toUpper() : QString::number(arg.Int);
      // Zeros go after the sign: -5 with ".3" gives "-005".
      if (precision > 0 && piece.size() < precision) {
        const bool neg = piece.startsWith('-');
        if (neg) piece.remove(0, 1);
        piece = QString(precision - piece.size(), '0') + piece;
        if (neg) piece.prepend('-');
      }
    } else if (type == 's') {
      if (arg.Kind != TFormatArg::TKind::Text) {
        good = false;
        break;
      }
      piece = precision >= 0 ? arg.Text.left(precision) : arg.Text;
    } else if (type == 'f' || type == 'n' || type == 'g' || type == 'e') {
      if (arg.Kind == TFormatArg::TKind::Text) {
        good = false;
        break;
      }
      const double value = arg.Kind == TFormatArg::TKind::Int ? double(arg.Int) : arg.Float;
      // 'n' prints as 'f' with no grouping; the default precision is 15 for 'g' and 2 otherwise,
      // so "%f" of 3 gives "3.00".
      const char f = type == 'n' ? 'f' : static_cast<char>(type.toLatin1());
      piece = QString::number(value, f, precision >= 0 ? precision : (f == 'g' ? 15 : 2));
    } else {
      good = false;
      break;
    }
    // Width only pads with spaces, right-aligned unless '-' was given, and never cuts a longer
    // piece.
    if (piece.size() < width)
      piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
    out += piece;
    i = j + 1;
  }
  if (ok) *ok = good;
  return out;
}
