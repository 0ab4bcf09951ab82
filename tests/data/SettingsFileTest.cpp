// SPDX-License-Identifier: GPL-3.0-or-later
// Settings file and common file: records found, appended and freed, the
// legacy (Windows) form, failed writes, id counters drawn under the file lock
// (also from two processes) and the repair of a damaged common record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataFolders.h"
#include "data/MacPlatform.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "support/TestEnv.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return std::vector<uint8_t>(a.begin(), a.end());
}

// Truncates the file before writing. The ASSERT_TRUE is fatal only inside this void helper, so a
// failed open skips the write and the calling test goes on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// Stores v little-endian at `at`: low byte first, so 0x0102 becomes the bytes 02 01. `at()` throws
// if the record is too short.
void Put16(std::vector<uint8_t>& b, std::size_t at, unsigned v) {
  b.at(at) = uint8_t(v);
  b.at(at + 1) = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
// Writes the file's text form: one length byte, then the characters with no terminator. For
// example, "Deutsch" becomes 7 followed by its 7 bytes.
void PutText(std::vector<uint8_t>& b, std::size_t at, const std::string& s) {
  b.at(at) = uint8_t(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}
unsigned Get16(const std::vector<uint8_t>& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
uint32_t Get32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
         uint32_t(b.at(at + 3)) << 24;
}
// Reverses PutText: it reads the length byte at `at`, then that many bytes after it.
std::string GetText(const std::vector<uint8_t>& b, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at + 1), b.at(at));
}

// Copies the object's raw bytes, padding included. Comparisons made with these bytes hold only
// while the in-memory struct has the same layout as the file record.
template <class T>
std::vector<uint8_t> Bytes(const T& rec) {
  std::vector<uint8_t> v(sizeof(T));
  std::memcpy(v.data(), &rec, sizeof(T));
  return v;
}

// A settings record of a user as the file holds it, written at the table's
// offsets over the default image.
std::vector<uint8_t> SettingsFixture(unsigned userId, int fontSize) {
  // Starts from the default image. The user id goes at offset 0 as 16 bits and the font size at
  // offset 894 as 32 bits.
  std::vector<uint8_t> b = Bytes(DefaultSettings());
  Put16(b, 0, userId);
  Put32(b, 894, uint32_t(fontSize));
  return b;
}

// The retry-pause hook is given a pause that does nothing, so busy-file retries cost no time in
// these tests.
void NoPause(int) {}

class SettingsFile : public ::testing::Test {
 protected:
  // Each test gets its own empty folder, named after the test. HARMONAUT_SHARED must be set before
  // InitDataPaths so that every data path resolves inside that folder. The globals shared by all
  // tests in the process are reset to their defaults here.
  void SetUp() override {
    const QString root = hmtest::FreshDir(
        QString("settings-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::setenv("HARMONAUT_SHARED", root.toLocal8Bit().constData(), 1);
    InitDataPaths();
    QDir().mkpath(QString::fromStdString(ResultsFolder()));
    SetDataFileRetryPause(&NoPause);
    ProgramSettingsRec = DefaultSettings();
    CommonData = DefaultCommonData();
    LanguageDetected = false;
    SetSystemLanguageSource(nullptr);
    SetDefaultWindowFitter(nullptr);
  }
  // Clears the hooks so a later test in the same process does not inherit them.
  void TearDown() override {
    SetDataFileRetryPause(nullptr);
    SetSystemLanguageSource(nullptr);
    SetDefaultWindowFitter(nullptr);
    CommonData = DefaultCommonData();
  }
  std::string Settings() const { return SettingsFilePath(); }
  std::string Common() const { return CommonFilePath(); }

  // Records every message box the data layer shows. Tests check `Shown` to see whether an error or
  // a repair was reported.
  TScriptedMessageBoxes boxes_;
};

}  // namespace

TEST_F(SettingsFile, NoFileGivesTheDefaultsAppendedAsUserOne) {
  SetSystemLanguageSource([] { return std::string("Russian"); });
  SetDefaultWindowFitter([](TFileSettingsV5& s) { s.WindowPositions[0].Width = 1000; });
  // Returns false because no record existed. The defaults are still loaded and appended to the
  // file as user 1.
  EXPECT_FALSE(LoadSettings(4));
  EXPECT_FALSE(LanguageDetected);
  EXPECT_EQ(ProgramSettingsRec.Language.Str(), "Russian");  // the system's language
  EXPECT_EQ(+ProgramSettingsRec.Charset, 204);
  EXPECT_EQ(+ProgramSettingsRec.WindowPositions[0].Width, 1000);
  const auto file = ReadFile(Settings());
  // Each settings record takes 1782 bytes.
  ASSERT_EQ(file.size(), 1782u);
  EXPECT_EQ(Get16(file, 0), 1u);
  // Byte 899 is the language's length byte, so 0 means an empty text.
  EXPECT_EQ(file[899], 0);  // stored without a language
  // Window position 0 starts at offset 2, and its width lies 8 bytes further on. It holds the 1000
  // set by the fitter.
  EXPECT_EQ(Get32(file, 2 + 8), 1000u);
  EXPECT_TRUE(boxes_.Shown.empty());

  // Saved with no language chosen, the record keeps an empty language.
  EXPECT_TRUE(SaveSettings(4));
  const auto again = ReadFile(Settings());
  // User 4 had no record, so the save appended a second one, starting at offset 1782.
  ASSERT_EQ(again.size(), 2u * 1782);
  EXPECT_EQ(Get16(again, 1782), 4u);
  EXPECT_EQ(again[1782 + 899], 0);
}

TEST_F(SettingsFile, UserWithoutRecordGetsUserOnesRecord) {
  std::vector<uint8_t> file = SettingsFixture(7, 14);
  const auto one = SettingsFixture(1, 12);
  file.insert(file.end(), one.begin(), one.end());
  auto named = SettingsFixture(9, 10);
  PutText(named, 899, "Deutsch");
  file.insert(file.end(), named.begin(), named.end());
  WriteFile(Settings(), file);

  struct Case { unsigned user; bool found; int fontSize; };
  // User 3 has no record, so it takes user 1's font size, 12. LoadSettings still returns true.
  for (const Case c : {Case{7, true, 14}, Case{1, true, 12}, Case{3, true, 12}}) {
    EXPECT_EQ(LoadSettings(uint16_t(c.user)), c.found) << c.user;
    EXPECT_EQ(+ProgramSettingsRec.FontSize, +c.fontSize) << c.user;
  }
  EXPECT_TRUE(LoadSettings(9));
  EXPECT_TRUE(LanguageDetected);
  EXPECT_EQ(ProgramSettingsRec.Language.Str(), "Deutsch");
  // A fallback load only reads the file; it does not write a record for the user.
  EXPECT_EQ(ReadFile(Settings()).size(), 3u * 1782);  // nothing appended
}

TEST_F(SettingsFile, SaveWritesInPlaceAppendsAndNeverReusesFreedRecords) {
  std::vector<uint8_t> file = SettingsFixture(1, 9);
  const auto seven = SettingsFixture(7, 9);
  file.insert(file.end(), seven.begin(), seven.end());
  WriteFile(Settings(), file);

  ASSERT_TRUE(LoadSettings(7));
  // With LanguageDetected set, the chosen language is stored rather than left empty.
  LanguageDetected = true;
  ProgramSettingsRec.FontSize = 20;
  ProgramSettingsRec.Language.Assign("Francais");
  EXPECT_TRUE(SaveSettings(7));
  auto after = ReadFile(Settings());
  ASSERT_EQ(after.size(), 2u * 1782);
  EXPECT_EQ(Get32(after, 1782 + 894), 20u);
  EXPECT_EQ(GetText(after, 1782 + 899), "Francais");
  EXPECT_EQ(Get32(after, 894), 9u);  // user 1 untouched

  EXPECT_TRUE(SaveSettings(8));  // new user: appended
  after = ReadFile(Settings());
  ASSERT_EQ(after.size(), 3u * 1782);
  EXPECT_EQ(Get16(after, 2 * 1782), 8u);
  // After saving for user 8, the in-memory record carries that user's id as well.
  EXPECT_EQ(ProgramSettingsRec.UserId, 8);

  EXPECT_TRUE(DeleteSettingsRecord(7));
  after = ReadFile(Settings());
  // Freeing a record only sets its id to 0. The body stays, as the font size check at offset 1782
  // + 894 shows.
  EXPECT_EQ(Get16(after, 1782), 0u);  // freed, the rest kept
  EXPECT_EQ(Get32(after, 1782 + 894), 20u);
  // Deleting an id that has no record counts as success.
  EXPECT_TRUE(DeleteSettingsRecord(42));  // none: nothing to do
  EXPECT_TRUE(SaveSettings(7));
  // User 7 is appended as a fourth record rather than written into the freed second place.
  EXPECT_EQ(ReadFile(Settings()).size(), 4u * 1782);  // the freed place is not reused
}

TEST_F(SettingsFile, DamagedTailIsOverwrittenNotFollowed) {
  std::vector<uint8_t> file = SettingsFixture(1, 9);
  // This makes a file of 2282 bytes: one whole record followed by a 500-byte fragment filled with
  // 0xAB.
  file.resize(1782 + 500, 0xAB);  // a partial record at the end
  WriteFile(Settings(), file);
  LanguageDetected = true;
  EXPECT_TRUE(SaveSettings(5));
  const auto after = ReadFile(Settings());
  // The new record is written at 1782, over the fragment, so the file ends at 3564 bytes rather
  // than after the fragment.
  ASSERT_EQ(after.size(), 2u * 1782);
  EXPECT_EQ(Get16(after, 1782), 5u);
}

TEST_F(SettingsFile, SaveReportsAFailedWrite) {
  WriteFile(Settings(), SettingsFixture(1, 9));
  // The disk is "full": the file may not grow.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored so that passing the size limit makes the write fail with an error instead
  // of killing the test process.
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  // The limit allows exactly one record. Appending user 2 would need 3564 bytes.
  lim.rlim_cur = 1782;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  const bool saved = SaveSettings(2);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(boxes_.Shown.empty());  // the file layer showed the error
  // The failed write leaves the file as a whole number of records.
  EXPECT_EQ(ReadFile(Settings()).size() % 1782, 0u);
  // A file that cannot be opened for writing is a failure as well.
  ::chmod(Settings().c_str(), 0444);
  // A process running as root is not stopped by mode 0444, so this check is made only for other
  // users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(SaveSettings(1));
  }
  ::chmod(Settings().c_str(), 0644);
}

TEST_F(SettingsFile, LegacyStoreIsReadAndWrittenInTheWindowsForm) {
  // Utf8Texts = 0 selects the legacy store, whose texts are single bytes.
  CommonData.Utf8Texts = 0;
  std::vector<uint8_t> rec = SettingsFixture(1, 8);
  PutText(rec, 899, "Espa\xF1ol");
  PutText(rec, 812, "Tahoma");
  // Offset 1103 begins the wave block. Its 16-bit volume at +2 spans 0 to 65535: 32768 × 100 /
  // 65535 ≈ 50.0008, which reads as 50 percent.
  Put16(rec, 1103 + 2, 32768);
  PutText(rec, 1107, "Correcto\xE9.wav");
  WriteFile(Settings(), rec);

  ASSERT_TRUE(LoadSettings(1));
  EXPECT_EQ(ProgramSettingsRec.Language.Str(), "Espanol");
  EXPECT_EQ(ProgramSettingsRec.FontName.Str(), "Lucida Grande");
  EXPECT_EQ(+ProgramSettingsRec.FontSize, 9);
  EXPECT_EQ(+ProgramSettingsRec.Wave.WaveVolume, 50);
  // The single byte 0xE9 becomes the UTF-8 pair C3 A9 in memory.
  EXPECT_EQ(ProgramSettingsRec.Wave.CorrectSound.Str(), "Correcto\xC3\xA9.wav");

  EXPECT_TRUE(SaveSettings(1));
  const auto back = ReadFile(Settings());
  ASSERT_EQ(back.size(), 1782u);
  EXPECT_EQ(GetText(back, 899), "Espa\xF1ol");
  EXPECT_EQ(GetText(back, 812), "Tahoma");
  EXPECT_EQ(Get32(back, 894), 8u);
  EXPECT_EQ(Get16(back, 1103 + 2), 32768u);  // Round(50 * 65535 / 100), half to even
  EXPECT_EQ(GetText(back, 1107), "Correcto\xE9.wav");
  // Memory keeps this system's form.
  EXPECT_EQ(ProgramSettingsRec.FontName.Str(), "Lucida Grande");
}

TEST_F(SettingsFile, Utf8StoreRecordRoundTripsByteForByte) {
  LanguageDetected = true;
  ProgramSettingsRec.Language.Assign("Japanese");
  ProgramSettingsRec.FontName.Assign("Noto Sans CJK JP");
  ProgramSettingsRec.UserFolder.Assign("/home/\xE5\xB1\xB1\xE7\x94\xB0");
  ProgramSettingsRec.Wave.WaveVolume = 77;
  // Spare bytes are also kept, so that the byte comparison below covers every field.
  ProgramSettingsRec.Spare934[3] = 2;
  ProgramSettingsRec.SetTempo(133);
  EXPECT_TRUE(SaveSettings(3));
  const TFileSettingsV5 saved = ProgramSettingsRec;
  // A UTF-8 store writes the in-memory record exactly as it is.
  EXPECT_EQ(ReadFile(Settings()), Bytes(saved));
  ProgramSettingsRec = DefaultSettings();
  ASSERT_TRUE(LoadSettings(3));
  EXPECT_EQ(Bytes(ProgramSettingsRec), Bytes(saved));
}

// ---------------------------------------------------------------------------
// Common record and ids

namespace {

// Writes one zero-filled record of `size` bytes per id, with the id as 16 bits at idOffset. An id
// of 0 stands for a free record.
void WriteIdRecords(const std::string& path, std::size_t size, std::size_t idOffset,
                    std::initializer_list<unsigned> ids) {
  std::vector<uint8_t> b;
  for (unsigned id : ids) {
    std::vector<uint8_t> r(size, 0);
    Put16(r, idOffset, id);
    b.insert(b.end(), r.begin(), r.end());
  }
  WriteFile(path, b);
}

}  // namespace

TEST_F(SettingsFile, NewStoreHandsOutOneAndTwoFirst) {
  ASSERT_TRUE(CreateDataFiles(DataRoot));
  ASSERT_TRUE(OpenCommonData());
  EXPECT_TRUE(boxes_.Shown.empty());
  // A newly created common file equals the default image exactly.
  EXPECT_EQ(ReadFile(Common()), Bytes(DefaultCommonData()));
  EXPECT_EQ(NewUniqueId(idKindUser), 1);
  EXPECT_EQ(NewUniqueId(idKindOther), 2);
  EXPECT_EQ(NewUniqueId(idKindUser), 2);
  // User ids and other ids come from separate counters. Kind 7 draws from the same counter as
  // idKindOther.
  EXPECT_EQ(NewUniqueId(7), 3);  // any other kind draws from the class counter
  const auto file = ReadFile(Common());
  // Offset 8 holds the next user id and offset 10 the next other id. Users drew 1 and 2, so 3 is
  // next; the other counter drew 2 and 3, so 4 is next.
  EXPECT_EQ(Get16(file, 8), 3u);
  EXPECT_EQ(Get16(file, 10), 4u);
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(SettingsFile, DamagedCommonRecordRecoversCountersFromTheDataFiles) {
  struct Case { const char* name; std::vector<uint8_t> common; };
  std::vector<uint8_t> zeroCounters = Bytes(DefaultCommonData());
  Put16(zeroCounters, 8, 0);
  Put16(zeroCounters, 10, 0);
  std::vector<uint8_t> stale = Bytes(DefaultCommonData());
  Put16(stale, 8, 3);
  Put16(stale, 10, 4);
  // The four cases are a record that is too short, an empty file, zero counters, and counters
  // below ids already in use.
  const Case cases[] = {{"short", std::vector<uint8_t>(100, 1)},
                        {"empty", {}},
                        {"zero counters", zeroCounters},
                        {"stale counters", stale}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Shown.clear();
    // The trailing 0 is a free record and is ignored.
    WriteIdRecords(DataFolder() + "Users.da5", 1256, 0, {1, 5, 12, 0});
    WriteIdRecords(ResultsFolder() + "Users.re5", 1256, 0, {1, 5});
    // Class records are 44 bytes long, with the id at offset 40. Their highest id, 9, gives
    // NextOtherId 10.
    WriteIdRecords(DataFolder() + "Class.da5", 44, 40, {2, 9});
    WriteIdRecords(Settings(), 1782, 0, {1, 14});
    // The highest user id found is 20, from the name Res020.da5. It lies above 12 in Users.da5 and
    // 14 in the settings file, and it gives NextUserId 21.
    WriteFile(ResultsFolder() + "Res020.da5", {});
    WriteFile(Common(), c.common);

    ASSERT_TRUE(OpenCommonData());
    EXPECT_EQ(CommonData.NextUserId, 21);
    EXPECT_EQ(CommonData.NextOtherId, 10);
    ASSERT_EQ(boxes_.Shown.size(), 1u);  // the repair is reported
    EXPECT_TRUE(boxes_.Shown[0].Caption.contains("repaired"));
    const auto file = ReadFile(Common());
    // The repaired record is written back as a whole 272-byte record.
    ASSERT_EQ(file.size(), 272u);
    EXPECT_EQ(Get16(file, 8), 21u);
    EXPECT_EQ(Get16(file, 10), 10u);
    EXPECT_EQ(NewUniqueId(idKindUser), 21);
    EXPECT_EQ(NewUniqueId(idKindOther), 10);
  }
}

TEST_F(SettingsFile, IntactCommonRecordIsTakenAsItIs) {
  std::vector<uint8_t> b = Bytes(DefaultCommonData());
  // Byte 3 is the Utf8Texts flag.
  b[3] = 0;  // legacy texts
  Put16(b, 8, 40);
  Put16(b, 10, 50);
  PutText(b, 16, "carried");
  WriteFile(Common(), b);
  // Users.da5 holds ids only up to 39, below the stored 40. The record is taken without any
  // repair, box or rewrite.
  WriteIdRecords(DataFolder() + "Users.da5", 1256, 0, {3, 39});
  ASSERT_TRUE(OpenCommonData());
  EXPECT_TRUE(boxes_.Shown.empty());
  EXPECT_EQ(CommonData.Utf8Texts, 0);
  EXPECT_EQ(CommonData.NextUserId, 40);
  EXPECT_EQ(CommonData.CommonText.Str(), "carried");
  EXPECT_EQ(ReadFile(Common()), b);  // not rewritten
}

TEST_F(SettingsFile, FailedReadNeverHandsOutAnIdTwice) {
  ASSERT_TRUE(CreateDataFiles(DataRoot));
  ASSERT_TRUE(OpenCommonData());
  const uint16_t a = NewUniqueId(idKindUser);
  const uint16_t b = NewUniqueId(idKindUser);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // The record is lost between two calls (no user was saved either).
  WriteFile(Common(), {});
  const uint16_t c = NewUniqueId(idKindUser);
  // Even though the read fails, the id after 2 is still handed out and one error box is shown, so
  // the id 3 is not used twice.
  EXPECT_EQ(c, 3);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, "Error assigning unique ID for user");
  EXPECT_FALSE(boxes_.Shown[0].Message.contains("counter")) << boxes_.Shown[0].Message.toStdString();
  // A 10-byte file is too short to hold a whole record.
  WriteFile(Common(), std::vector<uint8_t>(10, 0));
  const uint16_t d = NewUniqueId(idKindUser);
  EXPECT_EQ(d, 4);
  // The record rewritten by the previous draw continues the sequence, giving 5.
  EXPECT_EQ(NewUniqueId(idKindUser), 5);  // the rewritten record goes on from there
}

TEST_F(SettingsFile, CounterNeverWrapsToZero) {
  std::vector<uint8_t> b = Bytes(DefaultCommonData());
  Put16(b, 8, 0xFFFE);
  WriteFile(Common(), b);
  ASSERT_TRUE(OpenCommonData());
  EXPECT_EQ(NewUniqueId(idKindUser), 0xFFFE);
  // After 0xFFFE is handed out, the counter stands at 0xFFFF, which is never handed out. Each
  // later user draw returns 0 and shows a box.
  EXPECT_EQ(NewUniqueId(idKindUser), 0);  // used up: no id, reported
  EXPECT_EQ(NewUniqueId(idKindUser), 0);
  EXPECT_EQ(boxes_.Shown.size(), 2u);
  EXPECT_EQ(Get16(ReadFile(Common()), 8), 0xFFFFu);
  // The other counter is still at its default and hands out 2.
  EXPECT_EQ(NewUniqueId(idKindOther), 2);  // the other counter goes on
}

TEST_F(SettingsFile, WriteCommonDataKeepsCountersHandedOutMeanwhile) {
  ASSERT_TRUE(CreateDataFiles(DataRoot));
  ASSERT_TRUE(OpenCommonData());
  // Another program draws ids meanwhile.
  std::vector<uint8_t> b = Bytes(DefaultCommonData());
  Put16(b, 8, 50);
  Put16(b, 10, 60);
  WriteFile(Common(), b);
  // The changed flag reaches byte 3 of the file. For both overwrite values, the counters stay at
  // the 50 and 60 that the file held.
  CommonData.Utf8Texts = 0;
  for (bool overwrite : {false, true}) {
    EXPECT_TRUE(WriteCommonData(overwrite));
    const auto file = ReadFile(Common());
    EXPECT_EQ(file[3], 0) << overwrite;
    EXPECT_EQ(Get16(file, 8), 50u) << overwrite;
    EXPECT_EQ(Get16(file, 10), 60u) << overwrite;
  }
}

// Waits 2 ms, so the two processes really contend for the file lock.
void ShortPause(int) { ::usleep(2000); }

TEST_F(SettingsFile, TwoProcessesNeverGetTheSameId) {
  // A busy file is tried again after a short wait; should the tries run out,
  // the user answers Retry.
  SetDataFileRetryPause(&ShortPause);
  // Scripts 200 Retry answers, enough that neither process gives up when its retries run out.
  for (int i = 0; i < 200; ++i) boxes_.Script({IDRETRY});
  ASSERT_TRUE(CreateDataFiles(DataRoot));
  ASSERT_TRUE(OpenCommonData());
  constexpr int kEach = 60;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child inherits the opened common data and draws 60 user ids. It ends with _exit so that
  // gtest's exit handling does not run in the child.
  if (child == 0) {
    ::close(fds[0]);
    for (int i = 0; i < kEach; ++i) {
      const uint16_t id = NewUniqueId(idKindUser);
      // Each id goes through the pipe. A short write ends the child with status 2.
      if (::write(fds[1], &id, sizeof id) != sizeof id) ::_exit(2);
    }
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<uint16_t> ids;
  for (int i = 0; i < kEach; ++i) ids.push_back(NewUniqueId(idKindUser));
  // The read loop ends when the child closes its write end and the pipe is drained.
  uint16_t id = 0;
  while (::read(fds[0], &id, sizeof id) == sizeof id) ids.push_back(id);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(ids.size(), 2u * kEach);
  const std::set<uint16_t> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  EXPECT_EQ(distinct.count(0), 0u);
  // With 120 distinct, nonzero ids whose maximum is 120, the set is exactly 1 to 120.
  EXPECT_EQ(*distinct.rbegin(), 2 * kEach);  // none skipped either
  // After 120 user ids have been handed out, the stored counter stands at 121.
  EXPECT_EQ(Get16(ReadFile(Common()), 8), unsigned(2 * kEach + 1));
}
