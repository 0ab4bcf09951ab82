// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise screen fits the window: in every exercise, before and after
// an answer, the info line with the question and the verdict, the control
// buttons and the answer inputs show without scrolling, from a window of
// 800x600 up. With HARMONAUT_TEST_SHOTS set, each screen is kept as a picture.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExcRhythmClap.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

struct TFitCase {
  QSize Window;
  // Answer inputs switched on where the exercise has them (the others off).
  bool Buttons, Piano, Guitar, Staff;
};

std::string CaseName(const TFitCase& c) {
  std::string s = std::to_string(c.Window.width()) + "x" + std::to_string(c.Window.height());
  if (c.Buttons) s += "_buttons";
  if (c.Piano) s += "_piano";
  if (c.Guitar) s += "_fretboard";
  if (c.Staff) s += "_staff";
  return s;
}

class ScreenFitProgram : public ::testing::TestWithParam<TFitCase> {};

TEST_P(ScreenFitProgram, QuestionAnswerInputsAndVerdictShowWithoutScrolling) {
  const TFitCase& c = GetParam();
  const hmtest::TProgramEnvironment env("screen-fit-");
  // The delivered English texts and no courses: free practice.
  QDir().mkpath(env.Root + "/program/Language");
  QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan", env.Root + "/program/Language/English.lan");
  const QByteArray savedProgramDir = qgetenv("HARMONAUT_PROGRAM_DIR");
  qputenv("HARMONAUT_PROGRAM_DIR", (env.Root + "/program").toLocal8Bit());
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  ProgramSettingsRec.TutorModeOn = 0;
  QWidget* main = program.MainWindow();
  main->setMinimumSize(std::min(main->minimumWidth(), c.Window.width()),
                       std::min(main->minimumHeight(), c.Window.height()));
  main->setGeometry(QRect(QPoint(0, 0), c.Window));
  main->show();
  Pump();
  tHmtMainCommon& common = *program.Windows()->Common();
  auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
  ASSERT_NE(panel, nullptr);
  auto* client = main->findChild<QScrollArea*>("ScrollBox_Client");
  ASSERT_NE(client, nullptr);
  const QString shots = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (!shots.isEmpty()) QDir().mkpath(shots);
  tHmtKernel& k = *program.Kernel();

  auto expectWhole = [&](int n, int question, const char* when) {
    Pump();
    SCOPED_TRACE(testing::Message() << "exercise " << n << ", question " << question << ", " << when);
    if (!shots.isEmpty() && question == 1)
      main->grab().save(shots + QString("/fit-%1-ex%2-%3.png")
                                    .arg(QString::fromStdString(CaseName(c)))
                                    .arg(n, 2, 10, QChar('0'))
                                    .arg(when));
    EXPECT_EQ(client->verticalScrollBar()->maximum(), 0) << "the client area scrolls";
    EXPECT_FALSE(panel->ScreenTooSmall);
    const QRect view = client->viewport()->rect();
    // From top to bottom inside the view (the chord-quality row's frame
    // reaches past the sides by design).
    auto expectInView = [&](QWidget* w, const std::string& what) {
      if (!w || !w->isVisible()) return;
      const QRect r(w->mapTo(client->viewport(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(r.top() >= view.top() && r.bottom() <= view.bottom()) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                    << r.height() << " outside the view of " << view.height();
    };
    expectInView(panel->Label_Info, "the info line");
    for (QWidget* b : panel->ControlButtons) expectInView(b, b->objectName().toStdString());
    for (const char* name : {"ButtonA", "ButtonB", "ClapPad", "ScrollBox_Staff", "Paintbox_Guitar", "PaintBox_Piano",
                             "Panel_ChordQuality", "PaintBox_Bars"})
      expectInView(panel->findChild<QWidget*>(name), name);
    for (int i = 1; i < int(panel->AnswerButtons.size()); ++i)
      expectInView(panel->AnswerButtons[size_t(i)], "answer button " + std::to_string(i));
  };

  for (int n = 1; n <= 12; ++n) {
    k.SelectExercise(n);
    Pump();
    TExerciseBaseClass* ex = k.Exercise(n);
    ASSERT_NE(ex, nullptr);
    const std::pair<const char*, bool> inputs[4] = {
        {ControlName(tControlId::Action_AnswerInput_Buttons), c.Buttons},
        {ControlName(tControlId::Action_AnswerInput_Piano), c.Piano},
        {ControlName(tControlId::Action_AnswerInput_Guitar), c.Guitar},
        {ControlName(tControlId::Action_AnswerInput_Staff), c.Staff}};
    // Switched on first, then off: an exercise keeps at least one input.
    for (bool on : {true, false})
      for (const auto& [name, wanted] : inputs)
        if (QAction* a = common.Action(name); a && a->isEnabled() && wanted == on && a->isChecked() != on) {
          a->trigger();
          Pump();
        }
    // Questions differ in their range (a progression's chords may reach
    // far above the staff): several of each.
    for (int q = 1; q <= 4; ++q) {
      ex->NewQuestion();
      expectWhole(n, q, "question");
      auto* tones = dynamic_cast<tExTonesID*>(ex);
      if (n == 3)
        panel->ButtonA->click();
      else if (auto* imitation = dynamic_cast<TRhythmImitation*>(ex)) {
        // No clap came: the verdict on an empty answer.
        imitation->StopPlaying(true, false);
        imitation->EvaluateAnswer(true);
      } else if (auto* reading = dynamic_cast<TRhythmReading*>(ex))
        reading->EvaluateAnswer();
      else if (tones && n != ex9MeloDict && n != ex12IntvSing)
        tones->AnswerButtonMouseUp(tones->ItemCount > 1 ? 2 : 1, false);
      if (!ex->Answered) ex->CheckAnswer();
      expectWhole(n, q, "answer");
      modals.Seen.clear();
    }
  }
  program.Shutdown();
  qputenv("HARMONAUT_PROGRAM_DIR", savedProgramDir);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScreenFitProgram,
    ::testing::Values(TFitCase{{800, 600}, true, true, false, true}, TFitCase{{800, 600}, true, false, false, true},
                      TFitCase{{1024, 768}, true, true, false, true}, TFitCase{{1280, 900}, true, true, false, true},
                      TFitCase{{1280, 900}, true, true, true, true},
                      // The window the program opens with on a screen of 1280x900.
                      TFitCase{{1280, 772}, true, true, false, true}, TFitCase{{1280, 772}, true, true, true, true}),
    [](const testing::TestParamInfo<TFitCase>& info) { return CaseName(info.param); });

}  // namespace
