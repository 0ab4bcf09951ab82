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
#include "data/DataAxs_Convert.h"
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
  // False on any failure; the callers report it in their own words.
  // The temporary file is this program's own: two programs saving one
  // set-up at the same moment (a shared lesson in the common folder) both
  // succeed, and the later one's set-up is the file's.
  std::string error;
  if (!ReplaceFileContents(path, path + "." + std::to_string(::getpid()) + ".tmp", bytes, error)) return false;
  GiveUsualMode(path);
  return true;
}
