// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_Results.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/ExerciseTraits.h"
#include "data/MacPlatform.h"
#include "data/NonCopyable.h"
#include "data/TextRoutines.h"

std::unique_ptr<TResultEntries> ResultList;
int ResultListOwner = -1;
std::unique_ptr<TResultEntries> FilteredResults;
std::string ResultFileName = "Results/User001.da5";

namespace {
constexpr size_t kHeadSize = sizeof(TFileResultHeadV5);
constexpr size_t kItemSize = sizeof(tChordResultNameItem);

std::string ResultsWriteContext() { return DataLanguageText(5027, "Could not write the results file"); }

// The language text numbers the user with "%d".
std::string DeleteContext(int userId) {
  constexpr const char* kEnglish = "Could not delete the results of user %d";
  bool ok = false;
  QString text = FormatChecked(QString::fromStdString(DataLanguageText(5042, kEnglish)), {userId}, &ok);
  if (!ok) text = FormatChecked(QString::fromUtf8(kEnglish), {userId});
  return text.toStdString();
}

// One result as it lies in a file.
struct TStoredResult {
  TFileResultHeadV5 Head;
  std::vector<tChordResultNameItem> Items;
  size_t Offset = 0;  // of the head
  size_t Size = 0;    // head and items
};

// The stored size of the result whose head starts at P.
size_t StoredResultSize(const uint8_t* p) {
  uint16_t itemCount;
  std::memcpy(&itemCount, p + offsetof(TFileResultHeadV5, ItemCount), sizeof itemCount);
  return kHeadSize + size_t(itemCount) * kItemSize;
}

// Hands the complete results among the first Have bytes of Buf to
// Each(start, size, end) in order (end: the offset after the result);
// returns the bytes they take.
template <typename F>
size_t ForEachWholeResult(const uint8_t* buf, size_t have, F&& each) {
  size_t pos = 0;
  while (have - pos >= kHeadSize) {
    const size_t size = StoredResultSize(buf + pos);
    if (have - pos < size) break;
    each(buf + pos, size, pos + size);
    pos += size;
  }
  return pos;
}

// Walks the complete results of a file image. Returns the offset where an
// incomplete result begins (the size of the image when there is none).
template <typename F>
size_t ForEachStoredResult(const std::vector<uint8_t>& bytes, F&& visit) {
  TStoredResult r;
  return ForEachWholeResult(bytes.data(), bytes.size(), [&](const uint8_t* p, size_t size, size_t end) {
    std::memcpy(&r.Head, p, kHeadSize);
    r.Items.resize(r.Head.ItemCount);
    if (size > kHeadSize) std::memcpy(r.Items.data(), p + kHeadSize, size - kHeadSize);
    r.Offset = end - size;
    r.Size = size;
    visit(r);
  });
}

void AppendStored(std::vector<uint8_t>& out, const TFileResultHeadV5& head,
                  std::span<const tChordResultNameItem> items) {
  const auto* h = reinterpret_cast<const uint8_t*>(&head);
  out.insert(out.end(), h, h + kHeadSize);
  if (!items.empty()) {
    const auto* i = reinterpret_cast<const uint8_t*>(items.data());
    out.insert(out.end(), i, i + items.size() * kItemSize);
  }
}

bool SameText(const tString51& a, const tString51& b) { return a.Str() == b.Str(); }

// End of the last complete result whose CRC holds (or that was stored
// marked as failing its check): appends go there, and whatever lies behind
// it was left by an interrupted write.
size_t SoundEnd(const std::vector<uint8_t>& bytes) {
  size_t good = 0;
  ForEachStoredResult(bytes, [&](const TStoredResult& r) {
    if (ResultCrcValid(r.Head, r.Items) || ResultMarkedDamaged(r.Head, r.Items)) good = r.Offset + r.Size;
  });
  return good;
}

// A user's results file held for writing while it is replaced (other
// writers are kept out until File closes), read whole.
struct TResultsRewrite {
  int Owner = 0;
  std::string Path;
  TDataFile File;
  std::vector<uint8_t> Bytes;

  // False when the user has no results file name, or after a report.
  bool Open(int userId) {
    Owner = SetResultFileName(userId);
    if (Owner == 0) return false;
    Path = ResultFilePath();
    if (!File.OpenForWriting(Path, ResultsWriteContext())) return false;
    if (!File.ReadAll(Bytes)) {
      ReportDataError(ResultsWriteContext(), Path);
      return false;
    }
    return true;
  }
};

std::string TornCopyPath(const std::string& path) { return path + ".torn"; }

std::string TornTailText(const std::string& path, size_t bytes) {
  return path + "\r\nThe file ended in an incomplete result (" + std::to_string(bytes) +
         " bytes), left by an interrupted save. Every complete result is kept; the incomplete bytes are kept in " +
         TornCopyPath(path) + ".";
}

// The stored CRC of the result at p (of size bytes) against its bytes:
// 1 it holds, -1 the result was stored marked as failing its check (its CRC
// inverted), 0 neither.
int StoredResultCheck(const uint8_t* p, size_t size) {
  uint32_t stored;
  std::memcpy(&stored, p + offsetof(TFileResultHeadV5, Crc), sizeof stored);
  const uint32_t crc = size == kHeadSize ? RecordCrc32(p, kResultHeadCrcBytes)
                                         : ChainedRecordCrc32(p, kResultHeadCrcBytes, p + kHeadSize, size - kHeadSize);
  return crc == stored ? 1 : ~crc == stored ? -1 : 0;
}

// The results a list was loaded with (CRC and date), so that a rewrite keeps
// the results other programs appended since; sorted.
using TResultKey = std::pair<uint32_t, uint64_t>;
std::vector<TResultKey> g_loadedKeys;
std::string g_loadedPath;

TResultKey LoadedKeyOf(const TFileResultHeadV5& head) {
  uint64_t date;
  std::memcpy(&date, reinterpret_cast<const uint8_t*>(&head) + offsetof(TFileResultHeadV5, Date), 8);
  const uint32_t crc = head.Crc;  // a copy: the record is packed
  return {crc, date};
}

// Each torn tail is reported once in a run, however often the file is read.
bool FirstReportOf(const std::string& path, size_t end, size_t size) {
  static std::set<std::string> reported;
  return reported.insert(path + ":" + std::to_string(end) + ":" + std::to_string(size)).second;
}

// Adds the bytes behind End to the copy beside the file, flushed, before
// they are cut. False (reported) when the copy could not be made.
bool KeepTornTail(const std::string& path, const std::vector<uint8_t>& bytes, size_t end) {
  TDataFile copy;
  if (!copy.OpenForWriting(TornCopyPath(path), ResultsWriteContext())) return false;
  const int64_t at = copy.Size();
  if (at < 0 || !copy.WriteAt(at, bytes.data() + end, bytes.size() - end) || !copy.Sync()) {
    ReportDataError(ResultsWriteContext(), TornCopyPath(path));
    return false;
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------

// The blocks come from MapFreshStorage (huge pages where the system grants
// them): a fault for each 4 KB page of heap costs microseconds under some
// virtual machines, which a cold load of a large file feels. Allocations
// after the load (an item list assigned into a loaded result) come from
// here too, from any thread.
class TResultArena : private TNonCopyable {
 public:
  explicit TResultArena(size_t expected) { AddBlock(std::max(expected, size_t(4096))); }
  ~TResultArena() {
    for (const auto& b : blocks_) ::munmap(b.first, b.second);
  }
  // Gives the unused whole pages of the last block back to the system (they
  // come back, cleared, if used after all).
  void Trim() {
    std::lock_guard<std::mutex> lock(mutex_);
    const uintptr_t from = (reinterpret_cast<uintptr_t>(next_) + 4095) / 4096 * 4096;
    const uintptr_t to = reinterpret_cast<uintptr_t>(next_) + left_;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }

  void* Allocate(size_t bytes, size_t align) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t pad = Pad(align);
    if (pad + bytes > left_) {
      // Each new block as large as all before, up to 32 MB.
      AddBlock(std::max(bytes + align, std::min(mapped_, size_t(32) << 20)));
      pad = Pad(align);
    }
    void* p = next_ + pad;
    next_ += pad + bytes;
    left_ -= pad + bytes;
    return p;
  }

 private:
  size_t Pad(size_t align) const { return (align - reinterpret_cast<uintptr_t>(next_) % align) % align; }
  void AddBlock(size_t bytes) {
    void* p = MapFreshStorage(bytes);
    if (!p) throw std::bad_alloc();
    blocks_.emplace_back(p, bytes);
    mapped_ += bytes;
    next_ = static_cast<uint8_t*>(p);
    left_ = bytes;
  }
  std::mutex mutex_;
  std::vector<std::pair<void*, size_t>> blocks_;
  size_t mapped_ = 0;
  uint8_t* next_ = nullptr;
  size_t left_ = 0;
};

void* ResultArenaAllocate(TResultArena& arena, size_t bytes, size_t align) { return arena.Allocate(bytes, align); }

std::string ResultFileNameOf(int userId) {
  std::string digits = std::to_string(userId);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Results/Res" + digits + ".da5";
}

int SetResultFileName(int userId) {
  if (userId == 0) userId = SelectedUserId();
  if (userId <= 0) {
    ResultFileName.clear();
    return 0;
  }
  ResultFileName = ResultFileNameOf(userId);
  MacForceDirectories(ResultsFolderPath());
  return userId;
}

std::string ResultFilePath() { return ResultFileName.empty() ? std::string() : DataFolderPath() + ResultFileName; }

uint32_t ResultCrc32(const TFileResultHeadV5& head, std::span<const tChordResultNameItem> items) {
  const size_t count = std::min<size_t>(head.ItemCount, items.size());
  if (count == 0) return RecordCrc32(&head, kResultHeadCrcBytes);
  return ChainedRecordCrc32(&head, kResultHeadCrcBytes, items.data(), count * kItemSize);
}

bool ResultCrcValid(const TFileResultHeadV5& head, std::span<const tChordResultNameItem> items) {
  return items.size() >= head.ItemCount && ResultCrc32(head, items) == head.Crc;
}

bool ResultMarkedDamaged(const TFileResultHeadV5& head, std::span<const tChordResultNameItem> items) {
  return items.size() >= head.ItemCount && ~ResultCrc32(head, items) == head.Crc;
}

std::string ResultSortKey(int exerciseId, double date) {
  const double scaled = std::trunc(date * 100000.0);
  // Dates far outside the calendar are held at the ends of the 64-bit range.
  int64_t number;
  if (!(scaled == scaled))
    number = 0;
  else if (scaled >= 9.2e18)
    number = INT64_MAX;
  else if (scaled <= -9.2e18)
    number = INT64_MIN;
  else
    number = static_cast<int64_t>(scaled);
  return std::to_string(number) + std::to_string(exerciseId);
}

void SortResultEntries(TResultEntries& list) {
  const auto less = [](const TResultEntry& a, const TResultEntry& b) { return a.Text < b.Text; };
  // Results are appended as they are made, so a loaded list is mostly in
  // order already: one look instead of a merge sort with its copy.
  if (std::is_sorted(list.begin(), list.end(), less)) return;
  std::stable_sort(list.begin(), list.end(), less);
}

uint8_t ResultPercent(int exerciseId, int correct, int asked) {
  if (!ExTraits(exerciseId).ScoresCorrectAnswers) return static_cast<uint8_t>(std::clamp(correct, 0, 255));
  if (asked == 0) return 100;
  return static_cast<uint8_t>(std::clamp(RoundedPercent(correct, asked), 0, 255));
}

int RoundedPercent(int64_t correct, int64_t asked) {
  if (asked <= 0) return 0;
  return static_cast<int>((correct * 100 + asked / 2) / asked);
}

int MinAnswersForResult(bool tutorMode) { return tutorMode ? 1 : 5; }

// ---------------------------------------------------------------------------
// Code pages

void ResultHeadToUtf8(TFileResultHeadV5& head) { TextsToUtf8(head.Tutor, head.LessonName); }

void ResultHeadToLegacy(TFileResultHeadV5& head) { TextsToLegacy(head.Tutor, head.LessonName); }

void ResultItemsToUtf8(std::span<tChordResultNameItem> items) {
  for (auto& i : items) TextToUtf8(i.Name);
}

void ResultItemsToLegacy(std::span<tChordResultNameItem> items) {
  for (auto& i : items) TextToLegacy(i.Name);
}

// ---------------------------------------------------------------------------
// Appending, loading, saving

namespace {
// The results file as this program's last append left it. While the file is
// still exactly that (same file, size and change time: nobody else wrote to
// it), it ends with a whole result, and the next append need not read it.
struct TFileState {
  std::string Path;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = -1;
  timespec Changed{};
};
TFileState g_lastAppend;

bool StateOf(const std::string& path, TFileState& state) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  state = {path, st.st_dev, st.st_ino, st.st_size, st.st_ctim};
  return true;
}

bool SameState(const TFileState& a, const TFileState& b) {
  return a.Path == b.Path && a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
         a.Changed.tv_sec == b.Changed.tv_sec && a.Changed.tv_nsec == b.Changed.tv_nsec;
}
}  // namespace

bool AppendResult(TFileResultHeadV5 head, std::vector<tChordResultNameItem> items) {
  if (SetResultFileName(head.UserId) == 0 || head.UserId == 0) return false;
  if (items.size() > 0xFFFF) items.resize(0xFFFF);
  head.ItemCount = static_cast<uint16_t>(items.size());
  if (!DataTextsAreUtf8()) {
    ResultHeadToLegacy(head);
    ResultItemsToLegacy(items);
  }
  head.Crc = ResultCrc32(head, items);
  std::vector<uint8_t> bytes;
  bytes.reserve(kHeadSize + items.size() * kItemSize);
  AppendStored(bytes, head, items);

  const std::string path = ResultFilePath();
  TDataFile file;  // held for writing from here to the end: one writer at a time
  if (!file.OpenForWriting(path, ResultsWriteContext())) return false;
  size_t end = 0;
  TFileState now;
  if (StateOf(path, now) && SameState(now, g_lastAppend)) {
    end = size_t(now.Size);
  } else {
    std::vector<uint8_t> old;
    if (!file.ReadAll(old)) {
      ReportDataError(ResultsWriteContext(), path);
      return false;
    }
    // Never write behind an incomplete result: later results would follow it
    // and could not be read. The cut bytes are kept beside the file first.
    end = SoundEnd(old);
    if (end < old.size()) {
      if (!KeepTornTail(path, old, end) || !file.Truncate(int64_t(end))) return false;
      if (FirstReportOf(path, end, old.size()))
        ReportDataError(DataLanguageText(5945, "The results file ended in an incomplete result and was mended"),
                        TornTailText(path, old.size() - end));
    }
  }
  g_lastAppend = {};
  const bool written = file.WriteAt(int64_t(end), bytes.data(), bytes.size());
  if (!written || !file.Sync()) {
    // Not stored: nothing of it may stay behind.
    if (!file.Truncate(int64_t(end))) {
      if (written) {
        // It stays, whole: stored, as the next start finds it.
        ReportDataError(DataLanguageText(5941, "The change was saved, but the disk did not confirm it"),
                        path + "\r\n" +
                            DataLanguageText(5928, "The result is in the file whole, but the disk did not confirm "
                                                   "it; it may be lost if the computer stops now."));
        return true;
      }
      ReportDataError(ResultsWriteContext(), path +
                                                 "\r\nA result that could not be stored is still partly in the file; "
                                                 "it will be cut before the next result is stored.");
    }
    return false;
  }
  StateOf(path, g_lastAppend);  // read while the file is still ours alone
  return true;
}

namespace {
// One reading of a results file: every complete result in file order, with
// the end of each; Sound is the end of the last one whose CRC holds or that
// was stored marked (what lies behind it was left by an interrupted save).
struct TLoadPass {
  TResultEntries Loaded;
  std::vector<TResultKey> Keys;
  std::vector<size_t> Ends;
  size_t Sound = 0;
  size_t Size = 0;
};

// Reads the file front to back through a window of 256 KB (grown for a
// result larger than that), each result copied once from the window into
// its object in the arena; the file's bytes are never held whole.
bool ReadResultsPass(const TDataFile& file, bool convert, TLoadPass& pass) {
  const int64_t total = file.Size();
  if (total < 0 || total > INT32_MAX) return false;
  pass.Size = size_t(total);
  // The arena's first block: about what the objects of a file of this size
  // take; it grows by blocks when the results carry fewer items than that.
  const TResultAllocator<TResultInfo> place(std::make_shared<TResultArena>(
      std::min<size_t>(pass.Size + pass.Size / kHeadSize * (sizeof(TResultInfo) + 64 - kHeadSize), size_t(8) << 20)));
  const size_t guess = pass.Size / (kHeadSize + 2 * kItemSize) + 1;
  pass.Loaded.reserve(guess);
  pass.Keys.reserve(guess);
  pass.Ends.reserve(guess);

  size_t window = size_t(256) << 10;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[window]);
  size_t have = 0;  // bytes in the window
  size_t at = 0;    // file offset of the window's first byte
  size_t read = 0;  // bytes of the file read so far
  for (;;) {
    const size_t pos = ForEachWholeResult(buf.get(), have, [&](const uint8_t* p, size_t size, size_t end) {
      const int check = StoredResultCheck(p, size);
      auto info = std::allocate_shared<TResultInfo>(place);
      std::memcpy(&info->Head, p, kHeadSize);
      const auto* items = reinterpret_cast<const tChordResultNameItem*>(p + kHeadSize);
      info->Items = TResultItems(items, items + (size - kHeadSize) / kItemSize, place);
      pass.Keys.push_back(LoadedKeyOf(info->Head));
      if (convert) {
        ResultHeadToUtf8(info->Head);
        ResultItemsToUtf8(info->Items);
      }
      info->Attempts = 1;
      // A result that fails its check is shown, in red (state 0).
      info->State = check == 1 ? 2 : 0;
      pass.Loaded.push_back({ResultSortKey(info->Head.ExerciseId, info->Head.Date), std::move(info)});
      pass.Ends.push_back(at + end);
      if (check != 0) pass.Sound = at + end;
    });
    if (read == pass.Size) {
      place.arena->Trim();
      return true;
    }
    // Keep the incomplete rest at the front and read on behind it.
    std::memmove(buf.get(), buf.get() + pos, have - pos);
    have -= pos;
    at += pos;
    if (have >= kHeadSize) {
      const size_t size = StoredResultSize(buf.get());
      if (size > window) {
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
        std::memcpy(bigger.get(), buf.get(), have);
        buf = std::move(bigger);
        window = size;
      }
    }
    const size_t count = std::min(window - have, pass.Size - read);
    if (count == 0 || !file.ReadAt(int64_t(read), buf.get() + have, count)) return false;
    have += count;
    read += count;
  }
}

// Leaves the results up to the sound end.
void KeepSoundResults(TLoadPass& pass) {
  const size_t keep = size_t(std::upper_bound(pass.Ends.begin(), pass.Ends.end(), pass.Sound) - pass.Ends.begin());
  pass.Loaded.resize(keep);
  pass.Keys.resize(keep);
}
}  // namespace

bool LoadResults(int userId) {
  if (!ResultList) ResultList = std::make_unique<TResultEntries>();
  const int owner = SetResultFileName(userId);
  const bool convert = !DataTextsAreUtf8();
  TLoadPass pass;
  bool ok = false;
  if (owner != 0) {
    TDataFile file;
    ok = file.OpenForReading(ResultFilePath()) && ReadResultsPass(file, convert, pass);
    if (!ok) pass = TLoadPass();
  }
  // A torn tail (an interrupted save) is not read; it is reported once and
  // cut, with a copy kept, by the next append. A writer at work right now
  // is no damage: the tail is looked at again under the write lock.
  if (pass.Sound < pass.Size) {
    const int32_t fork = MacFileOpen(ResultFilePath(), fmOpenReadWriteDenyWrite);
    if (fork >= 1) {
      TDataFile again;
      TLoadPass second;
      if (again.OpenForReading(ResultFilePath()) && ReadResultsPass(again, convert, second)) pass = std::move(second);
      MacFileClose(fork);
      if (pass.Sound < pass.Size && FirstReportOf(ResultFilePath(), pass.Sound, pass.Size))
        ReportDataError("The results file is damaged", TornTailText(ResultFilePath(), pass.Size - pass.Sound));
    }
  }
  KeepSoundResults(pass);
  std::sort(pass.Keys.begin(), pass.Keys.end());
  g_loadedKeys = std::move(pass.Keys);
  g_loadedPath = owner != 0 ? ResultFilePath() : std::string();
  *ResultList = std::move(pass.Loaded);
  ResultListOwner = owner;
  return ok;
}

bool SaveResults(int userId) {
  const int owner = SetResultFileName(userId);
  if (owner == 0) return false;
  const bool convert = !DataTextsAreUtf8();
  std::vector<uint8_t> bytes;
  if (ResultList) {
    for (const auto& e : *ResultList) {
      if (!e.Object) continue;
      TFileResultHeadV5 head = e.Object->Head;  // its stored Crc goes out unchanged
      std::vector<tChordResultNameItem> items(e.Object->Items.begin(), e.Object->Items.end());
      if (items.size() > head.ItemCount) items.resize(head.ItemCount);
      head.ItemCount = static_cast<uint16_t>(items.size());
      if (convert) {
        ResultHeadToLegacy(head);
        ResultItemsToLegacy(items);
      }
      AppendStored(bytes, head, items);
    }
  }
  const std::string path = ResultFilePath();
  TDataFile file;  // keeps other writers out while the file is replaced
  if (!file.OpenForWriting(path, ResultsWriteContext())) return false;
  std::vector<uint8_t> current;
  if (!file.ReadAll(current)) {
    ReportDataError(ResultsWriteContext(), path);
    return false;
  }
  // Results another program stored since this list was loaded stay; a torn
  // tail is kept beside the file.
  std::set<TResultKey> written;
  if (ResultList)
    for (const auto& e : *ResultList)
      if (e.Object) written.insert(LoadedKeyOf(e.Object->Head));
  const size_t sound = SoundEnd(current);
  ForEachStoredResult(current, [&](const TStoredResult& r) {
    if (r.Offset >= sound) return;
    const TResultKey key = LoadedKeyOf(r.Head);
    if (written.count(key) ||
        (g_loadedPath == path && std::binary_search(g_loadedKeys.begin(), g_loadedKeys.end(), key)))
      return;
    bytes.insert(bytes.end(), current.begin() + long(r.Offset), current.begin() + long(r.Offset + r.Size));
  });
  if (sound < current.size() && !KeepTornTail(path, current, sound)) return false;
  std::string error;
  bool replaced = false;
  if (!ReplaceFileContents(path, path.substr(0, path.size() - 4) + ".tmp", bytes, error, &replaced)) {
    if (!replaced) {
      ReportDataError(ResultsWriteContext(), error);
      return false;
    }
    // In place; only the folder's flush after the rename failed.
    ReportDataError(DataLanguageText(5941, "The change was saved, but the disk did not confirm it"),
                    DataLanguageText(5944, "It may be lost if the computer stops now.") + "\r\n" + error);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Filtering

void FilterResults(int exerciseId, bool bestOnly, bool tutorOnly, double from) {
  if (!ResultList) LoadResults(0);
  if (!FilteredResults) FilteredResults = std::make_unique<TResultEntries>();
  FilteredResults->clear();
  for (const auto& entry : *ResultList) {
    TResultInfo* info = entry.Object.get();
    if (!info) continue;
    info->Attempts = 1;
    const auto& h = info->Head;
    if (h.ExerciseId != exerciseId) continue;
    if (from >= 0 && from > h.Date) continue;
    if (tutorOnly && h.LessonNumber == 0) continue;

    if (bestOnly) {
      auto earlier = std::find_if(FilteredResults->begin(), FilteredResults->end(), [&](const TResultEntry& f) {
        const auto& e = f.Object->Head;
        if (h.LessonNumber != 0 && e.LessonNumber == h.LessonNumber && SameText(e.Tutor, h.Tutor)) return true;
        return h.LessonNumber == 0 && SameText(e.LessonName, h.LessonName);
      });
      if (earlier != FilteredResults->end()) {
        TResultInfo* prev = earlier->Object.get();
        const auto& e = prev->Head;
        const bool unfinished = h.LessonQuestions != 0 && h.Counts[0].Asked != h.LessonQuestions;
        if (!unfinished && ResultPercent(e.ExerciseId, e.Counts[0].Correct, e.Counts[0].Asked) <
                               ResultPercent(h.ExerciseId, h.Counts[0].Correct, h.Counts[0].Asked)) {
          info->Attempts = static_cast<uint16_t>(prev->Attempts + 1);
          FilteredResults->erase(earlier);
        } else {
          ++prev->Attempts;
          continue;
        }
      }
    }
    FilteredResults->push_back(entry);
  }
}

// ---------------------------------------------------------------------------
// Deleting

bool DeleteResultsBefore(int userId, int& deleted, double date) {
  deleted = 0;
  const double limit = std::trunc(date);
  TResultsRewrite rewrite;
  if (!rewrite.Open(userId)) return false;
  const int owner = rewrite.Owner;
  const std::string& path = rewrite.Path;
  const std::vector<uint8_t>& bytes = rewrite.Bytes;
  std::vector<uint8_t> kept;
  kept.reserve(bytes.size());
  int removed = 0;
  const size_t end = SoundEnd(bytes);
  ForEachStoredResult(bytes, [&](const TStoredResult& r) {
    if (r.Offset >= end) return;
    if (r.Head.UserId != 0 && std::trunc(r.Head.Date) > limit)
      kept.insert(kept.end(), bytes.begin() + long(r.Offset), bytes.begin() + long(r.Offset + r.Size));
    else
      ++removed;
  });
  if (end < bytes.size()) {
    // An incomplete result at the end: kept beside the file, then dropped.
    if (!KeepTornTail(path, bytes, end)) return false;
    ++removed;
  }
  if (removed == 0) return true;

  std::string error;
  bool replaced = false;
  const std::string temp = ResultsFolderPath() + "Res" + std::to_string(owner) + ".tmp";
  if (!ReplaceFileContents(path, temp, kept, error, &replaced)) {
    if (!replaced) {
      ReportDataError(DeleteContext(owner), error);
      return false;
    }
    // Deleted; only the disk's confirmation is missing.
    deleted = removed;
    ReportDataError(DataLanguageText(5927, "The results were deleted, but the disk did not confirm it"),
                    error + "\r\n" +
                        DataLanguageText(5929, "The deleted results may come back if the computer stops now."));
  }
  deleted = removed;
  return true;
}

bool AddResultsToFile(int userId, const std::vector<TResultInfo>& results, int& added) {
  added = 0;
  TResultsRewrite rewrite;
  if (!rewrite.Open(userId)) return false;
  const std::string& path = rewrite.Path;
  const std::vector<uint8_t>& bytes = rewrite.Bytes;
  const size_t end = SoundEnd(bytes);
  std::set<std::string> keys;
  ForEachStoredResult(bytes, [&](const TStoredResult& r) {
    if (r.Offset < end) keys.insert(ResultSortKey(r.Head.ExerciseId, r.Head.Date));
  });
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long(end));
  int count = 0;
  for (const TResultInfo& r : results) {
    if (r.Items.size() != r.Head.ItemCount) continue;
    if (!keys.insert(ResultSortKey(r.Head.ExerciseId, r.Head.Date)).second) continue;
    AppendStored(out, r.Head, r.Items);
    ++count;
  }
  if (count == 0) return true;
  // An incomplete result at the end is kept beside the file, then dropped.
  if (end < bytes.size() && !KeepTornTail(path, bytes, end)) return false;
  std::string error;
  if (!ReplaceFileContents(path, path.substr(0, path.size() - 4) + ".tmp", out, error)) {
    ReportDataError(ResultsWriteContext(), error);
    return false;
  }
  added = count;
  return true;
}

bool DeleteResultsFile(int userId) {
  const int owner = SetResultFileName(userId);
  if (owner == 0) return false;
  const std::string path = ResultFilePath();
  if (!DataFileExists(path)) return true;
  if (RemoveDataFile(path)) return true;
  if (errno == EPERM || errno == EACCES) {
    // Another account's file, which the sticky shared folder keeps: emptied
    // under its lock, it holds no result of the user any more.
    TDataFile file;
    if (file.OpenForWriting(path, DeleteContext(owner)) && file.Truncate(0) && file.Sync()) return true;
  }
  ReportDataError(DeleteContext(owner), path);
  return false;
}

// ---------------------------------------------------------------------------
// Whole-file conversion

namespace {
bool ConvertResultsFile(const std::string& fileName, bool toUtf8) {
  if (!DataFileExists(fileName)) return false;
  const std::string bak = [&] {
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? fileName.substr(0, dot) : fileName) + ".bak";
  }();

  TDataFile target;
  if (!target.OpenForWriting(fileName, ResultsWriteContext())) return false;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!target.ReadAll(bytes)) {
    ReportDataError(ResultsWriteContext(), fileName);
    return false;
  }
  // The copy that survives anything that goes wrong below.
  if (!ReplaceFileContents(bak, bak + ".tmp", bytes, error)) {
    ReportDataError(ResultsWriteContext(), error);
    return false;
  }

  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  int converted = 0;
  bool trouble = false;
  bool stopped = false;
  size_t pos = 0;
  const size_t end = ForEachStoredResult(bytes, [&](TStoredResult& r) {
    if (stopped) return;
    const bool valid = ResultCrcValid(r.Head, r.Items);
    if (toUtf8 && !valid) {
      stopped = true;  // the rest of the file keeps its bytes
      trouble = true;
      return;
    }
    if (toUtf8) {
      ResultHeadToUtf8(r.Head);
      ResultItemsToUtf8(r.Items);
    } else {
      ResultHeadToLegacy(r.Head);
      ResultItemsToLegacy(r.Items);
    }
    const uint32_t fresh = ResultCrc32(r.Head, r.Items);
    if (valid) {
      r.Head.Crc = fresh;
    } else {
      // A damaged result must stay recognisably damaged, and whole: it is
      // marked with the inverted CRC, which no torn tail carries.
      trouble = true;
      r.Head.Crc = ~fresh;
    }
    AppendStored(out, r.Head, r.Items);
    pos = r.Offset + r.Size;
    ++converted;
  });
  (void)end;
  out.insert(out.end(), bytes.begin() + long(pos), bytes.end());

  bool written = true;
  if (converted > 0) {
    written = ReplaceFileContents(fileName, fileName + ".tmp", out, error);
    if (!written) ReportDataError(ResultsWriteContext(), error);
  }
  target.Close();
  if (written && !trouble) RemoveDataFile(bak);
  if (toUtf8) return written && !stopped && converted > 0;
  return written && converted > 0;
}
}  // namespace

bool ResultsFileToLegacy(const std::string& fileName) { return ConvertResultsFile(fileName, false); }

bool ResultsFileToUtf8(const std::string& fileName) { return ConvertResultsFile(fileName, true); }

bool ReadResultHeads(const std::string& path, bool convert, const std::function<void(const TFileResultHeadV5&)>& each) {
  // A write cut short leaves a journal that the store's own open replays
  // first: the file is left to that.
  struct stat st{};
  if (::stat((path + ".journal").c_str(), &st) == 0 && st.st_size > 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // no results yet
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const size_t total = size_t(st.st_size);
  std::vector<uint8_t> buf(size_t(256) << 10);
  // Results after the last one whose check holds may be a torn tail: they
  // wait here until a sound one follows them.
  std::vector<TFileResultHeadV5> waiting;
  size_t have = 0, read = 0;
  bool ok = true;
  for (;;) {
    const size_t pos = ForEachWholeResult(buf.data(), have, [&](const uint8_t* p, size_t size, size_t) {
      TFileResultHeadV5 head;
      std::memcpy(&head, p, kHeadSize);
      if (convert) ResultHeadToUtf8(head);
      waiting.push_back(head);
      if (StoredResultCheck(p, size) != 0) {
        for (const TFileResultHeadV5& h : waiting) each(h);
        waiting.clear();
      }
    });
    if (read == total) break;
    std::memmove(buf.data(), buf.data() + pos, have - pos);
    have -= pos;
    if (have >= kHeadSize) buf.resize(std::max(buf.size(), StoredResultSize(buf.data())));
    const ssize_t n = ::pread(fd, buf.data() + have, std::min(buf.size() - have, total - read), off_t(read));
    if (n <= 0) {
      ok = false;
      break;
    }
    have += size_t(n);
    read += size_t(n);
  }
  ::close(fd);
  return ok;
}
