// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up window in results mode: it borrows the results window's grid
// and status bar through IResultsWindow (a recording stand-in here), shows
// the results controls, switches exercises without pages, applies the
// statistics period chosen last and forwards F5, delete and print.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "kernel/KernelModule.h"
#include "kernel/KernelResults.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/ExSetupRhythms.h"
#include "setup/TutorWindows.h"

namespace {

// Implements IResultsWindow by recording every call in public members. Refreshed exercises, period
// titles, deleted user ids and report arguments go into vectors, and view-option, statistics and
// return calls go into counters, so a test can check afterwards exactly what the set-up window
// asked of the results window.
class TRecordingResults final : public IResultsWindow {
 public:
  // Makes one QAction per name, with the name as both its text and object name, so ResultsAction
  // hands out the same object on every lookup. Seven of the nine are Action_ViewColumn_ actions.
  TRecordingResults() {
    for (const char* name : {"Action_ViewColumn_Time", "Action_ViewColumn_Tutor", "Action_ViewColumn_Levelname",
                             "Action_ViewColumn_Duration", "Action_ViewColumn_Answertime", "Action_ViewColumn_Details",
                             "Action_ViewColumn_Detailstext", "Action_ViewAllAttempts",
                             "Action_ViewOnlyTutorResults"}) {
      // The map owns each action through unique_ptr, so a pointer returned by ResultsAction stays
      // valid as long as this object lives.
      auto a = std::make_unique<QAction>(QString::fromLatin1(name));
      a->setObjectName(name);
      actions_[name] = std::move(a);
    }
    grid_->setObjectName("DrawGrid1");
    bar_->setObjectName("Panel_Statusbar");
    bar_->setFixedHeight(24);
  }
  TResultColumns& ResultColumns() override { return columns_; }
  QWidget* ResultsGrid() override { return grid_; }
  QWidget* ResultsStatusBar() override { return bar_; }
  // Moving the widgets back under home_ is how the tests see that the borrowed grid and bar came
  // back. Returned counts these hand-backs, and the first test expects one per results run.
  void ReturnControls() override {
    grid_->setParent(&home_);
    bar_->setParent(&home_);
    ++Returned;
  }
  QAction* ResultsAction(const std::string& name) override {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second.get();
  }
  void RefreshResults(int exercise) override { Refreshed.push_back(exercise); }
  // Always exercise 1, whatever has been refreshed since.
  int ResultsExercise() const override { return 1; }
  void SetupColumns(bool) override {}
  void ApplyViewOptions() override { ++ViewOptionsApplied; }
  void LinkPeriodMenu(const std::vector<QAction*>& periods) override { Periods = periods; }
  void SetPeriodTitle(const QString& caption) override { Titles.push_back(caption); }
  void ShowPeriodStatistics() override { ++Statistics; }
  void ShowDeleteResults(TUserInfo& user) override { Deleted.push_back(user.User.UserId); }
  // The four arguments become one int vector, with the flag as 0 or 1, so a call compares against
  // a literal such as {8, 1, 3, 7}.
  void ShowReports(int exercise, bool userChoice, int kind, int userId) override {
    Reports.push_back({exercise, userChoice ? 1 : 0, kind, userId});
  }

  // home_ is declared before grid_ and bar_, so it already exists when their initialisers make it
  // their Qt parent.
  QWidget home_;
  QWidget* grid_ = new QWidget(&home_);
  QWidget* bar_ = new QWidget(&home_);
  std::map<std::string, std::unique_ptr<QAction>> actions_;
  TResultColumns columns_ = InitialResultColumns();
  std::vector<int> Refreshed;
  std::vector<QString> Titles;
  std::vector<int> Deleted;
  std::vector<std::vector<int>> Reports;
  std::vector<QAction*> Periods;
  int ViewOptionsApplied = 0, Statistics = 0, Returned = 0;
};

// Each test starts with a new results window attached to the kernel module and a controller on a
// new form. The rhythm page is registered as pkRhythm, and user 7 is both the current and the
// selected user.
class SetupResultsMode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shown user's class and results files are read from the test's own
    // data folders.
    InitDataPaths();
    // Fresh default settings for each test, so the period index stored by one test in
    // SetupWindowValue can't carry into another.
    ProgramSettingsRec = DefaultSettings();
    // The last test detaches this again to check that ShowResults then runs nothing.
    KernelModule().AttachResultsWindow(&results);
    controller.SetPage(pkRhythm, &rhythm);
    controller.LinkFormEvents();
    auto user = std::make_shared<TUserInfo>();
    user->User.UserId = 7;
    // Both globals share one object, so whichever user the controller reads has id 7, the id the
    // delete and print checks expect.
    CurrentUser = user;
    SelectedUser = user;
  }
  void TearDown() override {
    // Clearing the runner keeps a later test from running this test's script. ResultsWindow() is
    // detached whatever it holds, including when the test already detached it.
    SetTutorWindowRunner(nullptr);
    KernelModule().DetachResultsWindow(ResultsWindow());
    SelectedUser.reset();
    CurrentUser.reset();
  }
  // The controller's modal run is replaced by script, which sees the form while the run is active;
  // the run then returns 2.
  void Run(std::function<void()> script) {
    SetTutorWindowRunner([script](QDialog&) {
      script();
      return 2;
    });
  }

  TRecordingResults results;
  TRytmeOps rhythm;
  std::unique_ptr<TExSetupParentForm> formOwner = std::make_unique<TExSetupParentForm>();
  TExSetupParentForm* form = formOwner.get();
  TExSetupParentObject controller{form};
};

// The checks are taken inside the script because afterwards the grid and bar have been handed
// back, so the state seen after the run differs.
TEST_F(SetupResultsMode, TheGridAndStatusBarAreBorrowedForTheRunAndTheResultsControlsShow) {
  bool gridIn = false, barIn = false, okShown = true, printShown = false, columnsShown = false;
  bool itemsShown = true, pageIn = true;
  QString title, close;
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  TToneDataV5 library = DefaultItemLibrary();
  // A set-up run first leaves the rhythm page in the window.
  Run([] {});
  // A set-up run for exercise 4 places the rhythm page in Panel_Upper. Results mode must clear
  // this state, and the end of this test expects it restored.
  controller.Execute(4, library, "x", setup);
  ASSERT_EQ(rhythm.HostPanel()->parentWidget(), form->Panel_Upper);

  Run([&] {
    gridIn = results.grid_->parentWidget() == form->Panel_Upper;
    barIn = results.bar_->parentWidget() == form->Panel_Upper;
    okShown = !form->Button_Ok->isHidden();
    printShown = form->Action_Print->isVisible() && form->Menub_Deleteresults->isVisible() &&
                 form->Menub_refresh->isVisible() && form->Menub_Close->isVisible();
    // Seven entries each on the column toolbar and its menu, the same count as the
    // Action_ViewColumn_ actions the results window holds.
    columnsShown = !form->Toolbar_ResultColumns->isHidden() && form->Toolbar_ResultColumns->actions().size() == 7 &&
                   form->Menub_ViewResultColumns->actions().size() == 7;
    itemsShown = !form->Toolbar_ChordItems->isHidden() || !form->Toolbar_Instrument->isHidden() ||
                 form->Action_Chord_ShowToneDef->isVisible();
    pageIn = rhythm.HostPanel()->parentWidget() == form->Panel_Upper;
    title = form->windowTitle();
    close = form->Button2->text();
  });
  // Exercise 0 is passed here, yet the check below expects the controller to end on exercise 1.
  controller.ShowResults(0, false);
  EXPECT_EQ(controller.CurrentExercise, 1) << "exercise 0 shows exercise 1";
  EXPECT_TRUE(gridIn);
  EXPECT_TRUE(barIn);
  EXPECT_FALSE(okShown);
  EXPECT_TRUE(printShown);
  EXPECT_TRUE(columnsShown);
  EXPECT_FALSE(itemsShown);
  EXPECT_FALSE(pageIn) << "the option page goes home while results show";
  EXPECT_EQ(title, "Results");
  EXPECT_EQ(close, "Close");
  EXPECT_EQ(results.Returned, 1);
  EXPECT_EQ(results.grid_->parentWidget(), &results.home_);
  // At least once, since the view options may be applied more than once during a run.
  EXPECT_GE(results.ViewOptionsApplied, 1);
  ASSERT_FALSE(results.Refreshed.empty());
  EXPECT_EQ(results.Refreshed.back(), 1);
  ASSERT_NE(form->Menub_Results->menu(), nullptr);
  EXPECT_EQ(form->Menub_Results->menu()->actions().size(), 2);

  // The next set-up run puts the page back.
  Run([] {});
  // A set-up run after results mode must again place the page and show OK, so results mode leaves
  // nothing behind.
  controller.Execute(4, library, "x", setup);
  EXPECT_EQ(rhythm.HostPanel()->parentWidget(), form->Panel_Upper);
  EXPECT_TRUE(form->Button_Ok->isVisibleTo(form));
}

// Refreshed ends as {1, 3, 2}: the run starts on exercise 1, then each triggered action refreshes
// its own exercise, 3 and then 2. ExerciseActions is indexed by exercise number.
TEST_F(SetupResultsMode, ExercisesSwitchTheListAndTheDetailColumnActions) {
  QAction* details = results.ResultsAction("Action_ViewColumn_Details");
  QAction* texts = results.ResultsAction("Action_ViewColumn_Detailstext");
  bool after3 = true, after2 = false, texts3 = true, toneDef = true;
  QString label;
  Run([&] {
    form->ExerciseActions[3]->trigger();
    after3 = details->isVisible();
    texts3 = texts->isVisible();
    form->ExerciseActions[2]->trigger();
    after2 = details->isVisible();
    toneDef = form->Action_Chord_ShowToneDef->isVisible();
    label = form->Label1->text();
  });
  controller.ShowResults(1, false);
  EXPECT_FALSE(after3) << "exercise 3 has no detail columns";
  EXPECT_FALSE(toneDef) << "the item list's Show Tones has no place among the results";
  EXPECT_FALSE(texts3);
  EXPECT_TRUE(after2);
  EXPECT_EQ(label, TutorExerciseName(2));
  EXPECT_EQ(controller.CurrentExercise, 2);
  EXPECT_EQ(results.Refreshed, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(rhythm.HostPanel()->parentWidget(), rhythm.PageWindow()) << "no page is placed in results mode";
}

// A stored index of 9 lies outside the five period actions (0 to 4), so the first period, "1 Day",
// is applied even though StatisticsDays already holds its one day. Picking index 3 gives "2 Weeks"
// and 14 days, and picking it again adds no title, hence two titles.
TEST_F(SetupResultsMode, ThePeriodChosenLastIsAppliedAgainAndAStoredIndexOutsideTheMenuIsTheFirst) {
  ProgramSettingsRec.SetupWindowValue = 9;
  StatisticsDays = 1;  // the same days as the first period: applied all the same
  Run([&] {
    form->ResultSumActions[3]->trigger();  // two weeks
    form->ResultSumActions[3]->trigger();  // the same again: nothing new
  });
  controller.ShowResults(1, false);
  ASSERT_EQ(results.Titles.size(), 2u);
  EXPECT_EQ(results.Titles[0], "1 Day");
  EXPECT_EQ(results.Titles[1], "2 Weeks");
  EXPECT_EQ(StatisticsDays, 14);
  EXPECT_EQ(ProgramSettingsRec.SetupWindowValue, 3) << "kept for the next run";
  // The actions handed to LinkPeriodMenu are the form's own ResultSumActions, so the status bar
  // menu and the form choose from the same objects.
  ASSERT_EQ(results.Periods.size(), 5u) << "the status bar's menu";
  EXPECT_EQ(results.Periods[4], form->ResultSumActions[4]);

  // A second run with nothing picked applies the stored index 3 once, giving the single title "2
  // Weeks".
  results.Titles.clear();
  Run([] {});
  controller.ShowResults(1, false);
  ASSERT_EQ(results.Titles.size(), 1u);
  EXPECT_EQ(results.Titles[0], "2 Weeks");
}

// Exercise 8 is chosen before Refreshed is cleared, so only the refreshes from F5, delete and
// print remain. The report is expected as exercise 8, flag 1, kind 3 and user 7.
TEST_F(SetupResultsMode, RefreshDeleteAndPrintReachTheResultsWindowForTheShownUser) {
  Run([&] {
    form->ExerciseActions[8]->trigger();
    results.Refreshed.clear();
    form->Menub_refresh->trigger();
    form->Menub_Deleteresults->trigger();
    form->Menub_print->trigger();
  });
  controller.ShowResults(1, true);
  EXPECT_EQ(results.Deleted, std::vector<int>{7});
  ASSERT_EQ(results.Reports.size(), 1u);
  EXPECT_EQ(results.Reports[0], (std::vector<int>{8, 1, 3, 7}));
  // F5 lists again; delete shows exercise 8 again; print refreshes as F5.
  EXPECT_EQ(results.Refreshed, (std::vector<int>{0, 8, 0}));
}

// With no results window attached, the runner is not called and the controller stays in set-up
// mode.
TEST_F(SetupResultsMode, WithoutAResultsWindowNothingRuns) {
  KernelModule().DetachResultsWindow(ResultsWindow());
  bool ran = false;
  Run([&] { ran = true; });
  controller.ShowResults(1, false);
  EXPECT_FALSE(ran);
  EXPECT_EQ(controller.Mode, wmExSetup);
}

}  // namespace
