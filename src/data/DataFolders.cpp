// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataFolders.h"

#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"
#include "data/Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HM_RESOURCE_DIR
#define HM_RESOURCE_DIR ""
#endif

std::string ProgramFolder;
std::string LanguageFolder;
std::string MediaFolder;
std::string DataRoot;
std::string CommonFolder;
std::string DocumentsFolder;

namespace {
void DefaultRetryPause(int milliseconds) {
  const int64_t until = GetMilliseconds() + milliseconds;
  for (;;) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    const int64_t left = until - GetMilliseconds();
    if (left <= 0) break;
    QThread::msleep(static_cast<unsigned long>(left < 20 ? left : 20));
  }
}

TRetryPause g_pause = &DefaultRetryPause;

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ExecutableFolder() {
  if (QCoreApplication::instance())
    return WithSlash(QCoreApplication::applicationDirPath().toStdString());
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string exe(buf, static_cast<size_t>(n));
  return WithSlash(exe.substr(0, exe.rfind('/')));
}

std::string FindProgramFolder() {
  const std::string env = Env("HARMONAUT_PROGRAM_DIR");
  if (!env.empty()) return WithSlash(env);
  return ProgramFolderFor(ExecutableFolder());
}
}  // namespace

std::string ProgramFolderFor(const std::string& executableFolder) {
  const std::string exe = WithSlash(executableFolder);
  const std::string installed = exe + "../share/harmonaut/";
  if (FolderExists(installed)) return installed;
  const std::string built = HM_RESOURCE_DIR;
  if (!built.empty() && FolderExists(built)) return WithSlash(built);
  return exe;
}

std::string SharedBaseFolder() {
  const std::string env = Env("HARMONAUT_SHARED");
  if (!env.empty()) return WithSlash(env);
  const std::string system = "/var/lib/harmonaut";
  if (FolderExists(system) && ::access(system.c_str(), W_OK | X_OK) == 0) return WithSlash(system);
  std::string xdg = Env("XDG_DATA_HOME");
  if (xdg.empty()) xdg = WithSlash(Env("HOME")) + ".local/share";
  return WithSlash(xdg) + "harmonaut/";
}

std::string SettingsStoreFolderPath() { return SharedBaseFolder() + ".harmonaut/"; }

std::string DataFolder() { return DataRoot + kDataFolderName; }

std::string ResultsFolder() { return DataFolder() + kResultsFolderName; }

void InitDataPaths() {
  ProgramFolder = FindProgramFolder();
  LanguageFolder = ProgramFolder + "Language/";
  MediaFolder = ProgramFolder + "Media/";
  const std::string shared = SharedBaseFolder();
  AddSharedTreeRoot(shared);
  DataRoot = shared + "Harmonaut/5.0/";
  CommonFolder = DataRoot + "Common/";
  DocumentsFolder = CommonFolder;
}

void InitDocumentsFolder() {
  const std::string home = WithSlash(Env("HOME"));
  const std::string direct = home + "Harmonaut/";
  // The desktop's documents folder (the XDG user folders; ~/Documents when
  // none is named), with a folder of the program's own in it.
  QString desktopDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (desktopDocuments.isEmpty()) desktopDocuments = QString::fromStdString(home + "Documents");
  const std::string documents = WithSlash(QDir::cleanPath(desktopDocuments).toStdString()) + "Harmonaut/";
  if (FolderExists(direct)) {
    DocumentsFolder = direct;
  } else if (FolderExists(documents)) {
    DocumentsFolder = documents;
  } else if (QDir().mkpath(QString::fromStdString(documents))) {
    // Made with the user's usual folder mode (the umask applies), also the
    // documents folder itself when the desktop has not made it yet: the
    // user's set-ups never land loose in the home folder.
    DocumentsFolder = documents;
  } else {
    DocumentsFolder = home;
  }
}

bool DataFilesExist(std::string& folder) {
  folder = WithSlash(folder);
  return EntryExists(folder + kDataFolderName + kUsersFileName);
}

void EnsureDataFiles() {
  std::string root = DataRoot;
  if (!DataFilesExist(root)) CreateDataFiles(root);
  // What programs killed while they made a file left beside it. (Only
  // those no running program holds go, where this account may remove them.)
  const std::string base = SharedBaseFolder();
  for (const std::string& folder : {base, base + "Harmonaut/", WithSlash(root), DataFolder(), ResultsFolder(),
                                    CommonFolder, DocumentsFolder})
    if (!folder.empty()) RemoveLeftSideFiles(folder);
}

bool CreateEmptyFile(const std::string& name) {
  // Two programs starting at once on a new data root both create the
  // files: whichever comes second finds the file there, which is success,
  // and never empties what the first has written into it meanwhile.
  return MacFileCreateIfMissing(name);
}

bool CreateDataFiles(const std::string& root) {
  try {
    const std::string r = WithSlash(root);
    const std::string data = r + kDataFolderName;
    const std::string results = data + kResultsFolderName;
    if (!MacForceDirectories(data) || !MacForceDirectories(results) ||
        !MacForceDirectories(r + "Common/")) {
      ShowErrorBox("Unable to create data directories", "");
      return false;
    }
    for (const std::string& file :
         {data + kUsersFileName, data + kChordFileName, data + kCommonFileName,
          data + kClassFileName, data + kSettingFileName, results + kUsersMirrorFileName}) {
      // A file that is there already keeps its records: a lost users file
      // must not take the mirror, the settings or the id counters with it.
      if (!CreateEmptyFile(file)) {
        ShowErrorBox("Unable to create Userdata files", "");
        return false;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

QString FileErrorMessage(int32_t lastFileError) {
  switch (lastFileError) {
    case feNone: return QStringLiteral("The operation completed successfully.");
    case feOther: return QStringLiteral("The file operation failed.");
    case feNotFound: return QStringLiteral("The file or a folder of its path cannot be found.");
    case feBusy: return QStringLiteral("The file is in use by another program.");
    case feEndOfFile: return QStringLiteral("The end of the file was reached.");
    default: return QStringLiteral("File error %1.").arg(lastFileError);
  }
}

namespace {
// The reason an open failed, in the words of the file errors.
QString OpenFailureText(int16_t code) {
  if (code == fnfErr || code == dirNFErr) return FileErrorMessage(feNotFound);
  if (code == noErr || code == fBsyErr) return FileErrorMessage(feBusy);
  return QString::fromStdString(MacErrorText(code));
}
}  // namespace

void SetDataFileRetryPause(TRetryPause pause) { g_pause = pause ? pause : &DefaultRetryPause; }

namespace {
// Why a busy file could not be opened; said also where no language file
// has been read.
QString BusyText() { return LanguageTextOr(5032, "The file is in use by another program. Try again?"); }

// Ten tries 200 ms apart, then Retry or Cancel; the last fork or -1.
int32_t RetryBusy(const std::string& fileName, uint32_t mode, const QString& caption,
                  const QString& text) {
  for (;;) {
    for (int i = 0; i < 10; ++i) {
      g_pause(200);
      const int32_t fork = MacFileOpen(fileName, mode);
      if (fork >= 1) return fork;
    }
    if (ShowMessageBox(QCoreApplication::applicationName(), caption, text,
                       MB_RETRYCANCEL_EXCLAMATION) != IDRETRY)
      return kNoFork;
  }
}
}  // namespace

int32_t OpenDataFileWithRetry(const std::string& fileName, const QString& context) {
  try {
    int32_t fork = MacFileOpen(fileName, fmOpenReadWriteDenyWrite);
    if (fork >= 1) return fork;
    QString caption = context;
    if (!caption.isEmpty()) caption += QStringLiteral("\r\n");
    const QString name = QString::fromStdString(fileName);
    const auto busy = [&] {
      return RetryBusy(fileName, fmOpenReadWriteDenyWrite, caption, BusyText() + "\n\r" + name);
    };
    switch (LastFileError) {
      case feNotFound: {
        // Only a file that is really missing is created (never emptied).
        const bool exists = EntryExists(fileName);
        if (!exists && MacFileCreateIfMissing(fileName)) {
          // Made now, by us or by another program at the same moment, which
          // may hold it already.
          fork = MacFileOpen(fileName, fmOpenReadWriteDenyWrite);
          if (fork >= 1) return fork;
          if (LastFileError == feBusy) return busy();
        }
        // Said as what happened: missing folder, no space, I/O error, ...
        const int16_t now = OpenResultNow(fileName, !exists);
        if (now == noErr || now == fBsyErr) {
          // It is there and free now (another program created it meanwhile).
          fork = MacFileOpen(fileName, fmOpenReadWriteDenyWrite);
          if (fork >= 1) return fork;
          if (LastFileError == feBusy) return busy();
        }
        ShowErrorBox(caption, OpenFailureText(now) + "\r\n" + name);
        return kNoFork;
      }
      case feBusy:
        return busy();
      default:
        ShowErrorBox(caption, FileErrorMessage(LastFileError) + "\r\n" + name);
        return fork;
    }
  } catch (...) {
    return kNoFork;
  }
}

int32_t OpenDataFileForReading(const std::string& fileName) {
  try {
    int32_t fork = MacFileOpen(fileName, fmOpenRead);
    if (fork >= 1) return fork;
    const QString name = QString::fromStdString(fileName);
    switch (LastFileError) {
      case feNotFound:
        // Created empty when missing (never emptied: another program may
        // have made it a moment ago); readers hold it without denying writers.
        if (!MacFileCreateIfMissing(fileName)) {
          ShowErrorBox(FileErrorMessage(LastFileError == feNone ? feNotFound : LastFileError),
                       "Unable to create:\r\n" + name);
          return kNoFork;
        }
        return MacFileOpen(fileName, fmOpenRead);
      case feBusy:
        return RetryBusy(fileName, fmOpenRead, BusyText(), name);
      default:
        ShowErrorBox(FileErrorMessage(LastFileError), name);
        return fork;
    }
  } catch (...) {
    return kNoFork;
  }
}

std::string ExpandCommonFolderMark(const std::string& name) {
  const std::string mark = kCommonFolderMark;
  if (name.compare(0, mark.size(), mark) == 0) return CommonFolder + name.substr(mark.size());
  return name;
}

bool FileInUse(const std::string& name) {
  const std::string path = ExpandCommonFolderMark(name);
  const int32_t saved = LastFileError;
  const std::string savedName = CurrentFileName;
  const int32_t fork = MacFileOpen(path, fmOpenShared);
  const bool inUse = fork == kNoFork;
  MacFileClose(fork);
  LastFileError = saved;
  CurrentFileName = savedName;
  return inUse;
}

std::string CleanFileNameText(const std::string& text, int maxLength) {
  static const QString kLeftOut = QStringLiteral(" \"'*+,-./:;<>?\\^`|") + QChar(0x00B4);
  const QString in = QString::fromStdString(text);
  QString out;
  for (int i = 0; i < in.size() && out.size() < maxLength; ++i) {
    const QChar c = in.at(i);
    if (kLeftOut.contains(c)) continue;
    out += c;
    if (c.isHighSurrogate() && i + 1 < in.size()) out += in.at(++i);
  }
  return out.toStdString();
}
