// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's output read back by the tutor reader.
#include <gtest/gtest.h>

#include <fstream>

#include "support/TestEnv.h"
#include "setup/TutorAxs.h"
#include "setup/TutorWriter.h"

namespace {

// Three lessons given out of exercise order (3, 1, 4). The second has no text, lower mark or
// points, and the third sets only rhythm options. The course checks how the reader files lessons
// by exercise and what it fills in.
const char* kCourse = R"({
  "title": "Ear basics", "description": "Two lessons", "author": "A. Teacher",
  "lessons": [
    {"exercise": 3, "title": "Octaves", "text": "Listen for the same tone.\nThen sing it.",
     "pass": 80, "lower": 50, "questions": 10, "points": 30,
     "options": {"items": [1, 13], "playStyle": ["up"], "keys": [0]}},
    {"exercise": 1, "title": "Major or minor", "pass": 85, "questions": 2,
     "options": {"items": [1, 2]}},
    {"exercise": 4, "title": "Quarters", "pass": 70, "questions": 5,
     "options": {"timeSignatures": [2], "noteValues": [3], "tempo": 80}}
  ]})";

// The bytes are written to a file and read back through the normal loader. The "\n" in the text
// comes back as "\r\n". The lesson without points reports a point value of 20.
TEST(TutorWriter, WrittenCourseLoadsBack) {
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(BuildTutorFile(kCourse, 1, file, error)) << error;
  const std::string path = hmtest::FreshDir("writer").toStdString() + "/Ear.tut";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  ASSERT_TRUE(LoadTutorLessons(path));
  EXPECT_EQ(TutorHeader.Title, "Ear basics");
  EXPECT_EQ(TutorHeader.Author, "A. Teacher");
  EXPECT_EQ(TutorHeader.FirstLessons[0], 0);
  EXPECT_EQ(TutorHeader.FirstLessons[1], 1);
  EXPECT_EQ(TutorHeader.FirstLessons[3], 2);
  EXPECT_EQ(TutorHeader.FirstLessons[12], 3);
  ASSERT_EQ(TutorLessons[1].size(), 1u);
  ASSERT_EQ(TutorLessons[3].size(), 1u);
  ASSERT_EQ(TutorLessons[4].size(), 1u);
  const TTutorItemV5& oct = TutorLessons[3][0].Object->Item;
  EXPECT_EQ(oct.Title, "Octaves");
  EXPECT_EQ(oct.Text, "Listen for the same tone.\r\nThen sing it.");
  EXPECT_EQ(LessonPointValue(oct), 30);
  EXPECT_EQ(oct.PassMark, 80);
  EXPECT_EQ(oct.Questions, 10);
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  // Unpacking the options: items [1, 13] set Items[0] and Items[12], a shift from 1-based to
  // 0-based. "up" sets PlayStyle[1]. Key 0 lands at Keys[6].
  CopyLessonSetup(3, oct.Options.data(), setup);
  EXPECT_EQ(setup.Ex3.Items[0], 1);
  EXPECT_EQ(setup.Ex3.Items[12], 1);
  EXPECT_EQ(setup.Ex3.Items[1], 0);
  EXPECT_EQ(setup.Ex3.PlayStyle[1], 1);
  EXPECT_EQ(setup.Ex3.PlayStyle[0], 0);
  EXPECT_EQ(setup.Ex3.RootsNkeys.Keys[6], 1);
  CopyLessonSetup(4, TutorLessons[4][0].Object->Item.Options.data(), setup);
  // The unary plus promotes Tempo to int, so the field compares and prints as a number.
  EXPECT_EQ(+setup.Ex4.Tempo, 80);
  EXPECT_EQ(LessonPointValue(TutorLessons[1][0].Object->Item), 20);
  ClearTutorLessons();
}

// Each bad course must fail to build, leave the output empty and name the faulty place at the
// start of the error text. A misspelled key is named by its own spelling, and JSON cut short is
// blamed on "course".
TEST(TutorWriter, FaultsAreNamed) {
  struct Case {
    const char* json;
    const char* where;
  } cases[] = {
      {R"({"title": "T", "lessons": [{"exercise": 13, "title": "x", "pass": 80, "questions": 1}]})", "lesson 1.exercise"},
      {R"({"title": "T", "lessons": [{"exercise": 1, "title": "x", "pass": 80, "questions": 1, "options": {"tempo": 90}}]})", "lesson 1.options.tempo"},
      {R"({"title": "T", "lessons": [{"exercise": 1, "title": "x", "pass": 60, "lower": 70, "questions": 1}]})", "lesson 1.lower"},
      {R"({"title": "T", "lessons": [{"exercise": 9, "title": "x", "pass": 60, "questions": 1, "options": {"scale": 0}}]})", "lesson 1.options.scale"},
      {R"({"title": "T", "lesons": []})", "course.lesons"},
      // Options that cannot run: one chord to choose from, a whole note in 3/4.
      {R"({"title": "T", "lessons": [{"exercise": 1, "title": "x", "pass": 80, "questions": 1, "options": {"items": [1]}}]})", "lesson 1.options"},
      {R"({"title": "T", "lessons": [{"exercise": 11, "title": "x", "pass": 80, "questions": 1, "options": {"timeSignatures": [3], "noteValues": [1, 3]}}]})", "lesson 1.options"},
      {R"({"title": "T", "lessons": [)", "course"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(BuildTutorFile(c.json, 1, file, error)) << c.json;
    // rfind(where, 0) returns 0 only when the error text begins with where.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    EXPECT_TRUE(file.empty());
  }
}

}  // namespace

// This test checks raw bytes at fixed offsets, so it catches any change to the record layout. Keys
// [0, 1] land at 124+6 and 124+7, the same shift of six that Keys[6] shows above.
TEST(TutorWriter, RootAndTonicFields) {
  const char* json = R"({"title": "T", "lessons": [{"exercise": 2, "title": "x", "pass": 80, "questions": 1,
    "options": {"items": [1, 8], "rootsFromKeys": true, "rootPosition": "rootOfKey", "tonicWay": "cadence",
                "playTonic": true, "keys": [0, 1]}}]})";
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(BuildTutorFile(json, 1, file, error)) << error;
  // Option record of the first lesson at 54,808 + 58; tChordExSetupV5: RangeAndRoot at 123,
  // keys and roots at 124 (keys 0..12, cycle, choose-root, root position at 139), tonic at 143.
  const uint8_t* o = file.data() + 54808 + 58;
  EXPECT_EQ(o[123] & 0x10, 0x10);
  EXPECT_EQ(o[124 + 6], 1);
  EXPECT_EQ(o[124 + 7], 1);
  EXPECT_EQ(o[139], crRootOfKey);
  EXPECT_EQ(o[143], 0x21);
}
