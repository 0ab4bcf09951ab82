// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the program tests that work the set-up window: the whole
// program with tutor mode off in a 1000x760 main window, every dialog it
// runs handed to RunDialog (by the test's own script), and Ctrl+E pressed on
// an exercise as the user does.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "app/SetupActions.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/TutorWindows.h"
#include "support/ProgramTestSupport.h"
#include "ui/HarmonautMain.h"

class TSetupProgramFixture : public ::testing::Test {
 protected:
  explicit TSetupProgramFixture(const char* prefix) : env_(prefix) {}
  void SetUp() override {
    SetTutorWindowRunner([this](QDialog& d) { return RunDialog(d); });
  }
  void TearDown() override {
    program.Shutdown();
    SetTutorWindowRunner(nullptr);
  }
  // What the user does in a dialog the program runs; returns its result.
  virtual int RunDialog(QDialog& d) = 0;

  void Start() {
    ASSERT_TRUE(program.Start());
    ProgramSettingsRec.TutorModeOn = 0;
    program.MainWindow()->resize(1000, 760);
    hmtest::Pump();
  }
  // Exercise n selected, then Ctrl+E on the main window: the set-up window
  // opens (and RunDialog works it).
  void PressCtrlEOn(int n) {
    program.Kernel()->SelectExercise(n);
    hmtest::Pump();
    ASSERT_EQ(program.Kernel()->CurrentExercise(), n);
    THarmonautMain* main = program.MainWindow();
    main->show();
    QApplication::setActiveWindow(main);
    hmtest::Pump();
    QTest::keyClick(main, Qt::Key_E, Qt::ControlModifier);
    hmtest::Pump();
  }

  // The set-up window's option pages (null before it was first opened).
  TRytmeOps* RytmeOps() const { return program.SetupWindows()->RhythmPage(); }
  TMelodyOps* MelodyOps() const { return program.SetupWindows()->MelodyPage(); }
  TChordOps* ChordOps() const { return program.SetupWindows()->ItemPage(); }

  hmtest::TProgramEnvironment env_;
  THarmonautProgram program;
};
