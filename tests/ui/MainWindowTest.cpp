// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QKeySequence>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QMenuBar>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolBar>
#include <map>
#include <set>

#include "audio/WindowMessages.h"
#include "data/DataAxs_Users.h"
#include "ui/MainTestSupport.h"

using namespace maintest;

namespace {

QList<QAction*> AllShortcutCarriers(THarmonautMain& main, tHmtMainCommon& common) {
  QList<QAction*> all;
  for (QAction* a : common.ActionList1()) all << a;
  for (QAction* a : common.NoteToolActions()) all << a;
  for (QAction* a : main.findChildren<QAction*>())
    if (!all.contains(a)) all << a;
  return all;
}

}  // namespace

TEST_F(MainFixture, MainWindowKeepsItsMinimumSize) {
  EXPECT_EQ(Main().minimumSize(), QSize(811, 650));
  Main().resize(400, 300);
  EXPECT_GE(Main().width(), 811);
  EXPECT_GE(Main().height(), 650);
}

// A place and size stored on a larger screen: the window comes back whole
// on the screen it opens on, its title bar and both edges in view.
TEST_F(MainFixture, AStoredPlaceOfALargerScreenIsBroughtOntoTheScreen) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  Main().setMinimumSize(room.width() / 2, room.height() / 2);
  const QRect stored[] = {
      {room.left() + 115, room.top() + 40, room.width() + 250, room.height() + 115},  // too large, off right
      {room.right() - 50, room.bottom() - 30, room.width() / 2 + 10, room.height() / 2 + 10},  // off bottom right
      {room.left() - 400, room.top() - 300, room.width() / 2 + 20, room.height() / 2 + 20},    // off top left
  };
  for (const QRect& r : stored) {
    Main().setGeometry(r);
    Main().KeepOnScreen();
    const QRect g = Main().geometry();
    EXPECT_TRUE(room.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    EXPECT_GE(g.width(), Main().minimumWidth());
  }
}

TEST_F(MainFixture, StandardToolBarShowsTheExercisesInDisplayOrder) {
  QToolBar* bar = Main().ToolBar("TBXToolbar1");
  ASSERT_NE(bar, nullptr);
  std::vector<int> exercises;
  int buttons = 0;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    ++buttons;
    if (a->objectName().contains(QRegularExpression("^Action_Ex\\d"))) exercises.push_back(a->data().toInt());
  }
  EXPECT_EQ(buttons, 20);
  EXPECT_EQ(exercises, (std::vector<int>{3, 2, 12, 1, 7, 10, 8, 5, 4, 11, 6, 9}));
  // Each tool button carries its system name and the exercise's help context.
  QWidget* chordId = bar->findChild<QWidget*>("Toolb_ChordID");
  ASSERT_NE(chordId, nullptr);
  EXPECT_EQ(chordId->property("HelpContext").toInt(), 10003);
}

// Every key reaches exactly one command: the mapped Command/Option keys, the
// second keys of the control actions and the window's own keys never clash.
TEST_F(MainFixture, NoTwoCommandsShareAKey) {
  std::map<QString, QString> owner;
  for (QAction* a : AllShortcutCarriers(Main(), Common()))
    for (const QKeySequence& k : a->shortcuts()) {
      const QString key = k.toString(QKeySequence::PortableText);
      auto [it, fresh] = owner.emplace(key, a->objectName());
      EXPECT_TRUE(fresh) << key.toStdString() << " on " << it->second.toStdString() << " and "
                         << a->objectName().toStdString();
    }
  EXPECT_FALSE(owner.empty());
}

TEST_F(MainFixture, QuitIsAVisibleFileMenuItemOnCtrlQ) {
  auto* quit = Main().findChild<QAction*>("Menub_ExitHarmonaut");
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(quit->isVisible());
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_TRUE(Main().Menu("Menu_File")->actions().contains(quit));
}

TEST_F(MainFixture, AddIntervalItemsHaveTheirTagsAndDigitKeys) {
  QMenu* m = Main().Menu(ControlName(tControlId::Menu_AddInterval));
  ASSERT_NE(m, nullptr);
  const QList<QAction*> items = m->actions();
  ASSERT_EQ(items.size(), 18);
  struct Case { int index, tag; QKeySequence key; };
  const Case cases[] = {
      {0, 8, QKeySequence(Qt::SHIFT | Qt::Key_9)},  {1, 7, QKeySequence(Qt::SHIFT | Qt::Key_8)},
      {7, 1, QKeySequence(Qt::SHIFT | Qt::Key_2)},  {8, 0, QKeySequence(Qt::SHIFT | Qt::Key_1)},
      {10, -1, QKeySequence(Qt::CTRL | Qt::Key_2)}, {11, -2, QKeySequence(Qt::CTRL | Qt::Key_3)},
      {17, -8, QKeySequence(Qt::CTRL | Qt::Key_9)},
  };
  EXPECT_TRUE(items[9]->isSeparator());
  for (const Case& c : cases) {
    EXPECT_EQ(items[c.index]->data().toInt(), c.tag) << c.index;
    EXPECT_EQ(items[c.index]->shortcut(), c.key) << c.index;
  }
}

TEST_F(MainFixture, DelayItemsStoreTheirSecondsAndSetTheTimer) {
  // Hidden headings stand before the delay items, as the option menus expect.
  const QList<QAction*> newItems = Main().Menu(ControlName(tControlId::Menub_AutoNewQuestion))->actions();
  ASSERT_EQ(newItems.size(), 5 + 11);
  EXPECT_EQ(newItems[4]->objectName(), ControlName(tControlId::MenubSpin_AutoNewDelay));
  EXPECT_FALSE(newItems[4]->isVisible());
  EXPECT_EQ(newItems[5]->objectName(), "MenubSpin_AutoNewDelay2");
  const QList<QAction*> replayItems = Main().Menu(ControlName(tControlId::Menub_ReplayQuestion))->actions();
  ASSERT_EQ(replayItems.size(), 3 + 10);
  EXPECT_EQ(replayItems[3]->objectName(), "MenubSpin_AutoReplayDelay2");
  // Every delay item's Tag, in menu order.
  std::vector<int> newTags, replayTags;
  for (int i = 5; i < newItems.size(); ++i) newTags.push_back(newItems[i]->data().toInt());
  for (int i = 3; i < replayItems.size(); ++i) replayTags.push_back(replayItems[i]->data().toInt());
  EXPECT_EQ(newTags, (std::vector<int>{0, 1, 2, 3, 5, 7, 9, 12, 15, 20, 30}));
  EXPECT_EQ(replayTags, (std::vector<int>{1, 2, 3, 5, 7, 9, 12, 15, 20, 30}));
  EXPECT_EQ(newItems.back()->objectName(), "MenubSpin_AutoNewDelay30");
  EXPECT_EQ(replayItems.back()->objectName(), "MenubSpin_AutoReplayDelay20");
  // A delay item sets its delay and its timer's interval.
  struct Case { const char* item; int seconds; bool replay; };
  for (const Case c : {Case{"MenubSpin_AutoNewDelay2", 0, false}, Case{"MenubSpin_AutoNewDelay10", 5, false},
                       Case{"MenubSpin_AutoNewDelay30", 30, false}, Case{"MenubSpin_AutoReplayDelay2", 1, true},
                       Case{"MenubSpin_AutoReplayDelay12", 9, true}, Case{"MenubSpin_AutoReplayDelay20", 30, true}}) {
    auto* a = Main().findChild<QAction*>(c.item);
    ASSERT_NE(a, nullptr) << c.item;
    a->trigger();
    const int delay = c.replay ? ProgramSettingsRec.AutoReplayDelay : ProgramSettingsRec.AutoNewDelay;
    const tHmTimer* timer = c.replay ? Timers().AutoRepeatQuestionTimer : Timers().AutoNewQuestTimer;
    EXPECT_EQ(delay, c.seconds) << c.item;
    EXPECT_EQ(timer->interval(), c.seconds * 1000 + 1) << c.item;
    if (!c.replay) {
      EXPECT_TRUE(a->isChecked()) << c.item;
    }
  }
}

TEST_F(MainFixture, PostedMessagesReachTheKernelOnTheMainThread) {
  // A peak level during microphone input shows in the input-level bar.
  kernel->Devices().StartMicInput(1);
  MainWindowPoster().PostMessage(LM_PEAKLEVEL, 1, 42);
  EXPECT_EQ(Main().WavePeakBar()->value(), 0);  // posted, not sent
  QCoreApplication::processEvents();
  EXPECT_EQ(Main().WavePeakBar()->value(), 42);
  kernel->Devices().StopMicInput();
}

TEST_F(MainFixture, AnErrorEscapingAHandlerShowsOneCustomExceptionBox) {
  Common().SetActionHandler("Action_Print", [](QAction*, tCallKind) { throw std::runtime_error("printer on fire"); });
  Act("Action_Print")->trigger();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Custom Exception");
  EXPECT_EQ(boxes.Shown[0].Message, "printer on fire");
  // The program goes on: the next command runs.
  Current(1);
  Act(ControlName(tControlId::Action_ExCtrl_NewQuestion))->trigger();
  EXPECT_EQ(Ex(1).NewQuestions, 1);
}

TEST_F(MainFixture, TempoSpinReportsUserChangesOnlyAndStaysInRange) {
  QSpinBox* spin = Main().SpeedSpin();
  Current(1);
  EXPECT_EQ(spin->minimum(), 20);
  EXPECT_EQ(spin->maximum(), 320);
  EXPECT_EQ(spin->singleStep(), 5);
  spin->setValue(500);
  EXPECT_EQ(spin->value(), 320);
  EXPECT_EQ(ProgramSettingsRec.Tempo(), 320);
  // The kernel's own tempo changes show without coming back as a change.
  kernel->Windows().SetTempoSpin(120);
  EXPECT_EQ(spin->value(), 120);
  EXPECT_EQ(ProgramSettingsRec.Tempo(), 320);
}

// Every control the kernel drives exists in the built windows, as the kind
// of object the kernel expects (a lost or renamed control would otherwise go
// unnoticed: the kernel's calls on it would do nothing).
TEST_F(MainFixture, EveryKernelControlIdResolvesToAnObjectOfItsKind) {
  auto isKind = [](QObject* o, tControlKind kind) {
    switch (kind) {
      case tControlKind::Action: return qobject_cast<QAction*>(o) != nullptr;
      case tControlKind::ActionGroup: return qobject_cast<QActionGroup*>(o) != nullptr;
      case tControlKind::Menu: return qobject_cast<QMenu*>(o) != nullptr;
      case tControlKind::Label: return qobject_cast<QLabel*>(o) != nullptr;
      case tControlKind::Timer: return qobject_cast<QTimer*>(o) != nullptr;
      case tControlKind::Widget: return qobject_cast<QWidget*>(o) != nullptr;
    }
    return false;
  };
  for (size_t i = 0; i < kControlIdCount; ++i) {
    const auto id = tControlId(i);
    QObject* o = windows->Control(id);
    ASSERT_NE(o, nullptr) << id;
    EXPECT_TRUE(isKind(o, ControlKind(id))) << id << " is a " << o->metaObject()->className();
  }
  // The list and the names agree both ways.
  EXPECT_EQ(ControlIdByName("Action_Tutor"), tControlId::Action_Tutor);
  EXPECT_EQ(ControlIdByName("Menub_ResetResults"), std::nullopt);
}

// A control that is missing answers as off and says so once.
TEST_F(MainFixture, AMissingControlReadsAsOffAndIsReportedOnce) {
  IKernelWindows& w = *windows->Windows();
  // The label loses its name, as in a window that was built without it.
  QLabel* label = Main().Label(ControlName(tControlId::Label_LessonInfo2));
  ASSERT_NE(label, nullptr);
  label->setText("before");
  label->setObjectName("Label_Renamed");
  ASSERT_EQ(windows->Control(tControlId::Label_LessonInfo2), nullptr);
  int warnings = 0;
  static int* counter = nullptr;
  counter = &warnings;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg && m.contains("Label_LessonInfo2")) ++*counter;
      });
  w.SetCaption(tControlId::Label_LessonInfo2, "after");
  w.SetEnabled(tControlId::Label_LessonInfo2, false);
  EXPECT_FALSE(w.Enabled(tControlId::Label_LessonInfo2));
  EXPECT_EQ(w.Caption(tControlId::Label_LessonInfo2), "");
  w.Execute(tControlId::Label_LessonInfo2);
  qInstallMessageHandler(previous);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(label->text(), "before");
  EXPECT_TRUE(label->isEnabled());
  label->setObjectName(ControlName(tControlId::Label_LessonInfo2));
}

TEST_F(MainFixture, KernelReachesControlsByTheirSystemNames) {
  IKernelWindows& w = *windows->Windows();
  // A menu item that carries an action answers for the action.
  EXPECT_EQ(windows->Control("Menub_ResetResults"), Act(ControlName(tControlId::Action_ResetResults)));
  w.SetCaption(tControlId::Label_ExerciseName, "Chord Identification");
  EXPECT_EQ(Main().Label(ControlName(tControlId::Label_ExerciseName))->text(), "Chord Identification");
  w.SetVisible(tControlId::Menu_Control, false);
  EXPECT_FALSE(Main().Menu(ControlName(tControlId::Menu_Control))->menuAction()->isVisible());
  w.SetEnabled(tControlId::Menub_AnswerTimeLimit_Items, false);
  EXPECT_FALSE(Main().findChild<QAction*>("Menub_AnswerTimeLimit10")->isEnabled());
  // The delay heading's state covers its delay items.
  w.SetEnabled(tControlId::MenubSpin_AutoNewDelay, false);
  EXPECT_FALSE(Main().findChild<QAction*>("MenubSpin_AutoNewDelay12")->isEnabled());
  w.SetEnabled(tControlId::MenubSpin_AutoNewDelay, true);
  EXPECT_TRUE(Main().findChild<QAction*>("MenubSpin_AutoNewDelay12")->isEnabled());
  // Timers by name, the kernel's older names included.
  w.StartTimer(tControlId::Timer_AnswerTimeLimit);
  EXPECT_TRUE(Timers().QuestionTimeLimitTimer->isActive());
  EXPECT_EQ(windows->Control("QuestionTimeLimitTimer"), Timers().QuestionTimeLimitTimer);
  w.StopTimer(tControlId::Timer_AnswerTimeLimit);
  EXPECT_FALSE(Timers().QuestionTimeLimitTimer->isActive());
  // Execute runs the handler and leaves the check state as the caller set it.
  Current(0);
  w.SetChecked(tControlId::Action_AnswerInput_Microphone, false);
  w.Execute(tControlId::Action_AnswerInput_Microphone);
  EXPECT_FALSE(w.Checked(tControlId::Action_AnswerInput_Microphone));
}

TEST_F(MainFixture, ExerciseScreenMovesIntoTheMainWindowAndBack) {
  IKernelWindows& w = *windows->Windows();
  ASSERT_NE(w.ExerciseScreen(), nullptr);
  w.ShowExerciseScreen(true);
  EXPECT_EQ(Common().Panel1()->parentWidget(), Main().ClientArea());
  w.ShowExerciseScreen(false);
  EXPECT_NE(Common().Panel1()->parentWidget(), Main().ClientArea());
  EXPECT_EQ(Main().ShownPanel(), nullptr);
}

TEST_F(MainFixture, SelectingAnExerciseShowsItsScreenAndControls) {
  kernel->SetFullRights();
  Act(ControlName(tControlId::Action_Ex1_ChordID))->trigger();
  EXPECT_EQ(kernel->CurrentExercise(), 1);
  EXPECT_TRUE(Act(ControlName(tControlId::Action_Ex1_ChordID))->isChecked());
  EXPECT_FALSE(Act(ControlName(tControlId::Action_Overview))->isChecked());
  EXPECT_EQ(Main().ShownPanel(), Common().Panel1());
  EXPECT_EQ(Common().AttachedExercise(), kernel->Exercise(1));
  // A click on the ticked exercise leaves it ticked.
  Act(ControlName(tControlId::Action_Ex1_ChordID))->trigger();
  EXPECT_TRUE(Act(ControlName(tControlId::Action_Ex1_ChordID))->isChecked());
}

// Not a check: writes the main window's picture for a look by eye when
// HM_SCREENSHOT_DIR is set.
TEST_F(MainFixture, MainWindowPicture) {
  Main().resize(1000, 700);
  Main().show();
  QCoreApplication::processEvents();
  const QImage shot = Main().grab().toImage();
  EXPECT_EQ(shot.size(), QSize(1000, 700));
  const QString dir = qEnvironmentVariable("HM_SCREENSHOT_DIR");
  if (!dir.isEmpty()) shot.save(QDir(dir).filePath("main-window.png"));
  Main().hide();
}

TEST_F(MainFixture, DroppedFilesOpenOnlyTheFirstAndRebuildTheStartDialog) {
  const QString dir = hmtest::FreshDir("drop");
  const QString first = QDir(dir).filePath("first.hmt"), second = QDir(dir).filePath("second.hmt");
  for (const QString& name : {first, second}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  CurrentUser = std::make_shared<TUserInfo>();
  int rebuilt = 0;
  windows->Hooks().RefreshTrainingModes = [&] { ++rebuilt; };
  Main().DropFiles({first, second});
  EXPECT_EQ(QString::fromStdString(CurrentUser->User.LastSetupFile.Str()), first);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(kernel->CurrentExercise(), 0);
  // With an exercise on the screen the dialog is left alone.
  Current(1);
  Main().DropFiles({second});
  EXPECT_EQ(QString::fromStdString(CurrentUser->User.LastSetupFile.Str()), second);
  EXPECT_EQ(rebuilt, 1);
  CurrentUser.reset();
}
