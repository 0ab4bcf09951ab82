// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees of each exercise in the running program: the tool
// windows that belong to it, the answer controls at a usable size, the
// answer inputs the first-start wizard chose, and the clap pad answering.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ClickOn.h"
#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"
#include "theory/ScreenClapControl.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/AMCbRb.h"
#include "ui/ConfigWiz.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Menudlg.h"
#include "ui/Cursors.h"
#include "ui/ShortenedLabel.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;
using hmtest::PumpUntil;

// The tool-bar button of each exercise.
const char* const kExerciseButtons[13] = {"Toolb_overview", "Toolb_ChordID",    "Toolb_IntvID",    "Toolb_IntvComp",
                                          "Toolb_RhythmImit", "Toolb_RhythmRead", "Toolb_RhythmCorr", "Toolb_ChordInv",
                                          "Toolb_Scales",   "Toolb_MelodicDict", "Toolb_ChordProg", "TBXItem23",
                                          "TBXItem70"};

class PracticeRunScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HARMONAUT_AUDIO", "null", 1);
    setenv("HARMONAUT_MIDI_API", "none", 1);
    const QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    qputenv("HARMONAUT_SHARED", (hmtest::FreshDir("practice-screen-" + name) + "/shared").toLocal8Bit());
    savedProgramDir_ = qgetenv("HARMONAUT_PROGRAM_DIR");
    qputenv("HARMONAUT_PROGRAM_DIR", hmtest::BuiltProgramDir().toLocal8Bit());
    program.OnKernelCreated = [](tHmtKernel& k) {
      k.SystemUserName = [](bool full) { return std::string(full ? "Pat Practice" : "pat"); };
    };
    // The first-start wizard as a user goes through it: the sound page as
    // offered, the piano, Finish. Other modal windows are closed.
    ConfigWizardRunner = [](TConfigWizard& w) {
      if (w.WizardPageCount > 1) w.Button_Next->click();
      w.SpeedButton1->click();
      w.Button_Next->click();
      return w.result();
    };
    closer_.setInterval(20);
    QObject::connect(&closer_, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    closer_.start();
  }
  void TearDown() override {
    program.Shutdown();
    ConfigWizardRunner = nullptr;
    qputenv("HARMONAUT_PROGRAM_DIR", savedProgramDir_);
  }

  // Started, at the size of a small screen, in free practice.
  void StartInFreePractice() {
    ASSERT_TRUE(program.Start());
    Main().resize(1000, 700);
    Pump();
    ASSERT_EQ(program.Kernel()->CurrentExercise(), 0);
    ASSERT_NO_FATAL_FAILURE(ClickOn(Main().findChild<TAMRadioButton*>("RadioButton_CustomExSetup")));
  }
  void Choose(int exercise) {
    ASSERT_NO_FATAL_FAILURE(ClickOn(Main().findChild<QToolButton*>(kExerciseButtons[exercise])));
    ASSERT_EQ(program.Kernel()->CurrentExercise(), exercise);
  }

  THarmonautMain& Main() { return *program.MainWindow(); }
  tHmtMainCommon& Common() { return *program.Windows()->Common(); }
  TExerciseScreenPanel& Screen() { return dynamic_cast<TExerciseScreenPanel&>(*Common().Panel1()); }

  static void ClickOn(QWidget* w) { hmtest::ClickOn(w); }

  TScriptedMessageBoxes boxes;
  THarmonautProgram program;
  QTimer closer_;
  QByteArray savedProgramDir_;
};

TEST_F(PracticeRunScreen, NoteInputToolsShowOnlyInTheExercisesThatWriteNotes) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  auto* notes = Main().findChild<QToolBar*>(ControlName(tControlId::Toolwin_Noteinput));
  QMenu* notation = Main().findChild<QMenu*>(ControlName(tControlId::Menu_Notation));
  ASSERT_TRUE(notes && notation);
  EXPECT_FALSE(notes->isVisible()) << "on the start dialog";
  for (int e : {3, 2, 12, 1, 7, 10, 8, 5, 4, 11, 6, 9}) {
    SCOPED_TRACE(e);
    ASSERT_NO_FATAL_FAILURE(Choose(e));
    const bool writes = e == 1 || e == 2 || (e >= 7 && e <= 12);
    EXPECT_EQ(notes->isVisible(), writes);
    EXPECT_EQ(notation->menuAction()->isEnabled(), writes);
    if (!writes) continue;
    // The tool chosen is one the exercise offers, ticked on the tool bar.
    static const char* const kValues[7] = {
        ControlName(tControlId::Action_Note_Rubber), ControlName(tControlId::Action_Note_whole),
        ControlName(tControlId::Action_Note_half),   ControlName(tControlId::Action_Note_quarter),
        ControlName(tControlId::Action_Note_eighth), ControlName(tControlId::Action_Note_Sixteenth),
        ControlName(tControlId::Action_Note_32th)};
    ASSERT_TRUE(CurrentNoteValue >= 0 && CurrentNoteValue <= 6);
    QAction* chosen = Common().Action(kValues[CurrentNoteValue]);
    EXPECT_TRUE(chosen->isChecked()) << chosen->objectName().toStdString();
    EXPECT_TRUE(chosen->isEnabled()) << chosen->objectName().toStdString();
    EXPECT_EQ(Common().Action(ControlName(tControlId::Action_Note_Tied))->isEnabled(), e == 11);
  }
  ASSERT_NO_FATAL_FAILURE(ClickOn(Main().findChild<QToolButton*>("Toolb_overview")));
  EXPECT_FALSE(notes->isVisible());
}

TEST_F(PracticeRunScreen, ANoteToolBarSwitchedOffInTheViewMenuStaysOff) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  auto* notes = Main().findChild<QToolBar*>(ControlName(tControlId::Toolwin_Noteinput));
  QAction* view = Common().Action("Action_ViewToolb_Notes");
  ASSERT_TRUE(notes && view);
  ASSERT_NO_FATAL_FAILURE(Choose(2));
  ASSERT_TRUE(notes->isVisible());
  view->trigger();  // View > Note input tool bar: off
  Pump();
  EXPECT_FALSE(notes->isVisible());
  for (int e : {9, 5, 1}) {
    ASSERT_NO_FATAL_FAILURE(Choose(e));
    Pump();
    EXPECT_FALSE(notes->isVisible()) << e;
  }
  view->trigger();  // on again
  Pump();
  EXPECT_TRUE(notes->isVisible());
  ASSERT_NO_FATAL_FAILURE(Choose(4));
  EXPECT_FALSE(notes->isVisible());  // still not in a clapped rhythm exercise
}

TEST_F(PracticeRunScreen, ThePianoChosenAtTheFirstStartAnswersInEveryExerciseThatTakesIt) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  ASSERT_EQ(ProgramSettingsRec.AnswerInstrument, aiPiano);
  const int height = QGuiApplication::primaryScreen()->geometry().height();
  const tAnswerInstruments chosen = WizardAnswerSet(aiPiano, height);
  // Chord identification first: the exercise of the first slot.
  for (int e : {1, 2, 7, 8, 10, 12}) {
    SCOPED_TRACE(e);
    ASSERT_NO_FATAL_FAILURE(Choose(e));
    const tExPermissions p = program.Kernel()->CurrentPermissions();
    auto allowed = [&](tControlledSetting s) { return ((p.UserSettings | p.ForcedOn) & SettingBit(s)) != 0; };
    if (allowed(lsPiano)) {
      EXPECT_TRUE(Common().Action(ControlName(tControlId::Action_AnswerInput_Piano))->isChecked());
      EXPECT_TRUE(Screen().PaintBox_Piano->isVisible());
    }
    if (allowed(lsMultChoice) && (p.UserSettings & SettingBit(lsMultChoice))) {
      EXPECT_EQ(Common().Action(ControlName(tControlId::Action_AnswerInput_Buttons))->isChecked(),
                (chosen & (1u << aiMultipleChoice)) != 0);
    }
  }
}

TEST_F(PracticeRunScreen, ControlButtonsShowThePictureAndTheWholeCaptionOfWhatTheyDo) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  // A program font of a common desktop size.
  QFont big = Screen().font();
  big.setPointSize(12);
  Screen().setFont(big);
  struct Case {
    int ex;
    const char* faces[5];
  };
  const char* const kNew = "Image_NewQuestion";
  const char* const kStop = "Image_Stop";
  const Case cases[] = {
      {1, {kNew, "Image_PlayQuestion", "Image_PlayYourAnswer", "Image_Evaluate", kStop}},
      {9, {kNew, "Image_PlayQuestion", "Image_PlayYourAnswer", "Image_Evaluate", kStop}},
      {12, {kNew, "Image_PlayQuestion", "Image_PlayYourAnswer", "Image_Evaluate", kStop}},
      {3, {kNew, "Image_PlayQuestion", "Image_PlayA", "Image_PlayB", kStop}},
      {4, {kNew, "Image_RepeatClap", "Image_PlayYourAnswer", "Image_Evaluate", kStop}},
      {11, {kNew, "Image_PlayQuestion", "Image_PlayYourAnswer", "Image_Evaluate", kStop}}};
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Choose(c.ex));
    for (int i = 0; i < 5; ++i) {
      TExerciseControlButton* b = Screen().ControlButtons[size_t(i)];
      EXPECT_EQ(b->Image(), Pictures::Get(c.faces[i]))
          << "exercise " << c.ex << " button " << i << " should show " << c.faces[i];
      // The caption is drawn whole inside its area.
      b->grab();
      EXPECT_FALSE(b->Caption().isEmpty());
      EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->Caption()), b->CaptionRect.width())
          << "exercise " << c.ex << ": " << b->Caption().toStdString();
    }
  }
}

TEST_F(PracticeRunScreen, AnswerInputsAnExerciseCannotUseAreOffAndDisabled) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  const char* const kInputs[4] = {
      ControlName(tControlId::Action_AnswerInput_Buttons), ControlName(tControlId::Action_AnswerInput_Piano),
      ControlName(tControlId::Action_AnswerInput_Guitar), ControlName(tControlId::Action_AnswerInput_Staff)};
  // The rhythm exercises that are clapped take none of them.
  for (int e : {4, 5}) {
    ASSERT_NO_FATAL_FAILURE(Choose(e));
    for (const char* a : kInputs) {
      EXPECT_FALSE(Common().Action(a)->isChecked()) << e << " " << a;
      EXPECT_FALSE(Common().Action(a)->isEnabled()) << e << " " << a;
    }
  }
  // Interval comparison is answered with A and B, never with answer buttons.
  ASSERT_NO_FATAL_FAILURE(Choose(3));
  EXPECT_FALSE(Common().Action(ControlName(tControlId::Action_AnswerInput_Buttons))->isEnabled());
  EXPECT_TRUE(Common().Action(ControlName(tControlId::Action_AnswerInput_Piano))->isEnabled());
  // Chord identification offers all four.
  ASSERT_NO_FATAL_FAILURE(Choose(1));
  for (const char* a : kInputs) EXPECT_TRUE(Common().Action(a)->isEnabled()) << a;
}

TEST_F(PracticeRunScreen, IntervalComparisonButtonsShowTheirWholeCaption) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  ASSERT_NO_FATAL_FAILURE(Choose(3));
  for (QPushButton* b : {Screen().ButtonA, Screen().ButtonB}) {
    SCOPED_TRACE(b->objectName().toStdString());
    ASSERT_TRUE(b->isVisible());
    const QFontMetrics m(b->font());
    EXPECT_GE(b->font().pointSize(), 36);
    EXPECT_GE(b->height(), m.height() + 8) << "the big letter is cut off";
    EXPECT_GE(b->width(), m.horizontalAdvance(b->text().remove('&')) + 8);
  }
  // The frames stand around the buttons.
  EXPECT_TRUE(Screen().ShapeA->geometry().contains(Screen().ButtonA->geometry()));
  EXPECT_TRUE(Screen().ShapeB->geometry().contains(Screen().ButtonB->geometry()));

  // Answered: the buttons name the two intervals, each name whole.
  ASSERT_NO_FATAL_FAILURE(ClickOn(Screen().ControlButtons[0]));
  ASSERT_NO_FATAL_FAILURE(ClickOn(Screen().ButtonA));
  ASSERT_TRUE(program.Kernel()->Exercise(3)->Answered);
  for (QPushButton* b : {Screen().ButtonA, Screen().ButtonB}) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_NE(b->text(), "&A");
    EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&')), b->width() - 8);
  }
}

TEST_F(PracticeRunScreen, TheClapPadAnswersTheRhythmReading) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  ASSERT_NO_FATAL_FAILURE(Choose(5));
  auto* ex = dynamic_cast<tClapExercise*>(program.Kernel()->Exercise(5));
  ASSERT_NE(ex, nullptr);
  tClapControl* pad = Screen().ClapPad;
  ASSERT_TRUE(pad->isVisible());

  // The rhythm shows at once; Start Clapping, and once the rhythm is to be
  // clapped a tap starts the answer.
  ASSERT_NO_FATAL_FAILURE(ClickOn(Screen().ControlButtons[1]));
  ASSERT_TRUE(PumpUntil([&] { return ex->Recording; }, 15000)) << "the answer window never opened";
  EXPECT_FALSE(ex->ClapRhythm->FirstClapSeen);
  QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, pad->rect().center());
  EXPECT_TRUE(ex->ClapIsDown);
  EXPECT_TRUE(pad->Active);  // lit while held
  EXPECT_TRUE(ex->ClapRhythm->FirstClapSeen);
  QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, pad->rect().center());
  EXPECT_FALSE(ex->ClapIsDown);
}

TEST_F(PracticeRunScreen, IntervalSingingNamesTheIntervalAndTheGivenTone) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  ASSERT_NO_FATAL_FAILURE(Choose(12));
  // A unison goes neither up nor down.
  const QRegularExpression question(
      "^Interval to sing: (Unison|\\S.* (up|down)) from [A-G](#|b|\u266F|\u266D)*\\.$");
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(ClickOn(Screen().ControlButtons[0]));
    EXPECT_TRUE(question.match(Screen().Label_Info->text()).hasMatch()) << Screen().Label_Info->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickOn(Screen().ControlButtons[4]));  // stop
  }
}

TEST_F(PracticeRunScreen, TheCustomTrainingModeShowsTheSetupPictureOnTheBoard) {
  ASSERT_TRUE(program.Start());
  TMenuDialog& d = *program.Windows()->StartDialog();
  d.HoverItem = 103;  // the mouse over the custom training mode
  d.PaintBox_InfoBoard->grab();
  const QImage picture = Common().ImageList24x24().Item(ActionImageIndex(ControlName(tControlId::Action_ExSetup)));
  ASSERT_FALSE(picture.isNull());
  int opaque = 0, same = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb want = picture.pixel(x, y);
      if (qAlpha(want) < 255) continue;
      ++opaque;
      same += d.InfoBoardBitmap.pixel(20 + x, 24 + y) == want;
    }
  ASSERT_GT(opaque, 40);
  EXPECT_EQ(same, opaque) << "the board shows another picture at the mode's place";
}

// Tool buttons a tool bar had no room for go behind its extension button:
// the names of the visible actions whose buttons are hidden.
QStringList Overflowing(QToolBar* bar) {
  QStringList hidden;
  for (QAction* a : bar->actions()) {
    if (!a->isVisible() || a->isSeparator()) continue;
    QWidget* w = bar->widgetForAction(a);
    if (!w || !w->isVisible()) hidden << a->objectName();
  }
  return hidden;
}

TEST_F(PracticeRunScreen, ToolBarsAndTheLevelBarFitTheWindowInEveryExercise) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  QWidget* level = Main().findChild<QWidget*>("ProgressBar_WavePeak");
  ASSERT_NE(level, nullptr);
  for (int e : {3, 2, 12, 1, 7, 10, 8, 5, 4, 11, 6, 9}) {
    SCOPED_TRACE(e);
    ASSERT_NO_FATAL_FAILURE(Choose(e));
    Pump();
    for (const char* name : {"TBXToolbar1", "ToolWin_SpeedButtons", "ToolWin_AnswerInputButtons",
                             ControlName(tControlId::Toolwin_Noteinput)}) {
      auto* bar = Main().findChild<QToolBar*>(name);
      ASSERT_NE(bar, nullptr) << name;
      if (bar->isVisible()) {
        EXPECT_TRUE(Overflowing(bar).isEmpty()) << name << ": " << Overflowing(bar).join(", ").toStdString();
      }
    }
    // The input-level bar at the right end stays inside the window.
    const QRect r(level->mapTo(&Main(), QPoint(0, 0)), level->size());
    EXPECT_LE(r.right(), Main().width() - 1);
  }
  // At the smallest size the standard tool bar keeps every button; the
  // exercise's name gives way.
  Main().resize(Main().minimumSize());
  Pump();
  for (int e : {2, 9}) {
    ASSERT_NO_FATAL_FAILURE(Choose(e));
    Pump();
    EXPECT_TRUE(Overflowing(Main().findChild<QToolBar*>("TBXToolbar1")).isEmpty()) << e;
    QLabel* name = Main().findChild<QLabel*>(ControlName(tControlId::Label_ExerciseName));
    EXPECT_TRUE(name->isVisible());
    EXPECT_GE(name->width(), 100) << e;
  }
}

// In a window of a small screen the exercise's name beside the tool bar is
// written whole in every exercise (on two lines where one is too short),
// also beside the metronome of the rhythm exercises.
TEST_F(PracticeRunScreen, TheExerciseNameIsWrittenWholeInASmallWindow) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  auto* name = Main().findChild<TFitLabel*>(ControlName(tControlId::Label_ExerciseName));
  ASSERT_NE(name, nullptr);
  for (const QSize size : {QSize(790, 500), QSize(800, 600)}) {
    Main().setMinimumSize(std::min(Main().minimumWidth(), size.width()), std::min(Main().minimumHeight(), size.height()));
    Main().resize(size);
    for (int e : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", exercise " << e);
      ASSERT_NO_FATAL_FAILURE(Choose(e));
      Pump();
      ASSERT_TRUE(name->isVisible());
      ASSERT_FALSE(name->text().isEmpty());
      const TFitLabel::tFit fit = name->Fitted();
      EXPECT_TRUE(fit.Whole) << name->text().toStdString() << " in " << name->width() << "x" << name->height();
      EXPECT_GE(fit.Font.pointSize(), 7);
    }
  }
}

// The parts of the bottom strip a user works with: the tempo box, the
// play-style and metronome buttons, the answer-input buttons, the MIDI and
// microphone buttons and the input level bar.
QList<QWidget*> BottomStripControls(QWidget& main) {
  QList<QWidget*> controls;
  for (const char* name : {"ToolWin_SpeedButtons", "ToolWin_AnswerInputButtons"}) {
    auto* bar = main.findChild<QToolBar*>(name);
    if (!bar) continue;
    for (QAction* a : bar->actions())
      if (a->isVisible() && !a->isSeparator()) controls << bar->widgetForAction(a);
  }
  for (const char* name : {"Toolb_SpinEditSpeed", "TBXItem8", "TBXItem11", "ProgressBar_WavePeak"})
    controls << main.findChild<QWidget*>(name);
  return controls;
}

// At the main window's smallest widths (811, and 790 on a small screen)
// every control of the bottom strip is shown whole inside the window; the
// results tool window gives way, also when it shows the play limit too.
TEST_F(PracticeRunScreen, TheBottomStripKeepsEveryButtonAtTheSmallestWidth) {
  ASSERT_NO_FATAL_FAILURE(StartInFreePractice());
  ASSERT_LE(Main().minimumWidth(), 811);
  auto expectAllInside = [this] {
    const QList<QWidget*> controls = BottomStripControls(Main());
    ASSERT_GE(controls.size(), 8);
    for (QWidget* w : controls) {
      ASSERT_NE(w, nullptr);
      const std::string name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
      EXPECT_TRUE(w->isVisible()) << name << " is behind an overflow arrow";
      const QRect r(w->mapTo(&Main(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(Main().rect().contains(r)) << name << " lies outside the window";
      EXPECT_GE(w->width(), std::min(w->sizeHint().width(), 24)) << name;
    }
    QWidget* results = Main().findChild<QWidget*>(ControlName(tControlId::ToolWin_Results));
    EXPECT_TRUE(results->isVisible());
    EXPECT_TRUE(Main().findChild<QWidget*>("Label_CorrectTotal")->isVisible());
  };
  for (int width : {811, 790}) {
    SCOPED_TRACE(width);
    if (Main().minimumWidth() > width) continue;
    Main().resize(width, 650);
    Pump();
    ASSERT_EQ(Main().width(), width);
    for (int e : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
      SCOPED_TRACE(e);
      ASSERT_NO_FATAL_FAILURE(Choose(e));
      Pump();
      ASSERT_NO_FATAL_FAILURE(expectAllInside());
    }
  }
  // A play limit adds its labels to the results tool window.
  Main().resize(811, 650);
  ASSERT_NO_FATAL_FAILURE(Choose(1));
  QAction* once = Main().findChild<QAction*>(ControlName(tControlId::Menub_PlayQuestionOnce));
  ASSERT_NE(once, nullptr);
  once->trigger();
  Pump();
  ASSERT_TRUE(Main().findChild<QWidget*>(ControlName(tControlId::Label_TimeInfo1))->isVisible());
  SCOPED_TRACE("with a play limit");
  expectAllInside();
}

}  // namespace
