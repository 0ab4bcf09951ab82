// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/Seams.h"
#include "data/platform/ScriptedMessageBoxes.h"

#include "ForkHolder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {
// Returns only the permission bits of the path itself (mask 07777, which keeps the setuid, setgid
// and sticky bits), using lstat so a symlink is not followed. A failed lstat gives 0, so a missing
// path never equals an expected mode.
mode_t Mode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Uses lstat, so a dangling symlink still counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// An unset variable and an empty one both give "". That is why TEnvGuard keeps had_ separately.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Keeps an environment variable for the test and restores it afterwards.
class TEnvGuard {
 public:
  // had_ and old_ are taken before any Set or Unset. The destructor can then put back the starting
  // value, or remove a variable that did not exist at the start.
  explicit TEnvGuard(const char* name) : name_(name), had_(std::getenv(name) != nullptr),
                                          old_(Env(name)) {}
  ~TEnvGuard() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }
  void Set(const std::string& v) { ::setenv(name_, v.c_str(), 1); }
  void Unset() { ::unsetenv(name_); }

 private:
  // Kept as a pointer, not a copy. The tests pass string literals, which outlive the guard.
  const char* name_;
  bool had_;
  std::string old_;
};

// Virtual time for the busy-file retries: each pause advances the clock.
TManualClock g_clock;
std::vector<int> g_pauses;
std::function<void()> g_onPause;
// Installed as the retry pause instead of a real sleep. It records the requested milliseconds and
// advances the manual clock, so ten pauses of 200 cost no real time and leave g_clock.Now at 2000.
// g_onPause lets a test act between tries.
void RecordPause(int ms) {
  g_pauses.push_back(ms);
  g_clock.Advance(ms);
  if (g_onPause) g_onPause();
}

class DataFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    // Shared-tree roots, recorded pauses, the pause hook and the clock are all process-wide, so
    // each test starts them from zero. TearDown removes the seams again, so nothing leaks into the
    // next test.
    ClearSharedTreeRoots();
    g_pauses.clear();
    g_onPause = nullptr;
    g_clock.Now = 0;
    SetClock(&g_clock);
    SetDataFileRetryPause(&RecordPause);
    // Each test gets its own folder named after the test. The trailing slash lets paths be built
    // by plain concatenation.
    dir_ = hmtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name())
               .toStdString() + "/";
  }
  void TearDown() override {
    SetDataFileRetryPause(nullptr);
    SetClock(nullptr);
    ClearSharedTreeRoots();
    ClearLanguageTexts();
  }

  // Records every message box shown during the test (caption, message, flags) and answers from its
  // script.
  TScriptedMessageBoxes boxes_;
  std::string dir_;
};
}  // namespace

TEST_F(DataFolders, PathsFollowTheEnvironment) {
  // Depends on the test environment setting HARMONAUT_SHARED and HARMONAUT_PROGRAM_DIR. Every
  // folder ends with a slash, and the documents folder defaults to the common folder.
  InitDataPaths();
  const std::string shared = Env("HARMONAUT_SHARED") + "/";
  EXPECT_EQ(SharedBaseFolder(), shared);
  EXPECT_EQ(DataRoot, shared + "Harmonaut/5.0/");
  EXPECT_EQ(CommonFolder, DataRoot + "Common/");
  EXPECT_EQ(DocumentsFolder, CommonFolder);
  EXPECT_EQ(SettingsStoreFolderPath(), shared + ".harmonaut/");
  EXPECT_EQ(DataFolder(), DataRoot + "Data/");
  EXPECT_EQ(ResultsFolder(), DataRoot + "Data/Results/");
  EXPECT_EQ(ProgramFolder, Env("HARMONAUT_PROGRAM_DIR") + "/");
  EXPECT_EQ(LanguageFolder, ProgramFolder + "Language/");
  EXPECT_EQ(MediaFolder, ProgramFolder + "Media/");
  EXPECT_TRUE(InSharedTree(DataRoot + "Data/Users.da5"));
}

// Without HARMONAUT_PROGRAM_DIR: an installed program's share/harmonaut
// beside its bin folder, else the build tree's program folder (the courses
// the build writes there are checked with the courses).
TEST_F(DataFolders, ProgramFolderIsTheInstalledOneElseTheBuildTrees) {
  // With only bin present there is no share/harmonaut beside it, so the build tree's program
  // folder is returned.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_ + "prefix/bin")));
  EXPECT_EQ(ProgramFolderFor(dir_ + "prefix/bin"), hmtest::BuiltProgramDir().toStdString() + "/");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_ + "prefix/share/harmonaut")));
  // Once share/harmonaut exists, the result keeps the unnormalized bin/.. form. A trailing slash
  // on the input gives the same string.
  EXPECT_EQ(ProgramFolderFor(dir_ + "prefix/bin"), dir_ + "prefix/bin/../share/harmonaut/");
  EXPECT_EQ(ProgramFolderFor(dir_ + "prefix/bin/"), dir_ + "prefix/bin/../share/harmonaut/");

  // A folder with no install layout falls back to the build tree, which must hold the language and
  // media files.
  const std::string built = ProgramFolderFor(dir_ + "elsewhere");
  for (const char* file : {"Language/English.lan", "Media/Correct.wav"})
    EXPECT_TRUE(Exists(built + file)) << built + file;
}

TEST_F(DataFolders, SharedFolderFallsBackToTheUsersDataFolder) {
  // A system-wide folder would be chosen before the per-user ones, so the test cannot check the
  // fallbacks when one exists.
  if (Exists("/var/lib/harmonaut")) GTEST_SKIP() << "a system-wide data folder exists here";
  TEnvGuard shared("HARMONAUT_SHARED"), xdg("XDG_DATA_HOME"), home("HOME");
  shared.Unset();
  // XDG_DATA_HOME is used when set. Once it is unset, HOME/.local/share is used.
  xdg.Set(dir_ + "xdg");
  EXPECT_EQ(SharedBaseFolder(), dir_ + "xdg/harmonaut/");
  xdg.Unset();
  home.Set(dir_ + "home");
  EXPECT_EQ(SharedBaseFolder(), dir_ + "home/.local/share/harmonaut/");
}

TEST_F(DataFolders, FreshRootGetsFoldersAndEmptyFilesWithSharedModes) {
  TEnvGuard shared("HARMONAUT_SHARED");
  shared.Set(dir_ + "shared");
  InitDataPaths();
  EnsureDataFiles();
  EXPECT_TRUE(boxes_.Shown.empty());
  // Folders come out 01777 and files 0666 even under umask 022. The group and other write bits
  // must therefore be set explicitly after creation.
  for (const std::string& folder : {dir_ + "shared", DataRoot, DataRoot + "Data",
                                    DataRoot + "Data/Results", DataRoot + "Common"})
    EXPECT_EQ(Mode(folder), 01777u) << folder;
  for (const char* file : {"Data/Users.da5", "Data/Chord.da5", "Data/Common.da5",
                           "Data/Class.da5", "Data/Setting.da5", "Data/Results/Users.re5"}) {
    EXPECT_EQ(Mode(DataRoot + file), 0666u) << file;
    EXPECT_EQ(MacFileSize(DataRoot + file), 0) << file;
  }
}

TEST_F(DataFolders, ExistingRootIsLeftAlone) {
  const std::string root = dir_ + "root/";
  // One existing data file is enough for DataFilesExist, which also adds the trailing slash to the
  // string it is given by reference.
  ASSERT_TRUE(MacForceDirectories(root + "Data"));
  std::ofstream(root + "Data/Users.da5") << "users";
  std::string folder = dir_ + "root";
  EXPECT_TRUE(DataFilesExist(folder));
  EXPECT_EQ(folder, root);
  DataRoot = root;
  // Because data files already exist, nothing is created: Chord.da5 stays missing and Users.da5
  // keeps its 5 bytes.
  EnsureDataFiles();
  EXPECT_FALSE(Exists(root + "Data/Chord.da5"));
  EXPECT_EQ(MacFileSize(root + "Data/Users.da5"), 5);

  std::string empty = dir_ + "nothing";
  EXPECT_FALSE(DataFilesExist(empty));
}

TEST_F(DataFolders, LostUsersFileKeepsTheOtherFiles) {
  // The users file is gone but the mirror and the counters are not: only
  // the missing files are made, the others keep their records.
  const std::string root = dir_ + "root/";
  ASSERT_TRUE(MacForceDirectories(root + "Data/Results"));
  std::ofstream(root + "Data/Results/Users.re5") << "mirror";
  std::ofstream(root + "Data/Common.da5") << "counters";
  // Only the missing files are made, empty and 0666. The mirror keeps its 6 bytes and the counters
  // their 8, with no box shown.
  EXPECT_TRUE(CreateDataFiles(root));
  EXPECT_EQ(MacFileSize(root + "Data/Results/Users.re5"), 6);
  EXPECT_EQ(MacFileSize(root + "Data/Common.da5"), 8);
  EXPECT_EQ(MacFileSize(root + "Data/Users.da5"), 0);
  EXPECT_EQ(Mode(root + "Data/Users.da5"), 0666u);
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(DataFolders, UncreatableRootIsReported) {
  // A plain file in the path makes folder creation fail. The result is one box with that caption
  // and an empty message.
  std::ofstream(dir_ + "plainfile") << "x";
  EXPECT_FALSE(CreateDataFiles(dir_ + "plainfile/root/"));
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, "Unable to create data directories");
  EXPECT_EQ(boxes_.Shown[0].Message, "");

  // Folders fine, but no file can be opened (a child process out of
  // descriptors): reported once, stopping at the first file.
  const std::string root = dir_ + "root/";
  ASSERT_TRUE(MacForceDirectories(root + "Data/Results") && MacForceDirectories(root + "Common"));
  // The descriptor limit is applied in a child so the test process keeps its descriptors. The
  // child reports through its exit status, because gtest expectations made there would not reach
  // the parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    boxes_.Shown.clear();
    // A limit of 3 allows only descriptors 0 to 2, which the standard streams normally hold. No
    // data file can then be opened.
    struct rlimit lim {3, 3};
    ::setrlimit(RLIMIT_NOFILE, &lim);
    const bool created = CreateDataFiles(root);
    const bool reported = boxes_.Shown.size() == 1 &&
                          boxes_.Shown[0].Caption == "Unable to create Userdata files";
    ::_exit(!created && reported ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Exists(root + "Data/Results"));
  EXPECT_FALSE(Exists(root + "Data/Users.da5"));
}

TEST_F(DataFolders, WriterCreatesAMissingFileAndReaderToo) {
  const std::string w = dir_ + "w.da5", r = dir_ + "r.da5";
  // A writing open creates a missing file with mode 0666. Results of 1 or more are handles;
  // anything below 1 is a failure.
  const int32_t wf = OpenDataFileWithRetry(w, "Could not save user Ann");
  ASSERT_GE(wf, 1);
  EXPECT_EQ(Mode(w), 0666u);
  // The reading open also creates a missing file, empty.
  const int32_t rf = OpenDataFileForReading(r);
  ASSERT_GE(rf, 1);
  EXPECT_EQ(MacFileSize(r), 0);
  // The reader does not keep writers out.
  const int32_t wr = OpenDataFileWithRetry(r, "");
  EXPECT_GE(wr, 1);
  for (int32_t f : {wf, rf, wr}) MacFileClose(f);
  EXPECT_TRUE(boxes_.Shown.empty());
  EXPECT_TRUE(g_pauses.empty());
}

TEST_F(DataFolders, BusyFileIsTriedTenTimesThenRetryOrCancelIsAsked) {
  // Text 5032 is the body of the busy-file box.
  SetLanguageText(5032, "The file is in use by another user.");
  const std::string p = dir_ + "Users.da5";
  TForkHolder holder(p);
  ASSERT_TRUE(holder.Held());
  boxes_.Script({IDCANCEL});
  EXPECT_LT(OpenDataFileWithRetry(p, "Could not save user Ann"), 1);
  // Ten failed tries, each followed by a 200 ms pause, so 2000 virtual ms pass before the question
  // is asked.
  EXPECT_EQ(g_pauses, std::vector<int>(10, 200));
  EXPECT_EQ(g_clock.Now, 2000);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  // The caller's context gets "\r\n" appended as the caption. The message is the language text,
  // then "\n\r", then the path.
  EXPECT_EQ(boxes_.Shown[0].Caption, "Could not save user Ann\r\n");
  EXPECT_EQ(boxes_.Shown[0].Message,
            QString("The file is in use by another user.\n\r") + QString::fromStdString(p));
  EXPECT_EQ(boxes_.Shown[0].Flags, 0x35u);
}

TEST_F(DataFolders, RetryStartsTenNewTriesAndSucceedsWhenReleased) {
  const std::string p = dir_ + "Common.da5";
  TForkHolder holder(p);
  ASSERT_TRUE(holder.Held());
  boxes_.Script({IDRETRY});
  // The other program lets go during the third try of the second round.
  g_onPause = [&] {
    if (g_pauses.size() == 13) holder.Release();
  };
  const int32_t fork = OpenDataFileWithRetry(p, "");
  EXPECT_GE(fork, 1);
  EXPECT_EQ(g_pauses.size(), 13u);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, "");  // no context: no line break either
  MacFileClose(fork);
}

TEST_F(DataFolders, OtherOpenErrorsAreReportedWithTheFileName) {
  const std::string folder = dir_ + "afolder";
  ASSERT_TRUE(MacForceDirectories(folder));
  // A folder cannot be opened as a data file, so two boxes appear. The second carries the caller's
  // caption and ends with CR LF and the path.
  EXPECT_LT(OpenDataFileWithRetry(folder, "Could not save"), 1);
  ASSERT_EQ(boxes_.Shown.size(), 2u);  // the layer's box, then the caller's context
  EXPECT_EQ(boxes_.Shown[1].Caption, "Could not save\r\n");
  EXPECT_TRUE(boxes_.Shown[1].Message.endsWith(QString("\r\n") + QString::fromStdString(folder)));

  // A reader takes any failed open for a missing file and tries to create it.
  boxes_.Shown.clear();
  // The reading open treats the failure as a missing file and tries to create it, which fails and
  // is reported as "Unable to create:".
  EXPECT_LT(OpenDataFileForReading(folder), 1);
  ASSERT_EQ(boxes_.Shown.size(), 2u);
  EXPECT_EQ(boxes_.Shown[1].Message.toStdString(), "Unable to create:\r\n" + folder);
}

TEST_F(DataFolders, DocumentsFolderChoice) {
  TEnvGuard home("HOME");
  TEnvGuard config("XDG_CONFIG_HOME");
  ::umask(022);
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::string expected;
    bool created;
    const char* userDirs = nullptr;  // the desktop's user-dirs.dirs
  };
  // An existing Harmonaut folder in home wins over Documents/Harmonaut. Otherwise
  // Documents/Harmonaut is used and made when missing. A documents entry in user-dirs.dirs, with
  // $HOME expanded, replaces the name Documents.
  const Case cases[] = {
      {"home-folder", {"Harmonaut", "Documents/Harmonaut"}, "Harmonaut/", false},
      {"documents-folder", {"Documents/Harmonaut"}, "Documents/Harmonaut/", false},
      {"documents-only", {"Documents"}, "Documents/Harmonaut/", true},
      // Never loose in the home folder: the documents folder is made too.
      {"bare-home", {}, "Documents/Harmonaut/", true},
      {"desktop-named", {}, "Dokumente/Harmonaut/", true, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"},
  };
  for (const auto& c : cases) {
    const std::string h = dir_ + c.what + "/";
    MacForceDirectories(h);
    for (const auto& f : c.folders) MacForceDirectories(h + f);
    // HOME is set without the trailing slash, while expected paths are built from h, which has
    // one.
    home.Set(h.substr(0, h.size() - 1));
    // Points the config folder into the case's home, so each case looks for user-dirs.dirs only
    // there.
    config.Set(h + ".config");
    if (c.userDirs) {
      MacForceDirectories(h + ".config/");
      std::ofstream(h + ".config/user-dirs.dirs") << c.userDirs;
    }
    InitDocumentsFolder();
    if (c.created) {
      struct stat st {};
      ASSERT_EQ(::stat((h + c.expected).c_str(), &st), 0) << c.what;
      EXPECT_EQ(st.st_mode & 07777, 0755u) << c.what << ": the user's usual mode";
    }
    EXPECT_EQ(DocumentsFolder, h + c.expected) << c.what;
    if (c.created) { EXPECT_TRUE(Exists(h + c.expected)) << c.what; }
  }
}

TEST_F(DataFolders, FileInUseExpandsTheCommonMark) {
  // Points CommonFolder at the test folder, so $$COMMON$$ expands into it.
  CommonFolder = dir_;
  const std::string p = dir_ + "tutor.tut";
  std::ofstream(p) << "x";
  EXPECT_FALSE(FileInUse("$$COMMON$$tutor.tut"));
  // A deny-write open by this process makes FileInUse true. LastFileError staying 0 shows the
  // check does not leave its failed open recorded.
  const int32_t writer = MacFileOpen(p, fmOpenReadWriteDenyWrite);
  LastFileError = 0;
  EXPECT_TRUE(FileInUse("$$COMMON$$tutor.tut"));
  EXPECT_EQ(LastFileError, 0);
  MacFileClose(writer);
  EXPECT_EQ(ExpandCommonFolderMark("$$COMMON$$a/b.hmt"), dir_ + "a/b.hmt");
  // The mark is expanded only at the start of the name. Anywhere else it is left as is.
  EXPECT_EQ(ExpandCommonFolderMark("/x/$$COMMON$$"), "/x/$$COMMON$$");
}

TEST(CleanFileNameText, LeavesOutTheListedCharactersAndCountsCharacters) {
  // Space, hyphen, the listed punctuation and the acute accent U+00B4 are dropped. Letters beyond
  // ASCII such as Å and Ø are kept.
  const std::pair<std::string, std::string> cases[] = {
      {"Ann Smith", "AnnSmith"},
      {"a\"b'c*d+e,f-g.h/i:j;k<l>m?n\\o^p`q|r\u00B4s", "abcdefghijklmnopqrs"},
      {"\u00C5se-\u00D8stby", "\u00C5se\u00D8stby"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanFileNameText(in, 100), out) << in;
  // The limit applies to the kept characters, not to the input: "J. S. Bach" with 3 gives "JSB".
  // Two Å, four bytes in UTF-8, fit a limit of 2, so the count is in characters, not bytes.
  EXPECT_EQ(CleanFileNameText("J. S. Bach", 3), "JSB");
  EXPECT_EQ(CleanFileNameText("\u00C5\u00C5\u00C5\u00C5", 2), "\u00C5\u00C5");
  EXPECT_EQ(CleanFileNameText("", 5), "");
}

TEST_F(DataFolders, AnOpenThatFailsIsSaidAsWhatHappened) {
  struct Case {
    const char* name;
    // Each path is built lazily, so the folder is made only when its case runs.
    std::function<std::string()> make;  // the path to open
    std::string said;                   // in the box with the caller's caption
  };
  const std::vector<Case> cases = {
      {"a folder in place of the file",
       [&] {
         ::mkdir((dir_ + "Folder.da5").c_str(), 0755);
         return dir_ + "Folder.da5";
       },
       MacErrorText(notAFileErr)},
      {"a missing folder of its path", [&] { return dir_ + "nowhere/Users.da5"; },
       FileErrorMessage(feNotFound).toStdString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Shown.clear();
    const std::string path = c.make();
    EXPECT_LT(OpenDataFileWithRetry(path, "Could not save user Ann"), 1);
    ASSERT_FALSE(boxes_.Shown.empty());
    EXPECT_EQ(boxes_.Shown.back().Caption, "Could not save user Ann\r\n");
    // The last box pairs the caller's caption with the text for the cause, then CR LF and the
    // path.
    EXPECT_EQ(boxes_.Shown.back().Message, QString::fromStdString(c.said + "\r\n" + path));
  }
}
