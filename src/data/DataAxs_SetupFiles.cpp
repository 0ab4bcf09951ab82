// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_SetupFiles.h"

#include "data/DataAxs_RecordIO.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_Convert.h"
#include "data/ExerciseTraits.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"

namespace {

constexpr const char* kV5 = "Harmonaut 5.0";
constexpr const char* kV4 = "Harmonaut 4.0";
constexpr const char* kV2 = "Harmonaut 2.0";

std::string VersionText(const uint8_t* bytes) {
  const int len = std::min<int>(bytes[0], 15);
  return std::string(reinterpret_cast<const char*>(bytes) + 1, len);
}

// The whole file, at most limit bytes.
bool ReadFile(const std::string& path, std::vector<uint8_t>& data, int32_t& size) {
  // A save in place that a kill cut short is finished first.
  FinishInterruptedUpdate(path);
  size = MacFileSize(path);
  const int32_t fork = MacFileOpen(path, fmOpenRead);
  if (fork == kNoFork) return false;
  data.assign(size > 0 ? std::min<int32_t>(size, 4096) : 0, 0);
  int32_t got = 0;
  if (!data.empty()) got = MacFileRead(fork, data.data(), static_cast<int32_t>(data.size()));
  MacFileClose(fork);
  if (got != static_cast<int32_t>(data.size())) data.clear();
  return true;
}

void RemoveStaleSaveFiles(const std::string& path);

// The mode a new file of the user's gets: 0666 less the process's umask,
// read without changing it (0644 when the system doesn't tell).
mode_t UsualFileMode() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, f))
      if (unsigned m = 0; std::sscanf(line, "Umask: %o", &m) == 1) {
        mask = mode_t(m) & 0777;
        break;
      }
    std::fclose(f);
  }
  return 0666 & ~mask;
}

// A set-up saved outside the shared data folder is the user's own file: it
// gets the user's usual mode, not the shared files' 0666. Never through a
// link.
void GiveUsualMode(const std::string& path) {
  if (InSharedTree(path)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::fchmod(fd, UsualFileMode());
  ::close(fd);
}

}  // namespace

std::string ExpandCommonPath(const std::string& Name) {
  const std::string mark = kCommonFolderMark;
  if (Name.compare(0, mark.size(), mark) != 0) return Name;
  if (Name.size() < mark.size() + 2) return std::string();
  const QString rest = QString::fromStdString(Name.substr(mark.size() + 1));
  if (rest.startsWith('/') || rest.startsWith('\\')) return std::string();
  const QString base = QDir::cleanPath(QString::fromStdString(CommonFolder));
  const QString full = QDir::cleanPath(base + '/' + rest);
  if (base.isEmpty() || !full.startsWith(base + '/')) return std::string();
  for (const QString& part : rest.split(QRegularExpression("[/\\\\]")))
    if (part == "..") return std::string();
  return full.toStdString();
}

std::string DisplayFileName(const std::string& Name) { return Name; }

bool IsAutosaveFile(const std::string& Name) {
  const QString trimmed = QString::fromStdString(Name).trimmed();
  bool empty = true;
  for (QChar c : trimmed)
    if (c.unicode() > 32) empty = false;
  return empty || Name.find("CustomAutosave.hmt") != std::string::npos;
}

std::string SetupFileCaption(const std::string& Name) {
  if (IsAutosaveFile(Name)) return "Customized";
  const size_t slash = Name.find_last_of('/');
  return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

namespace {
// Takes the set-up from the bytes of its file (Size: the file's length).
bool SetupFromFileBytes(const std::string& FileName, const std::vector<uint8_t>& data, int32_t size,
                        tExerciseSetupV5& Setup, bool Silent) {
  Setup.Version = "x";
  try {
    const std::string version = data.size() >= 16 ? VersionText(data.data()) : std::string();
    if (version == kV5) {
      if (static_cast<int>(data.size()) >= kSetupV5Size) {
        std::memcpy(&Setup, data.data(), kSetupV5Size);
      } else {
        Setup.Version = "##";
      }
    } else if (version == kV4) {
      if (static_cast<int>(data.size()) >= kSetupV4Size) {
        tExerciseSetupV4 v4;
        std::memcpy(v4.Bytes, data.data(), kSetupV4Size);
        ConvertSetupV4ToV5(v4, Setup);
      }
    } else if (version == kV2) {
      tExerciseSetupV2 v2;
      bool ok = true;
      if (size == kSetupV2Size || size == kSetupV2Size + 1) {
        // The packed record (a file may carry one filler byte at its end).
        std::memcpy(v2.Bytes, data.data(), kSetupV2Size);
      } else if (size == kSetupV2AlignedSize) {
        // Version text, five 50-byte blocks, three times 30 bytes and a
        // filler byte, 29 bytes.
        const uint8_t* in = data.data();
        uint8_t* out = v2.Bytes;
        std::memcpy(out, in, 16 + 250);
        in += 266, out += 266;
        for (int b = 0; b < 3; ++b, in += 31, out += 30) std::memcpy(out, in, 30);
        std::memcpy(out, in, 29);
      } else {
        ok = false;
      }
      if (ok) {
        tExerciseSetupV4 v4;
        ConvertSetupV2ToV4(v2, v4);
        ConvertSetupV4ToV5(v4, Setup);
      }
    }
    // Values no menu can give are mended, and the user hears of it once.
    if (Setup.Version == kV5 && RangeCheckSetup(Setup) > 0 && !Silent)
      ShowMessageBox(QString(), LanguageText(5882), QString::fromStdString(FileName), MB_OK);
  } catch (const std::exception& e) {
    ShowErrorBox(QStringLiteral("Error loading file"), QString::fromUtf8(e.what()));
    Setup = DefaultExerciseSetup();
  }
  const bool valid = Setup.Version == kV5;
  if (!valid && !Silent) ShowMessageBox(QString(), LanguageText(5015), QString(), MB_OK);
  return valid;
}

// Reads the set-up file; false (said unless Silent) when it is not there.
bool ReadSetupFile(const std::string& FileName, std::vector<uint8_t>& data, int32_t& size, bool Silent) {
  const std::string path = FileName.empty() ? std::string() : ExpandCommonPath(FileName);
  if (path.empty() || !ReadFile(path, data, size)) {
    if (!Silent && !FileName.empty())
      ShowMessageBox(QString(), QStringLiteral("File does not exist:"), QString::fromStdString(FileName), 16);
    return false;
  }
  RemoveStaleSaveFiles(path);
  return true;
}
}  // namespace

bool LoadExerciseFile(const std::string& FileName, tExerciseSetupV5& Setup, bool Silent) {
  std::vector<uint8_t> data;
  int32_t size = -1;
  if (!ReadSetupFile(FileName, data, size, Silent)) return false;
  return SetupFromFileBytes(FileName, data, size, Setup, Silent);
}

namespace {
// The items file: mark, count, the CRC-32 of the set-up record it belongs
// to, the CRC-32 of its first 16 bytes and its records, the records.
constexpr char kItemsMark[8] = {'H', 'm', 'I', 't', 'e', 'm', 's', '2'};
// Written by earlier versions: no check value of its own.
constexpr char kItemsMarkV1[8] = {'H', 'm', 'I', 't', 'e', 'm', 's', '1'};
constexpr size_t kItemsHead = 20;
constexpr size_t kItemsHeadV1 = 16;
constexpr size_t kItemRecord = sizeof(tFileChordV5);

// The bytes of a set-up file that its items file's check value covers: the
// record of its version (a file may carry bytes behind it).
size_t SetupRecordLength(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 16) return bytes.size();
  const std::string version = VersionText(bytes.data());
  if (version == kV5) return std::min<size_t>(bytes.size(), size_t(kSetupV5Size));
  if (version == kV4) return std::min<size_t>(bytes.size(), size_t(kSetupV4Size));
  return bytes.size();
}

uint32_t SetupRecordCrc(const std::vector<uint8_t>& bytes) { return RecordCrc32(bytes.data(), SetupRecordLength(bytes)); }

// The set-up file's bytes as they are now; empty when it cannot be read.
std::vector<uint8_t> SetupFileBytes(const std::string& path) {
  std::vector<uint8_t> data;
  int32_t size = -1;
  if (!ReadFile(path, data, size) || size != int32_t(data.size())) data.clear();
  return data;
}

// The stored bytes of a set-up.
std::vector<uint8_t> SetupBytes(const tExerciseSetupV5& Setup, bool AsVersion4) {
  if (AsVersion4) {
    tExerciseSetupV4 v4;
    // Version 4 kept two rhythm options of the program with each rhythm part.
    ConvertSetupV5ToV4(Setup, v4, ProgramSettingsRec.AutoShowRhythm != 0,
                       ProgramSettingsRec.PlayRhythmWithMetronome != 0);
    return std::vector<uint8_t>(v4.Bytes, v4.Bytes + kSetupV4Size);
  }
  const auto* p = reinterpret_cast<const uint8_t*>(&Setup);
  return std::vector<uint8_t>(p, p + kSetupV5Size);
}

// The items file's own check value: the CRC-32 of its first 16 bytes
// followed by its Count records.
uint32_t ItemsFileCrc(const std::vector<uint8_t>& bytes, uint32_t count) {
  std::vector<uint8_t> covered(bytes.begin(), bytes.begin() + 16);
  covered.insert(covered.end(), bytes.begin() + long(kItemsHead), bytes.begin() + long(kItemsHead + count * kItemRecord));
  return RecordCrc32(covered.data(), covered.size());
}

// The items file's bytes for the items of a set-up record with check value
// SetupCrc; empty for no items.
std::vector<uint8_t> ItemsFileBytes(const std::vector<tFileChordV5>& items, uint32_t setupCrc) {
  if (items.empty()) return {};
  std::vector<uint8_t> bytes(kItemsHead + items.size() * kItemRecord);
  const uint32_t count = uint32_t(items.size());
  std::memcpy(bytes.data(), kItemsMark, 8);
  std::memcpy(bytes.data() + 8, &count, 4);
  std::memcpy(bytes.data() + 12, &setupCrc, 4);
  std::memcpy(bytes.data() + kItemsHead, items.data(), items.size() * kItemRecord);
  const uint32_t crc = ItemsFileCrc(bytes, count);
  std::memcpy(bytes.data() + 16, &crc, 4);
  return bytes;
}

// Removes what killed saves of this file left beside it: "<file>.<id>.tmp"
// of programs that no longer run (a running one may be writing it).
void RemoveStaleSaveFiles(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  const QString prefix = info.fileName() + QLatin1Char('.');
  const QDir dir = info.dir();
  static const QRegularExpression pidPart(QStringLiteral("^(?:items\\.)?([0-9]{1,9})\\.tmp$"));
  for (const QString& name : dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch m = pidPart.match(name.mid(prefix.size()));
    if (!m.hasMatch()) continue;
    const pid_t pid = pid_t(m.captured(1).toLong());
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string stale = dir.filePath(name).toStdString();
    struct stat st {};
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
  }
}

// Writes Bytes as the whole of the file Path. A file that is there is
// updated in place while this program holds it (whoever made it: in a
// shared folder another account's file cannot be replaced); a new one is
// written beside it under this program's own name and moved into place.
// False when Path does not hold Bytes; NotConfirmed when it does but the
// disk did not confirm the folder.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool& notConfirmed) {
  notConfirmed = false;
  std::string error;
  if (!DataFileExists(path)) {
    // The temporary file is this program's own: two programs saving one
    // new set-up at the same moment both succeed.
    bool replaced = false;
    if (ReplaceFileContents(path, path + "." + std::to_string(::getpid()) + ".tmp", bytes, error, &replaced))
      return true;
    if (replaced) {
      notConfirmed = true;
      return true;
    }
    // Made meanwhile by another program (of another account): updated in place.
    if (!DataFileExists(path)) return false;
  }
  TDataFile file;
  if (!file.OpenForWritingSilently(path)) return false;
  std::vector<uint8_t> old;
  if (!file.ReadAll(old)) return false;
  return WriteFileImageInPlace(file, old, bytes);
}
}  // namespace

std::string SetupItemsFileName(const std::string& FileName) {
  const std::string path = ExpandCommonPath(FileName);
  return path.empty() ? path : path + ".items";
}

std::vector<tFileChordV5> SetupCustomItems(const tExerciseSetupV5& Setup, const TToneDataV5& Library) {
  auto& lib = const_cast<TToneDataV5&>(Library);
  bool asked[5][kLibraryItems] = {};
  for (int n = 1; n <= 12; ++n) {
    tLibraryPart part;
    if (!ExerciseLibraryPart(n, part)) continue;
    if (const tChordExSetupV5* c = Setup.ChordSetup(n)) {
      const int first = ExTraits(n).FirstCustomItem;
      if (first < 1) continue;
      for (int i = first; i <= kLibraryItems; ++i)
        if (c->Items[i - 1]) asked[part][i - 1] = true;
    } else if (n == ex9MeloDict && Setup.Ex9.ScaleNo < kMelodyScaleLimit) {
      const int item = Setup.Ex9.ScaleNo + 1;
      if (item >= ExTraits(ex8ScaleID).FirstCustomItem) asked[lpScales][item - 1] = true;
    }
  }
  std::vector<tFileChordV5> items;
  for (int p = lpChordTypes; p <= lpProgressions; ++p) {
    const auto part = tLibraryPart(p);
    for (int i = 1; i <= kLibraryItems; ++i)
      if (asked[p][i - 1] && lib.Counts(part)[i - 1] != 0) items.push_back(LibraryItemRecord(lib, part, i));
  }
  return items;
}

tSetupItemsRead ReadSetupItems(const std::string& FileName, std::vector<tFileChordV5>& Items,
                               const std::vector<uint8_t>* SetupLoaded) {
  Items.clear();
  const std::string path = SetupItemsFileName(FileName);
  if (path.empty() || !DataFileExists(path)) return tSetupItemsRead::None;
  FinishInterruptedUpdate(path);  // a save in place that a kill cut short
  // A program saving this set-up holds its items file alone until the pair
  // is written; the pair is read once it is done, held shared (where this
  // account may write the file; otherwise as it is).
  struct TShared {
    int32_t Fork = kNoFork;
    ~TShared() {
      if (Fork != kNoFork) MacFileClose(Fork);
    }
  } shared;
  if (::access(path.c_str(), R_OK | W_OK) == 0)
    for (int tries = 0; tries < 200; ++tries) {
      shared.Fork = MacFileOpen(path, fmOpenShared);
      if (shared.Fork != kNoFork || LastFileError != feBusy) break;
      ::usleep(10000);
    }
  const int32_t size = MacFileSize(path);
  if (size == 0) return tSetupItemsRead::None;  // saved without items
  if (size < int32_t(kItemsHeadV1) || size > int32_t(kItemsHead + 5 * kLibraryItems * kItemRecord))
    return tSetupItemsRead::Damaged;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int32_t fork = MacFileOpen(path, fmOpenRead);
  if (fork == kNoFork) return tSetupItemsRead::None;
  const bool read = MacFileRead(fork, bytes.data(), size) == size;
  MacFileClose(fork);
  if (!read) return tSetupItemsRead::None;
  uint32_t count = 0, setupCrc = 0, crc = 0;
  std::memcpy(&count, bytes.data() + 8, 4);
  std::memcpy(&setupCrc, bytes.data() + 12, 4);
  size_t head = kItemsHead;
  if (std::memcmp(bytes.data(), kItemsMark, 8) == 0) {
    // Bytes behind the records are what a save cut short left of a longer
    // file: the check value tells whether the records are whole.
    std::memcpy(&crc, bytes.data() + 16, 4);
    if (count > 5 * kLibraryItems || kItemsHead + size_t(count) * kItemRecord > bytes.size() ||
        ItemsFileCrc(bytes, count) != crc)
      return tSetupItemsRead::Damaged;
  } else if (std::memcmp(bytes.data(), kItemsMarkV1, 8) == 0) {
    head = kItemsHeadV1;
    if (kItemsHeadV1 + size_t(count) * kItemRecord != bytes.size()) return tSetupItemsRead::Damaged;
  } else {
    return tSetupItemsRead::Damaged;
  }
  std::vector<tFileChordV5> items(count);
  for (uint32_t n = 0; n < count; ++n) {
    std::memcpy(&items[n], bytes.data() + head + n * kItemRecord, kItemRecord);
    if (!IsCustomItemRecord(items[n])) return tSetupItemsRead::Damaged;
  }
  // Only the items of the set-up file as it is: a set-up saved again by a
  // program that wrote no items file, or another set-up's items file.
  const std::vector<uint8_t> setupBytes = SetupLoaded ? *SetupLoaded : SetupFileBytes(ExpandCommonPath(FileName));
  if (setupBytes.empty() || SetupRecordCrc(setupBytes) != setupCrc) return tSetupItemsRead::OtherSetup;
  Items = std::move(items);
  return tSetupItemsRead::Taken;
}

namespace {
// What a load of a set-up with its items saw of the two files: the set-up's
// bytes and the items file's identity, size and time of change.
struct TPairSnapshot {
  std::vector<uint8_t> Setup;
  int32_t SetupSize = -1;
  struct stat Items {};
  bool ItemsThere = false;

  bool SameAs(const TPairSnapshot& other) const {
    return Setup == other.Setup && SetupSize == other.SetupSize && ItemsThere == other.ItemsThere &&
           (!ItemsThere || (Items.st_ino == other.Items.st_ino && Items.st_size == other.Items.st_size &&
                            Items.st_mtim.tv_sec == other.Items.st_mtim.tv_sec &&
                            Items.st_mtim.tv_nsec == other.Items.st_mtim.tv_nsec));
  }
};

void TakeItemsState(const std::string& itemsPath, TPairSnapshot& shot) {
  shot.ItemsThere = ::lstat(itemsPath.c_str(), &shot.Items) == 0;
}

// The items file held shared where this account may write it: a program
// saving the set-up holds it alone until its pair is written, so both files
// read meanwhile are one save's.
struct THeldItemsFile {
  int32_t Fork = kNoFork;
  explicit THeldItemsFile(const std::string& path) {
    if (!DataFileExists(path) || ::access(path.c_str(), R_OK | W_OK) != 0) return;
    for (int tries = 0; tries < 200; ++tries) {
      Fork = MacFileOpen(path, fmOpenShared);
      if (Fork != kNoFork || LastFileError != feBusy) break;
      ::usleep(10000);
    }
  }
  ~THeldItemsFile() {
    if (Fork != kNoFork) MacFileClose(Fork);
  }
  THeldItemsFile(const THeldItemsFile&) = delete;
  THeldItemsFile& operator=(const THeldItemsFile&) = delete;
};
}  // namespace

bool LoadExerciseFileWithItems(const std::string& FileName, tExerciseSetupV5& Setup, bool Silent,
                               std::vector<tFileChordV5>& Items, tSetupItemsRead& ItemsRead) {
  Items.clear();
  ItemsRead = tSetupItemsRead::None;
  const std::string itemsPath = SetupItemsFileName(FileName);
  TPairSnapshot read;
  // The items are checked against the set-up bytes read here, never against
  // the file as it is later: a save landing between the two reads gives no
  // items rather than another save's. Where the two files changed between
  // the reads (or a moment after them), both are read again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    {
      // A save of the items that a kill cut short is finished before they are held.
      if (!itemsPath.empty() && DataFileExists(itemsPath)) FinishInterruptedUpdate(itemsPath);
      const THeldItemsFile held(itemsPath);
      if (!ReadSetupFile(FileName, read.Setup, read.SetupSize, Silent || attempt > 0)) return false;
      TakeItemsState(itemsPath, read);
      ItemsRead = ReadSetupItems(FileName, Items, &read.Setup);
    }
    if (ItemsRead == tSetupItemsRead::Taken) break;
    ::usleep(attempt < 5 ? 2000 : 10000);
    TPairSnapshot now;
    TakeItemsState(itemsPath, now);
    if (!ReadSetupFile(FileName, now.Setup, now.SetupSize, true)) break;
    if (now.SameAs(read)) break;
  }
  return SetupFromFileBytes(FileName, read.Setup, read.SetupSize, Setup, Silent);
}

bool LoadSetupItems(const std::string& FileName, std::vector<tFileChordV5>& Items) {
  return ReadSetupItems(FileName, Items) == tSetupItemsRead::Taken;
}

int MoveSetupItems(tExerciseSetupV5& Setup, const std::vector<tMovedCustomItem>& Moved) {
  int beyond = 0;
  for (const tMovedCustomItem& m : Moved)
    for (int n = 1; n <= 12; ++n) {
      tLibraryPart part;
      if (!ExerciseLibraryPart(n, part) || part != m.Part) continue;
      if (tChordExSetupV5* c = Setup.ChordSetup(n)) {
        if (!c->Items[m.From - 1]) continue;
        c->Items[m.From - 1] = 0;
        if (m.To > 0) c->Items[m.To - 1] = 1;
      } else if (n == ex9MeloDict && Setup.Ex9.ScaleNo < kMelodyScaleLimit && Setup.Ex9.ScaleNo + 1 == m.From) {
        // Another program's scale lies under the old number now.
        const bool named = m.To > 0 && m.To <= kMelodyScaleLimit;
        Setup.Ex9.ScaleNo = uint8_t(named ? m.To - 1 : 0);
        if (!named && m.To > 0) beyond = m.To;
      }
    }
  return beyond;
}

bool SaveExerciseFile(const std::string& FileName, const tExerciseSetupV5& Setup, bool AsVersion4) {
  bool itemsSaved = false;
  return SaveExerciseFileWithItems(FileName, Setup, AsVersion4, nullptr, &itemsSaved);
}

bool SaveExerciseFileWithItems(const std::string& FileName, const tExerciseSetupV5& Setup, bool AsVersion4,
                               const TToneDataV5* Library, bool* ItemsSaved) {
  if (ItemsSaved) *ItemsSaved = false;
  if (FileName.empty()) return false;
  const std::string path = ExpandCommonPath(FileName);
  if (path.empty()) return false;
  RemoveStaleSaveFiles(path);
  const std::vector<uint8_t> bytes = SetupBytes(Setup, AsVersion4);
  const std::string itemsPath = path + ".items";
  // The pair is written while this program holds the items file: another
  // program saving this set-up meanwhile waits, so the set-up and the items
  // on the disk are one save's. The items carry the check value of the
  // set-up record they belong to: a reader between the two writes takes no
  // items rather than another save's.
  TDataFile pairLock;
  if (Library && !pairLock.OpenForWritingSilently(itemsPath)) return false;
  // False when the old set-up stays; the callers report it in their own
  // words. A set-up in place whose folder the disk did not confirm is saved,
  // and that is said here.
  bool notConfirmed = false;
  if (!WriteWholeFile(path, bytes, notConfirmed)) {
    if (Library && pairLock.Size() == 0) ::unlink(itemsPath.c_str());  // made for this save
    return false;
  }
  if (notConfirmed)
    ReportDataError(DataLanguageText(5941, "The change was saved, but the disk did not confirm it"),
                    DataLanguageText(5944, "It may be lost if the computer stops now.") + "\r\n" + path);
  GiveUsualMode(path);
  if (!Library) return true;
  const std::vector<uint8_t> items = ItemsFileBytes(SetupCustomItems(Setup, *Library), SetupRecordCrc(bytes));
  std::vector<uint8_t> old;
  bool itemsWritten = pairLock.ReadAll(old) && WriteFileImageInPlace(pairLock, old, items);
  // No items: no file left behind where this program may remove it (in a
  // shared folder another account's stays, empty). Removed while held: a
  // program waiting for it then makes a new one. An items file made for
  // this save that could not take its items (a full disk) goes too: empty,
  // it would tell a reader that the set-up asks none.
  if ((itemsWritten && items.empty()) || (!itemsWritten && old.empty() && pairLock.Size() == 0))
    ::unlink(itemsPath.c_str());
  GiveUsualMode(itemsPath);
  if (ItemsSaved) *ItemsSaved = itemsWritten;
  return true;
}
