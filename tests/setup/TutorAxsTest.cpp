// SPDX-License-Identifier: GPL-3.0-or-later
// Tutor files are built here byte by byte after the stored layout (offsets
// written out below), not by a writer of our own.
#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Convert.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/MessageBox.h"
#include "setup/TutorAxs.h"

namespace {

// Records each message box the tutor code shows instead of showing it; the constructor installs it
// and the destructor removes it, so a scoped instance catches only the boxes of its block, and
// each box is answered with 1.
struct TRecordedBoxes : IMessageBoxes {
  TRecordedBoxes() { SetMessageBoxes(this); }
  ~TRecordedBoxes() override { SetMessageBoxes(nullptr); }
  int MessageBox(const QString&, const QString& caption, const QString& message, uint32_t) override {
    Captions.push_back(caption.toStdString());
    Messages.push_back(message.toStdString());
    return 1;
  }
  std::vector<std::string> Captions, Messages;
};

// A growing byte image of a file.
struct Bytes {
  std::vector<uint8_t> b;
  // Grows the image with zero bytes so that off..off+size exists; fields written later land on
  // zeros.
  void At(size_t off, size_t size) {
    if (b.size() < off + size) b.resize(off + size, 0);
  }
  void U8(size_t off, uint8_t v) { At(off, 1); b[off] = v; }
  // Little-endian: low byte first.
  void U16(size_t off, uint16_t v) { At(off, 2); b[off] = uint8_t(v); b[off + 1] = uint8_t(v >> 8); }
  // Stored as a length byte followed by the characters, with no terminator.
  void Str(size_t off, const std::string& s) {
    At(off, 1 + s.size());
    b[off] = uint8_t(s.size());
    std::memcpy(b.data() + off + 1, s.data(), s.size());
  }
  void Raw(size_t off, const void* p, size_t n) { At(off, n); std::memcpy(b.data() + off, p, n); }
  size_t size() const { return b.size(); }
};

struct TLessonBytes {
  std::string Title;
  // Points is written to byte 53 of a version-5 record, the byte the layout comment calls
  // reserved; Lower is the lower mark.
  uint8_t Exercise, Points, Pass, Lower;
  int16_t Questions;
  std::string Text;  // stored bytes, may hold a zero
  std::vector<std::pair<int, uint8_t>> Options;  // byte offset in the option record, value
};

// Version 5: word 24234, header at 2 (title 0, description 52, author 308,
// indexes 348), library at 448, lessons from 54,808: 236-byte record
// (title 0, exercise 52, reserved 53, pass 54, lower 55, questions 56,
// options 58, text length 234) followed by the text.
Bytes TutorV5(const std::string& title, const std::vector<int16_t>& first,
              const std::vector<TLessonBytes>& lessons, const TToneDataV5* library = nullptr) {
  Bytes f;
  f.U16(0, 24234);
  f.Str(2 + 0, title);
  f.Str(2 + 52, "A course for tests");
  f.Str(2 + 308, "Teacher");
  for (size_t i = 0; i < first.size(); ++i) f.U16(2 + 348 + 2 * i, uint16_t(first[i]));
  // Without a library argument the default item library is stored, so only the custom-item tests
  // pass their own.
  const TToneDataV5& lib = library ? *library : DefaultItemLibrary();
  f.Raw(448, &lib, sizeof(TToneDataV5));
  size_t at = 54808;
  for (const auto& l : lessons) {
    // Reserving the full 236-byte record first keeps unset fields and option bytes at zero.
    f.At(at, 236);
    f.Str(at, l.Title);
    f.U8(at + 52, l.Exercise);
    f.U8(at + 53, l.Points);
    f.U8(at + 54, l.Pass);
    f.U8(at + 55, l.Lower);
    f.U16(at + 56, uint16_t(l.Questions));
    for (auto [o, v] : l.Options) f.U8(at + 58 + o, v);
    // The length at 234 lets the reader step over the text after the record; the next record
    // starts right after the text, so records have no fixed stride.
    f.U16(at + 234, uint16_t(l.Text.size()));
    at += 236;
    f.Raw(at, l.Text.data(), l.Text.size());
    at += l.Text.size();
  }
  return f;
}

// Version 4: header of 448 bytes (title 0, description 52, author 308,
// indexes 348, word 24229 at 388), library of 26,940 bytes at 448, lessons
// from 27,388: 448-byte record (title 0, first text part 52, pass 308,
// lower 309, questions 310, options 316, rest length 446) then the rest.
Bytes TutorV4(const std::string& title, const std::vector<int16_t>& first,
              const std::vector<TLessonBytes>& lessons, const std::string& restOfFirst = "") {
  // Unlike version 5 the format word sits at 388 inside the header, not at the file's start, and a
  // lesson record holds no exercise byte: the index table alone places each lesson in its
  // exercise.
  Bytes f;
  f.Str(0, title);
  f.Str(52, "Old course");
  f.Str(308, "Teacher");
  for (size_t i = 0; i < first.size(); ++i) f.U16(348 + 2 * i, uint16_t(first[i]));
  f.U16(388, 24229);
  // The whole library is reserved as zeros, so only the chord type and progression set below hold
  // anything.
  f.At(448, 26940);
  // Chord type 1 of the old library: three tones and a name.
  f.U8(448 + 0, 60);
  f.U8(448 + 2880, 3);
  f.Str(448 + 2940, "major");
  // Progression 1: two steps, roots C sharp (spelled flat on reading) and D.
  f.U8(448 + 24000, 61);
  f.U8(448 + 24004, 62);
  f.U8(448 + 26880, 2);
  size_t at = 27388;
  bool firstLesson = true;
  for (const auto& l : lessons) {
    f.At(at, 448);
    f.Str(at, l.Title);
    f.Str(at + 52, l.Text);
    f.U8(at + 308, l.Pass);
    f.U8(at + 309, l.Lower);
    f.U16(at + 310, uint16_t(l.Questions));
    for (auto [o, v] : l.Options) f.U8(at + 316 + o, v);
    // Only the first lesson gets a rest after its record; the rest's length is stored at 446 and
    // the next record follows it.
    const std::string rest = firstLesson ? restOfFirst : "";
    f.U16(at + 446, uint16_t(rest.size()));
    at += 448;
    f.Raw(at, rest.data(), rest.size());
    at += rest.size();
    firstLesson = false;
  }
  return f;
}

// Each call writes into a new numbered directory, so files of the same name never meet; keep cuts
// the file short to make truncated files.
std::string Write(const std::string& name, const Bytes& f, size_t keep = SIZE_MAX) {
  static int n = 0;
  const std::string dir = hmtest::FreshDir(QString("tut%1").arg(++n)).toStdString() + "/";
  std::ofstream(dir + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.b.data()), std::streamsize(std::min(keep, f.size())));
  return dir + name;
}

// Pads the first-lesson table to its 20 entries with tail, exercise n running from entry n-1 to
// entry n: Indexes({0, 3, 3}, 8) places lessons 0..2 in exercise 1, none in exercise 2, 3..7 in
// exercise 3 and none after.
std::vector<int16_t> Indexes(std::initializer_list<int16_t> head, int16_t tail) {
  std::vector<int16_t> v(head);
  while (v.size() < 20) v.push_back(tail);
  return v;
}

// Three exercise-1 lessons then five exercise-3 lessons, matching the Indexes({0, 3, 3}, 8) tables
// used with them.
std::vector<TLessonBytes> EightLessons() {
  std::vector<TLessonBytes> l;
  for (int i = 0; i < 3; ++i)
    l.push_back({"Chords " + std::to_string(i + 1), 1, 0, 80, 50, 10, "Listen.", {{0, 1}, {1, 1}}});
  l[1].Text = std::string("Major\0junk", 10);  // the zero ends the text, not the record
  // Only this lesson states points; the others hold 0 and read as the default 20.
  l[1].Points = 35;
  for (int i = 0; i < 5; ++i)
    l.push_back({"Intervals " + std::to_string(i + 1), 3, 0, 90, 60, 20, "", {}});
  return l;
}

class TutorAxsTest : public ::testing::Test {
 protected:
  // The loader works on globals, the working library, the custom-library flag, the loaded lessons
  // and the title cache, so each test starts them from a known state and TearDown unhooks the
  // pointer to the fixture's member.
  void SetUp() override {
    Working = DefaultItemLibrary();
    SetTutorWorkingLibrary(&Working);
    TutorToneDataActive = false;
    ClearTutorLessons();
    ClearTutorTitleCache();
  }
  void TearDown() override {
    ClearTutorLessons();
    TutorToneDataActive = false;
    SetTutorWorkingLibrary(nullptr);
  }
  // Lessons are reached by exercise number and then by place from 0.
  static const TTutorItemV5& Lesson(int ex, int k) { return TutorLessons[size_t(ex)][size_t(k)].Object->Item; }
  TToneDataV5 Working;
};

TEST_F(TutorAxsTest, VersionFiveIndexesFromOneReadLikeFromZero) {
  for (int16_t base : {1, 0}) {
    SCOPED_TRACE(base);
    // Base 1 gives {1, 4, 4, 9, ...}; both tables load as {0, 3, 3, 8}, so a table starting at 1
    // is shifted down by one.
    const auto first = Indexes({int16_t(base), int16_t(base + 3), int16_t(base + 3)}, int16_t(base + 8));
    ASSERT_TRUE(LoadTutorLessons(Write("Course.tut", TutorV5("Course", first, EightLessons()))));
    EXPECT_EQ(TutorHeader.FormatWord, kTutorFormatV5);
    EXPECT_EQ(TutorHeader.FirstLessons[0], 0);
    EXPECT_EQ(TutorHeader.FirstLessons[3], 8);
    EXPECT_EQ(TutorHeader.Author, "Teacher");
    EXPECT_EQ(TutorLessons[1].size(), 3u);
    EXPECT_EQ(TutorLessons[2].size(), 0u);  // equal indexes: no lessons, no records
    EXPECT_EQ(TutorLessons[3].size(), 5u);
    EXPECT_EQ(Lesson(1, 2).Title, "Chords 3");
    EXPECT_EQ(Lesson(3, 0).Title, "Intervals 1");
    EXPECT_EQ(Lesson(3, 4).Title, "Intervals 5");
    EXPECT_EQ(Lesson(3, 4).PassMark, 90);
    EXPECT_EQ(Lesson(3, 4).LowerMark, 60);
    EXPECT_EQ(Lesson(3, 4).Questions, 20);
    EXPECT_EQ(Lesson(1, 0).Options[1], 1);
    // A successful load records the file as the current tutor.
    EXPECT_FALSE(CurrentTutorFile.empty());
  }
}

TEST_F(TutorAxsTest, LessonTextsAndPointValue) {
  ASSERT_TRUE(LoadTutorLessons(Write("C.tut", TutorV5("C", Indexes({0, 3, 3}, 8), EightLessons()))));
  EXPECT_EQ(Lesson(1, 0).Text, "Listen.");
  EXPECT_EQ(Lesson(1, 1).Text, "Major");  // stops at the zero, and the next record is still in step
  EXPECT_EQ(Lesson(1, 2).Title, "Chords 3");
  EXPECT_EQ(Lesson(3, 0).Text, "");
  EXPECT_EQ(LessonPointValue(Lesson(1, 1)), 35);  // byte 53
  EXPECT_EQ(LessonPointValue(Lesson(1, 0)), 20);  // 0 in the file
}

TEST_F(TutorAxsTest, LineBreaksComeBackAsCrLf) {
  std::vector<TLessonBytes> l = {{"L", 1, 0, 80, 50, 10, "one\r\ntwo\nthree", {}}};
  ASSERT_TRUE(LoadTutorLessons(Write("C.tut", TutorV5("C", Indexes({0}, 1), l))));
  // A lone LF becomes CR LF, while an existing CR LF is not doubled.
  EXPECT_EQ(Lesson(1, 0).Text, "one\r\ntwo\r\nthree");
}

TEST_F(TutorAxsTest, LongTextKeepsBufferAndStaysInStep) {
  std::vector<TLessonBytes> l = {{"A", 1, 0, 80, 50, 10, std::string(3000, 'x'), {}},
                                {"B", 1, 0, 80, 50, 10, "b", {}}};
  ASSERT_TRUE(LoadTutorLessons(Write("C.tut", TutorV5("C", Indexes({0}, 2), l))));
  // The text is cut to 2048 characters, yet the reader steps over all 3000 stored bytes, so lesson
  // B is still read from the right place.
  EXPECT_EQ(Lesson(1, 0).Text.size(), 2048u);
  EXPECT_EQ(Lesson(1, 1).Title, "B");
}

TEST_F(TutorAxsTest, VersionFourLessons) {
  std::vector<TLessonBytes> l = {{"Old chords", 0, 0, 75, 40, 12, "First part. ", {{0, 1}}},
                                {"Old melody", 0, 0, 70, 30, 8, "Sing.", {{3, 40}}}};
  // Exercise 1 one lesson, exercise 9 one lesson; entries 11..13 equal.
  const auto first = Indexes({1, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 3);
  // Only the first lesson gets "Rest.", which is appended to its first part.
  ASSERT_TRUE(LoadTutorLessons(Write("Old.tut", TutorV4("Old", first, l, "Rest."))));
  EXPECT_EQ(TutorHeader.FormatWord, kTutorFormatV4);
  ASSERT_EQ(TutorLessons[1].size(), 1u);
  ASSERT_EQ(TutorLessons[9].size(), 1u);
  EXPECT_EQ(Lesson(1, 0).Text, "First part. Rest.");
  EXPECT_EQ(Lesson(1, 0).Exercise, 1);
  EXPECT_EQ(Lesson(9, 0).Exercise, 9);
  // The builder writes no point byte for version 4, and the lesson comes out with 20.
  EXPECT_EQ(Lesson(1, 0).Reserved, 20);
  EXPECT_EQ(Lesson(1, 0).PassMark, 75);
  EXPECT_EQ(Lesson(9, 0).Questions, 8);
  EXPECT_FALSE(TutorToneDataActive);  // exercise 9 in version 4 never counts as custom
  // Library: items 1..60 taken over, 61.. empty; the C sharp step is spelled flat.
  EXPECT_EQ(TutorToneData.Progressions.Count[0], 2);
  EXPECT_EQ(TutorToneData.Progressions.Defs[0][0].Spelling, 1);
  EXPECT_EQ(TutorToneData.Progressions.Defs[0][1].Spelling, 0);
  EXPECT_EQ(TutorToneData.ChordTypes.Count[60], 0);
}

TEST_F(TutorAxsTest, VersionFourOptionsAreConverted) {
  // Version-4 rhythm record (44 bytes): time signatures 0..19, note values
  // 20..25 (whole..32nd), tempo 26, bars 27, rests 28. Signature 3 is 3/4.
  std::vector<TLessonBytes> l = {
      {"R", 0, 0, 75, 40, 12, "", {{2, 1}, {22, 1}, {23, 1}, {26, 100}, {27, 2}, {28, 1}}}};
  // Entries 3 and 4 are 0 and 1, so the one lesson belongs to exercise 4, whose rhythm record is
  // converted.
  ASSERT_TRUE(LoadTutorLessons(Write("Old.tut", TutorV4("Old", Indexes({0, 0, 0, 0}, 1), l))));
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  // CopyLessonSetup puts the lesson's converted option record into the Ex4 slot of a default
  // setup.
  CopyLessonSetup(4, Lesson(4, 0).Options.data(), setup);
  const TRhythmExSetupV5& r = setup.Ex4;
  EXPECT_EQ(r.TimeSignatures[2], 1);
  EXPECT_EQ(r.TimeSignatures[3], 0);  // the default's 4/4 is not kept
  EXPECT_EQ(r.NoteValues[2], 1);
  EXPECT_EQ(r.NoteValues[3], 1);
  EXPECT_EQ(r.NoteValues[1], 0);
  // Unary plus prints a byte-sized field as a number.
  EXPECT_EQ(+r.Tempo, 100);
  EXPECT_EQ(r.NumBars, 2);
  EXPECT_EQ(r.Rests, 1);
  // The test expects RangeCheckSetup to report 0 for the converted setup.
  EXPECT_EQ(0, RangeCheckSetup(setup));
}

TEST_F(TutorAxsTest, InstalledVersionFourConverterIsUsedAndEmptyOneRestoresTheBuiltIn) {
  std::vector<TLessonBytes> l = {{"R", 0, 0, 75, 40, 12, "", {{26, 100}}}};
  const std::string path = Write("Old.tut", TutorV4("Old", Indexes({0, 0, 0, 0}, 1), l));
  int calls = 0;
  // The installed converter is called once per version-4 lesson while loading, here for exercise
  // 4; it writes nothing, so the lesson keeps the default tempo.
  SetLessonSetupV4Converter([&](int exercise, const uint8_t*, tExerciseSetupV5&) {
    EXPECT_EQ(exercise, 4);
    ++calls;
  });
  ASSERT_TRUE(LoadTutorLessons(path));
  EXPECT_EQ(calls, 1);
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  CopyLessonSetup(4, Lesson(4, 0).Options.data(), setup);
  EXPECT_EQ(+setup.Ex4.Tempo, +DefaultExerciseSetup().Ex4.Tempo);
  // nullptr puts the built-in converter back, which turns byte 26 into tempo 100.
  SetLessonSetupV4Converter(nullptr);
  ASSERT_TRUE(LoadTutorLessons(path));
  CopyLessonSetup(4, Lesson(4, 0).Options.data(), setup);
  EXPECT_EQ(+setup.Ex4.Tempo, 100);
}

TEST_F(TutorAxsTest, TitleFromFileNameWhenEmpty) {
  const std::string path = Write("My.course.tut", TutorV5("", Indexes({0}, 1), {{"L", 1, 0, 80, 50, 1, "", {}}}));
  tTutorHeaderV5 h;
  // The header reader falls back to the whole file name, the loader to the name cut at its first
  // dot.
  ASSERT_TRUE(ReadTutorFileHeader(path, h));
  EXPECT_EQ(h.Title, "My.course.tut");
  ASSERT_TRUE(LoadTutorLessons(path));
  EXPECT_EQ(TutorHeader.Title, "My");
}

// ---------------------------------------------------------------------------
// Refused files

TEST_F(TutorAxsTest, NotATutorIsRefusedSilently) {
  // A wrong format word, a one-byte file and a version-5 file cut inside its header are all
  // refused without a message box.
  TRecordedBoxes boxes;
  Bytes junk;
  junk.U16(0, 1234);
  junk.At(0, 600);
  tTutorHeaderV5 h;
  EXPECT_FALSE(LoadTutorLessons(Write("Junk.tut", junk)));
  EXPECT_FALSE(ReadTutorFileHeader(Write("One.tut", junk, 1), h));
  EXPECT_FALSE(ReadTutorFileHeader(Write("Short.tut", TutorV5("S", Indexes({0}, 0), {}), 100), h));
  EXPECT_TRUE(boxes.Captions.empty());
}

TEST_F(TutorAxsTest, DamagedFilesAreRefusedWithAMessage) {
  // 2000 cuts inside the library at 448; the first record starts at 54,808 and is followed by 7
  // text bytes, so +236+100 falls inside the second record and +236+3 inside the first text; the
  // last two tables ask for about 30,000 lessons or hold the extreme 16-bit values.
  const auto full = TutorV5("C", Indexes({0, 3, 3}, 8), EightLessons());
  struct Case {
    const char* name;
    Bytes file;
    size_t keep;
  } cases[] = {
      {"inside the library", full, 2000},
      {"inside a lesson record", full, 54808 + 236 + 100},
      {"inside a lesson text", full, 54808 + 236 + 3},
      {"hostile lesson count", TutorV5("C", Indexes({0, 30000}, 30000), EightLessons()), SIZE_MAX},
      {"hostile count from one", TutorV5("C", Indexes({1, 32767}, -32768), EightLessons()), SIZE_MAX},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordedBoxes boxes;
    EXPECT_FALSE(LoadTutorLessons(Write("Bad.tut", c.file, c.keep)));
    // Each refusal shows exactly one box with this caption and a message naming the tutor file,
    // and leaves no current tutor and no tutor library active.
    ASSERT_EQ(boxes.Captions.size(), 1u);
    EXPECT_EQ(boxes.Captions[0], "error loading tutorlessons");
    EXPECT_NE(boxes.Messages[0].find("tutor file"), std::string::npos) << boxes.Messages[0];
    EXPECT_TRUE(CurrentTutorFile.empty());
    EXPECT_FALSE(TutorToneDataActive);
  }
}

TEST_F(TutorAxsTest, MissingFileShowsTheFileError) {
  TRecordedBoxes boxes;
  // A path in a folder that does not exist yields one box.
  EXPECT_FALSE(LoadTutorLessons(hmtest::TempRoot().toStdString() + "/nowhere/None.tut"));
  EXPECT_EQ(boxes.Captions.size(), 1u);
}

// ---------------------------------------------------------------------------
// The tutor's own item library

TEST_F(TutorAxsTest, CustomItemsInstallTheTutorsLibraryOnce) {
  // Count index 27 is chord type 28, the first the cases below treat as custom; the user's own
  // type 29 is set in Working to see whether it survives.
  TToneDataV5 tutorLib = DefaultItemLibrary();
  tutorLib.ChordTypes.Count[27] = 3;  // custom chord type 28
  tutorLib.ChordTypes.Names[27].AssignBytes("Tutor chord");
  Working.ChordTypes.Count[28] = 4;   // the user's own custom chord type 29
  const TToneDataV5 users = Working;

  int installed = 0;
  // Counts how often a tutor library is installed into the working one.
  SetTutorLibraryInstalled([&](const TToneDataV5&) { ++installed; });

  // Chords 1..27 only: the working library stays.
  std::vector<TLessonBytes> plain = {{"C", 1, 0, 80, 50, 10, "", {{0, 1}, {26, 1}}}};
  // Option bytes 0 and 26 are chord types 1 and 27, so Working keeps its count 0 for type 28.
  ASSERT_TRUE(LoadTutorLessons(Write("P.tut", TutorV5("P", Indexes({0}, 1), plain, &tutorLib))));
  EXPECT_FALSE(TutorToneDataActive);
  EXPECT_EQ(Working.ChordTypes.Count[27], 0);

  // A progression lesson (exercise 10, any progression) installs it.
  std::vector<TLessonBytes> prog = {{"P", 10, 0, 80, 50, 10, "", {{5, 1}}}};
  const auto progFirst = Indexes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
  // Entries 9 and 10 are 0 and 1, placing the one lesson in exercise 10.
  ASSERT_TRUE(LoadTutorLessons(Write("Q.tut", TutorV5("Q", progFirst, prog, &tutorLib))));
  EXPECT_TRUE(TutorToneDataActive);
  // Working now holds the tutor's library, and the install callback ran once.
  EXPECT_EQ(Working.ChordTypes.Count[27], 3);
  EXPECT_EQ(Working.ChordTypes.Names[27].Str(), "Tutor chord");
  EXPECT_EQ(installed, 1);

  // A second tutor with custom items keeps the user's library set aside.
  std::vector<TLessonBytes> chord = {{"C", 1, 0, 80, 50, 10, "", {{27, 1}}}};
  // Byte 27 is chord type 28, a custom one; loading a second tutor with custom items must not save
  // the installed tutor library over the user's.
  ASSERT_TRUE(LoadTutorLessons(Write("R.tut", TutorV5("R", Indexes({0}, 1), chord, &tutorLib))));
  EXPECT_EQ(0, std::memcmp(&SavedToneData, &users, sizeof(TToneDataV5)));

  ClearTutorLessons();
  // Clearing the lessons copies the user's library, with its type 29, back into Working.
  EXPECT_EQ(0, std::memcmp(&Working, &users, sizeof(TToneDataV5)));
  SetTutorLibraryInstalled(nullptr);
}

// The cases show the bounds: exercise 1 counts from byte 27, exercise 7 from 26, exercise 8 from
// 31; exercise 10 counts for any byte, exercise 2 not for byte 100; exercise 9 counts for byte 3
// values 31..49 only; and a version-4 record never counts.
TEST(TutorCustomItems, WhichLessonsUseThem) {
  struct Case {
    int exercise;
    int offset;  // byte set in the option record
    uint8_t value;
    bool version5, custom;
  } cases[] = {
      {1, 26, 1, true, false},  {1, 27, 1, true, true},   {1, 119, 1, true, true},
      {1, 60, 1, false, false}, {7, 26, 1, true, true},   {7, 25, 1, true, false},
      {8, 31, 1, true, true},   {8, 30, 1, true, false},  {10, 0, 1, true, true},
      {2, 100, 1, true, false}, {9, 3, 31, true, true},   {9, 3, 49, true, true},
      {9, 3, 30, true, false},  {9, 3, 50, true, false},  {9, 3, 40, false, false},
  };
  for (const auto& c : cases) {
    // A zeroed record with one byte set isolates that byte's effect.
    uint8_t options[kOptionRecordSize] = {};
    options[c.offset] = c.value;
    EXPECT_EQ(LessonUsesCustomItems(c.exercise, options, c.version5), c.custom)
        << "exercise " << c.exercise << " byte " << c.offset;
  }
}

// ---------------------------------------------------------------------------
// Tutor kinds and the user's tutor

TEST(TutorKinds, KindOfFileName) {
  // Empty gives -1, a name holding Stdtut 0, Jzztut 1 and anything else 2; the cases show the
  // match is on the whole path and case-sensitive.
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"", -1},
               {"$$COMMON$$/Stdtut_English.tut", 0},
               {"$$COMMON$$/Jzztut_English.tut", 1},
               {"/home/a/mine.tut", 2},
               {"/home/Stdtut_old/mine.tut", 0},  // the whole name is tested
               {"/home/a/stdtut_lower.tut", 2}};
  for (const auto& c : cases) {
    tTutorSelection part;
    TutorKindOfFile(c.name, part);
    EXPECT_EQ(part.TutorKind, c.kind) << c.name;
  }
  tTutorSelection custom;
  TutorKindOfFile("/x/mine.tut", custom);
  // A custom file keeps its path and TutorFileOfKind gives it back; kind 7 is unknown and gives an
  // empty name.
  EXPECT_EQ(custom.CustomTutorFile.Str(), "/x/mine.tut");
  EXPECT_EQ(TutorFileOfKind(custom), "/x/mine.tut");
  custom.TutorKind = 7;
  EXPECT_EQ(TutorFileOfKind(custom), "");
  int32_t progress[20] = {5};
  GetUserTutorProgress(custom, progress);  // unknown kind: untouched
  EXPECT_EQ(progress[0], 5);
  custom.TutorKind = 1;
  // Kind 1 takes its progress from Lessons[1].
  custom.Lessons[1][0] = 4;
  GetUserTutorProgress(custom, progress);
  EXPECT_EQ(progress[0], 4);
}

TEST_F(TutorAxsTest, SelectUserTutorChecksProgressAndIndexes) {
  const std::string path = Write("Mine.tut", TutorV5("Mine", Indexes({0, 3, 3}, 8), EightLessons()));
  TFileUserV5 user = DefaultUserRecord();
  TutorKindOfFile(path, user.Tutor);
  ASSERT_EQ(user.Tutor.TutorKind, 2);

  // Lesson numbers outside the course are held to its lessons: exercise 1
  // has 3 lessons, exercise 3 five, exercise 2 none (its number stays).
  const struct {
    // Each case sets the stored lesson numbers of exercises 1..3 in row 2, the custom tutor's row,
    // and the values held after selection.
    int32_t Ex1, Ex2, Ex3;
    int32_t Held1, Held3;
  } cases[] = {{1, 7, 0, 1, 1}, {32767, -5, -5, 3, 1}, {2, 0, 5, 2, 5}, {-2147483647 - 1, 9, 6, 1, 5}};
  for (const auto& c : cases) {
    user.Tutor.Lessons[2][0] = c.Ex1;
    user.Tutor.Lessons[2][1] = c.Ex2;
    user.Tutor.Lessons[2][2] = c.Ex3;
    EXPECT_TRUE(SelectUserTutor(user, false));
    EXPECT_EQ(int32_t(user.Tutor.Lessons[2][0]), c.Held1);
    EXPECT_EQ(int32_t(user.Tutor.Lessons[2][1]), c.Ex2);
    EXPECT_EQ(int32_t(user.Tutor.Lessons[2][2]), c.Held3);
  }
  EXPECT_EQ(TutorLessons[3].size(), 5u);

  // Decreasing indexes: exercise 2 has no lessons but its indexes differ.
  const std::string down = Write("Down.tut", TutorV5("D", Indexes({0, 3, 2, 7}, 7), EightLessons()));
  TutorKindOfFile(down, user.Tutor);
  EXPECT_FALSE(SelectUserTutor(user, false));

  // No lessons at all.
  const std::string empty = Write("Empty.tut", TutorV5("E", Indexes({0}, 0), {}));
  TutorKindOfFile(empty, user.Tutor);
  EXPECT_FALSE(SelectUserTutor(user, false));
}

TEST_F(TutorAxsTest, VersionFourPassesTheCheckOnlyWithEqualLastEntries) {
  std::vector<TLessonBytes> l = {{"Old", 0, 0, 75, 40, 12, "", {}}};
  TFileUserV5 user = DefaultUserRecord();
  user.Tutor.Lessons[2][0] = 1;
  TutorKindOfFile(Write("Old.tut", TutorV4("Old", Indexes({0}, 1), l)), user.Tutor);
  EXPECT_TRUE(SelectUserTutor(user, false));
  auto first = Indexes({0}, 1);
  first[12] = 4;  // entry 13 differs from 11 and 12
  TutorKindOfFile(Write("Odd.tut", TutorV4("Odd", first, l)), user.Tutor);
  EXPECT_FALSE(SelectUserTutor(user, false));
}

TEST_F(TutorAxsTest, FindTutorFileCopiesFromTheLanguageFolder) {
  // The folders and language are globals; they are saved here and put back at the end.
  const std::string savedLanguage = LanguageFolder, savedCommon = CommonFolder;
  LanguageFolder = hmtest::FreshDir("lang").toStdString() + "/";
  CommonFolder = hmtest::FreshDir("common").toStdString() + "/";
  ProgramSettingsRec.Language.Assign("English");
  const auto file = TutorV5("Standard", Indexes({0}, 1), {{"L", 1, 0, 80, 50, 1, "", {}}});
  std::ofstream(LanguageFolder + "Stdtut_English.tut", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.b.data()), std::streamsize(file.size()));
  std::ofstream(LanguageFolder + "Jzztut_Deutsch.tut", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.b.data()), std::streamsize(file.size()));

  std::string name;
  ASSERT_TRUE(FindTutorFile(name, false));
  // The standard tutor of the program's language is copied from the language folder into the
  // common folder and named with the $$COMMON$$ prefix.
  EXPECT_EQ(name, "$$COMMON$$/Stdtut_English.tut");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(CommonFolder + "Stdtut_English.tut")));
  ASSERT_TRUE(FindTutorFile(name, false));  // now from the common folder
  // The jazz search takes a Jzztut file of another language when the program's language has none.
  ASSERT_TRUE(FindTutorFile(name, true));   // any jazz tutor of the language folder
  EXPECT_EQ(name, "$$COMMON$$/Jzztut_Deutsch.tut");

  // Fallback: a user without a tutor gets the standard one.
  TFileUserV5 user = DefaultUserRecord();
  // Kind 2 with no custom file name has nothing to load; with fallback true the user is switched
  // to the standard tutor, kind 0.
  user.Tutor.TutorKind = 2;
  user.Tutor.Lessons[0][0] = 1;
  EXPECT_FALSE(SelectUserTutor(user, false));
  EXPECT_TRUE(SelectUserTutor(user, true));
  EXPECT_EQ(user.Tutor.TutorKind, 0);
  EXPECT_EQ(TutorHeader.Title, "Standard");

  QDir(QString::fromStdString(LanguageFolder)).removeRecursively();
  std::string none;
  // The common folder is removed after the lessons are cleared; with both folders gone no tutor is
  // found.
  ClearTutorLessons();
  QDir(QString::fromStdString(CommonFolder)).removeRecursively();
  EXPECT_FALSE(FindTutorFile(none, false));
  LanguageFolder = savedLanguage;
  CommonFolder = savedCommon;
}

TEST_F(TutorAxsTest, TitleCacheHoldsTwentyEntries) {
  std::vector<std::string> files;
  for (int i = 0; i < 21; ++i)
    files.push_back(Write("T.tut", TutorV5("Title " + std::to_string(i), Indexes({0}, 0), {})));
  // 21 distinct files, each read once.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(GetTutorTitle(files[size_t(i)]), "Title " + std::to_string(i));
  // The cache stops at twenty entries.
  EXPECT_EQ(TutorTitleCacheCount(), 20);
  EXPECT_EQ(GetTutorTitle(files[20]), "Title 20");
  // A missing file gives an empty title and adds no entry.
  EXPECT_EQ(GetTutorTitle("/no/such.tut"), "");
  EXPECT_EQ(TutorTitleCacheCount(), 20);
  // A cached title is served without reading the file again.
  std::remove(files[0].c_str());
  EXPECT_EQ(GetTutorTitle(files[0]), "Title 0");
}

// ---------------------------------------------------------------------------
// Option records

TEST(TutorLessonSetup, CopiesOnlyTheExercisesSlot) {
  // Option bytes of 0xA5 reach only the bytes of the exercise's slot, everything else keeps the
  // default; GetLessonSetup writes the slot back to the record's start with zeros after it.
  for (int ex : {1, 4, 9, 12}) {
    SCOPED_TRACE(ex);
    uint8_t options[kOptionRecordSize];
    std::memset(options, 0xA5, sizeof options);
    tExerciseSetupV5 setup = DefaultExerciseSetup();
    CopyLessonSetup(ex, options, setup);
    const tOptionSlot s = OptionRecordSlot(ex);
    const auto* raw = reinterpret_cast<const uint8_t*>(&setup);
    const auto* def = reinterpret_cast<const uint8_t*>(&DefaultExerciseSetup());
    for (size_t i = 0; i < sizeof setup; ++i) {
      const bool inside = i >= s.Offset && i < size_t(s.Offset + s.Size);
      ASSERT_EQ(raw[i], inside ? 0xA5 : def[i]) << i;
    }
    uint8_t back[kOptionRecordSize];
    GetLessonSetup(ex, setup, back);
    EXPECT_EQ(back[s.Size - 1], 0xA5);
    if (s.Size < kOptionRecordSize) { EXPECT_EQ(back[s.Size], 0); }
  }
}

TEST(TutorLessonSetup, VersionFourSlots) {
  // Offset and size of each exercise's part of the version-4 setup; PutLessonSetupV4 copies that
  // many option bytes there and no more, which the count of non-zero bytes checks.
  const struct { int ex, offset, size; } v4slots[] = {{1, 16, 82},  {7, 98, 82},  {2, 180, 82}, {3, 262, 82},
                                                    {8, 344, 82}, {4, 426, 44}, {5, 470, 44}, {6, 514, 44},
                                                    {9, 558, 29}, {10, 587, 82}};
  for (const auto& s : v4slots) {
    uint8_t options[kOptionRecordV4Size];
    std::memset(options, 7, sizeof options);
    uint8_t setup[kExerciseSetupV4Size] = {};
    PutLessonSetupV4(s.ex, options, setup);
    int set = 0;
    for (int i = 0; i < kExerciseSetupV4Size; ++i) set += setup[i] ? 1 : 0;
    EXPECT_EQ(set, s.size) << s.ex;
    EXPECT_EQ(setup[s.offset], 7) << s.ex;
    EXPECT_EQ(setup[s.offset + s.size - 1], 7) << s.ex;
  }
  uint8_t setup[kExerciseSetupV4Size] = {};
  uint8_t options[kOptionRecordV4Size] = {1};
  // Exercise 11 has no slot, so nothing is written.
  PutLessonSetupV4(11, options, setup);
  for (uint8_t b : setup) ASSERT_EQ(b, 0);
}

TEST_F(TutorAxsTest, HeaderReaderServesTheHighScores) {
  // InstallTutorHeaderReader hooks the tutor header reader in; it is unhooked with
  // SetTutorHeaderReader(nullptr) at the end, being global.
  InstallTutorHeaderReader();
  const std::string path = Write("H.tut", TutorV5("High", Indexes({1, 4, 4}, 9), EightLessons()));
  tTutorHeaderV5 h;
  ASSERT_TRUE(ReadTutorFileHeader(path, h));
  EXPECT_EQ(h.Title, "High");
  // Index 4 from the base-1 table reads as 3.
  EXPECT_EQ(h.FirstLessons[1], 3);
  EXPECT_EQ(h.Description, "A course for tests");
  SetTutorHeaderReader(nullptr);
}

}  // namespace

namespace {
// Every bit of the first-lesson table of a tutor flipped in turn, with a
// high-score file beside it: the pupils' scores are never removed. A table
// that no longer holds together, or lessons it no longer places, refuse the
// tutor and leave the file as it was; a flip that still makes a whole
// layout can only set the file aside; unused slots change nothing.
TEST_F(TutorAxsTest, NoFlippedBitOfTheLessonTableRemovesTheHighScores) {
  hmtest::FreshDir("tut-his");
  const auto good = TutorV5("C", Indexes({0, 3, 3}, 8), EightLessons());
  const std::string path = Write("Scores.tut", good);
  // The high-score file sits beside the tutor with .tut replaced by .HiS.
  const std::string his = path.substr(0, path.size() - 4) + ".HiS";
  InstallTutorHeaderReader();
  ASSERT_TRUE(LoadTutorLessons(path));
  TFileUserV5 pupil = DefaultUserRecord();
  pupil.UserId = 4;
  pupil.FullName.Assign("Pupil Four");
  {
    TRecordedBoxes boxes;
    // The box recorder keeps any message of the save from showing.
    ASSERT_TRUE(SaveHighscore(path, pupil, 3, 17, 2));
  }
  std::ifstream in(his, std::ios::binary);
  const std::vector<uint8_t> scores((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The saved file's bytes, kept to compare the file whole after each flip.
  ASSERT_EQ(scores.size(), 100u + 72u + 8u);
  const auto bytesOf = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };

  int refused = 0, setAside = 0;
  // 20 table entries times 16 bits make 320 flips, each written over the same tutor file.
  for (size_t slot = 0; slot < 20; ++slot) {
    for (int bit = 0; bit < 16; ++bit) {
      SCOPED_TRACE("slot " + std::to_string(slot + 1) + ", bit " + std::to_string(bit));
      Bytes flipped = good;
      // Entries are 16-bit little-endian words from byte 2 + 348, so bits 0..7 flip the low byte
      // and 8..15 the high one.
      flipped.b[2 + 348 + 2 * slot + size_t(bit / 8)] ^= uint8_t(1 << (bit % 8));
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(flipped.b.data()), std::streamsize(flipped.size()));
      TRecordedBoxes boxes;
      const bool loaded = LoadTutorLessons(path);
      // The test expects flips in entries 14..20 always to load, show no box and leave the scores
      // file as it was.
      if (slot >= 13) {
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(boxes.Captions.empty());
      }
      if (!loaded) ++refused;
      // A refused tutor keeps the scores in place; a tutor that loads with a changed table has
      // them moved to .HiS.old, which is renamed back so the next flip starts from the same file.
      if (!loaded || slot >= 13) {
        EXPECT_EQ(bytesOf(his), scores);
      } else {
        EXPECT_EQ(bytesOf(his + ".old"), scores);
        ++setAside;
        std::filesystem::rename(his + ".old", his);
      }
      // No second set-aside copy may appear for any flip.
      EXPECT_FALSE(std::filesystem::exists(his + ".old2"));
    }
  }
  // More than 40 of the 320 flips are expected to be refused.
  EXPECT_GT(refused, 40);
  SetTutorHeaderReader(nullptr);
}
}  // namespace
