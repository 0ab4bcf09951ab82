// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise set-up files of versions 5.0, 4.0 and 2.0 read from fixtures
// written byte by byte, saving, stored names and the version conversions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <tuple>
#include <vector>
#include <zlib.h>

#include "support/TestEnv.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_Convert.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataFolders.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"

namespace {

class RecordedBoxes : public IMessageBoxes {
 public:
  RecordedBoxes() { SetMessageBoxes(this); }
  ~RecordedBoxes() override { SetMessageBoxes(nullptr); }
  int MessageBox(const QString&, const QString& caption, const QString& message, uint32_t flags) override {
    Shown.push_back({caption.toStdString(), message.toStdString(), flags});
    return IDOK;
  }
  struct Box { std::string caption, message; uint32_t flags; };
  std::vector<Box> Shown;
};

using Bytes = std::vector<uint8_t>;

std::string Dir(const std::string& name) { return hmtest::FreshDir(QString::fromStdString(name)).toStdString(); }

void PutVersion(Bytes& b, const char* text) {
  b[0] = uint8_t(std::strlen(text));
  std::memcpy(b.data() + 1, text, std::strlen(text));
}

std::string WriteFixture(const std::string& name, const Bytes& b) {
  const std::string path = Dir("fx-" + name) + "/" + name;
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
  return path;
}

int64_t FileSize(const std::string& path) { return QFileInfo(QString::fromStdString(path)).size(); }

Bytes ReadBytesOf(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return Bytes(b.begin(), b.end());
}

class SetupFiles : public ::testing::Test {
 protected:
  RecordedBoxes boxes;
  tExerciseSetupV5 setup{};
};

// A version-5 file from the record table: the rhythm record of exercise 4
// lies at 846 and its fields at 0 signatures, 20 values, 26 triplets,
// 32 dotted, 38 patterns, 54 bars, 55 rests, 56 ties, 58 changes,
// 59 strictness, 64 swing, 65 tempo (16-bit).
Bytes V5Fixture() {
  Bytes b(1579, 0);
  std::memcpy(b.data(), &DefaultExerciseSetup(), 1579);
  const int r = 846;
  std::memset(b.data() + r, 0, 54);
  b[r + 8] = 1;        // 9/8
  b[r + 20 + 3] = 1;   // eighths
  b[r + 26 + 2] = 1;   // quarter triplets
  b[r + 32 + 2] = 1;   // dotted quarter
  b[r + 38 + 7] = 1;   // syncope
  b[r + 54] = 12;
  b[r + 55] = 1;
  b[r + 56] = 1;
  b[r + 58] = 3;
  b[r + 59] = 2;
  b[r + 64] = 1;
  b[r + 65] = 0x2C;    // 300
  b[r + 66] = 0x01;
  return b;
}

TEST_F(SetupFiles, VersionFiveFromTheTable) {
  ASSERT_TRUE(LoadExerciseFile(WriteFixture("v5.hmt", V5Fixture()), setup, false));
  const TRhythmExSetupV5& r = setup.Ex4;
  EXPECT_EQ(r.TimeSignatures[8], 1);
  EXPECT_EQ(r.NoteValues[3], 1);
  EXPECT_EQ(r.NoteValues2[2], 1);
  EXPECT_EQ(r.DottedValues[2], 1);
  EXPECT_EQ(r.Patterns[7], 1);
  EXPECT_EQ(r.NumBars, 12);
  EXPECT_EQ(r.Rests, 1);
  EXPECT_EQ(r.Ties, 1);
  EXPECT_EQ(r.Corrections, 3);
  EXPECT_EQ(r.Strictness, 2);
  EXPECT_EQ(r.Swing, 1);
  EXPECT_EQ(+r.Tempo, 300);
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(SetupFiles, OutOfRangeValuesGetTheDefaults) {
  Bytes b = V5Fixture();
  b[846 + 54] = 40;   // bars
  b[846 + 59] = 7;    // strictness
  b[846 + 65] = 5;    // tempo 261 -> fine; make it 5
  b[846 + 66] = 0;
  b[846 + 20] = 9;    // a Boolean of 9
  b[1095 + 0] = 99;   // melody tones
  ASSERT_TRUE(LoadExerciseFile(WriteFixture("bad.hmt", b), setup, true));
  const TRhythmExSetupV5& d = DefaultExerciseSetup().Ex4;
  EXPECT_EQ(setup.Ex4.NumBars, d.NumBars);
  EXPECT_EQ(setup.Ex4.Strictness, d.Strictness);
  EXPECT_EQ(+setup.Ex4.Tempo, +d.Tempo);
  EXPECT_EQ(setup.Ex4.NoteValues[0], 1);
  EXPECT_EQ(setup.Ex9.NumTones, DefaultExerciseSetup().Ex9.NumTones);
  EXPECT_EQ(setup.Ex4.TimeSignatures[8], 1);  // what was in range stays
}

TEST_F(SetupFiles, NumbersBeyondTheMenusAreHeldAndReportedOnce) {
  Bytes b = V5Fixture();
  // Exercise 1's permission block at 16 + 150: delays at 11 and 12, the
  // answer time limit at 13; exercise 9's block at 1095 + 53.
  b[16 + 150 + 11] = 200;
  b[16 + 150 + 12] = 31;
  b[16 + 150 + 13] = 201;
  b[1095 + 53 + 13] = 45;  // a menu value stays
  b[846 + 54] = 40;        // and a second kind of fault
  const std::string file = WriteFixture("limits.hmt", b);
  ASSERT_TRUE(LoadExerciseFile(file, setup, false));
  EXPECT_EQ(setup.Ex1.Permissions.AutoNewDelay, 30);
  EXPECT_EQ(setup.Ex1.Permissions.AutoReplayDelay, 30);
  EXPECT_EQ(setup.Ex1.Permissions.AnswerTimeLimit, 60);
  EXPECT_EQ(setup.Ex9.Permissions.AnswerTimeLimit, 45);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].message, file);
  // A silent load mends the same and says nothing.
  boxes.Shown.clear();
  ASSERT_TRUE(LoadExerciseFile(file, setup, true));
  EXPECT_EQ(setup.Ex1.Permissions.AnswerTimeLimit, 60);
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(SetupFiles, ShortOrUnknownFilesAreInvalid) {
  Bytes cut = V5Fixture();
  cut.resize(1000);
  EXPECT_FALSE(LoadExerciseFile(WriteFixture("cut.hmt", cut), setup, false));
  EXPECT_EQ(setup.Version, "##");
  ASSERT_EQ(boxes.Shown.size(), 1u);  // language text 5015

  Bytes v2(387, 0);
  PutVersion(v2, "Harmonaut 2.0");
  EXPECT_FALSE(LoadExerciseFile(WriteFixture("v2.hmt", v2), setup, true));
  EXPECT_EQ(setup.Version, "x");

  EXPECT_FALSE(LoadExerciseFile("", setup, false));
  EXPECT_FALSE(LoadExerciseFile(Dir("none") + "/missing.hmt", setup, false));
  EXPECT_EQ(boxes.Shown.back().caption, "File does not exist:");
  EXPECT_EQ(boxes.Shown.back().flags, 16u);
}

// Version 4 (670 bytes): item part of exercise 1 at 16, rhythm part of
// exercise 4 at 426, melody part at 558.
Bytes V4Fixture() {
  Bytes b(670, 0);
  PutVersion(b, "Harmonaut 4.0");
  uint8_t* i = b.data() + 16;
  i[0] = 1;
  i[59] = 1;
  i[60] = 1;          // simultaneous
  i[66] = 0x80 | 2;   // piano forced
  i[67] = 1;          // tone on click
  i[69] = 1;          // automatic answer
  i[70] = 1;
  i[71] = 14;         // root tone, pitch class 3
  i[80] = 70;
  i[81] = 50;
  uint8_t* r = b.data() + 426;
  r[2] = 1;           // 3/4
  r[20 + 2] = 1;      // quarter
  r[26] = 120;
  r[27] = 3;
  r[28] = 1;
  r[29] = 2;
  r[30] = 2;
  r[32] = 1;
  r[34] = 1;          // dotted values
  r[38] = 1 << 2;     // quarter triplets (entry 3)
  uint8_t* m = b.data() + 558;
  m[0] = 7;
  m[1] = 2;
  m[2] = 3;
  m[3] = 11;          // a custom scale
  m[4 + 6] = 1;       // C major
  m[18] = 1;
  m[27] = 72;
  m[28] = 55;
  return b;
}

TEST_F(SetupFiles, VersionFourIsConverted) {
  ASSERT_TRUE(LoadExerciseFile(WriteFixture("v4.hmt", V4Fixture()), setup, false));
  EXPECT_EQ(setup.Version, "Harmonaut 5.0");
  const tChordExSetupV5& c = setup.Ex1;
  EXPECT_EQ(c.Items[0], 1);
  EXPECT_EQ(c.Items[59], 1);
  for (int k = 60; k < 120; ++k) EXPECT_EQ(c.Items[k], 0) << k;
  EXPECT_EQ(c.RootsNkeys.ChooseRootTone, 1);
  for (int e = 0; e < 13; ++e) EXPECT_EQ(c.RootsNkeys.Keys[e], e == 3) << e;
  EXPECT_EQ(c.RootsNkeys.HighestTone, 70);
  EXPECT_EQ(c.RootsNkeys.LowestTone, 50);
  EXPECT_EQ(c.RangeAndRoot, 16);
  EXPECT_EQ(c.Permissions.UserSettings & 0x3F, SettingBit(lsMidiIn) | SettingBit(lsWave));
  EXPECT_EQ(c.Permissions.ForcedOn & 0x3F, SettingBit(lsMidiIn) | SettingBit(lsWave) | SettingBit(lsPiano));
  EXPECT_TRUE(c.Permissions.ForcedOn & SettingBit(lsPlayToneOnClick));
  EXPECT_EQ(c.Permissions.AutoAnswer, aaCorrectAnswer);
  EXPECT_FALSE(c.Permissions.UserSettings & SettingBit(lsAutoAnswer));

  const TRhythmExSetupV5& r = setup.Ex4;
  EXPECT_EQ(r.TimeSignatures[2], 1);
  EXPECT_EQ(r.NoteValues[2], 1);
  EXPECT_EQ(r.DottedValues[2], 1);
  EXPECT_EQ(r.NoteValues2[2], 1);
  EXPECT_EQ(+r.Tempo, 120);
  EXPECT_EQ(r.NumBars, 3);
  EXPECT_EQ(r.Corrections, 2);
  EXPECT_EQ(r.Strictness, 2);
  EXPECT_EQ(r.Ties, 1);
  EXPECT_EQ(r.Swing, 0);

  EXPECT_EQ(setup.Ex9.NumTones, 7);
  EXPECT_EQ(setup.Ex9.NumBars, 2);
  EXPECT_EQ(setup.Ex9.ScaleNo, 11);  // the same library item
  EXPECT_EQ(setup.Ex9.RangeAndRoot, 16);
  // No version-4 parts for 11 and 12.
  EXPECT_EQ(std::memcmp(&setup.Ex11, &DefaultExerciseSetup().Ex11, sizeof setup.Ex11), 0);
  EXPECT_EQ(std::memcmp(&setup.Ex12, &DefaultExerciseSetup().Ex12, sizeof setup.Ex12), 0);
}

// Version 2: 385 bytes by the field table (16 + 5 x 50 + 3 x 30 + 29);
// item part of exercise 1 at 16, rhythm of exercise 4 at 266, melody at 356.
Bytes V2Fixture() {
  Bytes b(385, 0);
  PutVersion(b, "Harmonaut 2.0");
  uint8_t* i = b.data() + 16;
  i[0] = 1;            // item 1 -> 1
  i[4] = 1;            // item 5 -> 6
  i[14] = 1;           // item 15 -> 28
  i[28] = 1;           // play style simultaneous (block byte 0 = v4 byte 60)
  i[28 + 6] = 0x82;    // forced: piano
  i[48] = 76;
  i[49] = 48;
  uint8_t* r = b.data() + 266;
  r[3] = 1;            // 4/4
  r[6 + 3] = 1;        // eighths
  r[12] = 100;         // tempo
  r[13] = 2;           // bars
  r[16] = 1;           // strictness
  uint8_t* m = b.data() + 356;
  m[0] = 5;
  m[1] = 2;
  m[2] = 3;
  m[4 + 6] = 1;
  m[18] = 1;
  m[27] = 72;
  m[28] = 55;
  return b;
}

void ExpectV2Content(const tExerciseSetupV5& s) {
  EXPECT_EQ(s.Version, "Harmonaut 5.0");
  EXPECT_EQ(s.Ex1.Items[0], 1);
  EXPECT_EQ(s.Ex1.Items[5], 1);
  EXPECT_EQ(s.Ex1.Items[4], 0);
  EXPECT_EQ(s.Ex1.Items[27], 1);
  EXPECT_EQ(s.Ex1.PlayStyle[0], 1);
  EXPECT_EQ(s.Ex1.RootsNkeys.HighestTone, 76);
  EXPECT_EQ(s.Ex1.RootsNkeys.LowestTone, 48);
  EXPECT_EQ(s.Ex1.Permissions.ForcedOn & 0x0F, SettingBit(lsPiano));
  EXPECT_EQ(s.Ex4.TimeSignatures[3], 1);
  EXPECT_EQ(s.Ex4.NoteValues[3], 1);
  EXPECT_EQ(+s.Ex4.Tempo, 100);
  EXPECT_EQ(s.Ex4.NumBars, 2);
  EXPECT_EQ(s.Ex4.Strictness, 1);
  EXPECT_EQ(s.Ex9.NumTones, 5);
  EXPECT_EQ(s.Ex9.TonicOptions, 17);  // tonic played, root tones
}

TEST_F(SetupFiles, VersionTwoPackedAndAligned) {
  const Bytes packed = V2Fixture();
  ASSERT_TRUE(LoadExerciseFile(WriteFixture("v2.hmt", packed), setup, false));
  ExpectV2Content(setup);

  Bytes padded = packed;
  padded.push_back(0);  // 386: one filler byte at the end
  tExerciseSetupV5 s2{};
  ASSERT_TRUE(LoadExerciseFile(WriteFixture("v2p.hmt", padded), s2, false));
  ExpectV2Content(s2);

  Bytes aligned(packed.begin(), packed.begin() + 266);
  for (int blk = 0; blk < 3; ++blk) {
    aligned.insert(aligned.end(), packed.begin() + 266 + 30 * blk, packed.begin() + 296 + 30 * blk);
    aligned.push_back(0xEE);
  }
  aligned.insert(aligned.end(), packed.begin() + 356, packed.end());
  ASSERT_EQ(aligned.size(), 388u);
  tExerciseSetupV5 s3{};
  ASSERT_TRUE(LoadExerciseFile(WriteFixture("v2a.hmt", aligned), s3, false));
  ExpectV2Content(s3);
}

TEST_F(SetupFiles, SavedFileHoldsExactlyTheRecord) {
  const std::string path = Dir("save") + "/mine.hmt";
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'z'));  // an older, longer file
  }
  tExerciseSetupV5 s = DefaultExerciseSetup();
  s.Ex4.NumBars = 7;
  ASSERT_TRUE(SaveExerciseFile(path, s, false));
  EXPECT_EQ(FileSize(path), 1579);
  ASSERT_TRUE(LoadExerciseFile(path, setup, false));
  EXPECT_EQ(std::memcmp(&setup, &s, sizeof s), 0);

  s.Ex4.Tempo = 300;
  ASSERT_TRUE(SaveExerciseFile(path, s, true));
  EXPECT_EQ(FileSize(path), 670);
  ASSERT_TRUE(LoadExerciseFile(path, setup, false));
  EXPECT_EQ(+setup.Ex4.Tempo, 250);
  EXPECT_EQ(setup.Ex4.NumBars, 7);

  EXPECT_FALSE(SaveExerciseFile("", s, false));
  EXPECT_FALSE(SaveExerciseFile(Dir("save2") + "/no/such/folder/x.hmt", s, false));
}

TEST_F(SetupFiles, ASetupInTheUsersOwnFolderGetsTheUsersUsualMode) {
  const mode_t oldMask = ::umask(027);
  ClearSharedTreeRoots();
  const std::string own = Dir("mode-own") + "/mine.hmt";
  const std::string sharedRoot = Dir("mode-shared");
  AddSharedTreeRoot(sharedRoot);
  const std::string shared = sharedRoot + "/class.hmt";
  for (const std::string& path : {own, shared}) ASSERT_TRUE(SaveExerciseFile(path, DefaultExerciseSetup(), false));
  auto mode = [](const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(own), 0640u);
  EXPECT_EQ(mode(shared), 0666u) << "the shared data folder stays shared";
  ClearSharedTreeRoots();
  ::umask(oldMask);
}

// A version-4 file keeps the program's "show rhythm" (byte 36) and "play
// with metronome" (byte 37) options in each of its three rhythm parts.
TEST_F(SetupFiles, Version4RhythmPartsCarryTheTwoProgramOptions) {
  const std::string path = Dir("save4") + "/old.hmt";
  const TFileSettingsV5 kept = ProgramSettingsRec;
  struct Case { uint8_t autoShow, withMetronome; };
  for (const Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{0, 0}}) {
    ProgramSettingsRec.AutoShowRhythm = c.autoShow;
    ProgramSettingsRec.PlayRhythmWithMetronome = c.withMetronome;
    ASSERT_TRUE(SaveExerciseFile(path, DefaultExerciseSetup(), true));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 670);
    for (const int part : {426, 470, 514}) {
      EXPECT_EQ(uint8_t(b[part + 36]), c.autoShow) << part;
      EXPECT_EQ(uint8_t(b[part + 37]), c.withMetronome) << part;
    }
  }
  ProgramSettingsRec = kept;
}

// The custom items a set-up asks lie beside it: "HmItems2", their number,
// the CRC-32 of the set-up record, the CRC-32 of those 16 bytes and the
// records, then 106-byte item records.
TEST_F(SetupFiles, CustomItemsBesideTheSetupFromTheirLayout) {
  // Chord progressions are all custom items: none asked here.
  tExerciseSetupV5 plain = DefaultExerciseSetup();
  std::memset(plain.Ex10.Items, 0, sizeof plain.Ex10.Items);
  tExerciseSetupV5 teacher = plain;
  teacher.Ex1.Items[27] = 1;  // chord type 28
  const std::string path = Dir("items") + "/Lesson.hmt";
  Bytes setupBytes(1579);
  std::memcpy(setupBytes.data(), &teacher, 1579);
  const uint32_t crc = uint32_t(crc32(0L, setupBytes.data(), 1579));

  Bytes b(20 + 106, 0);
  std::memcpy(b.data(), "HmItems2", 8);
  b[8] = 1;
  for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(crc >> (8 * i));
  uint8_t* r = b.data() + 20;
  r[0] = 1;    // chord types
  r[1] = 3;    // three tones
  r[2] = 28;   // item 28
  // C, E, G sharp: each tone a pitch and its spelling (natural minus
  // sounding pitch).
  const int8_t tones[3] = {60, 64, 68}, spellings[3] = {0, 0, -1};
  for (int t = 0; t < 3; ++t) {
    r[6 + 4 * t] = uint8_t(tones[t]);
    r[6 + 4 * t + 1] = uint8_t(spellings[t]);
  }
  r[54] = 12;
  std::memcpy(r + 55, "Teacher's 28", 12);
  const auto withCheck = [](Bytes f) {
    uLong c = crc32(0L, f.data(), 16);
    c = crc32(c, f.data() + 20, uInt(f.size() - 20));
    for (int i = 0; i < 4; ++i) f[16 + i] = uint8_t(c >> (8 * i));
    return f;
  };
  b = withCheck(b);
  const std::string items = path + ".items";
  ASSERT_EQ(SetupItemsFileName(path), items);
  const auto put = [&](const Bytes& bytes) {
    QFile out(QString::fromStdString(items));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  };

  // Our writer writes exactly this for a library holding that chord.
  auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  lib->ChordTypes.Count[27] = 3;
  lib->ChordTypes.Defs[27] = tBasicChord{};
  for (int t = 0; t < 3; ++t) {
    lib->ChordTypes.Defs[27][size_t(t)].Tone = tones[t];
    lib->ChordTypes.Defs[27][size_t(t)].Spelling = spellings[t];
  }
  lib->ChordTypes.Names[27].Assign("Teacher's 28");
  bool itemsSaved = false;
  ASSERT_TRUE(SaveExerciseFileWithItems(path, teacher, false, lib.get(), &itemsSaved));
  EXPECT_TRUE(itemsSaved);
  QFile f(QString::fromStdString(items));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  f.close();
  EXPECT_EQ(Bytes(written.begin(), written.end()), b);

  std::vector<tFileChordV5> read;
  ASSERT_EQ(ReadSetupItems(path, read), tSetupItemsRead::Taken);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Index, 28);
  EXPECT_EQ(read[0].Name.Str(), "Teacher's 28");
  EXPECT_EQ(read[0].Definition[2].Tone, 68);

  // What a save cut short leaves behind the records does not matter.
  Bytes longer = b;
  longer.resize(b.size() + 106, 0xEE);
  put(longer);
  EXPECT_EQ(ReadSetupItems(path, read), tSetupItemsRead::Taken);

  // Damaged or foreign items files are not used, none of their items. A
  // check value made to fit again over a bad record proves nothing: every
  // record is checked as an item the program can ask.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    bool recheck;  // the file's own check value made to fit again
    tSetupItemsRead read;
  };
  for (const Case& c : {Case{"another mark", 0, 'h', false, tSetupItemsRead::Damaged},
                        Case{"a count that does not fit", 8, 2, false, tSetupItemsRead::Damaged},
                        Case{"a tone changed", 20 + 6 + 4, 65, false, tSetupItemsRead::Damaged},
                        Case{"pitch 255", 20 + 6 + 8, 255, false, tSetupItemsRead::Damaged},
                        Case{"a name of 255 bytes", 20 + 54, 255, false, tSetupItemsRead::Damaged},
                        Case{"a built-in item's number", 20 + 2, 3, true, tSetupItemsRead::Damaged},
                        Case{"13 tones", 20 + 1, 13, true, tSetupItemsRead::Damaged},
                        Case{"pitch 255, checked again", 20 + 6 + 8, 255, true, tSetupItemsRead::Damaged},
                        Case{"pitch 0, checked again", 20 + 6 + 8, 0, true, tSetupItemsRead::Damaged},
                        Case{"a name of 255 bytes, checked again", 20 + 54, 255, true, tSetupItemsRead::Damaged},
                        Case{"a black key with no spelling, checked again", 20 + 6 + 9, 0, true,
                             tSetupItemsRead::Damaged},
                        Case{"a spelling of three sharps, checked again", 20 + 6 + 9, uint8_t(-3), true,
                             tSetupItemsRead::Damaged},
                        Case{"a control character in the name, checked again", 20 + 55 + 3, '\n', true,
                             tSetupItemsRead::Damaged},
                        Case{"half a UTF-8 character in the name, checked again", 20 + 55 + 11, 0xC3, true,
                             tSetupItemsRead::Damaged},
                        Case{"an unspelled tone past the count, checked again", 20 + 6 + 12, 61, true,
                             tSetupItemsRead::Taken},
                        Case{"the check value of another set-up", 12, uint8_t(~b[12]), true,
                             tSetupItemsRead::OtherSetup}}) {
    SCOPED_TRACE(c.name);
    Bytes bad = b;
    bad[c.at] = c.value;
    if (c.recheck) bad = withCheck(bad);
    put(bad);
    EXPECT_EQ(ReadSetupItems(path, read), c.read);
    EXPECT_EQ(read.empty(), c.read != tSetupItemsRead::Taken);
    EXPECT_EQ(LoadSetupItems(path, read), c.read == tSetupItemsRead::Taken);
  }

  // An items file of an earlier version ("HmItems1": no check value of its
  // own) is still read.
  Bytes v1(16 + 106);
  std::memcpy(v1.data(), b.data(), 16);
  std::memcpy(v1.data(), "HmItems1", 8);
  std::memcpy(v1.data() + 16, b.data() + 20, 106);
  put(v1);
  EXPECT_EQ(ReadSetupItems(path, read), tSetupItemsRead::Taken);
  // Such a file has no check value: each record is all there is to check.
  // A second record, good, goes with each damaged one; nothing is taken.
  Bytes v1Two(16 + 2 * 106);
  std::memcpy(v1Two.data(), v1.data(), 16 + 106);
  v1Two[8] = 2;
  std::memcpy(v1Two.data() + 16 + 106, v1.data() + 16, 106);
  v1Two[16 + 106 + 2] = 29;  // item 29
  put(v1Two);
  EXPECT_EQ(ReadSetupItems(path, read), tSetupItemsRead::Taken);
  EXPECT_EQ(read.size(), 2u);
  for (const auto& [name, at, value] : {std::tuple<const char*, size_t, uint8_t>{"a tone of -1", 16 + 6 + 4, 0xFF},
                                        {"a name length of 255", 16 + 54, 255}}) {
    SCOPED_TRACE(name);
    Bytes bad = v1Two;
    bad[16 + 106 + at - 16] = value;
    put(bad);
    EXPECT_EQ(ReadSetupItems(path, read), tSetupItemsRead::Damaged);
    EXPECT_TRUE(read.empty());
  }

  // A set-up that asks no custom item leaves no items file behind.
  ASSERT_TRUE(SaveExerciseFileWithItems(path, plain, false, lib.get(), &itemsSaved));
  EXPECT_TRUE(itemsSaved);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(items)));
  EXPECT_EQ(ReadSetupItems(path, read), tSetupItemsRead::None);
}

// The items file is stamped with the set-up record this program wrote, not
// with what the set-up file holds when the items are written.
TEST_F(SetupFiles, ItemsBelongToTheSetupTheirSaveWrote) {
  tExerciseSetupV5 mine = DefaultExerciseSetup();
  mine.Ex1.Items[27] = 1;
  auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  lib->ChordTypes.Count[27] = 3;
  lib->ChordTypes.Names[27].Assign("Mine");
  const std::string path = Dir("stamp") + "/Lesson.hmt";
  ASSERT_TRUE(SaveExerciseFileWithItems(path, mine, false, lib.get()));
  const Bytes items = ReadBytesOf(path + ".items");
  ASSERT_GE(items.size(), 20u);
  Bytes setupBytes(1579);
  std::memcpy(setupBytes.data(), &mine, 1579);
  EXPECT_EQ(uint32_t(items[12] | items[13] << 8 | items[14] << 16 | uint32_t(items[15]) << 24),
            uint32_t(crc32(0L, setupBytes.data(), 1579)));
}

// A disk with room for the set-up but not its items: the set-up is saved,
// its items are not, and no empty items file stays to tell a reader that the
// set-up asks none. An items file of an earlier save keeps what it held.
TEST_F(SetupFiles, ItemsThatFindNoRoomLeaveNoEmptyItemsFile) {
  tExerciseSetupV5 mine = DefaultExerciseSetup();
  mine.Ex1.Items[27] = 1;
  auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  lib->ChordTypes.Count[27] = 3;
  lib->ChordTypes.Defs[27] = lib->ChordTypes.Defs[0];
  lib->ChordTypes.Names[27].Assign("Mine");
  const std::string dir = Dir("full");
  // The first write to the items file finds the disk full (putting back
  // bytes in place needs no room).
  static int writes;
  const auto full = [](TFileCall call, const std::string& path) {
    return call == TFileCall::Write && path.ends_with(".items") && writes++ == 0 ? TFileFault::Fail : TFileFault::Go;
  };
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an items file of an earlier save" : "a new set-up");
    const std::string path = dir + (earlier ? "/Earlier.hmt" : "/New.hmt");
    Bytes before;
    if (earlier) {
      ASSERT_TRUE(SaveExerciseFileWithItems(path, mine, false, lib.get()));
      before = ReadBytesOf(path + ".items");
      ASSERT_FALSE(before.empty());
    }
    mine.Ex4.Tempo = int16_t(earlier ? 101 : 100);
    bool itemsSaved = true;
    writes = 0;
    SetFileFaultHook(full);
    const bool saved = SaveExerciseFileWithItems(path, mine, false, lib.get(), &itemsSaved);
    SetFileFaultHook(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(itemsSaved);
    EXPECT_EQ(ReadBytesOf(path).size(), size_t(kSetupV5Size));
    if (earlier) EXPECT_EQ(ReadBytesOf(path + ".items"), before);
    else EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".items")));
    std::vector<tFileChordV5> read;
    EXPECT_FALSE(LoadSetupItems(path, read));
  }
}

// Temporary files that killed saves left beside a set-up go at the next
// save or load, those of programs that still run stay.
TEST_F(SetupFiles, TemporaryFilesOfProgramsNoLongerRunningAreRemoved) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dir = Dir("stale");
  const std::string path = dir + "/Lesson.hmt";
  const std::string dead = path + "." + std::to_string(gone) + ".tmp";
  const std::string deadItems = path + ".items." + std::to_string(gone) + ".tmp";
  const std::string running = path + "." + std::to_string(::getppid()) + ".tmp";
  const std::string other = dir + "/Other.hmt." + std::to_string(gone) + ".tmp";
  for (const auto& step : {std::function<void()>([&] { ASSERT_TRUE(SaveExerciseFile(path, setup = DefaultExerciseSetup(), false)); }),
                           std::function<void()>([&] { LoadExerciseFile(path, setup, true); })}) {
    for (const std::string& f : {dead, deadItems, running, other}) {
      QFile out(QString::fromStdString(f));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    step();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dead)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(deadItems)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(running)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(other))) << "another set-up's";
  }
}

TEST(SetupFileNames, CommonMarkExpandsOnlyAsAPrefixInsideTheFolder) {
  if (CommonFolder.empty()) InitDataPaths();
  ASSERT_FALSE(CommonFolder.empty());
  const std::string common = QDir::cleanPath(QString::fromStdString(CommonFolder)).toStdString();
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"$$COMMON$$/Basics.hmt", common + "/Basics.hmt"},
      {"$$COMMON$$/sub/a.hmt", common + "/sub/a.hmt"},
      {"/home/x/$$COMMON$$/a.hmt", "/home/x/$$COMMON$$/a.hmt"},
      {"plain.hmt", "plain.hmt"},
      {"$$COMMON$$/../../etc/passwd", ""},
      {"$$COMMON$$/sub/../../x", ""},
      {"$$COMMON$$//etc/passwd", ""},
      {"$$COMMON$$", ""},
      {"$$COMMON$$/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandCommonPath(c.in), c.out) << c.in;
}

TEST(SetupFileNames, AutosaveAndCaptions) {
  EXPECT_TRUE(IsAutosaveFile(""));
  EXPECT_TRUE(IsAutosaveFile(" \t"));
  EXPECT_TRUE(IsAutosaveFile("/x/CustomAutosave.hmt"));
  EXPECT_FALSE(IsAutosaveFile("/x/Mine.hmt"));
  EXPECT_EQ(SetupFileCaption("/x/CustomAutosave.hmt"), "Customized");
  EXPECT_EQ(SetupFileCaption("/x/y/Mine.hmt"), "Mine.hmt");
  EXPECT_EQ(DisplayFileName("$$COMMON$$/a"), "$$COMMON$$/a");
}

TEST(SetupConversion, EveryKeySurvivesARoundTrip) {
  for (int root = 0; root <= 1; ++root)
    for (int e = 0; e <= 12; ++e) {
      tRootsNkeySettings k{};
      k.Keys[e] = 1;
      k.ChooseRootTone = uint8_t(root);
      const uint8_t code = KeyCodeV4(k);
      tRootsNkeySettings back{};
      KeysFromCodeV4(code, back);
      EXPECT_EQ(back.ChooseRootTone, root) << e;
      int got = -1;
      for (int i = 0; i < 13; ++i)
        if (back.Keys[i]) {
          EXPECT_EQ(got, -1) << "one key only, code " << int(code);
          got = i;
        }
      if (root) {
        // The same root pitch class (entries 0 and 12 are one pitch class).
        EXPECT_EQ((7 * (got - 6) % 12 + 12) % 12, (7 * (e - 6) % 12 + 12) % 12) << e;
      } else {
        EXPECT_EQ(got, e) << "code " << int(code);
      }
    }
}

TEST(SetupConversion, KeyCodesFromTheTable) {
  tRootsNkeySettings k{};
  KeysFromCodeV4(14, k);
  EXPECT_TRUE(k.ChooseRootTone);
  EXPECT_EQ(k.Keys[3], 1);
  KeysFromCodeV4(30, k);
  EXPECT_FALSE(k.ChooseRootTone);
  for (int e = 0; e < 13; ++e) EXPECT_EQ(k.Keys[e], e == 5) << e;
  KeysFromCodeV4(0, k);
  for (int e = 0; e < 13; ++e) EXPECT_EQ(k.Keys[e], 1);
  EXPECT_EQ(k.KeyCycle, ksRandom);
  KeysFromCodeV4(5, k);
  EXPECT_EQ(k.KeyCycle, ksCyclicCCW);
  EXPECT_EQ(k.Keys[0] + k.Keys[3] + k.Keys[6] + k.Keys[9], 4);

  tRootsNkeySettings two{};
  two.Keys[2] = two.Keys[7] = 1;
  EXPECT_EQ(KeyCodeV4(two), 0);
  tRootsNkeySettings r3{};
  r3.Keys[3] = 1;
  r3.ChooseRootTone = 1;
  EXPECT_EQ(KeyCodeV4(r3), 14);
}

TEST(SetupConversion, ToneRangesAndMelodyScales) {
  SetDefaultToneRange(0x12);
  EXPECT_EQ(RandomRootsNkeys().HighestTone, 83);
  EXPECT_EQ(RandomRootsNkeys().LowestTone, 48);
  SetDefaultToneRange(5);
  EXPECT_EQ(RandomRootsNkeys().HighestTone, 83);
  SetDefaultToneRange(0);
  EXPECT_EQ(RandomRootsNkeys().HighestTone, 66);

  struct Case { uint8_t v5, v4, back; };
  const Case cases[] = {{20, 20, 20}, {3, 3, 3}, {50, 0, 0}, {55, 0, 0}};
  for (const Case& c : cases) {
    tExerciseSetupV5 s = DefaultExerciseSetup();
    s.Ex9.ScaleNo = c.v5;
    tExerciseSetupV4 v4;
    ConvertSetupV5ToV4(s, v4);
    EXPECT_EQ(v4.Bytes[558 + 3], c.v4) << int(c.v5);
    tExerciseSetupV5 back;
    ConvertSetupV4ToV5(v4, back);
    EXPECT_EQ(back.Ex9.ScaleNo, c.back) << int(c.v5);
  }
  // A version-4 custom scale never turns into a melody over a progression
  // (version-5 numbers 50..55): below 50 it is the same library item, above
  // it has no version-5 number.
  for (const uint8_t v4scale : {uint8_t(11), uint8_t(49), uint8_t(50), uint8_t(55), uint8_t(59)}) {
    tExerciseSetupV4 v4;
    ConvertSetupV5ToV4(DefaultExerciseSetup(), v4);
    v4.Bytes[558 + 3] = v4scale;
    tExerciseSetupV5 back;
    ConvertSetupV4ToV5(v4, back);
    EXPECT_EQ(back.Ex9.ScaleNo, v4scale < 50 ? v4scale : 0) << int(v4scale);
  }
}

TEST(SetupConversion, LessonPartResetsOnlyThatExercise) {
  const Bytes fx = V4Fixture();
  tExerciseSetupV4 v4;
  std::memcpy(v4.Bytes, fx.data(), 670);
  tExerciseSetupV5 s = DefaultExerciseSetup();
  s.Ex5.NumBars = 9;
  s.Ex4.NumBars = 11;
  ConvertLessonSetupV4(3, v4, s);  // exercise 4
  EXPECT_EQ(s.Ex4.NumBars, 3);
  EXPECT_EQ(s.Ex5.NumBars, 9);
  ConvertLessonSetupV4(10, v4, s);  // nothing
  EXPECT_EQ(s.Ex5.NumBars, 9);
}

}  // namespace
