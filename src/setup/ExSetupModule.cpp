// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupModule.h"

TExSetupModule& ExSetupModule() {
  // One module per process, made on the first call and kept to the end.
  static TExSetupModule module;
  return module;
}

void TExSetupModule::Init(IExSetupHost* host) { host_ = host; }

void TExSetupModule::Deinit() {
  window_ = nullptr;
  host_ = nullptr;
}

void TExSetupModule::AttachWindow(TExSetupParentObject* controller) { window_ = controller; }

// A controller going away cannot clear a newer controller that is attached.
void TExSetupModule::DetachWindow(const TExSetupParentObject* controller) {
  if (window_ == controller) window_ = nullptr;
}
