// SPDX-License-Identifier: GPL-3.0-or-later
// The custom string tuning in the running program: the last row of the
// tuning menu opens the editor, and what the user sets there reaches the
// fretboard and the next start.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/ScrGuitarTuner.h"
#include "theory/ScreenGuitar.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

void Shoot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

class CustomTuningProgram : public ::testing::TestWithParam<QSize> {};

TEST_P(CustomTuningProgram, TheLastTuningRowOpensTheEditorAndItsTuningReachesTheFretboardAndTheNextStart) {
  const hmtest::TProgramEnvironment env("custom-tuning-");
  TScriptedMessageBoxes boxes;
  const QSize size = GetParam();
  {
    hmtest::TModalAnswerer modals;
    THarmonautProgram program;
    ASSERT_TRUE(program.Start());
    THarmonautMain& main = *program.MainWindow();
    main.resize(size);
    tHmtMainCommon& common = *program.Windows()->Common();
    program.Kernel()->SelectExercise(1);
    Pump();
    QAction* guitar = common.Action(ControlName(tControlId::Action_AnswerInput_Guitar));
    ASSERT_NE(guitar, nullptr);
    if (!guitar->isChecked()) guitar->trigger();

    // Four strings, the highest tuned to F#3 and the lowest to D2, written
    // as they sound.
    modals.On("GuitarCustomTuner", [&](QDialog& d) {
      auto& form = dynamic_cast<TGuitarCustomTuner&>(d);
      form.CheckBox1->setChecked(false);
      form.UpDown_Strings->setValue(4);
      form.StringControls[4].UpDown->setValue(66);  // column 4 = string 1
      form.StringControls[1].UpDown->setValue(50);  // column 1 = string 4
      Pump();
      Shoot(form, "custom-tuning-editor");
      form.Button_Ok->click();
    });
    QMenu* tunings = main.Menu(ControlName(tControlId::Menub_GuitarTunings));
    ASSERT_NE(tunings, nullptr);
    tunings->actions()[StringTuningRows - 1]->trigger();
    Pump();
    ASSERT_EQ(modals.Seen, std::vector<QString>{"GuitarCustomTuner"});

    EXPECT_EQ(ProgramSettingsRec.GuitarTuning, StringTuningRows - 1);
    EXPECT_TRUE(tunings->actions()[StringTuningRows - 1]->isChecked());
    EXPECT_EQ(ProgramSettingsRec.StringTones[0], 4);
    EXPECT_EQ(ProgramSettingsRec.StringTones[1], 66);
    EXPECT_EQ(ProgramSettingsRec.StringTones[4], 50);
    EXPECT_EQ(CurrentStringTuning.StringCount, 4);
    // The fretboard: four strings, the open lowest one at the bottom is D2.
    auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
    ASSERT_NE(panel, nullptr);
    const tGuitar& board = panel->GuitarBoard;
    ASSERT_GT(board.Height, 2);
    tBasicNote open{};
    ASSERT_TRUE(board.NoteAtPoint(open, 1, board.Height - 2));
    EXPECT_EQ(open.StringNo, 4);
    EXPECT_EQ(open.Tone, 50);
    EXPECT_EQ(board.Lowest, 50);
    EXPECT_EQ(board.Highest, 66 + board.FretsShown);
    Shoot(main, QString("custom-tuning-fretboard-%1x%2").arg(size.width()).arg(size.height()));
    // The window's close button stores the settings.
    EXPECT_TRUE(main.close());
    program.Shutdown();
  }

  // The next start finds the tuning where the user left it.
  ResetStringTunings();
  ProgramSettingsRec = TFileSettingsV5{};
  THarmonautProgram again;
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(ProgramSettingsRec.GuitarTuning, StringTuningRows - 1);
  EXPECT_EQ(ProgramSettingsRec.StringTones[0], 4);
  EXPECT_EQ(ProgramSettingsRec.StringTones[1], 66);
  EXPECT_EQ(CurrentStringTuning.StringCount, 4);
  EXPECT_EQ(CurrentStringTuning.StringPitches[1], 66);
  EXPECT_EQ(CurrentStringTuning.StringPitches[4], 50);
  again.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CustomTuningProgram, ::testing::Values(QSize(1280, 900), QSize(800, 600)));

}  // namespace
