// SPDX-License-Identifier: GPL-3.0-or-later
// The data layer's loaded lists and test hooks put back as a fresh program
// has them, so that a test reads its own data folder afresh: used by the
// data store fixture and the kernel fixture before each test.
#pragma once

#include "data/DataAxs_Class.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataModule.h"

namespace hmtest {

inline void ForgetLoadedDataLists() {
  ResultList.reset();
  FilteredResults.reset();
  ResultListOwner = -1;
  UserList.reset();
  SelectedUser.reset();
  CurrentUser.reset();
  ClassList.reset();
  HighscoreList.reset();
  StatisticsDays = 6;
  SetDataWriteFault(nullptr);
  SetDataNow(nullptr);
  RenewDataModule();
}

}  // namespace hmtest
