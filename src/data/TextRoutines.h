// SPDX-License-Identifier: GPL-3.0-or-later
// Small shared text, number and duration routines, and the checked
// formatter for format texts that come from language files.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

class QFontMetrics;

int IntMax(int a, int b);
int IntMin(int a, int b);
// "07", "00", "123".
QString TwoDigits(uint16_t n);

// The time part of span (days; whole days dropped) as hours, the locale's
// time separator and two-digit minutes (and seconds when showSeconds). With
// shortForm and no hours or minutes: language text 4528 formatted with the
// seconds. "??" when that text does not take an integer.
QString FormatDuration(bool showSeconds, bool shortForm, double span);
// The locale's time separator (":" when the locale gives none).
QString LocaleTimeSeparator();

// Shortens text with "..." (and a closing quote when quoted) until its width
// is below width; an exactly fitting text is shortened too.
QString FitTextToWidth(const QString& text, const std::function<int(const QString&)>& measure,
                       int width, bool quoted);
QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width, bool quoted);

// One argument of a checked format: an integer, a floating-point number or
// a text.
struct TFormatArg {
  enum class TKind { Int, Float, Text } Kind;
  long long Int = 0;
  double Float = 0;
  QString Text;
  TFormatArg(int v) : Kind(TKind::Int), Int(v) {}
  TFormatArg(long v) : Kind(TKind::Int), Int(v) {}
  TFormatArg(long long v) : Kind(TKind::Int), Int(v) {}
  TFormatArg(unsigned v) : Kind(TKind::Int), Int(v) {}
  TFormatArg(double v) : Kind(TKind::Float), Float(v) {}
  TFormatArg(const QString& v) : Kind(TKind::Text), Text(v) {}
  TFormatArg(const char* v) : Kind(TKind::Text), Text(QString::fromUtf8(v)) {}
};

// Formats a text from a language file: "%" [index ":"] ["-"] [width]
// ["." precision] type, with d, u, x (integers), s (text), f, n, g, e
// (numbers); "%%" is a percent sign. A placeholder whose argument is missing
// or of another kind, or an unknown type, makes the result invalid: ok is
// set false and the text returned is the format as far as it went.
QString FormatChecked(const QString& format, std::initializer_list<TFormatArg> args,
                      bool* ok = nullptr);
