#include "data/DataAxs_RecordIO.h"

#include "data/Crc32.h"
#include "data/DataAxs_TextConv.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/MacPlatform_CodePages.h"
#include "data/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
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

uint32_t RecordCrc32(const void* buffer, size_t count) {
  return count ? Crc32OfBuffer(buffer, int64_t(count)) : 0u;
}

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

bool TDataFile::OpenForWriting(const std::string& path, const std::string& context) {
  Close();
  path_ = path;
  context_ = context;
  const int32_t f = OpenDataFileWithRetry(path, QString::fromStdString(context));
  fork_ = f >= 1 ? f : kNoFork;
  return fork_ != kNoFork;
}

bool TDataFile::OpenForReading(const std::string& path) {
  Close();
  path_ = path;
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

bool TDataFile::WriteAt(int64_t offset, const void* buffer, size_t count) {
  if (fork_ == kNoFork || offset > INT32_MAX) return false;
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
  const size_t allowed = AllowedBytes(path_, count);
  const auto* p = static_cast<const uint8_t*>(buffer);
  const bool written = WriteFork(fork_, p, allowed);
  if (!written || allowed < count) {
    if (allowed < count) ReportDataError(context_, MacErrorText(dskFulErr) + "\r\n" + path_);
    if (MacFileSeek(fork_, int32_t(offset), 0) == 0 && WriteFork(fork_, old.data(), old.size()))
      MacForkSetSize(fork_, end);
    return false;
  }
  return true;
}

bool TDataFile::Truncate(int64_t size) { return fork_ != kNoFork && MacForkSetSize(fork_, size); }

bool TDataFile::Sync() { return fork_ != kNoFork && MacForkFlush(fork_); }

void TDataFile::Close() {
  if (fork_ != kNoFork) MacFileClose(fork_);
  fork_ = kNoFork;
}

bool ReplaceFileContents(const std::string& target, const std::string& tempPath,
                         const std::vector<uint8_t>& bytes, std::string& error) {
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
    ok = false;
    error = MacErrorText(MacResultOfErrno(errno)) + "\r\n" + target;
  }
  if (!ok) {
    if (error.empty()) error = MacErrorText(ioErr) + "\r\n" + tempPath;
    ::unlink(tempPath.c_str());
    return false;
  }
  // The rename itself made durable; a folder that cannot be flushed is a
  // failure to report (the new contents may not survive a power cut).
  if (!SyncFolderOf(target)) {
    error = MacErrorText(MacResultOfErrno(errno)) + "\r\n" + target;
    return false;
  }
  return true;
}

bool DataFileExists(const std::string& path) {
  struct stat st{};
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
