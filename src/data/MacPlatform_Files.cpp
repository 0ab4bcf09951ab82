// SPDX-License-Identifier: GPL-3.0-or-later
// The fork file layer over POSIX: open/read/write/lseek with O_CLOEXEC,
// open-file-description locks for the sharing modes, errno mapped to the
// result codes the callers and the error texts know.
#include "data/MacPlatform.h"

#include "data/MessageBox.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int32_t LastFileError = 0;
std::string CurrentFileName;

std::string SideFileName(const std::string& path);

namespace {
std::mutex g_forksMutex;
std::map<int, std::string> g_forks;  // descriptors opened by this layer, with their paths
std::vector<std::string> g_sharedRoots;
std::mutex g_faultMutex;
TFileFaultHook g_faultHook;

void AddFork(int fd, const std::string& path) {
  std::lock_guard lock(g_forksMutex);
  g_forks[fd] = path;
}

std::string ForkPath(int fd) {
  std::lock_guard lock(g_forksMutex);
  const auto it = g_forks.find(fd);
  return it == g_forks.end() ? std::string() : it->second;
}

[[noreturn]] void KillHere() {
  ::raise(SIGKILL);
  ::_exit(137);
}

// The test hook's word on a call: a kill ends the process here; true when
// the call is to fail.
bool CallFails(TFileCall call, const std::string& path) {
  const TFileFault fault = FileFaultFor(call, path);
  if (fault == TFileFault::Kill) KillHere();
  return fault == TFileFault::Fail;
}

bool RemoveFork(int fd) {
  std::lock_guard lock(g_forksMutex);
  return g_forks.erase(fd) > 0;
}

bool IsFork(int fd) {
  std::lock_guard lock(g_forksMutex);
  return g_forks.count(fd) > 0;
}

void ShowCallError(const char* call, const std::string& file, int16_t code) {
  std::string caption, text;
  FileCallErrorBox(call, file, code, caption, text);
  ShowErrorBox(caption, text);
}

// A call on an open fork may go ahead: false (after the call's error) for
// a fork that is not open or a call the test hook fails.
bool ForkCallAllowed(int32_t fork, const char* callName, TFileCall call) {
  if (!IsFork(fork)) {
    ShowCallError(callName, CurrentFileName, rfNumErr);
    return false;
  }
  if (CallFails(call, ForkPath(fork))) {
    ShowCallError(callName, CurrentFileName, ioErr);
    return false;
  }
  return true;
}

// After an open, read, write or seek: expected outcomes are silent.
void MapTransferResult(const char* call, int16_t code) {
  switch (code) {
    case noErr: LastFileError = feNone; break;
    case fBsyErr: LastFileError = feBusy; break;
    case eofErr: LastFileError = feEndOfFile; break;
    default:
      ShowCallError(call, CurrentFileName, code);
      LastFileError = feOther;
      break;
  }
}

std::string WithoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps fork numbers at 1 or more (callers treat 0 as failure).
int AboveZero(int fd) {
  if (fd != 0) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

enum class TLockKind { None, Shared, Exclusive };

// 0, or the errno of the failed lock. A file system without
// open-file-description locks is used unlocked.
int TakeLock(int fd, TLockKind kind) {
  if (kind == TLockKind::None) return 0;
  struct flock fl {};
  fl.l_type = kind == TLockKind::Exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  const int err = errno;
  if (err == EAGAIN || err == EACCES) return err;
  return 0;  // EINVAL, ENOLCK: no locks here
}

int16_t OpenResultOfErrno(int err) {
  if (err == EAGAIN || err == EWOULDBLOCK || err == ETXTBSY) return fBsyErr;
  return MacResultOfErrno(err);
}

// Opens (with O_CREAT: makes when missing) a file. A file that is there is
// opened without O_CREAT: in a sticky shared folder the system may refuse
// O_CREAT on a file another account owns (fs.protected_regular) although
// the file itself lets every account write it. A file this call makes gets
// mode 0666 whatever the umask, so every account may change it from the
// start.
// Gives a file this program has just made (on its descriptor, never through
// a link) the mode every account may read and write it with, whatever the
// umask.
void OpenUpMadeFile(int fd) {
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0666) ::fchmod(fd, 0666);
}

// A part of side-file names no other program has: random, else the clock.
std::string UniquePart() {
  static std::atomic<uint32_t> counter{0};
  uint32_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    value = uint32_t(now.tv_nsec) ^ uint32_t(now.tv_sec) * 2654435761u;
  }
  value ^= counter.fetch_add(0x9E3779B9u);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", value);
  return hex;
}

// The inode the name means is the one open as Fd.
bool NameIsOpenFile(const std::string& name, int fd) {
  struct stat byName, open;
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 && byName.st_ino == open.st_ino &&
         byName.st_dev == open.st_dev;
}

// Makes a folder beside Path under a side name of this program's own and
// holds it as MakeSideFile holds a file: open as its descriptor (-1 when
// none could be made).
int MakeSideFolder(const std::string& path, std::string& name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    name = SideFileName(path);
    if (::mkdir(name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameIsOpenFile(name, fd)) return fd;
    if (fd >= 0) ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

int OpenOrMake(const std::string& path, int flags) {
  if ((flags & O_CREAT) == 0) return ::open(path.c_str(), flags);
  const auto make = [&] {
    // Made under a name of its own, given its mode and only then linked in
    // under the file's name (which fails when the name is there): another
    // account's program never meets the file with the umask's narrower mode.
    std::string fresh;
    const int made = MakeSideFile(path, fresh, (flags | O_EXCL | O_NOFOLLOW) & ~(O_NONBLOCK | O_CREAT));
    if (made < 0) {
      // A folder without room for a second name: made in place, and then
      // given its mode.
      const int direct = ::open(path.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666);
      OpenUpMadeFile(direct);
      return direct;
    }
    const bool linked = ::link(fresh.c_str(), path.c_str()) == 0;
    const int err = errno;
    ::unlink(fresh.c_str());
    ::flock(made, LOCK_UN);
    if (linked) {
      if (flags & O_NONBLOCK) ::fcntl(made, F_SETFL, ::fcntl(made, F_GETFL) | O_NONBLOCK);
      return made;
    }
    ::close(made);
    if (err != EEXIST) {
      // A file system without hard links: made in place.
      const int direct = ::open(path.c_str(), flags | O_EXCL | O_NOFOLLOW, 0666);
      OpenUpMadeFile(direct);
      return direct;
    }
    errno = err;
    return -1;
  };
  if (flags & O_EXCL) return make();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int made = make();
    if (made >= 0 || errno != EEXIST) return made;
    // Made meanwhile by another program: open that one.
  }
  errno = EEXIST;
  return -1;
}

// Opens a regular file; fd >= 1 or -1 with the result code in code.
int OpenRegular(const std::string& path, int flags, TLockKind lock, int16_t& code) {
  if (InSharedTree(path)) flags |= O_NOFOLLOW;
  int fd = OpenOrMake(path, flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && (flags & O_ACCMODE) == O_RDWR && errno == EACCES && lock == TLockKind::Exclusive) {
    // The best access available: read only, still denying writers.
    fd = ::open(path.c_str(), (flags & ~O_ACCMODE & ~O_CREAT) | O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    lock = TLockKind::Shared;
  }
  if (fd < 0) {
    code = OpenResultOfErrno(errno);
    return -1;
  }
  fd = AboveZero(fd);
  if (fd < 0) {
    code = OpenResultOfErrno(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    code = (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) ? notAFileErr : paramErr;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int lockErr = TakeLock(fd, lock);
  if (lockErr != 0) {
    ::close(fd);
    code = fBsyErr;
    return -1;
  }
  if (lock != TLockKind::None) {
    // The lock holds only while the name still means this file: another
    // program may have replaced it (a rewrite renames a new file over it)
    // between our open and our lock. Then this is a stale file: busy, so
    // the caller's retry opens the new one.
    struct stat now;
    if (::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      ::close(fd);
      code = fBsyErr;
      return -1;
    }
  }
  code = noErr;
  return fd;
}

// Sets the mode without following a link; skips when it is set already.
// An object another account owns is left alone when every account may
// already write it (and, for a folder, search it): only its owner could
// change its mode, and nothing is missing.
int16_t SetModeNoFollow(const std::string& path, mode_t mode) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return MacResultOfErrno(errno);
  if (S_ISLNK(st.st_mode)) return permErr;
  if ((st.st_mode & 07777) == mode) return noErr;
  const mode_t open = S_ISDIR(st.st_mode) ? mode_t(S_IWOTH | S_IXOTH) : mode_t(S_IWOTH);
  if (st.st_uid != ::geteuid() && (st.st_mode & open) == open) return noErr;
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
    return MacResultOfErrno(errno);
  return noErr;
}
}  // namespace

std::string SideFileName(const std::string& path) {
  return path + ".new" + std::to_string(::geteuid()) + "-" + std::to_string(::getpid()) + "-" + UniquePart();
}

int MakeSideFile(const std::string& path, std::string& name, int flags) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    name = SideFileName(path);
    const int fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Held before anything else: a start that meets it now leaves it alone;
    // one that took it first (and removes it) makes this try again.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameIsOpenFile(name, fd)) {
      OpenUpMadeFile(fd);
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

namespace {
// "<name>.new<digits>" (an earlier version's) or "<name>.new<uid>-<pid>-<hex>".
bool IsSideFileName(const std::string& name, bool& earlier) {
  const auto at = name.rfind(".new");
  if (at == std::string::npos || at == 0) return false;
  const std::string tail = name.substr(at + 4);
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i]))) ++i;
    return i > from;
  };
  if (!digits()) return false;
  earlier = i == tail.size();
  if (earlier) return true;
  if (tail[i++] != '-' || !digits() || i >= tail.size() || tail[i++] != '-') return false;
  const size_t hexFrom = i;
  while (i < tail.size() && std::isxdigit(static_cast<unsigned char>(tail[i]))) ++i;
  return i == tail.size() && i > hexFrom;
}
}  // namespace

void RemoveLeftSideFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(dir)) {
    bool earlier = false;
    if (IsSideFileName(e->d_name, earlier)) found.emplace_back(e->d_name);
  }
  ::closedir(dir);
  const time_t now = ::time(nullptr);
  for (const std::string& name : found) {
    const std::string path = base + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
    bool earlier = false;
    IsSideFileName(name, earlier);
    // An earlier version held none of its side files: one a moment old may
    // be a running program's still.
    if (earlier && now - st.st_mtime < 60) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
    if (fd < 0) continue;
    // Only one no program holds, and still under its name.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameIsOpenFile(path, fd)) {
      if (S_ISDIR(st.st_mode)) ::rmdir(path.c_str());
      else ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

int16_t MacResultOfErrno(int err) {
  switch (err) {
    case 0: return noErr;
    case ENOENT:
    case ENOTDIR: return fnfErr;
    case EACCES:
    case EPERM:
    case ELOOP: return permErr;  // ELOOP: a link where O_NOFOLLOW refuses one
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return fBsyErr;
    case EEXIST: return dupFNErr;
    case ENOSPC:
    case EDQUOT: return dskFulErr;
    case EROFS: return vLckdErr;
    case EIO: return ioErr;
    case ENAMETOOLONG: return bdNamErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    case ENOMEM:
    case EFBIG: return mFulErr;
    case EBADF: return rfNumErr;
    case EINVAL:
    case EFAULT: return paramErr;
    case EISDIR: return notAFileErr;
    case EXDEV: return diffVolErr;
    case ENXIO:
    case ENODEV: return nsvErr;
    default: return ioErr;
  }
}

void AddSharedTreeRoot(const std::string& root) {
  std::string r = WithoutTrailingSlash(root);
  if (r.empty()) return;
  for (const auto& have : g_sharedRoots)
    if (have == r) return;
  g_sharedRoots.push_back(r);
}

bool InSharedTree(const std::string& path) {
  for (const auto& r : g_sharedRoots) {
    if (path == r) return true;
    if (path.size() > r.size() && path.compare(0, r.size(), r) == 0 &&
        (path[r.size()] == '/' || r == "/"))
      return true;
  }
  return false;
}

void ClearSharedTreeRoots() { g_sharedRoots.clear(); }

int32_t MacFileCreate(const std::string& path) {
  CurrentFileName = path;
  int16_t code = noErr;
  const int fd = OpenRegular(path, O_RDWR | O_CREAT, TLockKind::Exclusive, code);
  if (fd < 0) {
    LastFileError = code == fBsyErr ? feBusy : feNotFound;
    return kNoFork;
  }
  if (CallFails(TFileCall::Truncate, path) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    LastFileError = feNotFound;
    return kNoFork;
  }
  // A file of this account's left with a narrower mode is opened up; one
  // of another account's is never touched (only its owner could).
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0666) ::fchmod(fd, 0666);
  AddFork(fd, path);
  LastFileError = feNone;
  return fd;
}

bool MacFileCreateIfMissing(const std::string& path) {
  CurrentFileName = path;
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK;
  if (InSharedTree(path)) flags |= O_NOFOLLOW;
  const int fd = OpenOrMake(path, flags);
  if (fd < 0) {
    const int err = errno;
    struct stat st;
    // Made meanwhile by another program: it stays as that program left it.
    const bool there = err == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    LastFileError = there ? feNone : feNotFound;
    return there;
  }
  ::close(fd);
  LastFileError = feNone;
  return true;
}

int16_t OpenResultNow(const std::string& path, bool create) {
  int16_t code = noErr;
  const int fd = OpenRegular(path, create ? O_RDWR | O_CREAT : O_RDWR, TLockKind::Exclusive, code);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? int16_t(noErr) : code;
}

int32_t MacFileOpen(const std::string& path, uint32_t mode) {
  CurrentFileName = path;
  if ((mode & 0xFFFF) == fmOpenOrCreate && !Exists(path)) {
    const int32_t created = MacFileCreate(path);
    if (created != kNoFork) MacFileClose(created);
    CurrentFileName = path;
  }
  int flags = O_RDWR;
  TLockKind lock = TLockKind::Shared;
  if ((mode & 0xFFFF) == fmOpenRead) {
    flags = O_RDONLY;
    lock = TLockKind::None;
  } else if ((mode & 0xFFFF) == fmOpenReadWriteDenyWrite) {
    lock = TLockKind::Exclusive;
  }
  int16_t code = noErr;
  const int fd = OpenRegular(path, flags, lock, code);
  if (fd >= 0) {
    AddFork(fd, path);
    LastFileError = feNone;
    return fd;
  }
  switch (code) {
    case fBsyErr: LastFileError = feBusy; break;
    case fnfErr: LastFileError = feNotFound; break;
    case eofErr: LastFileError = feEndOfFile; break;
    default:
      ShowCallError("FSOpenFork", path, code);
      LastFileError = feNotFound;
      break;
  }
  return kNoFork;
}

namespace {
// A read or write of Count bytes on Fork can start; false after the call's
// result (no such fork, a negative count).
bool TransferArgumentsValid(int32_t fork, int32_t count, const char* call) {
  if (!IsFork(fork)) {
    MapTransferResult(call, rfNumErr);
    return false;
  }
  if (count < 0) {
    MapTransferResult(call, paramErr);
    return false;
  }
  return true;
}
}  // namespace

int32_t MacFileRead(int32_t fork, void* buffer, int32_t count) {
  if (!TransferArgumentsValid(fork, count, "FSReadFork")) return 0;
  auto* p = static_cast<char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fork, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      MapTransferResult("FSReadFork", MacResultOfErrno(errno));
      return 0;
    }
    if (n == 0) {
      MapTransferResult("FSReadFork", eofErr);
      return 0;
    }
    done += static_cast<int32_t>(n);
  }
  LastFileError = feNone;
  return done;
}

int32_t MacFileWrite(int32_t fork, const void* buffer, int32_t count) {
  if (!TransferArgumentsValid(fork, count, "FSWriteFork")) return 0;
  const auto* p = static_cast<const char*>(buffer);
  int32_t done = 0;
  const TFileFault fault = FileFaultFor(TFileCall::Write, ForkPath(fork));
  if (fault != TFileFault::Go) {
    // Half of the bytes reach the file, as when a disk fills up or the
    // process dies inside the call.
    const int32_t half = count / 2;
    int32_t put = 0;
    while (put < half) {
      const ssize_t n = ::write(fork, p + put, static_cast<size_t>(half - put));
      if (n <= 0) break;
      put += static_cast<int32_t>(n);
    }
    if (fault == TFileFault::Kill) KillHere();
    MapTransferResult("FSWriteFork", dskFulErr);
    return 0;
  }
  while (done < count) {
    const ssize_t n = ::write(fork, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      MapTransferResult("FSWriteFork", errno == EBADF ? static_cast<int16_t>(wrPermErr) : MacResultOfErrno(errno));
      return 0;
    }
    done += static_cast<int32_t>(n);
  }
  LastFileError = feNone;
  return done;
}

int32_t MacFileSeek(int32_t fork, int32_t offset, int origin) {
  if (!IsFork(fork)) {
    MapTransferResult("FSSetForkPosition", rfNumErr);
    return -1;
  }
  struct stat st;
  const off_t mark = ::lseek(fork, 0, SEEK_CUR);
  if (mark < 0 || ::fstat(fork, &st) != 0) {
    MapTransferResult("FSSetForkPosition", MacResultOfErrno(errno));
    return -1;
  }
  int64_t target = 0;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(mark) + offset; break;
    case 2: target = static_cast<int64_t>(st.st_size) + offset; break;
    default: MapTransferResult("FSSetForkPosition", paramErr); return -1;
  }
  if (target < 0) {
    MapTransferResult("FSSetForkPosition", posErr);
    return -1;
  }
  if (target > st.st_size) {
    ::lseek(fork, st.st_size, SEEK_SET);
    MapTransferResult("FSSetForkPosition", eofErr);
    return -1;
  }
  if (::lseek(fork, static_cast<off_t>(target), SEEK_SET) < 0) {
    MapTransferResult("FSSetForkPosition", MacResultOfErrno(errno));
    return -1;
  }
  LastFileError = feNone;
  return 0;
}

void MacFileClose(int32_t fork) {
  if (fork == kNoFork) return;
  if (!RemoveFork(fork)) {
    ShowCallError("FSCloseFork", CurrentFileName, rfNumErr);
    return;
  }
  if (::close(fork) != 0 && errno != EINTR)
    ShowCallError("FSCloseFork", CurrentFileName, MacResultOfErrno(errno));
}

int32_t MacFileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

int64_t MacForkSize(int32_t fork) {
  struct stat st;
  if (!IsFork(fork) || ::fstat(fork, &st) != 0) return -1;
  return st.st_size;
}

int64_t MacForkPosition(int32_t fork) {
  if (!IsFork(fork)) return -1;
  return ::lseek(fork, 0, SEEK_CUR);
}

bool MacForkSetSize(int32_t fork, int64_t size) {
  if (!ForkCallAllowed(fork, "FSSetForkSize", TFileCall::Truncate)) return false;
  if (::ftruncate(fork, static_cast<off_t>(size)) != 0) {
    ShowCallError("FSSetForkSize", CurrentFileName,
                  errno == EBADF || errno == EINVAL ? static_cast<int16_t>(wrPermErr) : MacResultOfErrno(errno));
    return false;
  }
  return true;
}

bool MacForkFlush(int32_t fork) {
  if (!ForkCallAllowed(fork, "FSFlushFork", TFileCall::Sync)) return false;
  if (::fsync(fork) != 0 && errno != EINVAL && errno != EROFS) {
    ShowCallError("FSFlushFork", CurrentFileName, MacResultOfErrno(errno));
    return false;
  }
  return true;
}

bool MacForkWritable(int32_t fork) {
  if (!IsFork(fork)) return false;
  const int flags = ::fcntl(fork, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

void SetFileFaultHook(TFileFaultHook hook) {
  std::lock_guard lock(g_faultMutex);
  g_faultHook = std::move(hook);
}

TFileFault FileFaultFor(TFileCall call, const std::string& path) {
  TFileFaultHook hook;
  {
    std::lock_guard lock(g_faultMutex);
    hook = g_faultHook;
  }
  return hook ? hook(call, path) : TFileFault::Go;
}

bool CheckedRename(const std::string& from, const std::string& to) {
  if (CallFails(TFileCall::Rename, to)) {
    errno = EIO;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (CallFails(TFileCall::SyncFolder, dir)) {
    errno = EIO;
    return false;
  }
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  // Some file systems cannot flush a folder: nothing to wait for there.
  const bool ok = ::fsync(dfd) == 0 || errno == EINVAL || errno == EROFS;
  const int err = errno;
  ::close(dfd);
  errno = err;
  return ok;
}

bool MacCopyFile(const std::string& source, const std::string& target, bool failIfExists) {
  if (failIfExists && Exists(target)) return false;
  if (!Exists(source)) return false;
  const int32_t size = MacFileSize(source);
  if (size < 0) return false;
  const int32_t in = MacFileOpen(source, fmOpenRead);
  if (in == kNoFork) return false;
  std::vector<char> buffer(static_cast<size_t>(size));
  const int32_t got = size > 0 ? MacFileRead(in, buffer.data(), size) : 0;
  MacFileClose(in);
  // A failed read leaves the target alone.
  if (got != size) return false;

  const int32_t out = MacFileOpen(target, fmOpenOrCreate);
  if (out == kNoFork) return false;
  int32_t written = 0;
  if (size > 0) written = MacFileWrite(out, buffer.data(), size);
  bool ok = written == size;
  // The target ends as long as what was written: an exact copy.
  if (!MacForkSetSize(out, written)) ok = false;
  if (ok && !MacForkFlush(out)) ok = false;
  MacFileClose(out);
  return ok;
}

bool MacCopyObject(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path src(WithoutTrailingSlash(source));
  fs::path folder = fs::path(target).parent_path();
  if (!target.empty() && target.back() == '/') folder = fs::path(WithoutTrailingSlash(target));
  const fs::path dest = folder / src.filename();
  if (fs::exists(fs::symlink_status(dest, ec))) return false;
  fs::copy(src, dest, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return !ec;
}

namespace {
// Sets the mode of an existing object (not through a link); false for a
// missing one, or after the call's error.
bool SetExistingMode(const std::string& path, mode_t mode) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  const int16_t code = SetModeNoFollow(path, mode);
  if (code != noErr) {
    ShowCallError("FSSetCatalogInfo", path, code);
    return false;
  }
  return true;
}
}  // namespace

bool MacSetFilePermissions(const std::string& path) { return SetExistingMode(path, 0666); }

bool MacSetFolderPermissions(const std::string& path) {
  const std::string p = WithoutTrailingSlash(path);
  return SetExistingMode(p, InSharedTree(p) ? 01777 : 0777);
}

namespace {
// Makes one folder with the folder mode; true when it is there afterwards
// (made here or by another program meanwhile). In the shared tree it is made
// under a name of its own, given its mode and renamed into place, so another
// account's program never meets it with the umask's narrower mode (it could
// not make its files there).
bool MakeFolderWithItsMode(const std::string& folder) {
  const auto inPlace = [&] {
    if (::mkdir(folder.c_str(), 0777) != 0) return errno == EEXIST && IsFolder(folder);
    MacSetFolderPermissions(folder);
    return true;
  };
  if (!InSharedTree(folder)) return inPlace();
  std::string fresh;
  const int held = MakeSideFolder(folder, fresh);
  if (held < 0) return inPlace();  // no room for a second name
  // The mode of the folder it becomes (on its descriptor: never through a link).
  ::fchmod(held, 01777);
  // Never over a folder another program has just made.
  int moved = ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) moved = IsFolder(folder) ? -1 : ::rename(fresh.c_str(), folder.c_str());
  if (moved != 0) ::rmdir(fresh.c_str());
  ::close(held);
  if (moved == 0) return true;
  return IsFolder(folder);  // made by another program meanwhile
}
}  // namespace

bool MacForceDirectories(const std::string& path) {
  const std::string p = WithoutTrailingSlash(path);
  std::vector<std::string> missing;
  if (!p.empty() && !IsFolder(p)) {
    for (size_t i = 1; i <= p.size(); ++i) {
      if (i < p.size() && p[i] != '/') continue;
      const std::string part = p.substr(0, i);
      if (part != "/" && !Exists(part)) missing.push_back(part);
    }
  }
  bool ok = !p.empty();
  // Only the folders made here get their mode: one another program (maybe
  // of another account) made at the same moment is that program's to set.
  for (const auto& folder : missing) {
    if (!MakeFolderWithItsMode(folder)) {
      ok = false;
      break;
    }
  }
  return ok && IsFolder(p);
}
