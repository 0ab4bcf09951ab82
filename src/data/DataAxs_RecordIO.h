// SPDX-License-Identifier: GPL-3.0-or-later
// Shared plumbing of the users, results, class, custom-item and high-score
// files: stored length-prefixed texts, whole-record file access with the
// data-file open rules, the safe replacement of a whole file, the code-page
// switch and the error reporting of these files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/NonCopyable.h"
#include "data/StoredString.h"

// ---------------------------------------------------------------------------
// Stored texts
// ---------------------------------------------------------------------------

// Reads a length-prefixed stored text (length byte, then up to Capacity bytes).
std::string StoredTextToString(const uint8_t* field, size_t capacity);
// Writes Text into a stored text field, cut to Capacity bytes and with the
// unused tail zeroed. With Utf8 set a cut never splits a UTF-8 character.
void StringToStoredText(uint8_t* field, size_t capacity, std::string_view text, bool utf8 = true);

#pragma pack(push, 1)
// A stored text of Capacity characters: Capacity + 1 bytes.
template <size_t Capacity>
struct tStoredText {
  uint8_t Bytes[Capacity + 1] = {};
  std::string Get() const { return StoredTextToString(Bytes, Capacity); }
  void Set(std::string_view text, bool utf8 = true) { StringToStoredText(Bytes, Capacity, text, utf8); }
  static constexpr size_t kCapacity = Capacity;
};
#pragma pack(pop)

// ---------------------------------------------------------------------------
// Lists in memory
// ---------------------------------------------------------------------------

// An entry of the sorted lists of users, classes and results: the text it is
// sorted by and the object, which the list shares.
template <class T>
struct TListEntry {
  std::string Text;
  std::shared_ptr<T> Object;
};

// ---------------------------------------------------------------------------
// Check values
// ---------------------------------------------------------------------------

// Standard CRC-32 of a buffer (Count >= 0).
uint32_t RecordCrc32(const void* buffer, size_t count);
// CRC of a record in two parts: the CRC-32 of the first part, continued as a
// register over the second part without a further inversion.
uint32_t ChainedRecordCrc32(const void* first, size_t firstCount, const void* second, size_t secondCount);

// ---------------------------------------------------------------------------
// Code pages of stored texts
// ---------------------------------------------------------------------------

// True while the data store holds its texts in UTF-8 (nothing is converted).
bool DataTextsAreUtf8();
// Converts one stored text field in place to UTF-8 / to the legacy code page
// (always: callers test DataTextsAreUtf8 where the switch applies).
void StoredFieldToUtf8(uint8_t* field, size_t capacity);
void StoredFieldToLegacy(uint8_t* field, size_t capacity);
template <size_t N>
void TextToUtf8(tShortString<N>& t) {
  StoredFieldToUtf8(reinterpret_cast<uint8_t*>(&t), N);
}
template <size_t N>
void TextToLegacy(tShortString<N>& t) {
  StoredFieldToLegacy(reinterpret_cast<uint8_t*>(&t), N);
}
// The text fields of one record, each as above.
template <size_t... N>
void TextsToUtf8(tShortString<N>&... texts) {
  (TextToUtf8(texts), ...);
}
template <size_t... N>
void TextsToLegacy(tShortString<N>&... texts) {
  (TextToLegacy(texts), ...);
}

// ---------------------------------------------------------------------------
// Reporting
// ---------------------------------------------------------------------------

// Language text Number (filled by the language loader), or Fallback while
// the language file has not supplied it.
std::string DataLanguageText(int number, std::string_view fallback);
// Replaces the first "%s" (or "%0:s") of Format by Arg. No printf-style
// processing: the format comes from a language file.
std::string FormatDataText(std::string_view format, std::string_view arg);
// Shows an error box (caption, message) through the program's message boxes.
void ReportDataError(const std::string& caption, const std::string& message);
// Shows the error box of a damaged file that was mended, left out in part or
// replaced by defaults, once per file per run of the program.
// Says that a change could not be written whole now and that its journal
// beside Path completes it the next time the file is opened.
void ReportJournalKept(const std::string& path);
// What is said of a file this account may not write: that text and Path.
std::string CannotWriteMessage(const std::string& path);
void ReportDamagedFileOnce(const std::string& path, const std::string& caption, const std::string& message);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// DataRoot + "Data/" (ends in "/").
std::string DataFolderPath();
// DataRoot + "Data/" + "Results/" (ends in "/").
std::string ResultsFolderPath();
// DataRoot + "Common/" (ends in "/").
std::string CommonFolderPath();

// Test hook: decides how many bytes of a write may reach the disk. Returning
// fewer than Requested makes that write fail after that many bytes, as a
// full disk would. Empty: every write goes through.
using TDataWriteFault = std::function<size_t(const std::string& path, size_t requested)>;
void SetDataWriteFault(TDataWriteFault fault);

// Fresh anonymous storage for at least `bytes` (rounded up in place to what
// was mapped; free it with munmap): from half a megabyte on backed by huge
// pages where the system grants them, otherwise its pages brought in with
// one call. A fault per 4 KB page costs microseconds under some virtual
// machines, which a cold load of a large file feels. Null when the system
// has no memory to give.
void* MapFreshStorage(size_t& bytes);

// One open data file. Writers are opened with the data-file rules (writing
// denied to others, retries while another user holds the file, a missing
// file is created); failures have been reported when an open returns false.
class TDataFile : private TNonCopyable {
 public:
  TDataFile() = default;
  ~TDataFile();

  bool OpenForWriting(const std::string& path, const std::string& context);
  // As OpenForWriting, but nothing is said: a file another program holds is
  // waited for (about ten seconds at most); false when it cannot be opened
  // (the caller reports it in its own words).
  bool OpenForWritingSilently(const std::string& path);
  bool OpenForReading(const std::string& path);
  bool IsOpen() const { return fork_ >= 1; }
  const std::string& Path() const { return path_; }

  int64_t Size() const;
  // Reads the whole file; false on a read error.
  bool ReadAll(std::vector<uint8_t>& bytes) const;
  // Reads Count bytes at Offset; false unless all of them came.
  bool ReadAt(int64_t offset, void* buffer, size_t count) const;
  // Writes all Count bytes at Offset. Bytes that replace stored ones are
  // journaled and flushed: true when the file holds them; false (and
  // reported) when the update was taken back, or, where even that failed,
  // when its journal finishes it at the next open of the file (which is
  // said instead). An append that fails is cut off again (false); a
  // successful one is not flushed yet.
  bool WriteAt(int64_t offset, const void* buffer, size_t count);
  // WriteAt, with an append flushed as well: false (and reported) only when
  // the file holds what it held before.
  bool WriteRecord(int64_t offset, const void* buffer, size_t count);
  bool Truncate(int64_t size);
  bool Sync();
  // Reads the whole file as the next open will find it: with a write of
  // ours that failed after its bytes were down (its journal stayed) in
  // place. False on a read error.
  bool ReadAllAsNextOpenSees(std::vector<uint8_t>& bytes) const;
  // Replaces the whole contents in place (the file keeps its owner and
  // name): journaled like WriteAt, so a kill leaves the old contents or the
  // new. Replaced tells whether the file holds the new bytes or its journal
  // completes them at the next open (then false is returned, and Error
  // says so); otherwise the file is as it was and Error says what failed.
  bool RewriteInPlace(const std::vector<uint8_t>& bytes, std::string& error, bool* replaced = nullptr);
  void Close();

 private:
  int32_t fork_ = -1;
  std::string path_;
  std::string context_;
};

// Replaces the file Target by Bytes without ever leaving a half-written
// Target: the bytes go to TempPath, are flushed to the disk, and only then is
// TempPath renamed over Target. Where the folder does not let this account
// replace Target (another account's file in the sticky shared folder),
// Target is rewritten in place instead (TDataFile::RewriteInPlace, through
// this program's writer holding it when there is one). On any failure
// TempPath is removed, Target is untouched, Error says what failed and the
// result is false. Replaced (when given) tells whether Target holds the new
// bytes: true also when only the flush of the folder after the rename
// failed, or when a journal completes them at the next open.
bool ReplaceFileContents(const std::string& target, const std::string& tempPath, const std::vector<uint8_t>& bytes,
                         std::string& error, bool* replaced = nullptr);

// Makes the file open as File (held for writing) hold Image, where it held
// Old: written in place from the first byte that differs, journaled and
// flushed, then cut to Image's length. A kill leaves the old bytes or the
// new ones (with at most the old file's tail behind them), and the file
// stays the same file: any account that may write it may save it, whoever
// made it. False (and reported) when it does not hold Image.
bool WriteFileImageInPlace(TDataFile& file, const std::vector<uint8_t>& old, const std::vector<uint8_t>& image);

// Repairs a file of RecordSize-byte records that ends in an incomplete
// record (a write cut short): while holding it, the incomplete bytes are
// added to "<file>.torn" (flushed) and cut off the file; Bytes gets what it
// holds then. Repaired (TornCopy names the copy), Whole when it was whole by
// the time it was held (another program's record was being added), or
// Failed (it stays as it was). Torn (when given) gets the bytes cut off.
enum class tRecordRepair { Repaired, Whole, Failed };
tRecordRepair RepairIncompleteRecord(const std::string& path, size_t recordSize, const std::string& context,
                                     std::vector<uint8_t>& bytes, std::string& tornCopy,
                                     std::vector<uint8_t>* torn = nullptr);

// Puts in place an in-place update of the file that a kill cut short (its
// journal), unless another program holds the file for writing.
void FinishInterruptedUpdate(const std::string& path);

// Visits the complete records of a file image in order, each copied out with
// its offset; Visit returns false to stop.
template <typename TRecord, typename F>
void ForEachStoredRecord(const std::vector<uint8_t>& bytes, F&& visit) {
  TRecord rec;
  for (size_t pos = 0; pos + sizeof(TRecord) <= bytes.size(); pos += sizeof(TRecord)) {
    std::memcpy(&rec, bytes.data() + pos, sizeof(TRecord));
    if (!visit(rec, pos)) return;
  }
}

bool DataFileExists(const std::string& path);
bool RemoveDataFile(const std::string& path);
