// SPDX-License-Identifier: GPL-3.0-or-later
// The export's zip writer: checked against the zip format's header tables
// byte by byte, and by two independent readers (unzip, Python's zipfile).
#include "audio/AudioAnalysis_Zip.h"

#include "support/TestEnv.h"
#include "support/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

namespace {

// Returns the path as a std::string, the form ZipFiles takes. A failed open is reported through
// EXPECT, and the test goes on.
std::string Write(const QString& path, const QByteArray& data) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  return path.toStdString();
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every zip header field is little-endian. U32 joins two U16 halves, low half first, so the bytes
// 50 4B 03 04 give 0x04034b50.
uint32_t U16(const QByteArray& b, int at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
uint32_t U32(const QByteArray& b, int at) { return U16(b, at) | U16(b, at + 2) << 16; }

// Only this exact path is checked, so a program installed elsewhere on PATH counts as missing.
bool HaveProgram(const QString& p) { return QFileInfo(p).isExecutable(); }

// Files[i] is the path of the file whose bytes are Contents[i]. Both keep the order the names are
// listed in, which later checks expect back from the readers.
struct ZipTest : ::testing::Test {
  QString Dir;
  std::vector<std::string> Files;
  std::vector<QByteArray> Contents;
  void SetUp() override {
    // The folder is named after the running test, so no two tests share input or output files.
    Dir = hmtest::FreshDir(QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    QByteArray binary;
    // A linear congruential sequence from a fixed seed gives the same 100,000 bytes on every run.
    // The top byte of each state is taken because the low bits of such a sequence repeat with
    // short periods.
    uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
      x = x * 1103515245u + 12345u;
      binary.append(char(x >> 24));
    }
    // The four cases are 2,007 bytes that deflate well, 100,000 bytes that hardly shrink, a
    // zero-length file, and a name and text outside ASCII.
    Contents = {QByteArray(2000, 'a') + "results", binary, QByteArray(), "Übung\n"};
    const char* names[] = {"Users.da5", "Res001.da5", "empty.da5", "Übung.hmt"};
    for (int i = 0; i < 4; ++i) Files.push_back(Write(Dir + "/" + names[i], Contents[size_t(i)]));
  }
};

TEST_F(ZipTest, ReadersAcceptTheArchiveAndGetEveryFileBackByteForByte) {
  // The output folder is made first; the failure test below shows that ZipFiles refuses a
  // destination folder that does not exist.
  const QString zip = Dir + "/out/ExpUserdata.zip";
  QDir().mkpath(Dir + "/out");
  ASSERT_TRUE(ZipFiles(zip.toStdString(), Files));
  // A successful run leaves no ".part" file beside the archive.
  EXPECT_FALSE(QFile::exists(zip + ".part"));

  QByteArray unzipOutput;
  // A negative status means unzip is absent. Any other value is its exit status, which must be 0.
  const int unzip = hmtest::UnzipTestStatus(zip, &unzipOutput);
  if (unzip < 0) GTEST_LOG_(INFO) << "unzip not installed; its check is skipped";
  else EXPECT_EQ(unzip, 0) << unzipOutput.toStdString();
  // Skipping only here keeps the unzip result already recorded above.
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 not installed";
  const QString extract = Dir + "/extracted";
  QProcess py;
  py.start("/usr/bin/python3",
           {"-c",
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "print('\\n'.join(z.namelist()))\n"
            "z.extractall(sys.argv[2])\n",
            zip, extract});
  // Waits at most 20 seconds; a timeout fails the test.
  ASSERT_TRUE(py.waitForFinished(20000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  // Python decodes a name as UTF-8 only when its entry carries the UTF-8 flag, and as code page
  // 437 otherwise, so Übung.hmt checks that flag. The list must also keep the input order.
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n'),
            QStringList({"Users.da5", "Res001.da5", "empty.da5", "Übung.hmt"}));
  const char* names[] = {"Users.da5", "Res001.da5", "empty.da5", "Übung.hmt"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadAll(extract + "/" + names[i]), Contents[size_t(i)]) << names[i];
}

TEST_F(ZipTest, HeadersFollowTheFormatTables) {
  // One file of known contents and time: local header, central header and
  // end record checked field by field.
  const std::string path = Write(Dir + "/hello.txt", "hello\n");
  // tm_mon counts from 0, so 4 is the fifth month. A tm_isdst of -1 lets mktime decide whether
  // summer time applies to this local time.
  struct tm t {};
  t.tm_year = 2020 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 17;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 30;
  t.tm_isdst = -1;
  const time_t when = mktime(&t);
  struct utimbuf ut {when, when};
  // Both access and modification time are set, so the header time matches whichever one the writer
  // reads.
  ASSERT_EQ(utime(path.c_str(), &ut), 0);
  const QString zip = Dir + "/one.zip";
  ASSERT_TRUE(ZipFiles(zip.toStdString(), {path}));
  const QByteArray b = ReadAll(zip);

  // DOS time keeps the hour in bits 11–15, the minute in bits 5–10 and the seconds halved in bits
  // 0–4, so 30 seconds is stored as 15.
  const uint32_t dosTime = 13 << 11 | 45 << 5 | 15;
  // DOS date counts years from 1980 in bits 9–15, the month from 1 in bits 5–8 and the day in bits
  // 0–4: here 40, 5 and 17.
  const uint32_t dosDate = (2020 - 1980) << 9 | 5 << 5 | 17;
  EXPECT_EQ(U32(b, 0), 0x04034b50u);  // local file header
  EXPECT_EQ(U16(b, 4), 20u);          // version needed: 2.0
  EXPECT_EQ(U16(b, 6), 0u);           // flags
  EXPECT_EQ(U16(b, 8), 8u);           // deflate
  EXPECT_EQ(U16(b, 10), dosTime);
  EXPECT_EQ(U16(b, 12), dosDate);
  EXPECT_EQ(U32(b, 14), 0x363A3020u);  // CRC-32 of "hello\n"
  // The compressed size is not fixed by the format, so it is read here and used to locate
  // everything that follows.
  const uint32_t comp = U32(b, 18);
  // Uncompressed size 6, then name length 9 and extra field length 0.
  EXPECT_EQ(U32(b, 22), 6u);
  EXPECT_EQ(U16(b, 26), 9u);
  EXPECT_EQ(U16(b, 28), 0u);
  EXPECT_EQ(b.mid(30, 9), QByteArray("hello.txt"));  // bare name, no folder

  // The data inflates back.
  QByteArray out(6, 0);
  z_stream z{};
  // Negative window bits ask zlib for raw deflate with no zlib header or checksum, which is the
  // form zip stores.
  ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  // The data starts at 39: the 30-byte fixed local header plus the 9-byte name, with no extra
  // field.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.constData() + 39));
  z.avail_in = comp;
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = 6;
  // Z_STREAM_END shows the stream ends within comp bytes, having produced all 6 bytes.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  inflateEnd(&z);
  EXPECT_EQ(out, QByteArray("hello\n"));

  // With flags 0 there is no data descriptor, so the central header follows the data directly.
  const int cd = 39 + int(comp);
  EXPECT_EQ(U32(b, cd), 0x02014b50u);  // central directory header
  EXPECT_EQ(U16(b, cd + 6), 20u);
  EXPECT_EQ(U16(b, cd + 10), 8u);
  EXPECT_EQ(U16(b, cd + 12), dosTime);
  EXPECT_EQ(U32(b, cd + 16), 0x363A3020u);
  EXPECT_EQ(U32(b, cd + 20), comp);
  EXPECT_EQ(U32(b, cd + 24), 6u);
  EXPECT_EQ(U16(b, cd + 28), 9u);
  EXPECT_EQ(U32(b, cd + 42), 0u);  // local header offset
  EXPECT_EQ(b.mid(cd + 46, 9), QByteArray("hello.txt"));

  // The central header is 46 fixed bytes plus the 9-byte name, which gives the 55 checked below.
  // The end record is 22 bytes with no comment and must close the file.
  const int end = cd + 46 + 9;
  ASSERT_EQ(b.size(), end + 22);
  EXPECT_EQ(U32(b, end), 0x06054b50u);  // end of central directory
  EXPECT_EQ(U16(b, end + 8), 1u);
  EXPECT_EQ(U16(b, end + 10), 1u);
  EXPECT_EQ(U32(b, end + 12), 55u);  // central directory size
  EXPECT_EQ(U32(b, end + 16), uint32_t(cd));
}

TEST_F(ZipTest, FailuresReturnFalseAndLeaveTheOldArchive) {
  // The destination folder does not exist, so the call fails.
  EXPECT_FALSE(ZipFiles((Dir + "/no/such/folder/x.zip").toStdString(), Files));

  const QString zip = Dir + "/keep.zip";
  Write(zip, "previous archive");
  std::vector<std::string> withMissing = Files;
  withMissing.push_back((Dir + "/missing.da5").toStdString());
  // A single missing input fails the whole call. The old archive must still hold its bytes, and no
  // ".part" may be left behind.
  EXPECT_FALSE(ZipFiles(zip.toStdString(), withMissing));
  EXPECT_EQ(ReadAll(zip), QByteArray("previous archive"));
  EXPECT_FALSE(QFile::exists(zip + ".part"));

  QDir().mkpath(Dir + "/other");
  const std::string twin = Write(Dir + "/other/Users.da5", "twin");
  // Both files would be stored under the bare name Users.da5.
  EXPECT_FALSE(ZipFiles(zip.toStdString(), {Files[0], twin}));  // two entries of one name
  EXPECT_EQ(ReadAll(zip), QByteArray("previous archive"));
}

TEST_F(ZipTest, ReplacesAnExistingArchive) {
  const QString zip = Dir + "/again.zip";
  Write(zip, "old");
  ASSERT_TRUE(ZipFiles(zip.toStdString(), {Files[0]}));
  // A new archive starts with the local header signature in file byte order.
  EXPECT_EQ(ReadAll(zip).left(4), QByteArray("PK\x03\x04", 4));
}

// ---------------------------------------------------------------------------
// Reading in memory

TEST_F(ZipTest, ReaderTakesBackWhatTheWriterPackedStoredOrDeflated) {
  const QString zip = Dir + "/back.zip";
  ASSERT_TRUE(ZipFiles(zip.toStdString(), Files));
  const QByteArray image = ReadAll(zip);
  TZipImage reader;
  // The view points into image, which lives until the test ends. Error gives the reason for a
  // refusal.
  ASSERT_TRUE(reader.Open(std::string_view(image.constData(), size_t(image.size())))) << reader.Error();
  EXPECT_EQ(reader.Names(), (std::vector<std::string>{"Users.da5", "Res001.da5", "empty.da5", "Übung.hmt"}));
  const char* names[] = {"Users.da5", "Res001.da5", "empty.da5", "Übung.hmt"};
  for (int i = 0; i < 4; ++i) {
    std::string data;
    // A limit of 1 MiB is above every member; the largest is 100,000 bytes.
    ASSERT_EQ(reader.Extract(names[i], 1 << 20, data), TZipImage::TRead::Ok) << names[i];
    EXPECT_EQ(QByteArray::fromStdString(data), Contents[size_t(i)]) << names[i];
  }
  std::string data;
  // The limit is one byte under the member's size, and on refusal the output stays empty.
  EXPECT_EQ(reader.Extract("Res001.da5", 99999, data), TZipImage::TRead::TooLarge);  // 100,000 bytes
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(reader.Extract("missing", 10, data), TZipImage::TRead::Missing);

  // Reopening the same reader replaces the first image. This member is built with its third field
  // false, the case the test name calls stored.
  const std::string stored = hmtest::ZipFixture({{"a.txt", "plain bytes", false}});
  ASSERT_TRUE(reader.Open(stored));
  ASSERT_EQ(reader.Extract("a.txt", 100, data), TZipImage::TRead::Ok);
  EXPECT_EQ(data, "plain bytes");
}

// Archives that are refused whole (Open) or whose member is not taken
// (Extract), each written from the format tables with one field lying.
TEST_F(ZipTest, HostileArchivesAreRefusedAndNothingIsInflatedBeyondItsLimit) {
  using M = hmtest::TZipFixtureMember;
  struct TCase {
    const char* What;
    std::vector<M> Members;
    bool OpenRefused;
    TZipImage::TRead Read;  // of "m.hn5", when Open succeeds
  };
  // The data is exactly 20 bytes, so the declared sizes of 19 and 21 below are one byte off either
  // way.
  M ok{"m.hn5", "twenty bytes of data"};
  // Copies the good member and applies one change, so each case differs from a valid member in a
  // single field.
  auto with = [&](auto change) {
    M m = ok;
    change(m);
    return m;
  };
  // Bad names, duplicate names, a symlink mode (file type 0120000 in the Unix mode bits) and a bad
  // name on a member never extracted all fail Open for the whole archive. Faults in size, CRC,
  // flags and the local header only show when the member is extracted. The bomb declaring 100 MiB
  // exceeds the 64 KiB limit and is refused as TooLarge. The one declaring 1 KiB, though under the
  // limit, is reported Damaged.
  const TCase cases[] = {
      {"a parent folder", {with([](M& m) { m.Name = "../m.hn5"; })}, true, {}},
      {"an absolute name", {with([](M& m) { m.Name = "/abs"; })}, true, {}},
      {"a backslash", {with([](M& m) { m.Name = "x\\m.hn5"; })}, true, {}},
      {"a folder", {with([](M& m) { m.Name = "sub/m.hn5"; })}, true, {}},
      {"NUL in the name", {with([](M& m) { m.Name = std::string("m.hn5\0x", 8); })}, true, {}},
      {"two of one name", {ok, with([](M& m) { m.Data = "other"; })}, true, {}},
      {"a link", {with([](M& m) { m.UnixMode = 0120777; })}, true, {}},
      {"an ignored member with a bad name", {ok, with([](M& m) { m.Name = ".."; })}, true, {}},
      {"a true member", {ok}, false, TZipImage::TRead::Ok},
      {"a bomb that declares 1 KB", {hmtest::ZipBomb("m.hn5", 1024)}, false, TZipImage::TRead::Damaged},
      {"a bomb that declares its size", {hmtest::ZipBomb("m.hn5", 100u << 20)}, false, TZipImage::TRead::TooLarge},
      {"a size too small", {with([](M& m) { m.DeclaredSize = 19; })}, false, TZipImage::TRead::Damaged},
      {"a size too large", {with([](M& m) { m.DeclaredSize = 21; })}, false, TZipImage::TRead::Damaged},
      {"a stored size that lies", {with([](M& m) { m.Deflate = false; m.DeclaredSize = 19; })}, false,
       TZipImage::TRead::Damaged},
      {"a wrong CRC", {with([](M& m) { m.DeclaredCrc = 0x12345678; })}, false, TZipImage::TRead::Damaged},
      {"encrypted", {with([](M& m) { m.Flags = 1; })}, false, TZipImage::TRead::Damaged},
      {"a local header of another name", {with([](M& m) { m.LocalName = "x.hn5"; })}, false,
       TZipImage::TRead::Damaged},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string image = hmtest::ZipFixture(c.Members);
    TZipImage reader;
    // ASSERT stops the loop at the first case whose Open outcome is wrong.
    ASSERT_EQ(!reader.Open(image), c.OpenRefused) << reader.Error();
    if (c.OpenRefused) {
      EXPECT_FALSE(reader.Error().empty());
      EXPECT_TRUE(reader.Names().empty());
      continue;
    }
    std::string data;
    // 64u << 10 is 65,536 bytes.
    EXPECT_EQ(reader.Extract("m.hn5", 64u << 10, data), c.Read);
    // Any result other than Ok must leave the output empty.
    if (c.Read != TZipImage::TRead::Ok) EXPECT_TRUE(data.empty());
    else EXPECT_EQ(data, ok.Data);
  }
}

TEST_F(ZipTest, TruncatedAndGarbledArchivesAreRefusedWithoutFault) {
  // Two members, so that cuts and flipped bytes also land in a second local header and directory
  // entry.
  const std::string image = hmtest::ZipFixture({{"exdata.hn5", std::string(20, 'x')}, {"exuser.hn5", "user"}});
  TZipImage reader;
  ASSERT_TRUE(reader.Open(image));
  // Every shorter image: the end record is gone or points past the data.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    const std::string part = image.substr(0, cut);
    // Open may still accept a prefix, but then the first member must not come back Ok.
    if (reader.Open(part)) {
      std::string data;
      EXPECT_NE(reader.Extract("exdata.hn5", 1000, data), TZipImage::TRead::Ok) << cut;
    }
  }
  // Every single byte flipped: either refused, or the member is whole and
  // true, or it is reported damaged.
  for (size_t at = 0; at < image.size(); ++at) {
    std::string bad = image;
    // XOR with 0x5A changes four bits of the byte, so the byte never keeps its old value.
    bad[at] = char(bad[at] ^ 0x5A);
    if (!reader.Open(bad)) continue;
    std::string data;
    const TZipImage::TRead r = reader.Extract("exdata.hn5", 1000, data);
    // Damaged, Missing or any other result passes. Only an Ok must carry exactly the original 20
    // bytes, and any crash in Open or Extract fails the test.
    if (r == TZipImage::TRead::Ok) {
      EXPECT_EQ(data, std::string(20, 'x')) << at;
    }
  }
}

}  // namespace
