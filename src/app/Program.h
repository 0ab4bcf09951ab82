// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as one object: what main() runs between creating the
// application object and leaving the event loop. Tests drive the same
// start-up, windows and close query on the offscreen platform.
//
//   THarmonautProgram program;
//   if (!program.Start(files)) return 1;   // windows shown, files opened
//   app.exec();                             // or a test's scripted events
//   program.Shutdown();                     // also run by the destructor
//
// Closing goes through the main window (close() asks the kernel's close
// query, which stores results and settings).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/NonCopyable.h"

class QApplication;
class THarmonautMain;
class TMainWindows;
class tHmtKernel;
class TKernelTutorAdapter;
struct TSetupWindows;
class TSplashForm;

class THarmonautProgram : private TNonCopyable {
 public:
  THarmonautProgram();
  ~THarmonautProgram();

  // Folders and settings store, kernel with devices and tutor, windows,
  // the kernel's start-up; then the main window is shown and the files
  // (set-ups ".hmt", tutors ".tut") are opened. False when start-up could
  // not finish (the reason has been shown); Shutdown still runs.
  bool Start(const std::vector<std::string>& files = {});
  bool Started() const { return started_; }

  // Runs right after the kernel object exists, before any window: tests
  // set the system user's name and similar seams here.
  std::function<void(tHmtKernel&)> OnKernelCreated;

  // Valid after Start (also after a failed one, as far as it came).
  tHmtKernel* Kernel() const;
  TMainWindows* Windows() const { return windows_.get(); }
  // The set-up window's holder (its window is made when first opened).
  TSetupWindows* SetupWindows() const { return setup_.get(); }
  THarmonautMain* MainWindow() const;
  // Shown during start-up and hidden when the main window is up; the about
  // command shows it again.
  TSplashForm* Splash() const { return splash_.get(); }

  // The teardown after the event loop; safe to call twice.
  void Shutdown();

 private:
  std::unique_ptr<TKernelTutorAdapter> tutor_;
  std::unique_ptr<TMainWindows> windows_;
  std::unique_ptr<TSetupWindows> setup_;
  std::unique_ptr<TSplashForm> splash_;
  bool modulesMade_ = false;  // the audio and kernel modules run for this program
  bool started_ = false;
};

// main(): the application object, the program, the event loop.
int RunHarmonaut(int argc, char** argv);
