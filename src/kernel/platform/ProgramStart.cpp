// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/platform/ProgramStart.h"

#include "data/DataAxs.h"
#include "data/DataAxs_Convert.h"
#include "data/DataFolders.h"
#include "data/LocaleDates.h"
#include "data/SharedRegistry.h"
#include "kernel/HmtKernel_unit.h"

void InitProgram() {
  FillLocaleNames();
  CreateSharedRegistry();
  InitDataPaths();
  InitDocumentsFolder();
  // A user without stored settings gets window places that fit the screen
  // and the main window's tool windows switched on (the last byte of each
  // entry of the tool-bar layout is its stored visible flag).
  SetDefaultWindowFitter([](TFileSettingsV5& defaults) {
    FitDefaultWindowsToScreen(defaults);
    for (auto& entry : defaults.ToolBars) entry[21] = 1;
  });
}

void OpenDocumentFiles(tHmtKernel& kernel, const std::vector<std::string>& files) {
  for (const std::string& f : files) kernel.OpenDocumentFile(f);
}
