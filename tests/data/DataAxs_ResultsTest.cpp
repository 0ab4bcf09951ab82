// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstddef>

#include "DataAxsStoreFixture.h"
#include "ForkHolder.h"
#include "data/LanguageTexts.h"

using namespace hmdata;

namespace {
// A result head with the given date and totals.
TFileResultHeadV5 Head(int user, int ex, double date, int correct, int asked, int lesson = 0, int questions = 0,
                       const std::string& tutor = "Tutor", const std::string& lessonName = "") {
  // Only Counts[0] is filled, and it holds the totals as correct and asked. Every value is
  // narrowed to 16 bits, so it must fit its field. ItemCount is not set here, because AppendResult
  // takes it from the items it is given (see AppendTakesItemCountFromItems).
  TFileResultHeadV5 h;
  h.UserId = uint16_t(user);
  h.ExerciseId = uint16_t(ex);
  h.Date = date;
  h.Duration = 0.01;
  h.AnswerTime = 0.005;
  h.Tutor.Assign(tutor);
  h.LessonName.Assign(lessonName);
  h.LessonNumber = uint16_t(lesson);
  h.LessonQuestions = int16_t(questions);
  h.Counts[0] = {uint16_t(correct), uint16_t(asked)};
  return h;
}

// Builds one name item. Correct and Asked are narrowed to uint16_t, and Name is assigned through
// the same text type as the head's Tutor.
tChordResultNameItem Item(int correct, int asked, const std::string& name) {
  tChordResultNameItem i;
  i.Correct = uint16_t(correct);
  i.Asked = uint16_t(asked);
  i.Name.Assign(name);
  return i;
}

// Result head h put into the loaded list (in memory only); its entry.
std::shared_ptr<TResultInfo> AddLoaded(const TFileResultHeadV5& h) {
  // ResultList must already exist, as FilterByExerciseDateAndTutor creates it first. The entry is
  // appended unsorted under the key ResultSortKey(exercise, date), and no file is touched.
  auto r = std::make_shared<TResultInfo>();
  r->Head = h;
  ResultList->push_back({ResultSortKey(h.ExerciseId, h.Date), r});
  return r;
}
}  // namespace

// These numbers pin the on-disk layout, and LoadReadsResultsAcrossTheReadWindow copies the structs
// as raw bytes. Double fields sit at offset 4, so the head has no padding between fields. Tutor
// and LessonName take 52 bytes each (28..79 and 80..131). Counts takes 152 bytes, which is 38
// pairs of 16-bit correct and asked. Crc takes the last 4 bytes (290..293). An item is 4 bytes of
// counts plus a 52-byte name.
TEST(DataAxsResults, RecordSizesAndOffsets) {
  EXPECT_EQ(sizeof(TFileResultHeadV5), 294u);
  EXPECT_EQ(sizeof(tChordResultNameItem), 56u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, ExerciseId), 2u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, Date), 4u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, Duration), 12u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, AnswerTime), 20u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, Tutor), 28u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, LessonName), 80u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, LessonNumber), 132u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, LessonQuestions), 134u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, Counts), 136u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, ItemCount), 288u);
  EXPECT_EQ(offsetof(TFileResultHeadV5, Crc), 290u);
  EXPECT_EQ(offsetof(tChordResultNameItem, Name), 4u);
}

TEST(DataAxsResults, FileNamesHaveAtLeastThreeDigits) {
  const std::pair<int, const char*> cases[] = {{5, "Results/Res005.da5"},
                                               {7, "Results/Res007.da5"},
                                               {42, "Results/Res042.da5"},
                                               {1000, "Results/Res1000.da5"},
                                               {1234, "Results/Res1234.da5"}};
  // Numbers are zero-padded to three digits: 7 becomes Res007 and 42 becomes Res042. Wider numbers
  // keep all their digits, so 1000 becomes Res1000.
  for (const auto& [id, name] : cases) EXPECT_EQ(ResultFileNameOf(id), name) << id;

  // AppendResult names the file it creates by UserId, using the same padding as ResultFileNameOf.
  FreshDataStore("names");
  ASSERT_TRUE(AppendResult(Head(7, 1, 45000, 3, 5), {}));
  ASSERT_TRUE(AppendResult(Head(1000, 1, 45000, 3, 5), {}));
  EXPECT_TRUE(DataFileExists(ResultsFolderPath() + "Res007.da5"));
  EXPECT_TRUE(DataFileExists(ResultsFolderPath() + "Res1000.da5"));
}

// A stored result written byte by byte from the record table loads field by
// field, and its CRC is zlib's CRC-32 of the head continued over the items.
TEST(DataAxsResults, FixtureLoadsAndChainedCrcMatchesZlib) {
  FreshDataStore("fixture");
  // One head plus two items, all zero. AppendResult must reproduce the untouched zero bytes as
  // well, for the comparison at the end to hold.
  std::vector<uint8_t> b(294 + 2 * 56, 0);
  Put16(b, 0, 9);
  Put16(b, 2, 8);
  PutDouble(b, 4, 45123.75);
  PutDouble(b, 12, 0.0125);
  PutDouble(b, 20, 0.002);
  // Texts are length-prefixed: byte 28 holds the length and the characters follow.
  // LegacyCodePageStore reads b[28] as 4 for a four-character tutor.
  PutText(b, 28, "Standard tutor");
  PutText(b, 80, "Major scales");
  Put16(b, 132, 4);
  Put16(b, 134, 10);
  Put16(b, 136, 9);   // totals correct
  Put16(b, 138, 10);  // totals asked
  Put16(b, 140, 2);   // item 1 correct
  Put16(b, 142, 3);   // item 1 asked
  // ItemCount is 2, so the loader reads exactly two 56-byte items after the head.
  Put16(b, 288, 2);
  // The first item starts at 294. Its Correct is at 294 and Asked at 296, and its name starts at
  // 298 (294 + 4).
  Put16(b, 294, 5);
  Put16(b, 296, 6);
  PutText(b, 298, "Ionian");
  // The second item starts at 350 (294 + 56).
  Put16(b, 350, 4);
  Put16(b, 352, 4);
  PutText(b, 354, "Dorian");
  // The CRC covers head bytes 0..289, which is everything before the Crc field, and then continues
  // over the 112 item bytes (2 × 56). The Crc field itself is never included.
  const uint32_t crc = ZContinue(ZCrc(b.data(), 290), b.data() + 294, 112);
  Put32(b, 290, crc);
  WriteBytes(ResultsFolderPath() + "Res009.da5", b);

  // LoadResults replaces ResultList with the results of Res009.da5. It also records 9 as
  // ResultListOwner.
  ASSERT_TRUE(LoadResults(9));
  ASSERT_EQ(ResultList->size(), 1u);
  const TResultInfo& r = *ResultList->front().Object;
  EXPECT_EQ(r.Head.UserId, 9);
  EXPECT_EQ(r.Head.ExerciseId, 8);
  EXPECT_DOUBLE_EQ(r.Head.Date, 45123.75);
  EXPECT_DOUBLE_EQ(r.Head.Duration, 0.0125);
  EXPECT_EQ(r.Head.Tutor.Str(), "Standard tutor");
  EXPECT_EQ(r.Head.LessonName.Str(), "Major scales");
  EXPECT_EQ(r.Head.LessonNumber, 4);
  EXPECT_EQ(r.Head.LessonQuestions, 10);
  EXPECT_EQ(r.Head.Counts[0].Correct, 9);
  EXPECT_EQ(r.Head.Counts[0].Asked, 10);
  EXPECT_EQ(r.Head.Counts[1].Asked, 3);
  ASSERT_EQ(r.Items.size(), 2u);
  EXPECT_EQ(r.Items[1].Name.Str(), "Dorian");
  EXPECT_EQ(r.Items[0].Asked, 6);
  EXPECT_EQ(ResultCrc32(r.Head, r.Items), crc);
  EXPECT_TRUE(ResultCrcValid(r.Head, r.Items));
  // A freshly loaded sound result has one attempt and State 2. In
  // LoadReadsResultsAcrossTheReadWindow, a result whose CRC fails but is still kept shows State 0.
  EXPECT_EQ(r.Attempts, 1);
  EXPECT_EQ(r.State, 2);
  EXPECT_EQ(ResultListOwner, 9);

  // Our writer produces the same bytes.
  const TFileResultHeadV5 head = r.Head;
  // r.Items is a TResultItems, while AppendResult is handed a std::vector of items.
  const std::vector<tChordResultNameItem> items(r.Items.begin(), r.Items.end());
  // A fresh store makes AppendResult start a new file, so its output is compared byte for byte
  // with the hand-built record.
  FreshDataStore("fixture-rewrite");
  ASSERT_TRUE(AppendResult(head, items));
  EXPECT_EQ(ReadBytes(ResultsFolderPath() + "Res009.da5"), b);
}

TEST(DataAxsResults, ResultWithoutItemsHasPlainCrcOfHead) {
  FreshDataStore("noitems");
  // With no items the file is a bare 294-byte head. Its CRC is then the plain CRC of bytes 0..289,
  // and the ItemCount at 288..289 is zero in little-endian order.
  ASSERT_TRUE(AppendResult(Head(3, 4, 45000.25, 80, 0), {}));
  const auto b = ReadBytes(ResultsFolderPath() + "Res003.da5");
  ASSERT_EQ(b.size(), 294u);
  EXPECT_EQ(Get32(b, 290), ZCrc(b.data(), 290));
  EXPECT_EQ(b[288] | b[289] << 8, 0);
  ASSERT_TRUE(LoadResults(3));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_TRUE(ResultList->front().Object->Items.empty());
}

TEST(DataAxsResults, AppendTakesItemCountFromItems) {
  FreshDataStore("itemcount");
  TFileResultHeadV5 h = Head(4, 1, 45000, 3, 4);
  h.ItemCount = 7;  // wrong on purpose: the file must stay readable
  // The file keeps ItemCount 2 and not 7. The second result at 161 is found only if the loader
  // steps over exactly two items.
  ASSERT_TRUE(AppendResult(h, {Item(1, 2, "maj"), Item(2, 2, "min")}));
  ASSERT_TRUE(AppendResult(Head(4, 2, 45001, 1, 1), {}));
  ASSERT_TRUE(LoadResults(4));
  ASSERT_EQ(ResultList->size(), 2u);
  EXPECT_EQ((*ResultList)[0].Object->Head.ItemCount, 2);
  EXPECT_EQ((*ResultList)[1].Object->Head.ExerciseId, 2);
}

TEST(DataAxsResults, AFailedAppendLeavesNoHalfResult) {
  FreshDataStore("appendfail");
  ASSERT_TRUE(AppendResult(Head(5, 1, 45000, 3, 4), {Item(1, 1, "a")}));
  const auto before = ReadBytes(ResultsFolderPath() + "Res005.da5");
  // The hook receives each write's path and size and returns the byte count actually written. Here
  // n / 2 makes every write come up short.
  SetDataWriteFault([](const std::string&, size_t n) { return n / 2; });
  // Message boxes are captured instead of shown. The failed append must report exactly one of
  // them.
  TScriptedMessageBoxes boxes;
  EXPECT_FALSE(AppendResult(Head(5, 1, 45001, 3, 4), {Item(1, 1, "b")}));
  EXPECT_EQ(boxes.Shown.size(), 1u);
  SetDataWriteFault(nullptr);
  // The file must be byte-identical to before, with no partial head or item left behind.
  EXPECT_EQ(ReadBytes(ResultsFolderPath() + "Res005.da5"), before);
}

TEST(DataAxsResults, LoadSkipsAnIncompleteResultAtTheEnd) {
  FreshDataStore("incomplete");
  ASSERT_TRUE(AppendResult(Head(6, 1, 45000, 3, 4), {Item(1, 1, "a")}));
  ASSERT_TRUE(AppendResult(Head(6, 1, 45001, 3, 4), {Item(1, 1, "a"), Item(1, 1, "b")}));
  auto b = ReadBytes(ResultsFolderPath() + "Res006.da5");
  // The second result is 294 + 2 × 56 = 406 bytes, so cutting 30 bytes tears it. The load still
  // succeeds and keeps only the first result.
  b.resize(b.size() - 30);
  WriteBytes(ResultsFolderPath() + "Res006.da5", b);
  ASSERT_TRUE(LoadResults(6));
  EXPECT_EQ(ResultList->size(), 1u);
}

// Only the tail decides: the file is sound up to the last result whose CRC
// holds, so a damaged result before it still loads and one after it does not;
// items arrive whole and in order.
TEST(DataAxsResults, LoadKeepsEverythingUpToTheLastSoundResult) {
  struct Case {
    int Damaged;  // index of the result with a changed byte, -1 none
    size_t Loaded;
  } cases[] = {{-1, 3}, {0, 3}, {1, 3}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Damaged);
    FreshDataStore("sound-end");
    std::vector<size_t> ends;
    // Result i has i + 1 items. ends[i] is the file size after result i, that is, its end offset.
    for (int i = 0; i < 3; ++i) {
      std::vector<tChordResultNameItem> items;
      for (int k = 0; k <= i; ++k)
        items.push_back(Item(k, k + 1, "item " + std::to_string(i) + "." + std::to_string(k)));
      ASSERT_TRUE(AppendResult(Head(12, 1 + i, 45000 + i, 3, 4), items));
      ends.push_back(ReadBytes(ResultsFolderPath() + "Res012.da5").size());
    }
    if (c.Damaged >= 0) {
      auto b = ReadBytes(ResultsFolderPath() + "Res012.da5");
      // The target is the first character of the damaged result's Tutor text, just past its length
      // byte. Example: for Damaged 1, ends[0] is 294 + 56 = 350, so at is 350 + 28 + 1 = 379.
      const size_t at = (c.Damaged == 0 ? 0 : ends[size_t(c.Damaged) - 1]) + offsetof(TFileResultHeadV5, Tutor) + 1;
      b[at] ^= 0x20;
      WriteBytes(ResultsFolderPath() + "Res012.da5", b);
    }
    TScriptedMessageBoxes boxes;
    ASSERT_TRUE(LoadResults(12));
    ASSERT_EQ(ResultList->size(), c.Loaded);
    for (size_t i = 0; i < c.Loaded; ++i) {
      const TResultInfo& r = *(*ResultList)[i].Object;
      // Results kept across a damaged one still arrive with their own exercise and their items
      // whole and in order.
      EXPECT_EQ(r.Head.ExerciseId, 1 + i);
      ASSERT_EQ(r.Items.size(), i + 1);
      EXPECT_EQ(r.Items.back().Name.Str(), "item " + std::to_string(i) + "." + std::to_string(i));
      EXPECT_EQ(r.Items.back().Asked, i + 1);
    }
  }
}

// The file is read through a window of a few hundred KB: results cut by the
// window's edge, one result larger than the window (5,000 items), a damaged
// result lying across an edge and a torn tail all load as in a single read.
TEST(DataAxsResults, LoadReadsResultsAcrossTheReadWindow) {
  FreshDataStore("window");
  const std::string path = ResultsFolderPath() + "Res013.da5";
  constexpr int kCount = 1300;
  constexpr int kLarge = 600;  // the result with 5,000 items
  std::vector<size_t> ends;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kCount; ++i) {
    // Result i gets i % 7 items, except result 600, which gets 5,000. That one is 294 + 5,000 × 56
    // = 280,294 bytes, more than 256 KB.
    const int itemCount = i == kLarge ? 5000 : i % 7;
    std::vector<tChordResultNameItem> items;
    for (int k = 0; k < itemCount; ++k)
      items.push_back(Item(k % 3, 3, "r" + std::to_string(i) + "." + std::to_string(k)));
    // Date 45000 + i identifies each result, and the exercise cycles through 1..12.
    TFileResultHeadV5 head = Head(13, 1 + i % 12, 45000 + i, 1, 2);
    head.ItemCount = uint16_t(items.size());
    // The CRC is computed by ResultCrc32 and the bytes are copied raw, so the file is built
    // without AppendResult.
    head.Crc = ResultCrc32(head, items);
    const auto* h = reinterpret_cast<const uint8_t*>(&head);
    bytes.insert(bytes.end(), h, h + sizeof head);
    const auto* it = reinterpret_cast<const uint8_t*>(items.data());
    bytes.insert(bytes.end(), it, it + items.size() * sizeof(tChordResultNameItem));
    ends.push_back(bytes.size());
  }
  ASSERT_GT(ends[kLarge] - ends[kLarge - 1], size_t(256) << 10);
  // The first result that starts before 256 KB and ends after it gets a
  // changed name byte at its end; then a torn result after the last.
  const size_t edge = size_t(256) << 10;
  // upper_bound finds the first end strictly past 256 KB. The previous result ends at or before
  // that point, so this result straddles the edge.
  const int across = int(std::upper_bound(ends.begin(), ends.end(), edge) - ends.begin());
  ASSERT_LT(across, kLarge);
  // This guarantees the changed byte lies beyond the edge, in the part of the result read after
  // it.
  ASSERT_GT(ends[size_t(across)] - edge, size_t(2));
  // One bit of the result's second-to-last byte is flipped, so its CRC no longer matches. Later
  // sound results keep it in the list.
  bytes[ends[size_t(across)] - 2] ^= 0x01;
  // Copying the file's first 200 bytes appends less than one 294-byte head. The loader has to drop
  // this torn tail.
  const std::vector<uint8_t> torn(bytes.begin(), bytes.begin() + 200);
  bytes.insert(bytes.end(), torn.begin(), torn.end());
  WriteBytes(path, bytes);

  TScriptedMessageBoxes boxes;
  ASSERT_TRUE(LoadResults(13));
  // All 1,300 results load. The torn tail is dropped, and the damaged result is kept because sound
  // ones follow it.
  ASSERT_EQ(ResultList->size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    const TResultInfo& r = *(*ResultList)[size_t(i)].Object;
    // Unary plus passes a copy of Date rather than a reference to a field of the packed head.
    ASSERT_EQ(+r.Head.Date, 45000 + i);
    const size_t itemCount = i == kLarge ? 5000 : size_t(i % 7);
    ASSERT_EQ(r.Items.size(), itemCount);
    if (itemCount) {
      EXPECT_EQ(r.Items.back().Name.Str(), "r" + std::to_string(i) + "." + std::to_string(itemCount - 1));
    }
    // Only the result whose CRC fails has State 0.
    EXPECT_EQ(+r.State, i == across ? 0 : 2);
  }
}

// Loaded results live on after the list that loaded them, their items too,
// whether moved out or copied; items assigned into a loaded result later
// are kept.
TEST(DataAxsResults, LoadedResultsOutliveTheirList) {
  FreshDataStore("outlive");
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(AppendResult(Head(14, 1, 45000 + i, 1, 2), {Item(1, 2, "a" + std::to_string(i)), Item(0, 1, "b")}));
  ASSERT_TRUE(LoadResults(14));
  // These arguments are exercise 1, with the best-only and lessons-only flags off and no date
  // limit (-1). Entries 7..10 exist because all 50 results are for exercise 1.
  FilterResults(1, false, false, -1);
  std::shared_ptr<TResultInfo> kept = ResultList->at(7).Object;
  TResultItems moved = std::move(ResultList->at(8).Object->Items);
  const TResultItems copied = ResultList->at(9).Object->Items;
  EXPECT_EQ(copied.get_allocator().arena, nullptr);  // a copy lives on the heap
  ResultList->at(10).Object->Items.assign(20, Item(2, 2, "later"));
  std::shared_ptr<TResultInfo> reassigned = ResultList->at(10).Object;
  // FilteredResults may hold the same shared objects, so both lists are dropped before the objects
  // are checked.
  ResultList.reset();
  FilteredResults.reset();
  ASSERT_TRUE(LoadResults(14));  // a new load: the first one's objects are still ours
  ResultList.reset();
  EXPECT_EQ(kept->Items.at(0).Name.Str(), "a7");
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].Name.Str(), "a8");
  EXPECT_EQ(copied.at(0).Name.Str(), "a9");
  ASSERT_EQ(reassigned->Items.size(), 20u);
  EXPECT_EQ(reassigned->Items[19].Name.Str(), "later");
}

TEST(DataAxsResults, EmptyFileLoadsAsEmptyListAndSetsOwner) {
  FreshDataStore("empty");
  WriteBytes(ResultsFolderPath() + "Res011.da5", {});
  // The owner is preset to -1 so the assignment made by the load can be seen.
  ResultListOwner = -1;
  EXPECT_TRUE(LoadResults(11));
  ASSERT_TRUE(ResultList);
  EXPECT_TRUE(ResultList->empty());
  EXPECT_EQ(ResultListOwner, 11);
}

TEST(DataAxsResults, SortKeyIsSixtyFourBit) {
  // 2023-03-15 12:00 is 45000.5: 4,500,050,000 does not fit 32 bits.
  EXPECT_EQ(ResultSortKey(3, 45000.5), "45000500003");
  // 45000.123456 × 100,000 is 4500012345.6. The key keeps 4500012345, so the fraction is cut off,
  // and "12" follows.
  EXPECT_EQ(ResultSortKey(12, 45000.123456), "450001234512");
  // Date 0 gives "0", and exercise 1 appends "1".
  EXPECT_EQ(ResultSortKey(1, 0.0), "01");

  TResultEntries list;
  for (double d : {45002.0, 45000.5, 45001.25}) list.push_back({ResultSortKey(2, d), nullptr});
  // All three keys have 11 characters, and the expected order is by date.
  SortResultEntries(list);
  EXPECT_EQ(list[0].Text, ResultSortKey(2, 45000.5));
  EXPECT_EQ(list[2].Text, ResultSortKey(2, 45002.0));
}

TEST(DataAxsResults, PercentAndMinimumAnswers) {
  struct {
    int ex, correct, asked, percent;
  } cases[] = {{1, 3, 4, 75}, {2, 0, 0, 100}, {12, 2, 3, 67}, {7, 1, 3, 33}, {8, 5, 8, 63},
               {4, 85, 0, 85}, {9, 40, 7, 40}, {11, 100, 1, 100}};
  // Examples: 2 of 3 gives 67 and 5 of 8 gives 63, so the percent is rounded to nearest with
  // halves going up. Exercise 2 with 0 asked gives 100. For exercises 4, 9 and 11 the result is
  // the correct value as given, whatever the asked value.
  for (const auto& c : cases) EXPECT_EQ(ResultPercent(c.ex, c.correct, c.asked), c.percent) << c.ex;
  EXPECT_EQ(MinAnswersForResult(true), 1);
  EXPECT_EQ(MinAnswersForResult(false), 5);
}

TEST(DataAxsResults, FilterByExerciseDateAndTutor) {
  FreshDataStore("filter");
  ResultList = std::make_unique<TResultEntries>();
  const auto add = AddLoaded;
  add(Head(1, 1, 45000, 1, 1));
  add(Head(1, 2, 45001, 1, 1));
  add(Head(1, 1, 45002, 1, 1, 3, 0));
  add(Head(1, 1, 45003, 1, 1));
  // Exercise 1 has three of the four results.
  FilterResults(1, false, false, -1);
  EXPECT_EQ(FilteredResults->size(), 3u);
  // A date of 45002 keeps only the results dated 45002 and 45003.
  FilterResults(1, false, false, 45002);
  EXPECT_EQ(FilteredResults->size(), 2u);
  // The third argument keeps only results with a lesson number. Only the 45002 result has one (3).
  FilterResults(1, false, true, -1);
  ASSERT_EQ(FilteredResults->size(), 1u);
  EXPECT_EQ(FilteredResults->front().Object->Head.LessonNumber, 3);
}

TEST(DataAxsResults, BestOnlyKeepsBestAttemptAndCountsAttempts) {
  FreshDataStore("best");
  ResultList = std::make_unique<TResultEntries>();
  const auto add = AddLoaded;
  // Lesson 2 of "Std": 80 %, 90 %, an unfinished 100 % (5 of 10 asked), a tie at 90 %.
  auto a = add(Head(1, 1, 45000, 8, 10, 2, 10, "Std"));
  auto b = add(Head(1, 1, 45001, 9, 10, 2, 10, "Std"));
  auto c = add(Head(1, 1, 45002, 5, 5, 2, 10, "Std"));
  auto d = add(Head(1, 1, 45003, 9, 10, 2, 10, "Std"));
  // The same lesson number of another tutor is another lesson.
  auto e = add(Head(1, 1, 45004, 1, 10, 2, 10, "Jazz"));
  // For each tutor and lesson, the highest complete percentage is kept. Result c has 5 of 5 but
  // only 5 of the lesson's 10 questions asked, so it loses to 90 %. For the tie between b and d,
  // the earlier b is kept. b's Attempts counts all four tries, including the unfinished one.
  FilterResults(1, true, false, -1);
  ASSERT_EQ(FilteredResults->size(), 2u);
  EXPECT_EQ((*FilteredResults)[0].Object, b);
  EXPECT_EQ(b->Attempts, 4);
  EXPECT_EQ((*FilteredResults)[1].Object, e);
  EXPECT_EQ(e->Attempts, 1);
  (void)a, (void)c, (void)d;

  // Two attempts: 80 % then 90 % leave the 90 % with two attempts.
  ResultList->resize(2);
  FilterResults(1, true, false, -1);
  ASSERT_EQ(FilteredResults->size(), 1u);
  EXPECT_EQ(FilteredResults->front().Object, b);
  EXPECT_EQ(b->Attempts, 2);
  // A result not kept after this filter shows one attempt.
  EXPECT_EQ(a->Attempts, 1);
}

TEST(DataAxsResults, SaveResultsShortensTheFile) {
  FreshDataStore("save");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendResult(Head(8, 1, 45000 + i, 1, 1), {Item(1, 1, "x")}));
  ASSERT_TRUE(LoadResults(8));
  ResultList->resize(1);
  // SaveResults rewrites the file from ResultList. The file shrinks to one head and one item, 294
  // + 56 = 350 bytes.
  ASSERT_TRUE(SaveResults(8));
  const auto b = ReadBytes(ResultsFolderPath() + "Res008.da5");
  EXPECT_EQ(b.size(), 294u + 56u);
  ASSERT_TRUE(LoadResults(8));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_TRUE(ResultCrcValid(ResultList->front().Object->Head, ResultList->front().Object->Items));
}

TEST(DataAxsResults, DeleteBeforeKeepsTheChosenDay) {
  FreshDataStore("deletebefore");
  // Day 45010 chosen: the caller passes the day before it.
  const double days[] = {45008.9, 45009.0, 45009.99, 45010.0, 45010.5, 45011.2};
  for (double d : days) ASSERT_TRUE(AppendResult(Head(12, 1, d, 1, 1), {Item(1, 1, "x")}));
  // A result of a freed owner goes as well.
  ASSERT_TRUE(LoadResults(12));
  (*ResultList)[5].Object->Head.UserId = 0;
  (*ResultList)[5].Object->Head.Crc = ResultCrc32((*ResultList)[5].Object->Head, (*ResultList)[5].Object->Items);
  ASSERT_TRUE(SaveResults(12));

  int deleted = -1;
  // A cutoff of 45009.5 removes every result on day 45009 or earlier, including 45009.99. The
  // freed-owner result dated 45011.2 is removed too, which makes four deletions.
  ASSERT_TRUE(DeleteResultsBefore(12, deleted, 45009.5));
  EXPECT_EQ(deleted, 4);
  ASSERT_TRUE(LoadResults(12));
  ASSERT_EQ(ResultList->size(), 2u);
  EXPECT_DOUBLE_EQ((*ResultList)[0].Object->Head.Date, 45010.0);
  EXPECT_DOUBLE_EQ((*ResultList)[1].Object->Head.Date, 45010.5);
  EXPECT_FALSE(DataFileExists(ResultsFolderPath() + "Res12.tmp"));
}

TEST(DataAxsResults, DeleteBeforeLosesNothingWhenTheDiskFailsHalfWay) {
  FreshDataStore("deletefail");
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(AppendResult(Head(13, 1, 45000 + i, 1, 1), {Item(1, 1, "x")}));
  const std::string path = ResultsFolderPath() + "Res013.da5";
  const auto before = ReadBytes(path);
  // Only writes to the temporary copy come up short. Writes to the real file are complete.
  SetDataWriteFault([](const std::string& p, size_t n) { return p.find(".tmp") != std::string::npos ? n / 2 : n; });
  int deleted = -1;
  TScriptedMessageBoxes boxes;
  // The rewrite fails before the results file is replaced. So deleted stays 0, the file keeps its
  // bytes, and no temporary file remains.
  EXPECT_FALSE(DeleteResultsBefore(13, deleted, 45002));
  SetDataWriteFault(nullptr);
  ASSERT_EQ(boxes.Shown.size(), 1u);  // the failure is reported
  EXPECT_TRUE(boxes.Shown[0].Caption.contains("13"));
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(DataFileExists(ResultsFolderPath() + "Res13.tmp"));
  // Nothing older than everything: no rewrite, nothing deleted.
  EXPECT_TRUE(DeleteResultsBefore(13, deleted, 44000));
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(DataAxsResults, AFailedDeletionNamesTheUserByNumber) {
  FreshDataStore("deletecaption");
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(AppendResult(Head(13, 1, 45000 + i, 1, 1), {Item(1, 1, "x")}));
  // The language file's text, and the built-in one.
  for (const char* text : {"Could not delete the results of user %d", ""}) {
    SCOPED_TRACE(text);
    // The empty string skips SetLanguageText, so the second pass uses the built-in text. Both
    // passes must give the same caption.
    if (*text) SetLanguageText(5042, text);
    SetDataWriteFault([](const std::string& p, size_t n) { return p.find(".tmp") != std::string::npos ? n / 2 : n; });
    int deleted = -1;
    TScriptedMessageBoxes boxes;
    EXPECT_FALSE(DeleteResultsBefore(13, deleted, 45002));
    SetDataWriteFault(nullptr);
    // The language text is cleared before the next pass, so that pass sees only the built-in text.
    ClearLanguageTexts();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "Could not delete the results of user 13");
  }
}

// A save or a deletion that gives up on a file another program holds says
// so (also where no language file was read), and the file stays as it was.
TEST(DataAxsResults, ASaveOrDeletionGivenUpOnAHeldFileSaysAnotherProgramHoldsIt) {
  const std::pair<const char*, bool (*)()> cases[] = {
      {"save", [] { return SaveResults(8); }},
      {"deletion", [] {
         int deleted = 0;
         return DeleteResultsBefore(8, deleted, 46000);
       }},
      {"append", [] { return AppendResult(Head(8, 1, 45100, 1, 1), {}); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    FreshDataStore("held");
    ClearLanguageTexts();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendResult(Head(8, 1, 45000 + i, 1, 1), {Item(1, 1, "x")}));
    ASSERT_TRUE(LoadResults(8));
    // Keeps one result in memory, so a save has to shorten the file.
    ResultList->resize(1);
    const std::string path = ResultsFolderPath() + "Res008.da5";
    const auto before = ReadBytes(path);
    // A no-op pause keeps the retries from waiting.
    SetDataFileRetryPause([](int) {});
    TScriptedMessageBoxes boxes;
    {
      // The file is held only while this block runs. It is released before the file is read back.
      TForkHolder other(path);
      ASSERT_TRUE(other.Held());
      // The scripted answer to the single box is Cancel. The operation gives up and returns false.
      boxes.Script({IDCANCEL});
      EXPECT_FALSE(run());
    }
    SetDataFileRetryPause(nullptr);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    // The caption and message are the same for the save, the deletion and the append. The texts
    // come from the built-in set because language texts were cleared.
    EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "Could not write the results file\r\n");
    EXPECT_EQ(boxes.Shown[0].Message.toStdString(),
              "The file is in use by another program. Try again?\n\r" + path);
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST(DataAxsResults, DeleteResultsFile) {
  FreshDataStore("deletefile");
  ASSERT_TRUE(AppendResult(Head(14, 1, 45000, 1, 1), {}));
  EXPECT_TRUE(DeleteResultsFile(14));
  EXPECT_FALSE(DataFileExists(ResultsFolderPath() + "Res014.da5"));
  // Deleting a file that no longer exists still returns true.
  EXPECT_TRUE(DeleteResultsFile(14));
}

TEST(DataAxsResults, ConversionToUtf8StopsAtADamagedResultAndKeepsTheBackup) {
  FreshDataStore("convert");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendResult(Head(15, 1, 45000 + i, 1, 1), {Item(1, 1, "x")}));
  const std::string path = ResultsFolderPath() + "Res015.da5";
  const std::string bak = ResultsFolderPath() + "Res015.bak";

  // Converting a sound file succeeds and leaves no .bak behind.
  EXPECT_TRUE(ResultsFileToUtf8(path));
  EXPECT_FALSE(DataFileExists(bak));

  auto b = ReadBytes(path);
  // The second result starts at 350 (one head plus one item). Its byte 100 lies in LessonName
  // (80..131).
  b[350 + 100] ^= 0x40;  // second result's head: its CRC fails now
  WriteBytes(path, b);
  EXPECT_FALSE(ResultsFileToUtf8(path));
  // After the failed conversion, the .bak holds the file as it was before the attempt, and the
  // file itself is unchanged.
  EXPECT_TRUE(DataFileExists(bak));
  EXPECT_EQ(ReadBytes(bak), b);
  EXPECT_EQ(ReadBytes(path), b);  // the rest keeps its bytes
}

TEST(DataAxsResults, ConversionToLegacyNeverMakesADamagedResultValid) {
  FreshDataStore("convertlegacy");
  // The damaged result lies between sound ones (a damaged last one would be
  // a torn tail, which no load takes).
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendResult(Head(16, 1, 45000 + i, 1, 1), {Item(1, 1, "x")}));
  const std::string path = ResultsFolderPath() + "Res016.da5";
  auto b = ReadBytes(path);
  // The second result's byte 60 lies in its Tutor text (28..79).
  b[350 + 60] ^= 0x01;  // damage the second result
  WriteBytes(path, b);
  // The conversion succeeds despite the damage and keeps a .bak. It leaves the damaged result's
  // CRC failing rather than computing a fresh one.
  EXPECT_TRUE(ResultsFileToLegacy(path));
  EXPECT_TRUE(DataFileExists(ResultsFolderPath() + "Res016.bak"));
  // The damaged result is followed by a sound one, so all three load.
  ASSERT_TRUE(LoadResults(16));
  ASSERT_EQ(ResultList->size(), 3u);
  EXPECT_TRUE(ResultCrcValid((*ResultList)[0].Object->Head, (*ResultList)[0].Object->Items));
  EXPECT_FALSE(ResultCrcValid((*ResultList)[1].Object->Head, (*ResultList)[1].Object->Items));
  EXPECT_TRUE(ResultCrcValid((*ResultList)[2].Object->Head, (*ResultList)[2].Object->Items));
}

// A store carried over from an earlier version keeps its texts in the legacy
// code page: results are written and read through it, and the whole-file
// conversion turns such a file into UTF-8 with fresh CRCs.
TEST(DataAxsResults, LegacyCodePageStore) {
  FreshDataStore("legacy");
  const auto savedCommon = CommonData;
  const auto savedSettings = ProgramSettingsRec;
  // A zero Utf8Texts makes results be written and read through the legacy code page.
  CommonData.Utf8Texts = 0;
  ProgramSettingsRec.Language.Assign("english");  // code page 1252
  ASSERT_TRUE(AppendResult(Head(17, 1, 45000, 1, 1, 0, 0, "Caf\u00E9"), {Item(1, 1, "\u00C5sa")}));
  const std::string path = ResultsFolderPath() + "Res017.da5";
  auto b = ReadBytes(path);
  // The file is one head and one item, 294 + 56 bytes.
  ASSERT_EQ(b.size(), 350u);
  // In the single-byte code page "Café" is 4 bytes long. Its fourth character, at 29 + 3 = 32, is
  // 0xE9, and the item name's first character at 299 is 0xC5.
  EXPECT_EQ(b[28], 4);
  EXPECT_EQ(b[32], 0xE9);
  EXPECT_EQ(b[299], 0xC5);
  EXPECT_EQ(Get32(b, 290), ZContinue(ZCrc(b.data(), 290), b.data() + 294, 56));
  ASSERT_TRUE(LoadResults(17));
  EXPECT_EQ(ResultList->front().Object->Head.Tutor.Str(), "Caf\u00E9");
  EXPECT_EQ(ResultList->front().Object->Items[0].Name.Str(), "\u00C5sa");

  // After conversion é takes two bytes in UTF-8, so the length becomes 5 and byte 32 holds 0xC3.
  // The CRC is recomputed over the new bytes.
  ASSERT_TRUE(ResultsFileToUtf8(path));
  // The flag is set here before loading, so the converted file is read as UTF-8.
  CommonData.Utf8Texts = 1;
  b = ReadBytes(path);
  EXPECT_EQ(b[28], 5);
  EXPECT_EQ(b[32], 0xC3);
  EXPECT_EQ(Get32(b, 290), ZContinue(ZCrc(b.data(), 290), b.data() + 294, 56));
  ASSERT_TRUE(LoadResults(17));
  EXPECT_EQ(ResultList->front().Object->Head.Tutor.Str(), "Caf\u00E9");
  EXPECT_FALSE(DataFileExists(ResultsFolderPath() + "Res017.bak"));

  // Converting back restores the single byte 0xE9, again with a fresh CRC.
  ASSERT_TRUE(ResultsFileToLegacy(path));
  b = ReadBytes(path);
  EXPECT_EQ(b[32], 0xE9);
  EXPECT_EQ(Get32(b, 290), ZContinue(ZCrc(b.data(), 290), b.data() + 294, 56));
  // The saved globals are restored so later tests see the default store settings.
  CommonData = savedCommon;
  ProgramSettingsRec = savedSettings;
}
