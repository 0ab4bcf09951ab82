// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise screen fits the window: in every exercise, before and after
// an answer, the info line with the question and the verdict, the control
// buttons, the answer inputs and the instruments shown with them, and every
// tool of the note tool bar show without scrolling, from a window of 800x600
// up. On a screen of 800x600 and one of 1280x900 (a run of this program on
// an offscreen screen of that size) the program keeps its own window: the
// start dialog shows Begin at the first start, and what the window grows to
// stays on the screen. With HARMONAUT_TEST_SHOTS set, each screen is kept as
// a picture.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/ExerciseTraits.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExcRhythmClap.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Menudlg.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

struct TFitCase {
  // The window, on the test program's own screen; or, with Screen set, the
  // screen the program runs on in a window of its own choice.
  QSize Window, Screen;
  // Answer inputs switched on where the exercise has them (the others off).
  bool Buttons, Piano, Guitar, Staff;
};

std::string CaseName(const TFitCase& c) {
  const QSize size = c.Screen.isEmpty() ? c.Window : c.Screen;
  std::string s = (c.Screen.isEmpty() ? "" : "screen") + std::to_string(size.width()) + "x" + std::to_string(size.height());
  if (c.Buttons) s += "_buttons";
  if (c.Piano) s += "_piano";
  if (c.Guitar) s += "_fretboard";
  if (c.Staff) s += "_staff";
  return s;
}

class ScreenFitProgram : public ::testing::TestWithParam<TFitCase> {};

// Runs the current test again in a program of its own whose offscreen
// screen has the given size.
void RunOnScreen(const QSize& screen, const QString& folder) {
  const QString config = folder + "/screen.json";
  QFile f(config);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QString(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                  R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
              .arg(screen.width())
              .arg(screen.height())
              .toUtf8());
  f.close();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
  env.insert("HM_SCREEN_FIT_CHILD", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
  ASSERT_TRUE(child.waitForFinished(240000));
  const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
  EXPECT_EQ(child.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_P(ScreenFitProgram, QuestionAnswerInputsAndVerdictShowWithoutScrolling) {
  const TFitCase& c = GetParam();
  if (!c.Screen.isEmpty() && QGuiApplication::primaryScreen()->size() != c.Screen) {
    ASSERT_FALSE(qEnvironmentVariableIsSet("HM_SCREEN_FIT_CHILD")) << "the offscreen screen kept its own size";
    const hmtest::TProgramEnvironment env("screen-fit-child-");
    return RunOnScreen(c.Screen, env.Root);
  }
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
  if (c.Screen.isEmpty()) {
    main->setMinimumSize(std::min(main->minimumWidth(), c.Window.width()),
                         std::min(main->minimumHeight(), c.Window.height()));
    main->setGeometry(QRect(QPoint(0, 0), c.Window));
    main->show();
  }
  Pump();
  tHmtMainCommon& common = *program.Windows()->Common();
  auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
  ASSERT_NE(panel, nullptr);
  auto* client = main->findChild<QScrollArea*>("ScrollBox_Client");
  ASSERT_NE(client, nullptr);
  const QString shots = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (!shots.isEmpty()) QDir().mkpath(shots);
  tHmtKernel& k = *program.Kernel();
  const QRect screen = main->screen()->availableGeometry();
  auto expectOnScreen = [&] {
    // The window with its frame from top to bottom (the program's own
    // window only; it is as wide as a narrow screen, and its side borders
    // may reach past it).
    if (c.Screen.isEmpty()) return;
    const QRect frame = main->frameGeometry();
    EXPECT_TRUE(frame.top() >= screen.top() && frame.bottom() <= screen.bottom())
        << "the window " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " reaches past the screen";
  };
  // Inside the client area's view, from top to bottom.
  auto expectInClient = [&](QWidget* w, const std::string& what) {
    if (!w || !w->isVisible()) return;
    const QRect view = client->viewport()->rect();
    const QRect r(w->mapTo(client->viewport(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(r.top() >= view.top() && r.bottom() <= view.bottom())
        << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " outside the view of "
        << view.height();
  };

  // The first start: the start dialog with Begin in sight.
  {
    SCOPED_TRACE("the start dialog");
    TMenuDialog* start = program.Windows()->StartDialog();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->Panel1->isVisible());
    if (!shots.isEmpty())
      main->grab().save(shots + QString("/fit-%1-start.png").arg(QString::fromStdString(CaseName(c))));
    EXPECT_EQ(client->verticalScrollBar()->maximum(), 0) << "the client area scrolls";
    expectOnScreen();
    expectInClient(start->Button_Begin, "Begin");
    expectInClient(start->PaintBox_InfoBoard, "the information board");
    for (QWidget* b : start->ExerciseButtons) expectInClient(b, "an exercise button");
  }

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
    expectOnScreen();
    // From top to bottom inside the view (the chord-quality row's frame
    // reaches past the sides by design).
    auto expectInView = expectInClient;
    expectInView(panel->Label_Info, "the info line");
    for (QWidget* b : panel->ControlButtons) {
      expectInView(b, b->objectName().toStdString());
      // Also whole from side to side (the note tools beside them).
      if (b->isVisible()) {
        EXPECT_LE(b->mapTo(client->viewport(), QPoint(b->width(), 0)).x(), client->viewport()->width())
            << b->objectName().toStdString() << " reaches past the side";
      }
    }
    for (const char* name : {"ButtonA", "ButtonB", "ClapPad", "ScrollBox_Staff", "Paintbox_Guitar", "PaintBox_Piano",
                             "Panel_ChordQuality", "PaintBox_Bars"})
      expectInView(panel->findChild<QWidget*>(name), name);
    for (int i = 1; i < int(panel->AnswerButtons.size()); ++i)
      expectInView(panel->AnswerButtons[size_t(i)], "answer button " + std::to_string(i));
    // The staff shows its lines (both staves of a grand staff) and every
    // note drawn on it, the question's and the answer's, inside its box's
    // view without scrolling it.
    auto* staffBox = panel->findChild<QScrollArea*>("ScrollBox_Staff");
    const TSheet& sheet = panel->Sheet1;
    if (ExTraits(n).PitchedTones && staffBox && staffBox->isVisible() && sheet.DrawnTop >= 0) {
      const QWidget* paper = staffBox->widget();
      const int top = -paper->y(), bottom = top + staffBox->viewport()->height() - 1;
      EXPECT_TRUE(sheet.DrawnTop >= top && sheet.DrawnBottom <= bottom)
          << "the staff draws rows " << sheet.DrawnTop << ".." << sheet.DrawnBottom << " and its box shows rows "
          << top << ".." << bottom;
    }
    // Every tool of the note tool bar, where it shows, on a button of its
    // own inside the window (none behind the bar's overflow arrow).
    auto* notes = main->findChild<QToolBar*>(ControlName(tControlId::Toolwin_Noteinput));
    if (notes && notes->isVisible()) {
      const QList<QToolButton*> buttons = notes->findChildren<QToolButton*>();
      for (QAction* a : common.NoteToolActions()) {
        if (!a->isVisible() || a->objectName() == ControlName(tControlId::Action_Note_MouseAccidentals)) continue;
        const auto shown = std::find_if(buttons.begin(), buttons.end(), [&](QToolButton* b) {
          return b->defaultAction() == a && b->isVisible() &&
                 main->rect().contains(QRect(b->mapTo(main, QPoint(0, 0)), b->size()));
        });
        EXPECT_NE(shown, buttons.end()) << a->objectName().toStdString() << " has no button in sight";
      }
    }
  };

  // The inputs chosen for every exercise, as the user leaves them: each
  // exercise shows them as it is chosen.
  const uint8_t modes = uint8_t((c.Buttons ? 1 : 0) | (c.Piano ? 2 : 0) | (c.Guitar ? 4 : 0) | (c.Staff ? 8 : 0));
  for (uint8_t& m : ProgramSettingsRec.AnswerModes) m = modes;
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
    // Where the exercise does not take them so: switched on first, then
    // off (an exercise keeps at least one input).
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

// An exercise grows a window too low for what it shows once; a window the
// user makes lower again keeps its height through the questions that follow.
TEST(ScreenFitGrowth, TheWindowGrowsOnceForWhatAnExerciseShows) {
  const hmtest::TProgramEnvironment env("screen-fit-growth-");
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  ProgramSettingsRec.TutorModeOn = 0;
  QWidget* main = program.MainWindow();
  main->setMinimumSize(790, 500);
  main->resize(800, 500);
  Pump();
  // Chord identification with every answer input: more than a window of
  // 500 shows.
  ProgramSettingsRec.AnswerModes[ex1ChordID - 1] = 1 | 2 | 4 | 8;
  program.Kernel()->SelectExercise(ex1ChordID);
  Pump();
  TExerciseBaseClass* ex = program.Kernel()->Exercise(ex1ChordID);
  ex->NewQuestion();
  Pump();
  EXPECT_GT(main->height(), 500);
  main->resize(800, 500);
  Pump();
  for (int q = 0; q < 3; ++q) {
    ex->CheckAnswer();
    ex->NewQuestion();
    Pump();
    EXPECT_EQ(main->height(), 500) << "question " << q + 2;
  }
  program.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScreenFitProgram,
    ::testing::Values(TFitCase{{800, 600}, {}, true, true, false, true}, TFitCase{{800, 600}, {}, true, false, false, true},
                      TFitCase{{1024, 768}, {}, true, true, false, true}, TFitCase{{1280, 900}, {}, true, true, false, true},
                      TFitCase{{1280, 900}, {}, true, true, true, true},
                      TFitCase{{1280, 772}, {}, true, true, false, true}, TFitCase{{1280, 772}, {}, true, true, true, true}),
    [](const testing::TestParamInfo<TFitCase>& info) { return CaseName(info.param); });

// Each combination of the answer inputs (and so of the instruments shown)
// on the two screens.
std::vector<TFitCase> ScreenCases() {
  std::vector<TFitCase> cases;
  for (const QSize screen : {QSize(800, 600), QSize(1280, 900)})
    for (int inputs = 1; inputs < 16; ++inputs)
      cases.push_back(TFitCase{{}, screen, (inputs & 1) != 0, (inputs & 2) != 0, (inputs & 4) != 0, (inputs & 8) != 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitProgram, ::testing::ValuesIn(ScreenCases()),
                         [](const testing::TestParamInfo<TFitCase>& info) { return CaseName(info.param); });

}  // namespace
