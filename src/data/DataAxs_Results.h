// SPDX-License-Identifier: GPL-3.0-or-later
// Results files: one file per user, "Data/Results/Res" + id + ".da5" below
// the data root, a plain sequence of results, each a TFileResultHeadV5
// followed by its ItemCount answer items. Also the loaded and filtered result
// lists, the sort key, the result CRC and the whole-file code-page conversion.
#pragma once

#include <functional>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/DataAxs_RecordIO.h"

#pragma pack(push, 1)
// Correct and asked count of one item (4 bytes, stored).
struct tChordResultItemV5 {
  uint16_t Correct = 0;
  uint16_t Asked = 0;
};

// Head of one stored result (294 bytes, stored).
struct TFileResultHeadV5 {
  uint16_t UserId = 0;
  uint16_t ExerciseId = 0;
  double Date = 0;                     // TDateTime of the result
  double Duration = 0;                 // TDateTime span of the practice
  double AnswerTime = 0;               // TDateTime span of answering
  tString51 Tutor;                     // tutor title, or the set-up caption in free practice
  tString51 LessonName;                // lesson name in tutor mode
  uint16_t LessonNumber = 0;           // 0 = free practice
  int16_t LessonQuestions = 0;         // questions the lesson asks, 0 in free practice
  tChordResultItemV5 Counts[38] = {};  // [0] totals, [1..37] built-in items
  uint16_t ItemCount = 0;              // answer items that follow
  uint32_t Crc = 0;                    // ResultCrc32 of the result as stored
};

// One answer item of a result (56 bytes, stored).
struct tChordResultNameItem {
  uint16_t Correct = 0;
  uint16_t Asked = 0;
  tString51 Name;
};
#pragma pack(pop)

static_assert(sizeof(tChordResultItemV5) == 4);
static_assert(sizeof(TFileResultHeadV5) == 294);
static_assert(sizeof(tChordResultNameItem) == 56);

inline constexpr size_t kResultHeadCrcBytes = 290;

// Storage shared by the results of one load (LoadResults): its objects and
// items lie one after another in a few large blocks instead of one heap
// allocation each, and the blocks go when nothing placed in them is left.
class TResultArena;
void* ResultArenaAllocate(TResultArena& arena, size_t bytes, size_t align);

// Allocator of loaded results: from an arena, which every allocation keeps
// alive (freeing one is a no-op), or, without one, from the heap. A copy of
// a container goes to the heap; a move takes the arena along.
template <class T>
struct TResultAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  TResultAllocator() = default;
  explicit TResultAllocator(std::shared_ptr<TResultArena> a) : arena(std::move(a)) {}
  template <class U>
  TResultAllocator(const TResultAllocator<U>& other) : arena(other.arena) {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t n) {
    if (!arena) return std::allocator<T>().allocate(n);
    return static_cast<T*>(ResultArenaAllocate(*arena, n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!arena) std::allocator<T>().deallocate(p, n);
  }
  TResultAllocator select_on_container_copy_construction() const { return {}; }
  template <class U>
  bool operator==(const TResultAllocator<U>& other) const {
    return arena == other.arena;
  }
  std::shared_ptr<TResultArena> arena;
};

// The answer items of a result.
using TResultItems = std::vector<tChordResultNameItem, TResultAllocator<tChordResultNameItem>>;

// One result in memory.
class TResultInfo {
 public:
  TFileResultHeadV5 Head;
  TResultItems Items;
  std::vector<int32_t> WindowData;  // filled and read only by the results window
  uint16_t Attempts = 1;            // attempts this entry of the filtered list stands for
  uint8_t State = 2;                // 2 = stored in the results file
};

// An entry of a result list: the sort key and the result.
using TResultEntry = TListEntry<TResultInfo>;
using TResultEntries = std::vector<TResultEntry>;

// The loaded results of one user (null until first loaded), its owner
// (-1 = none), the entries chosen by FilterResults (sharing the objects) and
// the results file of the last user named (relative to "Data/").
extern std::unique_ptr<TResultEntries> ResultList;
extern int ResultListOwner;
extern std::unique_ptr<TResultEntries> FilteredResults;
extern std::string ResultFileName;

// "Results/Res" + id (at least three digits) + ".da5".
std::string ResultFileNameOf(int userId);
// Sets ResultFileName for UserId (0: the selected user; empty when neither)
// and creates the results folder when missing. Returns the id used (0 = none).
int SetResultFileName(int userId);
// Full path of ResultFileName (empty when ResultFileName is empty).
std::string ResultFilePath();
// The heads of the results in the results file at path, in file order, as
// LoadResults keeps them (nothing after the last result whose check holds;
// texts converted to UTF-8 when convert is set). Touches none of the
// store's shared state, so a worker thread may call it. True when the file
// was read to its end (also when it does not exist); false when it could
// not be, or when an unfinished write's journal waits to be replayed.
bool ReadResultHeads(const std::string& path, bool convert, const std::function<void(const TFileResultHeadV5&)>& each);

// CRC of a result: the CRC-32 of the head's first 290 bytes, continued over
// the items' bytes without a further inversion.
uint32_t ResultCrc32(const TFileResultHeadV5& head, std::span<const tChordResultNameItem> items);
// Whether a result's stored Crc matches.
bool ResultCrcValid(const TFileResultHeadV5& head, std::span<const tChordResultNameItem> items);
// Whether a result was stored marked as failing its check: its Crc is the
// inverted ResultCrc32. Such a result is complete (no torn tail) and loads
// with state 0.
bool ResultMarkedDamaged(const TFileResultHeadV5& head, std::span<const tChordResultNameItem> items);

// Decimal Trunc(Date x 100,000) followed by the decimal exercise id. The
// number is 64-bit, so every date of the calendar has a key.
std::string ResultSortKey(int exerciseId, double date);
// Sorts a result list by its texts (stable: equal keys keep their order).
void SortResultEntries(TResultEntries& list);

// Correct of Asked in percent, rounded half up as the exercise shows its
// score (2 of 3: 67), so that a practice reads the same in the exercise, the
// results window, the export and the report. 0 when nothing was asked.
int RoundedPercent(int64_t correct, int64_t asked);
// Percent of a result: exercises 1, 2, 3, 7, 8, 12 RoundedPercent (100 when
// nothing was asked); the others store the percent as Correct.
uint8_t ResultPercent(int exerciseId, int correct, int asked);
// Answers a practice needs before it is stored: 1 in tutor mode, else 5.
int MinAnswersForResult(bool tutorMode);

// Appends one result to its owner's file (Head.UserId). Head.ItemCount is set
// to the number of items and Head.Crc computed. The result is written whole
// or not at all. Returns whether it was stored.
bool AppendResult(TFileResultHeadV5 head, std::vector<tChordResultNameItem> items);
// Loads a user's results into ResultList in file order (0: the selected user).
// Returns false when the file could not be opened.
bool LoadResults(int userId);
// Rewrites a user's results file with ResultList; the file ends up holding
// exactly what was written. The old file stays as it was on any failure
// (false); a new file in place that the disk did not confirm is saved (true,
// and said).
bool SaveResults(int userId);
// Fills FilteredResults with the entries of ResultList of one exercise.
void FilterResults(int exerciseId, bool bestOnly, bool tutorOnly, double from);
// Removes the results dated on Date's day or earlier (and those with UserId 0).
// The new file is written completely and flushed before it replaces the old
// one; on any failure the old file is untouched and the result is false.
// Once the new file is in place the results are deleted (true), also when
// the disk did not confirm it (which is said).
bool DeleteResultsBefore(int userId, int& deleted, double date);
// Adds results to a user's results file under one write lock, the way
// DeleteResultsBefore rewrites it: a result whose ResultSortKey is already in
// the file (or earlier among Results) is left out. Results come in the
// store's code page with their Crc set. The new file is written completely
// and flushed before it replaces the old one; on any failure the old file is
// untouched and the result is false. Added = the results written.
bool AddResultsToFile(int userId, const std::vector<TResultInfo>& results, int& added);
// Deletes a user's results file; true when it is gone or never was there.
bool DeleteResultsFile(int userId);

// Whole-file conversion of a results file's texts. The file is first copied
// to FileName with the extension ".bak"; that copy is removed only after a
// conversion that went through, and kept otherwise.
bool ResultsFileToLegacy(const std::string& fileName);
bool ResultsFileToUtf8(const std::string& fileName);

// Code-page converters of the result records (in place).
void ResultHeadToUtf8(TFileResultHeadV5& head);
void ResultHeadToLegacy(TFileResultHeadV5& head);
void ResultItemsToUtf8(std::span<tChordResultNameItem> items);
void ResultItemsToLegacy(std::span<tChordResultNameItem> items);

// Interface to the user lists: the id of the selected user (0 = none).
int SelectedUserId();
