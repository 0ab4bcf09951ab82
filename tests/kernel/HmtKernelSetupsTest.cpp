// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up files in the kernel: the question before a changed set-up is lost,
// loading (with the results question), saving, and the exercises taking the
// new set-up.
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "KernelTestSupport.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataModule.h"
#include "data/MacPlatform.h"
#include "kernel/LanguageBinding.h"

using namespace kerneltest;

namespace {

class KernelSetups : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    CreateObjects();
    DocumentsFolder = hmtest::FreshDir(QString("docs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name())
                          .toStdString() + "/";
    CurrentUser = std::make_shared<TUserInfo>();
    CurrentUser->User = DefaultUserRecord();
  }
  // A set-up file whose chord exercise asks a different number of items.
  std::string WriteSetup(const std::string& name, uint8_t marker) {
    tExerciseSetupV5 s = DefaultExerciseSetup();
    s.Ex1.Items[0] = marker;
    const std::string path = DocumentsFolder + name;
    EXPECT_TRUE(SaveExerciseFile(path, s, false));
    return path;
  }
};

TEST_F(KernelSetups, RecordsDifferInAnyOneByte) {
  const tExerciseSetupV5 a = DefaultExerciseSetup();
  EXPECT_FALSE(tHmtKernel::SetupsDiffer(a, a));
  for (size_t offset : {size_t(0), size_t(700), sizeof(a) - 1}) {
    tExerciseSetupV5 b = a;
    reinterpret_cast<uint8_t*>(&b)[offset] ^= 1;
    EXPECT_TRUE(tHmtKernel::SetupsDiffer(a, b)) << offset;
  }
}

TEST_F(KernelSetups, UnchangedSetupIsReplacedWithoutAQuestion) {
  const std::string file = WriteSetup("Mine.hmt", 0);
  EXPECT_TRUE(kernel->LoadExerciseSetup(file, false));
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(kernel->SetupFileName, file);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], 0);
  EXPECT_EQ(windows.MainCaption, "Harmonaut Studio - Mine.hmt");
  EXPECT_EQ(CurrentUser->User.NamedSetup, 1);
  EXPECT_FALSE(kernel->SetupModified);
  EXPECT_TRUE(kernel->SetupReloaded);
}

TEST_F(KernelSetups, ChangedCustomSetupIsSavedToTheAutosaveFileWithoutAQuestion) {
  for (std::string name : {"", "  ", "/elsewhere/CustomAutosave.hmt"}) {
    SCOPED_TRACE(name);
    const std::string expected = name.find("Custom") == std::string::npos ? kernel->AutosaveFileName() : name;
    QFile::remove(QString::fromStdString(kernel->AutosaveFileName()));
    if (!name.empty() && name[0] == '/') {
      // A stored autosave name in a folder that isn't there any more.
      kernel->SetupFileName = DocumentsFolder + "CustomAutosave.hmt";
    } else {
      kernel->SetupFileName = name;
    }
    kernel->SetupModified = true;
    kernel->ExerciseSetup.Ex1.Items[0] = 0;
    EXPECT_TRUE(kernel->AskSaveChangedSetup());
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_FALSE(kernel->SetupModified);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(kernel->AutosaveFileName())));
    tExerciseSetupV5 back{};
    ASSERT_TRUE(LoadExerciseFile(kernel->AutosaveFileName(), back, true));
    EXPECT_FALSE(tHmtKernel::SetupsDiffer(back, kernel->ExerciseSetup));
    EXPECT_EQ(CurrentUser->User.NamedSetup, 0);
  }
}

TEST_F(KernelSetups, CustomSetupThatCannotBeSavedAsksInstead) {
  // The documents folder is a file: nothing can be written below it.
  const std::string blocker = DocumentsFolder + "blocked";
  QFile f(QString::fromStdString(blocker));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  DocumentsFolder = blocker + "/";
  struct Case {
    int answer;
    bool result;
    bool modifiedAfter;
  } cases[] = {{IDCANCEL, false, true}, {IDNO, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    kernel->SetupFileName.clear();
    kernel->SetupModified = true;
    boxes.Shown.clear();
    boxes.Script({IDOK, c.answer});
    EXPECT_EQ(kernel->AskSaveChangedSetup(), c.result);
    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Error saving Exercise setup");
    EXPECT_EQ(boxes.Shown[1].Flags, uint32_t(MB_YESNOCANCEL_QUESTION));
    EXPECT_EQ(kernel->SetupModified, c.modifiedAfter);
  }
}

TEST_F(KernelSetups, ChangedNamedSetupAsks) {
  const std::string file = WriteSetup("Named.hmt", 1);
  struct Case {
    int answer;
    bool result;
    bool modifiedAfter;
  } cases[] = {{IDNO, true, false}, {IDCANCEL, false, true}, {IDYES, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    kernel->SetupFileName = file;
    kernel->SetupModified = true;
    windows.Executed.clear();
    boxes.Script({c.answer});
    EXPECT_EQ(kernel->AskSaveChangedSetup(), c.result);
    EXPECT_EQ(kernel->SetupModified, c.modifiedAfter);
  }
  // Yes runs the save command; while it has not saved, the set-up is not given up.
  EXPECT_EQ(windows.Executed, (std::vector<tControlId>{tControlId::Action_SaveExSetup}));
}

TEST_F(KernelSetups, LoadingOffersToStoreResultsAndThenResetsEveryExercise) {
  const std::string file = WriteSetup("Next.hmt", 1);
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    for (int n = 1; n <= 12; ++n) Fake(n).Resets = 0;
    Fake(3).Answer(5, 4);
    Fake(4).Answer(2, 1);
    boxes.Shown.clear();
    boxes.Script({answer});
    EXPECT_TRUE(kernel->LoadExerciseSetup(file, false));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNO_QUESTION));
    for (int n = 1; n <= 12; ++n) {
      EXPECT_EQ(Fake(n).Resets, 1) << n;
      EXPECT_EQ(Fake(n).Questions, 0) << n;
    }
    EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], 1);
  }
  // Only the Yes stored, and only the exercise with five answers.
  ResultList.reset();
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.ExerciseId, 3);
}

TEST_F(KernelSetups, FailedStoreWhileLoadingKeepsTheResultsAndTheSetup) {
  const std::string file = WriteSetup("Next.hmt", 1);
  Fake(2).Answer(6, 6);
  SetDataWriteFault([](const std::string& path, size_t n) -> size_t {
    return path.find("Results/Res") != std::string::npos ? 0 : n;
  });
  boxes.Script({IDYES});
  EXPECT_FALSE(kernel->LoadExerciseSetup(file, false));
  EXPECT_EQ(Fake(2).Questions, 6);
  EXPECT_EQ(Fake(2).Resets, 0);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], DefaultExerciseSetup().Ex1.Items[0]);
  EXPECT_TRUE(kernel->SetupFileName.empty());
}

TEST_F(KernelSetups, FailedLoads) {
  const std::string missing = DocumentsFolder + "Gone.hmt";
  const std::string loaded = WriteSetup("Here.hmt", 1);
  ASSERT_TRUE(kernel->LoadExerciseSetup(loaded, true));
  Fake(5).Answer(3, 2);
  boxes.Shown.clear();

  // Asked for by the user: the missing file is reported, nothing changes.
  EXPECT_FALSE(kernel->LoadExerciseSetup(missing, false));
  EXPECT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(kernel->SetupFileName, loaded);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], 1);
  EXPECT_EQ(Fake(5).Questions, 3);
  EXPECT_EQ(CurrentUser->User.NamedSetup, 1);

  // Silent: the built-in set-up as the custom one, without a message.
  boxes.Shown.clear();
  EXPECT_FALSE(kernel->LoadExerciseSetup(missing, true));
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(kernel->SetupFileName, " ");
  EXPECT_FALSE(tHmtKernel::SetupsDiffer(kernel->ExerciseSetup, DefaultExerciseSetup()));
  EXPECT_EQ(windows.MainCaption, "Harmonaut Studio - Customized");
  EXPECT_EQ(CurrentUser->User.NamedSetup, 0);
  EXPECT_EQ(Fake(5).Questions, 0);
}

// A silent load that falls back to the built-in set-up (the file there but
// damaged) starts every exercise again: practices of five answers and more
// are offered for storing first, as when a set-up is loaded.
TEST_F(KernelSetups, SilentFallbackOffersThePracticesBeforeTheyGo) {
  const std::string damaged = DocumentsFolder + "CustomAutosave.hmt";
  {
    QFile f(QString::fromStdString(damaged));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'x'));
  }
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    Fake(3).Answer(6, 2);
    Fake(4).Answer(2, 1);
    boxes.Shown.clear();
    boxes.Script({answer});
    EXPECT_FALSE(kernel->LoadExerciseSetup(damaged, true));
    ASSERT_GE(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNO_QUESTION));
    EXPECT_EQ(Fake(3).Questions, 0);
    EXPECT_EQ(Fake(4).Questions, 0);
    EXPECT_EQ(kernel->SetupFileName, " ");
  }
  ResultList.reset();
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.ExerciseId, 3);
  EXPECT_EQ(ResultList->front().Object->Head.Counts[0].Asked, 6);
}

// The last set-up taken at start (silently) that is there but damaged is
// named once, and the built-in set-up is in use; the file is not touched.
TEST_F(KernelSetups, DamagedSetupAtStartIsNamedOnceAndLeftAsItIs) {
  std::vector<uint8_t> whole(sizeof(tExerciseSetupV5));
  const tExerciseSetupV5 setup = DefaultExerciseSetup();
  std::memcpy(whole.data(), &setup, whole.size());
  struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } const cases[] = {
      {"Cut.hmt", std::vector<uint8_t>(whole.begin(), whole.begin() + 900)},
      {"Empty.hmt", {}},
      {"Other.hmt", std::vector<uint8_t>(400, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = DocumentsFolder + c.Name;
    {
      QFile f(QString::fromStdString(path));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(reinterpret_cast<const char*>(c.Bytes.data()), qint64(c.Bytes.size()));
    }
    kernel->ExerciseSetup.Ex1.Items[0] = 7;
    boxes.Shown.clear();
    EXPECT_FALSE(kernel->LoadExerciseSetup(path, true));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Caption.contains(QString::fromStdString(path)));
    EXPECT_FALSE(tHmtKernel::SetupsDiffer(kernel->ExerciseSetup, DefaultExerciseSetup()));
    EXPECT_FALSE(kernel->LoadExerciseSetup(path, true));
    EXPECT_EQ(boxes.Shown.size(), 1u) << "said once per run";
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), qint64(c.Bytes.size()));
  }
}

TEST_F(KernelSetups, Saving) {
  // Version 4: the tip after a successful save, none after a failed one.
  const std::string file = DocumentsFolder + "Old.hmt";
  kernel->SetupModified = true;
  kernel->RightSetupFiles = true;
  windows.SetEnabled(tControlId::Action_SaveExSetup, true);
  EXPECT_TRUE(kernel->SaveExerciseSetup(file, true));
  EXPECT_EQ(windows.Tips, std::vector<int>{1});
  EXPECT_EQ(kernel->SetupFileName, file);
  EXPECT_FALSE(kernel->SetupModified);
  EXPECT_FALSE(windows.Enabled(tControlId::Action_SaveExSetup));
  EXPECT_EQ(windows.MainCaption, "Harmonaut Studio - Old.hmt");

  kernel->SetupModified = true;
  EXPECT_FALSE(kernel->SaveExerciseSetup(DocumentsFolder + "no/such/folder/New.hmt", true));
  EXPECT_EQ(windows.Tips, std::vector<int>{1});
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error saving Exercise setup");
  EXPECT_EQ(kernel->SetupFileName, file);
  EXPECT_TRUE(kernel->SetupModified);
}

TEST_F(KernelSetups, ClosingSavesTheChangedCustomSetupAndStopsOnCancel) {
  ASSERT_TRUE(kernel->InitKernel());
  kernel->SetupModified = true;
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(kernel->AutosaveFileName())));
  EXPECT_TRUE(CurrentUser->User.LastSetupFile.Str().empty());

  kernel->SetupFileName = WriteSetup("Named.hmt", 1);
  kernel->SetupModified = true;
  boxes.Script({IDCANCEL});
  EXPECT_FALSE(kernel->CloseQuery());
}

}  // namespace

// A set-up keeps only item numbers; opened where the custom items it names
// are missing, it says which and keeps naming them.
class KernelSetupsCustomItems : public KernelSetups {
 protected:
  static tExerciseSetupV5 SetupWithCustomItems() {
    tExerciseSetupV5 s = DefaultExerciseSetup();
    s.Ex1.Items[27] = 1;   // chord type 28, the first custom one
    s.Ex8.Items[32] = 1;   // scale 33
    s.Ex10.Items[35] = 1;  // progression 36
    s.Ex10.Items[34] = 1;  // progression 35 is in every library
    s.Ex9.ScaleNo = 33;    // the melody's scale: scale 34
    return s;
  }
};

TEST_F(KernelSetupsCustomItems, FindsTheCustomItemsTheLibraryLacks) {
  const TToneDataV5& lib = DefaultItemLibrary();
  EXPECT_TRUE(tHmtKernel::MissingCustomItems(DefaultExerciseSetup(), lib).empty());
  const std::vector<std::pair<int, int>> expected{{1, 28}, {8, 33}, {9, 34}, {10, 36}};
  EXPECT_EQ(tHmtKernel::MissingCustomItems(SetupWithCustomItems(), lib), expected);

  // Where the items exist nothing is missing; a melody over a progression
  // needs no scale.
  TToneDataV5 own = lib;
  own.ChordTypes.Count[27] = 4;
  own.Scales.Count[32] = 7;
  own.Scales.Count[33] = 7;
  own.Progressions.Count[35] = 3;
  EXPECT_TRUE(tHmtKernel::MissingCustomItems(SetupWithCustomItems(), own).empty());
  tExerciseSetupV5 s = DefaultExerciseSetup();
  s.Ex9.ScaleNo = 52;
  EXPECT_TRUE(tHmtKernel::MissingCustomItems(s, lib).empty());
}

TEST_F(KernelSetupsCustomItems, LoadingSaysOnceWhichWereLeftOutAndKeepsThem) {
  kernel->ToneData = DefaultItemLibrary();
  const std::string file = DocumentsFolder + "Class.hmt";
  ASSERT_TRUE(SaveExerciseFile(file, SetupWithCustomItems(), false));

  EXPECT_TRUE(kernel->LoadExerciseSetup(file, false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  const QString list = boxes.Shown[0].Message;
  EXPECT_EQ(list.count('\n'), 3) << list.toStdString();
  for (const char* item : {"28", "33", "34", "36"}) EXPECT_TRUE(list.contains(item)) << item;
  EXPECT_FALSE(list.contains("35"));
  // The references stay, so the set-up saved again still asks them where
  // they exist.
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[27], 1);
  EXPECT_EQ(kernel->ExerciseSetup.Ex9.ScaleNo, 33);

  // A set-up chosen in the start dialog is loaded silently when its
  // exercise begins: that load tells too.
  boxes.Shown.clear();
  kernel->SetupFileName.clear();
  EXPECT_TRUE(kernel->LoadExerciseSetup(file, true));
  EXPECT_EQ(boxes.Shown.size(), 1u);
  // Where the items exist this computer's are asked: the set-up came
  // without its own (no items file beside it), which is said once.
  boxes.Shown.clear();
  kernel->ToneData.ChordTypes.Count[27] = 4;
  kernel->ToneData.Scales.Count[32] = 7;
  kernel->ToneData.Scales.Count[33] = 7;
  kernel->ToneData.Progressions.Count[35] = 3;
  EXPECT_TRUE(kernel->LoadExerciseSetup(file, false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "This set-up came without its own custom items");
  for (const char* item : {"28", "33", "34", "36"})
    EXPECT_TRUE(boxes.Shown[0].Message.contains(item)) << item << ": " << boxes.Shown[0].Message.toStdString();
  boxes.Shown.clear();
  EXPECT_TRUE(kernel->LoadExerciseSetup(file, false));
  EXPECT_TRUE(boxes.Shown.empty());
}

// A set-up without its items file says so when the user opens it (the
// open command, or the start dialog's choice loaded as its exercise
// begins), not at every later start that reloads it silently.
TEST_F(KernelSetupsCustomItems, NoItemsFileIsSaidWhenTheUserOpensTheSetUpOnly) {
  kernel->ToneData = DefaultItemLibrary();
  kernel->ToneData.ChordTypes.Count[27] = 4;
  kernel->ToneData.Scales.Count[32] = 7;
  kernel->ToneData.Scales.Count[33] = 7;
  kernel->ToneData.Progressions.Count[35] = 3;
  const std::string file = DocumentsFolder + "Chosen.hmt";
  ASSERT_TRUE(SaveExerciseFile(file, SetupWithCustomItems(), false));
  struct Step {
    const char* what;
    bool silent, chosen, said;
  } steps[] = {{"reloaded at a start", true, false, false},
               {"chosen on the start dialog", true, true, true},
               {"reloaded at a later start", true, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    DataModule().DamagedFilesNamed.clear();  // a new run: what was said once may be said again
    boxes.Shown.clear();
    kernel->SetupFileName.clear();
    if (s.chosen) kernel->SetupChosenToOpen = file;
    EXPECT_TRUE(kernel->LoadExerciseSetup(file, s.silent));
    EXPECT_EQ(boxes.Shown.size(), s.said ? 1u : 0u);
    if (!boxes.Shown.empty()) {
      EXPECT_EQ(boxes.Shown[0].Caption, "This set-up came without its own custom items");
    }
  }
}

// A set-up's custom items travel with it: opened on another computer whose
// items of the same numbers differ, the set-up asks the teacher's items,
// brought in where this library has no such item, and says so.
namespace {
// The data folders and the delivered English texts.
void StoreAndTexts() {
  EnsureDataFiles();
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(QString::fromStdString(LanguageFolder) + "English.lan", kLanguageStartup));
}

// A chord type on C; a black key is spelled as a sharp, as the editor may.
void Chord(TToneDataV5& lib, int item, const char* name, int third, int fifth) {
  lib.ChordTypes.Count[item - 1] = 3;
  lib.ChordTypes.Defs[item - 1] = tBasicChord{};
  const int tones[3] = {0, third, fifth};
  for (int t = 0; t < 3; ++t) {
    tBasicNote& n = lib.ChordTypes.Defs[item - 1][size_t(t)];
    n.Tone = int8_t(60 + tones[t]);
    const int pc = tones[t] % 12;
    n.Spelling = int8_t(pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10 ? -1 : 0);
  }
  lib.ChordTypes.Names[item - 1].Assign(name);
}
}  // namespace

TEST_F(KernelSetupsCustomItems, TheTeachersItemsAreAskedOnAnotherComputerAndTheStudentsAreNot) {
  StoreAndTexts();
  // The teacher's computer: chord types 28 and 29 and scale 33 of its own.
  kernel->ToneData = DefaultItemLibrary();
  Chord(kernel->ToneData, 28, "Teacher's 28", 4, 8);
  Chord(kernel->ToneData, 29, "Teacher's 29", 3, 6);
  kernel->ToneData.Scales.Count[32] = 3;
  for (int t = 0; t < 3; ++t) kernel->ToneData.Scales.Defs[32][size_t(t)].Tone = int8_t(60 + 2 * t);
  kernel->ToneData.Scales.Names[32].Assign("Teacher's scale");
  kernel->ExerciseSetup = DefaultExerciseSetup();
  kernel->ExerciseSetup.Ex1.Items[27] = kernel->ExerciseSetup.Ex1.Items[28] = 1;
  kernel->ExerciseSetup.Ex8.Items[32] = 1;
  const std::string file = DocumentsFolder + "Lesson.hmt";
  ASSERT_TRUE(kernel->SaveExerciseSetup(file, false));
  // The set-up file is the plain record; the items lie beside it.
  EXPECT_EQ(QFileInfo(QString::fromStdString(file)).size(), kSetupV5Size);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file + ".items")));

  // A student's computer: its own chord type 28, no 29, the same scale 33
  // under another name, a custom store it may write.
  kernel->ToneData = DefaultItemLibrary();
  Chord(kernel->ToneData, 28, "Student's 28", 5, 7);
  kernel->ToneData.Scales.Count[32] = 3;
  for (int t = 0; t < 3; ++t) kernel->ToneData.Scales.Defs[32][size_t(t)].Tone = int8_t(60 + 2 * t);
  kernel->ToneData.Scales.Names[32].Assign("Whole step");
  kernel->RightCustomItems = true;
  boxes.Shown.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));

  // 29 comes in at its own number; the teacher's 28 at the first free place
  // (30); the student's 28 is not asked; scale 33 is the same and stays.
  const auto& lib = kernel->ToneData;
  EXPECT_EQ(lib.ChordTypes.Names[28].Str(), "Teacher's 29");
  EXPECT_EQ(lib.ChordTypes.Names[29].Str(), "Teacher's 28");
  EXPECT_EQ(lib.ChordTypes.Defs[29][2].Tone, 68);
  EXPECT_EQ(lib.ChordTypes.Names[27].Str(), "Student's 28");
  const auto& ex1 = kernel->ExerciseSetup.Ex1.Items;
  EXPECT_EQ(ex1[27], 0) << "the student's own chord 28 is asked for the teacher's";
  EXPECT_EQ(ex1[28], 1);
  EXPECT_EQ(ex1[29], 1);
  EXPECT_EQ(kernel->ExerciseSetup.Ex8.Items[32], 1);
  ASSERT_EQ(boxes.Shown.size(), 1u) << boxes.Shown.back().Caption.toStdString();
  const QString said = boxes.Shown[0].Message;
  EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
  EXPECT_TRUE(said.contains("28")) << said.toStdString();
  EXPECT_TRUE(said.contains("Teacher's 28")) << said.toStdString();
  EXPECT_TRUE(said.contains("as item 30")) << said.toStdString();
  EXPECT_TRUE(said.contains("Teacher's 29")) << said.toStdString();
  EXPECT_LT(said.indexOf("28"), said.indexOf("29")) << "listed by item number";
  // The items brought in are kept in this computer's custom items.
  auto stored = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  ASSERT_TRUE(LoadCustomItems(*stored));
  EXPECT_EQ(stored->ChordTypes.Names[29].Str(), "Teacher's 28");
  EXPECT_EQ(stored->ChordTypes.Names[28].Str(), "Teacher's 29");

  // Opened again: the items are there now, nothing more is said.
  boxes.Shown.clear();
  kernel->SetupFileName.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[29], 1);
}

TEST_F(KernelSetupsCustomItems, AnItemWithoutAFreePlaceIsLeftOutAndNamed) {
  StoreAndTexts();
  kernel->ToneData = DefaultItemLibrary();
  Chord(kernel->ToneData, 28, "Teacher's 28", 4, 6);
  kernel->ExerciseSetup = DefaultExerciseSetup();
  kernel->ExerciseSetup.Ex1.Items[27] = 1;
  const std::string file = DocumentsFolder + "Full.hmt";
  ASSERT_TRUE(kernel->SaveExerciseSetup(file, false));

  // Every custom chord type of this computer is taken by another chord
  // (none with a fifth of 6 semitones).
  kernel->ToneData = DefaultItemLibrary();
  for (int i = 28; i <= 120; ++i) Chord(kernel->ToneData, i, "mine", 1 + i % 5, 7 + i % 3);
  const TToneDataV5 before = kernel->ToneData;
  boxes.Shown.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
  EXPECT_EQ(std::memcmp(&before, &kernel->ToneData, sizeof before), 0);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[27], 0);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains("Teacher's 28"));
  EXPECT_TRUE(boxes.Shown[0].Message.contains("left out"));

  // Items of a set-up file saved again elsewhere without them are not
  // used: this computer's item of that number is, which is said.
  tExerciseSetupV5 again = DefaultExerciseSetup();
  again.Ex1.Items[27] = 1;
  again.Ex1.Items[0] = 0;
  ASSERT_TRUE(SaveExerciseFile(file, again, false));
  boxes.Shown.clear();
  kernel->SetupFileName.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[27], 1);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "This set-up came without its own custom items");
  EXPECT_TRUE(boxes.Shown[0].Message.contains("item 28 \u201Cmine\u201D")) << boxes.Shown[0].Message.toStdString();
}

namespace {
// The teacher's computer saves a lesson asking chord type 28 (and, when
// Interval is set, custom interval 38) with its items beside it.
std::string SaveTeachersLesson(tHmtKernel& kernel, bool interval = false) {
  kernel.ToneData = DefaultItemLibrary();
  Chord(kernel.ToneData, 28, "Teacher's 28", 4, 8);
  kernel.ExerciseSetup = DefaultExerciseSetup();
  kernel.ExerciseSetup.Ex1.Items[27] = 1;
  if (interval) {
    kernel.ToneData.Intervals.Count[37] = 2;
    kernel.ToneData.Intervals.Defs[37][0].Tone = 60;
    kernel.ToneData.Intervals.Defs[37][1].Tone = 73;
    kernel.ToneData.Intervals.Defs[37][1].Spelling = 1;  // D flat
    kernel.ToneData.Intervals.Names[37].Assign("Teacher's interval");
    kernel.ExerciseSetup.Ex2.Items[37] = 1;
  }
  const std::string file = DocumentsFolder + "Lesson.hmt";
  EXPECT_TRUE(kernel.SaveExerciseSetup(file, false));
  return file;
}
}  // namespace

// A set-up taken back and forth asks the items it brought in before where
// they are now, and is not brought in again; a custom interval (not kept
// with the custom items) is not said to be brought in.
TEST_F(KernelSetupsCustomItems, AnItemHeldUnderAnotherNumberIsAskedThere) {
  StoreAndTexts();
  struct Case {
    const char* name;
    bool ownAt28;  // the student has an item of its own at 28
  };
  for (const Case& c : {Case{"28 empty here", false}, Case{"28 another item here", true}}) {
    SCOPED_TRACE(c.name);
    const std::string file = SaveTeachersLesson(*kernel);
    kernel->ToneData = DefaultItemLibrary();
    if (c.ownAt28) Chord(kernel->ToneData, 28, "Student's 28", 5, 7);
    Chord(kernel->ToneData, 40, "Brought in before", 4, 8);
    kernel->RightCustomItems = true;
    boxes.Shown.clear();
    kernel->SetupFileName.clear();
    ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
    EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[39], 1);
    EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[27], 0);
    EXPECT_EQ(kernel->ToneData.ChordTypes.Count[27], c.ownAt28 ? 3 : 0) << "brought in again";
    EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown[0].Caption.toStdString();
  }

  // The heading says what was done; the interval goes unmentioned.
  const std::string file = SaveTeachersLesson(*kernel, true);
  kernel->ToneData = DefaultItemLibrary();
  boxes.Shown.clear();
  kernel->SetupFileName.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption,
            "This set-up was saved with custom items that this computer's item library did not hold. They were taken "
            "into it as follows:");
  EXPECT_TRUE(boxes.Shown[0].Message.contains("Teacher's 28"));
  EXPECT_FALSE(boxes.Shown[0].Message.contains("interval")) << boxes.Shown[0].Message.toStdString();
}

// Progressions have no names: the boxes that list custom items name a
// progression by its numerals, as its answer button does, not by its number
// alone.
TEST_F(KernelSetupsCustomItems, TheItemsBoxesNameAProgressionByItsNumerals) {
  StoreAndTexts();
  // Progression 36 of two computers: IV V vi on the teacher's (the
  // delivered IV V I, 8, ending deceptively), I vi IV V I on the student's
  // (the delivered 33).
  const auto progression = [](TToneDataV5& lib, int from) {
    lib.Progressions.Count[35] = lib.Progressions.Count[from - 1];
    lib.Progressions.Defs[35] = lib.Progressions.Defs[from - 1];
  };
  kernel->ToneData = DefaultItemLibrary();
  progression(kernel->ToneData, 8);
  kernel->ToneData.Progressions.Defs[35][2].Tone += 9;
  kernel->ToneData.Progressions.Defs[35][2].ChordType = 1;
  kernel->ExerciseSetup = DefaultExerciseSetup();
  kernel->ExerciseSetup.Ex10.Items[35] = 1;
  const std::string file = DocumentsFolder + "Cadences.hmt";
  ASSERT_TRUE(kernel->SaveExerciseSetup(file, false));

  kernel->ToneData = DefaultItemLibrary();
  progression(kernel->ToneData, 33);
  kernel->RightCustomItems = true;
  boxes.Shown.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
  EXPECT_EQ(kernel->ExerciseSetup.Ex10.Items[36], 1) << "the teacher's progression, brought in as 37";
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains("item 36 \u201CIV - V - VI m\u201D was brought in from the set-up as item 37"))
      << boxes.Shown[0].Message.toStdString();

  // The set-up saved again elsewhere without its items asks this
  // computer's 36.
  tExerciseSetupV5 again = DefaultExerciseSetup();
  again.Ex10.Items[35] = 1;
  again.Ex10.Items[0] = 0;
  ASSERT_TRUE(SaveExerciseFile(file, again, false));
  boxes.Shown.clear();
  kernel->SetupFileName.clear();
  ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "This set-up came without its own custom items");
  EXPECT_TRUE(boxes.Shown[0].Message.contains("item 36 \u201CI - VI m - IV - V - I\u201D"))
      << boxes.Shown[0].Message.toStdString();
}

// A damaged items file is named once; nothing of it comes into the library
// or the custom-items file: a changed tone the check value finds, and bad
// records under a check value made to fit them (which proves only that the
// bytes arrived).
TEST_F(KernelSetupsCustomItems, ADamagedItemsFileIsNamedOnceAndNothingOfItIsTaken) {
  StoreAndTexts();
  struct Case {
    const char* name;
    int at;  // in the chord's record
    uint8_t value;
    bool recheck;
  };
  for (const Case& c : {Case{"a changed tone", 6 + 4, 61, false}, Case{"pitch 255", 6 + 8, 255, true},
                        Case{"a 255-byte name", 54, 255, true}, Case{"a black key with no spelling", 6 + 9, 0, true}}) {
    SCOPED_TRACE(c.name);
    const std::string file = SaveTeachersLesson(*kernel);
    QFile items(QString::fromStdString(file + ".items"));
    ASSERT_TRUE(items.open(QIODevice::ReadWrite));
    QByteArray bytes = items.readAll();
    // The teacher's chord type 28 (the progressions the set-up asks come too).
    int chord = 20;
    while (chord + 106 <= bytes.size() && !(bytes[chord] == 1 && bytes[chord + 2] == 28)) chord += 106;
    ASSERT_LE(chord + 106, bytes.size());
    ASSERT_EQ(uint8_t(bytes[chord + 6 + 8]), 68);  // the fifth, G sharp
    bytes[chord + c.at] = char(c.value);
    if (c.recheck) {
      QByteArray covered = bytes.left(16) + bytes.mid(20);
      const uint32_t crc = RecordCrc32(covered.constData(), size_t(covered.size()));
      std::memcpy(bytes.data() + 16, &crc, 4);
    }
    items.seek(0);
    items.write(bytes);
    items.close();

    kernel->ToneData = DefaultItemLibrary();
    kernel->RightCustomItems = true;
    const TToneDataV5 before = kernel->ToneData;
    const auto customBefore = QFileInfo(QString::fromStdString(CustomItemsFilePath())).size();
    DataModule().DamagedFilesNamed.clear();
    boxes.Shown.clear();
    kernel->SetupFileName.clear();
    ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
    EXPECT_EQ(std::memcmp(&before, &kernel->ToneData, sizeof before), 0);
    EXPECT_EQ(QFileInfo(QString::fromStdString(CustomItemsFilePath())).size(), customBefore);
    ASSERT_GE(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Caption.contains(QString::fromStdString(file + ".items")))
        << boxes.Shown[0].Caption.toStdString();
    EXPECT_TRUE(boxes.Shown[0].Caption.contains("damaged"));
    boxes.Shown.clear();
    kernel->SetupFileName.clear();
    ASSERT_TRUE(kernel->LoadExerciseSetup(file, false));
    for (const auto& b : boxes.Shown) EXPECT_FALSE(b.Caption.contains("damaged")) << "named again";
  }
}

// A folder with room for the set-up but not its items: the box after the
// disk's own says which items the set-up went without, and no empty items
// file is left beside it.
TEST_F(KernelSetupsCustomItems, ASetupSavedWithoutItsItemsNamesThem) {
  StoreAndTexts();
  kernel->ToneData = DefaultItemLibrary();
  Chord(kernel->ToneData, 28, "Teacher's 28", 4, 8);
  kernel->ExerciseSetup = DefaultExerciseSetup();
  kernel->ExerciseSetup.Ex1.Items[27] = 1;
  const std::string file = DocumentsFolder + "Full.hmt";
  static int writes;
  writes = 0;
  SetFileFaultHook([](TFileCall call, const std::string& path) {
    return call == TFileCall::Write && path.ends_with(".items") && writes++ == 0 ? TFileFault::Fail : TFileFault::Go;
  });
  boxes.Shown.clear();
  const bool saved = kernel->SaveExerciseSetup(file, false);
  SetFileFaultHook(nullptr);
  EXPECT_TRUE(saved);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file + ".items")));
  ASSERT_FALSE(boxes.Shown.empty());
  const auto& said = boxes.Shown.back();
  EXPECT_TRUE(said.Caption.startsWith("The set-up was saved, but its custom items could not be saved"))
      << said.Caption.toStdString();
  EXPECT_TRUE(said.Message.contains("These custom items were not saved with it:")) << said.Message.toStdString();
  EXPECT_TRUE(said.Message.contains("item 28 \u201CTeacher's 28\u201D")) << said.Message.toStdString();
  EXPECT_TRUE(said.Message.contains(QString::fromStdString(file + ".items")));
}

// A new item whose number another program took meanwhile is saved under a
// free number, and the set-up asks it there; the other program's item is
// this program's under the old number.
TEST_F(KernelSetupsCustomItems, ANewItemWhoseNumberWasTakenMovesAndTheSetupFollows) {
  StoreAndTexts();
  kernel->ToneData = DefaultItemLibrary();
  ASSERT_TRUE(LoadCustomItems(kernel->ToneData));
  // Another program saves its chord type 28.
  {
    auto other = std::make_unique<TToneDataV5>(DefaultItemLibrary());
    TCustomItemStore otherProgram;
    ASSERT_TRUE(otherProgram.Load(*other));
    Chord(*other, 28, "Other's 28", 3, 7);
    ASSERT_TRUE(otherProgram.Save(*other));
  }
  Chord(kernel->ToneData, 28, "Mine", 4, 7);
  kernel->ExerciseSetup = DefaultExerciseSetup();
  kernel->ExerciseSetup.Ex1.Items[27] = 1;
  boxes.Shown.clear();
  ASSERT_TRUE(kernel->SaveLibraryItems());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(kernel->ToneData.ChordTypes.Names[27].Str(), "Other's 28");
  EXPECT_EQ(kernel->ToneData.ChordTypes.Names[28].Str(), "Mine");
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[27], 0);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[28], 1);
  auto stored = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  ASSERT_TRUE(TCustomItemStore().Load(*stored));
  EXPECT_EQ(stored->ChordTypes.Names[27].Str(), "Other's 28");
  EXPECT_EQ(stored->ChordTypes.Names[28].Str(), "Mine");
}

// The program's own load takes a set-up with the items of that same save,
// also while another program saves the set-up again and again with other
// items: every load whose items were taken holds the set-up they were
// saved with. HARMONAUT_PAIR_LOADS sets the number of loads (5,000).
TEST_F(KernelSetupsCustomItems, ALoadNeverTakesTheItemsOfAnotherSave) {
  const char* count = std::getenv("HARMONAUT_PAIR_LOADS");
  const int loads = count && std::atoi(count) > 0 ? std::atoi(count) : 5000;
  const std::string file = DocumentsFolder + "Busy.hmt";
  // Two saves of the set-up: its tempo tells them apart, and so does the
  // name of the chord type 28 each asks.
  std::unique_ptr<TToneDataV5> libraries[2];
  tExerciseSetupV5 setups[2];
  for (int s = 0; s < 2; ++s) {
    libraries[s] = std::make_unique<TToneDataV5>(DefaultItemLibrary());
    Chord(*libraries[s], 28, s == 0 ? "first" : "second", 3 + s, 7);
    setups[s] = DefaultExerciseSetup();
    setups[s].Ex1.Items[27] = 1;
    setups[s].Ex4.Tempo = int16_t(101 + s);
  }
  ASSERT_TRUE(SaveExerciseFileWithItems(file, setups[0], false, libraries[0].get()));
  const pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    for (int i = 1;; ++i) SaveExerciseFileWithItems(file, setups[i % 2], false, libraries[i % 2].get());
  }
  int taken = 0, mispaired = 0;
  for (int n = 0; n < loads; ++n) {
    kernel->ToneData = DefaultItemLibrary();
    kernel->SetupFileName.clear();
    boxes.Shown.clear();
    ASSERT_TRUE(kernel->LoadExerciseSetup(file, true));
    const std::string name = kernel->ToneData.ChordTypes.Names[27].Str();
    if (name.empty()) continue;  // no items taken with this load
    ++taken;
    if (name != (kernel->ExerciseSetup.Ex4.Tempo == 101 ? "first" : "second")) ++mispaired;
  }
  ::kill(saver, SIGKILL);
  ::waitpid(saver, nullptr, 0);
  std::cout << "[set-up pairs] " << loads << " loads, " << taken << " with items, " << mispaired << " mispaired\n";
  EXPECT_EQ(mispaired, 0);
  EXPECT_GT(taken, loads / 2);
}

// A new scale the melody asks, whose number another program took meanwhile,
// moves; the melody follows it as the ticks of the scale exercise do. Past
// scale 50, which the melody cannot name, it no longer asks the other
// program's scale under the old number but the major scale, and says so.
TEST_F(KernelSetupsCustomItems, ANewMelodyScaleWhoseNumberWasTakenIsFollowed) {
  struct Case {
    const char* name;
    int heldUpTo;  // custom scales this program holds from 32 on (besides the new one)
    int movedTo;
    int scaleNo;   // the melody's afterwards
  };
  for (const Case& c : {Case{"a place under 50", 40, 42, 41}, Case{"past 50", 49, 51, 0}}) {
    SCOPED_TRACE(c.name);
    StoreAndTexts();
    RemoveDataFile(CustomItemsFilePath());
    EnsureDataFiles();
    kernel->ToneData = DefaultItemLibrary();
    const auto scale = [](TToneDataV5& lib, int item, const std::string& name) {
      lib.Scales.Count[item - 1] = 3;
      for (int t = 0; t < 3; ++t) lib.Scales.Defs[item - 1][size_t(t)].Tone = int8_t(60 + 2 * t);
      lib.Scales.Names[item - 1].Assign(name);
    };
    for (int i = 32; i <= c.heldUpTo; ++i) scale(kernel->ToneData, i, "Held " + std::to_string(i));
    ASSERT_TRUE(SaveCustomItems(kernel->ToneData));
    ASSERT_TRUE(LoadCustomItems(kernel->ToneData));
    // Made here in the first free place: another program takes it first.
    const int mine = c.heldUpTo + 1;
    {
      auto other = std::make_unique<TToneDataV5>(DefaultItemLibrary());
      TCustomItemStore otherProgram;
      ASSERT_TRUE(otherProgram.Load(*other));
      scale(*other, mine, "Other's");
      other->Scales.Defs[mine - 1][2].Tone = 65;
      ASSERT_TRUE(otherProgram.Save(*other));
    }
    scale(kernel->ToneData, mine, "Mine");
    kernel->ExerciseSetup = DefaultExerciseSetup();
    kernel->ExerciseSetup.Ex8.Items[mine - 1] = 1;
    kernel->ExerciseSetup.Ex9.ScaleNo = uint8_t(mine - 1);
    boxes.Shown.clear();
    ASSERT_TRUE(kernel->SaveLibraryItems());
    EXPECT_EQ(kernel->ToneData.Scales.Names[mine - 1].Str(), "Other's");
    EXPECT_EQ(kernel->ToneData.Scales.Names[c.movedTo - 1].Str(), "Mine");
    EXPECT_EQ(kernel->ExerciseSetup.Ex8.Items[mine - 1], 0);
    EXPECT_EQ(kernel->ExerciseSetup.Ex8.Items[c.movedTo - 1], 1);
    EXPECT_EQ(kernel->ExerciseSetup.Ex9.ScaleNo, c.scaleNo);
    if (c.scaleNo == 0) {
      ASSERT_EQ(boxes.Shown.size(), 1u);
      EXPECT_TRUE(boxes.Shown[0].Caption.contains("item 51")) << boxes.Shown[0].Caption.toStdString();
    } else {
      EXPECT_TRUE(boxes.Shown.empty());
    }
  }
}

// A custom item another program changed while this one runs is taken when
// an exercise is next selected, and the exercise asks it as it is now; an
// item changed here and not yet saved stays this program's own.
TEST_F(KernelSetupsCustomItems, AnItemAnotherProgramChangedIsTakenWhenAnExerciseIsSelected) {
  StoreAndTexts();
  kernel->ToneData = DefaultItemLibrary();
  Chord(kernel->ToneData, 28, "Major third", 4, 7);
  Chord(kernel->ToneData, 29, "Twenty-nine", 4, 7);
  ASSERT_TRUE(kernel->SaveLibraryItems());
  ASSERT_TRUE(LoadCustomItems(kernel->ToneData));
  kernel->ExerciseSetup = DefaultExerciseSetup();
  kernel->ExerciseSetup.Ex1.Items[27] = 1;
  kernel->ApplySetupToExercises(0x0FFF, 0);
  kernel->SelectExercise(ex2IntvID);
  kernel->SelectExercise(ex1ChordID);
  kernel->SelectExercise(ex2IntvID);
  EXPECT_EQ(Fake(ex1ChordID).SettingsLoads, 1) << "nothing changed";

  Chord(kernel->ToneData, 29, "Mine, not saved", 5, 7);
  {
    auto other = std::make_unique<TToneDataV5>(DefaultItemLibrary());
    TCustomItemStore otherProgram;
    ASSERT_TRUE(otherProgram.Load(*other));
    Chord(*other, 28, "Minor third", 3, 7);
    Chord(*other, 29, "Other's 29", 3, 6);
    ASSERT_TRUE(otherProgram.Save(*other));
  }
  kernel->SelectExercise(ex1ChordID);
  EXPECT_EQ(kernel->ToneData.ChordTypes.Names[27].Str(), "Minor third");
  EXPECT_EQ(kernel->ToneData.ChordTypes.Defs[27][1].Tone, 63);
  EXPECT_EQ(kernel->ToneData.ChordTypes.Names[28].Str(), "Mine, not saved");
  EXPECT_EQ(Fake(ex1ChordID).SettingsLoads, 2) << "the exercise asks the old copy";
  // The others that ask items apply their set-up when they are selected.
  EXPECT_EQ(Fake(ex8ScaleID).SettingsLoads, 1);
  kernel->SelectExercise(ex8ScaleID);
  EXPECT_EQ(Fake(ex8ScaleID).SettingsLoads, 2);
  kernel->SelectExercise(ex1ChordID);
  EXPECT_EQ(Fake(ex1ChordID).SettingsLoads, 2);
}
