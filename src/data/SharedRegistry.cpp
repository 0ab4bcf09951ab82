// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SharedRegistry.h"

#include "data/DataFolders.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string SettingsStoreFolder;
std::unique_ptr<TIniFile> SettingsStore;

namespace {
std::string ErrnoText(int err) { return std::strerror(err); }

int OpenFlags(const std::string& path) { return InSharedTree(path) ? O_NOFOLLOW : 0; }

bool IsSectionLine(const QString& line, QString* name = nullptr) {
  const QString t = line.trimmed();
  if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']')) return false;
  if (name) *name = t.mid(1, t.size() - 2);
  return true;
}

bool IsComment(const QString& line) {
  const QString t = line.trimmed();
  return t.isEmpty() || t.startsWith(';') || t.startsWith('#');
}

// Key of a "key=value" line, empty for other lines.
QString KeyOf(const QString& line) {
  if (IsComment(line)) return {};
  const int eq = line.indexOf('=');
  return eq < 0 ? QString() : line.left(eq).trimmed();
}

QString ValueOf(const QString& line) { return line.mid(line.indexOf('=') + 1); }

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Lines of the file; a final empty piece after the last line break dropped.
QStringList LinesOf(const QString& text) {
  QStringList lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  return lines;
}

// [first, last) line range of the section's body, or first = -1.
std::pair<int, int> FindSection(const QStringList& lines, const QString& section) {
  for (int i = 0; i < lines.size(); ++i) {
    QString name;
    if (IsSectionLine(lines[i], &name) && Same(name, section)) {
      int end = i + 1;
      while (end < lines.size() && !IsSectionLine(lines[end])) ++end;
      return {i + 1, end};
    }
  }
  return {-1, -1};
}

int FindKey(const QStringList& lines, std::pair<int, int> range, const QString& name) {
  for (int i = range.first; i >= 0 && i < range.second; ++i)
    if (Same(KeyOf(lines[i]), name)) return i;
  return -1;
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}
}  // namespace

QString IniSafeValue(const QString& value) {
  QString v = value;
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace('\r', ' ');
  v.replace('\n', ' ');
  return v;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

QString TIniFile::Load() const {
  const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | OpenFlags(fileName_));
  if (fd < 0) {
    if (errno == ENOENT) return {};
    throw TIniFileError("Unable to read " + fileName_ + ": " + ErrnoText(errno));
  }
  QByteArray bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw TIniFileError("Unable to read " + fileName_ + ": " + ErrnoText(err));
    }
    bytes.append(buf, n);
  }
  ::close(fd);
  return QString::fromUtf8(bytes);
}

// Writes the whole text: first into a fresh file beside the store that
// then replaces it, so a failed write never leaves half a store. The store
// is every account's: it is made 0666 from the start. Where the folder does
// not let this account replace another account's file (the sticky shared
// folder), the store is rewritten in place: the new text first, then the
// file cut to its length, so a failure part way leaves every value whole
// (at worst some old lines repeated after the new ones).
void TIniFile::Save(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const auto failed = [&](const std::string& what, int err) {
    return TIniFileError("Unable to write " + fileName_ + ": " + what + ErrnoText(err), TIniFileError::TAction::Writing);
  };
  struct stat old {};
  const bool existed = ::lstat(fileName_.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode))
    throw TIniFileError("Unable to write " + fileName_ + ": not a plain file", TIniFileError::TAction::Writing);

  // The fresh file is this program's own (held while it lives, so that no
  // start takes it for a killed program's). In the shared tree the store is
  // every account's; elsewhere a store that is there keeps its mode.
  std::string temp;
  int fd = MakeSideFile(fileName_, temp, O_WRONLY);
  if (fd >= 0) {
    if (existed && !InSharedTree(fileName_)) ::fchmod(fd, old.st_mode & 0777);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ok && CheckedRename(temp, fileName_);
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    if (ok) {
      // The rename made durable too; a folder that cannot be flushed is a
      // failure to report.
      if (!SyncFolderOf(fileName_)) throw failed("the folder could not be flushed: ", errno);
      return;
    }
  }

  // In place: the file is there (a missing one was made above unless the
  // folder refuses new files, and then this fails too).
  fd = ::open(fileName_.c_str(), O_WRONLY | O_CLOEXEC | OpenFlags(fileName_));
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) ::fchmod(fd, 0666);  // made here: every account's, whatever the umask
  }
  if (fd < 0) throw failed("", errno);
  const bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) throw failed("", err);
}

bool TIniFile::ValueExists(const QString& section, const QString& name) const {
  const QStringList lines = LinesOf(Load());
  return FindKey(lines, FindSection(lines, section), name) >= 0;
}

bool TIniFile::SectionExists(const QString& section) const {
  return FindSection(LinesOf(Load()), section).first >= 0;
}

QString TIniFile::ReadString(const QString& section, const QString& name,
                             const QString& def) const {
  const QStringList lines = LinesOf(Load());
  const int i = FindKey(lines, FindSection(lines, section), name);
  return i < 0 ? def : ValueOf(lines[i]);
}

void TIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
  QStringList lines = LinesOf(Load());
  const QString entry = IniSafeValue(name).trimmed() + '=' + IniSafeValue(value);
  const auto range = FindSection(lines, section);
  if (range.first < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << '[' + IniSafeValue(section) + ']' << entry;
  } else {
    const int i = FindKey(lines, range, name);
    if (i >= 0) {
      lines[i] = entry;
    } else {
      // After the section's last entry, before any blank lines that end it.
      int at = range.second;
      while (at > range.first && lines[at - 1].trimmed().isEmpty()) --at;
      lines.insert(at, entry);
    }
  }
  Save(lines.join('\n') + '\n');
}

void TIniFile::DeleteKey(const QString& section, const QString& name) {
  QStringList lines = LinesOf(Load());
  const int i = FindKey(lines, FindSection(lines, section), name);
  if (i < 0) return;
  lines.removeAt(i);
  Save(lines.join('\n') + '\n');
}

void TIniFile::EraseSection(const QString& section) {
  QStringList lines = LinesOf(Load());
  const auto range = FindSection(lines, section);
  if (range.first < 0) return;
  lines.erase(lines.begin() + (range.first - 1), lines.begin() + range.second);
  Save(lines.isEmpty() ? QString() : lines.join('\n') + '\n');
}

std::string RegistryErrorTitle(const std::exception& e) {
  const auto* store = dynamic_cast<const TIniFileError*>(&e);
  return store && store->Writing() ? "Error writing to registry" : "Error reading from registry";
}

TIniFile& RequireSettingsStore() {
  if (!SettingsStore) throw TIniFileError("The settings store is not available");
  return *SettingsStore;
}

bool CreateSharedRegistry() {
  AddSharedTreeRoot(SharedBaseFolder());
  SettingsStoreFolder = SettingsStoreFolderPath();
  struct stat st {};
  auto isFolder = [&] { return ::stat(SettingsStoreFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode); };
  if (!isFolder()) MacForceDirectories(SettingsStoreFolder);
  if (!isFolder()) {
    ShowErrorBox("Error creating registry data", "");
    SettingsStore.reset();
    return false;
  }
  SettingsStore = std::make_unique<TIniFile>(SettingsStoreFolder + "reg.ini");
  RemoveLeftSideFiles(SettingsStoreFolder);
  // A store an earlier version left readable only (0644) is opened up by
  // its owner, so that every account's settings can be written again.
  const int fd = ::open(SettingsStore->FileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0666)
      ::fchmod(fd, 0666);
    ::close(fd);
  }
  return true;
}
