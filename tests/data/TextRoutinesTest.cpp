// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/LanguageTexts.h"
#include "data/SignedText.h"
#include "data/TextRoutines.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// One second as a fraction of a day, because durations are passed in days. For example, 3.5 days
// is shown as 84 hours.
constexpr double kSecond = 1.0 / 86400.0;

// Sets the default QLocale for the guard's scope and puts the previous one back on destruction, so
// a locale change cannot reach other tests.
class TLocaleGuard {
 public:
  explicit TLocaleGuard(const QLocale& l) : old_(QLocale()) { QLocale::setDefault(l); }
  ~TLocaleGuard() { QLocale::setDefault(old_); }

 private:
  QLocale old_;
};
}  // namespace

TEST(TextNumberRoutines, SmallNumberRoutines) {
  // TwoDigits pads to at least two digits and keeps longer numbers whole. SignedIntToStr prefixes
  // "+" only for positive numbers.
  EXPECT_EQ(IntMax(3, -4), 3);
  EXPECT_EQ(IntMin(3, -4), -4);
  EXPECT_EQ(IntMax(-2, -2), -2);
  const std::pair<uint16_t, const char*> digits[] = {{7, "07"}, {0, "00"}, {10, "10"},
                                                      {123, "123"}, {65535, "65535"}};
  for (const auto& [n, text] : digits) EXPECT_EQ(TwoDigits(n), text) << n;
  const std::pair<int, const char*> signs[] = {{5, "+5"}, {0, "0"}, {-3, "-3"}};
  for (const auto& [n, text] : signs) EXPECT_EQ(SignedIntToStr(n), text) << n;
}

TEST(TextNumberRoutines, FormatDuration) {
  TLocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
  // Text 4528 is the short form used under one minute: 42 s gives "42 sec", while 62 s falls back
  // to the clock form "0:01:02". Without seconds the value is cut, not rounded: 1:05:09 becomes
  // "1:05". Hours do not wrap at a day: 3 days and 59 s give "72:00:59".
  SetLanguageText(4528, "%d sec");
  const double span = (3600 + 5 * 60 + 9) * kSecond;
  struct Case {
    bool seconds, shortForm;
    double span;
    const char* text;
  };
  const Case cases[] = {
      {false, false, span, "1:05"},
      {true, false, span, "1:05:09"},
      {true, true, 42 * kSecond, "42 sec"},
      {true, true, 62 * kSecond, "0:01:02"},
      {false, true, 62 * kSecond, "0:01"},
      {false, false, 25 * 3600 * kSecond, "25:00"},  // whole days count into the hours
      {true, false, 30 * 3600 * kSecond, "30:00:00"},
      {true, false, 3.5, "84:00:00"},
      {true, false, 3 + 59 * kSecond, "72:00:59"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDuration(c.seconds, c.shortForm, c.span), c.text) << c.text;

  SetLanguageText(4528, "%s sec");  // a placeholder that takes no integer
  EXPECT_EQ(FormatDuration(true, true, 42 * kSecond), "??");
  {
    TLocaleGuard finnish(QLocale(QLocale::Finnish, QLocale::Finland));
    // The separator follows the locale, so Finnish gives "1.05.09".
    EXPECT_EQ(FormatDuration(true, false, span), "1.05.09");
  }
  // Removes text 4528 so it does not reach other tests.
  ClearLanguageTexts();
}

TEST(TextNumberRoutines, FitTextToWidth) {
  // Every character is 10 wide. Text must be strictly narrower than the width: "Hello" (50) fits
  // in 60, but at 50 it becomes "H..." (40), since "He..." would be exactly 50. The ellipsis and
  // any closing quote are kept even at width 0.
  auto tenPerChar = [](const QString& s) { return static_cast<int>(s.size()) * 10; };
  struct Case {
    const char* text;
    int width;
    bool quoted;
    const char* result;
  };
  const Case cases[] = {
      {"Hello", 60, false, "Hello"},        {"Hello", 50, false, "H..."},  // "He..." is exactly 50 wide: cut
      {"Hello", 0, false, "..."},           {"Hello", 0, true, "...\""},
      {"\"Hello", 80, true, "\"Hello\""},   {"\"Hello", 70, true, "\"H...\""},
      {"", 0, false, ""},                   {"", 0, true, "\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitTextToWidth(c.text, tenPerChar, c.width, c.quoted), c.result)
        << c.text << " " << c.width;
}

TEST(TextNumberRoutines, CheckedFormatter) {
  struct Case {
    const char* format;
    std::vector<TFormatArg> args;
    const char* result;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"%d of %d", {3, 10}, "3 of 10", true},
      {"%1:s, %0:s", {"Ann", "Bob"}, "Bob, Ann", true},
      {"100%% [%5d] [%-4s] [%.3d] [%x]", {42, "ab", 7, 255}, "100% [   42] [ab  ] [007] [FF]", true},
      {"%.1f%%", {12.34}, "12.3%", true},
      {"%d and %d", {1}, "1 and ", false},      // missing argument
      {"%d", {"text"}, "", false},             // kind mismatch
      {"%s", {5}, "", false},
      {"%q", {5}, "", false},                  // unknown type
      {"50%", {}, "50", false},                // cut-off placeholder
      {"no placeholders", {}, "no placeholders", true},
  };
  for (const auto& c : cases) {
    // ok starts opposite to the expected value, so the test fails unless FormatChecked sets it.
    // The result is compared only for calls that succeed.
    bool ok = !c.ok;
    QString r;
    // FormatChecked takes a braced list, so the list is built by hand from the vector's size.
    // Every other size is passed as four arguments.
    switch (c.args.size()) {
      case 0: r = FormatChecked(c.format, {}, &ok); break;
      case 1: r = FormatChecked(c.format, {c.args[0]}, &ok); break;
      case 2: r = FormatChecked(c.format, {c.args[0], c.args[1]}, &ok); break;
      default: r = FormatChecked(c.format, {c.args[0], c.args[1], c.args[2], c.args[3]}, &ok);
    }
    EXPECT_EQ(ok, c.ok) << c.format;
    if (c.ok) { EXPECT_EQ(r, c.result) << c.format; }
  }
}
