// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataModule.h"

#include <memory>

namespace {
std::unique_ptr<TDataModule> g_module;
}  // namespace

// Makes the module on first call; each later call returns that same object until RenewDataModule
// replaces it.
TDataModule& DataModule() {
  if (!g_module) g_module = std::make_unique<TDataModule>();
  return *g_module;
}

void RenewDataModule() { g_module = std::make_unique<TDataModule>(); }
