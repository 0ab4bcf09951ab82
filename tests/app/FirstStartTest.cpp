// SPDX-License-Identifier: GPL-3.0-or-later
// A user's first start of the real program on an empty data root: the
// splash while the program starts, the configuration wizard once the main
// window is up, the start dialog in the main window, and an exercise chosen
// there that plays its first question. The wizard and the lesson window run
// from scripted answers, never blocking.
#include <QAbstractButton>
#include <QAction>
#include <QMouseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "audio/Midi.h"
#include "audio/NullMidiSink.h"
#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataAxs_Users.h"
#include "data/LanguageTexts.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelWindows.h"
#include "setup/TutorIntroLesson.h"
#include "ui/AMCbRb.h"
#include "ui/ConfigWiz.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Menudlg.h"
#include "ui/SplashScreen.h"
#include "ui/Tips.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::PumpUntil;
using hmtest::TModalAnswerer;

// Counts the note-ons the sequencer sends and passes everything on to the
// program's current MIDI output, as the sequencer's own sink does (the
// sequencer runs on its timer thread).
class TNoteCounter final : public TNullMidiSink {
 public:
  void RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) override {
    if ((status & 0xF0) == 0x90 && data2 > 0) ++NoteOns;
    if (MidiOut()) MidiOut()->RouteMidiMessage(status, data1, data2);
  }
  std::atomic<int> NoteOns{0};
};

// What the scripted wizard saw and did.
struct TWizardVisit {
  int Pages = 0;
  bool FirstIsSound = false;
  QString Device;
  bool MainWindowVisible = false, SplashVisible = true;
};

class FirstStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modals_.On("TutorLessonIntro", [this](QDialog& d) {
      ++Intros;
      static_cast<TTutorLessonIntro&>(d).Button_Ok->click();
    });
    // The wizard as a user goes through it: the sound page as offered,
    // Next, the piano (unless told otherwise), Finish.
    ConfigWizardRunner = [this](TConfigWizard& w) {
      TWizardVisit v;
      v.Pages = w.WizardPageCount;
      v.FirstIsSound = w.PageControl1->currentWidget() == w.TabSheet_MidiOut;
      v.Device = w.ComboBox_MidiOutDevice->currentText();
      v.MainWindowVisible = Program().MainWindow() && Program().MainWindow()->isVisible();
      v.SplashVisible = Program().Splash() && Program().Splash()->isVisible();
      Wizards.push_back(v);
      if (CancelWizard) {
        // Cancel on the page asked for (the first when there is no such page).
        for (int page = 0; page < CancelOnPage && page + 1 < v.Pages; ++page) w.Button_Next->click();
        w.Button_Cancel->click();
        return w.result();
      }
      if (v.Pages > 1) w.Button_Next->click();
      w.SpeedButton1->click();  // piano
      w.Button_Next->click();   // Finish
      return w.result();
    };
  }
  void TearDown() override {
    for (auto& p : programs_) p->Shutdown();
    ConfigWizardRunner = nullptr;
    TipDialogRunner = nullptr;
  }

  // A start of the program; the first one is Program().
  THarmonautProgram& StartProgram() {
    programs_.push_back(std::make_unique<THarmonautProgram>());
    THarmonautProgram& p = *programs_.back();
    p.OnKernelCreated = [this, &p](tHmtKernel& k) {
      k.SystemUserName = hmtest::SystemUser("Tess Tester", "tess");
      // The kernel exists once the program has shown its splash.
      SplashShownEarly = p.Splash() && p.Splash()->isVisible();
    };
    EXPECT_TRUE(p.Start());
    return p;
  }
  THarmonautProgram& Program() { return *programs_.back(); }
  IKernelWindows& W() { return *Program().Windows()->Windows(); }
  tHmtKernel& K() { return *Program().Kernel(); }
  TMenuDialog& Start() { return *Program().Windows()->StartDialog(); }
  void CloseAndShutDown() {
    EXPECT_TRUE(Program().MainWindow()->close());
    Program().Shutdown();
  }

  // The English texts and the courses of the source tree.
  hmtest::TProgramEnvironment env_{"first-start-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  std::vector<TWizardVisit> Wizards;
  bool CancelWizard = false;
  int CancelOnPage = 0;
  bool SplashShownEarly = false;
  int Intros = 0;
  TScriptedMessageBoxes boxes_;
  TModalAnswerer modals_;
  std::vector<std::unique_ptr<THarmonautProgram>> programs_;
};

TEST_F(FirstStartTest, SplashWizardStartDialogAndBeginPlaysAQuestion) {
  StartProgram();
  ASSERT_TRUE(Program().Started());

  // The splash showed while the program started and went with the main window.
  EXPECT_TRUE(SplashShownEarly);
  ASSERT_NE(Program().Splash(), nullptr);
  EXPECT_FALSE(Program().Splash()->isVisible());

  // The wizard ran once the main window was up, the sound page first.
  ASSERT_EQ(Wizards.size(), 1u);
  EXPECT_EQ(Wizards[0].Pages, 2);
  EXPECT_TRUE(Wizards[0].FirstIsSound);
  EXPECT_EQ(Wizards[0].Device.toStdString(), kBuiltInSynthName);
  EXPECT_TRUE(Wizards[0].MainWindowVisible);
  EXPECT_FALSE(Wizards[0].SplashVisible);
  EXPECT_FALSE(ConfigWizardCreated);  // released after it was shown
  // Its choices are the user's: the sound output and the piano.
  EXPECT_EQ(MidiOutDeviceName, kBuiltInSynthName);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiPiano);
  EXPECT_EQ(ProgramSettingsRec.AnswerModes[0], WizardAnswerSet(aiPiano, QGuiApplication::primaryScreen()->geometry().height()));

  // The start dialog fills the main window, in the language's texts, with
  // the courses of the Language folder as the tutor modes.
  TMenuDialog& d = Start();
  EXPECT_EQ(K().CurrentExercise(), 0);
  EXPECT_EQ(Program().MainWindow()->ShownPanel(), d.Panel1);
  EXPECT_TRUE(d.Panel1->isVisible());
  EXPECT_EQ(d.RadioButton_StandardTutor->Caption(), "Harmonaut Standard Course");
  EXPECT_EQ(d.RadioButton_JazzTutor->Caption(), "Harmonaut Jazz Course");
  EXPECT_TRUE(d.RadioButton_StandardTutor->Checked());
  EXPECT_EQ(d.Button_Begin->text(), "Begin");
  ASSERT_FALSE(d.InfoLines.isEmpty());
  EXPECT_EQ(d.InfoLines[0], LanguageText(5210) + " Tess Tester");
  EXPECT_TRUE(d.Timer_PageScroller->isActive());
  for (int n = 1; n <= 12; ++n) EXPECT_TRUE(d.ExerciseButtons[size_t(n)]->isEnabled()) << n;
  EXPECT_FALSE(d.Button_Begin->isEnabled());  // no exercise chosen yet

  // Interval identification, then Begin.
  d.ExerciseButtons[2]->click();
  EXPECT_EQ(d.PressedExercise(), 2);
  ASSERT_TRUE(d.Button_Begin->isEnabled());
  d.Button_Begin->click();
  ASSERT_EQ(K().CurrentExercise(), 2);
  EXPECT_TRUE(K().TutorMode());
  EXPECT_EQ(Intros, 1);  // its first lesson was introduced
  // The exercise screen took the start dialog's place.
  EXPECT_EQ(Program().MainWindow()->ShownPanel(), Program().Windows()->Common()->Panel1());
  EXPECT_FALSE(d.Panel1->isVisible());
  EXPECT_FALSE(d.Timer_PageScroller->isActive());  // the hidden welcome text stops scrolling

  // New Question: the notes of the interval reach the MIDI output.
  // The counter forwards like the sequencer's own sink and stays in place
  // for the rest of the run (the sequencer has no way back to its own).
  static TNoteCounter counter;
  counter.NoteOns = 0;
  Sequencer().SetSink(&counter);
  W().Execute(tControlId::Action_ExCtrl_NewQuestion);
  EXPECT_TRUE(PumpUntil([&] { return counter.NoteOns.load() >= 2 && !Sequencer().Playing(); }));
  EXPECT_GE(counter.NoteOns.load(), 2);
  EXPECT_EQ(modals_.Seen, std::vector<QString>{"TutorLessonIntro"});
}

TEST_F(FirstStartTest, TheWizardShowsOnlyOnTheFirstStart) {
  StartProgram();
  ASSERT_EQ(Wizards.size(), 1u);
  CloseAndShutDown();

  StartProgram();
  ASSERT_TRUE(Program().Started());
  EXPECT_EQ(Wizards.size(), 1u);
  EXPECT_FALSE(ConfigWizardCreated);
  EXPECT_FALSE(K().FirstStart());
  EXPECT_EQ(MidiOutDeviceName, kBuiltInSynthName);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiPiano);
  EXPECT_EQ(Program().MainWindow()->ShownPanel(), Start().Panel1);
}

TEST_F(FirstStartTest, ACancelledWizardKeepsTheSoundOutputAndAsksForTheInstrumentNextTime) {
  CancelWizard = true;
  StartProgram();
  ASSERT_EQ(Wizards.size(), 1u);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiNotSet);
  EXPECT_EQ(MidiOutDeviceName, kBuiltInSynthName);  // chosen on the sound page, kept
  CloseAndShutDown();

  CancelWizard = false;
  StartProgram();
  ASSERT_EQ(Wizards.size(), 2u);
  EXPECT_EQ(Wizards[1].Pages, 1);  // the instrument page alone
  EXPECT_FALSE(Wizards[1].FirstIsSound);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiPiano);
}

TEST_F(FirstStartTest, HelpAboutShowsTheSplashAgainAndAClickHidesIt) {
  StartProgram();
  TSplashForm* splash = Program().Splash();
  ASSERT_NE(splash, nullptr);
  ASSERT_FALSE(splash->isVisible());
  auto* about = Program().MainWindow()->findChild<QAction*>("Menub_About");
  ASSERT_NE(about, nullptr);
  about->trigger();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->Label_Support->isVisible());
  // No support page is set: the link leads to the help.
  EXPECT_TRUE(LanguageText(5099).isEmpty());
  EXPECT_EQ(splash->Label_Support->text(), "FAQ & Support: Help");
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(200, 60), splash->mapToGlobal(QPointF(200, 60)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splash, &click);
  EXPECT_FALSE(splash->isVisible());
}

TEST_F(FirstStartTest, TipsShowTheLanguageTextsOnlyWhileTheirBitIsSet) {
  StartProgram();
  // The tip texts came with the language.
  EXPECT_EQ(TipTexts[8], LanguageText(5318));
  EXPECT_FALSE(TipTexts[8].isEmpty());

  std::vector<QString> shown;
  TipDialogRunner = [&](TTipform& form) {
    shown.push_back(form.JvLinkLabel1->text());
    form.CheckBox_HideTip->setChecked(true);  // "do not show this tip again"
    return 1;
  };
  ProgramSettingsRec.TipFlags = 0xFFFFFF;
  EXPECT_FALSE(W().ShowTip(8, false, true));  // not wanted any more
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].contains("too small")) << shown[0].toStdString();
  EXPECT_EQ(ProgramSettingsRec.TipFlags & (1u << 8), 0u);
  EXPECT_TRUE(W().ShowTip(8, false, true));  // its bit is clear: the default, nothing shown
  EXPECT_EQ(shown.size(), 1u);

  // The clap exercises show their tip button while that tip is wanted.
  auto hasTipButton = [&](int n) { return (K().Exercise(n)->WinState.VisibleElements & ElementBit(ewTipButton)) != 0; };
  W().ApplyClapTipState();
  EXPECT_TRUE(hasTipButton(4));
  EXPECT_TRUE(hasTipButton(5));
  ProgramSettingsRec.TipFlags &= ~(1u << 6);
  W().ApplyClapTipState();
  EXPECT_FALSE(hasTipButton(4));
  EXPECT_FALSE(hasTipButton(5));
}

}  // namespace

namespace {

// After Cancel in the set-up assistant, on either of its pages, chord
// identification and chord progressions open with an answer input the user
// can use, in each course and in customised practice.
class CancelledWizardTest : public FirstStartTest, public ::testing::WithParamInterface<int> {};

TEST_P(CancelledWizardTest, ChordExercisesOpenWithAnAnswerInputInEveryMode) {
  CancelWizard = true;
  CancelOnPage = GetParam();
  StartProgram();
  ASSERT_EQ(Wizards.size(), 1u);
  ASSERT_EQ(Wizards[0].Pages, 2);
  ASSERT_EQ(ProgramSettingsRec.AnswerInstrument, aiNotSet);
  const char* inputs[4] = {
      ControlName(tControlId::Action_AnswerInput_Buttons), ControlName(tControlId::Action_AnswerInput_Piano),
      ControlName(tControlId::Action_AnswerInput_Guitar), ControlName(tControlId::Action_AnswerInput_Staff)};
  const tVisibleElements shownInputs =
      ElementBit(ewMultChoice) | ElementBit(ewPiano) | ElementBit(ewGuitar) | ElementBit(ewStaff1);
  tHmtMainCommon& common = *Program().Windows()->Common();
  for (TAMRadioButton* mode : {Start().RadioButton_StandardTutor, Start().RadioButton_JazzTutor,
                              Start().RadioButton_CustomExSetup}) {
    for (int n : {1, 10}) {
      const std::string where = mode->Caption().toStdString() + ", exercise " + std::to_string(n);
      K().SelectExercise(0);
      mode->Click();
      ASSERT_TRUE(Start().ExerciseButtons[size_t(n)]->isEnabled()) << where;
      Start().ExerciseButtons[size_t(n)]->click();
      Start().Button_Begin->click();
      ASSERT_EQ(K().CurrentExercise(), n) << where;
      TExerciseBaseClass* ex = K().Exercise(n);
      // On the screen: buttons with something on them, or an instrument.
      const tVisibleElements e = ex->WinState.VisibleElements;
      const bool buttons = (e & ElementBit(ewMultChoice)) && ex->WinState.AnswerButtonsShown > 0;
      EXPECT_TRUE(buttons || (e & (shownInputs & ~ElementBit(ewMultChoice)))) << where;
      // In the menu: at least one input ticked, and what is ticked shows.
      int ticked = 0;
      for (int b = 0; b < 4; ++b) {
        QAction* a = common.Action(inputs[b]);
        ASSERT_NE(a, nullptr);
        if (a->isChecked()) ++ticked;
      }
      EXPECT_GT(ticked, 0) << where;
      QWidget* panel = common.Panel1();
      auto usable = [&](const char* name) {
        QWidget* w = panel->findChild<QWidget*>(name);
        return w && w->isVisible() && w->isEnabled();
      };
      const bool staffShown = usable("PaintBox_Staff"), pianoShown = usable("PaintBox_Piano"),
                 guitarShown = usable("Paintbox_Guitar");
      int buttonsShown = 0;
      for (int i = 1; i <= 120; ++i)
        if (QWidget* b = panel->findChild<QWidget*>(QString("AnswerButton%1").arg(i)); b && b->isVisible() && b->isEnabled())
          ++buttonsShown;
      EXPECT_TRUE(staffShown || pianoShown || guitarShown || buttonsShown > 0) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OnEachPage, CancelledWizardTest, ::testing::Values(0, 1));

}  // namespace
