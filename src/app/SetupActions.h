// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise set-up window in the running program: its controller, form
// and option pages made when first opened and bound to the language then, the
// common module's Action_ExSetup, and the program's file chooser behind
// loading and saving set-ups and opening tutors.
#pragma once

#include <memory>

class TMainWindows;
class tHmtKernel;

class TChordOps;
class TExSetupParentObject;
class TMelodyOps;
class TRytmeOps;

// What the program keeps of the set-up window; destroyed before the main
// windows go.
struct TSetupWindows {
  virtual ~TSetupWindows() = default;
  // The window's controller; the window and its pages are made at the
  // first call.
  virtual TExSetupParentObject* Window() = 0;
  // Its option pages, made with it (null before the first Window()).
  virtual TRytmeOps* RhythmPage() const = 0;
  virtual TMelodyOps* MelodyPage() const = 0;
  virtual TChordOps* ItemPage() const = 0;
};

// Installs the set-up window's commands (the window itself is made when
// first opened); the returned objects must go before the main windows.
std::unique_ptr<TSetupWindows> ConnectSetupWindow(TMainWindows& windows, tHmtKernel& kernel);

// What Action_ExSetup does after the window was confirmed (exposed for tests):
// stores the window's result into the kernel, marks a changed set-up and
// reloads the exercises when the set-up or the library changed.
void TakeSetupWindowResult(tHmtKernel& kernel);
