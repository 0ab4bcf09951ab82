// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/LocaleDates.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {
// Each test starts in US English and the locale is reset afterwards, so expected strings depend
// neither on the machine nor on the order of tests.
class LocaleDates : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDateLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { ResetCurrentDateLocale(); }
};
}  // namespace

TEST_F(LocaleDates, DayCountConvention) {
  struct Case {
    double value;
    int y, mo, d, h, mi, s, ms;
  };
  // Day counts start at 1899-12-30 and 25569 is 1970-01-01, with the fraction giving the time of
  // day. For -1.25 the day is -1 (1899-12-29), yet the 0.25 still counts 6 hours forward.
  const Case cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0, 0},     {25569.0, 1970, 1, 1, 0, 0, 0, 0},
      {36526.5, 2000, 1, 1, 12, 0, 0, 0},  {-1.25, 1899, 12, 29, 6, 0, 0, 0},
      {45356.75, 2024, 3, 5, 18, 0, 0, 0}, {2.0 + 500.0 / 86400000.0, 1900, 1, 1, 0, 0, 0, 500},
  };
  for (const auto& c : cases) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}),
              std::vector<int>({c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
        << c.value;
    EXPECT_NEAR(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.value, 1e-9) << c.value;
    // Each value must also survive a round trip through QDateTime.
    EXPECT_NEAR(DateTimeFromQDateTime(QDateTimeFromDateTime(c.value)), c.value, 1e-9);
  }
}

// Dates read from damaged files: every day count decodes to a real date, and
// one outside the years 1 to 9999 reads as the day zero.
TEST_F(LocaleDates, DamagedDayCountsDecodeAsTheDayZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN, infinities, huge magnitudes and the days just outside year 1 and year 9999 must all
  // decode as day 0, midnight on 1899-12-30.
  for (const double value : {nan, -nan, inf, -inf, 1e300, -1e300, 9.3e18, -9.3e18, 2958466.0, -693594.0, -693594.5}) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}), std::vector<int>({1899, 12, 30, 0, 0, 0, 0})) << value;
    // Formatting a damaged value must give the same text as day 0.
    EXPECT_EQ(LocaleDateToStr(value), LocaleDateToStr(0)) << value;
    EXPECT_EQ(LocaleDateTimeToStr(value), LocaleDateTimeToStr(0)) << value;
  }
  // The first and the last day that are kept.
  int y, mo, d, h, mi, s, ms;
  // -693593.5 is the first kept day, 1 January of year 1 at noon, and 2958465.5 is the last, 31
  // December 9999 at noon; the values one day further out on either side are rejected above.
  DecodeDateTime(-693593.5, y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<int>({y, mo, d, h}), std::vector<int>({1, 1, 1, 12}));
  DecodeDateTime(2958465.5, y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<int>({y, mo, d, h}), std::vector<int>({9999, 12, 31, 12}));
}

TEST_F(LocaleDates, AbsoluteTimeRoundTripsInWholeSeconds) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 10, 20, 30);
  // The expected value comes from QDateTime's seconds since the Unix epoch, shifted to the epoch
  // that CFAbsoluteTime counts from.
  const double expected =
      static_cast<double>(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)).toSecsSinceEpoch()) -
      978307200.0;
  EXPECT_DOUBLE_EQ(DateTimeToCFAbsoluteTime(t), expected);
  // The 500 ms in the encoded time are dropped, so both calls give the same whole second.
  EXPECT_DOUBLE_EQ(DateTimeToCFAbsoluteTime(EncodeDateTime(2024, 3, 5, 10, 20, 30, 500)), expected);
  EXPECT_NEAR(CFAbsoluteTimeToDateTime(expected), t, 1e-9);
  EXPECT_NEAR(CFAbsoluteTimeToDateTime(expected + 0.9), t, 1e-9);  // cut to whole seconds
  EXPECT_NEAR(CFAbsoluteTimeToDateTime(DateTimeToCFAbsoluteTime(t + 0.5 / 86400)), t, 1e-9);
}

TEST_F(LocaleDates, FormattingInTheLocale) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(LocaleDateToStr(t), "3/5/24");
  // (newer locale data puts a narrow no-break space before "PM")
  EXPECT_EQ(LocaleTimeToStr(t).replace(QChar(0x202F), ' '), "2:07 PM");
  EXPECT_EQ(LocaleDateTimeToStr(t).replace(QChar(0x202F), ' '), "Mar/5/2024 2:07 PM");
  // dsNone for both the date and the time yields an empty string.
  EXPECT_EQ(FormatLocaleDateTime(dsNone, dsNone, t), "");
  // Half a second more formats like the same second.
  EXPECT_EQ(FormatLocaleDateTime(dsShort, dsMedium, t + 0.5 / 86400),
            FormatLocaleDateTime(dsShort, dsMedium, t));
  // After the switch to German, dates read day.month.two-digit year and times use 24 hours.
  SetCurrentDateLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(LocaleDateToStr(t), "05.03.24");
  EXPECT_EQ(LocaleTimeToStr(t), "14:07");
}

TEST_F(LocaleDates, ReadingDatesBack) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 0);
  EXPECT_NEAR(LocaleStrToDate(LocaleDateToStr(t)), EncodeDateTime(2024, 3, 5), 1e-9);
  EXPECT_NEAR(LocaleStrToDateTime(LocaleDateToStr(t) + " " + LocaleTimeToStr(t)), t, 1e-9);
  EXPECT_NEAR(LocaleStrToTime(LocaleTimeToStr(t)), 14.0 / 24 + 7.0 / 1440, 1e-9);
  TDateTime v = 0;
  // TryLocaleStrToDateTime reports an impossible date by returning false, while the converters
  // below throw.
  EXPECT_FALSE(TryLocaleStrToDateTime(v, "31/31/99", dsShort, dsNone));
  // Each of the three converters must throw a TConvertError whose message quotes the bad input.
  for (auto* convert : {&LocaleStrToDate, &LocaleStrToTime, &LocaleStrToDateTime}) {
    try {
      convert("no date");
      ADD_FAILURE() << "no error raised";
    } catch (const TConvertError& e) {
      EXPECT_STREQ(e.what(), "no date is not a valid date and time.");
    }
  }
}

TEST_F(LocaleDates, LocaleNames) {
  // FillLocaleNames reads the current locale into the global name lists, so it has to be called
  // again after SetCurrentDateLocale, as done below.
  FillLocaleNames();
  EXPECT_EQ(LocaleShortDayNames, QStringList({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  EXPECT_EQ(LocaleDayLetters, QStringList({"S", "M", "T", "W", "T", "F", "S"}));
  EXPECT_EQ(LocaleMonthNames.size(), 12);
  EXPECT_EQ(LocaleMonthNames.first(), "January");
  EXPECT_EQ(LocaleFirstWeekday, 7);  // the week starts on Sunday
  SetCurrentDateLocale(QLocale(QLocale::German, QLocale::Germany));
  FillLocaleNames();
  // In the German locale the week starts on Monday, numbered 1.
  EXPECT_EQ(LocaleFirstWeekday, 1);
  EXPECT_EQ(LocaleMonthNames[2], "März");
  EXPECT_EQ(LocaleDayLetters[0], "S");  // "So."
}
