// SPDX-License-Identifier: GPL-3.0-or-later
// A kernel with counting exercises wired to the real main window and common
// module, over fresh data folders, on the offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <memory>

#include "data/DataAxs.h"
#include "data/DataFolders.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"
#include "support/TestEnv.h"
#include "ui/ExerciseTimers.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

namespace maintest {

// Counts what the windows ask of it.
class CountingExercise : public tClapExercise {
 public:
  void AutoNewQuestion() override { ++AutoNews; }
  void ListenAgain() override { ++ListenAgains; }
  void MidiInput(int32_t) override {}
  void HandleMessage(int32_t) override {}
  // NewQuestion clears Answered and CheckAnswer sets it, so tests can read the answer state.
  void NewQuestion() override { ++NewQuestions, Answered = false; }
  // PlayQuestion also bumps the base class's PlayCount.
  void PlayQuestion() override { ++PlayQuestions, ++PlayCount; }
  void PlayAnswer() override { ++PlayAnswers; }
  void CheckAnswer() override { ++Checks, Answered = true; }
  void StopPlaying(bool, bool) override { ++Stops; }
  void Undo() override { ++Undos; }
  void ClapDown(bool, int32_t, uint8_t) override {}
  // PendingInserts is counted by the factory's InsertPendingTone hook, not by a method here.
  int AutoNews = 0, ListenAgains = 0, NewQuestions = 0, PlayQuestions = 0, PlayAnswers = 0, Checks = 0, Stops = 0,
      Undos = 0, PendingInserts = 0;
};

class MainFixture : public ::testing::Test {
 protected:
  // Each test gets a fresh data folder, default settings, CountingExercise registered for all
  // twelve exercises, and a kernel wired to real windows, with no exercise current.
  void SetUp() override {
    // The folder is named after the current test, so tests never share data.
    const QString root =
        hmtest::FreshDir(QString("main-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // HARMONAUT_SHARED points at the fresh folder before the data paths are initialised.
    qputenv("HARMONAUT_SHARED", root.toLocal8Bit());
    InitDataPaths();
    ProgramSettingsRec = DefaultSettings();
    for (int n = 1; n <= 12; ++n) {
      tExerciseClassEntry e;
      e.Create = [] { return std::make_unique<CountingExercise>(); };
      // The static_cast holds because Create above always builds a CountingExercise.
      e.InsertPendingTone = [](TExerciseBaseClass& ex) { ++static_cast<CountingExercise&>(ex).PendingInserts; };
      RegisterExerciseClass(n, e);
    }
    kernel = std::make_unique<tHmtKernel>();
    // A failed ASSERT in SetUp skips the test body.
    ASSERT_TRUE(kernel->CreateExerciseObjects());
    windows = CreateMainWindows(*kernel);
    kernel->SetWindows(windows->Windows());
    kernel->currentExercise = 0;
  }
  void TearDown() override {
    // The windows are detached from the kernel before being destroyed, then the kernel goes, then
    // the registry is cleared, reversing SetUp.
    kernel->SetWindows(nullptr);
    windows.reset();
    kernel.reset();
    ClearExerciseClasses();
  }

  tHmtMainCommon& Common() { return *windows->Common(); }
  THarmonautMain& Main() { return *windows->MainWindow(); }
  tExerciseTimers& Timers() { return Common().Timers(); }
  QAction* Act(const char* name) { return Common().Action(name); }
  // Valid only for exercises built from the registration in SetUp.
  CountingExercise& Ex(int n) { return static_cast<CountingExercise&>(*kernel->Exercise(n)); }
  // Makes exercise n current without the screen switch.
  void Current(int n) { kernel->currentExercise = n; }

  TScriptedMessageBoxes boxes;
  std::unique_ptr<tHmtKernel> kernel;
  std::unique_ptr<TMainWindows> windows;
};

}  // namespace maintest
