// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: rows, columns, detail columns, view options and the
// running practice.
#include <QAction>
#include <QHeaderView>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

#include "data/DataAxs.h"
#include "results/Mygrids.h"
#include "results/UserRslt.h"
#include "results/ResultsTestSupport.h"

namespace {

using hmresults::Store;
using hmresults::tResultFields;

// Each test starts with a fresh store in which user 1 is both working and selected, with US
// English dates, and gets a new results window. The window's RunningResult hook hands back
// running_ only for the exercise named in running_.Head.ExerciseId, and nullptr for any other. A
// test therefore makes a practice row appear by giving running_.Head the exercise it refreshes.
class UserResultWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = hmresults::FreshStoreForThisTest();
    window_ = std::make_unique<TUserResult>();
    window_->RunningResult = [this](int e) -> const TResultInfo* { return e == running_.Head.ExerciseId ? &running_ : nullptr; };
  }
  void TearDown() override {
    // The window is destroyed first, then the date locale set by FreshStoreForThisTest is reset,
    // so the next test starts from the default locale.
    window_.reset();
    ResetCurrentDateLocale();
  }
  // Counts the results the window last listed in FilteredResults; no list yet counts as zero. Grid
  // rows are this plus the header row, or plus one empty row when nothing is listed.
  int Rows() const { return FilteredResults ? int(FilteredResults->size()) : 0; }
  // Kinds at or above kFirstItemKind are the per-item detail columns; they are returned in the
  // grid's column order.
  std::vector<int> DetailKinds() const {
    std::vector<int> k;
    for (int kind : window_->ColumnKinds())
      if (kind >= kFirstItemKind) k.push_back(kind);
    return k;
  }
  // The grid column indexes of those detail columns, for tests that read or set their widths.
  std::vector<int> DetailColumns() const {
    std::vector<int> cols;
    for (int c = 0; c < int(window_->ColumnKinds().size()); ++c)
      if (window_->ColumnKinds()[size_t(c)] >= kFirstItemKind) cols.push_back(c);
    return cols;
  }
  // Checking an action alone changes nothing; SpeedButton1Click is what applies the checked column
  // actions to the grid.
  void ShowDetails() {
    window_->Action_ViewColumn_Details->setChecked(true);
    window_->SpeedButton1Click();
  }

  std::shared_ptr<TUserInfo> user_;
  std::unique_ptr<TUserResult> window_;
  TResultInfo running_;
};

// An empty list still gets a row below the header so the grid has a body, and that row maps to no
// result.
TEST_F(UserResultWindow, NoResultsGiveTheHeaderAndOneEmptyRow) {
  window_->RefreshResults(4);
  EXPECT_EQ(window_->ResultsExercise(), 4);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(window_->DrawGrid1->RowCount(), 2);
  EXPECT_EQ(window_->ResultOfRow(1), nullptr);
}

// Built-in items 1 and 5 give kinds 10 and 14. Named items follow at 47 and 48 in first-seen
// order, and the repeated "A" shares one column. Exercise 3's results add nothing to exercise 2's
// columns.
TEST_F(UserResultWindow, OneColumnPerItemAskedAndPerNamedItem) {
  // Built-in items 1 and 5, named items "A", "B", "A" over two results.
  ASSERT_TRUE(Store({.Exercise = 2, .Date = 46000.2, .Correct = 3, .Asked = 4, .ItemPairs = {{1, 2}}, .Named = {"A"}}));
  ASSERT_TRUE(Store({.Exercise = 2, .Date = 46000.3, .Correct = 1, .Asked = 2, .ItemPairs = {{5, 1}}, .Named = {"B", "A"}}));
  ASSERT_TRUE(Store({.Exercise = 3, .Date = 46000.4, .Correct = 1, .Asked = 2, .ItemPairs = {{5, 1}}, .Named = {"A"}}));
  ShowDetails();
  window_->RefreshResults(2);
  EXPECT_EQ(DetailKinds(), (std::vector<int>{10, 14, 47, 48}));
  EXPECT_EQ(window_->DetailNames(), (QStringList{"A", "B"}));
  EXPECT_EQ(window_->HeaderText(47), "A");
  // A named item finds its column through the item-kind list.
  const TResultInfo* second = window_->ResultOfRow(2);
  ASSERT_NE(second, nullptr);
  // The row's WindowData holds, for its named items in stored order (B, then A), their positions 1
  // and 0 in DetailNames.
  EXPECT_EQ(second->WindowData, (std::vector<int32_t>{1, 0}));

  // Exercise 3 draws its total in percent, but has no detail columns.
  window_->RefreshResults(3);
  // Only the single exercise-3 result is listed, and its built-in item 5 yields no detail kind.
  EXPECT_EQ(Rows(), 1);
  EXPECT_TRUE(DetailKinds().empty());
}

// All detail columns share the width stored under rcDetails. Turning detail texts on adds 60 to it
// and to every detail column, and turning them off takes the same 60 away. For example, a width of
// 40 becomes 100 and then 40 again.
TEST_F(UserResultWindow, DetailTextsWidenAndNarrowTheDetailColumnsBySixty) {
  ASSERT_TRUE(Store({.Exercise = 1, .Correct = 3, .Asked = 4, .ItemPairs = {{1, 2}, {2, 2}}}));
  ShowDetails();
  window_->RefreshResults(1);
  const int before = ResultsModule().Columns[rcDetails].Width;
  ASSERT_EQ(DetailColumns().size(), 2u);
  window_->Action_ViewColumn_Detailstext->setChecked(true);
  window_->SpeedButton1Click();
  EXPECT_EQ(ResultsModule().Columns[rcDetails].Width, before + 60);
  EXPECT_TRUE(ResultsModule().Columns[rcDetailTexts].Visible);
  for (int c : DetailColumns()) EXPECT_EQ(window_->DrawGrid1->ColWidth(c), before + 60);
  window_->Action_ViewColumn_Detailstext->setChecked(false);
  window_->SpeedButton1Click();
  EXPECT_EQ(ResultsModule().Columns[rcDetails].Width, before);
  for (int c : DetailColumns()) EXPECT_EQ(window_->DrawGrid1->ColWidth(c), before);
}

TEST_F(UserResultWindow, ResizingOneDetailColumnResizesAll) {
  ASSERT_TRUE(Store({.Exercise = 8, .Correct = 3, .Asked = 4, .ItemPairs = {{1, 2}, {3, 1}, {4, 1}}}));
  ShowDetails();
  window_->RefreshResults(8);
  const std::vector<int> cols = DetailColumns();
  ASSERT_EQ(cols.size(), 3u);
  window_->DrawGrid1->SetColWidth(cols[1], 137);
  // Column 0 is not a detail column, so its 91 is stored under its own kind rather than spreading
  // to the others.
  window_->DrawGrid1->SetColWidth(0, 91);  // a fixed column keeps its own width
  // RememberColumnWidths reads the grid back: the one detail column set to 137 becomes the shared
  // rcDetails width and is applied to all three.
  window_->RememberColumnWidths();
  for (int c : cols) EXPECT_EQ(window_->DrawGrid1->ColWidth(c), 137);
  EXPECT_EQ(ResultsModule().Columns[rcDetails].Width, 137);
  EXPECT_EQ(ResultsModule().Columns[size_t(window_->ColumnKinds()[0])].Width, 91);
}

// The stored 80 is overridden at refresh: the date column is widened to at least the shown text's
// advance plus 6 pixels.
TEST_F(UserResultWindow, DatesAreNeverCutByANarrowStoredWidth) {
  // A width stored for a shorter date format; "28 Dec 2026" (the C locale's
  // short format, which the program shows without a language locale) is wider.
  SetCurrentDateLocale(QLocale::c());
  ResultsModule().Columns[rcDate].Width = 80;
  ResultsModule().Columns[rcDate].Visible = true;
  ASSERT_TRUE(Store({.Exercise = 1, .Date = EncodeDateTime(2026, 12, 28, 9, 36), .Correct = 3, .Asked = 4}));
  window_->RefreshResults(1);
  ASSERT_EQ(window_->ColumnKinds()[0], rcDate);
  const TResultInfo* row = window_->ResultOfRow(1);
  ASSERT_NE(row, nullptr);
  const QFontMetrics fm = window_->DrawGrid1->fontMetrics();
  const QString date = window_->CellText(rcDate, *row, fm, 1000);
  EXPECT_EQ(date, "28 Dec 2026");
  EXPECT_GE(window_->DrawGrid1->ColWidth(0), fm.horizontalAdvance(date) + 6);
}

// Scores 3, 4 and 4 of 5 in one lesson. The row kept is the first 4 (date .2), not the later tie,
// and Attempts counts all three. The level cell joins the lesson number and the level name.
TEST_F(UserResultWindow, BestOnlyKeepsTheFirstBestAttemptAndCountsTheOthers) {
  for (auto [date, correct] : std::initializer_list<std::pair<double, int>>{{46000.1, 3}, {46000.2, 4}, {46000.3, 4}})
    ASSERT_TRUE(Store({.Exercise = 1, .Date = date, .Correct = correct, .Asked = 5, .Lesson = 3,
                       .LessonQuestions = 5, .Tutor = "Course", .Level = "Thirds"}));
  // The setting is written before ApplyViewOptions so that the window reads it before the list is
  // built.
  ProgramSettingsRec.ViewAllAttempts = 0;
  window_->ApplyViewOptions();
  window_->RefreshResults(1);
  ASSERT_EQ(Rows(), 1);
  const TResultInfo* r = window_->ResultOfRow(1);
  EXPECT_DOUBLE_EQ(r->Head.Date, 46000.2);
  EXPECT_EQ(r->Attempts, 3);
  const QFontMetrics fm(window_->font());
  EXPECT_EQ(window_->CellText(rcAttempts, *r, fm, 100), "3");
  EXPECT_EQ(window_->CellText(rcLevel, *r, fm, 400), "3 - \"Thirds\"");
  // The attempts column shows while only the best are listed.
  EXPECT_NE(std::find(window_->ColumnKinds().begin(), window_->ColumnKinds().end(), int(rcAttempts)),
            window_->ColumnKinds().end());

  // All attempts: three rows, no attempts column; the setting follows.
  window_->Action_ViewAllAttempts->setChecked(true);
  // Execute writes the action's state back to ProgramSettingsRec and relists at once, without
  // another RefreshResults.
  window_->Action_ViewAllAttemptsExecute();
  EXPECT_EQ(ProgramSettingsRec.ViewAllAttempts, 1);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(std::find(window_->ColumnKinds().begin(), window_->ColumnKinds().end(), int(rcAttempts)),
            window_->ColumnKinds().end());
}

// The result with no tutor and no lesson counts as free practice; only the one with Tutor "Course"
// and lesson 1 survives the filter.
TEST_F(UserResultWindow, TutorResultsOnlyLeavesFreePracticeOut) {
  ASSERT_TRUE(Store({.Exercise = 5, .Date = 46000.1, .Correct = 70, .Asked = 5}));
  ASSERT_TRUE(Store({.Exercise = 5, .Date = 46000.2, .Correct = 90, .Asked = 5, .Lesson = 1, .Tutor = "Course"}));
  window_->RefreshResults(5);
  EXPECT_EQ(Rows(), 2);
  window_->Action_ViewOnlyTutorResults->setChecked(true);
  window_->Action_ViewOnlyTutorResultsExecute();
  EXPECT_EQ(ProgramSettingsRec.OnlyTutorResults, 1);
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(window_->ResultOfRow(1)->Head.LessonNumber, 1);
}

// A Date of 0.4 (a time of day only) marks the practice under way, which shows "Today" and "now"
// instead of a stored date. The practice row needs at least one question asked, and it appears
// only while the selected user is the one working.
TEST_F(UserResultWindow, TheRunningPracticeComesLastForTheUserWorkingNowOnly) {
  ASSERT_TRUE(Store({.Exercise = 7, .Date = 46000.1, .Correct = 3, .Asked = 5}));
  running_.Head = hmresults::HeadOf({.Exercise = 7, .Date = 0.4, .Correct = 2, .Asked = 3}, 1);
  window_->RefreshResults(7);
  ASSERT_EQ(Rows(), 2);
  const TResultInfo* last = window_->ResultOfRow(2);
  const QFontMetrics fm(window_->font());
  EXPECT_EQ(window_->CellText(rcDate, *last, fm, 100), "Today");
  EXPECT_EQ(window_->CellText(rcTime, *last, fm, 100), "now");
  EXPECT_NE(window_->CellText(rcDate, *window_->ResultOfRow(1), fm, 100), "Today");

  // Nothing asked yet: no row.
  running_.Head.Counts[0].Asked = 0;
  window_->RefreshResults(7);
  EXPECT_EQ(Rows(), 1);

  // Another user's results never show this user's practice.
  running_.Head.Counts[0].Asked = 3;
  auto other = std::make_shared<TUserInfo>();
  other->User.UserId = 2;
  SelectedUser = other;
  window_->RefreshResults(7);
  EXPECT_EQ(Rows(), 0);
  // The list records whose results it holds: user 2, although user 1 is working.
  EXPECT_EQ(ResultListOwner, 2);
}

// The summary beneath the list counts the practice under way that the list
// shows: 1 of 6 is never "0/0" under it.
TEST_F(UserResultWindow, TheSummaryCountsThePracticeUnderWay) {
  // Stored results fall on the two days before now (now-2, now-1), and the running practice is
  // added to each exercise's summary. Exercise 2 gives 3/5 plus 1/6, which is 4/11. Exercise 4
  // takes the mean score, (80+90+55)/3 = 75, over 10+10+4 = 24 asked.
  const double now = DataNow();
  struct Case {
    int exercise;
    std::vector<std::pair<int, int>> stored;  // correct, asked
    std::pair<int, int> running;
    uint32_t correct, asked;
  } cases[] = {{1, {}, {1, 6}, 1, 6},
               {2, {{3, 5}}, {1, 6}, 4, 11},
               {4, {{80, 10}, {90, 10}}, {55, 4}, 75, 24}};  // rhythm: the mean score
  for (const Case& c : cases) {
    double day = now - 2;
    for (auto [correct, asked] : c.stored)
      ASSERT_TRUE(Store({.Exercise = c.exercise, .Date = day++, .Correct = correct, .Asked = asked}));
  }
  // The first refresh and CalcUserStatistics run before any running practice is set, so the stored
  // totals hold no practice row.
  window_->RefreshResults(1);
  CalcUserStatistics(*SelectedUser, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exercise);
    running_.Head = hmresults::HeadOf({.Exercise = c.exercise, .Date = 0.4, .Correct = c.running.first,
                                       .Asked = c.running.second}, 1);
    window_->RefreshResults(c.exercise);
    const TCalculateItem summary = window_->Summary();
    EXPECT_EQ(summary.Counts.Correct, c.correct);
    EXPECT_EQ(summary.Counts.Asked, c.asked);
  }
}

// The list opens at its newest row (the practice under way), and a click
// on a column's header sorts by it; a second click turns the order round.
TEST_F(UserResultWindow, OpensAtTheNewestRowAndSortsByAClickedColumn) {
  // All attempts are listed, so the three stored results and the practice under way make four
  // rows. The practice comes last and the grid opens on it.
  ProgramSettingsRec.ViewAllAttempts = 1;
  window_->ApplyViewOptions();
  for (auto [date, correct] : std::initializer_list<std::pair<double, int>>{{46000.5, 2}, {46001.5, 5}, {46002.5, 1}})
    ASSERT_TRUE(Store({.Exercise = 2, .Date = date, .Correct = correct, .Asked = 5}));
  running_.Head = hmresults::HeadOf({.Exercise = 2, .Date = 0.4, .Correct = 3, .Asked = 5}, 1);
  window_->resize(600, 200);
  window_->RefreshResults(2);
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(window_->DrawGrid1->Row(), 4) << "the practice under way";
  EXPECT_EQ(double(window_->ResultOfRow(4)->Head.Date), 0.4);

  // Returns a kind's grid column index, or the column count when that kind is not shown.
  auto column = [&](int kind) {
    const auto& kinds = window_->ColumnKinds();
    return int(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
  };
  auto scores = [&] {
    std::vector<int> c;
    for (int r = 1; r <= Rows(); ++r) c.push_back(window_->ResultOfRow(r)->Head.Counts[0].Correct);
    return c;
  };
  // The first click sorts ascending by total, and the second reverses it.
  window_->SortByColumn(column(rcTotal));
  EXPECT_EQ(scores(), (std::vector<int>{1, 2, 3, 5}));
  window_->SortByColumn(column(rcTotal));
  EXPECT_EQ(scores(), (std::vector<int>{5, 3, 2, 1}));
  // By date, newest first on the second click: the practice under way leads.
  window_->SortByColumn(column(rcDate));
  // Date order ascending puts the practice under way last, although its stored Date of 0.4 is the
  // smallest number; it counts as newest.
  EXPECT_EQ(scores(), (std::vector<int>{2, 5, 1, 3}));
  window_->SortByColumn(column(rcDate));
  EXPECT_EQ(scores(), (std::vector<int>{3, 1, 5, 2}));
  // The grid's header takes clicks.
  EXPECT_TRUE(window_->DrawGrid1->horizontalHeader()->sectionsClickable());
}

// Settings round trip: columns are copied into ProgramSettingsRec and saved for user 1. Both the
// table and the settings are then reset in memory, loaded back and copied into the table. A fresh
// window must rebuild every action from them.
TEST_F(UserResultWindow, ColumnsAndViewOptionsSurviveASettingsReload) {
  window_->Action_ViewColumn_Tutor->setChecked(true);
  window_->Action_ViewColumn_Duration->setChecked(false);
  window_->Action_ViewColumn_Details->setChecked(true);
  window_->Action_ViewColumn_Detailstext->setChecked(true);
  window_->SpeedButton1Click();
  window_->Action_ViewAllAttempts->setChecked(false);
  window_->Action_ViewAllAttemptsExecute();
  window_->Action_ViewOnlyTutorResults->setChecked(true);
  window_->Action_ViewOnlyTutorResultsExecute();
  ResultsModule().Columns[rcLevel].Width = 222;
  const auto saved = ResultsModule().Columns;
  ResultColumnsToSettings(ResultsModule().Columns, ProgramSettingsRec);
  ASSERT_TRUE(SaveSettings(1));

  ResultsModule().Columns = InitialResultColumns();
  ProgramSettingsRec = DefaultSettings();
  ASSERT_TRUE(LoadSettings(1));
  ResultColumnsFromSettings(ProgramSettingsRec, ResultsModule().Columns);
  auto fresh = std::make_unique<TUserResult>();
  // SetupColumns and ApplyViewOptions are what check the fresh window's actions from the reloaded
  // table and settings.
  fresh->SetupColumns(true);
  fresh->ApplyViewOptions();
  for (int k = 0; k < kResultColumnKinds; ++k) {
    EXPECT_EQ(ResultsModule().Columns[size_t(k)].Visible, saved[size_t(k)].Visible) << k;
    EXPECT_EQ(ResultsModule().Columns[size_t(k)].Width, saved[size_t(k)].Width) << k;
  }
  EXPECT_TRUE(fresh->Action_ViewColumn_Tutor->isChecked());
  EXPECT_FALSE(fresh->Action_ViewColumn_Duration->isChecked());
  EXPECT_TRUE(fresh->Action_ViewColumn_Detailstext->isChecked());
  EXPECT_FALSE(fresh->Action_ViewAllAttempts->isChecked());
  EXPECT_TRUE(fresh->Action_ViewOnlyTutorResults->isChecked());
  // With all attempts off, the attempts column is visible, as in the best-only test.
  EXPECT_TRUE(ResultsModule().Columns[rcAttempts].Visible);
}

// Now is fixed at 46010.5, so a result at 46010.2 falls inside the last 3 days. Its 30-hour
// duration must show as 30:00:00, with hours not wrapped at 24.
TEST_F(UserResultWindow, StatusBarShowsThePeriodAndItsTotalsWithWholeDays) {
  SetDataNow([] { return 46010.5; });
  tResultFields fields{.Exercise = 1, .Date = 46010.2, .Correct = 3, .Asked = 4};
  TFileResultHeadV5 head = hmresults::HeadOf(fields, 1);
  head.Duration = 30.0 / 24;  // 30 hours
  ASSERT_TRUE(AppendResult(head, {}));
  StatisticsDays = 3;
  window_->RefreshResults(1);
  // The "&" in the title is dropped from the label text, and the label stays plain text so no
  // markup is read.
  window_->SetPeriodTitle("3 &days");
  window_->ShowPeriodStatistics();
  EXPECT_EQ(window_->Label4->text(), "Summary - 3 days :");
  EXPECT_EQ(window_->Label3->text(), "30:00:00");
  EXPECT_EQ(window_->Label4->textFormat(), Qt::PlainText);
  // The labels stand one after another.
  EXPECT_LT(window_->Label4->geometry().right(), window_->Label1->x());
  EXPECT_LT(window_->Label1->geometry().right(), window_->Label3->x());
  // The fixed clock is cleared so later tests use the real time.
  SetDataNow(nullptr);
}

}  // namespace
