// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the results tests: a data store with one user working now and
// results written into that user's results file.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QString>

#include <string>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "data/DataAxsStoreFixture.h"
#include "data/LocaleDates.h"
#include "kernel/KernelResults.h"
#include "results/ResultsModule.h"

// Results are described with designated initializers that name only the
// fields a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace hmresults {

// A fresh store, user `id` working now and selected, default settings.
inline std::shared_ptr<TUserInfo> FreshStoreWithUser(const char* name, uint16_t id = 1,
                                                     const std::string& fullName = "Ann_Lee") {
  hmdata::FreshDataStore(name);
  auto user = std::make_shared<TUserInfo>();
  user->User.UserId = id;
  user->User.UserName.Assign("ann");
  user->User.FullName.Assign(fullName);
  CurrentUser = user;
  SelectedUser = user;
  ProgramSettingsRec = DefaultSettings();
  ResultsModule().Columns = InitialResultColumns();
  return user;
}

// The same, named after the running test, with US English dates (undone by
// ResetCurrentDateLocale).
inline std::shared_ptr<TUserInfo> FreshStoreForThisTest() {
  auto user = FreshStoreWithUser(::testing::UnitTest::GetInstance()->current_test_info()->name());
  SetCurrentDateLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  return user;
}

// Debian's Python (scripts/install-deps), else the one on the path.
inline QString Python() {
  return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                            : QStringLiteral("python3");
}

struct tResultFields {
  int Exercise = 1;
  double Date = 46000.5;
  int Correct = 0;
  int Asked = 0;
  int Lesson = 0;
  int LessonQuestions = 0;
  std::string Tutor;
  std::string Level = "Custom";
  std::vector<std::pair<int, int>> ItemPairs;  // built-in item number -> asked (correct = asked)
  std::vector<std::string> Named;              // named items, one asked each
};

inline TFileResultHeadV5 HeadOf(const tResultFields& r, uint16_t userId) {
  TFileResultHeadV5 h;
  h.UserId = userId;
  h.ExerciseId = uint16_t(r.Exercise);
  h.Date = r.Date;
  h.Duration = 600.0 / 86400;
  h.AnswerTime = 4.0 / 86400;
  h.Tutor.Assign(r.Tutor);
  h.LessonName.Assign(r.Level);
  h.LessonNumber = uint16_t(r.Lesson);
  h.LessonQuestions = int16_t(r.LessonQuestions);
  h.Counts[0] = {uint16_t(r.Correct), uint16_t(r.Asked)};
  for (const auto& [item, asked] : r.ItemPairs) h.Counts[item] = {uint16_t(asked), uint16_t(asked)};
  return h;
}

inline bool Store(const tResultFields& r, uint16_t userId = 1) {
  std::vector<tChordResultNameItem> items;
  for (const std::string& n : r.Named) {
    tChordResultNameItem i;
    i.Correct = 1;
    i.Asked = 1;
    i.Name.Assign(n);
    items.push_back(i);
  }
  return AppendResult(HeadOf(r, userId), items);
}

}  // namespace hmresults
