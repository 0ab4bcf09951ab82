// SPDX-License-Identifier: GPL-3.0-or-later
// The tutor routines as the lower layers reach them: the title of a user's
// tutor for the statistics, "Error" when it cannot be read.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "setup/TutorAxs.h"
#include "setup/TutorServices.h"
#include "support/TestEnv.h"

namespace {

// A tutor file holding only a version-5 header: the format word 24234 and
// the title (a length-prefixed text at 2).
std::string WriteHeaderOnly(const std::string& title) {
  std::vector<uint8_t> b(448, 0);
  b[0] = 24234 & 0xFF;
  b[1] = 24234 >> 8;
  b[2] = uint8_t(title.size());
  std::copy(title.begin(), title.end(), b.begin() + 3);
  const std::string path = hmtest::FreshDir("tutorservices").toStdString() + "/Mine.tut";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return path;
}

TEST(TutorServices, TitleOfTheUsersTutorOrError) {
  ClearTutorTitleCache();
  TTutorUserServices services;
  tTutorSelection custom;
  custom.TutorKind = 2;
  custom.CustomTutorFile.Assign(WriteHeaderOnly("My course"));
  EXPECT_EQ(services.TutorTitleOf(custom), "My course");

  tTutorSelection missing;
  missing.TutorKind = 2;
  missing.CustomTutorFile.Assign(hmtest::TempRoot().toStdString() + "/nowhere.tut");
  EXPECT_EQ(services.TutorTitleOf(missing), "Error");
  tTutorSelection none;
  none.TutorKind = 2;  // no file named
  EXPECT_EQ(services.TutorTitleOf(none), "Error");
  tTutorSelection odd;
  odd.TutorKind = 9;
  EXPECT_EQ(services.TutorTitleOf(odd), "Error");
  ClearTutorTitleCache();
}

}  // namespace
