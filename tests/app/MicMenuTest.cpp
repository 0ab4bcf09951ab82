// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone wizard and the guitar tuner as the user reaches them in the
// running program: from the Options and File menus and from the microphone
// answer input, with the kernel's microphone results reaching the open window.
// No sound devices here (the input can't open): the kernel's results are
// handed to the windows' side of the kernel directly.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QStackedWidget>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/NoteUtils.h"
#include "ui/GuitarTunerUnit.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/MicWizard.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

void Shoot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("HARMONAUT_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

QAction* MenuItem(QWidget& main, const char* menu, const char* name) {
  auto* m = main.findChild<QMenu*>(menu);
  if (!m) return nullptr;
  for (QAction* a : m->actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

class MicMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::SetSystemUser(program_, "Tess Tester", "tess");
    ASSERT_TRUE(program_.Start());
  }
  void TearDown() override { program_.Shutdown(); }

  IKernelWindows& KernelSide() { return *program_.Windows()->Windows(); }
  THarmonautMain& Main() { return *program_.MainWindow(); }

  // Runs `inside` once the modal window is up, then closes it the way `close` says.
  template <class W>
  bool WhileOpen(QAction* opener, const std::function<void(W&)>& inside) {
    return WhileOpen<W>([opener] { opener->trigger(); }, inside);
  }
  template <class W>
  bool WhileOpen(const std::function<void()>& open, const std::function<void(W&)>& inside) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
      if (!w) return;
      seen = true;
      inside(*w);
      if (w->isVisible()) w->reject();
    });
    open();
    return seen;
  }

  hmtest::TProgramEnvironment env_{"micmenu-"};
  TScriptedMessageBoxes boxes_;
  THarmonautProgram program_;
};

TEST_F(MicMenuTest, WizardFromTheOptionsMenuShowsWhatTheMicrophoneHears) {
  QAction* item = MenuItem(Main(), "Menu_Options", "Action_MicrophoneTuneWiz");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  const bool seen = WhileOpen<TMicrophoneWizard>(item, [&](TMicrophoneWizard& w) {
    EXPECT_EQ(OpenMicrophoneWizard(), &w);
    EXPECT_EQ(w.parentWidget(), &Main());
    w.Next();
    KernelSide().WizardSetLevel(64);
    EXPECT_EQ(w.ProgressBar1->value(), 64);
    Shoot(w, "micwizard-level");
    w.Next();
    KernelSide().WizardShowPitch(57, 3, 220.4);
    EXPECT_EQ(w.Label6->text(), MidiToneName(57, true));
    EXPECT_EQ(w.Label7->text(), "220.4 Hz");
    Shoot(w, "micwizard-pitch");
    while (w.Page() < TMicrophoneWizard::kPages - 1) w.Next();
    const int lamp = w.LampIndex;
    KernelSide().WizardShowClap();
    KernelSide().WizardShowClap();
    EXPECT_EQ(w.LampIndex, (lamp + 2) % 8);
    Shoot(w, "micwizard-claps");
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(OpenMicrophoneWizard(), nullptr);
  // Results that arrive with no wizard open go nowhere.
  KernelSide().WizardShowPitch(60, 0, 261.6);
  KernelSide().WizardShowClap();
}

// With the delivered language file the assistant's pages say what their
// controls do: every line shows whole, the sound list names kinds of sound,
// and no caption of another page stands where a tone is shown.
TEST_F(MicMenuTest, EveryWizardPageShowsItsOwnTextsWhole) {
  QAction* item = MenuItem(Main(), "Menu_Options", "Action_MicrophoneTuneWiz");
  ASSERT_NE(item, nullptr);
  QStringList faults;
  const bool seen = WhileOpen<TMicrophoneWizard>(item, [&](TMicrophoneWizard& w) {
    for (int page = 0; page < TMicrophoneWizard::kPages; ++page) {
      QCoreApplication::processEvents();
      QWidget* shown = w.Pages->currentWidget();
      for (QLabel* l : shown->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&w) || l->text().isEmpty()) continue;
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect();
        const bool whole = l->wordWrap() ? l->heightForWidth(room.width()) <= room.height() + 1
                                         : fm.boundingRect(l->text()).width() <= room.width() + 1 &&
                                               fm.height() <= room.height() + 1;
        if (!whole) faults << QString("page %1 %2 \"%3\"").arg(page + 1).arg(l->objectName(), l->text());
      }
      Shoot(w, QString("micwizard-page%1").arg(page + 1));
      if (page == 3) {
        for (int i = 0; i < w.ComboBox1->count(); ++i)
          EXPECT_TRUE(w.ComboBox1->itemText(i).contains("harmonics")) << w.ComboBox1->itemText(i).toStdString();
        EXPECT_EQ(w.Label10->text(), "-");
        EXPECT_EQ(w.Label7->text(), "");
      }
      if (page + 1 < TMicrophoneWizard::kPages) w.Next();
    }
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
}

TEST_F(MicMenuTest, TunerItemIsHiddenAndItsHandlerShowsTheReadingsWhileOpen) {
  QAction* item = MenuItem(Main(), "Menu_File", "Menub_ShowGuitarTuner");
  ASSERT_NE(item, nullptr);
  // Hidden as the main window makes it (a hidden item is not offered);
  // its handler is the microphone's tuner.
  EXPECT_FALSE(item->isVisible());
  TGuitarTuner* shown = nullptr;
  auto open = [&] { program_.Windows()->Common()->RunBoundClick("Menub_ShowGuitarTuner", item); };
  const bool seen = WhileOpen<TGuitarTuner>(std::function<void()>(open), [&](TGuitarTuner& t) {
    shown = &t;
    EXPECT_EQ(OpenGuitarTuner(), &t);
    KernelSide().TunerReading(45, -12, 109.2);
    EXPECT_TRUE(t.HasReading);
    EXPECT_EQ(t.TunerNote, 45);
    EXPECT_EQ(t.TunerCents, -12);
    Shoot(t, "guitartuner");
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(OpenGuitarTuner(), nullptr);
  // A reading after the tuner closed leaves its last display alone.
  KernelSide().TunerReading(52, 20, 165.0);
  EXPECT_EQ(shown->TunerNote, 45);
}

TEST_F(MicMenuTest, MicrophoneAnswerRunsTheWizardOnceUntilItIsFinished) {
  KernelSide().Execute(kExerciseActionIds[12]);
  ASSERT_EQ(program_.Kernel()->CurrentExercise(), 12);
  ProgramSettingsRec.Wave.MicrophoneSetUp = 0;
  QAction* mic = program_.Windows()->Common()->Action(ControlName(tControlId::Action_AnswerInput_Microphone));
  ASSERT_NE(mic, nullptr);
  bool finished = false;
  QTimer::singleShot(0, [&] {
    auto* w = dynamic_cast<TMicrophoneWizard*>(QApplication::activeModalWidget());
    if (!w) return;
    for (int i = 0; i < TMicrophoneWizard::kPages; ++i) w->Button_next->click();  // the last one is Finish
    finished = !w->isVisible();
    if (!finished) w->reject();
  });
  mic->trigger();
  EXPECT_TRUE(finished);
  EXPECT_EQ(ProgramSettingsRec.Wave.MicrophoneSetUp, 1);
  // The input can't open here: the answer input does not stay ticked.
  EXPECT_FALSE(mic->isChecked());
}

}  // namespace
