// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "DataAxsStoreFixture.h"
#include "data/DataModule.h"

using namespace hmdata;

namespace {
tFileClassV5 Class(int id, const std::string& name) {
  tFileClassV5 c;
  c.ClassId = uint16_t(id);
  c.ClassName.Assign(name);
  return c;
}

std::unique_ptr<TToneDataV5> Library() { return std::make_unique<TToneDataV5>(DefaultItemLibrary()); }
}  // namespace

TEST(DataAxsClass, RecordSizesAndOffsets) {
  EXPECT_EQ(sizeof(tFileClassV5), 44u);
  EXPECT_EQ(offsetof(tFileClassV5, ClassId), 40u);
  EXPECT_EQ(offsetof(tFileClassV5, Spare42), 42u);
  EXPECT_EQ(sizeof(tFileChordV5), 106u);
  EXPECT_EQ(offsetof(tFileChordV5, ToneCount), 1u);
  EXPECT_EQ(offsetof(tFileChordV5, Index), 2u);
  EXPECT_EQ(offsetof(tFileChordV5, Definition), 6u);
  EXPECT_EQ(offsetof(tFileChordV5, Name), 54u);
}

TEST(DataAxsClass, FixtureClassesLoadSortedWithoutFreeRecords) {
  FreshDataStore("classfixture");
  std::vector<uint8_t> b(3 * 44, 0);
  PutText(b, 0, "9b");
  Put16(b, 40, 4);
  PutText(b, 44, "gone");
  Put16(b, 84, 0);
  PutText(b, 88, "7a");
  Put16(b, 128, 2);
  b.push_back(1);  // a short record at the end
  WriteBytes(ClassFilePath(), b);
  LoadClassList();
  ASSERT_EQ(ClassList->size(), 2u);
  EXPECT_EQ((*ClassList)[0].Text, "7a");
  EXPECT_EQ((*ClassList)[1].Object->Class.ClassId, 4);
  EXPECT_EQ(ClassName(4), "9b");
  EXPECT_EQ(ClassName(3), "");
  EXPECT_EQ(ClassName(0), "");
  EXPECT_TRUE(ClassExists(2));
  EXPECT_FALSE(ClassExists(5));
}

TEST(DataAxsClass, SaveOverwritesByIdAndDeleteFreesTheSlotAfterUsers) {
  FreshDataStore("classsave");
  ASSERT_TRUE(SaveClass(Class(2, "Choir")));
  ASSERT_TRUE(SaveClass(Class(3, "Band")));
  ASSERT_TRUE(SaveClass(Class(2, "Big choir")));
  EXPECT_FALSE(SaveClass(Class(0, "No id")));
  auto b = ReadBytes(ClassFilePath());
  ASSERT_EQ(b.size(), 88u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[1]), b[0]), "Big choir");

  TFileUserV5 u = DefaultUserRecord();
  u.ClassId = 2;
  ASSERT_TRUE(SaveUser(u, true));
  ASSERT_TRUE(DeleteClass(2));
  b = ReadBytes(ClassFilePath());
  ASSERT_EQ(b.size(), 88u);
  EXPECT_EQ(b[40] | b[41] << 8, 0);  // freed in place
  EXPECT_EQ(b[84] | b[85] << 8, 3);
  TFileUserV5 back;
  ASSERT_TRUE(FindUser(1, "", false, &back));
  EXPECT_EQ(back.ClassId, 0);
  EXPECT_FALSE(ClassExists(2));
}

TEST(DataAxsClass, CustomItemsLoadOnlyFromTheFirstCustomItemOn) {
  FreshDataStore("customfixture");
  auto rec = [](int kind, int count, int index, const std::string& name, int firstTone) {
    std::vector<uint8_t> r(106, 0);
    r[0] = uint8_t(kind);
    r[1] = uint8_t(count);
    Put16(r, 2, uint16_t(index));
    for (int t = 0; t < count; ++t) r[6 + 4 * t] = uint8_t(firstTone + t);
    PutText(r, 54, name);
    return r;
  };
  std::vector<uint8_t> b;
  for (auto r : {rec(1, 3, 27, "built-in", 10),   // ignored: a built-in chord type
                 rec(1, 3, 28, "Mine", 20),       // chord type 28
                 rec(8, 4, 32, "My scale", 30),   // scale 32
                 rec(7, 2, 27, "no name", 40),    // inversion 27: no name taken
                 rec(10, 2, 1, "", 50),           // progression 1 overridden
                 rec(1, 3, 28, "Mine again", 60), // a later record wins
                 rec(1, 3, 121, "beyond", 70),    // outside the library
                 rec(5, 3, 40, "rhythm", 80)})    // no library part
    b.insert(b.end(), r.begin(), r.end());
  WriteBytes(CustomItemsFilePath(), b);

  auto lib = Library();
  const TToneDataV5 before = *lib;
  ASSERT_TRUE(LoadCustomItems(*lib));
  EXPECT_EQ(lib->ChordTypes.Count[26], before.ChordTypes.Count[26]);
  EXPECT_EQ(lib->ChordTypes.Names[26], before.ChordTypes.Names[26]);
  EXPECT_EQ(lib->ChordTypes.Count[27], 3);
  EXPECT_EQ(lib->ChordTypes.Defs[27][0].Tone, 60);
  EXPECT_EQ(lib->ChordTypes.Names[27].Str(), "Mine again");
  EXPECT_EQ(lib->Scales.Count[31], 4);
  EXPECT_EQ(lib->Scales.Names[31].Str(), "My scale");
  EXPECT_EQ(lib->Inversions.Count[26], 2);
  EXPECT_EQ(lib->Inversions.Names[26], before.Inversions.Names[26]);
  EXPECT_EQ(lib->Progressions.Count[0], 2);
  EXPECT_EQ(lib->Progressions.Defs[0][1].Tone, 51);
  EXPECT_EQ(DataModule().CustomItems.StoredCounts[0][27], 3);  // chord types
  EXPECT_EQ(DataModule().CustomItems.StoredCounts[3][31], 4);  // scales
}

// A damaged custom items file is named once, with what was done; every
// whole item still loads.
TEST(DataAxsClass, DamagedCustomItemsAreLeftOutAndSaidOnce) {
  FreshDataStore("customdamaged");
  std::vector<uint8_t> b(3 * 106, 0);
  b[0] = 1, b[1] = 3, Put16(b, 2, 28);          // chord type 28, whole
  b[106] = 8, b[107] = 40, Put16(b, 108, 33);   // scale 33 with 40 tones: damaged
  b.resize(b.size() - 50);                      // the third record cut short
  WriteBytes(CustomItemsFilePath(), b);
  TScriptedMessageBoxes boxes;
  auto lib = Library();
  LoadCustomItems(*lib);
  EXPECT_EQ(lib->ChordTypes.Count[27], 3);
  EXPECT_EQ(lib->Scales.Count[32], Library()->Scales.Count[32]);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Caption.contains(QString::fromStdString(CustomItemsFilePath())));
  // The two records lost, each on its own line.
  const QString said = boxes.Shown[0].Message;
  EXPECT_TRUE(said.contains("\r\nscale 33: more tones than an item holds\r\n")) << said.toStdString();
  EXPECT_TRUE(said.contains("\r\nAn item cut short at the end of the file")) << said.toStdString();
  LoadCustomItems(*lib);
  EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST(DataAxsClass, DeletedCustomScaleIsOverwrittenWithCountZero) {
  FreshDataStore("customsave");
  auto lib = Library();
  ASSERT_TRUE(LoadCustomItems(*lib));  // empty file
  lib->Scales.Count[40] = 5;
  lib->Scales.Names[40].Assign("Bright");
  lib->ChordTypes.Count[29] = 3;
  ASSERT_TRUE(SaveCustomItems(*lib));
  // Only the two items changed are written (the built-in progressions were
  // not changed).
  const size_t progressions = 0;
  EXPECT_EQ(ReadBytes(CustomItemsFilePath()).size(), (2 + progressions) * 106);

  auto again = Library();
  ASSERT_TRUE(LoadCustomItems(*again));
  EXPECT_EQ(again->Scales.Count[40], 5);
  EXPECT_EQ(again->Scales.Names[40].Str(), "Bright");
  again->Scales.Count[40] = 0;
  ASSERT_TRUE(SaveCustomItems(*again));
  EXPECT_EQ(ReadBytes(CustomItemsFilePath()).size(), (2 + progressions) * 106);  // overwritten, not appended

  auto third = Library();
  ASSERT_TRUE(LoadCustomItems(*third));
  EXPECT_EQ(third->Scales.Count[40], 0);
  EXPECT_EQ(third->ChordTypes.Count[29], 3);
}

namespace {
// A chord type of three tones named Name.
void SetChordType(TToneDataV5& lib, int item, const std::string& name, int third) {
  lib.ChordTypes.Count[item - 1] = 3;
  lib.ChordTypes.Defs[item - 1][1].Tone = int8_t(60 + third);
  lib.ChordTypes.Names[item - 1].Assign(name);
}

// The last record of chord type Item in the custom-items file, read from
// its bytes (loading would make this program's own view of the file new).
tFileChordV5 StoredChordType(int item) {
  const auto b = ReadBytes(CustomItemsFilePath());
  tFileChordV5 found;
  for (size_t at = 0; at + 106 <= b.size(); at += 106)
    if (b[at] == 1 && (b[at + 2] | b[at + 3] << 8) == item) std::memcpy(&found, b.data() + at, 106);
  return found;
}
}  // namespace

// A running program takes what another saved since it last read or wrote
// the file: an item it has not changed comes as the file holds it now (also
// emptied); one it changed itself stays its own, and its save goes over the
// other's. Its own save is no news to it.
TEST(DataAxsClass, ARunningProgramTakesWhatAnotherSavedSince) {
  FreshDataStore("custom-take");
  TCustomItemStore a, b;
  auto libA = Library(), libB = Library();
  ASSERT_TRUE(b.Load(*libB));
  for (const int item : {28, 29, 30}) SetChordType(*libB, item, "first " + std::to_string(item), 4);
  ASSERT_TRUE(b.Save(*libB));
  ASSERT_TRUE(a.Load(*libA));
  ASSERT_TRUE(b.Load(*libB));
  EXPECT_FALSE(a.TakeChanges(*libA)) << "nothing changed";

  SetChordType(*libA, 29, "A's own 29", 3);  // not saved yet
  SetChordType(*libB, 28, "B's 28", 3);
  SetChordType(*libB, 29, "B's 29", 5);
  libB->ChordTypes.Count[29] = 0;  // 30 deleted
  ASSERT_TRUE(b.Save(*libB));
  EXPECT_TRUE(a.TakeChanges(*libA));
  EXPECT_EQ(libA->ChordTypes.Names[27].Str(), "B's 28");
  EXPECT_EQ(libA->ChordTypes.Defs[27][1].Tone, 63);
  EXPECT_EQ(libA->ChordTypes.Names[28].Str(), "A's own 29");
  EXPECT_EQ(libA->ChordTypes.Count[29], 0);
  EXPECT_FALSE(a.TakeChanges(*libA)) << "taken twice";

  ASSERT_TRUE(a.Save(*libA));
  EXPECT_EQ(StoredChordType(29).Name.Str(), "A's own 29");
  EXPECT_EQ(StoredChordType(28).Name.Str(), "B's 28");
  EXPECT_FALSE(a.TakeChanges(*libA)) << "its own save";
  EXPECT_TRUE(b.TakeChanges(*libB));
  EXPECT_EQ(libB->ChordTypes.Names[28].Str(), "A's own 29");
}

// Two programs with the set-up window open: A loads, B loads, B changes
// item 29 and saves, A changes item 28 and saves. Both changes stay.
TEST(DataAxsClass, ASaveKeepsWhatAnotherProgramSavedSinceItLoaded) {
  FreshDataStore("customtwo");
  {
    auto lib = Library();
    ASSERT_TRUE(LoadCustomItems(*lib));
    SetChordType(*lib, 28, "teacher 28", 4);
    SetChordType(*lib, 29, "teacher 29", 4);
    ASSERT_TRUE(SaveCustomItems(*lib));
  }
  auto a = Library();
  ASSERT_TRUE(LoadCustomItems(*a));
  {
    TCustomItemStore programB;  // the other program's view of the file
    auto lib = Library();
    ASSERT_TRUE(programB.Load(*lib));
    SetChordType(*lib, 29, "B's 29", 3);
    ASSERT_TRUE(programB.Save(*lib));
  }
  SetChordType(*a, 28, "A's 28", 3);
  ASSERT_TRUE(SaveCustomItems(*a));

  EXPECT_EQ(StoredChordType(28).Name.Str(), "A's 28");
  EXPECT_EQ(StoredChordType(29).Name.Str(), "B's 29") << "A's save put back its old copy of B's item";
  EXPECT_EQ(StoredChordType(29).Definition[1].Tone, 63);
  // A later save of A with nothing changed leaves the file alone; A
  // deleting B's item after all is written.
  const auto before = ReadBytes(CustomItemsFilePath());
  ASSERT_TRUE(SaveCustomItems(*a));
  EXPECT_EQ(ReadBytes(CustomItemsFilePath()), before);
  a->ChordTypes.Count[28] = 0;
  ASSERT_TRUE(SaveCustomItems(*a));
  EXPECT_EQ(StoredChordType(29).ToneCount, 0);
  EXPECT_EQ(StoredChordType(28).Name.Str(), "A's 28");
}

// A class file or custom-items file that ends in an incomplete record is
// repaired when read: the incomplete bytes go to "<file>.torn", every whole
// record stays, and the next start finds the file whole (named once).
TEST(DataAxsClass, ACutClassOrCustomItemsFileIsRepairedAndNamedOnce) {
  struct Case {
    const char* name;
    std::string (*path)();
    size_t record;
    std::function<void()> load;
    const char* said;
  };
  const Case cases[] = {
      {"class file", ClassFilePath, 44, [] { LoadClassList(); }, "incomplete last record was left out"},
      {"custom items", CustomItemsFilePath, 106, [] { auto lib = Library(); LoadCustomItems(*lib); },
       "An item cut short at the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDataStore("cut-repaired");
    std::vector<uint8_t> b(2 * c.record + 20, 0);
    if (c.record == 44) {
      b[0] = 3, Put16(b, 40, 7);          // class "abc"... id 7
      b[44] = 2, Put16(b, 44 + 40, 8);    // id 8
    } else {
      b[0] = 1, b[1] = 3, Put16(b, 2, 28);
      b[106] = 8, b[107] = 4, Put16(b, 108, 33);
    }
    for (size_t i = 2 * c.record; i < b.size(); ++i) b[i] = uint8_t(0xA0 + i % 7);
    WriteBytes(c.path(), b);
    TScriptedMessageBoxes boxes;
    c.load();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Message.contains(c.said)) << boxes.Shown[0].Message.toStdString();
    EXPECT_TRUE(boxes.Shown[0].Message.contains(QString::fromStdString(c.path() + ".torn")));
    EXPECT_EQ(ReadBytes(c.path()), std::vector<uint8_t>(b.begin(), b.begin() + long(2 * c.record)));
    EXPECT_EQ(ReadBytes(c.path() + ".torn"), std::vector<uint8_t>(b.begin() + long(2 * c.record), b.end()));
    // The next start (a new run) says nothing more.
    RenewDataModule();
    hmtest::ForgetLoadedDataLists();
    c.load();
    EXPECT_EQ(boxes.Shown.size(), 1u);
  }
  // Both whole records are still read.
  auto lib = Library();
  LoadCustomItems(*lib);
  EXPECT_EQ(lib->ChordTypes.Count[27], 3);
  EXPECT_EQ(lib->Scales.Count[32], 4);
}

// Each item a damaged custom-items file lost is named on a line of its own
// (kind, number, name where the record still holds it), and nothing is
// counted twice: a record with too many tones and a cut last record are
// two lines, not a count of damaged records beside them.
TEST(DataAxsClass, ADamagedCustomItemsFileNamesEachItemItLost) {
  FreshDataStore("damaged-named");
  std::vector<uint8_t> b(3 * 106 + 30, 0);
  b[0] = 1, b[1] = 3, Put16(b, 2, 28);  // chord type 28, whole
  b[106] = 1, b[107] = 13, Put16(b, 108, 30);  // chord type 30: 13 tones of 12
  b[106 + 54] = 4;
  std::memcpy(&b[106 + 55], "Mine", 4);
  b[212] = 8, b[213] = 7, Put16(b, 214, 33);  // scale 33, whole
  b[318] = 8, b[319] = 5, Put16(b, 320, 40);  // scale 40, cut after 30 bytes
  WriteBytes(CustomItemsFilePath(), b);
  TScriptedMessageBoxes boxes;
  auto lib = Library();
  LoadCustomItems(*lib);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  const QStringList lines = boxes.Shown[0].Message.split("\r\n");
  ASSERT_GE(lines.size(), 3) << boxes.Shown[0].Message.toStdString();
  EXPECT_EQ(lines[0], "These items were left out; every whole item is kept:");
  EXPECT_EQ(lines[1], "chord type 30 \u201CMine\u201D: more tones than an item holds");
  EXPECT_EQ(lines[2], "scale 40: cut short at the end of the file");
  EXPECT_FALSE(boxes.Shown[0].Message.contains("Damaged records"));
  EXPECT_EQ(lib->ChordTypes.Count[27], 3);
  EXPECT_EQ(lib->ChordTypes.Count[29], 0);
  EXPECT_EQ(lib->Scales.Count[32], 7);
}

// Two programs make a new chord type at the same free number: the later
// save moves its item to a place free in the file and in its library, and
// tells where; with no place free it saves nothing of it and says so.
TEST(DataAxsClass, ANewItemWhoseNumberAnotherProgramTookMovesOrIsRefused) {
  struct Case {
    const char* name;
    int heldByA;  // chord types A holds already from 28 on (besides the new one)
    int movedTo;  // 0: refused
  };
  for (const Case& c : {Case{"a place free", 0, 29}, Case{"none free", 120 - 28, 0}}) {
    SCOPED_TRACE(c.name);
    FreshDataStore("custom-new-twice");
    TCustomItemStore a, b;
    auto libA = Library(), libB = Library();
    ASSERT_TRUE(a.Load(*libA));
    ASSERT_TRUE(b.Load(*libB));
    for (int i = 0; i < c.heldByA; ++i) SetChordType(*libA, 29 + i, "A's " + std::to_string(29 + i), 4);
    if (c.heldByA) {
      ASSERT_TRUE(a.Save(*libA));
    }
    SetChordType(*libB, 28, "B's new", 3);
    ASSERT_TRUE(b.Save(*libB));
    SetChordType(*libA, 28, "A's new", 4);
    TScriptedMessageBoxes boxes;
    std::vector<tMovedCustomItem> moved;
    EXPECT_EQ(a.Save(*libA, &moved), c.movedTo != 0);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].Part, lpChordTypes);
    EXPECT_EQ(moved[0].From, 28);
    EXPECT_EQ(moved[0].To, c.movedTo);
    EXPECT_EQ(libA->ChordTypes.Names[27].Str(), "B's new") << "A holds B's item under 28 now";
    EXPECT_EQ(StoredChordType(28).Name.Str(), "B's new");
    if (c.movedTo) {
      EXPECT_TRUE(boxes.Shown.empty());
      EXPECT_EQ(libA->ChordTypes.Names[c.movedTo - 1].Str(), "A's new");
      EXPECT_EQ(StoredChordType(c.movedTo).Name.Str(), "A's new");
    } else {
      ASSERT_EQ(boxes.Shown.size(), 1u);
      EXPECT_EQ(boxes.Shown[0].Caption, "A new custom item could not be saved");
      EXPECT_TRUE(boxes.Shown[0].Message.contains("A's new"));
    }
  }
}
