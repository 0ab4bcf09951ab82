// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the running program: keys and claps reach the current
// exercise, option-menu clicks reach its options, the metronome display
// follows the beats the sequencer reports, and the set-up file and tutor
// commands of the File menu.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/SetupFileDialog.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/FileChList.h"
#include "setup/TutorWindows.h"
#include "theory/PaintBox.h"
#include "theory/ScreenGuitar.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/ResultDisplays.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

class MainControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::SetSystemUser(program_, "Tess Tester", "tess");
    ASSERT_TRUE(program_.Start());
  }
  void TearDown() override { program_.Shutdown(); }

  tHmtKernel& Kernel() { return *program_.Kernel(); }
  THarmonautMain& Main() { return *program_.MainWindow(); }
  tHmtMainCommon& Common() { return *program_.Windows()->Common(); }
  IKernelWindows& Windows() { return *program_.Windows()->Windows(); }
  void Enter(int n) {
    Windows().Execute(kExerciseActionIds[n]);
    ASSERT_EQ(Kernel().CurrentExercise(), n);
  }
  // A key as the user presses it: to the control with the focus (or the
  // window), through the window's key preview.
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(type, key, mods);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Main();
    QApplication::sendEvent(target, &e);
  }
  QAction* Item(const char* name) { return Main().findChild<QAction*>(name); }

  hmtest::TProgramEnvironment env_{"controls-"};
  const QString& root_ = env_.Root;
  TScriptedMessageBoxes boxes_;
  THarmonautProgram program_;
};

TEST_F(MainControlsTest, CtrlClapsInTheClappingExercises) {
  for (int n : {4, 5}) {
    Enter(n);
    auto* clap = dynamic_cast<tClapExercise*>(Kernel().Exercise(n));
    ASSERT_NE(clap, nullptr);
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(clap->ClapIsDown) << n;
    Key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_FALSE(clap->ClapIsDown) << n;
    // A mouse press on the exercise screen claps as well.
    QWidget* panel = Common().Panel1();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 300), QPointF(5, 300), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &down);
    EXPECT_TRUE(clap->ClapIsDown) << n;
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 300), QPointF(5, 300), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(panel, &up);
    EXPECT_FALSE(clap->ClapIsDown) << n;
  }
}

TEST_F(MainControlsTest, EscapeDropsAPendingToneOrGoesToTheOverview) {
  Enter(2);
  auto* tones = dynamic_cast<tExTonesID*>(Kernel().Exercise(2));
  ASSERT_NE(tones, nullptr);
  tones->PendingSource = iiMidi;
  Key(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_EQ(tones->PendingSource, iiNone);
  EXPECT_EQ(Kernel().CurrentExercise(), 2);
  Key(QEvent::KeyRelease, Qt::Key_Escape);

  Key(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_EQ(Kernel().CurrentExercise(), 0);
}

TEST_F(MainControlsTest, AKeyReachesTheExerciseOnce) {
  // Ctrl+F3 switches the automatic next question: handled twice it would
  // switch it back.
  Enter(1);
  ASSERT_TRUE(Item(ControlName(tControlId::Menub_AutoNew_Disabled))->isEnabled());
  const bool before = ProgramSettingsRec.AutoNewQuestion != 0;
  Key(QEvent::KeyPress, Qt::Key_F3, Qt::ControlModifier);
  EXPECT_NE(ProgramSettingsRec.AutoNewQuestion != 0, before);
  EXPECT_EQ(Kernel().Exercise(1)->AutoNewQuestionOn, !before);
}

TEST_F(MainControlsTest, OptionMenuClicksReachTheExercise) {
  Enter(1);
  TExerciseBaseClass& ex = *Kernel().Exercise(1);
  auto& tones = dynamic_cast<tExTonesID&>(ex);

  Item(ControlName(tControlId::Menub_PlayQuestion2times))->trigger();
  EXPECT_EQ(ex.PlayLimit, 2);
  EXPECT_EQ(ProgramSettingsRec.PlayQuestionLimit, 2);
  EXPECT_TRUE(Item(ControlName(tControlId::Menub_PlayQuestion2times))->isChecked());
  EXPECT_FALSE(Item(ControlName(tControlId::Menub_PlayQuestionNoLimit))->isChecked());

  Item(ControlName(tControlId::Menub_AutoNew_IfCorrect))->trigger();
  EXPECT_TRUE(ex.AutoNewQuestionOn);
  EXPECT_TRUE(ex.AutoNewOnlyIfCorrect);
  Item(ControlName(tControlId::Menub_AutoNew_Always))->trigger();
  EXPECT_FALSE(ex.AutoNewOnlyIfCorrect);
  Item(ControlName(tControlId::Menub_AutoNew_Disabled))->trigger();
  EXPECT_FALSE(ex.AutoNewQuestionOn);

  Item(ControlName(tControlId::Menub_AutoAnswer_ToneCount))->trigger();
  EXPECT_EQ(int(tones.Settings.AutoAnswer), 1);

  const bool toneOnClick = tones.Settings.PlayToneOnClick;
  Item(ControlName(tControlId::Menub_PlayToneOnClick))->trigger();
  EXPECT_NE(tones.Settings.PlayToneOnClick, toneOnClick);
  EXPECT_EQ(Item(ControlName(tControlId::Menub_PlayToneOnClick))->isChecked(), tones.Settings.PlayToneOnClick);

  // The replay switch runs the replay timer of the exercise.
  Item(ControlName(tControlId::Menub_AutoReplayQuestion))->trigger();
  EXPECT_EQ(ex.AutoReplay, Item(ControlName(tControlId::Menub_AutoReplayQuestion))->isChecked());
  EXPECT_EQ(Common().Timer("AutoRepeatQuestionTimer")->isActive(), ex.AutoReplay);
  Item("MenubSpin_AutoReplayDelay2")->trigger();
  EXPECT_GE(Common().Timer("AutoRepeatQuestionTimer")->interval(), 1000);
}

TEST_F(MainControlsTest, TuningItemsAndTheFretboardSwitchesStayApart) {
  QMenu* menu = Main().Menu(ControlName(tControlId::Menub_GuitarTunings));
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), StringTuningRows + 3);
  ASSERT_TRUE(items[StringTuningRows]->isSeparator());
  const int tuning = ProgramSettingsRec.GuitarTuning;
  Item(ControlName(tControlId::Menub_Guitar_Lefthanded))->trigger();
  EXPECT_EQ(ProgramSettingsRec.GuitarTuning, tuning);  // a switch is no tuning
  EXPECT_TRUE(Item(ControlName(tControlId::Menub_Guitar_Lefthanded))->isChecked());
  EXPECT_TRUE(CurrentStringTuning.LeftHanded);

  items[2]->trigger();
  EXPECT_EQ(ProgramSettingsRec.GuitarTuning, 2);
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[tuning == 2 ? 0 : tuning]->isChecked());
  EXPECT_TRUE(Item(ControlName(tControlId::Menub_Guitar_Lefthanded))->isChecked());
}

TEST_F(MainControlsTest, TheKernelsSettersShowInTheMenus) {
  Enter(1);
  // Applying the settings (as an exercise set-up does) checks the items.
  ProgramSettingsRec.PlayQuestionLimit = 3;
  ProgramSettingsRec.AutoNewQuestion = 1;
  ProgramSettingsRec.AutoNewOnlyIfCorrect = 0;
  Kernel().ApplyControlledSettings();
  EXPECT_TRUE(Item(ControlName(tControlId::Menub_PlayQuestion3times))->isChecked());
  EXPECT_EQ(Kernel().Exercise(1)->PlayLimit, 3);
  EXPECT_TRUE(Item(ControlName(tControlId::Menub_AutoNew_Always))->isChecked());
  EXPECT_FALSE(Item(ControlName(tControlId::Menub_AutoNew_Disabled))->isChecked());
}

TEST_F(MainControlsTest, MetronomeDisplayFollowsTheBeat) {
  Enter(4);
  QAction* visible = Common().Action(ControlName(tControlId::Action_MetronomeVisible));
  // The user shows the metronome.
  ProgramSettingsRec.SpeedBarFlag = 0;
  visible->trigger();
  ASSERT_TRUE(visible->isChecked());
  auto* window = Main().findChild<QWidget*>(ControlName(tControlId::ToolWin_Metronome));
  ASSERT_TRUE(window && !window->isHidden());
  auto* box = Main().findChild<TPaintBox*>("PaintBox_Metronome");
  ASSERT_NE(box, nullptr);

  // The sequencer's metronome call: beat 3 of a bar of 4.
  Kernel().HandlePlaybackEvent(kCallMetronome, (4 << 8) | 3);
  EXPECT_EQ(ResultDisplays::MetronomeBeat(box->Tag), 3);
  EXPECT_EQ(ResultDisplays::MetronomeBeats(box->Tag), 4);
  // Painted: the lamp lit and the third of four boxes green; then the beat
  // is cleared until the next one comes.
  const QImage shot = box->Render();
  const auto boxes = ResultDisplays::MetronomeBoxes(box->width(), box->height(), 4, 3);
  EXPECT_EQ(shot.pixelColor(boxes[2].Rect.center()), boxes[2].Fill);
  EXPECT_EQ(ResultDisplays::MetronomeBeat(box->Tag), 0);

  // Nothing is stored while the metronome is hidden.
  visible->trigger();
  ASSERT_TRUE(window->isHidden());
  Kernel().HandlePlaybackEvent(kCallMetronome, (4 << 8) | 2);
  EXPECT_EQ(ResultDisplays::MetronomeBeat(box->Tag), 0);
}

// The metronome-sound setting reaches the sequencer at the start (a fresh
// user's is on: the clap exercises' clicks sound, and the clap detector is
// told of them) and each time the user switches it.
TEST_F(MainControlsTest, MetronomeSoundSettingReachesTheSequencer) {
  ASSERT_NE(MidiOut(), nullptr);
  const TSequencer& sequencer = MidiOut()->Sequencer();
  ASSERT_NE(ProgramSettingsRec.Metronome, 0);
  EXPECT_TRUE(sequencer.MetronomeSound());
  Enter(4);
  QAction* sound = Common().Action(ControlName(tControlId::Action_MetronomeSound));
  ASSERT_TRUE(sound->isEnabled());
  sound->trigger();
  EXPECT_EQ(ProgramSettingsRec.Metronome, 0);
  EXPECT_FALSE(sequencer.MetronomeSound());
  sound->trigger();
  EXPECT_NE(ProgramSettingsRec.Metronome, 0);
  EXPECT_TRUE(sequencer.MetronomeSound());
}

TEST_F(MainControlsTest, DocksFollowTheirToolWindows) {
  // Tool bars lay their widgets out (and hide them) on the event loop.
  auto shown = [this](const char* name) {
    QApplication::processEvents();
    return Main().findChild<QWidget*>(name)->isVisibleTo(&Main());
  };
  Enter(1);
  EXPECT_TRUE(shown(ControlName(tControlId::ToolWin_Results)));
  EXPECT_TRUE(shown("Bottomdock"));
  // The view action hides and shows the results window as its stored flag says.
  QAction* view = Common().Action("Action_ViewToolb_Result");
  for (int i = 0; i < 2; ++i) {
    view->trigger();
    const bool on = ProgramSettingsRec.ToolBars[4][21] != 0;
    EXPECT_EQ(view->isChecked(), on);
    EXPECT_EQ(shown(ControlName(tControlId::ToolWin_Results)), on);
    EXPECT_TRUE(shown("Bottomdock"));  // the tempo and answer-input tools are still there
  }
  // The start dialog has none of the bottom tools: the dock goes with them.
  Key(QEvent::KeyPress, Qt::Key_Escape);
  ASSERT_EQ(Kernel().CurrentExercise(), 0);
  EXPECT_FALSE(shown("ToolWin_BottomTools"));
  EXPECT_FALSE(shown("Bottomdock"));
  EXPECT_TRUE(shown("TopDock"));
}

TEST_F(MainControlsTest, ProgressBarShowsTheScore) {
  Enter(1);
  Kernel().Windows().ExerciseScreen()->SetProgressValue(70);
  auto* box = Main().findChild<TPaintBox*>("PaintBox_Progress");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Tag, 70);
}

// A set-up file with a changed set-up, written by the data store.
std::string WriteSetup(const QString& path) {
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  reinterpret_cast<uint8_t*>(&setup)[100] ^= 0x01;
  EXPECT_TRUE(SaveExerciseFile(path.toStdString(), setup, false));
  return path.toStdString();
}

TEST_F(MainControlsTest, LoadingASetupThroughTheChooser) {
  const std::string file = WriteSetup(root_ + "/Mine.hmt");
  int asked = 0;
  Common().ChooseSetupFile = [&](QString& name, bool save, bool&) {
    ++asked;
    EXPECT_FALSE(save);
    name = QString::fromStdString(file);
    return true;
  };
  // On the start dialog the choice becomes the user's set-up.
  Common().Execute(Common().Action(ControlName(tControlId::Action_LoadExSetup)));
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(CurrentUser);
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str(), file);
  EXPECT_EQ(CurrentUser->User.NamedSetup, 1);
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);

  // In an exercise it is loaded at once.
  Enter(1);
  Kernel().SetupFileName = " ";
  Common().Execute(Common().Action(ControlName(tControlId::Action_LoadExSetup)));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Kernel().SetupFileName, file);

  // Cancelled: nothing changes.
  Common().ChooseSetupFile = [](QString&, bool, bool&) { return false; };
  Common().Execute(Common().Action(ControlName(tControlId::Action_LoadExSetup)));
  EXPECT_EQ(Kernel().SetupFileName, file);
}

TEST_F(MainControlsTest, SaveWritesTheFileOrAsksForAName) {
  Enter(1);
  int asked = 0;
  const QString chosen = root_ + "/Chosen.hmt";
  Common().ChooseSetupFile = [&](QString& name, bool save, bool& version4) {
    ++asked;
    EXPECT_TRUE(save);
    name = chosen;
    version4 = false;
    return true;
  };
  // No file on disk: Save is Save as.
  Kernel().SetupModified = true;
  Windows().SetEnabled(tControlId::Action_SaveExSetup, true);
  Kernel().SetupFileName = (root_ + "/Gone.hmt").toStdString();
  Common().Execute(Common().Action(ControlName(tControlId::Action_SaveExSetup)));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(QFile::exists(chosen));
  EXPECT_EQ(Kernel().SetupFileName, chosen.toStdString());

  // The file exists: it is written again without a question.
  WriteSetup(chosen);
  Kernel().ExerciseSetup = DefaultExerciseSetup();
  Kernel().SetupModified = true;
  Windows().SetEnabled(tControlId::Action_SaveExSetup, true);
  Common().Execute(Common().Action(ControlName(tControlId::Action_SaveExSetup)));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Kernel().SetupModified);
  tExerciseSetupV5 back{};
  ASSERT_TRUE(LoadExerciseFile(chosen.toStdString(), back, true));
  EXPECT_FALSE(tHmtKernel::SetupsDiffer(back, DefaultExerciseSetup()));
}

// From the start dialog (the autosave set-up) Save as proposes the set-up
// folder and no file name: no folder's name stands in the name field.
TEST_F(MainControlsTest, SaveAsFromTheStartDialogProposesNoName) {
  // The program's own chooser, cancelled: what it was opened with is kept.
  QStringList folders, names;
  SetTutorWindowRunner([&](QDialog& d) {
    if (auto* chooser = dynamic_cast<THNfileChooser*>(&d)) {
      folders << chooser->Folder();
      names << chooser->Edit_Filename->text();
    }
    return 2;
  });
  ASSERT_TRUE(QDir().mkpath(root_ + "/Setups"));
  ProgramSettingsRec.UserFolder = (root_ + "/Setups").toStdString();
  ASSERT_EQ(Kernel().CurrentExercise(), 0);
  Common().Execute(Common().Action(ControlName(tControlId::Action_SaveAsExSetup)));
  SetTutorWindowRunner(nullptr);
  ASSERT_EQ(folders.size(), 1);
  EXPECT_EQ(names[0], "");
  EXPECT_TRUE(folders[0].startsWith(root_ + "/Setups")) << folders[0].toStdString();
}

// MIDI keyboard input switched on where no MIDI port exists (the test
// machine has none) says so at once.
TEST_F(MainControlsTest, MidiInputWithoutAPortSaysSo) {
  Enter(1);
  QAction* midiIn = Common().Action(ControlName(tControlId::Action_AnswerInput_MidiIn));
  ASSERT_NE(midiIn, nullptr);
  if (midiIn->isChecked()) midiIn->trigger();
  boxes_.Shown.clear();
  midiIn->setEnabled(true);
  midiIn->trigger();
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, "No MIDI input port was found.");
  // Switched off again: nothing to say.
  midiIn->trigger();
  EXPECT_EQ(boxes_.Shown.size(), 1u);
}

// Every control of the bottom bar says what it is when the mouse rests on it.
TEST_F(MainControlsTest, BottomBarControlsHaveHints) {
  for (const char* name : {"Shape_MidiInLED", "ProgressBar_WavePeak", "Toolb_SpinEditSpeedImage", "Toolb_SpinEditSpeed"}) {
    QWidget* w = Main().findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->toolTip().isEmpty()) << name;
  }
}

// The microphone switched on where there is no input device says plainly
// that none was found, and stays off.
TEST_F(MainControlsTest, MicrophoneWithoutAnInputDeviceSaysSo) {
  ProgramSettingsRec.Wave.MicrophoneSetUp = 1;
  Enter(12);
  QAction* mic = Common().Action(ControlName(tControlId::Action_AnswerInput_Microphone));
  ASSERT_NE(mic, nullptr);
  boxes_.Shown.clear();
  mic->setEnabled(true);
  mic->trigger();
  ASSERT_FALSE(boxes_.Shown.empty());
  EXPECT_TRUE(boxes_.Shown[0].Message.contains("No microphone or other sound input device was found"))
      << boxes_.Shown[0].Message.toStdString();
  EXPECT_FALSE(mic->isChecked());
}

TEST_F(MainControlsTest, TutorActionSwitchesTutorModeBothWays) {
  QAction* tutor = Common().Action(ControlName(tControlId::Action_Tutor));
  tutor->setEnabled(true);
  tutor->trigger();
  // On with a tutor the user may take, or back off when none could be chosen.
  EXPECT_EQ(Kernel().TutorMode(), tutor->isChecked());
  if (tutor->isChecked()) {
    tutor->trigger();
    EXPECT_FALSE(tutor->isChecked());
  }
  EXPECT_FALSE(Kernel().TutorMode());
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
}

}  // namespace

namespace {

// The window as the user sees it in rhythm imitation with every tool window
// shown; the picture is kept for a look.
TEST_F(MainControlsTest, MainWindowWithItsToolWindows) {
  Main().resize(1024, 742);
  Enter(4);
  ProgramSettingsRec.SpeedBarFlag = 0;
  Common().Action(ControlName(tControlId::Action_MetronomeVisible))->trigger();
  Windows().SetVisible(tControlId::ToolWin_Pitchtuner, true);
  Windows().SetPitchMeterReading(-12, 60);
  Kernel().Windows().ExerciseScreen()->SetProgressValue(65);
  Kernel().Windows().ExerciseScreen()->SetCorrectTotalLabel("13 / 20");
  Kernel().Windows().ExerciseScreen()->SetScoreLabel("Score: 65%");
  QApplication::processEvents();
  // A beat shows until the next paint.
  Kernel().HandlePlaybackEvent(kCallMetronome, (4 << 8) | 1);

  for (const char* name : {ControlName(tControlId::ToolWin_Metronome), ControlName(tControlId::ToolWin_Pitchtuner),
                           ControlName(tControlId::ToolWin_Results), "Bottomdock"}) {
    auto* w = Main().findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->isVisibleTo(&Main())) << name;
  }
  const QImage shot = Main().grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The pitch meter's picture stands where its box is.
  auto* meter = Main().findChild<QWidget*>("PaintBox_PitchMeter");
  const QPoint at = meter->mapTo(&Main(), QPoint(36, 5));
  EXPECT_NE(shot.pixelColor(at), Main().palette().window().color());
  const QString folder = QDir::tempPath() + "/harmonaut-controls";
  QDir().mkpath(folder);
  EXPECT_TRUE(shot.save(folder + "/main-tool-windows.png"));
}

}  // namespace
