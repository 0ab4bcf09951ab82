// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's view of a tutor over a real tutor file: lessons, their
// options and points, the user's tutor chosen, and the library handed back.
#include <gtest/gtest.h>

#include <fstream>

#include "data/DataAxs_Users.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/KernelTutorAdapter.h"
#include "setup/TutorAxs.h"
#include "setup/TutorWriter.h"
#include "support/TestEnv.h"

namespace {

// Exercise 1 gets two lessons and exercise 2 one; only the first lesson states points, so the
// second falls back to the default, and each "items" list is what CopyLessonSetup turns into the
// exercise's item flags.
const char* kCourse = R"({
  "title": "Ear basics", "description": "Three lessons", "author": "A. Teacher",
  "lessons": [
    {"exercise": 1, "title": "Major or minor", "pass": 85, "questions": 2, "points": 40,
     "options": {"items": [1, 2]}},
    {"exercise": 1, "title": "Four triads", "pass": 85, "questions": 12,
     "options": {"items": [1, 2, 3, 4]}},
    {"exercise": 2, "title": "Seconds", "pass": 80, "questions": 6,
     "options": {"items": [2, 3]}}
  ]})";

class KernelTutorAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed build stops SetUp before any file is written; otherwise the bytes go to Ear.tut in
    // a directory made fresh for this test.
    ASSERT_TRUE(BuildTutorFile(kCourse, 1, bytes, error)) << error;
    file = hmtest::FreshDir("adapter").toStdString() + "/Ear.tut";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The loaded lessons live outside the fixture, so they are cleared after each test and the next
  // one starts with no tutor.
  void TearDown() override { ClearTutorLessons(); }
  std::string file;
  tHmtKernel kernel;
};

TEST_F(KernelTutorAdapterTest, LessonsOfTheLoadedTutor) {
  TKernelTutorAdapter tutor(kernel);
  EXPECT_FALSE(tutor.TutorLoaded());
  EXPECT_EQ(tutor.LessonCount(1), 0);
  TFileUserV5 user = DefaultUserRecord();
  // TutorKindOfFile records this file as the user's tutor selection, which SelectUserTutor then
  // loads.
  ASSERT_TRUE(TutorKindOfFile(file, user.Tutor));
  ASSERT_TRUE(tutor.SelectUserTutor(user, false));
  EXPECT_TRUE(tutor.TutorLoaded());
  EXPECT_EQ(tutor.TutorTitle(), "Ear basics");
  EXPECT_EQ(tutor.TutorFile(), CurrentTutorFile);
  EXPECT_EQ(tutor.LessonCount(1), 2);
  EXPECT_EQ(tutor.LessonCount(2), 1);
  EXPECT_EQ(tutor.LessonCount(3), 0);
  // An exercise with no lessons in the course, including one past the course's range, gives a
  // count of 0 rather than failing.
  EXPECT_EQ(tutor.LessonCount(13), 0);

  // Lessons are numbered from 1 within their exercise: (1, 2) is the second lesson of exercise 1.
  const std::optional<tLessonInfo> second = tutor.Lesson(1, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Title, "Four triads");
  EXPECT_EQ(second->Questions, 12);
  EXPECT_EQ(second->Points, 20);  // no points given: the default
  EXPECT_EQ(tutor.Lesson(1, 1)->Points, 40);
  // Lesson 0, a lesson past the count, exercise 0 and lesson 2 of the one-lesson exercise 2 all
  // give an empty optional.
  for (auto [ex, lesson] : {std::pair{1, 0}, {1, 3}, {0, 1}, {2, 2}}) EXPECT_FALSE(tutor.Lesson(ex, lesson));

  tExerciseSetupV5 setup = DefaultExerciseSetup();
  ASSERT_TRUE(tutor.CopyLessonSetup(1, 2, setup));
  // The items list [1, 2, 3, 4] sets flags 0..3, and flags 4 and 5 end at 0.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(setup.Ex1.Items[i], i < 4 ? 1 : 0) << i;
  EXPECT_FALSE(tutor.CopyLessonSetup(1, 3, setup));

  // Clearing the tutor makes the exercises forget their lessons.
  kernel.ExerciseLesson[1] = 2;
  tutor.ClearTutorLessons();
  EXPECT_FALSE(tutor.TutorLoaded());
  EXPECT_EQ(kernel.ExerciseLesson[1], 0);
}

TEST_F(KernelTutorAdapterTest, TheUsersLibraryComesBackAfterATutorsOne) {
  TKernelTutorAdapter tutor(kernel);
  SavedToneData = DefaultItemLibrary();
  SavedToneData.Names(lpChordTypes)[0].Assign("Mine");
  kernel.ToneData.Names(lpChordTypes)[0].Assign("The tutor's");
  TutorToneDataActive = true;
  // With the flag set, the saved user library is copied back over the kernel's and the flag is
  // cleared.
  tutor.RestoreUserLibrary();
  EXPECT_FALSE(TutorToneDataActive);
  EXPECT_EQ(kernel.ToneData.Names(lpChordTypes)[0].Str(), "Mine");
  // Without a tutor library nothing is replaced.
  kernel.ToneData.Names(lpChordTypes)[0].Assign("Changed");
  tutor.RestoreUserLibrary();
  EXPECT_EQ(kernel.ToneData.Names(lpChordTypes)[0].Str(), "Changed");
}

}  // namespace
