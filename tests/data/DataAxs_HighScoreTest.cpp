// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstddef>

#include "DataAxsStoreFixture.h"
#include "ForkHolder.h"

using namespace hmdata;

namespace {
// A tutor of 10 lessons: exercise 1 owns lessons 0..3, exercise 2 lessons
// 4..5, exercise 3 none, exercise 4 lessons 6..9.
tFirstLessonIndexes Layout() {
  tFirstLessonIndexes f{};
  const int16_t first[13] = {0, 4, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  for (int i = 0; i < 13; ++i) f[size_t(i)] = first[i];
  return f;
}

struct TTutorFixture {
  TTutorFixture() {
    SetTutorHeaderReader([this](const std::string& file, std::string& title, tFirstLessonIndexes& first) {
      ++Reads;
      if (file.find("missing") != std::string::npos) return false;
      title = "Ear basics";
      first = Layout();
      return true;
    });
  }
  ~TTutorFixture() { SetTutorHeaderReader(nullptr); }
  int Reads = 0;
};

TFileUserV5 Student(int id, const std::string& fullName) {
  TFileUserV5 u = DefaultUserRecord();
  u.UserId = uint16_t(id);
  u.FullName.Assign(fullName);
  return u;
}

TFileResultHeadV5 LessonResult(int ex, int lesson, int correct, int asked) {
  TFileResultHeadV5 h;
  h.ExerciseId = uint16_t(ex);
  h.LessonNumber = uint16_t(lesson);
  h.Counts[0] = {uint16_t(correct), uint16_t(asked)};
  return h;
}

std::string Tutor() { return CommonFolderPath() + "Basics.tut"; }
std::string HiS() { return CommonFolderPath() + "Basics.HiS"; }

// The tutor's high-score file loads into HighscoreList with `count` entries.
::testing::AssertionResult LoadsWithEntries(size_t count) {
  std::string title;
  if (!LoadHighscoreList(HiS(), title)) return ::testing::AssertionFailure() << HiS() << " does not load";
  if (HighscoreList->size() != count)
    return ::testing::AssertionFailure() << HighscoreList->size() << " entries loaded, not " << count;
  return ::testing::AssertionSuccess();
}
}  // namespace

TEST(DataAxsHighScore, RecordSizesAndOffsets) {
  EXPECT_EQ(sizeof(tFileHighScoreHeader), 100u);
  EXPECT_EQ(offsetof(tFileHighScoreHeader, FirstLessons), 2u);
  EXPECT_EQ(offsetof(tFileHighScoreHeader, TutorTitle), 42u);
  EXPECT_EQ(offsetof(tFileHighScoreHeader, Crc), 96u);
  EXPECT_EQ(sizeof(tFileHighScoreItem), 72u);
  EXPECT_EQ(offsetof(tFileHighScoreItem, UserName), 2u);
  EXPECT_EQ(offsetof(tFileHighScoreItem, ClassName), 34u);
  EXPECT_EQ(offsetof(tFileHighScoreItem, Crc), 68u);
}

TEST(DataAxsHighScore, FileNames) {
  FreshDataStore("hisnames");
  EXPECT_EQ(HighscoreFileName("/x/Stdtut_English.tut"), "/x/Stdtut_English.HiS");
  EXPECT_EQ(HighscoreFileName("$$COMMON$$/Mine.tut"), CommonFolderPath() + "Mine.HiS");
}

TEST(DataAxsHighScore, BestPointsStay) {
  FreshDataStore("hisbest");
  TTutorFixture tutor;
  CurrentUser = std::make_shared<TUserInfo>();
  CurrentUser->User = Student(3, "Ola_Nord");
  // 80 % with weight 20 gives 16; a later 70 % leaves the 16; 100 % with weight 20 gives 20.
  ASSERT_TRUE(AddHighscoreEntry(Tutor(), LessonResult(1, 2, 8, 10), {}, 20));
  ASSERT_TRUE(AddHighscoreEntry(Tutor(), LessonResult(1, 2, 7, 10), {}, 20));
  ASSERT_TRUE(AddHighscoreEntry(Tutor(), LessonResult(4, 1, 95, 4), {}, 20));  // rhythm: percent as correct
  ASSERT_TRUE(AddHighscoreEntry(Tutor(), LessonResult(2, 2, 0, 0), {}, 20));   // nothing asked: 0 points

  const auto b = ReadBytes(HiS());
  ASSERT_EQ(b.size(), 100u + 72u + 10u);
  EXPECT_EQ(b[0] | b[1] << 8, 10);
  EXPECT_EQ(Get32(b, 96), ZCrc(b.data(), 96));
  const uint8_t expect[10] = {0, 16, 0, 0, 0, 0, 19, 0, 0, 0};
  EXPECT_TRUE(std::equal(expect, expect + 10, b.begin() + 172));
  EXPECT_EQ(Get32(b, 168), ZContinue(ZCrc(b.data() + 100, 68), b.data() + 172, 10));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[103]), b[102]), "Ola Nord");
  EXPECT_EQ(tutor.Reads, 1);  // the header was built once

  std::string title;
  ASSERT_TRUE(LoadHighscoreList(HiS(), title));
  EXPECT_EQ(title, "Ear basics");
  ASSERT_EQ(HighscoreList->size(), 1u);
  const auto& item = HighscoreList->front()->Item;
  EXPECT_EQ(item.UserId, 3);
  EXPECT_EQ(item.Totals[1], 16u);
  EXPECT_EQ(item.Totals[4], 19u);
  EXPECT_EQ(item.Totals[0], 35u);
}

// A lesson left early scores over all of its questions, so that one right
// answer and Escape never earns more than a finished lesson.
TEST(DataAxsHighScore, AnAbandonedLessonScoresOverAllItsQuestions) {
  struct tCase {
    int Ex, Correct, Asked, LessonQuestions, Points;
  } cases[] = {
      {1, 2, 2, 10, 4},     // 2 of 10 answered, both right: 20 % of weight 20
      {1, 5, 10, 10, 10},   // the whole lesson at 50 %
      {1, 1, 1, 10, 2},     // one right answer, then Escape
      {1, 3, 3, 0, 20},     // no lesson count stored: the percent of those asked
      {4, 90, 2, 4, 9},     // rhythm: 90 % over half of the lesson
      {1, 12, 12, 10, 20},  // more asked than the lesson's count
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Ex << ": " << c.Correct << "/" << c.Asked << " of " << c.LessonQuestions);
    FreshDataStore("hisabandon");
    TTutorFixture tutor;
    CurrentUser = std::make_shared<TUserInfo>();
    CurrentUser->User = Student(3, "Ola_Nord");
    TFileResultHeadV5 h = LessonResult(c.Ex, 1, c.Correct, c.Asked);
    h.LessonQuestions = int16_t(c.LessonQuestions);
    ASSERT_TRUE(AddHighscoreEntry(Tutor(), h, {}, 20));
    ASSERT_TRUE(LoadsWithEntries(1));
    EXPECT_EQ(HighscoreList->front()->Item.Totals[size_t(c.Ex)], uint32_t(c.Points));
  }
}

TEST(DataAxsHighScore, LessonOutsideItsExerciseWritesNoPoints) {
  FreshDataStore("hisrange");
  TTutorFixture tutor;
  const TFileUserV5 u = Student(4, "Liv_Ås");
  ASSERT_TRUE(SaveHighscore(Tutor(), u, 2, 5, 1));
  const auto before = ReadBytes(HiS());
  TScriptedMessageBoxes boxes;
  // Lesson 0 would point at the last lesson of exercise 1; lesson 3 of
  // exercise 2 lies in exercise 3; exercise 3 owns no lessons at all.
  EXPECT_FALSE(SaveHighscore(Tutor(), u, 2, 9, 0));
  EXPECT_FALSE(SaveHighscore(Tutor(), u, 2, 9, 3));
  EXPECT_FALSE(SaveHighscore(Tutor(), u, 3, 9, 1));
  EXPECT_FALSE(SaveHighscore(Tutor(), u, 13, 9, 1));
  EXPECT_EQ(ReadBytes(HiS()), before);
  ASSERT_EQ(boxes.Shown.size(), 4u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error saving highscore (3)");
}

TEST(DataAxsHighScore, EntriesWithFailingCrcAreIgnoredOnLoad) {
  FreshDataStore("hiscrc");
  TTutorFixture tutor;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(2, "B_B"), 1, 12, 1));
  auto b = ReadBytes(HiS());
  b[100 + 82 + 72 + 1] ^= 0xFF;  // a point byte of the second entry
  WriteBytes(HiS(), b);
  ASSERT_TRUE(LoadsWithEntries(1));
  EXPECT_EQ(HighscoreList->front()->Item.UserId, 1);

  // Saving again for that user replaces the damaged entry in place.
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(2, "B_B"), 1, 7, 1));
  EXPECT_EQ(ReadBytes(HiS()).size(), b.size());
  ASSERT_TRUE(LoadsWithEntries(2));
  EXPECT_EQ((*HighscoreList)[1]->Item.Totals[0], 7u);
}

TEST(DataAxsHighScore, DamagedHeaderIsRebuiltFromTheTutor) {
  FreshDataStore("hisheader");
  TTutorFixture tutor;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  auto b = ReadBytes(HiS());
  b[50] ^= 1;
  WriteBytes(HiS(), b);
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 12, 2));
  EXPECT_EQ(tutor.Reads, 2);
  b = ReadBytes(HiS());
  EXPECT_EQ(Get32(b, 96), ZCrc(b.data(), 96));
  EXPECT_EQ(b[173], 12);
  EXPECT_EQ(b[172], 10);

  TScriptedMessageBoxes boxes;
  EXPECT_FALSE(SaveHighscore(CommonFolderPath() + "missing.tut", Student(1, "A_A"), 1, 1, 1));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error saving highscore (2)");
}

TEST(DataAxsHighScore, ChangedLessonLayoutSetsTheFileAsideOnceAndNeverDeletesIt) {
  FreshDataStore("hislayout");
  TTutorFixture tutor;
  EXPECT_FALSE(ReadHighscoreHeader(Tutor(), Layout()));
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
  const auto scores = ReadBytes(HiS());

  // Slots past the 13th place no lesson: a difference there changes nothing.
  tFirstLessonIndexes unused = Layout();
  unused[15] = 77;
  TScriptedMessageBoxes boxes;
  EXPECT_TRUE(ReadHighscoreHeader(Tutor(), unused));
  EXPECT_EQ(ReadBytes(HiS()), scores);
  EXPECT_TRUE(boxes.Shown.empty());

  // A real change of the lessons: the old file goes aside, named in one box.
  tFirstLessonIndexes changed = Layout();
  changed[1] = 5;
  EXPECT_FALSE(ReadHighscoreHeader(Tutor(), changed));
  EXPECT_FALSE(DataFileExists(HiS()));
  EXPECT_EQ(ReadBytes(HiS() + ".old"), scores);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains(QString::fromStdString(HiS() + ".old")));
  EXPECT_FALSE(ReadHighscoreHeader(Tutor(), changed));  // nothing left to say
  EXPECT_EQ(boxes.Shown.size(), 1u);

  // A later change keeps the earlier copy too.
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 11, 1));
  EXPECT_FALSE(ReadHighscoreHeader(Tutor(), changed));
  EXPECT_EQ(ReadBytes(HiS() + ".old"), scores);
  EXPECT_TRUE(DataFileExists(HiS() + ".old2"));
}

// One flipped bit in the tutor's lesson index set every user's scores
// aside; the good tutor put back takes them back, said once. Scores saved
// meanwhile under the damaged tutor's layout go aside in their turn.
TEST(DataAxsHighScore, ScoresSetAsideComeBackWhenTheTutorsLessonsAreAsTheyWere) {
  struct Case {
    const char* name;
    bool scoredMeanwhile;  // a score was saved under the damaged tutor
  };
  for (const Case& c : {Case{"nothing saved meanwhile", false}, Case{"a score saved meanwhile", true}}) {
    SCOPED_TRACE(c.name);
    FreshDataStore("hisback");
    TTutorFixture tutor;
    ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
    ASSERT_TRUE(SaveHighscore(Tutor(), Student(2, "B_B"), 4, 15, 2));
    const auto scores = ReadBytes(HiS());
    tFirstLessonIndexes flipped = Layout();
    flipped[1] ^= 0x01;  // 4 becomes 5: still a rising table
    TScriptedMessageBoxes boxes;
    EXPECT_FALSE(ReadHighscoreHeader(Tutor(), flipped));
    ASSERT_TRUE(DataFileExists(HiS() + ".old"));
    std::vector<uint8_t> meanwhile;
    if (c.scoredMeanwhile) {
      SetTutorHeaderReader([&](const std::string&, std::string& title, tFirstLessonIndexes& first) {
        title = "Ear basics";
        first = flipped;
        return true;
      });
      ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 3, 1));
      meanwhile = ReadBytes(HiS());
    }
    const size_t before = boxes.Shown.size();

    // The good tutor again.
    EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
    EXPECT_EQ(ReadBytes(HiS()), scores);
    EXPECT_FALSE(DataFileExists(HiS() + ".old"));
    if (c.scoredMeanwhile) {
      EXPECT_EQ(ReadBytes(HiS() + ".old2"), meanwhile);
    }
    ASSERT_GT(boxes.Shown.size(), before);
    EXPECT_EQ(boxes.Shown.back().Caption, "The high scores of this tutor were taken back");
    ASSERT_TRUE(LoadsWithEntries(2));
    EXPECT_EQ((*HighscoreList)[1]->Item.Totals[4], 15u);
    // Said once.
    const size_t said = boxes.Shown.size();
    EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
    EXPECT_EQ(boxes.Shown.size(), said);
  }
}

TEST(DataAxsHighScore, AHeaderWithoutEntriesThatFailsItsCheckIsLeftForTheNextScore) {
  FreshDataStore("hisbare");
  TTutorFixture tutor;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  auto b = ReadBytes(HiS());
  b.resize(100);
  b[7] ^= 0x10;
  WriteBytes(HiS(), b);
  EXPECT_FALSE(ReadHighscoreHeader(Tutor(), Layout()));
  EXPECT_EQ(ReadBytes(HiS()), b);
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 12, 1));
  EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
}

TEST(DataAxsHighScore, FlippedHeaderBitKeepsEveryIntactEntryAndReports) {
  FreshDataStore("hisflip");
  TTutorFixture tutor;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(2, "B_B"), 4, 15, 2));
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(3, "C_C"), 2, 9, 1));
  auto healthy = ReadBytes(HiS());
  ASSERT_EQ(healthy.size(), 100u + 3 * 82u);
  auto b = healthy;
  b[60] ^= 0x04;                 // one bit of the title: the header CRC fails
  b[100 + 2 * 82 + 75] ^= 0x01;  // and user 3's own entry is damaged too
  WriteBytes(HiS(), b);

  TScriptedMessageBoxes boxes;
  EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains("2 intact entries were kept and 1 damaged"));
  // The dropped entry is not lost: the file as it was stays beside it.
  EXPECT_EQ(ReadBytes(HiS() + ".old"), b);
  const auto after = ReadBytes(HiS());
  ASSERT_EQ(after.size(), 100u + 2 * 82u);
  // The header is the one built from the tutor, byte for byte.
  EXPECT_TRUE(std::equal(healthy.begin(), healthy.begin() + 100, after.begin()));
  // Users 1 and 2 keep their entries byte for byte.
  EXPECT_TRUE(std::equal(healthy.begin() + 100, healthy.begin() + 264, after.begin() + 100));
  // The repaired file reads as sound from now on, silently.
  EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
  EXPECT_EQ(boxes.Shown.size(), 1u);
  ASSERT_TRUE(LoadsWithEntries(2));
  EXPECT_EQ((*HighscoreList)[1]->Item.Totals[4], 15u);
}

TEST(DataAxsHighScore, OneEntryPerUserInEachTutor) {
  FreshDataStore("histwo");
  TTutorFixture tutor;
  const TFileUserV5 u = Student(1, "A_A");
  ASSERT_TRUE(SaveHighscore(Tutor(), u, 1, 10, 1));
  ASSERT_TRUE(SaveHighscore(CommonFolderPath() + "Other.tut", u, 1, 11, 1));
  ASSERT_TRUE(SaveHighscore(Tutor(), u, 1, 12, 3));
  EXPECT_EQ(ReadBytes(HiS()).size(), 182u);
  EXPECT_EQ(ReadBytes(CommonFolderPath() + "Other.HiS").size(), 182u);
}

TEST(DataAxsHighScore, AnIncompleteEntryAtTheEndIsCutWithACopyAndNewEntriesAreStored) {
  FreshDataStore("historn");
  TTutorFixture tutor;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(2, "B_B"), 1, 11, 1));
  auto b = ReadBytes(HiS());
  const std::vector<uint8_t> sound = b;
  // What an append killed half way leaves: the first 41 bytes of an entry.
  const std::vector<uint8_t> part(b.end() - 82, b.end() - 41);
  b.insert(b.end(), part.begin(), part.end());
  WriteBytes(HiS(), b);

  TScriptedMessageBoxes boxes;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(3, "C_C"), 4, 12, 1));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains(QString::fromStdString(HiS() + ".torn")));
  EXPECT_EQ(ReadBytes(HiS() + ".torn"), part);
  const auto after = ReadBytes(HiS());
  ASSERT_EQ(after.size(), 100u + 3 * 82u);
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), after.begin()));
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(2, "B_B"), 1, 14, 1));
  EXPECT_EQ(boxes.Shown.size(), 1u);
  ASSERT_TRUE(LoadsWithEntries(3));
  EXPECT_EQ((*HighscoreList)[1]->Item.Totals[0], 14u);
  EXPECT_EQ((*HighscoreList)[2]->Item.Totals[4], 12u);
}

// A damaged header is rebuilt only while holding the file: another program
// saving a score into it at that moment is never written into a file that
// is then replaced.
TEST(DataAxsHighScore, AHeaderIsNotRebuiltUnderAnotherProgramHoldingTheFile) {
  FreshDataStore("hisheld");
  TTutorFixture tutor;
  ASSERT_TRUE(SaveHighscore(Tutor(), Student(1, "A_A"), 1, 10, 1));
  auto b = ReadBytes(HiS());
  b[60] ^= 0x04;  // the header's CRC fails
  WriteBytes(HiS(), b);
  {
    TForkHolder other(HiS());
    ASSERT_TRUE(other.Held());
    SetDataFileRetryPause([](int) {});
    TScriptedMessageBoxes boxes;
    boxes.Script({IDCANCEL});
    ReadHighscoreHeader(Tutor(), Layout());
    SetDataFileRetryPause(nullptr);
    EXPECT_EQ(ReadBytes(HiS()), b) << "the file was replaced while another program held it";
  }
  // Once free it is repaired.
  TScriptedMessageBoxes boxes;
  EXPECT_TRUE(ReadHighscoreHeader(Tutor(), Layout()));
  ASSERT_TRUE(LoadsWithEntries(1));
}
