// SPDX-License-Identifier: GPL-3.0-or-later
// The results window in the running program: after a stored practice Ctrl+R
// lists it with its bar, the filters and periods work, deleting with today
// keeps today's results, and the exercise goes on afterwards.
#include <QAction>
#include <QTextBrowser>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QUrl>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/LocaleDates.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "results/ExportResults.h"
#include "results/HmtCtrls.h"
#include "results/Report.h"
#include "results/ResultsModule.h"
#include "results/Mygrids.h"
#include "results/UserRslt.h"
#include "results/UserRslt_Bar.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/RecordingLauncher.h"

namespace {

using hmtest::Pump;

int CountColour(const QImage& img, const QColor& c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)) == c) ++n;
  return n;
}

class ResultsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::SetSystemUser(program, "Rita Results", "rita");
    // The lists a program before this one loaded (in this process) are gone.
    ResultList.reset();
    ResultListOwner = -1;
    ASSERT_NO_FATAL_FAILURE(hmtest::StartOnExercise(program, 1));
  }
  void TearDown() override { program.Shutdown(); }

  // A practice of exercise n begun `minutes` ago, `right` of `questions`
  // answered right, not stored; the exercise.
  TExerciseBaseClass* Practise(int n, double minutes, int questions, int right) {
    TExerciseBaseClass* ex = program.Kernel()->Exercise(n);
    ex->FirstStartTime = NowDateTime() - minutes / 1440;
    ex->Questions = questions;
    ex->ScoreSum = right;
    return ex;
  }
  // A practice of exercise 1 with 4 of 5 right, begun kPracticeMinutes ago
  // (yesterday, just after midnight), stored as quitting stores it.
  static constexpr double kPracticeMinutes = 10.0;
  void StorePractice() {
    TExerciseBaseClass* ex = Practise(1, kPracticeMinutes, 5, 4);
    ASSERT_EQ(program.Kernel()->StoreResults(1, false, false), 1);
    ex->ResetExercise(true);
  }
  // The results window opened from the menu (its script runs as it opens).
  void OpenResults() {
    program.Windows()->Common()->Action(ControlName(tControlId::Action_Results))->trigger();
    Pump();
  }
  // An older result of two days ago, one hour long.
  void StoreOlder() {
    TFileResultHeadV5 h;
    h.UserId = CurrentUser->User.UserId;
    h.ExerciseId = 1;
    h.Date = std::trunc(NowDateTime()) - 2 + 0.5;
    h.Duration = 1.0 / 24;
    h.Counts[0] = {1, 4};
    h.LessonName.Assign("Older");
    ASSERT_TRUE(AppendResult(h, {}));
    ResultList.reset();  // written behind the program's back: read again
  }
  TUserResult& Results() { return *ResultsModule().ResultsWindow(); }

  hmtest::TProgramEnvironment env_{"results-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  THarmonautProgram program;
};

TEST_F(ResultsProgram, CtrlRListsTheStoredPracticeWithItsBarAndTheFiltersPeriodsAndDeleteWork) {
  ASSERT_NO_FATAL_FAILURE(StoreOlder());
  ASSERT_NO_FATAL_FAILURE(StorePractice());
  QAction* results = program.Windows()->Common()->Action(ControlName(tControlId::Action_Results));
  ASSERT_TRUE(results->isEnabled());
  EXPECT_EQ(results->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

  bool shown = false;
  bool deleteShown = false;
  // The answerer's timer does not run again inside its own handler: the
  // delete dialog, opened from the results window, is answered by a timer
  // of its own.
  QTimer deleteAnswer;
  deleteAnswer.setInterval(10);
  QObject::connect(&deleteAnswer, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != "DeleteDialog") return;
    deleteAnswer.stop();
    deleteShown = true;
    // The day the practice began: results before it go.
    d->findChild<TDateTimePicker*>("DateTimePicker1")->SetDate(std::trunc(NowDateTime() - kPracticeMinutes / 1440));
    boxes.Script({IDYES});
    d->findChild<QPushButton*>("Button_Delete")->click();
    d->findChild<QPushButton*>("Button_Close")->click();
  });
  modals.On("ExSetupParentForm", [&](QDialog& d) {
    shown = true;
    auto& form = dynamic_cast<TExSetupParentForm&>(d);
    struct tClose {
      QDialog& D;
      ~tClose() { D.done(2); }
    } close{d};
    TUserResult& r = Results();
    EXPECT_TRUE(d.isAncestorOf(r.DrawGrid1)) << "the grid is in the window";
    EXPECT_EQ(form.windowTitle(), "Results");
    EXPECT_EQ(form.Label1->text(), "Chord Identification");
    // Both results, the practice last, with its bar of 80 %.
    ASSERT_EQ(FilteredResults->size(), 2u);
    const TResultInfo* practice = r.ResultOfRow(2);
    EXPECT_EQ(practice->Head.Counts[0].Correct, 4);
    EXPECT_EQ(practice->Head.Counts[0].Asked, 5);
    form.resize(1000, 500);
    Pump();
    const QImage grid = r.DrawGrid1->grab().toImage();
    EXPECT_GT(CountColour(grid, kResultBarGreen), 0) << "the 80 % bar";
    EXPECT_GT(CountColour(grid, kResultBarOrange), 0) << "the 25 % bar";

    // Tutor results only: none; and back.
    r.Action_ViewOnlyTutorResults->trigger();
    EXPECT_EQ(FilteredResults->size(), 0u);
    r.Action_ViewOnlyTutorResults->trigger();
    EXPECT_EQ(FilteredResults->size(), 2u);

    // A period changes the status bar: one day holds only today's practice.
    form.ResultSumActions[4]->trigger();  // one month
    const QString month = r.Label3->text();
    EXPECT_TRUE(r.Label4->text().contains("1 Month")) << r.Label4->text().toStdString();
    form.ResultSumActions[0]->trigger();  // one day
    EXPECT_TRUE(r.Label4->text().contains("1 Day"));
    EXPECT_NE(r.Label3->text(), month);
    EXPECT_EQ(CurrentUser->Calculated.Items[1].ResultCount, 1);

    // Deleting with the practice's date keeps the practice.
    deleteAnswer.start();
    form.Action_DeleteListuserResults->trigger();
    EXPECT_TRUE(deleteShown);
    ASSERT_EQ(FilteredResults->size(), 1u);
    EXPECT_EQ(r.ResultOfRow(1)->Head.Counts[0].Asked, 5);
    form.Menub_Close->trigger();
    EXPECT_FALSE(form.isVisible());
  });
  QMainWindow* main = program.MainWindow();
  main->show();
  QApplication::setActiveWindow(main);
  QTest::keyClick(main, Qt::Key_R, Qt::ControlModifier);
  Pump();
  EXPECT_TRUE(shown);
  EXPECT_EQ(modals.Seen, std::vector<QString>{"ExSetupParentForm"});
  // The grid is back home, the file holds the practice only.
  EXPECT_EQ(Results().DrawGrid1->parentWidget(), &Results());
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  EXPECT_EQ(ResultList->size(), 1u);
  TExerciseBaseClass* ex = program.Kernel()->CurrentExerciseObject();
  EXPECT_EQ(ex->ExState, esActive) << "the exercise goes on";
}

// Opening the results previews the practice running now without storing it;
// with nothing answered, no stale preview of an earlier practice is left.
TEST_F(ResultsProgram, TheRunningPracticeIsPreviewedAndNotStored) {
  TExerciseBaseClass* ex = Practise(1, 5.0, 2, 1);
  size_t rows = 0;
  modals.On("ExSetupParentForm", [&](QDialog& d) {
    rows = FilteredResults->size();
    d.reject();
  });
  OpenResults();
  EXPECT_EQ(rows, 1u);
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  EXPECT_EQ(ResultList->size(), 0u) << "nothing written";

  ex->ResetExercise(true);
  ex->Questions = 0;
  OpenResults();
  EXPECT_EQ(rows, 0u) << "the earlier preview is gone";
  EXPECT_EQ(program.Kernel()->CurrentResults[1].Head.Counts[0].Asked, 0);
}

// A practice looked at, then stored, shows once: from the overview (the
// window shows the exercise last looked at), and no preview of it is left
// when another exercise's practice is previewed.
TEST_F(ResultsProgram, AStoredPracticeLeavesNoStalePreviewBehind) {
  size_t rows = 0;
  modals.On("ExSetupParentForm", [&](QDialog& d) {
    rows = FilteredResults->size();
    d.reject();
  });
  Practise(1, 5.0, 1, 1);
  OpenResults();
  ASSERT_EQ(rows, 1u);
  ASSERT_NO_FATAL_FAILURE(StorePractice());

  program.Kernel()->SelectExercise(0);
  Pump();
  OpenResults();
  EXPECT_EQ(rows, 1u) << "the stored row only";

  program.Kernel()->SelectExercise(2);
  Pump();
  Practise(2, 1.0, 1, 1);
  OpenResults();
  EXPECT_EQ(rows, 1u) << "the practice of exercise 2";
  EXPECT_EQ(program.Kernel()->CurrentResults[1].Head.Counts[0].Asked, 0);
}

// Ctrl+P writes the report page with the stored practice and opens it (no
// browser here: the address is recorded).
TEST_F(ResultsProgram, CtrlPWritesThePageWithTheStoredPracticeAndOpensIt) {
  hmtest::TRecordingLauncher launcher;
  ASSERT_NO_FATAL_FAILURE(StorePractice());
  modals.On("Reports", [](QDialog& d) {
    dynamic_cast<TReports&>(d).Button_Print->click();
    d.reject();
  });
  QMainWindow* main = program.MainWindow();
  main->show();
  QApplication::setActiveWindow(main);
  QTest::keyClick(main, Qt::Key_P, Qt::ControlModifier);
  Pump();
  EXPECT_EQ(modals.Seen, std::vector<QString>{"Reports"});
  ASSERT_EQ(launcher.Urls.size(), 1);
  QFile page(launcher.Urls[0].toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  EXPECT_TRUE(html.contains(">4 /</td>")) << "the practice's 4 of 5";
  EXPECT_TRUE(html.contains(">80%</td>"));
  for (const TShownMessageBox& b : boxes.Shown) EXPECT_FALSE(b.Message.contains("not available"));
  EXPECT_EQ(program.Kernel()->CurrentExerciseObject()->ExState, esActive) << "the exercise goes on";
}

// Export results writes the file of the user working now.
TEST_F(ResultsProgram, ExportResultsWritesTheCurrentUsersFile) {
  ASSERT_NO_FATAL_FAILURE(StorePractice());
  const QString folder = QDir::tempPath() + "/hm-export-" + QString::number(QCoreApplication::applicationPid());
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  modals.On("ExportResultsForm", [&](QDialog& d) {
    auto& f = dynamic_cast<TExportResultsForm&>(d);
    f.Edit_ToFolder->setText(folder);
    f.Button_Export->click();
    d.reject();
  });
  QAction* item = program.MainWindow()->findChild<QAction*>("Menub_ExportResults");
  ASSERT_NE(item, nullptr);
  item->trigger();
  Pump();
  EXPECT_EQ(modals.Seen, std::vector<QString>{"ExportResultsForm"});
  QFile file(folder + "/rita.csv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << QDir(folder).entryList().join(' ').toStdString();
  const QString csv = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(csv.startsWith("\"Date\",\"Time\",\"Exercise\""));
  EXPECT_TRUE(csv.contains(",5,80%")) << csv.toStdString();
  ASSERT_FALSE(boxes.Shown.empty());
  EXPECT_EQ(boxes.Shown.back().Message, QDir::toNativeSeparators(folder + "/rita.csv"));
  QDir(folder).removeRecursively();
}

// The windows of the results area as the running program shows them, kept
// for looking at when HARMONAUT_TEST_SHOTS names a folder.
TEST_F(ResultsProgram, Pictures) {
  const QString dir = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "HARMONAUT_TEST_SHOTS not set";
  QDir().mkpath(dir);
  hmtest::TRecordingLauncher launcher;
  // Results with items, a tutor lesson and a title that looks like markup.
  for (int n = 0; n < 6; ++n) {
    TFileResultHeadV5 h;
    h.UserId = CurrentUser->User.UserId;
    h.ExerciseId = 1;
    h.Date = std::trunc(NowDateTime()) - 6 + n + 0.4;
    h.Duration = (5 + n) / 1440.0;
    h.AnswerTime = 3.0 / 86400;
    h.Counts[0] = {uint16_t(4 + n), 10};
    for (int i = 1; i <= 4; ++i) h.Counts[i] = {uint16_t((i + n) % 3), 2};
    h.LessonNumber = n < 3 ? uint16_t(n + 1) : 0;
    h.Tutor.Assign(n < 3 ? "Standard Tutor" : "Custom set-up");
    h.LessonName.Assign(n == 0 ? "<b>x</b>" : "Triads");
    tChordResultNameItem item;
    item.Correct = 1;
    item.Asked = 2;
    item.Name.Assign("My chord");
    ASSERT_TRUE(AppendResult(h, {item}));
  }
  ResultList.reset();
  ASSERT_NO_FATAL_FAILURE(StorePractice());
  auto shot = [&](QWidget& w, QSize size, const QString& name) {
    if (size.isValid()) w.resize(size);
    w.show();
    Pump();
    w.grab().save(dir + "/" + name + ".png");
  };
  modals.On("ExSetupParentForm", [&](QDialog& d) {
    TUserResult& r = Results();
    if (!r.Action_ViewColumn_Details->isChecked()) r.Action_ViewColumn_Details->trigger();
    if (!r.Action_ViewColumn_Detailstext->isChecked()) r.Action_ViewColumn_Detailstext->trigger();
    shot(d, QSize(1280, 900), "results-mode-1280");
    shot(d, QSize(800, 600), "results-mode-800");
    d.reject();
  });
  // Windows pictured as they open, then closed.
  const std::pair<const char*, const char*> pictured[] = {{"Highscore", "highscore"},
                                                          {"DeleteDialog", "delete-dialog"},
                                                          {"UserProperties", "user-properties"},
                                                          {"ExportResultsForm", "export-results"}};
  for (const auto& [window, picture] : pictured) {
    modals.On(window, [&shot, picture = QString(picture)](QDialog& d) {
      shot(d, QSize(), picture);
      d.reject();
    });
  }
  modals.On("Reports", [&](QDialog& d) {
    shot(d, QSize(), "report-window");
    dynamic_cast<TReports&>(d).Button_Print->click();
    d.reject();
  });
  tHmtMainCommon* common = program.Windows()->Common();
  for (const char* name : {ControlName(tControlId::Action_Results), "Action_Highscore",
                           ControlName(tControlId::Action_LoginUserInfo), "Action_Print"}) {
    common->Action(name)->trigger();
    Pump();
  }
  for (const char* name : {"Menub_Deleteresults", "Menub_ExportResults"}) {
    program.MainWindow()->findChild<QAction*>(name)->trigger();
    Pump();
  }
  ASSERT_EQ(launcher.Urls.size(), 1);
  // The page as a simple renderer shows it.
  QFile page(launcher.Urls[0].toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  QFile::copy(page.fileName(), dir + "/report.htm");
  QTextBrowser view;
  view.setHtml(QString::fromUtf8(page.readAll()));
  shot(view, QSize(1000, 700), "report-page");
}

// The grid's columns are the results module's table: the kernel stores it
// with the user's settings and reads it back into the results window at the
// next start, where the column actions show it.
TEST_F(ResultsProgram, ColumnChoicesAreStoredWithTheSettingsAndShownAfterTheNextStart) {
  // Both columns the other way round from how they start.
  TUserResult& r = Results();
  const bool tutor = !r.Action_ViewColumn_Tutor->isChecked();
  const bool duration = !r.Action_ViewColumn_Duration->isChecked();
  r.Action_ViewColumn_Tutor->setChecked(tutor);
  r.Action_ViewColumn_Duration->setChecked(duration);
  r.SpeedButton1Click();
  ASSERT_TRUE(program.Kernel()->SaveAllSettings());
  EXPECT_EQ(ProgramSettingsRec.ResultListColumns[rcTutor].Visible, tutor ? 1 : 0);
  EXPECT_EQ(ProgramSettingsRec.ResultListColumns[rcDuration].Visible, duration ? 1 : 0);
  program.Shutdown();

  // The table as a new process has it; the stored settings set it again.
  ResultsModule().Columns = InitialResultColumns();
  ASSERT_TRUE(program.Start());
  Pump();
  EXPECT_EQ(ResultsModule().Columns[rcTutor].Visible, tutor);
  EXPECT_EQ(ResultsModule().Columns[rcDuration].Visible, duration);
  EXPECT_EQ(Results().Action_ViewColumn_Tutor->isChecked(), tutor);
  EXPECT_EQ(Results().Action_ViewColumn_Duration->isChecked(), duration);
}

}  // namespace
