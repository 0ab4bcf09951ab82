// SPDX-License-Identifier: GPL-3.0-or-later
// The user-data package: its members checked against the package tables,
// hostile packages refused with nothing written, and a round trip from one
// data root to another.
#include "results/ExpImp_Package.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <sys/stat.h>
#include <limits>
#include <map>

#include "ResultsTestSupport.h"
#include "audio/AudioAnalysis_Zip.h"
#include "data/DataFolders.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "support/TestEnv.h"
#include "support/ZipFixture.h"

namespace {

using hmresults::tResultFields;

// Returns an empty string when the file cannot be opened, so a missing file and an empty file read
// the same.
std::string ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void WriteFile(const QString& path, const std::string& bytes) {
  // Parent folders are created first. Truncate makes the new bytes replace any longer old file
  // entirely.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), qint64(bytes.size()));
}

// Reads four bytes at `at` as a little-endian value, building it from the highest byte down. The
// bytes 01 00 00 00 give 1.
uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}

void SetLe32(std::string& b, size_t at, uint32_t v) {
  // Writes the lowest byte first, the inverse of Le32.
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

// Every file below a folder with its bytes (links as their target text).
std::map<QString, std::string> Snapshot(const QString& root) {
  std::map<QString, std::string> files;
  // Hidden and System entries are included, so a stray dot-file or special file counts as a
  // change.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const QFileInfo fi(p);
    // Links are recorded by their target text rather than followed, so a newly created link shows
    // as a change even if its target did not change.
    files[p] = fi.isSymLink() ? "link:" + fi.symLinkTarget().toStdString() : ReadFile(p);
  }
  return files;
}

const char* const kTutorBytes = "a custom course, byte for byte";

// Data root A: Zoë Ørsted (id 3) with a password, a custom tutor in the
// common folder and results of three exercises with named items.
struct ExpImpPackage : ::testing::Test {
  std::shared_ptr<TUserInfo> user;
  TScriptedMessageBoxes boxes;
  QString out;

  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    user = hmresults::FreshStoreWithUser(("A-" + name).c_str(), 3, "Zoë_Ørsted");
    out = hmtest::FreshDir(QString::fromStdString("out-" + name));
    TFileUserV5& u = user->User;
    u.EMail.Assign("zoe@example.org");
    SetUserPassword(u, "secret");
    u.Tutor.TutorKind = 2;
    u.Tutor.CustomTutorFile.Assign(std::string(kCommonFolderMark) + "/MyCourse.tut");
    for (int i = 0; i < 20; ++i) u.Tutor.Lessons[2][i] = 3 + i % 4;
    u.Tutor.Lessons[0][0] = 9;
    ASSERT_TRUE(SaveUser(u, true));
    WriteFile(QString::fromStdString(CommonFolder) + "MyCourse.tut", kTutorBytes);
    ASSERT_TRUE(hmresults::Store({.Exercise = 1, .Date = 46000.25, .Correct = 4, .Asked = 5, .Level = "Dur-Moll",
                                  .Named = {"Übung", "C7"}}, 3));
    ASSERT_TRUE(hmresults::Store({.Exercise = 2, .Date = 46001.5, .Correct = 9, .Asked = 10, .Lesson = 4,
                                  .LessonQuestions = 10, .Tutor = "Kurs é", .Level = "Quinten"}, 3));
    ASSERT_TRUE(hmresults::Store({.Exercise = 9, .Date = 46002.75, .Correct = 80, .Asked = 1, .Named = {"Melodie 1"}},
                                 3));
  }

  // The archive name follows from the user's full name (see the ExpImpNames cases). Shown is
  // cleared so each test sees only the boxes after the export.
  QString Export(uint8_t parts = kPartAssignments | kPartResults) {
    EXPECT_TRUE(ExportUserData(*user, parts, out.toStdString(), user->User.FullName.Str(), false));
    boxes.Shown.clear();
    return out + "/ZoeOersted.zip";
  }

  // Each member is extracted with a limit of 1u << 26 bytes, which is 64 MiB.
  std::map<std::string, std::string> Members(const QString& zip) {
    const std::string image = ReadFile(zip);
    TZipImage reader;
    EXPECT_TRUE(reader.Open(image)) << reader.Error();
    std::map<std::string, std::string> members;
    for (const std::string& n : reader.Names()) {
      std::string data;
      EXPECT_EQ(reader.Extract(n, 1u << 26, data), TZipImage::TRead::Ok) << n;
      members[n] = data;
    }
    return members;
  }
  // The members packed again as `name` in the output folder; its path.
  QString Repack(const std::map<std::string, std::string>& m, const QString& name) {
    // The members are rezipped by the fixture writer, so the zip's own sizes and CRCs fit the
    // altered bytes. Only checks inside the package can then notice a change.
    std::vector<hmtest::TZipFixtureMember> members;
    for (const auto& [n, d] : m) members.push_back({n, d});
    const QString zip = out + "/" + name;
    WriteFile(zip, hmtest::ZipFixture(members));
    return zip;
  }

  // A fresh data root B with the user Zoë Ørsted under id 9.
  std::shared_ptr<TUserInfo> FreshRootB(const std::string& fullName = "Zoë_Ørsted") {
    // Root B is separate per test and holds user 9. The record is saved, so ReloadUser reads it
    // back from disk.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    auto target = hmresults::FreshStoreWithUser(("B-" + name).c_str(), 9, fullName);
    EXPECT_TRUE(SaveUser(target->User, true));
    return target;
  }
};

TEST(ExpImpNames, ArchiveNamesAreMadeOfCharacters) {
  // Letters with accents lose them; Ø, Å and Æ become two letters. Blanks, dots, slashes and
  // characters with no mapping are dropped, and an empty result becomes ExpUserdata.zip. A
  // trailing ".zip" in any case comes out once, in lower case, so "../../etc/x" gives etcx.zip.
  const std::pair<const char*, const char*> cases[] = {
      {"Zoë Ørsted", "ZoeOersted.zip"},
      {"Zoë_Ørsted", "ZoeOersted.zip"},
      {"!!!", "ExpUserdata.zip"},
      {"", "ExpUserdata.zip"},
      {"Anna Berg", "AnnaBerg.zip"},
      {"Åse Æbel-Ñú", "AaseAebelNu.zip"},
      {"李小龙", "ExpUserdata.zip"},
      {"AnnaBerg.zip", "AnnaBerg.zip"},
      {"..hidden", "hidden.zip"},
      {"../../etc/x", "etcx.zip"},
      {"Ÿves ÿ", "Yvesy.zip"},
      {"data.ZIP", "data.zip"},
      {"åse æbel ñø", "aaseaebelnoe.zip"},
      {"ÀÉÎÕÜ àéîõü", "AEIOUaeiou.zip"},
      {"Þór ð÷×", "or.zip"},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(ExportArchiveName(in), expected) << in;
  // Here the dot inside the name is kept, the blank is dropped, and ß is dropped as unmapped.
  EXPECT_EQ(TransliterateFileName("Größe 1.2"), "Groe1.2");  // ß is not in the table
}

// Blanks and non-ASCII letters pass. A name is refused if it is empty, starts with a dot, contains
// "..", a separator or a tab, names a package data file, or lacks the lower-case ".tut" ending.
TEST(ExpImpNames, TutorMemberNamesArePlainTutorFiles) {
  for (const char* good : {"MyCourse.tut", "Kurs für Jazz.tut", "a.tut"}) EXPECT_TRUE(TutorMemberNameOk(good)) << good;
  for (const char* bad : {"..", ".tut", ".hidden.tut", "exdata.hn5", "Users.da5", "a/b.tut", "a\\b.tut", "x..tut",
                          "", "course.TUT", "tab\t.tut"})
    EXPECT_FALSE(TutorMemberNameOk(bad)) << bad;
}

// The members as the package tables describe them, read back by two other
// readers as well.
TEST_F(ExpImpPackage, PackageFollowsTheTables) {
  const QString zip = Export();
  ASSERT_TRUE(QFileInfo(zip).isFile());
  auto m = Members(zip);
  ASSERT_EQ(m.size(), 4u);
  const std::string& rec = m["exuser.hn5"];
  const std::string& data = m["exdata.hn5"];
  const std::string& results = m["exresult.hn5"];
  // 1256 bytes for the user record and 20 for the package record. Any size change would break the
  // fixed offsets read below.
  ASSERT_EQ(rec.size(), 1256u);
  ASSERT_EQ(data.size(), 20u);
  EXPECT_EQ(m["MyCourse.tut"], kTutorBytes);

  // User record: id, texts in the legacy page (CP1252), no password, CRC.
  EXPECT_EQ(uint8_t(rec[0]) | uint8_t(rec[1]) << 8, 3);
  // A length byte of 0x0A, then ten single-byte CP1252 characters.
  EXPECT_EQ(rec.substr(68, 11), std::string("\x0AZo\xEB_\xD8rsted", 11));  // FullName at 68
  EXPECT_EQ(rec.substr(36, 32), std::string(32, '\0'));                     // Password at 36
  // The last four bytes hold the zip CRC-32 of the 1252 bytes before them.
  EXPECT_EQ(Le32(rec, 1252), hmtest::ZipCrc(rec.substr(0, 1252)));
  EXPECT_EQ(rec.substr(100, 16), std::string("\x0Fzoe@example.org", 16));  // EMail at 100

  // Package record.
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], char(kPartAssignments | kPartResults));
  EXPECT_EQ(Le32(data, 4), ~hmtest::ZipCrc(kTutorBytes));
  EXPECT_EQ(Le32(data, 8), 0u);
  EXPECT_EQ(Le32(data, 12), ~hmtest::ZipCrc(results));
  EXPECT_EQ(Le32(data, 16), 0u);

  // The results copy: three results of 294-byte heads and 56-byte items.
  EXPECT_EQ(results.size(), 3 * 294 + 3 * 56u);
  // The second head starts after the first head and its two items (294 + 112). Its Tutor field
  // sits 28 bytes in, as a length byte of 6 followed by CP1252 text.
  EXPECT_EQ(results.substr(294 + 2 * 56 + 28, 7), std::string("\x06Kurs \xE9", 7));  // Tutor of the second

  QByteArray unzipOutput;
  // A negative status means unzip is not installed; otherwise its exit status must be 0.
  const int unzip = hmtest::UnzipTestStatus(zip, &unzipOutput);
  if (unzip < 0) GTEST_LOG_(INFO) << "unzip not installed; its check is skipped";
  else EXPECT_EQ(unzip, 0) << unzipOutput.toStdString();
  if (!QFileInfo("/usr/bin/python3").isExecutable()) GTEST_SKIP() << "python3 not installed";
  QProcess py;
  // Python's zipfile must find every CRC sound, list the four names in sorted order, and read
  // exuser.hn5 as 1256 bytes.
  py.start("/usr/bin/python3", {"-c",
                                "import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "assert z.testzip() is None\n"
                                "print(' '.join(sorted(z.namelist())), len(z.read('exuser.hn5')))\n",
                                zip});
  ASSERT_TRUE(py.waitForFinished(20000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), "MyCourse.tut exdata.hn5 exresult.hn5 exuser.hn5 1256");
}

// The members are the user's private data: no member is readable or
// writable by others, whatever the umask (read from the zip's directory).
TEST_F(ExpImpPackage, MembersAreStoredReadableByTheirOwnerOnly) {
  // With umask 0, nothing masks the mode the writer asks for, so the stored bits show exactly what
  // it chose. The old umask is restored right after.
  const mode_t old = ::umask(0);
  const QString zip = Export();
  ::umask(old);
  const std::string image = ReadFile(zip);
  int seen = 0;
  // Walks the central-directory entries by their "PK\1\2" signature. The name length is the 2
  // bytes at offset 28, the name starts at 46, and the external attributes are the 4 bytes at 38.
  // Their high 16 bits carry the Unix mode.
  for (size_t pos = image.find("PK\x01\x02"); pos != std::string::npos; pos = image.find("PK\x01\x02", pos + 4)) {
    auto get = [&](size_t at, int bytes) {
      uint32_t v = 0;
      for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(image[pos + at + size_t(i)]);
      return v;
    };
    const std::string name = image.substr(pos + 46, get(28, 2));
    const uint32_t mode = get(38, 4) >> 16;
    EXPECT_EQ(mode & 0777, 0600u) << name;
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

TEST_F(ExpImpPackage, PartsNotThereAreLeftOutAndTheStandardTutorNeedsNoFile) {
  // With no results file and the standard tutor, only the user and package records are packed. The
  // mask drops the results bit, and both CRC fields stay zero.
  ASSERT_TRUE(DeleteResultsFile(3));
  user->User.Tutor.TutorKind = 0;
  const QString zip = Export();
  auto m = Members(zip);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m["exdata.hn5"][1], char(kPartAssignments));
  EXPECT_EQ(Le32(m["exdata.hn5"], 4), 0u);
  EXPECT_EQ(Le32(m["exdata.hn5"], 12), 0u);

  // A custom tutor whose file is gone: the assignments go too.
  user->User.Tutor.TutorKind = 2;
  // With the custom tutor file gone, exporting assignments only leaves a part mask of 0.
  QFile::remove(QString::fromStdString(CommonFolder) + "MyCourse.tut");
  m = Members(Export(kPartAssignments));
  EXPECT_EQ(m["exdata.hn5"][1], 0);
}

TEST_F(ExpImpPackage, ExportAsksForAMissingFolderAndKeepsAnOldArchiveOnFailure) {
  const QString folder = out + "/new/deeper";
  // Answering No leaves the folder uncreated. After Yes, the nested path is created and x.zip
  // written.
  boxes.Script({IDNO});
  EXPECT_FALSE(ExportUserData(*user, 5, folder.toStdString(), "x", false));
  EXPECT_FALSE(QFileInfo(folder).exists());
  boxes.Script({IDYES});
  EXPECT_TRUE(ExportUserData(*user, 5, folder.toStdString(), "x", false));
  EXPECT_TRUE(QFileInfo(folder + "/x.zip").isFile());

  boxes.Shown.clear();
  // A folder of blanks only is refused with its own message, before anything else is tried.
  EXPECT_FALSE(ExportUserData(*user, 5, "  ", "x", false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "Please choose a folder for the export.");

  // The tutor cannot be packed (larger than a package takes): the old
  // archive stays as it was.
  const std::string before = ReadFile(folder + "/x.zip");
  QFile tutor(QString::fromStdString(CommonFolder) + "MyCourse.tut");
  // One byte past kMaxPackageTutorBytes is enough for the tutor to be refused.
  ASSERT_TRUE(tutor.resize(qint64(kMaxPackageTutorBytes) + 1));
  boxes.Shown.clear();
  EXPECT_FALSE(ExportUserData(*user, 5, folder.toStdString(), "x", false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "The tutor file could not be copied.");
  EXPECT_EQ(ReadFile(folder + "/x.zip"), before);
  // Hidden files are listed too, so a leftover temporary file beside x.zip would fail this check.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"x.zip"});
}

// Export on root A, import on a fresh root B, and again.
TEST_F(ExpImpPackage, RoundTripToAnotherDataRoot) {
  const QString zip = Export();
  // A's results are copied before root B replaces the loaded store.
  ASSERT_TRUE(LoadResults(3));
  std::vector<TResultInfo> fromA;
  for (const auto& e : *ResultList) fromA.push_back(*e.Object);
  ASSERT_EQ(fromA.size(), 3u);
  const tTutorSelection tutorA = user->User.Tutor;

  auto target = FreshRootB();
  CurrentUser = target;
  boxes.Shown.clear();
  ASSERT_TRUE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments | kPartResults));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "The data were imported.");
  EXPECT_EQ(boxes.Shown[0].Message.toStdString(), "Results added: 3.");

  ASSERT_TRUE(LoadResults(9));
  ASSERT_EQ(ResultList->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TResultInfo& a = fromA[i];
    const TResultInfo& b = *(*ResultList)[i].Object;
    EXPECT_EQ(b.Head.UserId, 9);
    EXPECT_EQ(b.State, 2);
    EXPECT_TRUE(ResultCrcValid(b.Head, b.Items));
    // User id and CRC are zeroed in both copies, since the import sets the id to 9 and recomputes
    // the CRC. Everything else in the head must then match byte for byte.
    TFileResultHeadV5 ha = a.Head, hb = b.Head;
    ha.UserId = hb.UserId = 0;
    ha.Crc = hb.Crc = 0;
    EXPECT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0);
    EXPECT_EQ(hb.Tutor.Str(), a.Head.Tutor.Str());
    ASSERT_EQ(b.Items.size(), a.Items.size());
    for (size_t k = 0; k < a.Items.size(); ++k) {
      EXPECT_EQ(b.Items[k].Name.Str(), a.Items[k].Name.Str());
      EXPECT_EQ(std::memcmp(&b.Items[k], &a.Items[k], sizeof a.Items[k]), 0);
    }
  }
  // The tutor: kind, progress and the file, byte for byte, in B's common folder.
  TFileUserV5 stored = target->User;
  ASSERT_TRUE(ReloadUser(stored));
  EXPECT_EQ(stored.Tutor.TutorKind, 2);
  // Row 2 is compared over 80 bytes. Row 0 was not carried, so its 9 from A becomes 0.
  EXPECT_EQ(std::memcmp(stored.Tutor.Lessons[2], tutorA.Lessons[2], 80), 0);
  EXPECT_EQ(stored.Tutor.Lessons[0][0], 0) << "only the package's tutor kind is taken";
  EXPECT_EQ(stored.Tutor.CustomTutorFile.Str(), std::string(kCommonFolderMark) + "/MyCourse.tut");
  EXPECT_EQ(ReadFile(QString::fromStdString(CommonFolder) + "MyCourse.tut"), kTutorBytes);
  // The password from A does not travel with the package.
  EXPECT_FALSE(UserHasPassword(stored));
  EXPECT_EQ(target->User.Tutor.TutorKind, 2) << "the user working now sees the import";

  // Again: nothing is added, nothing asked.
  const auto before = Snapshot(QString::fromStdString(DataRoot));
  boxes.Shown.clear();
  ASSERT_TRUE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments | kPartResults));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Message.toStdString(),
            "No results were added: the package holds none that are not here already.");
  EXPECT_EQ(Snapshot(QString::fromStdString(DataRoot)), before);
}

// The folder choosers open in the folder given, or as near to it as there is
// one in the home folder; never in the program's working folder.
TEST(PackageTexts, FolderChoosersOpenInAFolderThatIsThere) {
  // An existing folder is returned as is. A missing path climbs to its nearest existing parent. An
  // empty path, a relative path, or one with nothing on it under home gives the documents folder
  // if there is one, and home otherwise.
  const QString home = QDir::homePath();
  const QString there = hmtest::FreshDir("chooser-start");
  EXPECT_EQ(FolderToStartIn(there), there);
  EXPECT_EQ(FolderToStartIn(there + "/gone/deeper"), there) << "the nearest folder that is there";
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString fallback = QFileInfo(documents).isDir() ? documents : home;
  for (const QString& nowhere : {QString(), QString("relative/Desktop"), QString("/no/such/folder")})
    EXPECT_EQ(FolderToStartIn(nowhere), fallback) << nowhere.toStdString();
}

TEST(PackageTexts, CountsCarryThousandsSeparators) {
  // The digits are grouped in threes from the right with commas: 1234567 gives 1,234,567.
  EXPECT_EQ(CountText(9624), "9,624");
  EXPECT_EQ(CountText(3), "3");
  EXPECT_EQ(CountText(1234567), "1,234,567");
}

// A package for someone else is asked about; a target further on in the
// course keeps its progress after No.
TEST_F(ExpImpPackage, ImportAsksBeforeTakingAnotherNameOrLosingProgress) {
  // A target of another name is asked about first. After No, nothing in root B changes.
  const QString zip = Export(kPartAssignments);
  auto target = FreshRootB("Max_Muster");
  CurrentUser = target;
  const auto before = Snapshot(QString::fromStdString(DataRoot));
  boxes.Script({IDNO});
  EXPECT_FALSE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(),
            "The package belongs to \"Zoë Ørsted\", but you are importing it into \"Max Muster\". Import it anyway?");
  EXPECT_EQ(Snapshot(QString::fromStdString(DataRoot)), before);

  // 40 in row 2 is further on than the package's 4, so a second question asks about losing
  // progress.
  target->User.Tutor.Lessons[2][5] = 40;  // further on than the package's 4
  boxes.Shown.clear();
  boxes.Script({IDYES, IDNO});
  ASSERT_TRUE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments));
  // The three boxes are the name question, the progress question and the closing message.
  // Answering No to progress keeps 40 and does not take the package's 3 for entry 0, yet the tutor
  // kind is still set to 2.
  ASSERT_EQ(boxes.Shown.size(), 3u);
  EXPECT_TRUE(boxes.Shown[1].Caption.contains("further on")) << boxes.Shown[1].Caption.toStdString();
  TFileUserV5 stored = target->User;
  ASSERT_TRUE(ReloadUser(stored));
  EXPECT_EQ(stored.Tutor.TutorKind, 2);
  EXPECT_EQ(stored.Tutor.Lessons[2][5], 40);
  EXPECT_EQ(stored.Tutor.Lessons[2][0], 0);
}

// Another file of the tutor's name is replaced only after Yes.
TEST_F(ExpImpPackage, ADifferentTutorOfTheSameNameIsReplacedOnlyAfterYes) {
  const QString zip = Export(kPartAssignments);
  auto target = FreshRootB();
  CurrentUser = target;
  const QString theirs = QString::fromStdString(CommonFolder) + "MyCourse.tut";
  WriteFile(theirs, "another teacher's course");
  // After No, the other file of that name stays, and the custom tutor is not assigned.
  boxes.Script({IDNO});
  ASSERT_TRUE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments));
  EXPECT_TRUE(boxes.Shown[0].Caption.contains("different tutor file")) << boxes.Shown[0].Caption.toStdString();
  EXPECT_EQ(ReadFile(theirs), "another teacher's course");
  TFileUserV5 stored = target->User;
  ASSERT_TRUE(ReloadUser(stored));
  EXPECT_EQ(stored.Tutor.TutorKind, 0) << "the custom tutor is not assigned without its file";

  boxes.Shown.clear();
  boxes.Script({IDYES});
  ASSERT_TRUE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments));
  EXPECT_EQ(ReadFile(theirs), kTutorBytes);
  // After Yes, the file holds the package's bytes, and no hidden ".part" file of that name is left
  // in the common folder.
  EXPECT_FALSE(QFileInfo(QString::fromStdString(CommonFolder) + ".MyCourse.tut.part").exists());
  ASSERT_TRUE(ReloadUser(stored));
  EXPECT_EQ(stored.Tutor.TutorKind, 2);
}

// Packages that are refused before anything is read into the store: the
// shared data, the home folder and the package's folder stay as they were,
// byte for byte.
TEST_F(ExpImpPackage, HostilePackagesAreRefusedAndNothingIsWritten) {
  // Every case starts from the four members of a real export and changes one thing. The case then
  // records the kind ReadExportPackage must report.
  const auto m = Members(Export());
  auto target = FreshRootB();
  CurrentUser = target;
  ASSERT_TRUE(hmresults::Store({.Exercise = 3, .Date = 46100.5, .Correct = 1, .Asked = 2}, 9));

  using M = hmtest::TZipFixtureMember;
  auto base = [&] {
    return std::vector<M>{{"exuser.hn5", m.at("exuser.hn5")},
                          {"exdata.hn5", m.at("exdata.hn5")},
                          {"exresult.hn5", m.at("exresult.hn5")},
                          {"MyCourse.tut", m.at("MyCourse.tut")}};
  };
  // Rewrites the tutor file name in the user record and recomputes the record's CRC, so the name
  // is the only thing wrong. A member of that name is added as well.
  auto withTutorName = [&](const std::string& name) {
    std::string rec = m.at("exuser.hn5");
    TFileUserV5 u;
    std::memcpy(&u, rec.data(), sizeof u);
    u.Tutor.CustomTutorFile.AssignBytes(std::string(kCommonFolderMark) + "/" + name);
    u.Crc = UserRecordCrc(u);
    auto members = base();
    members[0].Data.assign(reinterpret_cast<const char*>(&u), sizeof u);
    members.push_back({name, "not a course"});
    return members;
  };
  struct tCase {
    const char* What;
    std::string Image;
    TPackageRead Kind;
  };
  std::vector<tCase> cases;
  // add() stamps each case with the current value of kind, so the blocks below are grouped by the
  // kind they expect.
  TPackageRead kind = TPackageRead::Unsafe;  // of the cases added next
  auto add = [&](const char* what, std::vector<M> members) { cases.push_back({what, hmtest::ZipFixture(members), kind}); };
  {
    auto v = base();
    v[2].Name = "../exresult.hn5";
    add("a parent folder", v);
  }
  {
    auto v = base();
    v.push_back({"/abs", "x"});
    add("an absolute name", v);
  }
  {
    auto v = base();
    // 0120777 is the POSIX symbolic-link type with all permission bits set; the data is the link's
    // target.
    v[2].UnixMode = 0120777;
    v[2].Data = "/etc/passwd";
    add("a link", v);
  }
  {
    auto v = base();
    v.push_back(v[2]);
    add("two exresult.hn5", v);
  }
  {
    auto v = base();
    // 100u << 20 is 104,857,600 bytes of zeros.
    v[2] = hmtest::ZipBomb("exresult.hn5", 100u << 20);
    add("100 MB of zeros in 100 KB", v);
  }
  kind = TPackageRead::Damaged;
  {
    // Inflating stops at the declared size, so this one reads as damaged.
    auto v = base();
    v[2] = hmtest::ZipBomb("exresult.hn5", 1024);
    add("1 KB inflating to 100 MB", v);
  }
  {
    auto v = base();
    // The declared size is one byte more than the data holds.
    v[2].DeclaredSize = int64_t(v[2].Data.size()) + 1;
    add("a lying size", v);
  }
  {
    auto v = base();
    // The complement of the real CRC always differs from it.
    v[2].DeclaredCrc = ~hmtest::ZipCrc(v[2].Data);
    add("a lying CRC", v);
  }
  {
    auto v = base();
    // One byte short of the 1256-byte user record.
    v[0].Data.resize(1255);
    add("a 1,255-byte exuser.hn5", v);
  }
  {
    auto v = base();
    // One byte over the 20-byte package record.
    v[1].Data.resize(21);
    add("a 21-byte exdata.hn5", v);
  }
  {
    const std::string whole = hmtest::ZipFixture(base());
    cases.push_back({"truncated", whole.substr(0, whole.size() - 30), TPackageRead::Damaged});
    cases.push_back({"cut in half", whole.substr(0, whole.size() / 2), TPackageRead::Damaged});
    cases.push_back({"no zip at all", std::string(2000, 'P'), TPackageRead::NotAPackage});
    cases.push_back({"a text file", "Dear teacher,\nhere are my results.\n", TPackageRead::NotAPackage});
    auto v = base();
    v.erase(v.begin());
    add("no exuser.hn5", v);
    // Lacking exuser.hn5, the file does not count as a package at all, so this case's kind is
    // overridden.
    cases.back().Kind = TPackageRead::NotAPackage;
  }
  kind = TPackageRead::Unsafe;
  // Tutor names that are dot names, hidden, or the names of data files are refused as unsafe, even
  // with a valid record CRC.
  add("tutor name \"..\"", withTutorName(".."));
  add("tutor name exdata.hn5", withTutorName("exdata.hn5"));
  add("tutor name Users.da5", withTutorName("Users.da5"));
  add("tutor name hidden", withTutorName(".profile.tut"));

  const QString packages = hmtest::FreshDir("hostile");
  // The shared data (root B), the home folder and the package's folder.
  auto everything = [&] {
    // The shared data folder named by HARMONAUT_SHARED is root B here.
    auto files = Snapshot(qEnvironmentVariable("HARMONAUT_SHARED"));
    files.merge(Snapshot(QDir::homePath()));
    files.merge(Snapshot(packages));
    return files;
  };
  const std::map<TPackageRead, std::string> captions = {
      {TPackageRead::NotAPackage, "This file is not a Harmonaut data package."},
      {TPackageRead::Damaged, "The package is damaged or incomplete and cannot be imported."},
      {TPackageRead::Unsafe, "The package was refused for safety: it holds what no Harmonaut data package holds."},
  };
  // For each case, the classification must match, the import must fail with exactly one box whose
  // caption fits the kind and whose message starts with the path, and no file may change in any of
  // the three trees.
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    const QString path = packages + "/p.zip";
    WriteFile(path, c.Image);
    const auto before = everything();
    boxes.Shown.clear();
    TExportPackage package;
    std::string why;
    EXPECT_EQ(ReadExportPackage(path.toStdString(), package, &why), c.Kind) << why;
    EXPECT_FALSE(ImportPackageFile(path.toStdString(), *target, kPartAssignments | kPartResults));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), captions.at(c.Kind));
    EXPECT_TRUE(boxes.Shown[0].Message.startsWith(path)) << "the file is named";
    EXPECT_EQ(everything(), before);
  }

  // A name with no file behind it.
  boxes.Shown.clear();
  TExportPackage package;
  // A path with no file is Missing, with its own caption, and the message is exactly that path.
  EXPECT_EQ(ReadExportPackage((packages + "/gone.zip").toStdString(), package), TPackageRead::Missing);
  EXPECT_FALSE(ImportPackageFile((packages + "/gone.zip").toStdString(), *target, kPartResults));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "There is no package file of that name.");
  EXPECT_EQ(boxes.Shown[0].Message, packages + "/gone.zip");
}

// A package whose results file was altered (with the zip's own CRC made to
// fit) changes nothing at all, assignments included.
TEST_F(ExpImpPackage, AnAlteredResultsFileChangesNothing) {
  auto m = Members(Export());
  // Byte 300 lies in the first result's first item (294 to 349). Repack makes the zip's CRCs fit,
  // but the results CRC at offset 12 of exdata.hn5 no longer matches. The import is refused whole:
  // this caption differs from the read-time damaged caption, and the tutor kind stays 0.
  m["exresult.hn5"][300] ^= 1;
  const QString zip = Repack(m, "altered.zip");

  auto target = FreshRootB();
  CurrentUser = target;
  const auto before = Snapshot(QString::fromStdString(DataRoot));
  EXPECT_FALSE(ImportPackageFile(zip.toStdString(), *target, kPartAssignments | kPartResults));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "The package is damaged and cannot be imported.");
  EXPECT_EQ(Snapshot(QString::fromStdString(DataRoot)), before);
  EXPECT_EQ(target->User.Tutor.TutorKind, 0);
}

// A result altered inside an intact package is merged and stays red, also
// as the last result of the file and after later results are stored.
TEST_F(ExpImpPackage, AResultFailingItsCheckStaysRedAfterReload) {
  auto m = Members(Export(kPartResults));
  std::string& results = m["exresult.hn5"];
  // First head plus its two items plus the second head, which has none: 294 + 112 + 294 = 700.
  const size_t last = 294 + 2 * 56 + 294;  // the third result's head
  // XOR with 0x20 flips one bit of that byte, so the head no longer fits its own CRC.
  results[last + 81] ^= 0x20;              // a letter of its level text
  std::string data = m["exdata.hn5"];
  // The package's results CRC is recomputed, so the package itself passes. Only the result's own
  // check fails, and it is merged with state 0.
  SetLe32(data, 12, ~hmtest::ZipCrc(results));
  m["exdata.hn5"] = data;
  const QString zip = Repack(m, "red.zip");

  auto target = FreshRootB();
  CurrentUser = target;
  ASSERT_TRUE(ImportPackageFile(zip.toStdString(), *target, kPartResults));
  auto states = [] {
    std::vector<int> s;
    EXPECT_TRUE(LoadResults(9));
    for (const auto& e : *ResultList) s.push_back(e.Object->State);
    return s;
  };
  EXPECT_EQ(states(), (std::vector<int>{2, 2, 0}));
  // Storing a later result appends after it, and the altered result still reads 0.
  ASSERT_TRUE(hmresults::Store({.Exercise = 4, .Date = 46200.5, .Correct = 70, .Asked = 1}, 9));
  EXPECT_EQ(states(), (std::vector<int>{2, 2, 0, 2}));
}

// Merged results out of range are left out; a write fault leaves the
// results file byte for byte.
TEST_F(ExpImpPackage, MergeSkipsResultsOutOfRangeAndAFailedWriteChangesNothing) {
  auto target = FreshRootB();
  ASSERT_TRUE(hmresults::Store({.Exercise = 3, .Date = 46100.5, .Correct = 1, .Asked = 2}, 9));
  // Builds a head with zeroed items and a valid CRC for user 3. Only exercise range, date and
  // completeness decide which results are taken.
  auto packed = [](int exercise, double date, int items) {
    TFileResultHeadV5 h{};
    h.UserId = 3;
    h.ExerciseId = uint16_t(exercise);
    h.Date = date;
    h.ItemCount = uint16_t(items);
    std::vector<tChordResultNameItem> it(static_cast<size_t>(items));
    h.Crc = ResultCrc32(h, it);
    std::string s(reinterpret_cast<const char*>(&h), sizeof h);
    s.append(reinterpret_cast<const char*>(it.data()), it.size() * sizeof(tChordResultNameItem));
    return s;
  };
  std::string cut = packed(5, 46004.0, 2);
  cut.resize(cut.size() - 10);
  // Exercises 0 and 13, the NaN, infinite and 0.5 dates, and the record 10 bytes short of its
  // items are all left out. The two taken results are those of exercises 1 and 12, rewritten to
  // user 9.
  const std::string file = packed(1, 46001.0, 1) + packed(0, 46002.0, 0) + packed(13, 46003.0, 0) +
                           packed(2, std::numeric_limits<double>::quiet_NaN(), 0) + packed(2, 0.5, 0) +
                           packed(2, std::numeric_limits<double>::infinity(), 0) + packed(12, 46005.0, 3) + cut;
  const std::vector<TResultInfo> taken = PackedResultsFor(file, 9);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].Head.ExerciseId, 1);
  EXPECT_EQ(taken[1].Head.ExerciseId, 12);
  EXPECT_EQ(taken[1].Head.UserId, 9);

  const std::string path = DataFolderPath() + ResultFileNameOf(9);
  const std::string before = ReadFile(QString::fromStdString(path));
  // Only writes to the temporary Res009.tmp are halved. The merge fails, reports 0 added, and the
  // results file keeps every byte. Without the fault, the same merge adds 2.
  SetDataWriteFault([](const std::string& p, size_t n) { return p.find("Res009.tmp") != std::string::npos ? n / 2 : n; });
  int added = -1;
  EXPECT_FALSE(MergeImportedResults(file, 9, &added));
  SetDataWriteFault(nullptr);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(ReadFile(QString::fromStdString(path)), before);
  EXPECT_TRUE(MergeImportedResults(file, 9, &added));
  EXPECT_EQ(added, 2);
}

// A package written by another zip writer (Python's) byte by byte from the
// package tables: taken and imported.
TEST_F(ExpImpPackage, APackageMadeFromTheTablesElsewhereIsImported) {
  const QString path = hmtest::SourceDir() + "/tests/fuzz/corpus/export_package/whole-package.zip";
  TExportPackage package;
  // The package was built from the package tables by another zip writer. UserUtf8 gives the
  // record's texts in UTF-8.
  ASSERT_EQ(ReadExportPackage(path.toStdString(), package), TPackageRead::Ok);
  EXPECT_EQ(package.TutorName, "MyCourse.tut");
  EXPECT_EQ(package.Tutor, "a custom course");
  EXPECT_EQ(package.UserUtf8().FullName.Str(), "Zoë_Ørsted");
  auto target = FreshRootB();
  CurrentUser = target;
  ASSERT_TRUE(ImportPackageFile(path.toStdString(), *target, kPartAssignments | kPartResults));
  ASSERT_TRUE(LoadResults(9));
  ASSERT_EQ(ResultList->size(), 1u);
  const TResultInfo& r = *(*ResultList)[0].Object;
  EXPECT_EQ(r.State, 2);
  ASSERT_EQ(r.Items.size(), 1u);
  EXPECT_EQ(r.Items[0].Name.Str(), "Übung");
  TFileUserV5 stored = target->User;
  ASSERT_TRUE(ReloadUser(stored));
  // The import takes the tutor kind, row 2 of lessons (entry 19 is 3) and the tutor file's bytes.
  EXPECT_EQ(stored.Tutor.TutorKind, 2);
  EXPECT_EQ(stored.Tutor.Lessons[2][19], 3);
  EXPECT_EQ(ReadFile(QString::fromStdString(CommonFolder) + "MyCourse.tut"), "a custom course");
}

TEST_F(ExpImpPackage, ExportPathIsKeptInTheSettingsStore) {
  ASSERT_TRUE(CreateSharedRegistry());
  // Until a path is written, the export path reads as HOME followed by "/Desktop/".
  EXPECT_EQ(ReadExportPath(), qEnvironmentVariable("HOME").toStdString() + "/Desktop/");
  WriteExportPath("/media/stick/Harmonaut/");
  EXPECT_EQ(ReadExportPath(), "/media/stick/Harmonaut/");
}

}  // namespace

// A package of an older program names its tutor in the legacy code page (in
// the user record and as the member's name): the file in the Common folder
// and the user's record get the name in UTF-8, as every stored text does.
TEST_F(ExpImpPackage, ATutorNamedInTheLegacyCodePageIsStoredUnderItsUtf8Name) {
  // Valid UTF-8 names pass through unchanged. A name that is not valid UTF-8 is read as the legacy
  // code page, so the byte D6 becomes the two bytes C3 96.
  EXPECT_EQ(TutorFileNameOf("MyCourse.tut"), "MyCourse.tut");
  EXPECT_EQ(TutorFileNameOf("\xC3\x96vning.tut"), "\xC3\x96vning.tut");  // UTF-8 already
  EXPECT_EQ(TutorFileNameOf("\xD6vning.tut"), "\xC3\x96vning.tut");

  const auto m = Members(Export());
  auto target = FreshRootB();
  CurrentUser = target;
  const std::string legacy = "\xD6vning.tut";
  // The record gets the legacy-byte name with a recomputed CRC, and the tutor member is named with
  // the same raw bytes.
  std::string rec = m.at("exuser.hn5");
  TFileUserV5 u;
  std::memcpy(&u, rec.data(), sizeof u);
  u.Tutor.CustomTutorFile.AssignBytes(std::string(kCommonFolderMark) + "/" + legacy);
  u.Crc = UserRecordCrc(u);
  using M = hmtest::TZipFixtureMember;
  const std::vector<M> members{{"exuser.hn5", std::string(reinterpret_cast<const char*>(&u), sizeof u)},
                               {"exdata.hn5", m.at("exdata.hn5")},
                               {"exresult.hn5", m.at("exresult.hn5")},
                               {legacy, m.at("MyCourse.tut")}};
  const QString path = hmtest::FreshDir("legacy-name") + "/p.zip";
  WriteFile(path, hmtest::ZipFixture(members));
  ASSERT_TRUE(ImportPackageFile(path.toStdString(), *target, kPartAssignments));
  const std::string common = CommonFolder;
  EXPECT_EQ(ReadFile(QString::fromStdString(common + "\xC3\x96vning.tut")), kTutorBytes);
  // No file is created under the raw legacy bytes; only the UTF-8 name exists.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(common + legacy)));  // the raw bytes
  TFileUserV5 stored = target->User;
  ASSERT_TRUE(ReloadUser(stored));
  EXPECT_EQ(stored.Tutor.TutorKind, 2);
  EXPECT_EQ(stored.Tutor.CustomTutorFile.Str(), std::string(kCommonFolderMark) + "/\xC3\x96vning.tut");
}
