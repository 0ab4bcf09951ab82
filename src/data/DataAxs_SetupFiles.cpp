// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_SetupFiles.h"

#include "data/DataAxs_RecordIO.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool LoadExerciseFile(const std::string& FileName, tExerciseSetupV5& Setup, bool Silent) {
  if (FileName.empty()) return false;
  const std::string path = ExpandCommonPath(FileName);
  std::vector<uint8_t> data;
  int32_t size = -1;
  if (path.empty() || !ReadFile(path, data, size)) {
    if (!Silent) ShowMessageBox(QString(), QStringLiteral("File does not exist:"), QString::fromStdString(FileName), 16);
    return false;
  }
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

namespace {
constexpr char kItemsMark[8] = {'H', 'm', 'I', 't', 'e', 'm', 's', '1'};
constexpr size_t kItemsHead = 16;
constexpr size_t kItemRecord = 106;

// The custom-items file's kind of a library part.
uint8_t KindOfPart(tLibraryPart part) {
  static constexpr uint8_t kKinds[] = {1, 7, 2, 8, 10};
  return kKinds[part];
}

bool PartOfKind(int kind, tLibraryPart& part) {
  for (int p = lpChordTypes; p <= lpProgressions; ++p)
    if (KindOfPart(tLibraryPart(p)) == kind) {
      part = tLibraryPart(p);
      return true;
    }
  return false;
}

// The set-up file's bytes as they are now; empty when it cannot be read.
std::vector<uint8_t> SetupFileBytes(const std::string& path) {
  std::vector<uint8_t> data;
  int32_t size = -1;
  if (!ReadFile(path, data, size) || size != int32_t(data.size())) data.clear();
  return data;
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
    } else if (n == ex9MeloDict && Setup.Ex9.ScaleNo < 50) {
      const int item = Setup.Ex9.ScaleNo + 1;
      if (item >= ExTraits(ex8ScaleID).FirstCustomItem) asked[lpScales][item - 1] = true;
    }
  }
  std::vector<tFileChordV5> items;
  for (int p = lpChordTypes; p <= lpProgressions; ++p) {
    const auto part = tLibraryPart(p);
    for (int i = 1; i <= kLibraryItems; ++i) {
      if (!asked[p][i - 1] || lib.Counts(part)[i - 1] == 0) continue;
      tFileChordV5 rec;
      rec.Kind = KindOfPart(part);
      rec.ToneCount = lib.Counts(part)[i - 1];
      rec.Index = uint16_t(i);
      rec.Definition = lib.Defs(part)[i - 1];
      if (const tString51* names = lib.Names(part)) rec.Name = names[i - 1];
      items.push_back(rec);
    }
  }
  return items;
}

bool SaveSetupItems(const std::string& FileName, const tExerciseSetupV5& Setup, const TToneDataV5& Library) {
  const std::string path = SetupItemsFileName(FileName);
  if (path.empty()) return false;
  const std::vector<tFileChordV5> items = SetupCustomItems(Setup, Library);
  if (items.empty()) return RemoveDataFile(path);
  const std::vector<uint8_t> setupBytes = SetupFileBytes(ExpandCommonPath(FileName));
  if (setupBytes.empty()) return false;
  std::vector<uint8_t> bytes(kItemsHead + items.size() * kItemRecord);
  const uint32_t count = uint32_t(items.size()), crc = RecordCrc32(setupBytes.data(), setupBytes.size());
  std::memcpy(bytes.data(), kItemsMark, 8);
  std::memcpy(bytes.data() + 8, &count, 4);
  std::memcpy(bytes.data() + 12, &crc, 4);
  std::memcpy(bytes.data() + kItemsHead, items.data(), items.size() * kItemRecord);
  std::string error;
  if (!ReplaceFileContents(path, path + "." + std::to_string(::getpid()) + ".tmp", bytes, error)) return false;
  GiveUsualMode(path);
  return true;
}

bool LoadSetupItems(const std::string& FileName, std::vector<tFileChordV5>& Items) {
  Items.clear();
  const std::string path = SetupItemsFileName(FileName);
  if (path.empty() || !DataFileExists(path)) return false;
  const int32_t size = MacFileSize(path);
  if (size < int32_t(kItemsHead) || size > int32_t(kItemsHead + 5 * kLibraryItems * kItemRecord)) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int32_t fork = MacFileOpen(path, fmOpenRead);
  if (fork == kNoFork) return false;
  const bool read = MacFileRead(fork, bytes.data(), size) == size;
  MacFileClose(fork);
  uint32_t count = 0, crc = 0;
  if (!read || std::memcmp(bytes.data(), kItemsMark, 8) != 0) return false;
  std::memcpy(&count, bytes.data() + 8, 4);
  std::memcpy(&crc, bytes.data() + 12, 4);
  if (kItemsHead + size_t(count) * kItemRecord != bytes.size()) return false;
  // Only the items of the set-up file as it is: a set-up saved again by a
  // program that wrote no items file has other bytes.
  const std::vector<uint8_t> setupBytes = SetupFileBytes(ExpandCommonPath(FileName));
  if (setupBytes.empty() || RecordCrc32(setupBytes.data(), setupBytes.size()) != crc) return false;
  for (uint32_t n = 0; n < count; ++n) {
    tFileChordV5 rec;
    std::memcpy(&rec, bytes.data() + kItemsHead + n * kItemRecord, kItemRecord);
    tLibraryPart part;
    if (!PartOfKind(rec.Kind, part) || rec.Index < 1 || rec.Index > kLibraryItems || rec.ToneCount == 0 ||
        rec.ToneCount > rec.Definition.size())
      continue;
    Items.push_back(rec);
  }
  return true;
}

bool SaveExerciseFile(const std::string& FileName, const tExerciseSetupV5& Setup, bool AsVersion4) {
  if (FileName.empty()) return false;
  const std::string path = ExpandCommonPath(FileName);
  if (path.empty()) return false;
  std::vector<uint8_t> bytes;
  if (AsVersion4) {
    tExerciseSetupV4 v4;
    // Version 4 kept two rhythm options of the program with each rhythm part.
    ConvertSetupV5ToV4(Setup, v4, ProgramSettingsRec.AutoShowRhythm != 0,
                       ProgramSettingsRec.PlayRhythmWithMetronome != 0);
    bytes.assign(v4.Bytes, v4.Bytes + kSetupV4Size);
  } else {
    const auto* p = reinterpret_cast<const uint8_t*>(&Setup);
    bytes.assign(p, p + kSetupV5Size);
  }
  // Written whole beside the file, flushed, then renamed over it: a failure
  // or a kill leaves the old set-up or the new one.
  // False when the old set-up stays; the callers report it in their own
  // words. A set-up in place whose folder the disk did not confirm is saved,
  // and that is said here.
  // The temporary file is this program's own: two programs saving one
  // set-up at the same moment (a shared lesson in the common folder) both
  // succeed, and the later one's set-up is the file's.
  std::string error;
  bool replaced = false;
  if (!ReplaceFileContents(path, path + "." + std::to_string(::getpid()) + ".tmp", bytes, error, &replaced)) {
    if (!replaced) return false;
    ReportDataError(DataLanguageText(5941, "The change was saved, but the disk did not confirm it"),
                    DataLanguageText(5944, "It may be lost if the computer stops now.") + "\r\n" + error);
  }
  GiveUsualMode(path);
  return true;
}
