// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorServices.h"

#include "data/DataAxs_SetupFiles.h"
#include "setup/TutorAxs.h"

// Both an empty path from TutorFileOfKind and an empty title from the header turn into "Error", so
// the caller never gets an empty string.
std::string TTutorUserServices::TutorTitleOf(const tTutorSelection& selection) {
  const std::string file = TutorFileOfKind(selection);
  if (file.empty()) return "Error";
  const std::string title = GetTutorTitle(ExpandCommonPath(file));
  return title.empty() ? "Error" : title;
}

// The services object is a function-local static, so the pointer given to SetUserServices stays
// valid until the program ends. Calling this again registers the same object.
void InstallTutorServices() {
  static TTutorUserServices services;
  SetUserServices(&services);
  InstallTutorHeaderReader();
}
