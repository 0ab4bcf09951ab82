// SPDX-License-Identifier: GPL-3.0-or-later
// The result bar, the date field and the draw grid.
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include "data/LocaleDates.h"
#include "results/HmtCtrls.h"
#include "results/Mygrids.h"
#include "results/UserRslt_Bar.h"

namespace {

const QColor kBackground(Qt::white);
const QRect kCell(0, 0, 200, 21);

QImage Bar(int64_t first, int64_t second, bool percentMode, bool withText, QRect cell = kCell) {
  QImage img(cell.width() + 10, cell.height() + 10, QImage::Format_RGB32);
  img.fill(kBackground);
  QPainter p(&img);
  DrawResultBar(p, first, second, cell, percentMode, withText, kBackground);
  return img;
}

bool Same(QRgb a, const QColor& b) { return QColor(a) == b; }

// How many pixels of the area have exactly this colour.
int Count(const QImage& img, const QRect& area, const QColor& c) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Same(img.pixel(x, y), c)) ++n;
  return n;
}

// The frame of a bar with text: x 60 .. right - 3, y 2 .. bottom - 2.
const QRect kFrame(QPoint(60, 2), QPoint(kCell.right() - 3, kCell.bottom() - 2));

TEST(ResultBar, PercentIsClampedAndNothingAskedIsAll) {
  struct Case {
    int64_t first, second;
    bool percentMode;
    int percent;
  };
  // Rounded half up as the exercise shows its score: 2 of 3 is 67 there
  // and here.
  const Case cases[] = {{0, 0, true, 100}, {1, 2, true, 50},   {51, 100, true, 51}, {5, 5, true, 100},
                        {7, 5, true, 100}, {80, 4, false, 80}, {150, 4, false, 100}, {0, 3, true, 0},
                        {2, 3, true, 67},  {1, 3, true, 33},   {1, 200, true, 1},   {199, 200, true, 100}};
  for (const Case& c : cases)
    EXPECT_EQ(ResultBarPercent(c.first, c.second, c.percentMode), c.percent) << c.first << "/" << c.second;
}

TEST(ResultBar, PixelsOfTheBarFollowItsPercent) {
  struct Case {
    const char* what;
    int64_t first, second;
    int green, orange, frame;  // 1 = some pixels, 0 = none
  };
  const Case cases[] = {
      {"0/0 text only", 0, 0, 0, 0, 0},
      {"50 % orange", 1, 2, 0, 1, 1},
      {"51 % green", 51, 100, 1, 0, 1},
      {"100 % green", 5, 5, 1, 0, 1},
      {"7/5 full", 7, 5, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage img = Bar(c.first, c.second, true, true);
    EXPECT_EQ(Count(img, kFrame, kResultBarGreen) > 0, c.green == 1);
    EXPECT_EQ(Count(img, kFrame, kResultBarOrange) > 0, c.orange == 1);
    EXPECT_EQ(Count(img, kFrame, kResultBarFrame) > 0, c.frame == 1);
  }
}

TEST(ResultBar, TheFillStaysInsideItsFrame) {
  // 7 of 5 (a damaged or imported result) fills the bar, never beyond it.
  const QImage img = Bar(7, 5, true, false);
  const int right = kCell.right() - 3;
  for (int y = 0; y < img.height(); ++y)
    for (int x = right + 1; x < img.width(); ++x)
      ASSERT_TRUE(Same(img.pixel(x, y), kBackground)) << x << "," << y;
  // Inside, the fill reaches the last pixel before the frame's inner edge.
  EXPECT_TRUE(Same(img.pixel(right - 2, 10), kResultBarGreen) || QColor(img.pixel(right - 2, 10)).lightness() > 200);
  // Without text the bar starts 3 pixels in.
  EXPECT_TRUE(Same(img.pixel(3, 10), kResultBarFrame));
  EXPECT_TRUE(Same(img.pixel(2, 10), kBackground));
}

// Counts of four digits and more are shown whole: the text never starts left
// of the cell, and the bar moves right rather than cover it. Small counts
// keep their place ("/" 31 pixels in, the bar at 60).
TEST(ResultBar, LongCountsAreShownWholeBeforeTheBar) {
  const QRect cell(100, 0, 260, 21);
  auto inkColumns = [&](const QImage& img) {
    std::vector<int> xs;
    for (int x = 0; x < img.width(); ++x)
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (QColor(img.pixel(x, y)).lightness() < 100) {
          xs.push_back(x);
          break;
        }
    return xs;
  };
  for (const auto& [first, second] : {std::pair<int64_t, int64_t>{141, 2236}, {12345, 67890}, {3, 4}}) {
    SCOPED_TRACE(testing::Message() << first << "/" << second);
    const QImage img = Bar(first, second, true, true, cell);
    const std::vector<int> ink = inkColumns(img);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.front(), cell.left()) << "text left of the cell";
    // The text ends before the bar's frame begins.
    int frameLeft = img.width();
    for (int x = cell.left(); x < img.width() && frameLeft == img.width(); ++x)
      if (Same(img.pixel(x, cell.top() + 10), kResultBarFrame)) frameLeft = x;
    ASSERT_LT(frameLeft, img.width());
    int lastTextInk = 0;
    for (int x : ink)
      if (x < frameLeft) lastTextInk = x;
    EXPECT_LT(lastTextInk, frameLeft - 2);
    if (first < 10) {
      EXPECT_EQ(frameLeft, cell.left() + 60) << "small counts keep the bar's place";
    }
  }
}

TEST(ResultBar, FullBarShowsItsTextWhiteOnTheBar) {
  const QImage img = Bar(5, 5, true, true);
  const QRect fill = kFrame.adjusted(2, 2, -2, -2);
  // Only the bar's green and white text (and their blends) inside the fill.
  EXPECT_GT(Count(img, fill, Qt::white), 0);
  EXPECT_EQ(Count(img, fill, kResultBarOrange), 0);
  int foreign = 0;
  for (int y = fill.top(); y <= fill.bottom(); ++y)
    for (int x = fill.left(); x <= fill.right(); ++x) {
      const QColor c(img.pixel(x, y));
      // A blend of green and white has its green channel at least the bar's.
      if (c.green() < kResultBarGreen.green() - 2) ++foreign;
    }
  EXPECT_EQ(foreign, 0);
}

TEST(ResultBar, HalfBarShowsItsTextInTheBarColourBesideIt) {
  const QImage img = Bar(1, 2, true, true);
  const QRect fill = kFrame.adjusted(2, 2, -2, -2);
  const int middle = fill.left() + fill.width() / 2;
  // Left half filled orange; right half white with orange text.
  EXPECT_TRUE(Same(img.pixel(fill.left() + 2, fill.top() + 1), kResultBarOrange));
  EXPECT_TRUE(Same(img.pixel(fill.right() - 2, fill.top() + 1), kBackground));
  // The text's pixels there are orange or blends of it with white.
  int orangeText = 0;
  for (int y = fill.top(); y <= fill.bottom(); ++y)
    for (int x = middle + 1; x <= fill.right(); ++x) {
      const QColor c(img.pixel(x, y));
      if (c != kBackground && c.red() - c.blue() > 60) ++orangeText;
    }
  EXPECT_GT(orangeText, 0);
}

TEST(ResultBar, NarrowCellGetsTheTextOnly) {
  // With text the bar needs 60 + 30 pixels.
  const QRect narrow(0, 0, 80, 21);
  const QImage img = Bar(1, 2, true, true, narrow);
  EXPECT_EQ(Count(img, img.rect(), kResultBarFrame), 0);
  EXPECT_EQ(Count(img, img.rect(), kResultBarOrange), 0);
  EXPECT_LT(Count(img, img.rect(), kBackground), img.width() * img.height());  // the counts are there
}

// --- the date field

class DateField : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentDateLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { ResetCurrentDateLocale(); }
};

TEST_F(DateField, ShowsFourDigitYearsInTheLocalesOrder) {
  TDateTimePicker picker;
  EXPECT_EQ(picker.displayFormat(), "M/d/yyyy");
  picker.SetDate(EncodeDateTime(2026, 3, 9));
  EXPECT_EQ(picker.text(), "3/9/2026");
  EXPECT_TRUE(picker.calendarPopup());
}

TEST_F(DateField, OnChangeOnlyForANewDate) {
  TDateTimePicker picker;
  int changes = 0;
  picker.OnChange = [&] { ++changes; };
  const TDateTime day = EncodeDateTime(2026, 5, 1);
  picker.SetDate(day);
  EXPECT_EQ(changes, 1);
  picker.SetDate(day);
  EXPECT_EQ(changes, 1);
  EXPECT_DOUBLE_EQ(picker.Date(), day);
}

TEST_F(DateField, ReadsWhatWasTypedAndShowsWhatIsWritten) {
  TDateTimePicker picker;
  int changes = 0;
  const TDateTime stored = EncodeDateTime(2026, 5, 1);
  picker.SetDate(stored);
  picker.OnChange = [&] { ++changes; };
  picker.setDate(QDate(2026, 6, 15));  // the user's input
  EXPECT_DOUBLE_EQ(picker.Date(), EncodeDateTime(2026, 6, 15));
  EXPECT_DOUBLE_EQ(picker.StoredDate(), stored);
  // Writing the stored date again shows it, without a change event.
  picker.SetDate(stored);
  EXPECT_EQ(picker.text(), "5/1/2026");
  EXPECT_DOUBLE_EQ(picker.Date(), stored);
  EXPECT_EQ(changes, 0);
}

// --- the draw grid

TEST(DrawGrid, PaintsTheHeaderAsRowZeroAndKeepsItsSizes) {
  TMyDrawGrid grid;
  grid.resize(400, 200);
  grid.SetColCount(3);
  grid.SetRowCount(5);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.ColWidth(2), grid.DefaultColWidth());
  grid.SetColWidth(1, 77);
  EXPECT_EQ(grid.ColWidth(1), 77);
  std::vector<std::pair<int, int>> painted;
  grid.OnDrawCell = [&](QPainter& p, int c, int r, const QRect& rect, bool) {
    painted.push_back({c, r});
    p.fillRect(rect, r == 0 ? Qt::blue : Qt::yellow);
  };
  grid.show();
  const QImage img = grid.grab().toImage();
  EXPECT_NE(std::find(painted.begin(), painted.end(), std::make_pair(1, 0)), painted.end());
  EXPECT_NE(std::find(painted.begin(), painted.end(), std::make_pair(2, 4)), painted.end());
  EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::blue));    // the fixed row
  EXPECT_EQ(QColor(img.pixel(10, 30)), QColor(Qt::yellow));  // the first body row
  grid.SetRow(3);
  EXPECT_EQ(grid.Row(), 3);
  grid.SetRowCount(2);
  EXPECT_EQ(grid.RowCount(), 2);
}

}  // namespace
