// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up layer's module object: what the set-up window, its pages, the
// item editors and the file chooser reach between the program's start and
// end. Init hands down the host (the main window's layer; without one the
// silent host answers, so the windows work in tests); AttachWindow hands
// over the set-up window's controller when the window is first made, and
// the controller detaches itself when it goes. Deinit lets go of the
// controller first, then of the host.
#pragma once

#include "setup/ExSetupPages.h"

class TExSetupParentObject;

class TExSetupModule {
 public:
  // host null: the silent host. The caller keeps ownership.
  void Init(IExSetupHost* host);
  void Deinit();

  void AttachWindow(TExSetupParentObject* controller);
  // Only when controller is the attached one.
  void DetachWindow(const TExSetupParentObject* controller);

  IExSetupHost& Host() { return host_ ? *host_ : silentHost_; }
  // The set-up window's controller (null before it is made and after).
  TExSetupParentObject* Window() const { return window_; }

 private:
  TNullExSetupHost silentHost_;
  IExSetupHost* host_ = nullptr;
  TExSetupParentObject* window_ = nullptr;
};

// The process's set-up module.
TExSetupModule& ExSetupModule();
