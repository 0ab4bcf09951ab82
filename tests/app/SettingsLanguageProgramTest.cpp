// SPDX-License-Identifier: GPL-3.0-or-later
// The settings and the language in the real program: the user's window
// place, volumes and MIDI options survive a close and a new start, and after
// the start every menu, action, tool-bar hint and control button reads the
// texts of the delivered English file.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "app/SetupActions.h"
#include "audio/AUUtils.h"
#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "kernel/LanguageFile.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "support/ProgramTestSupport.h"
#include "SettingsProgramFixture.h"
#include "support/TestEnv.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/hlSkinButton.h"

namespace {

class SettingsProgram : public TSettingsProgramFixture {
 protected:
  SettingsProgram() : TSettingsProgramFixture("settings-", "Lena Lindqvist", "lena", false) {}
  THarmonautMain& Main() { return *program_->MainWindow(); }
  tHmtMainCommon& Common() { return *program_->Windows()->Common(); }
  IKernelWindows& Windows() { return *program_->Windows()->Windows(); }

  TScriptedMessageBoxes boxes_;
};

TEST_F(SettingsProgram, WindowPlaceVolumesAndMidiOptionsSurviveANewStart) {
  Start();
  EXPECT_TRUE(boxes_.Shown.empty()) << boxes_.Shown.front().Caption.toStdString() << " "
                                    << boxes_.Shown.front().Message.toStdString();
  // A fresh user's window fits the screen and shows the standard tool bar.
  const QRect screen = Main().screen()->geometry();
  EXPECT_LE(Main().geometry().right(), screen.right());
  EXPECT_TRUE(Main().findChild<QWidget*>("ToolWin_Main")->isVisible());

  // The user moves and sizes the window, sets both volumes, the remote
  // control, sends program changes with another piano sound and picks a
  // MIDI input.
  // (A place on the screen: one running off it would be brought back.)
  const QRect place(screen.left() + 3, screen.top() + 31, Main().minimumWidth() + 1, Main().minimumHeight() + 3);
  Main().setGeometry(place);
  ASSERT_EQ(Main().geometry(), place);
  AudioModule().MidiVolumeByController = true;
  ::MidiOut()->SetVolume(0xA000);
  SetWaveVolume(37);
  Windows().SetChecked(tControlId::Action_MIDIremote, true);
  ProgramSettingsRec.MidiOptions.MidiRemoteOn = 1;
  ProgramSettingsRec.MidiOptions.SendProgramChange = 1;
  ProgramSettingsRec.MidiOptions.PianoSound.Program = 19;
  ProgramSettingsRec.MidiOptions.PianoSound.Channel = 3;
  MidiInDeviceName = "Keys In";
  // A bass tuning, left-handed.
  ProgramSettingsRec.GuitarTuning = 4;
  ProgramSettingsRec.GuitarOptions = 1;
  boxes_.Shown.clear();
  Close();
  EXPECT_TRUE(boxes_.Shown.empty());

  // Everything in memory is back to what a new run would have.
  ProgramSettingsRec = DefaultSettings();
  AudioModule().MidiVolumeByController = false;
  SetWaveVolume(100);
  MidiInDeviceName.clear();

  Start();
  EXPECT_EQ(Main().geometry(), place);
  EXPECT_TRUE(AudioModule().MidiVolumeByController);
  EXPECT_EQ(::MidiOut()->Volume(), 0xA000);
  EXPECT_EQ(GetWaveVolume(), 37);
  EXPECT_TRUE(Windows().Checked(tControlId::Action_MIDIremote));
  EXPECT_EQ(ProgramSettingsRec.MidiOptions.SendProgramChange, 1);
  EXPECT_EQ(+ProgramSettingsRec.MidiOptions.PianoSound.Program, 19);
  EXPECT_EQ(+ProgramSettingsRec.MidiOptions.PianoSound.Channel, 3);
  EXPECT_EQ(MidiInDeviceName, "Keys In");
  EXPECT_EQ(ProgramSettingsRec.Language.Str(), "English");
  QMenu* tunings = Main().findChild<QMenu*>(ControlName(tControlId::Menub_GuitarTunings));
  ASSERT_NE(tunings, nullptr);
  EXPECT_TRUE(tunings->actions().value(4)->isChecked());
  EXPECT_FALSE(tunings->actions().value(0)->isChecked());
  EXPECT_TRUE(Windows().Checked(tControlId::Menub_Guitar_Lefthanded));
  EXPECT_EQ(Windows().Caption(tControlId::Action_AnswerInput_Guitar), "Bass");
  // The result columns (no results window yet) come back as they were stored.
  const TFileSettingsV5 defaults = DefaultSettings();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ProgramSettingsRec.ResultListColumns[i].Width, defaults.ResultListColumns[i].Width) << i;
    EXPECT_EQ(ProgramSettingsRec.ResultListColumns[i].Visible, defaults.ResultListColumns[i].Visible) << i;
  }
}

// A stored place off the screen is brought back before the window shows.
TEST_F(SettingsProgram, StoredPlaceOffTheScreenIsKeptOnIt) {
  Start();
  const uint16_t id = CurrentUser->User.UserId;
  const QRect screen = Main().screen()->geometry();
  Close();
  ProgramSettingsRec = DefaultSettings();
  ASSERT_TRUE(LoadSettings(id));
  ProgramSettingsRec.WindowPositions[0] = {-40, 0, screen.width() + 500, screen.height() + 900, 0};
  ASSERT_TRUE(SaveSettings(id));
  Start();
  const tWindowPosition& kept = ProgramSettingsRec.WindowPositions[0];
  EXPECT_EQ(+kept.Left, 0);
  EXPECT_EQ(+kept.Top, 22);
  EXPECT_EQ(+kept.Width, screen.width());
  EXPECT_EQ(+kept.Height, screen.height() - 128);
  // The window with its frame stands whole on the screen, as wide as it
  // allows, at the kept top.
  const QRect frame = Main().frameGeometry();
  EXPECT_TRUE(Main().screen()->availableGeometry().contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(frame.width(), std::max(screen.width(), Main().minimumWidth()));
  EXPECT_EQ(Main().geometry().y(), 22);
  EXPECT_EQ(Main().height(), std::max(screen.height() - 128, Main().minimumHeight()));
}

TEST_F(SettingsProgram, SmallScreenLowersTheMinimumSize) {
  Start();
  const QRect screen = Main().screen()->geometry();
  EXPECT_EQ(Main().minimumWidth(), screen.width() < 900 ? 790 : 811);
  EXPECT_EQ(Main().minimumHeight(), screen.height() - 128 < 700 ? 500 : 650);
}

TEST_F(SettingsProgram, MaximizedWindowKeepsItsLastNormalPlace) {
  Start();
  const QRect place(Main().screen()->geometry().left() + 3, Main().screen()->geometry().top() + 40,
                    Main().minimumWidth(), Main().minimumHeight());
  Main().setGeometry(place);
  Close();
  Start();
  Main().setWindowState(Qt::WindowMaximized);
  Close();
  EXPECT_EQ(+ProgramSettingsRec.WindowPositions[0].State, 2);
  EXPECT_EQ(+ProgramSettingsRec.WindowPositions[0].Left, place.left());
  EXPECT_EQ(+ProgramSettingsRec.WindowPositions[0].Top, place.top());
  Start();
  EXPECT_TRUE(Main().windowState() & Qt::WindowMaximized);
}

// --- the texts after the start

std::string S(const QString& s) { return s.toStdString(); }

QString MenuTitle(THarmonautMain& main, const char* name) {
  QMenu* m = main.findChild<QMenu*>(name);
  return m ? m->title() : QStringLiteral("<no menu %1>").arg(name);
}

TEST_F(SettingsProgram, MenusActionsAndControlButtonsReadTheEnglishFile) {
  Start();
  struct Case {
    const char* object;
    enum { Menu, Text, Hint } what;
    const char* expected;
  } cases[] = {
      {"Menu_File", Case::Menu, "&File"},
      {"Menu_Exercises", Case::Menu, "&Exercises"},
      {"Menu_Help", Case::Menu, "&Help"},
      {"Menu_Results", Case::Menu, "&Results"},
      {ControlName(tControlId::Action_LoadExSetup), Case::Text, "Open Exercise Set-up..."},
      {ControlName(tControlId::Action_LoadExSetup), Case::Hint, "Open Exercise Set-up"},
      {ControlName(tControlId::Action_SaveAsExSetup), Case::Text, "Save Exercise Set-up As..."},
      {ControlName(tControlId::Action_Results), Case::Text, "Results..."},
      {ControlName(tControlId::Action_Results), Case::Hint, "Results"},
      {ControlName(tControlId::Action_Ex1_ChordID), Case::Text, "Chord Identification"},
      {ControlName(tControlId::Menub_Programsettings), Case::Text, "Preferences..."},
      {"Menub_CheckForUpdate", Case::Text, "Check for Updates..."},
      {"Menub_HarmonautWeb", Case::Text, "Harmonaut Website (www)"},
      {"Menub_BugsAndSuggestions", Case::Text, "Report a Problem or Suggestion (www)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    if (c.what == Case::Menu) {
      EXPECT_EQ(S(MenuTitle(Main(), c.object)), c.expected);
      continue;
    }
    QAction* a = Common().Action(c.object);
    if (!a) a = Main().findChild<QAction*>(c.object);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(S(c.what == Case::Text ? a->text() : a->toolTip()), c.expected);
  }
  // The results and set-up window's menus carry their mnemonics: the
  // window, made only when first needed, takes the language's texts then.
  EXPECT_EQ(ExSetupParentObject(), nullptr) << "the set-up window is made when first opened";
  ASSERT_NE(program_->SetupWindows()->Window(), nullptr);
  ASSERT_EQ(ExSetupParentObject(), program_->SetupWindows()->Window());
  for (const auto& [menu, title] : {std::pair{"Menub_exercise", "&Exercise"}, std::pair{"Menub_View", "&Options"}}) {
    auto* m = ExSetupParentObject()->Form()->findChild<QMenu*>(menu);
    ASSERT_NE(m, nullptr) << menu;
    EXPECT_EQ(S(m->title()), title);
  }
  // Composed texts: the play-limit counts and the time-limit items.
  EXPECT_EQ(S(Main().findChild<QAction*>(ControlName(tControlId::Menub_PlayQuestion2times))->text()), "2 times");
  EXPECT_EQ(S(Main().findChild<QMenu*>(ControlName(tControlId::Menub_AnswerTimeLimit))->actions().value(1)->text()),
            "2 seconds");

  // The exercise screen's control buttons and the answer buttons of chord
  // identification.
  Windows().Execute(kExerciseActionIds[1]);
  ASSERT_EQ(program_->Kernel()->CurrentExercise(), 1);
  QWidget* panel = Common().Panel1();
  auto* first = panel->findChild<ThlSkinButton*>("ControlButton0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(S(first->Caption()), "New Question");
  EXPECT_EQ(S(panel->findChild<ThlSkinButton*>("ControlButton3")->Caption()), "Check Answer");
  EXPECT_EQ(S(panel->findChild<ThlSkinButton*>("ControlButton4")->Caption()), "Stop");
  // Answered with buttons, a question puts them up, named after the
  // library's items.
  QAction* buttons = Common().Action(ControlName(tControlId::Action_AnswerInput_Buttons));
  if (!buttons->isChecked()) buttons->trigger();
  QCoreApplication::processEvents();
  program_->Kernel()->Exercise(1)->NewQuestion();
  QCoreApplication::processEvents();
  static const QRegularExpression placeholder("^&?x[A-Z]");
  int answerButtons = 0;
  for (QAbstractButton* b : panel->findChildren<QAbstractButton*>(QRegularExpression("^AnswerButton"))) {
    if (!b->isVisibleTo(panel)) continue;
    ++answerButtons;
    EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    EXPECT_FALSE(placeholder.match(b->text()).hasMatch()) << b->text().toStdString();
  }
  EXPECT_GT(answerButtons, 0);
  EXPECT_EQ(S(panel->findChild<QAbstractButton*>("AnswerButton1")->text()), "Major");
}

TEST_F(SettingsProgram, NoMenuItemOrToolButtonIsEmptyOrAPlaceholder) {
  Start();
  static const QRegularExpression placeholder("^&?x[A-Z]");
  std::vector<std::string> faults;
  // Every menu of the menu bar, down to the last sub-menu.
  std::function<void(QMenu*)> sweep = [&](QMenu* m) {
    if (m->title().isEmpty() || placeholder.match(m->title()).hasMatch())
      faults.push_back("menu " + m->objectName().toStdString() + " '" + m->title().toStdString() + "'");
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      if (a->menu()) {
        sweep(a->menu());
        continue;
      }
      if (a->text().isEmpty() || placeholder.match(a->text()).hasMatch())
        faults.push_back("item " + a->objectName().toStdString() + " '" + a->text().toStdString() + "'");
    }
  };
  for (QAction* top : Main().menuBar()->actions())
    if (top->menu()) sweep(top->menu());
  // Every tool button shows a hint.
  for (QToolBar* bar : Main().findChildren<QToolBar*>())
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || !a->isVisible() || bar->widgetForAction(a) == nullptr) continue;
      if (!qobject_cast<QToolButton*>(bar->widgetForAction(a))) continue;
      if (a->toolTip().isEmpty() || placeholder.match(a->toolTip()).hasMatch())
        faults.push_back("tool button " + a->objectName().toStdString() + " '" + a->toolTip().toStdString() + "'");
    }
  // Every action of the common module that carries a caption.
  for (QAction* a : Common().findChildren<QAction*>())
    if (placeholder.match(a->text()).hasMatch())
      faults.push_back("action " + a->objectName().toStdString() + " '" + a->text().toStdString() + "'");
  EXPECT_TRUE(faults.empty()) << [&] {
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    return all;
  }();
}

// Every control that the start-up table names in the main window and the
// common module is found there: no text of the file is left unassigned.
TEST_F(SettingsProgram, EveryControlOfTheStartUpTableIsFound) {
  Start();
  std::vector<std::string> missing;
  for (int n : LanguageTableNumbers(kLanguageStartup))
    for (const tLanguageTarget& t : *LanguageTargets(n)) {
      if (t.Window != kLangMainWindow && t.Window != kLangCommonModule) continue;
      if (t.Control.empty()) continue;
      if (!LanguageBinder().Control(QString::fromStdString(t.Window), QString::fromStdString(t.Control)))
        missing.push_back(std::to_string(n) + " " + t.Window + "." + t.Control);
    }
  EXPECT_TRUE(missing.empty()) << missing.front();

  // And each caption and hint is the file's text (with its decoration), not
  // a built-in default: the last number in file order that names a control
  // decides its text.
  QFile file(hmtest::SourceDir() + "/resources/Language/English.lan");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  std::map<std::pair<std::string, int>, std::pair<int, QString>> expected;  // (control, hint?) -> number, text
  for (const TLanguageLine& line : ParseLanguageFile(file.readAll()).Lines) {
    const auto* targets = LanguageTargets(line.Number);
    if (!targets) continue;
    for (const tLanguageTarget& t : *targets) {
      if (t.Window != kLangMainWindow && t.Window != kLangCommonModule) continue;
      if (t.Kind != tLangKind::Caption && t.Kind != tLangKind::Hint) continue;
      expected[{t.Window + "." + t.Control, t.Kind == tLangKind::Hint}] = {line.Number,
                                                                          DecorateLanguageText(line.Text, t.Decoration)};
    }
  }
  ASSERT_GT(expected.size(), 100u);
  std::vector<std::string> wrong;
  for (const auto& [key, value] : expected) {
    const std::string& name = key.first;
    const size_t dot = name.find('.');
    QObject* o = LanguageBinder().Control(QString::fromStdString(name.substr(0, dot)),
                                          QString::fromStdString(name.substr(dot + 1)));
    if (!o) continue;
    QString actual;
    if (auto* a = qobject_cast<QAction*>(o)) actual = key.second ? a->toolTip() : a->text();
    else if (auto* m = qobject_cast<QMenu*>(o)) actual = key.second ? m->menuAction()->toolTip() : m->title();
    else if (auto* w = qobject_cast<QWidget*>(o)) actual = key.second ? w->toolTip() : o->property("text").toString();
    if (!key.second && !qobject_cast<QAction*>(o) && !qobject_cast<QMenu*>(o) && actual.isEmpty()) continue;
    if (actual != value.second)
      wrong.push_back(std::to_string(value.first) + " " + name + (key.second ? " hint" : "") + ": '" + S(actual) +
                      "' instead of '" + S(value.second) + "'");
  }
  std::string all;
  for (const std::string& w : wrong) all += w + "\n";
  EXPECT_TRUE(wrong.empty()) << all;
}

}  // namespace
