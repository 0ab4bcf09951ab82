// SPDX-License-Identifier: GPL-3.0-or-later
// Results in the kernel: the stored head and items, preview, failures, lesson end.
#include <cstring>

#include "KernelTestSupport.h"
#include "exercises/ExerciseServices.h"

using namespace kerneltest;

namespace {

class KernelResults : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    // The results file is named after this user, so userId is saved here for ResultsBytes.
    ASSERT_TRUE(kernel->InitKernel());
    userId = CurrentUser->User.UserId;
  }
  // The results file as bytes.
  std::vector<uint8_t> ResultsBytes() {
    QFile f(QString::fromStdString(DataRoot + "Data/" + ResultFileNameOf(userId)));
    // A missing file gives an empty vector, which the tests read as "nothing stored".
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray a = f.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
  }
  // Little-endian 16-bit word at offset at: for example, bytes 7, 0 give 7.
  static uint16_t W(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
  uint16_t userId = 0;
};

TEST_F(KernelResults, PracticeScorePercentRoundsItemExercises) {
  // Item exercises round to the nearest whole number: (7 * 100 + 9 div 2) div 9 = 704 div 9 = 78,
  // and (200 + 1) div 3 = 67.
  EXPECT_EQ(PracticeScorePercent(1, 9, 7), 78);  // (700 + 4) div 9
  EXPECT_EQ(PracticeScorePercent(3, 3, 2), 67);
  // Exercise 5 adds up percentages: 250 div 3 = 83, with no rounding term; nothing asked gives 0,
  // not a division by zero.
  EXPECT_EQ(PracticeScorePercent(5, 3, 250), 83);  // percent sums are not rounded
  EXPECT_EQ(PracticeScorePercent(1, 0, 0), 0);
}

// Record layout: a 294-byte head, with the user at 0, the exercise at 2, the start date at 4, the
// duration at 12, the answer time at 20, the tutor title at 28 and the lesson name at 80 (both
// length-prefixed), the lesson fields at 132 and 134, the correct and asked counts at 136 and 138,
// correct/asked pairs for built-in items from 140 and the custom count at 288; then 56 bytes for
// each named custom item.
TEST_F(KernelResults, ChordIdentificationHeadWithItemPairsAndNamedCustomItems) {
  FakeExercise& ex = Fake(1);
  ex.Answer(9, 7, 46100.5);
  ex.AnswerTime = 0.001;
  // Items past index 26 are custom: they are left out of the head's pairs and written as their own
  // 56-byte records.
  ex.BuiltIn = 27;
  ex.ItemCounts.resize(120);
  ex.ItemCounts[0] = {3, 4, "major"};
  ex.ItemCounts[26] = {2, 3, "last built-in"};
  ex.ItemCounts[27] = {1, 1, "my chord"};
  // The never-asked custom item is skipped, so only the items at 27 and 29 are stored.
  ex.ItemCounts[28] = {0, 0, "never asked"};
  // 61 characters; without the space 60, cut to 51: 30 'a' and then 21 'b'.
  ex.ItemCounts[29] = {1, 1, std::string(30, 'a') + " " + std::string(30, 'b')};
  kernel->SetupFileName = "/home/anna/Documents/Harmonaut/Triads.hmt";

  EXPECT_EQ(kernel->StoreResults(1, false, false), 1);
  const std::vector<uint8_t> b = ResultsBytes();
  // 294 + 2 * 56 = 406 bytes.
  ASSERT_EQ(b.size(), 294u + 2 * 56u);
  EXPECT_EQ(W(b, 0), userId);
  EXPECT_EQ(W(b, 2), 1);
  double start;
  std::memcpy(&start, &b[4], 8);
  EXPECT_DOUBLE_EQ(start, 46100.5);
  double answer;
  std::memcpy(&answer, &b[20], 8);
  EXPECT_DOUBLE_EQ(answer, 0.001);
  EXPECT_EQ(b[28], 0);                      // no tutor in free practice
  EXPECT_EQ(std::string(&b[81], &b[81] + b[80]), "Triads.hmt");
  EXPECT_EQ(W(b, 132), 0);
  EXPECT_EQ(W(b, 134), 0);
  EXPECT_EQ(W(b, 136), 7);                  // correct
  EXPECT_EQ(W(b, 138), 9);                  // asked
  EXPECT_EQ(W(b, 140), 3);                  // item 1: correct, asked
  EXPECT_EQ(W(b, 142), 4);
  // Item 27 sits at 140 + 4 * 26 = 244; the next pair, at 248, stays zero because only 27 items
  // are built in.
  EXPECT_EQ(W(b, 140 + 4 * 26), 2);         // item 27
  EXPECT_EQ(W(b, 140 + 4 * 27), 0);         // beyond the built-in items
  EXPECT_EQ(W(b, 288), 2);                  // two named custom items
  const size_t item1 = 294, item2 = 294 + 56;
  EXPECT_EQ(W(b, item1), 1);
  EXPECT_EQ(std::string(&b[item1 + 5], &b[item1 + 5] + b[item1 + 4]), "my chord");
  EXPECT_EQ(b[item2 + 4], 51);              // spaces removed, then cut
  EXPECT_EQ(std::string(&b[item2 + 5], &b[item2 + 5] + 51), std::string(30, 'a') + std::string(21, 'b'));
  // Reloading the file proves the written record parses and its checksum matches its head and
  // items.
  ASSERT_TRUE(LoadResults(userId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_TRUE(ResultCrcValid(ResultList->front().Object->Head, ResultList->front().Object->Items));
}

TEST_F(KernelResults, FreePracticeStoresTheSetupCaptionAsTheLessonName) {
  // Read back from the record table: the lesson name is the text at offset 80.
  const struct {
    std::string SetupFile;
    std::string Caption;
  } cases[] = {
      {"", "Customized"},
      {"/home/anna/Documents/Harmonaut/CustomAutosave.hmt", "Customized"},
      {"/home/anna/Documents/Harmonaut/Triads.hmt", "Triads.hmt"},
      {"/home/anna/Übungen/Dur und Moll, zweite Stufe, mit allen Umkehrungen.hmt",
       "Dur und Moll, zweite Stufe, mit allen Umkehrungen.h"},  // 51 bytes
  };
  size_t at = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SetupFile);
    kernel->SetupFileName = c.SetupFile;
    Fake(2).Answer(5, 5, 46100.5);
    ASSERT_EQ(kernel->StoreResults(2, false, false), 2);
    const std::vector<uint8_t> b = ResultsBytes();
    ASSERT_GE(b.size(), at + 294);
    EXPECT_EQ(std::string(&b[at + 81], &b[at + 81] + b[at + 80]), c.Caption);
    EXPECT_EQ(b[at + 28], 0);  // no tutor title
    // Moves to the next appended record: 294 bytes plus 56 for each custom item counted at offset
    // 288.
    at += 294 + 56 * W(b, at + 288);
  }
}

TEST_F(KernelResults, NonItemExerciseStoresTheAverageAndNoItems) {
  FakeExercise& ex = Fake(5);
  ex.Answer(3, 0);
  ex.ScoreSum = 250;
  ex.ItemCounts = {{1, 1, "x"}};
  ex.BuiltIn = 1;
  // StoreResults takes a mask in which bit n-1 selects exercise n (here 1 << 4 selects 5) and
  // returns the mask of those it handled.
  EXPECT_EQ(kernel->StoreResults(1 << 4, false, false), 1 << 4);
  const std::vector<uint8_t> b = ResultsBytes();
  ASSERT_EQ(b.size(), 294u);
  EXPECT_EQ(W(b, 136), 83);
  EXPECT_EQ(W(b, 138), 3);
  // Even with item counts present, a non-item exercise leaves the whole item area zero.
  for (size_t at = 140; at < 288; ++at) ASSERT_EQ(b[at], 0) << at;
}

// Answers whose practice never got a start stamp are stored all the same,
// dated back by their answering time; a practice without answers is not.
TEST_F(KernelResults, AnsweredPracticeWithoutAStartIsStoredNotDropped) {
  Fake(2).Questions = 6;
  Fake(2).ScoreSum = 5;
  Fake(2).FirstStartTime = 0;
  Fake(2).AnswerTime = 45.0 / 86400;
  uint16_t found = 0;
  EXPECT_TRUE(kernel->ExercisesWithAnswers(0x0FFF, 5, found));
  // Only exercise 2 has answers, so the mask found holds its bit alone: 2.
  EXPECT_EQ(found, 2);
  const double before = ExerciseNow();
  EXPECT_EQ(kernel->StoreResults(found, false, false), 2);
  const std::vector<uint8_t> b = ResultsBytes();
  ASSERT_EQ(b.size(), 294u);
  EXPECT_EQ(W(b, 136), 5);
  EXPECT_EQ(W(b, 138), 6);
  double date;
  std::memcpy(&date, &b[4], 8);
  // The answer time is in days: 45 / 86400 is 45 seconds, so the date is about 45 seconds before
  // the store.
  EXPECT_NEAR((before - date) * 86400, 45, 1);

  Fake(3).FirstStartTime = 46000.5;
  Fake(3).Questions = 0;
  EXPECT_EQ(kernel->StoreResults(1 << 2, false, false), 1 << 2);
  // With no questions asked, exercise 3's bit is still returned, but the file stays at one record.
  EXPECT_EQ(ResultsBytes().size(), 294u);
}

// A practice left for another exercise two minutes in and stored eight
// minutes later (at quit) lasted two minutes.
TEST_F(KernelResults, StoredDurationIsTheTimeSpentInTheExercise) {
  // Dates are in days, so one minute is 1/1440: the practice started 10 minutes ago and was left 8
  // minutes ago, giving 2 minutes.
  const double minute = 1.0 / 1440;
  const double now = ExerciseNow();
  Fake(6).Answer(5, 5, now - 10 * minute);
  Fake(6).AwayStart = now - 8 * minute;
  EXPECT_EQ(kernel->StoreResults(1 << 5, false, false), 1 << 5);
  const std::vector<uint8_t> b = ResultsBytes();
  ASSERT_EQ(b.size(), 294u);
  double duration;
  std::memcpy(&duration, &b[12], 8);
  EXPECT_NEAR(duration / minute, 2, 0.01);
}

TEST_F(KernelResults, PreviewKeepsOnlyTheTimeOfDayAndWritesNothing) {
  Fake(8).Answer(5, 5, 46200.75);
  // The third argument asks for a preview: nothing is written, and the date keeps only the
  // time-of-day fraction, 0.75 of 46200.75.
  kernel->StoreResults(1 << 7, false, true);
  EXPECT_TRUE(ResultsBytes().empty());
  EXPECT_DOUBLE_EQ(kernel->CurrentResults[8].Head.Date, 0.75);
  EXPECT_EQ(kernel->CurrentResults[8].State, 1);
  EXPECT_EQ(kernel->CurrentResults[8].Head.Counts[0].Asked, 5);
}

TEST_F(KernelResults, StoredResultJoinsTheLoadedResultsOfItsUser) {
  ASSERT_TRUE(LoadResults(userId));
  // Marking the loaded list as this user's is what lets the stored result be appended to it.
  ResultListOwner = userId;
  Fake(7).Answer(5, 4);
  kernel->StoreResults(1 << 6, false, false);
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.ExerciseId, 7);
}

TEST_F(KernelResults, TutorLessonEndsOnItsLastQuestionAndStoresSilently) {
  kernel->tutorMode = true;
  kernel->TutorTitle = "Basics";
  CurrentUser->User.Tutor.TutorKind = 0;
  CurrentUser->User.Tutor.Lessons[0][0] = 3;
  // Only exercise 1, lesson 3 is known: it has 10 questions.
  kernel->LessonLookup = [](int ex, int lesson) -> std::optional<tLessonInfo> {
    if (ex == 1 && lesson == 3) return tLessonInfo{"Major and minor", 10, 50};
    return std::nullopt;
  };
  kernel->SelectExercise(1);
  Fake(1).Answer(9, 8);
  // After 9 of the 10 questions the lesson has not ended and nothing is stored yet.
  EXPECT_FALSE(kernel->CheckTutorLessonEnd());
  EXPECT_TRUE(ResultsBytes().empty());
  Fake(1).Answer(1, 1);
  EXPECT_TRUE(kernel->CheckTutorLessonEnd());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(Fake(1).StopPlays, 1);
  const std::vector<uint8_t> b = ResultsBytes();
  ASSERT_EQ(b.size(), 294u);
  EXPECT_EQ(std::string(&b[29], &b[29] + b[28]), "Basics");
  EXPECT_EQ(std::string(&b[81], &b[81] + b[80]), "Major and minor");
  // The lesson number and its question count are stored at 132 and 134.
  EXPECT_EQ(W(b, 132), 3);
  EXPECT_EQ(W(b, 134), 10);
  EXPECT_EQ(Fake(1).Questions, 0);  // the next lesson starts afresh
}

// No lesson lookup is set, so exercise 2's lesson 4 has no readable count: one box names both, and
// 24 answers do not end the lesson while the 25th does.
TEST_F(KernelResults, UnreadableLessonCountIsReportedAndTwentyFiveQuestionsAssumed) {
  kernel->tutorMode = true;
  CurrentUser->User.Tutor.TutorKind = 1;
  CurrentUser->User.Tutor.Lessons[1][1] = 4;
  kernel->SelectExercise(2);
  Fake(2).Answer(24, 20);
  EXPECT_FALSE(kernel->CheckTutorLessonEnd());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error reading Tutor question count. Exercise=2 Lesson=4");
  Fake(2).Answer(1, 1);
  EXPECT_TRUE(kernel->CheckTutorLessonEnd());
}

TEST_F(KernelResults, OpenDocumentFile) {
  const std::string dir = hmtest::FreshDir("docs").toStdString() + "/";
  // Empty files are enough; they only have to exist.
  for (const char* name : {"a.hmt", "B.HMT", "c.tut", "d.tut"}) QFile(QString::fromStdString(dir + name)).open(QIODevice::WriteOnly);
  TFileUserV5& u = CurrentUser->User;

  // Only the lower-case extensions are accepted, so "B.HMT" leaves the last setup file unchanged.
  kernel->OpenDocumentFile(dir + "B.HMT");  // capitals are not ours
  EXPECT_TRUE(u.LastSetupFile.Str().empty());
  kernel->OpenDocumentFile(dir + "a.hmt");
  EXPECT_EQ(u.LastSetupFile.Str(), dir + "a.hmt");
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);

  // A tutor file makes the custom tutor (kind 2) current and turns tutor mode on.
  kernel->OpenDocumentFile(dir + "c.tut");
  EXPECT_EQ(u.Tutor.TutorKind, 2);
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  u.Tutor.Lessons[2][0] = 7;
  kernel->OpenDocumentFile(dir + "c.tut");  // the same tutor keeps its progress
  EXPECT_EQ(u.Tutor.Lessons[2][0], 7);
  kernel->OpenDocumentFile(dir + "d.tut");  // another one starts over
  // Opening a different tutor resets the lesson progress to the default user's values.
  EXPECT_EQ(u.Tutor.Lessons[2][0], DefaultUserRecord().Tutor.Lessons[2][0]);
  EXPECT_EQ(u.Tutor.CustomTutorFile.Str(), dir + "d.tut");
  // A file that does not exist changes nothing.
  kernel->OpenDocumentFile(dir + "missing.hmt");
  EXPECT_EQ(u.LastSetupFile.Str(), dir + "a.hmt");
}

}  // namespace
