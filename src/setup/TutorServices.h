// SPDX-License-Identifier: GPL-3.0-or-later
// What the lower layers reach of the tutor routines. The users' statistics
// ask for the title of a user's tutor (IUserServices of the data layer), and
// the high-score files read a tutor file's header (SetTutorHeaderReader).
// InstallTutorServices registers both; the program calls it once at start-up.
#pragma once

#include <string>

#include "data/DataAxs_Users.h"

class TTutorUserServices : public IUserServices {
 public:
  // The title of the tutor file the selection points at ("$$COMMON$$"
  // expanded), through the tutor-title cache; "Error" when there is no such
  // file or its header cannot be read.
  std::string TutorTitleOf(const tTutorSelection& selection) override;
  // No progress window of its own (the program's services show one).
  void ProgressStart(int) override {}
  void ProgressStep(int) override {}
  void ProgressEnd() override {}
};

// Registers the tutor title source and the tutor header reader. Idempotent.
void InstallTutorServices();
