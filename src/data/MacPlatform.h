// SPDX-License-Identifier: GPL-3.0-or-later
// The fork file layer: every data file, set-up file and tutor file is read
// and written through these calls (POSIX underneath). Unexpected failures
// are shown at once in an error box naming the call and the file; expected
// ones (busy, missing at open, end of file) are silent. The outcome of the
// last open, read, write or seek is left in LastFileError.
//
// Sharing: a writer opened with fmOpenReadWriteDenyWrite holds an
// open-file-description lock, so a second such writer (in this or another
// process) finds the file busy (LastFileError 32) until the first closes.
// Shared writers (fmOpenShared, fmOpenOrCreate) are refused while a
// deny-write writer holds the file; read-only opens never wait.
//
// Files below a registered shared tree (AddSharedTreeRoot) are opened with
// O_NOFOLLOW; folders created there get 01777 (the sticky bit), files 0666.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A fork reference: 1 or more is an open fork, -1 none.
constexpr int32_t kNoFork = -1;

// Open modes of MacFileOpen (the classic file-mode numbers).
enum : uint32_t {
  fmOpenOrCreate = 0xFFFF,            // create when missing, then shared read and write
  fmOpenRead = 0x40,                  // read only, never blocked
  fmOpenReadWriteDenyWrite = 0x22,    // best access, writing denied to others
  fmOpenShared = 0x42,                // any other value: shared read and write
};

// Values of LastFileError.
enum : int32_t {
  feNone = 0,
  feOther = 1,        // read, write, seek: an error box was shown
  feNotFound = 2,     // open: file or folder missing (silent), or any other open error (box)
  feBusy = 32,        // held by another opener (silent)
  feEndOfFile = 38,   // end of file reached (silent)
};

// Outcome of the last open, read, write or seek (main thread).
extern int32_t LastFileError;
// The path most recently passed to MacFileOpen; every error box after the
// open names this file.
extern std::string CurrentFileName;

int32_t MacFileOpen(const std::string& path, uint32_t mode);
// Creates the file empty (an existing one is emptied unless another writer
// holds it), mode 0666, opened as fmOpenReadWriteDenyWrite. -1 without a box
// when it cannot be created.
int32_t MacFileCreate(const std::string& path);
// Creates the file empty with mode 0666 when it is missing, and never
// empties or waits for one that is there: another program may have made it,
// and filled it, a moment ago. True when a file is there afterwards (never
// through a link in the shared tree). No box.
bool MacFileCreateIfMissing(const std::string& path);
// Reads count bytes at the fork's mark; the count, or 0 on any error
// (also when only part was read before the end of the file: LastFileError 38).
int32_t MacFileRead(int32_t fork, void* buffer, int32_t count);
// Writes count bytes at the fork's mark; the count, or 0 on any error.
int32_t MacFileWrite(int32_t fork, const void* buffer, int32_t count);
// Origin 0 from the start, 1 from the mark, 2 from the end. 0 or -1.
// Positions past the end give LastFileError 38 and leave the mark at the end.
int32_t MacFileSeek(int32_t fork, int32_t offset, int origin);
// Closes the fork; -1 is ignored.
void MacFileClose(int32_t fork);
// Size of the file at path, -1 when there is none.
int32_t MacFileSize(const std::string& path);
// True only when the target is an exact copy of the source afterwards.
bool MacCopyFile(const std::string& source, const std::string& target, bool failIfExists);
// Copies the source (file or folder) into the folder of target under the
// source's own name; reports nothing. False when that name exists there.
bool MacCopyObject(const std::string& source, const std::string& target);
// Mode 0666 (owner and group unchanged); never through a symbolic link.
bool MacSetFilePermissions(const std::string& path);
// Mode 0777 (01777 in a shared tree); a trailing "/" is ignored.
bool MacSetFolderPermissions(const std::string& path);
// Creates every missing folder of the path, each new one with the folder
// mode; true when the whole path exists afterwards.
bool MacForceDirectories(const std::string& path);

// Additions of this platform (no box, LastFileError untouched unless noted):
// the fork's size, -1 on error.
int64_t MacForkSize(int32_t fork);
// The fork's mark, -1 on error.
int64_t MacForkPosition(int32_t fork);
// Sets the fork's length (cuts or extends with zeros); box and false on error.
bool MacForkSetSize(int32_t fork, int64_t size);
// Flushes the fork to the disk; box and false on error.
bool MacForkFlush(int32_t fork);
// True when the fork may be written: an open for writing of a file this
// account may only read gives the best access there is, reading.
bool MacForkWritable(int32_t fork);

// What an open for writing of Path (with Create: creating it when missing)
// meets right now: noErr, fBsyErr while another writer holds it, or the
// system's reason. Nothing stays open; a created file stays (empty).
int16_t OpenResultNow(const std::string& path, bool create);

// English text of an operating-system result code; "Unknown error (N)".
std::string MacErrorText(int16_t code);
// The error box of a failed file call (Call: "FSWriteFork", ...): a full
// disk and a folder or disk that may not be written are said in plain
// words naming the file; anything else as the call's name and the code's
// text.
void FileCallErrorBox(const char* call, const std::string& file, int16_t code, std::string& caption,
                      std::string& text);
// A 16-bit result code widened for callers that keep codes as integers.
inline int32_t MacResultToInt(int16_t code) { return code; }
// The result code for a POSIX errno value.
int16_t MacResultOfErrno(int err);

// Result codes this layer produces.
enum : int16_t {
  noErr = 0,
  dirFulErr = -33,
  dskFulErr = -34,
  nsvErr = -35,
  ioErr = -36,
  bdNamErr = -37,
  fnOpnErr = -38,
  eofErr = -39,
  posErr = -40,
  mFulErr = -41,
  tmfoErr = -42,
  fnfErr = -43,
  wPrErr = -44,
  fLckdErr = -45,
  vLckdErr = -46,
  fBsyErr = -47,
  dupFNErr = -48,
  opWrErr = -49,
  paramErr = -50,
  rfNumErr = -51,
  permErr = -54,
  wrPermErr = -61,
  dirNFErr = -120,
  notAFileErr = -1302,
  diffVolErr = -1303,
};

// Fault injection (tests): every write, cut, flush, rename and folder flush
// of the data stores asks the hook first. Fail makes the call fail as a full
// or broken disk would (a write then goes half way first); Kill ends the
// process right there with SIGKILL (a write again half way), as a crash or
// a power cut would. No hook: every call goes through.
enum class TFileCall { Write, Truncate, Sync, Rename, SyncFolder };
enum class TFileFault { Go, Fail, Kill };
using TFileFaultHook = std::function<TFileFault(TFileCall call, const std::string& path)>;
void SetFileFaultHook(TFileFaultHook hook);
// What the hook says about one call (Go without a hook).
TFileFault FileFaultFor(TFileCall call, const std::string& path);
// The checked steps of a safe replacement, for every store: rename(from, to)
// and the flush of the folder holding Path. Both false with errno set.
bool CheckedRename(const std::string& from, const std::string& to);
bool SyncFolderOf(const std::string& path);

// Side files: a file or folder is made under a name of its own beside its
// place ("<path>.new<uid>-<pid>-<random>", which no other program of any
// account has) before it is moved there. MakeSideFile makes such a file
// empty (never through a link), mode 0666 whatever the umask, opened with
// Flags, and holds it (flock) while it is open; -1 with errno when none can
// be made. RemoveLeftSideFiles, at a start, removes the side files in
// Folder that no running program holds (those of killed programs; an
// earlier version's "<path>.new<pid>" once a minute old) where this account
// may remove them.
int MakeSideFile(const std::string& path, std::string& name, int flags);
void RemoveLeftSideFiles(const std::string& folder);

// Folders below a shared root get the shared-tree treatment (see above).
void AddSharedTreeRoot(const std::string& root);
bool InSharedTree(const std::string& path);
void ClearSharedTreeRoots();  // tests
