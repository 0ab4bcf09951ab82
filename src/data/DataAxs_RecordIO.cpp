// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_RecordIO.h"

#include <sys/mman.h>

#include "data/Crc32.h"
#include "data/DataAxs_TextConv.h"
#include "data/DataFolders.h"
#include "data/DataModule.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/MacPlatform_CodePages.h"
#include "data/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Stored texts
// ---------------------------------------------------------------------------

std::string StoredTextToString(const uint8_t* field, size_t capacity) {
  const size_t len = field[0] < capacity ? field[0] : capacity;
  return std::string(reinterpret_cast<const char*>(field + 1), len);
}

void StringToStoredText(uint8_t* field, size_t capacity, std::string_view text, bool utf8) {
  size_t len = text.size() < capacity ? text.size() : capacity;
  if (utf8 && len < text.size()) {
    // Step back to the start of the character that would be split.
    while (len > 0 && (static_cast<uint8_t>(text[len]) & 0xC0) == 0x80) --len;
  }
  std::memset(field, 0, capacity + 1);
  field[0] = static_cast<uint8_t>(len);
  std::memcpy(field + 1, text.data(), len);
}

// ---------------------------------------------------------------------------
// Check values
// ---------------------------------------------------------------------------

uint32_t RecordCrc32(const void* buffer, size_t count) { return count ? Crc32OfBuffer(buffer, int64_t(count)) : 0u; }

uint32_t ChainedRecordCrc32(const void* first, size_t firstCount, const void* second, size_t secondCount) {
  uint32_t reg = RecordCrc32(first, firstCount);
  if (secondCount) Crc32Update(second, reg, int64_t(secondCount));
  return reg;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

namespace {
TDataWriteFault g_writeFault;

size_t AllowedBytes(const std::string& path, size_t count) {
  if (!g_writeFault) return count;
  const size_t allowed = g_writeFault(path, count);
  return allowed < count ? allowed : count;
}

// Writes at the fork's mark in pieces the fork layer takes.
bool WriteFork(int32_t fork, const uint8_t* p, size_t count) {
  while (count > 0) {
    const int32_t piece = int32_t(count < (1u << 30) ? count : (1u << 30));
    if (MacFileWrite(fork, p, piece) != piece) return false;
    p += piece;
    count -= size_t(piece);
  }
  return true;
}
}  // namespace

void SetDataWriteFault(TDataWriteFault fault) { g_writeFault = std::move(fault); }

std::string DataFolderPath() { return DataFolder(); }
std::string ResultsFolderPath() { return ResultsFolder(); }
std::string CommonFolderPath() { return CommonFolder; }

TDataFile::~TDataFile() { Close(); }

// ---------------------------------------------------------------------------
// Journal of in-place updates
//
// A record updated in place could be torn by a kill or a power cut in the
// middle of the write (a record crossing a page boundary reaches the disk in
// two pieces). So the new bytes go first to "<file>.journal" (magic, offset,
// count, CRC over all of it, bytes), flushed together with its folder; then
// the file is written and flushed and the journal removed. The next program
// to open the file replays a complete journal (the file then holds the new
// bytes) and drops an incomplete one (the file was not touched yet): either
// way the file holds the old record or the new one.

namespace {
constexpr char kJournalMagic[4] = {'H', 'M', 'J', '1'};
// A journal that also sets the file's length afterwards (a whole file
// rewritten in place): the length follows the head.
constexpr char kCutJournalMagic[4] = {'H', 'M', 'J', '2'};
constexpr size_t kJournalHead = 4 + 8 + 4 + 4;  // magic, offset, count, CRC
constexpr int64_t kLargestJournal = int64_t(1) << 30;

std::string JournalPathOf(const std::string& path) { return path + ".journal"; }

uint32_t JournalCrc(int64_t offset, const uint8_t* bytes, uint32_t count) {
  uint8_t head[12];
  std::memcpy(head, &offset, 8);
  std::memcpy(head + 8, &count, 4);
  return ChainedRecordCrc32(head, sizeof head, bytes, count);
}

// The files this program holds open for writing, by path: a whole file
// rewritten in place goes through the writer that holds it.
std::mutex g_heldMutex;
std::map<std::string, TDataFile*>& HeldWriters() {
  static std::map<std::string, TDataFile*> held;
  return held;
}

TDataFile* HeldWriterOf(const std::string& path) {
  std::lock_guard lock(g_heldMutex);
  const auto it = HeldWriters().find(path);
  return it == HeldWriters().end() ? nullptr : it->second;
}

// A journal is there when it holds anything: an empty one is none. (In a
// sticky shared folder a journal another account made cannot be removed
// by this one; it is emptied instead.)
bool JournalPresent(const std::string& path) {
  struct stat st {};
  return ::lstat(JournalPathOf(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Empties the journal in place, flushed when Durable; true when it is empty.
bool EmptyJournal(const std::string& journal, bool durable) {
  const int fd = ::open(journal.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT;
  const TFileFault fault = FileFaultFor(TFileCall::Truncate, journal);
  if (fault == TFileFault::Kill) ::raise(SIGKILL);
  bool ok = fault == TFileFault::Go && ::ftruncate(fd, 0) == 0;
  if (ok && durable && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ok = false;
  ::close(fd);
  return ok;
}

// Removes a journal or temporary file; where the folder does not let this
// account remove it (another account's, in a sticky folder), empties it.
// True when nothing of it is left.
bool DropSideFile(const std::string& journal, bool durable) {
  if (::unlink(journal.c_str()) == 0) return !durable || SyncFolderOf(journal);
  if (errno == ENOENT) return true;
  return EmptyJournal(journal, durable);
}

// Removes the journal without waiting for the disk; true when it is gone.
bool UnlinkJournal(const std::string& path) { return DropSideFile(JournalPathOf(path), false); }

bool RemoveJournal(const std::string& path) {
  // Durably gone: a journal that came back after a later update would undo it.
  return DropSideFile(JournalPathOf(path), true);
}

// Whether account Uid may write a file of this owner, group and mode.
bool AccountMayWrite(uid_t uid, const struct stat& file) {
  if (uid == 0 || (file.st_mode & S_IWOTH)) return true;
  if (uid == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
  if (!(file.st_mode & S_IWGRP)) return false;
  // A member of the file's group (by the account's groups as the system
  // lists them).
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (pw.pw_gid == file.st_gid) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
    groups.resize(size_t(count));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) return false;
  }
  return std::find(groups.begin(), groups.begin() + count, file.st_gid) != groups.begin() + count;
}

// A journal is completed only where the update itself could have been
// made: every account that may have written the journal must be one that
// may write the file. A journal beside a file its writer could not write (a
// refused save of an older version, or one put there by another account)
// never changes the file, however the file's mode changes later.
bool JournalHonoured(const std::string& path, const struct stat& journal) {
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  if (file.st_mode & S_IWOTH) return true;  // every account may write the file
  if (journal.st_mode & S_IWOTH) return false;
  if ((journal.st_mode & S_IWGRP) && !((file.st_mode & S_IWGRP) && journal.st_gid == file.st_gid)) return false;
  return AccountMayWrite(journal.st_uid, file);
}

// The mode of the journal of a file of this mode: it may be read as the
// file may, and written by no account that may not write the file.
mode_t JournalModeFor(mode_t fileMode) {
  mode_t mode = fileMode & 0666;
  if (!(mode & S_IWOTH)) mode &= mode_t(~S_IWGRP);
  return mode | S_IRUSR | S_IWUSR;
}

// Reads the journal of Path: true for a complete one (Offset and Bytes set;
// CutAt the file's length afterwards, or -1 to leave it), false for none,
// an incomplete one or one that is not ours.
bool ReadCompleteJournal(const std::string& path, int64_t& offset, std::vector<uint8_t>& data, int64_t* cutAt = nullptr) {
  const std::string journal = JournalPathOf(path);
  struct stat st {};
  if (::lstat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size < int64_t(kJournalHead) || st.st_size > int64_t(kJournalHead) + 8 + kLargestJournal) return false;
  const int32_t jf = MacFileOpen(journal, fmOpenRead);
  if (jf < 1) return false;
  std::vector<uint8_t> bytes(size_t(st.st_size));
  const bool read = MacFileRead(jf, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
  MacFileClose(jf);
  if (!read) return false;
  const bool cut = std::memcmp(bytes.data(), kCutJournalMagic, 4) == 0;
  if (!cut && std::memcmp(bytes.data(), kJournalMagic, 4) != 0) return false;
  const size_t head = kJournalHead + (cut ? 8 : 0);
  if (bytes.size() < head) return false;
  uint32_t count = 0, crc = 0;
  int64_t length = -1;
  std::memcpy(&offset, bytes.data() + 4, 8);
  std::memcpy(&count, bytes.data() + 12, 4);
  std::memcpy(&crc, bytes.data() + 16, 4);
  if (cut) std::memcpy(&length, bytes.data() + kJournalHead, 8);
  // The length is covered by the CRC as the first bytes of the data.
  if (!(offset >= 0 && offset <= INT32_MAX && head + count == bytes.size() &&
        JournalCrc(offset, bytes.data() + kJournalHead, count + uint32_t(head - kJournalHead)) == crc))
    return false;
  if (cut && !(length >= 0 && length <= INT32_MAX)) return false;
  if (cutAt) *cutAt = length;
  data.assign(bytes.begin() + long(head), bytes.end());
  return true;
}

// Writes and flushes the journal of one update (CutAt: the file's length
// afterwards, -1 to leave it); false with errno set. Left (when given) is
// set when a failed journal could not be taken away again and stands
// complete: the next open of the file completes the update.
bool WriteJournal(const std::string& path, int64_t offset, const uint8_t* bytes, size_t count, int64_t cutAt = -1,
                  bool* left = nullptr) {
  if (left) *left = false;
  const std::string journal = JournalPathOf(path);
  struct stat file {}, there {};
  const bool fileThere = ::lstat(path.c_str(), &file) == 0;
  // A journal another account left that would not be honoured for this
  // file is taken away first where the folder allows it.
  if (fileThere && ::lstat(journal.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_uid != ::geteuid() &&
      !JournalHonoured(path, there))
    ::unlink(journal.c_str());
  const int32_t fork = MacFileCreate(journal);
  if (fork < 1) return false;
  if (fileThere && ::fstat(fork, &there) == 0 && there.st_uid == ::geteuid() &&
      (there.st_mode & 07777) != JournalModeFor(file.st_mode))
    ::fchmod(fork, JournalModeFor(file.st_mode));
  const size_t head = kJournalHead + (cutAt >= 0 ? 8 : 0);
  std::vector<uint8_t> out(head + count);
  const auto n = uint32_t(count);
  std::memcpy(out.data(), cutAt >= 0 ? kCutJournalMagic : kJournalMagic, 4);
  std::memcpy(out.data() + 4, &offset, 8);
  std::memcpy(out.data() + 12, &n, 4);
  if (cutAt >= 0) std::memcpy(out.data() + kJournalHead, &cutAt, 8);
  if (count) std::memcpy(out.data() + head, bytes, count);
  const uint32_t crc = JournalCrc(offset, out.data() + kJournalHead, n + uint32_t(head - kJournalHead));
  std::memcpy(out.data() + 16, &crc, 4);
  const size_t allowed = AllowedBytes(journal, out.size());
  const bool ok = WriteFork(fork, out.data(), allowed) && allowed == out.size() && MacForkFlush(fork);
  MacFileClose(fork);
  if (!ok || !SyncFolderOf(journal)) {
    const int err = errno ? errno : EIO;
    if (!DropSideFile(journal, false) && left) {
      int64_t at = 0;
      std::vector<uint8_t> kept;
      *left = ReadCompleteJournal(path, at, kept);
    }
    errno = err;
    return false;
  }
  return true;
}

// Applies a complete journal of the file open as Fork and removes it; an
// incomplete one is only removed. False when the file could not be repaired.
bool ReplayJournal(int32_t fork, const std::string& path) {
  struct stat st {};
  if (::lstat(JournalPathOf(path).c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) return true;  // not ours: leave it alone
  if (st.st_size == 0) {
    // None: one emptied by another account, or cut at its start by a kill.
    ::unlink(JournalPathOf(path).c_str());
    return true;
  }
  // One that no account allowed to write the file may have written is
  // dropped, never completed.
  if (!JournalHonoured(path, st)) {
    DropSideFile(JournalPathOf(path), true);
    return true;
  }
  // Only a program that may write the file completes it; a reader leaves
  // it for that one.
  if (!MacForkWritable(fork)) return true;
  int64_t offset = 0, cutAt = -1;
  std::vector<uint8_t> data;
  if (ReadCompleteJournal(path, offset, data, &cutAt)) {
    if (MacFileSeek(fork, int32_t(offset), 0) != 0 || !WriteFork(fork, data.data(), data.size()) ||
        (cutAt >= 0 && !MacForkSetSize(fork, cutAt)) || !MacForkFlush(fork))
      return false;  // kept for the next try
  }
  return RemoveJournal(path);
}
}  // namespace

bool TDataFile::OpenForWriting(const std::string& path, const std::string& context) {
  Close();
  path_ = path;
  context_ = context;
  const int32_t f = OpenDataFileWithRetry(path, QString::fromStdString(context));
  fork_ = f >= 1 ? f : kNoFork;
  if (fork_ != kNoFork && !ReplayJournal(fork_, path_)) {
    ReportDataError(context_, MacErrorText(ioErr) + "\r\n" + JournalPathOf(path_));
    Close();
  }
  if (fork_ != kNoFork) {
    std::lock_guard lock(g_heldMutex);
    HeldWriters()[path_] = this;
  }
  return fork_ != kNoFork;
}

bool TDataFile::OpenForWritingSilently(const std::string& path) {
  Close();
  path_ = path;
  context_ = DataLanguageText(5031, "Could not write the data file");
  for (int tries = 0; tries < 1000 && fork_ == kNoFork; ++tries) {
    if (!DataFileExists(path) && !MacFileCreateIfMissing(path)) return false;
    const int32_t f = MacFileOpen(path, fmOpenReadWriteDenyWrite);
    if (f >= 1) fork_ = f;
    else if (LastFileError != feBusy && LastFileError != feNotFound) return false;
    else ::usleep(10000);
  }
  if (fork_ != kNoFork && !ReplayJournal(fork_, path_)) Close();
  return fork_ != kNoFork;
}

void FinishInterruptedUpdate(const std::string& path) {
  // Only when no writer holds the file (a writer holding it finishes its
  // own update).
  if (DataFileExists(JournalPathOf(path))) {
    const int32_t w = MacFileOpen(path, fmOpenReadWriteDenyWrite);
    if (w >= 1) {
      ReplayJournal(w, path);
      MacFileClose(w);
    }
  }
}

bool TDataFile::OpenForReading(const std::string& path) {
  Close();
  path_ = path;
  // An update cut short by a kill is finished first.
  FinishInterruptedUpdate(path);
  const int32_t f = OpenDataFileForReading(path);
  fork_ = f >= 1 ? f : kNoFork;
  return fork_ != kNoFork;
}

int64_t TDataFile::Size() const { return fork_ == kNoFork ? -1 : MacForkSize(fork_); }

bool TDataFile::ReadAll(std::vector<uint8_t>& bytes) const {
  const int64_t size = Size();
  if (size < 0 || size > INT32_MAX) return false;
  bytes.resize(size_t(size));
  if (size == 0) return true;
  if (MacFileSeek(fork_, 0, 0) != 0) return false;
  return MacFileRead(fork_, bytes.data(), int32_t(size)) == int32_t(size);
}

void* MapFreshStorage(size_t& bytes) {
  constexpr size_t kHugePage = size_t(2) << 20;
  bool huge = bytes >= kHugePage / 4;
  // A whole number of huge pages: the system places such a mapping on a
  // huge-page boundary, so every page of it can be a huge one.
  if (huge) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Refused where huge pages are off: small pages then.
  if (huge) huge = ::madvise(p, bytes, MADV_HUGEPAGE) == 0;
  // Small pages all in one call (a fault each would cost more); huge pages
  // come at first touch, a fault per 2 MB, and the unused end is never
  // cleared (bringing it in at once made the slowest loads slower still).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  if (!huge) ::madvise(p, bytes, MADV_POPULATE_WRITE);  // refused before Linux 5.14: pages at first touch
  return p;
}

bool TDataFile::ReadAt(int64_t offset, void* buffer, size_t count) const {
  if (fork_ == kNoFork || offset < 0 || offset > INT32_MAX || count > size_t(INT32_MAX)) return false;
  if (count == 0) return true;
  if (MacFileSeek(fork_, int32_t(offset), 0) != 0) return false;
  return MacFileRead(fork_, buffer, int32_t(count)) == int32_t(count);
}

bool TDataFile::WriteAt(int64_t offset, const void* buffer, size_t count) {
  if (fork_ == kNoFork || offset > INT32_MAX) return false;
  // A file this account may only read: nothing is written, no journal
  // either (it would change the file once another program may write it).
  if (!MacForkWritable(fork_)) {
    ReportDataError(context_, CannotWriteMessage(path_));
    return false;
  }
  // A journal left by an earlier write of ours that could not be undone is
  // finished before a new one takes its place.
  if (JournalPresent(path_) && !ReplayJournal(fork_, path_)) {
    ReportDataError(context_, MacErrorText(ioErr) + "\r\n" + JournalPathOf(path_));
    return false;
  }
  if (MacFileSeek(fork_, int32_t(offset), 0) != 0) {
    // A mark past the end: extend the file first.
    if (!MacForkSetSize(fork_, offset) || MacFileSeek(fork_, int32_t(offset), 0) != 0) return false;
  }
  // What the write replaces, put back when the write fails half way: an
  // in-place record update leaves the old record or the new one.
  const int64_t end = Size();
  std::vector<uint8_t> old(size_t(std::clamp<int64_t>(end - offset, 0, int64_t(count))));
  if (!old.empty() && (MacFileSeek(fork_, int32_t(offset), 0) != 0 ||
                       MacFileRead(fork_, old.data(), int32_t(old.size())) != int32_t(old.size()) ||
                       MacFileSeek(fork_, int32_t(offset), 0) != 0))
    return false;
  const auto* p = static_cast<const uint8_t*>(buffer);
  // Stored bytes replaced: journaled, so that a kill leaves old or new.
  const bool inPlace = !old.empty();
  if (inPlace) {
    bool left = false;
    if (!WriteJournal(path_, offset, p, count, -1, &left)) {
      if (left)
        ReportJournalKept(path_);
      else
        ReportDataError(context_, MacErrorText(MacResultOfErrno(errno ? errno : EIO)) + "\r\n" + JournalPathOf(path_));
      return false;
    }
    if (MacFileSeek(fork_, int32_t(offset), 0) != 0) {
      RemoveJournal(path_);
      return false;
    }
  }
  const size_t allowed = AllowedBytes(path_, count);
  const bool written = WriteFork(fork_, p, allowed) && allowed == count;
  const std::string failure = MacErrorText(allowed < count ? dskFulErr : ioErr) + "\r\n" + path_;
  if (!inPlace) {
    if (written) return true;
    // An append that did not go through whole is cut off again.
    if (MacForkSetSize(fork_, end)) MacForkFlush(fork_);
    if (allowed < count) ReportDataError(context_, failure);
    return false;
  }
  const bool flushed = written && MacForkFlush(fork_);
  if (!flushed) {
    // The update is taken back: the old bytes go back in place, and once
    // they are on the disk the journal goes (unlinked, it can no longer put
    // the new bytes in at the next open).
    const bool restored = MacFileSeek(fork_, int32_t(offset), 0) == 0 && WriteFork(fork_, old.data(), old.size()) &&
                          MacForkSetSize(fork_, end) && MacForkFlush(fork_);
    if (restored && UnlinkJournal(path_)) {
      ReportDataError(context_, failure);
      return false;
    }
    // Taking it back failed too: the journal holds the whole update and
    // finishes it at the next open of the file, which is said in place of a
    // failure (the change is not lost).
    ReportJournalKept(path_);
    return false;
  }
  // The file holds the new bytes for sure. A journal that cannot be removed
  // only repeats them, and is finished (to the same bytes) at the next open.
  RemoveJournal(path_);
  return true;
}

bool TDataFile::WriteRecord(int64_t offset, const void* buffer, size_t count) {
  const int64_t end = Size();
  if (!WriteAt(offset, buffer, count)) return false;
  if (offset < end) return true;  // in place: the update was flushed
  if (MacForkFlush(fork_)) return true;
  // An appended record the disk did not confirm is taken off again.
  if (MacForkSetSize(fork_, end) && MacForkFlush(fork_)) {
    ReportDataError(context_, MacErrorText(ioErr) + "\r\n" + path_);
    return false;
  }
  ReportDataError(DataLanguageText(5941, "The change was saved, but the disk did not confirm it"),
                  DataLanguageText(5944, "It may be lost if the computer stops now.") + "\r\n" + path_);
  return true;
}

bool TDataFile::ReadAllAsNextOpenSees(std::vector<uint8_t>& bytes) const {
  if (!ReadAll(bytes)) return false;
  int64_t offset = 0, cutAt = -1;
  std::vector<uint8_t> data;
  struct stat journal {};
  if (::lstat(JournalPathOf(path_).c_str(), &journal) == 0 && JournalHonoured(path_, journal) &&
      ReadCompleteJournal(path_, offset, data, &cutAt)) {
    if (bytes.size() < size_t(offset) + data.size()) bytes.resize(size_t(offset) + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + long(offset));
    if (cutAt >= 0) bytes.resize(size_t(cutAt));
  }
  return true;
}

bool TDataFile::Truncate(int64_t size) { return fork_ != kNoFork && MacForkSetSize(fork_, size); }

bool TDataFile::Sync() { return fork_ != kNoFork && MacForkFlush(fork_); }

void TDataFile::Close() {
  if (fork_ != kNoFork) MacFileClose(fork_);
  fork_ = kNoFork;
  std::lock_guard lock(g_heldMutex);
  const auto it = HeldWriters().find(path_);
  if (it != HeldWriters().end() && it->second == this) HeldWriters().erase(it);
}

bool TDataFile::RewriteInPlace(const std::vector<uint8_t>& bytes, std::string& error, bool* replaced) {
  if (replaced) *replaced = false;
  if (fork_ == kNoFork || bytes.size() > size_t(INT32_MAX)) {
    error = MacErrorText(paramErr) + "\r\n" + path_;
    return false;
  }
  if (!MacForkWritable(fork_)) {
    error = CannotWriteMessage(path_);
    return false;
  }
  if (JournalPresent(path_) && !ReplayJournal(fork_, path_)) {
    error = MacErrorText(ioErr) + "\r\n" + JournalPathOf(path_);
    return false;
  }
  bool left = false;
  if (!WriteJournal(path_, 0, bytes.data(), bytes.size(), int64_t(bytes.size()), &left)) {
    error = MacErrorText(MacResultOfErrno(errno ? errno : EIO)) + "\r\n" + JournalPathOf(path_);
    if (!left) return false;
  } else {
    const size_t allowed = AllowedBytes(path_, bytes.size());
    left = !(MacFileSeek(fork_, 0, 0) == 0 && WriteFork(fork_, bytes.data(), allowed) && allowed == bytes.size() &&
             MacForkSetSize(fork_, int64_t(bytes.size())) && MacForkFlush(fork_));
    if (!left) {
      if (replaced) *replaced = true;
      // The file holds the new bytes for sure; a journal that cannot be
      // removed only repeats them.
      RemoveJournal(path_);
      return true;
    }
    error = MacErrorText(allowed < bytes.size() ? dskFulErr : ioErr) + "\r\n" + path_;
  }
  // The complete journal finishes the rewrite at the next open of the file:
  // as good as done, but not confirmed.
  if (replaced) *replaced = true;
  error = DataLanguageText(5942, "The change will be completed the next time the file is opened") + "\r\n" +
          JournalPathOf(path_);
  return false;
}

namespace {
// Rewrites Target in place through the writer of this program that holds
// it, or one opened here for the purpose.
bool RewriteHeldFile(const std::string& target, const std::vector<uint8_t>& bytes, std::string& error,
                     bool* replaced) {
  if (TDataFile* held = HeldWriterOf(target); held && held->IsOpen()) return held->RewriteInPlace(bytes, error, replaced);
  TDataFile file;
  if (!file.OpenForWriting(target, DataLanguageText(5031, "Could not write the data file"))) {
    if (replaced) *replaced = false;
    error = FileErrorMessage(LastFileError).toStdString() + "\r\n" + target;
    return false;
  }
  return file.RewriteInPlace(bytes, error, replaced);
}
}  // namespace

bool ReplaceFileContents(const std::string& target, const std::string& tempPath, const std::vector<uint8_t>& bytes,
                         std::string& error, bool* replaced) {
  if (replaced) *replaced = false;
  const int32_t fork = MacFileCreate(tempPath);  // empties a leftover of an interrupted run
  if (fork < 1) {
    error = MacErrorText(MacResultOfErrno(errno)) + "\r\n" + tempPath;
    return false;
  }
  const size_t allowed = AllowedBytes(tempPath, bytes.size());
  bool ok = WriteFork(fork, bytes.data(), allowed);
  if (ok && allowed < bytes.size()) {
    ok = false;
    error = MacErrorText(dskFulErr) + "\r\n" + tempPath;
  }
  if (ok && !MacForkFlush(fork)) {
    ok = false;
    error = MacErrorText(ioErr) + "\r\n" + tempPath;
  }
  MacFileClose(fork);
  if (ok && !CheckedRename(tempPath, target)) {
    const int err = errno;
    if (err == EPERM || err == EACCES) {
      // The folder does not let this account replace the file (another
      // account's, in the sticky shared folder): it is rewritten in place
      // under its lock, journaled, as records are updated.
      DropSideFile(tempPath, false);
      return RewriteHeldFile(target, bytes, error, replaced);
    }
    ok = false;
    error = MacErrorText(MacResultOfErrno(err)) + "\r\n" + target;
  }
  if (!ok) {
    if (error.empty()) error = MacErrorText(ioErr) + "\r\n" + tempPath;
    DropSideFile(tempPath, false);
    return false;
  }
  if (replaced) *replaced = true;
  // The rename itself made durable; a folder that cannot be flushed is a
  // failure to report (the new contents may not survive a power cut).
  if (!SyncFolderOf(target)) {
    error = MacErrorText(MacResultOfErrno(errno)) + "\r\n" + target;
    return false;
  }
  return true;
}

bool WriteFileImageInPlace(TDataFile& file, const std::vector<uint8_t>& old, const std::vector<uint8_t>& image) {
  size_t first = 0;
  while (first < old.size() && first < image.size() && old[first] == image[first]) ++first;
  if (first < image.size() && !file.WriteRecord(int64_t(first), image.data() + first, image.size() - first))
    return false;
  if (old.size() > image.size() && !(file.Truncate(int64_t(image.size())) && file.Sync())) {
    ReportDataError(DataLanguageText(5031, "Could not write the data file"), MacErrorText(ioErr) + "\r\n" + file.Path());
    return false;
  }
  return true;
}

tRecordRepair RepairIncompleteRecord(const std::string& path, size_t recordSize, const std::string& context,
                                     std::vector<uint8_t>& bytes, std::string& tornCopy, std::vector<uint8_t>* torn) {
  tornCopy = path + ".torn";
  TDataFile file;
  std::vector<uint8_t> now;
  // Held, the file shows no record another program is adding.
  if (!file.OpenForWriting(path, context) || !file.ReadAll(now)) return tRecordRepair::Failed;
  bytes = now;
  const size_t whole = now.size() - now.size() % recordSize;
  if (whole == now.size()) return tRecordRepair::Whole;
  TDataFile copy;
  if (!copy.OpenForWriting(tornCopy, context)) return tRecordRepair::Failed;
  const int64_t at = copy.Size();
  if (at < 0 || !copy.WriteAt(at, now.data() + whole, now.size() - whole) || !copy.Sync()) return tRecordRepair::Failed;
  if (!file.Truncate(int64_t(whole)) || !file.Sync()) return tRecordRepair::Failed;
  if (torn) torn->assign(now.begin() + long(whole), now.end());
  bytes.resize(whole);
  return tRecordRepair::Repaired;
}

bool DataFileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveDataFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// ---------------------------------------------------------------------------
// Code pages and reporting
// ---------------------------------------------------------------------------

bool DataTextsAreUtf8() { return !StoredTextsNeedConversion(); }

void StoredFieldToUtf8(uint8_t* field, size_t capacity) { LegacyFieldToUtf8(field, capacity); }

void StoredFieldToLegacy(uint8_t* field, size_t capacity) { Utf8FieldToLegacy(field, capacity); }

std::string DataLanguageText(int number, std::string_view fallback) {
  const QString text = LanguageText(number);
  return text.isEmpty() ? std::string(fallback) : text.toStdString();
}

std::string FormatDataText(std::string_view format, std::string_view arg) {
  std::string out(format);
  for (std::string_view placeholder : {"%0:s", "%s"}) {
    const auto pos = out.find(placeholder);
    if (pos != std::string::npos) return out.replace(pos, placeholder.size(), arg);
  }
  return out;
}

void ReportDataError(const std::string& caption, const std::string& message) { ShowErrorBox(caption, message); }

std::string CannotWriteMessage(const std::string& path) {
  return DataLanguageText(5930, "This file cannot be written (it is read-only for this account):") + "\r\n" + path;
}

void ReportJournalKept(const std::string& path) {
  ReportDataError(DataLanguageText(5942, "The change will be completed the next time the file is opened"),
                  DataLanguageText(5943, "It could not be written whole now; it was kept beside the file:") + "\r\n" +
                      JournalPathOf(path));
}

void ReportDamagedFileOnce(const std::string& path, const std::string& caption, const std::string& message) {
  if (DataModule().DamagedFilesNamed.insert(path).second) ReportDataError(caption, message);
}
