// SPDX-License-Identifier: GPL-3.0-or-later
// The two courses the build writes into its program folder: found the way
// the program finds them, loaded with the tutor reader, every lesson's
// options runnable in its exercise, and the README naming every lesson.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "setup/TutorAxs.h"
#include "setup/TutorLessonCheck.h"
#include "setup/TutorWriter.h"

namespace {

// A file that cannot be opened comes back as an empty array, so a missing file and an empty file
// look the same to the callers, which check only for emptiness.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One shipped course per test instance; Jazz picks both the tutor FindTutorFile searches for and
// the TutorKind given to the new user, and the two Min fields are lower bounds, not exact counts.
struct TCourse {
  const char* Name;
  bool Jazz;
  const char* Title;
  int MinExercises;   // exercises with lessons
  int MinLessons;     // lessons per such exercise
};

// Lets gtest print a failing parameter by its course name instead of as raw struct bytes.
void PrintTo(const TCourse& c, std::ostream* os) { *os << c.Name; }

class TutorCoursesTest : public ::testing::TestWithParam<TCourse> {
 protected:
  // Points the global language and common folders at fresh empty directories, so FindTutorFile can
  // only find the file the test copies in, and registers a default item library before any lesson
  // check needs one.
  void SetUp() override {
    savedLanguage_ = LanguageFolder;
    savedCommon_ = CommonFolder;
    LanguageFolder = hmtest::FreshDir("courses-lang").toStdString() + "/";
    CommonFolder = hmtest::FreshDir("courses-common").toStdString() + "/";
    ProgramSettingsRec.Language.Assign("English");
    Working = DefaultItemLibrary();
    SetTutorWorkingLibrary(&Working);
    TutorToneDataActive = false;
  }
  // Unregisters Working before the fixture, and with it Working, is destroyed, so the tutor code
  // keeps no pointer to a dead member; then puts back the folders SetUp replaced.
  void TearDown() override {
    ClearTutorLessons();
    TutorToneDataActive = false;
    SetTutorWorkingLibrary(nullptr);
    LanguageFolder = savedLanguage_;
    CommonFolder = savedCommon_;
  }
  QString Source(const QString& rel) const { return hmtest::SourceDir() + "/" + rel; }
  QString Built(const QString& rel) const { return hmtest::BuiltProgramDir() + "/" + rel; }
  // Registered by address in SetUp, so it must stay a member that lives as long as the
  // registration.
  TToneDataV5 Working;
  std::string savedLanguage_, savedCommon_;
};

// Checks the built file in three ways: it matches a fresh build from its JSON source, it is found
// and loaded the way the program does it, and every lesson it holds runs.
TEST_P(TutorCoursesTest, BuiltCourseLoadsAndEveryLessonRuns) {
  const TCourse& c = GetParam();
  const QString built = Built(QString("Language/%1.tut").arg(c.Name));
  const QByteArray bytes = ReadAll(built);
  ASSERT_FALSE(bytes.isEmpty()) << "the build writes " << built.toStdString();

  // The built file is what the writer makes of the course source now.
  const QByteArray json = ReadAll(Source(QString("resources/tutors/%1.json").arg(c.Name)));
  std::vector<uint8_t> fresh;
  std::string error;
  // Rebuilding from the source and comparing byte for byte makes a course edit that was never
  // rebuilt fail here, rather than ship stale.
  ASSERT_TRUE(BuildTutorFile(json.toStdString(), 1, fresh, error)) << error;
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fresh.data()), qsizetype(fresh.size())), bytes)
      << "the built course is older than its source";

  // Found and loaded the way the program does it.
  ASSERT_TRUE(QFile::copy(built, QString::fromStdString(LanguageFolder) + c.Name + ".tut"));
  std::string name;
  ASSERT_TRUE(FindTutorFile(name, c.Jazz));
  EXPECT_EQ(name, std::string("$$COMMON$$/") + c.Name + ".tut");
  // Loading fills the globals TutorHeader and TutorLessons, which the rest of this test reads.
  ASSERT_TRUE(LoadTutorLessons(name));
  EXPECT_EQ(TutorHeader.FormatWord, kTutorFormatV5);
  EXPECT_EQ(TutorHeader.Title, c.Title);
  EXPECT_FALSE(TutorHeader.Description.empty());

  // Counts the exercises 1 to 12 that have at least one lesson, to compare with MinExercises.
  int exercises = 0;
  for (int ex = 1; ex <= 12; ++ex) {
    // The list is indexed by exercise number itself, so this loop never reads slot 0.
    const TTutorLessonList& list = TutorLessons[size_t(ex)];
    if (list.empty()) continue;
    ++exercises;
    EXPECT_GE(int(list.size()), c.MinLessons) << "exercise " << ex;
    // Titles need only be unique within one exercise; the same title may appear in two exercises.
    std::set<std::string> titles;
    for (size_t k = 0; k < list.size(); ++k) {
      const TTutorItemV5& l = list[k].Object->Item;
      SCOPED_TRACE("exercise " + std::to_string(ex) + " lesson " + std::to_string(k + 1) + " " + l.Title);
      EXPECT_EQ(l.Exercise, ex);
      EXPECT_FALSE(l.Title.empty());
      EXPECT_TRUE(titles.insert(l.Title).second) << "title used twice in one exercise";
      // size() counts bytes, so the 40-byte floor is reached with fewer characters when the text
      // is multi-byte UTF-8.
      EXPECT_GE(l.Text.size(), 40u) << "every lesson says what to listen for";
      // The pass mark must sit above the lower mark, leaving a band in which the end-of-lesson
      // decision proposes a repeat.
      EXPECT_GT(l.PassMark, l.LowerMark);
      EXPECT_GE(l.PassMark, 50);
      EXPECT_GE(l.Questions, 5);
      EXPECT_EQ(LessonPointValue(l), 20);
      std::string why;
      // Unpacks the stored option record and checks it against the registered library, so an item
      // number the library lacks is refused.
      EXPECT_TRUE(CheckLessonOptions(ex, l.Options.data(), Working, why)) << why;
    }
  }
  EXPECT_GE(exercises, c.MinExercises);

  // A new user starting at lesson 1 everywhere is accepted on this tutor.
  TFileUserV5 user = DefaultUserRecord();
  user.Tutor.TutorKind = c.Jazz ? 1 : 0;
  for (auto& n : user.Tutor.Lessons[user.Tutor.TutorKind]) n = 1;
  EXPECT_TRUE(SelectUserTutor(user, false));
}

// Loads the built file by its full path rather than through FindTutorFile, and only needs each
// title to appear somewhere in the README as a substring.
TEST_P(TutorCoursesTest, ReadmeNamesEveryLesson) {
  const TCourse& c = GetParam();
  const QString readme = QString::fromUtf8(ReadAll(Source("resources/tutors/README.md")));
  ASSERT_FALSE(readme.isEmpty());
  EXPECT_TRUE(readme.contains(QString::fromUtf8(c.Title)));
  ASSERT_TRUE(LoadTutorLessons(Built(QString("Language/%1.tut").arg(c.Name)).toStdString()));
  for (int ex = 1; ex <= 12; ++ex)
    for (const auto& e : TutorLessons[size_t(ex)])
      EXPECT_TRUE(readme.contains(QString::fromStdString(e.Object->Item.Title))) << e.Object->Item.Title;
}

// The name generator gives the instances the suffixes Standard and Jazz, which must be distinct;
// the standard course needs at least 12 exercises with at least 8 lessons each, the jazz course 8
// with at least 3.
INSTANTIATE_TEST_SUITE_P(Shipped, TutorCoursesTest,
                         ::testing::Values(TCourse{"Stdtut_English", false, "Harmonaut Standard Course", 12, 8},
                                           TCourse{"Jzztut_English", true, "Harmonaut Jazz Course", 8, 3}),
                         [](const auto& info) { return std::string(info.param.Jazz ? "Jazz" : "Standard"); });

// ---------------------------------------------------------------------------
// The lesson check itself

TEST(TutorLessonCheck, RefusesLessonsThatCannotRun) {
  // Each case changes one field of the default setup and states whether the check must accept or
  // refuse it.
  const TToneDataV5& lib = DefaultItemLibrary();
  struct Case {
    int exercise;
    std::function<void(tExerciseSetupV5&)> change;
    // An empty string means the lesson must be accepted; any other text must occur inside the
    // refusal message.
    const char* why;  // "" = accepted
  } cases[] = {
      {1, [](tExerciseSetupV5&) {}, ""},
      {1, [](tExerciseSetupV5& s) { std::memset(s.Ex1.Items, 0, 120), s.Ex1.Items[0] = 1; }, "fewer than 2 items"},
      {1, [](tExerciseSetupV5& s) { s.Ex1.Items[40] = 1; }, "item 41 is not in the library"},
      {12, [](tExerciseSetupV5& s) { std::memset(s.Ex12.Items, 0, 120), s.Ex12.Items[7] = 1; }, ""},
      {2, [](tExerciseSetupV5& s) { std::memset(s.Ex2.PlayStyle, 0, 3); }, "no way of playing"},
      {2, [](tExerciseSetupV5& s) { s.Ex2.RangeAndRoot = 0x10, std::memset(s.Ex2.RootsNkeys.Keys, 0, 13); }, "no key"},
      {2, [](tExerciseSetupV5& s) { s.Ex2.ChordVoicing = tChordVoicingV5(7); }, "out of its range"},
      {10, [](tExerciseSetupV5& s) { s.Ex10.Items[35] = 1; }, "item 36 is not in the library"},
      // V7-I (two chords) beside ii-V-I (three): the length alone tells them apart.
      {10, [](tExerciseSetupV5& s) { std::memset(s.Ex10.Items, 0, 120), s.Ex10.Items[2] = s.Ex10.Items[10] = 1; },
       "progression 3 is the only one with 2 chords"},
      {10, [](tExerciseSetupV5& s) {
         // Progressions 3 and 4 have two chords and 11 has three, so the lone three-chord one is
         // refused; with 12 added in the next case each length has two members and the set passes.
         std::memset(s.Ex10.Items, 0, 120), s.Ex10.Items[2] = s.Ex10.Items[3] = s.Ex10.Items[10] = 1;
       }, "progression 11 is the only one with 3 chords"},
      {10, [](tExerciseSetupV5& s) {
         std::memset(s.Ex10.Items, 0, 120);
         // Converts the 1-based progression numbers into 0-based item indices.
         for (int i : {3, 4, 11, 12}) s.Ex10.Items[i - 1] = 1;
       }, ""},
      {4, [](tExerciseSetupV5&) {}, ""},
      {4, [](tExerciseSetupV5& s) { std::memset(s.Ex4.TimeSignatures, 0, 20); }, "no time signature"},
      {4, [](tExerciseSetupV5& s) { s.Ex4.TimeSignatures[15] = 1; }, "time signature 16"},
      {5, [](tExerciseSetupV5& s) { std::memset(s.Ex5.NoteValues, 0, 6); }, "no note value"},
      // A whole note cannot fill a bar of 3/4.
      {11, [](tExerciseSetupV5& s) { s.Ex11.TimeSignatures[2] = 1, s.Ex11.NoteValues[0] = 1; }, "longer than a bar"},
      {4, [](tExerciseSetupV5& s) { s.Ex4.Patterns[9] = 1; }, "pattern 10"},
      {6, [](tExerciseSetupV5& s) { s.Ex6.Corrections = 0; }, "changes to find"},
      {9, [](tExerciseSetupV5&) {}, ""},
      {9, [](tExerciseSetupV5& s) { s.Ex9.NumTones = 1; }, "two tones"},
      {9, [](tExerciseSetupV5& s) { s.Ex9.ScaleNo = 40; }, "scale 41"},
      {9, [](tExerciseSetupV5& s) { s.Ex9.MaxInterval = 5, s.Ex9.MaxAmbit = 3; }, "wider than the range"},
      {9, [](tExerciseSetupV5& s) { s.Ex9.Rhythms = 1, std::memset(s.Ex9.NoteValues, 0, 6); }, "needs note values"},
  };
  // Each case starts from a fresh default setup, then packs it with GetLessonSetup into an option
  // record, the same form a stored lesson holds.
  for (const Case& c : cases) {
    tExerciseSetupV5 s = DefaultExerciseSetup();
    c.change(s);
    uint8_t options[kOptionRecordSize];
    GetLessonSetup(c.exercise, s, options);
    std::string why;
    const bool ok = CheckLessonOptions(c.exercise, options, lib, why);
    EXPECT_EQ(ok, *c.why == 0) << c.exercise << ": " << why;
    // Only a substring of the message is matched, so the wording around it may change freely.
    if (*c.why) { EXPECT_NE(why.find(c.why), std::string::npos) << why; }
  }
}

}  // namespace
