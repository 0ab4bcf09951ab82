// The results window in the running program: after a stored practice Ctrl+R
// lists it with its bar, the filters and periods work, deleting with today
// keeps today's results, and the exercise goes on afterwards.
#include <QAction>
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
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "results/HmtCtrls.h"
#include "results/Mygrids.h"
#include "results/ResultsModeForm.h"
#include "results/UserRslt.h"
#include "results/UserRslt_Bar.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"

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
    ASSERT_TRUE(program.Start());
    ProgramSettingsRec.TutorModeOn = 0;
    program.Kernel()->SelectExercise(1);
    Pump();
    ASSERT_EQ(program.Kernel()->CurrentExercise(), 1);
  }
  void TearDown() override { program.Shutdown(); }

  // A practice of exercise 1 with 4 of 5 right, stored as quitting stores it.
  void StorePractice() {
    TExerciseBaseClass* ex = program.Kernel()->Exercise(1);
    ex->FirstStartTime = NowDateTime() - 10.0 / 1440;
    ex->Questions = 5;
    ex->ScoreSum = 4;
    ASSERT_EQ(program.Kernel()->StoreResults(1, false, false), 1);
    ex->ResetExercise(true);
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
  TUserResult& Results() { return *UserResult; }

  hmtest::TProgramEnvironment env_{"results-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  THarmonautProgram program;
};

TEST_F(ResultsProgram, CtrlRListsTheStoredPracticeWithItsBarAndTheFiltersPeriodsAndDeleteWork) {
  ASSERT_NO_FATAL_FAILURE(StoreOlder());
  ASSERT_NO_FATAL_FAILURE(StorePractice());
  QAction* results = program.Windows()->Common()->Action("Action_Results");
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
    d->findChild<TDateTimePicker*>("DateTimePicker1")->SetDate(std::trunc(NowDateTime()));
    boxes.Script({IDYES});
    d->findChild<QPushButton*>("Button_Delete")->click();
    d->findChild<QPushButton*>("Button_Close")->click();
  });
  modals.On("ResultsModeForm", [&](QDialog& d) {
    shown = true;
    auto& form = dynamic_cast<TResultsModeForm&>(d);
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
    form.PeriodActions[4]->trigger();  // one month
    const QString month = r.Label3->text();
    EXPECT_TRUE(r.Label4->text().contains("1 month")) << r.Label4->text().toStdString();
    form.PeriodActions[0]->trigger();  // one day
    EXPECT_TRUE(r.Label4->text().contains("1 day"));
    EXPECT_NE(r.Label3->text(), month);
    EXPECT_EQ(CurrentUser->Calculated.Items[1].ResultCount, 1);

    // Deleting with today's date keeps today's result.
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
  EXPECT_EQ(modals.Seen, std::vector<QString>{"ResultsModeForm"});
  // The grid is back home, the file holds today's result only.
  EXPECT_EQ(Results().DrawGrid1->parentWidget(), &Results());
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  EXPECT_EQ(ResultList->size(), 1u);
  TExerciseBaseClass* ex = program.Kernel()->CurrentExerciseObject();
  EXPECT_EQ(ex->ExState, esActive) << "the exercise goes on";
}

// Opening the results previews the practice running now without storing it;
// with nothing answered, no stale preview of an earlier practice is left.
TEST_F(ResultsProgram, TheRunningPracticeIsPreviewedAndNotStored) {
  TExerciseBaseClass* ex = program.Kernel()->Exercise(1);
  ex->FirstStartTime = NowDateTime() - 5.0 / 1440;
  ex->Questions = 2;
  ex->ScoreSum = 1;
  size_t rows = 0;
  modals.On("ResultsModeForm", [&](QDialog& d) {
    rows = FilteredResults->size();
    d.reject();
  });
  program.Windows()->Common()->Action("Action_Results")->trigger();
  Pump();
  EXPECT_EQ(rows, 1u);
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  EXPECT_EQ(ResultList->size(), 0u) << "nothing written";

  ex->ResetExercise(true);
  ex->Questions = 0;
  program.Windows()->Common()->Action("Action_Results")->trigger();
  Pump();
  EXPECT_EQ(rows, 0u) << "the earlier preview is gone";
  EXPECT_EQ(program.Kernel()->CurrentResults[1].Head.Counts[0].Asked, 0);
}

}  // namespace
