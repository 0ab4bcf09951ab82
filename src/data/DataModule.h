// SPDX-License-Identifier: GPL-3.0-or-later
// The data layer's long-lived state of one run of the program: the custom
// items as this program last loaded or saved them, and the damaged files it
// has named. Tests make it afresh as a new run has it.
#pragma once

#include <set>
#include <string>

#include "data/DataAxs_Class.h"

class TDataModule {
 public:
  TCustomItemStore CustomItems;
  // Files named as damaged in this run: each is named once.
  std::set<std::string> DamagedFilesNamed;
};

TDataModule& DataModule();
// Makes the data module afresh, as a new run of the program has it.
void RenewDataModule();
