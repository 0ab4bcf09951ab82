// The exercise set-up window in the running program: its controller, form
// and option pages made at start-up and bound by the language loader, the
// common module's Action_ExSetup, and the program's file chooser behind
// loading and saving set-ups and opening tutors.
#pragma once

#include <memory>

class TMainWindows;
class tHmtKernel;

// What the program keeps of the set-up window; destroyed before the main
// windows go.
struct TSetupWindows {
  virtual ~TSetupWindows() = default;
};

// Makes the set-up window and its pages and installs the commands; the
// returned objects must go before the main windows.
std::unique_ptr<TSetupWindows> ConnectSetupWindow(TMainWindows& windows, tHmtKernel& kernel);

// What Action_ExSetup does after the window was confirmed (exposed for tests):
// stores the window's result into the kernel, marks a changed set-up and
// reloads the exercises when the set-up or the library changed.
void TakeSetupWindowResult(tHmtKernel& kernel);
