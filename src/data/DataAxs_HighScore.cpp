// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_HighScore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/DataAxs_Class.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/MacPlatform.h"

std::unique_ptr<std::vector<std::shared_ptr<tHighScoreListObject>>> HighscoreList;

namespace {
constexpr size_t kHeaderSize = sizeof(tFileHighScoreHeader);
constexpr size_t kEntrySize = sizeof(tFileHighScoreItem);
constexpr size_t kHeaderCrcBytes = 96;
constexpr size_t kEntryCrcBytes = 68;

TTutorHeaderReader g_tutorReader;

// The lessons [first, end) of exercise Ex, held inside 0..LessonCount.
std::pair<int, int> LessonRange(const tFileHighScoreHeader& h, int ex) {
  const int count = h.LessonCount;
  const int first = std::clamp<int>(h.FirstLessons[ex - 1], 0, count);
  const int end = std::clamp<int>(h.FirstLessons[ex], first, count);
  return {first, end};
}

void ShowSaveError(int n) { ReportDataError("Error saving highscore (" + std::to_string(n) + ")", ""); }

// An entry cut short by an interrupted save ends the file: no entry could
// follow it. Its bytes are added to "<file>.torn" (flushed) before they are
// cut, and the cut is reported (once: the bytes are gone from the file).
bool CutIncompleteEntry(TDataFile& file, const std::vector<uint8_t>& bytes, size_t end) {
  const std::string torn = file.Path() + ".torn";
  TDataFile copy;
  if (!copy.OpenForWriting(torn, "Error saving highscore (4)")) return false;
  const int64_t at = copy.Size();
  if (at < 0 || !copy.WriteAt(at, bytes.data() + end, bytes.size() - end) || !copy.Sync()) return false;
  copy.Close();
  if (!file.Truncate(int64_t(end)) || !file.Sync()) return false;
  ReportDataError(DataLanguageText(5924, "The high-score file ended in an incomplete entry"),
                  file.Path() + "\r\n" +
                      DataLanguageText(5925, "An interrupted save left it. Every complete entry is kept; the "
                                             "incomplete bytes are kept in this file:") +
                      "\r\n" + torn);
  return true;
}
}  // namespace

std::string HighscoreFileName(const std::string& tutorFile) {
  std::string name = tutorFile;
  const std::string tag = "$$COMMON$$";
  const auto p = name.find(tag);
  if (p != std::string::npos) {
    const size_t rest = std::min(name.size(), p + tag.size() + 1);
    name = CommonFolderPath() + name.substr(rest);
  }
  if (name.size() >= 4) name.resize(name.size() - 4);
  return name + ".HiS";
}

uint32_t HighscoreHeaderCrc(const tFileHighScoreHeader& header) { return RecordCrc32(&header, kHeaderCrcBytes); }

uint32_t HighscoreEntryCrc(const tFileHighScoreItem& entry, const uint8_t* points, size_t count) {
  if (count == 0) return RecordCrc32(&entry, kEntryCrcBytes);
  return ChainedRecordCrc32(&entry, kEntryCrcBytes, points, count);
}

void HighscoreHeaderToUtf8(tFileHighScoreHeader& header) { TextToUtf8(header.TutorTitle); }
void HighscoreHeaderToLegacy(tFileHighScoreHeader& header) { TextToLegacy(header.TutorTitle); }
void HighscoreItemToUtf8(tFileHighScoreItem& item) { TextsToUtf8(item.UserName, item.ClassName); }
void HighscoreItemToLegacy(tFileHighScoreItem& item) { TextsToLegacy(item.UserName, item.ClassName); }

void SetTutorHeaderReader(TTutorHeaderReader reader) { g_tutorReader = std::move(reader); }

bool AddHighscoreEntry(const std::string& tutorFile, const TFileResultHeadV5& head,
                       const std::vector<tChordResultNameItem>& items, int weight) {
  if (!CurrentUser) return false;
  const auto& total = head.Counts[0];
  int percent = total.Asked == 0 ? 0 : ResultPercent(head.ExerciseId, total.Correct, total.Asked);
  percent = std::clamp(percent, 0, 100);
  // A lesson left before its end scores over all of its questions: those
  // not asked earn nothing.
  if (head.LessonQuestions > int(total.Asked)) percent = percent * int(total.Asked) / head.LessonQuestions;
  const int points = percent == 0 ? 0 : percent * std::clamp(weight, 0, 255) / 100;
  return SaveHighscore(tutorFile, CurrentUser->User, head.ExerciseId, points, head.LessonNumber);
}

bool SaveHighscore(const std::string& tutorFile, const TFileUserV5& user, int exerciseId, int points,
                   int lessonNumber) {
  TDataFile file;
  if (!file.OpenForWriting(HighscoreFileName(tutorFile), "Error saving highscore (1)")) return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;

  tFileHighScoreHeader header;
  const bool headerSound =
      bytes.size() >= kHeaderSize && (std::memcpy(&header, bytes.data(), kHeaderSize), HighscoreHeaderCrc(header) == header.Crc);
  if (!headerSound) {
    std::string title;
    tFirstLessonIndexes first{};
    if (!g_tutorReader || !g_tutorReader(tutorFile, title, first) || first[12] < 0) {
      ShowSaveError(2);
      return false;
    }
    header = tFileHighScoreHeader();
    std::memcpy(header.FirstLessons, first.data(), sizeof header.FirstLessons);  // the field is packed
    header.LessonCount = static_cast<uint16_t>(first[12]);
    header.TutorTitle.Assign(title);
    if (!DataTextsAreUtf8()) HighscoreHeaderToLegacy(header);
    header.Crc = HighscoreHeaderCrc(header);
    if (!file.WriteAt(0, &header, kHeaderSize)) return false;
    if (bytes.size() < kHeaderSize) bytes.resize(kHeaderSize);
    std::memcpy(bytes.data(), &header, kHeaderSize);
  }

  // The point byte of the lesson must lie inside its exercise's lessons.
  if (exerciseId < 1 || exerciseId > 12 || lessonNumber < 1) {
    ShowSaveError(3);
    return false;
  }
  const auto [first, end] = LessonRange(header, exerciseId);
  const int index = first + lessonNumber - 1;
  if (index >= end) {
    ShowSaveError(3);
    return false;
  }

  const size_t count = header.LessonCount;
  const size_t stride = kEntrySize + count;
  int64_t at = -1, damagedAt = -1;
  size_t pos = kHeaderSize;
  tFileHighScoreItem entry;
  std::vector<uint8_t> pointBytes(count);
  for (; pos + stride <= bytes.size(); pos += stride) {
    std::memcpy(&entry, bytes.data() + pos, kEntrySize);
    if (entry.UserId != user.UserId) continue;
    if (HighscoreEntryCrc(entry, bytes.data() + pos + kEntrySize, count) == entry.Crc) {
      at = int64_t(pos);
      std::memcpy(pointBytes.data(), bytes.data() + pos + kEntrySize, count);
      break;
    }
    if (damagedAt < 0) damagedAt = int64_t(pos);
  }
  const size_t wholeEnd = kHeaderSize + (bytes.size() - kHeaderSize) / stride * stride;
  if (wholeEnd < bytes.size() && !CutIncompleteEntry(file, bytes, wholeEnd)) {
    ShowSaveError(4);
    return false;
  }
  if (at < 0) {
    // A new entry, or a fresh one in place of this user's damaged entry.
    at = damagedAt >= 0 ? damagedAt : int64_t(pos);
    entry = tFileHighScoreItem();
    entry.UserId = user.UserId;
    entry.UserName.Assign(UserDisplayName(user.FullName.Str()));
    entry.ClassName.Assign(ClassName(user.ClassId));
    if (!DataTextsAreUtf8()) HighscoreItemToLegacy(entry);
    std::fill(pointBytes.begin(), pointBytes.end(), 0);
  }
  const uint8_t p = static_cast<uint8_t>(std::clamp(points, 0, 255));
  if (pointBytes[size_t(index)] < p) pointBytes[size_t(index)] = p;
  entry.Crc = HighscoreEntryCrc(entry, pointBytes.data(), count);

  std::vector<uint8_t> out(stride);
  std::memcpy(out.data(), &entry, kEntrySize);
  std::memcpy(out.data() + kEntrySize, pointBytes.data(), count);
  return file.WriteAt(at, out.data(), out.size()) && file.Sync();
}

bool LoadHighscoreList(const std::string& fileName, std::string& title) {
  if (!HighscoreList) HighscoreList = std::make_unique<std::vector<std::shared_ptr<tHighScoreListObject>>>();
  if (!DataFileExists(fileName)) return false;
  TDataFile file;
  std::vector<uint8_t> bytes;
  if (!file.OpenForReading(fileName) || !file.ReadAll(bytes)) return false;
  auto& list = *HighscoreList;
  if (bytes.size() < kHeaderSize) {
    list.clear();
    return false;
  }
  tFileHighScoreHeader header;
  std::memcpy(&header, bytes.data(), kHeaderSize);
  const bool convert = !DataTextsAreUtf8();
  if (convert) HighscoreHeaderToUtf8(header);
  title = header.TutorTitle.Str();

  const size_t count = header.LessonCount;
  const size_t stride = kEntrySize + count;
  size_t n = 0;
  tFileHighScoreItem entry;
  for (size_t pos = kHeaderSize; pos + stride <= bytes.size(); pos += stride) {
    std::memcpy(&entry, bytes.data() + pos, kEntrySize);
    const uint8_t* points = bytes.data() + pos + kEntrySize;
    if (HighscoreEntryCrc(entry, points, count) != entry.Crc) continue;
    if (convert) HighscoreItemToUtf8(entry);
    if (n == list.size()) list.push_back(std::make_shared<tHighScoreListObject>());
    auto& item = list[n++]->Item;
    item = tHighScoreListItem();
    item.UserId = entry.UserId;
    item.UserName = entry.UserName.Str();
    item.ClassName = entry.ClassName.Str();
    for (int e = 1; e <= 12; ++e) {
      const auto [first, end] = LessonRange(header, e);
      for (int l = first; l < end; ++l) item.Totals[e] += points[l];
      item.Totals[0] += item.Totals[e];
    }
  }
  list.resize(n);
  return true;
}

namespace {
// Slots 1 to 13 of the first-lesson indexes place every lesson; the further
// slots are never read.
bool SameLessonLayout(const tFirstLessonIndexes& a, const tFirstLessonIndexes& b) {
  return std::equal(a.begin(), a.begin() + 13, b.begin());
}

// The first of "<file>.old", "<file>.old2", ... that is free; empty when none is.
std::string FreeAsideName(const std::string& name) {
  std::string aside = name + ".old";
  for (int n = 2; ::access(aside.c_str(), F_OK) == 0 || errno != ENOENT; ++n) {
    if (n > 999) return std::string();
    aside = name + ".old" + std::to_string(n);
  }
  return aside;
}

// Where the sticky shared folder keeps another account's file in its place:
// its bytes are copied to the aside name, then the file is emptied, both
// while it is held (a kill in between leaves the file and a copy of it).
bool CopyAsideAndEmpty(const std::string& name, const std::string& aside) {
  TDataFile held;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!held.OpenForWriting(name, "Error saving highscore (1)") || !held.ReadAll(bytes)) return false;
  if (!ReplaceFileContents(aside, aside + ".tmp", bytes, error)) return false;
  return held.Truncate(0) && held.Sync();
}

// Renames a high-score file of another lesson layout to the first free aside
// name and says so once (the file is gone from its place afterwards).
void SetHighscoreFileAside(const std::string& name) {
  const std::string aside = FreeAsideName(name);
  if (aside.empty()) return;
  const std::string caption =
      DataLanguageText(5920, "The lessons of this tutor have changed: its old high scores were set aside");
  if (!CheckedRename(name, aside) && !((errno == EPERM || errno == EACCES) && CopyAsideAndEmpty(name, aside))) {
    ReportDataError(caption, DataLanguageText(5923, "The old high-score file could not be renamed and stays as it is.") +
                                 "\r\n" + MacErrorText(MacResultOfErrno(errno)) + "\r\n" + name);
    return;
  }
  SyncFolderOf(aside);
  ReportDataError(caption, DataLanguageText(5921, "The old high-score file was kept under this name:") + "\r\n" + aside);
}

// A header whose own CRC fails says nothing about the tutor: it is rebuilt
// from the tutor, and every entry whose own CRC holds under that layout is
// kept. The file holds the scores of every user of the computer.
bool RebuildHighscoreHeader(const std::string& tutorFile, const std::string& name,
                            const tFirstLessonIndexes& firstLessons) {
  // Held while it is replaced, and read again here: a score another
  // program saves meanwhile waits for the new file instead of being lost
  // with the old one.
  TDataFile held;
  std::vector<uint8_t> bytes;
  if (!held.OpenForWriting(name, "Error saving highscore (1)") || !held.ReadAll(bytes)) return false;
  if (bytes.size() >= kHeaderSize) {
    tFileHighScoreHeader now;
    std::memcpy(&now, bytes.data(), kHeaderSize);
    if (HighscoreHeaderCrc(now) == now.Crc) {  // repaired by another program meanwhile
      tFirstLessonIndexes stored;
      std::memcpy(stored.data(), now.FirstLessons, sizeof now.FirstLessons);  // the field is packed
      return SameLessonLayout(stored, firstLessons);
    }
  }
  tFileHighScoreHeader header;
  std::string title;
  tFirstLessonIndexes readFirst{};
  if (g_tutorReader && g_tutorReader(tutorFile, title, readFirst)) header.TutorTitle.Assign(title);
  std::memcpy(header.FirstLessons, firstLessons.data(), sizeof header.FirstLessons);  // the field is packed
  header.LessonCount = static_cast<uint16_t>(std::max<int>(firstLessons[12], 0));
  if (!DataTextsAreUtf8()) HighscoreHeaderToLegacy(header);
  header.Crc = HighscoreHeaderCrc(header);

  const size_t count = header.LessonCount;
  const size_t stride = kEntrySize + count;
  std::vector<uint8_t> out(kHeaderSize);
  std::memcpy(out.data(), &header, kHeaderSize);
  int kept = 0, dropped = 0;
  tFileHighScoreItem entry;
  size_t pos = kHeaderSize;
  for (; pos + stride <= bytes.size(); pos += stride) {
    std::memcpy(&entry, bytes.data() + pos, kEntrySize);
    if (HighscoreEntryCrc(entry, bytes.data() + pos + kEntrySize, count) == entry.Crc) {
      out.insert(out.end(), bytes.begin() + long(pos), bytes.begin() + long(pos + stride));
      ++kept;
    } else {
      ++dropped;
    }
  }
  if (pos < bytes.size()) ++dropped;  // a partial entry at the end

  std::string error;
  // What is dropped is kept whole beside the file first.
  const std::string copy = dropped > 0 ? FreeAsideName(name) : std::string();
  if (dropped > 0 && (copy.empty() || !ReplaceFileContents(copy, copy + ".tmp", bytes, error))) {
    ReportDataError("The high-score file could not be repaired", error.empty() ? name : error);
    return false;
  }
  if (!ReplaceFileContents(name, name + ".tmp", out, error)) {
    ReportDataError("The high-score file could not be repaired", error);
    return false;
  }
  ReportDataError("The high-score file was damaged and has been repaired",
                  name + "\r\nIts header was rebuilt from the tutor; " + std::to_string(kept) +
                      " intact entries were kept and " + std::to_string(dropped) +
                      " damaged entries were dropped." + (copy.empty() ? "" : "\r\n" + copy));
  return true;
}
}  // namespace

namespace {
// The high scores set aside when the tutor's lessons changed come back
// when the tutor's lessons are as they were again (a tutor whose lesson
// table was damaged and then put back whole): the first file set aside
// with a sound header of this layout takes the free place again, said
// once. True when one came back.
bool TakeBackSetAsideHighscores(const std::string& name, const tFirstLessonIndexes& firstLessons) {
  for (int n = 1; n <= 999; ++n) {
    const std::string aside = name + ".old" + (n == 1 ? std::string() : std::to_string(n));
    if (!DataFileExists(aside)) continue;
    std::vector<uint8_t> bytes;
    {
      TDataFile file;
      if (!file.OpenForReading(aside) || !file.ReadAll(bytes)) continue;
    }
    if (bytes.size() < kHeaderSize) continue;
    tFileHighScoreHeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    if (HighscoreHeaderCrc(header) != header.Crc) continue;
    tFirstLessonIndexes stored;
    std::memcpy(stored.data(), header.FirstLessons, sizeof header.FirstLessons);  // the field is packed
    if (!SameLessonLayout(stored, firstLessons)) continue;
    // Never over a file another program has just made in the free place.
    if (DataFileExists(name)) return false;
    if (!CheckedRename(aside, name)) return DataFileExists(name);  // taken back by another program meanwhile
    SyncFolderOf(name);
    ReportDataError(DataLanguageText(5976, "The high scores of this tutor were taken back"),
                    DataLanguageText(5977, "The tutor's lessons are as they were when these high scores were set "
                                           "aside. The file kept aside is in its place again:") +
                        "\r\n" + aside + "\r\n" + name);
    return true;
  }
  return false;
}
}  // namespace

bool ReadHighscoreHeader(const std::string& tutorFile, const tFirstLessonIndexes& firstLessons) {
  const std::string name = HighscoreFileName(tutorFile);
  if (!DataFileExists(name)) return TakeBackSetAsideHighscores(name, firstLessons);
  std::vector<uint8_t> bytes;
  {
    TDataFile file;
    if (!file.OpenForReading(name) || !file.ReadAll(bytes)) return false;  // unreadable now: keep it
  }
  // Too short for a header, or a damaged header without entries: nothing is
  // lost when the next saved score writes a new header over it.
  if (bytes.size() <= kHeaderSize) return false;
  tFileHighScoreHeader header;
  std::memcpy(&header, bytes.data(), kHeaderSize);
  if (HighscoreHeaderCrc(header) != header.Crc) return RebuildHighscoreHeader(tutorFile, name, firstLessons);
  tFirstLessonIndexes stored;
  std::memcpy(stored.data(), header.FirstLessons, sizeof header.FirstLessons);  // the field is packed
  if (SameLessonLayout(stored, firstLessons)) return true;
  // The tutor's lessons really changed: the old points fit them no more, but
  // they are the pupils' work. The file is kept aside under a new name; the
  // scores of these lessons may have been kept aside before.
  SetHighscoreFileAside(name);
  return !DataFileExists(name) && TakeBackSetAsideHighscores(name, firstLessons);
}
