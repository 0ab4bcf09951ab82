// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/MacPlatform.h"
#include "data/platform/ScriptedMessageBoxes.h"

#include "ForkHolder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
class MacFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    // FreshDir is given the test's name, so each test gets its own folder; the trailing slash lets
    // Path join names by plain concatenation.
    dir_ = hmtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name())
               .toStdString() + "/";
    // Shared tree roots are cleared before and after each test, so a root one test adds never
    // changes how the next test's paths are handled.
    ClearSharedTreeRoots();
  }
  void TearDown() override { ClearSharedTreeRoots(); }

  std::string Path(const std::string& name) const { return dir_ + name; }

  // Truncates and writes the bytes; the temporary stream closes at the end of the statement, so
  // the file is complete before the next line reads it.
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file of the ten digits in the test's folder; its path.
  std::string TenDigits(const std::string& name) const {
    Write(Path(name), "0123456789");
    return Path(name);
  }
  // Reads the whole file as bytes; a missing file gives an empty string because the stream fails
  // at once.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Uses lstat, so for a link it reports the link itself and not its target; on failure st stays
  // zeroed and the result is 0.
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, so shared-tree
    // folders can be compared against 01777.
    return st.st_mode & 07777;
  }

  // Records every message box the layer raises during the test; tests check its size to tell a
  // silent failure from a reported one.
  TScriptedMessageBoxes boxes_;
  std::string dir_;
};
}  // namespace

// A missing file opened for reading fails with feNotFound and no box, but CurrentFileName still
// records the path that was tried.
TEST_F(MacFiles, OpenMissingIsSilentAndOpenOrCreateMakesAShared0666File) {
  const std::string p = Path("new.dat");
  EXPECT_EQ(MacFileOpen(p, fmOpenRead), kNoFork);
  EXPECT_EQ(LastFileError, feNotFound);
  EXPECT_EQ(CurrentFileName, p);
  EXPECT_TRUE(boxes_.Shown.empty());

  const int32_t fork = MacFileOpen(p, fmOpenOrCreate);
  ASSERT_GE(fork, 1);
  EXPECT_EQ(LastFileError, feNone);
  // The umask is 022 here, so 0666 shows the layer sets the mode itself instead of leaving it to
  // the umask-masked create mode.
  EXPECT_EQ(Mode(p), 0666u);
  EXPECT_EQ(MacFileWrite(fork, "abc", 3), 3);
  MacFileClose(fork);
  EXPECT_EQ(Read(p), "abc");
  EXPECT_EQ(MacFileSize(p), 3);
  // A missing file has size -1, not 0, so callers can tell missing from empty.
  EXPECT_EQ(MacFileSize(Path("none")), -1);
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(MacFiles, DenyWriteWriterMakesOtherWritersBusyButNotReaders) {
  const std::string p = TenDigits("held.dat");
  const int32_t writer = MacFileOpen(p, fmOpenReadWriteDenyWrite);
  ASSERT_GE(writer, 1);

  // Every writable mode is refused with feBusy while the deny-write writer holds the file.
  for (uint32_t mode : {uint32_t(fmOpenReadWriteDenyWrite), uint32_t(fmOpenShared),
                        uint32_t(fmOpenOrCreate)}) {
    EXPECT_EQ(MacFileOpen(p, mode), kNoFork) << std::hex << mode;
    EXPECT_EQ(LastFileError, feBusy);
  }
  EXPECT_EQ(MacFileCreate(p), kNoFork);  // never empties a file someone writes
  EXPECT_EQ(Read(p), "0123456789");

  // Reading stays allowed alongside the deny-write writer.
  const int32_t reader = MacFileOpen(p, fmOpenRead);
  EXPECT_GE(reader, 1);
  MacFileClose(reader);
  MacFileClose(writer);
  // After both forks are closed the hold is gone and a new deny-write open succeeds, which shows
  // that closing releases it.
  const int32_t again = MacFileOpen(p, fmOpenReadWriteDenyWrite);
  EXPECT_GE(again, 1);
  MacFileClose(again);
  EXPECT_TRUE(boxes_.Shown.empty());
}

// The hold is taken by a separate process; the busy result shows the deny check sees holds outside
// this process, and Release lets the next open succeed.
TEST_F(MacFiles, FileHeldByAnotherProcessIsBusy) {
  const std::string p = Path("other.dat");
  TForkHolder holder(p);
  ASSERT_TRUE(holder.Held());
  EXPECT_EQ(MacFileOpen(p, fmOpenReadWriteDenyWrite), kNoFork);
  EXPECT_EQ(LastFileError, feBusy);
  holder.Release();
  const int32_t fork = MacFileOpen(p, fmOpenReadWriteDenyWrite);
  EXPECT_GE(fork, 1);
  MacFileClose(fork);
}

// Unlike a missing file, a folder is an unexpected failure: LastFileError is still feNotFound, but
// one box is shown naming the call and the path, with Flags 0.
TEST_F(MacFiles, OpeningAFolderShowsTheOpenBox) {
  EXPECT_EQ(MacFileOpen(dir_, fmOpenRead), kNoFork);
  EXPECT_EQ(LastFileError, feNotFound);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption.toStdString(), "FSOpenFork error on file: " + dir_);
  EXPECT_EQ(boxes_.Shown[0].Message, "Specified file is a directory");
  EXPECT_EQ(boxes_.Shown[0].Flags, 0u);
}

TEST_F(MacFiles, ReadPastTheEndReturnsZeroAndSetsEndOfFile) {
  const std::string p = Path("short.dat");
  Write(p, std::string(100, 'x'));
  const int32_t fork = MacFileOpen(p, fmOpenRead);
  ASSERT_GE(fork, 1);
  char buf[1256];
  // A read that cannot be filled returns 0, not the 100 bytes that exist, and sets feEndOfFile.
  EXPECT_EQ(MacFileRead(fork, buf, 1256), 0);
  EXPECT_EQ(LastFileError, feEndOfFile);
  // The seek back to 0 makes the second read start at the beginning, whatever the failed read did
  // to the mark.
  EXPECT_EQ(MacFileSeek(fork, 0, 0), 0);
  EXPECT_EQ(MacFileRead(fork, buf, 100), 100);
  EXPECT_EQ(LastFileError, feNone);
  MacFileClose(fork);
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(MacFiles, SeekOrigins) {
  const std::string p = TenDigits("seek.dat");
  const int32_t fork = MacFileOpen(p, fmOpenRead);
  ASSERT_GE(fork, 1);
  struct Case {
    int32_t offset;
    int origin;
    int32_t result;
    int32_t lastError;
    int64_t mark;
  };
  // Origin 0 counts from the start, 1 from the mark and 2 from the end. Traced on ten bytes: 4
  // from the start gives 4, +2 from the mark gives 6, -3 from the end gives 7, and 0 from the end
  // gives 10. Going past the end returns -1 with feEndOfFile, and going before the start returns
  // -1 with feOther; in both cases the mark stays at 10.
  const Case cases[] = {
      {4, 0, 0, feNone, 4},    {2, 1, 0, feNone, 6},        {-3, 2, 0, feNone, 7},
      {0, 2, 0, feNone, 10},   {5, 2, -1, feEndOfFile, 10}, {20, 0, -1, feEndOfFile, 10},
      {-1, 0, -1, feOther, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(MacFileSeek(fork, c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
    EXPECT_EQ(LastFileError, c.lastError) << c.offset << "/" << c.origin;
    EXPECT_EQ(MacForkPosition(fork), c.mark) << c.offset << "/" << c.origin;
  }
  // Only the position before the start is an unexpected error.
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption.toStdString(), "FSSetForkPosition error on file: " + p);
  EXPECT_EQ(boxes_.Shown[0].Message, "Attempt to position mark before the start of the file");
  MacFileClose(fork);
}

// Both files are opened read only, so writing through forkA fails with a return of 0 and feOther.
TEST_F(MacFiles, ErrorBoxNamesTheMostRecentlyOpenedFile) {
  const std::string a = Path("a.dat"), b = Path("b.dat");
  Write(a, "a");
  Write(b, "b");
  const int32_t forkA = MacFileOpen(a, fmOpenRead);
  const int32_t forkB = MacFileOpen(b, fmOpenRead);
  ASSERT_GE(forkA, 1);
  ASSERT_GE(forkB, 1);
  EXPECT_EQ(MacFileWrite(forkA, "x", 1), 0);  // opened read only
  EXPECT_EQ(LastFileError, feOther);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  // The caption names b, the file opened last, not a, the file whose fork failed: the box takes
  // its name from CurrentFileName.
  EXPECT_EQ(boxes_.Shown[0].Caption.toStdString(), "FSWriteFork error on file: " + b);
  EXPECT_EQ(boxes_.Shown[0].Message, "Read/write permission doesn't allow writing");
  MacFileClose(forkA);
  MacFileClose(forkB);
}

// A full disk is said in plain words naming the file, not as the file
// call's name and a result code.
TEST_F(MacFiles, AFullDiskIsSaidPlainly) {
  const std::string p = TenDigits("full.dat");
  const int32_t fork = MacFileOpen(p, fmOpenShared);
  ASSERT_GE(fork, 1);
  // The disk fills up inside the write.
  SetFileFaultHook([](TFileCall call, const std::string&) {
    return call == TFileCall::Write ? TFileFault::Fail : TFileFault::Go;
  });
  // A failed write returns 0 bytes written.
  EXPECT_EQ(MacFileWrite(fork, "abcd", 4), 0);
  // The hook is cleared before the close so it cannot fail any later call in this test or in other
  // tests.
  SetFileFaultHook(nullptr);
  MacFileClose(fork);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption.toStdString(), "The disk is full: " + p + " could not be written");
  EXPECT_TRUE(boxes_.Shown[0].Message.startsWith("There is no room left on the disk"));
}

// The codes of a full disk and of a read-only or foreign folder name the
// file in plain words; the others keep the call's name for the expert.
TEST(MacFileErrorBox, FullAndReadOnlyInPlainWords) {
  // Each error code is paired with the caption it should get; -1425 counts as a full disk just
  // like dskFulErr, and the three permission codes share one caption.
  const struct {
    int16_t code;
    const char* caption;
  } cases[] = {{dskFulErr, "The disk is full: /d/f could not be written"},
               {-1425, "The disk is full: /d/f could not be written"},
               {permErr, "This account may not use /d/f"},
               {vLckdErr, "This account may not use /d/f"},
               {wPrErr, "This account may not use /d/f"},
               {ioErr, "FSWriteFork error on file: /d/f"}};
  for (const auto& c : cases) {
    std::string caption, text;
    FileCallErrorBox("FSWriteFork", "/d/f", c.code, caption, text);
    EXPECT_EQ(caption, c.caption) << c.code;
    EXPECT_FALSE(text.empty()) << c.code;
    // No message text contains "Fork", so even the expert caption's companion text never repeats
    // the call's name.
    EXPECT_EQ(text.find("Fork"), std::string::npos) << c.code;
  }
}

TEST_F(MacFiles, CloseIgnoresNoForkAndRefusesForeignDescriptors) {
  // Closing kNoFork is a silent no-op.
  MacFileClose(kNoFork);
  EXPECT_TRUE(boxes_.Shown.empty());
  // A descriptor this layer did not open is never closed through it.
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  MacFileClose(fd);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_TRUE(boxes_.Shown[0].Caption.startsWith("FSCloseFork error on file: "));
  EXPECT_EQ(boxes_.Shown[0].Message, "Invalid reference number");
  // FD_CLOEXEC is still readable, so the layer left the descriptor open; the test closes it
  // itself.
  EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
  ::close(fd);
  char c;
  // A read through the layer on the closed number returns 0 with feOther.
  EXPECT_EQ(MacFileRead(fd, &c, 1), 0);
  EXPECT_EQ(LastFileError, feOther);
}

TEST_F(MacFiles, CopyFileMakesAnExactCopyAndHonoursTheFlag) {
  const std::string src = Path("src.dat"), dst = Path("dst.dat");
  Write(src, "short");
  Write(dst, "a much longer old target");
  // With the flag true an existing target is not overwritten and the call returns false.
  EXPECT_FALSE(MacCopyFile(src, dst, true));
  EXPECT_EQ(Read(dst), "a much longer old target");
  EXPECT_TRUE(MacCopyFile(src, dst, false));
  // The old 24-byte target now holds exactly the 5 source bytes, with no tail left over from the
  // longer old contents.
  EXPECT_EQ(Read(dst), "short");

  const std::string fresh = Path("fresh.dat");
  EXPECT_TRUE(MacCopyFile(src, fresh, true));
  EXPECT_EQ(Read(fresh), "short");
  EXPECT_EQ(Mode(fresh), 0666u);

  Write(src, "");
  // An empty source gives an empty target, and the copy still returns true.
  EXPECT_TRUE(MacCopyFile(src, dst, false));
  EXPECT_EQ(Read(dst), "");
  // A missing source fails without a box.
  EXPECT_FALSE(MacCopyFile(Path("missing"), dst, false));
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(MacFiles, CopyFileReportsAFailedWrite) {
  // The child process may only write 4 bytes per file: the copy's write
  // fails, and the copy must say so.
  const std::string src = Path("big.dat"), dst = Path("target.dat");
  Write(src, "0123456789");
  // The size limit and the ignored signal must affect only the child, so the copy runs in a forked
  // process.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // A 4-byte limit against a 10-byte source means the copy's write cannot complete.
    struct rlimit lim {4, 4};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // The exit code carries the result: 0 only if the copy returned false and its first box names
    // FSWriteFork. _exit skips the test framework's exit handlers in the child.
    const bool ok = MacCopyFile(src, dst, false);
    const bool boxed = !boxes_.Shown.empty() &&
                       boxes_.Shown[0].Caption.startsWith("FSWriteFork error on file: ");
    ::_exit(!ok && boxed ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  // The parent checks that the child exited normally, not by a signal, and reported success.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(MacFiles, ForceDirectoriesCreatesMissingFoldersWithFolderMode) {
  ::chmod(dir_.c_str(), 0750);
  const std::string deep = dir_ + "one/two";
  EXPECT_TRUE(MacForceDirectories(deep + "/"));
  EXPECT_EQ(Mode(dir_ + "one"), 0777u);
  EXPECT_EQ(Mode(deep), 0777u);
  EXPECT_EQ(Mode(dir_), 0750u);
  // Without a trailing slash, and for folders that already exist, the call still returns true.
  EXPECT_TRUE(MacForceDirectories(deep));  // exists already

  // In a shared tree new folders also get the sticky bit.
  AddSharedTreeRoot(dir_ + "shared");
  EXPECT_TRUE(MacForceDirectories(dir_ + "shared/Data/Results/"));
  EXPECT_EQ(Mode(dir_ + "shared"), 01777u);
  EXPECT_EQ(Mode(dir_ + "shared/Data/Results"), 01777u);

  Write(dir_ + "file", "x");
  // A path that runs through a regular file cannot be made.
  EXPECT_FALSE(MacForceDirectories(dir_ + "file/sub"));
}

TEST_F(MacFiles, PermissionsAreNeverSetThroughALink) {
  const std::string target = Path("target.dat"), link = Path("link.dat");
  Write(target, "x");
  ::chmod(target.c_str(), 0644);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  // A link is refused with a box, and its target keeps 0644.
  EXPECT_FALSE(MacSetFilePermissions(link));
  EXPECT_EQ(Mode(target), 0644u);
  EXPECT_EQ(boxes_.Shown.size(), 1u);
  // Called on the file itself, the mode becomes 0666.
  EXPECT_TRUE(MacSetFilePermissions(target));
  EXPECT_EQ(Mode(target), 0666u);
  EXPECT_FALSE(MacSetFilePermissions(Path("missing")));
  EXPECT_EQ(boxes_.Shown.size(), 1u);  // a missing file fails silently
}

TEST_F(MacFiles, LinksAreNotFollowedInTheSharedTree) {
  const std::string outside = Path("outside.dat");
  Write(outside, "secret");
  MacForceDirectories(dir_ + "shared");
  const std::string planted = dir_ + "shared/Res001.da5";
  ASSERT_EQ(::symlink(outside.c_str(), planted.c_str()), 0);

  // Outside a shared tree a link is an ordinary path.
  int32_t fork = MacFileOpen(planted, fmOpenRead);
  EXPECT_GE(fork, 1);
  MacFileClose(fork);

  AddSharedTreeRoot(dir_ + "shared/");
  // Inside a registered shared tree, both reading and creating through the link are refused with
  // feNotFound.
  for (uint32_t mode : {uint32_t(fmOpenRead), uint32_t(fmOpenOrCreate)}) {
    EXPECT_EQ(MacFileOpen(planted, mode), kNoFork);
    EXPECT_EQ(LastFileError, feNotFound);
  }
  EXPECT_EQ(MacFileCreate(planted), kNoFork);
  // Creating through the link did not truncate the outside file.
  EXPECT_EQ(Read(outside), "secret");
  ASSERT_FALSE(boxes_.Shown.empty());
  EXPECT_EQ(boxes_.Shown[0].Caption.toStdString(), "This account may not use " + planted);
  EXPECT_TRUE(boxes_.Shown[0].Message.contains("a link the program does not follow"));
}

TEST(MacErrorTexts, KnownAndUnknownCodes) {
  // Known codes map to fixed texts; unknown codes, 0 included, give "Unknown error (n)".
  EXPECT_EQ(MacErrorText(-43), "File or directory not found; incomplete pathname");
  EXPECT_EQ(MacErrorText(-49), "File already open for writing");
  EXPECT_EQ(MacErrorText(-5000),
            "User does not have the correct access to the file or Directory cannot be shared");
  EXPECT_EQ(MacErrorText(-431), "Foreign file system does not exist");
  EXPECT_EQ(MacErrorText(-1), "Unknown error (-1)");
  EXPECT_EQ(MacErrorText(0), "Unknown error (0)");
  EXPECT_EQ(MacErrorText(-62), "Unknown error (-62)");
  // The negative result keeps its sign when widened.
  EXPECT_EQ(MacResultToInt(-5063), -5063);
}

TEST(MacErrorTexts, EveryCodeOfTheTableHasItsOwnText) {
  // 15 codes here, 36 from -5035 to -5000, 50 in the list below and 29 from -61 to -33 make the
  // 130 codes checked; -62 is left out, and the test above shows it is unknown.
  std::vector<int16_t> codes = {-5063, -5062, -5061, -5060, -5047, -5046, -5045, -5044, -5043,
                                -5042, -5041, -5040, -5039, -5038, -5037};
  for (int c = -5035; c <= -5000; ++c) codes.push_back(static_cast<int16_t>(c));
  for (int c : {-1425, -1424, -1423, -1422, -1421, -1420, -1419, -1418, -1417, -1413, -1412,
                -1411, -1410, -1409, -1407, -1406, -1405, -1404, -1403, -1402, -1401, -1400,
                -1327, -1311, -1310, -1309, -1308, -1307, -1306, -1304, -1303, -1302, -1301,
                -1300, -503, -438, -437, -436, -435, -434, -433, -432, -431, -127, -124, -123,
                -122, -121, -120, -64})
    codes.push_back(static_cast<int16_t>(c));
  for (int c = -61; c <= -33; ++c) codes.push_back(static_cast<int16_t>(c));
  ASSERT_EQ(codes.size(), 130u);
  std::set<std::string> texts;
  for (int16_t c : codes) {
    const std::string t = MacErrorText(c);
    // rfind at position 0 tests for the prefix only.
    EXPECT_EQ(t.rfind("Unknown error", 0), std::string::npos) << c;
    texts.insert(t);
  }
  // 130 distinct texts for 130 codes means no two codes share a text.
  EXPECT_EQ(texts.size(), 130u);  // one line each, no two alike
}

TEST(MacErrorTexts, ErrnoMapping) {
  // Several errno values collapse onto one code: ENOENT and ENOTDIR both give -43, and EACCES,
  // EPERM and ELOOP all give -54; 0 stays 0.
  const std::pair<int, int16_t> cases[] = {
      {0, 0},         {ENOENT, -43},  {ENOTDIR, -43},  {EACCES, -54},  {EPERM, -54},
      {ELOOP, -54},   {EAGAIN, -47},  {EBUSY, -47},    {EEXIST, -48},  {ENOSPC, -34},
      {EDQUOT, -34},  {EROFS, -46},   {EIO, -36},      {ENAMETOOLONG, -37},
      {EMFILE, -42},  {EBADF, -51},   {EINVAL, -50},   {EISDIR, -1302}, {EXDEV, -1303}};
  for (const auto& [err, code] : cases) EXPECT_EQ(MacResultOfErrno(err), code) << err;
}

TEST_F(MacFiles, CopyObjectKeepsTheSourceName) {
  const std::string src = Path("lesson.tut");
  Write(src, "tutor");
  ASSERT_TRUE(MacForceDirectories(Path("target/sub")));
  // The file part of the destination is ignored: the copy lands in target/ under the source's own
  // name.
  EXPECT_TRUE(MacCopyObject(src, Path("target/whatever.tut")));
  EXPECT_EQ(Read(Path("target/lesson.tut")), "tutor");
  // A second copy fails because lesson.tut already exists in that folder.
  EXPECT_FALSE(MacCopyObject(src, Path("target/other.tut")));  // the name is taken there
  Write(Path("target/sub/a.txt"), "a");
  // Copying a folder needs the destination folder to exist already.
  EXPECT_FALSE(MacCopyObject(Path("target/sub"), Path("copy/")));  // no such folder
  ASSERT_TRUE(MacForceDirectories(Path("copy")));
  // Once it exists, the folder and its contents are copied under copy/sub.
  EXPECT_TRUE(MacCopyObject(Path("target/sub"), Path("copy/")));
  EXPECT_EQ(Read(Path("copy/sub/a.txt")), "a");
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(MacFiles, SpecialFilesAreRefusedWithoutWaiting) {
  // A pipe planted where a data file belongs must not hang the program.
  const std::string fifo = Path("Users.da5");
  // A plain blocking open of a FIFO for reading would wait for a writer; the layer instead refuses
  // it at once with feNotFound.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  for (uint32_t mode : {uint32_t(fmOpenRead), uint32_t(fmOpenShared)}) {
    EXPECT_EQ(MacFileOpen(fifo, mode), kNoFork);
    EXPECT_EQ(LastFileError, feNotFound);
  }
  EXPECT_EQ(MacFileCreate(fifo), kNoFork);
  EXPECT_EQ(boxes_.Shown.size(), 2u);
}

// Side files: each program's own name, never another's; a start removes
// the side files (and side folders) no running program holds, an earlier
// version's once they are a minute old, and nothing else.
TEST_F(MacFiles, LeftSideFilesGoAtAStartAndHeldOnesStay) {
  const std::string target = Path("Chord.da5");
  std::string first, second;
  // Two side files for one target get different names, both starting with ".new", the effective
  // uid, the pid and a dash.
  const int a = MakeSideFile(target, first, O_WRONLY);
  const int b = MakeSideFile(target, second, O_WRONLY);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(target + ".new" + std::to_string(::geteuid()) + "-" + std::to_string(::getpid()) + "-", 0), 0u)
      << first;
  ::umask(077);
  std::string narrow;
  const int c = MakeSideFile(target, narrow, O_WRONLY);
  ASSERT_GE(c, 0);
  EXPECT_EQ(Mode(narrow), 0666u) << "whatever the umask";
  ::close(c);  // its program is gone

  // A side file a killed program held, and one a running program holds.
  int ready[2];
  // The pipe makes the parent wait until the child has made its side file, so the sweep cannot run
  // first.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t killed = ::fork();
  if (killed == 0) {
    std::string name;
    const int fd = MakeSideFile(target, name, O_WRONLY);
    (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char said = 'n';
  // The blocking read returns once the child reports; 'y' means its side file was made.
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ASSERT_EQ(said, 'y');

  // An earlier version's names: an hour old, and just made.
  Write(target + ".new4242", "");
  // The old-style name is backdated an hour, past the one-minute age, so the sweep removes it;
  // Users.da5.new4343 is new and stays.
  const struct timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ::utimes((target + ".new4242").c_str(), hourAgo);
  Write(Path("Users.da5.new4343"), "");
  // A side folder of a killed program, and names that only look alike.
  ASSERT_EQ(::mkdir(Path("Results.new0-1-abcdef01").c_str(), 0777), 0);
  // These names only resemble side files and must survive, as must the target itself.
  for (const char* name : {"notes.new", "notes.newer1", "lesson.new12-x", "Chord.da5"}) Write(Path(name), "keep");

  RemoveLeftSideFiles(dir_);
  for (const std::string& stays : {first, second, Path("Users.da5.new4343"), Path("notes.new"), Path("notes.newer1"),
                                   Path("lesson.new12-x"), target})
    EXPECT_TRUE(std::filesystem::exists(stays)) << stays;
  for (const std::string& goes : {narrow, target + ".new4242", Path("Results.new0-1-abcdef01")})
    EXPECT_FALSE(std::filesystem::exists(goes)) << goes;
  // Exactly one file with the killed child's uid and pid remains, because the child is still
  // running and holds it.
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    left += e.path().filename().string().find(".new" + std::to_string(::geteuid()) + "-" + std::to_string(killed)) !=
            std::string::npos;
  EXPECT_EQ(left, 1) << "the running program's side file stays";

  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  ::close(a);
  // Once the child is killed and a is closed, the child's side file and first go, while second
  // stays because b still holds it.
  RemoveLeftSideFiles(dir_);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".new" + std::to_string(::geteuid()) + "-" + std::to_string(killed)),
              std::string::npos)
        << "the killed program's side file";
  ::close(b);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A file the layer makes is every account's (0666) whichever way it was
// made and whatever the umask, and so is a folder of the shared tree
// (01777); no side file is left behind.
TEST_F(MacFiles, WhatTheLayerMakesIsEveryAccountsWhateverTheUmask) {
  ::umask(077);
  AddSharedTreeRoot(dir_ + "shared");
  ASSERT_TRUE(MacForceDirectories(dir_ + "shared/Data/"));
  EXPECT_EQ(Mode(dir_ + "shared/Data"), 01777u);
  const std::string data = dir_ + "shared/Data/";
  // Three creation routes (create-if-missing, create and open-or-create) are checked, and each
  // file must end up 0666.
  EXPECT_TRUE(MacFileCreateIfMissing(data + "a.da5"));
  MacFileClose(MacFileCreate(data + "b.da5"));
  MacFileClose(MacFileOpen(data + "c.da5", fmOpenOrCreate));
  for (const char* name : {"a.da5", "b.da5", "c.da5"}) EXPECT_EQ(Mode(data + name), 0666u) << name;
  // The folder, the shared root and the data folder are all scanned for any ".new" name left
  // behind.
  for (const std::string& folder : {dir_, dir_ + "shared/", data})
    for (const auto& e : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
}
