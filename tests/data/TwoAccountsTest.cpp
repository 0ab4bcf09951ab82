// SPDX-License-Identifier: GPL-3.0-or-later
// Two system accounts on one shared data root, as a school lab where every
// pupil logs in as themselves runs the program: each store is saved in
// turns by the account that made its files and by a second account, and
// every save must go through and stay. Runs as root (the second account is
// uid 65534); skipped otherwise.
//
// HARMONAUT_TWO_ACCOUNT_SAVES sets the saves per account and store (20 by
// default).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>

#include "DataAxsStoreFixture.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_StoreValues.h"
#include "data/SharedRegistry.h"
#include "support/OtherAccount.h"

using namespace hmdata;

// Named: the data tests are built as one unit, where helpers of the same
// name in other files' unnamed namespaces would meet these.
namespace twoaccounts {

int SavesPerAccount() {
  const char* v = std::getenv("HARMONAUT_TWO_ACCOUNT_SAVES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 20;
}

// A data root that both accounts reach, made by the program as a first
// start makes it: its folders 01777, its files 0666.
std::string LabRoot(const char* name) {
  const QString root = hmtest::FreshDir(QString("lab-") + name) + "/shared";
  EXPECT_TRUE(hmtest::OpenForOtherAccount(root));
  qputenv("HARMONAUT_SHARED", root.toLocal8Bit());
  InitDataPaths();
  ClearSharedTreeRoots();
  AddSharedTreeRoot(SharedBaseFolder());
  hmtest::ForgetLoadedDataLists();
  return root.toStdString();
}

TFileResultHeadV5 Result(int user, double date) {
  TFileResultHeadV5 h;
  h.UserId = uint16_t(user);
  h.ExerciseId = 1;
  h.Date = date;
  h.Counts[0] = {3, 4};
  h.Tutor.Assign("Free");
  return h;
}

std::vector<tChordResultNameItem> OneItem() {
  std::vector<tChordResultNameItem> v(1);
  v[0].Correct = 1;
  v[0].Asked = 2;
  v[0].Name.Assign("item");
  return v;
}

std::set<double> StoredDates(int user) {
  std::set<double> dates;
  ResultList.reset();
  if (!LoadResults(user)) return dates;
  for (const auto& e : *ResultList) dates.insert(+e.Object->Head.Date);
  return dates;
}

TFileUserV5 Person(int id) {
  TFileUserV5 u = DefaultUserRecord();
  u.UserId = uint16_t(id);
  u.UserName.Assign("pupil" + std::to_string(id));
  u.FullName.Assign("Pupil " + std::to_string(id));
  return u;
}

tFirstLessonIndexes TutorLayout() {
  tFirstLessonIndexes f{};
  const int16_t first[13] = {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 0; i < 13; ++i) f[size_t(i)] = first[i];
  return f;
}

void UseLabTutor() {
  SetTutorHeaderReader([](const std::string&, std::string& title, tFirstLessonIndexes& first) {
    title = "Lab course";
    first = TutorLayout();
    return true;
  });
}

const std::string kTutor = "$$COMMON$$/Lab.tut";

// The best points of a user's lesson 1 in the lab tutor's high-score file.
int StoredBest(int user) {
  const std::vector<uint8_t> bytes = ReadBytes(HighscoreFileName(kTutor));
  int best = -1;
  for (size_t at = 100; at + 76 <= bytes.size(); at += 76)
    if ((bytes[at] | bytes[at + 1] << 8) == user) best = bytes[at + 72];
  return best;
}

// One store as the lab uses it. Save(i) is the i-th save (from 0) and
// returns whether it was acknowledged; Holds(i) tells whether the files
// hold what save i stored, as a program starting now finds them. A store
// that keeps every save (Cumulative) is checked for all of them at the end;
// any other one for each acknowledged save when the other account starts
// its next save.
struct TLabStore {
  const char* Name;
  std::function<void()> Make;
  std::function<bool(int)> Save;
  std::function<bool(int)> Holds;
  bool Cumulative;
};

std::vector<TLabStore> LabStores() {
  return {
      {"results appended", [] { EnsureDataFiles(); },
       [](int i) { return AppendResult(Result(7, 45000 + i), OneItem()); },
       [](int i) { return StoredDates(7).count(45000 + i) > 0; }, true},
      {"results deleted",
       [] {
         EnsureDataFiles();
         for (int i = 0; i < 2 * SavesPerAccount() + 1; ++i) AppendResult(Result(8, 45000 + i), OneItem());
       },
       [](int i) {
         int deleted = 0;
         return DeleteResultsBefore(8, deleted, 45000 + i + 0.5);
       },
       [](int i) {
         const auto dates = StoredDates(8);
         return !dates.empty() && *dates.begin() == 45000 + i + 1 && dates.count(45000 + 2 * SavesPerAccount()) > 0;
       },
       false},
      {"users and mirror", [] { EnsureDataFiles(); }, [](int i) { return SaveUser(Person(10 + i), true); },
       [](int i) {
         UserList.reset();
         TFileUserV5 u;
         return FindUser(10 + i, std::string(), false, &u) && u.FullName.Str() == "Pupil " + std::to_string(10 + i);
       },
       true},
      {"settings", [] { EnsureDataFiles(); },
       [](int i) {
         ProgramSettingsRec = DefaultSettings();
         ProgramSettingsRec.SetupWindowValue = uint16_t(100 + i);
         return SaveSettings(uint16_t(1 + i % 2));
       },
       [](int i) {
         ProgramSettingsRec = DefaultSettings();
         return LoadSettings(uint16_t(1 + i % 2)) && ProgramSettingsRec.SetupWindowValue == 100 + i;
       },
       false},
      {"common record",
       [] {
         EnsureDataFiles();
         OpenCommonData();
       },
       [](int) {
         OpenCommonData();
         return NewUniqueId(idKindUser) != 0;
       },
       [](int i) {
         FinishInterruptedUpdate(CommonFilePath());
         const auto bytes = ReadBytes(CommonFilePath());
         TFileCommonV5 rec{};
         if (bytes.size() < sizeof rec) return false;
         std::memcpy(&rec, bytes.data(), sizeof rec);
         return rec.NextUserId > i + 1;
       },
       false},
      {"high scores",
       [] {
         EnsureDataFiles();
         UseLabTutor();
         ReadHighscoreHeader(kTutor, TutorLayout());
       },
       [](int i) {
         UseLabTutor();
         TFileUserV5 user = Person(1 + i % 2);
         ReadHighscoreHeader(kTutor, TutorLayout());
         return SaveHighscore(kTutor, user, 1, 1 + i, 1);
       },
       [](int i) { return StoredBest(1 + i % 2) >= 1 + i; }, true},
      {"classes", [] { EnsureDataFiles(); },
       [](int i) {
         tFileClassV5 c;
         c.ClassId = uint16_t(2 + i);
         c.ClassName.Assign("Class " + std::to_string(2 + i));
         return SaveClass(c);
       },
       [](int i) {
         ClassList.reset();
         return ClassName(2 + i) == "Class " + std::to_string(2 + i);
       },
       true},
      // Each save makes a new chord type and changes the first one.
      {"custom items", [] { EnsureDataFiles(); },
       [](int i) {
         auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
         if (!LoadCustomItems(*lib)) return false;
         for (const int item : {28, 29 + i}) {
           lib->ChordTypes.Count[item - 1] = 3;
           lib->ChordTypes.Defs[item - 1][1].Tone = int8_t(60 + i % 12);
           lib->ChordTypes.Names[item - 1].Assign((item == 28 ? "last " : "save ") + std::to_string(i));
         }
         return SaveCustomItems(*lib);
       },
       [](int i) {
         auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
         return LoadCustomItems(*lib) && lib->ChordTypes.Names[28 + i].Str() == "save " + std::to_string(i);
       },
       true},
      // A shared lesson and the custom item it asks.
      {"set-up with its items", [] { EnsureDataFiles(); },
       [](int i) {
         auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
         lib->ChordTypes.Count[27] = 3;
         lib->ChordTypes.Defs[27] = lib->ChordTypes.Defs[0];  // a major triad
         lib->ChordTypes.Names[27].Assign("v" + std::to_string(i));
         tExerciseSetupV5 setup = DefaultExerciseSetup();
         setup.Ex1.Items[27] = 1;
         setup.Ex4.Tempo = int16_t(100 + i);
         bool itemsSaved = false;
         return SaveExerciseFileWithItems("$$COMMON$$/Lab.hmt", setup, false, lib.get(), &itemsSaved) && itemsSaved;
       },
       [](int i) {
         tExerciseSetupV5 setup = DefaultExerciseSetup();
         std::vector<tFileChordV5> items;
         if (!LoadExerciseFile("$$COMMON$$/Lab.hmt", setup, true) || setup.Ex4.Tempo != 100 + i ||
             ReadSetupItems("$$COMMON$$/Lab.hmt", items) != tSetupItemsRead::Taken)
           return false;
         for (const auto& item : items)
           if (item.Kind == 1 && item.Index == 28) return item.Name.Str() == "v" + std::to_string(i);
         return false;
       },
       false},
      {"reg.ini",
       [] {
         CreateSharedRegistry();
         ReadFirstTimeFlag();
       },
       [](int i) {
         if (!CreateSharedRegistry()) return false;
         try {
           SettingsStore->WriteString("Lab", "Save", QString::number(i));
           return true;
         } catch (const std::exception&) {
           return false;
         }
       },
       [](int i) {
         CreateSharedRegistry();
         try {
           return SettingsStore->ReadString("Lab", "Save", QString()) == QString::number(i);
         } catch (const std::exception&) {
           return false;
         }
       },
       false},
  };
}

struct TLabFigures {
  int Saves = 0, Refused = 0, Lost = 0;
  std::string FirstSaid;
};

// Saves the store SavesPerAccount() times by each account in turns,
// starting with Maker, the account that made its files.
TLabFigures RunLabStore(const TLabStore& store, uid_t maker, uid_t other) {
  TLabFigures f;
  LabRoot(store.Name);
  const auto made = hmtest::RunAsAccount(maker, [&] {
    store.Make();
    return 0;
  });
  EXPECT_EQ(made.Code, 0);
  std::vector<bool> acked;
  std::set<int> lost;
  const int n = 2 * SavesPerAccount();
  for (int i = 0; i < n; ++i) {
    const uid_t account = i % 2 == 0 ? maker : other;
    const bool checkPrevious = !store.Cumulative && i > 0 && acked[size_t(i - 1)];
    const auto run = hmtest::RunAsAccount(account, [&] {
      const bool previousLost = checkPrevious && !store.Holds(i - 1);
      return (store.Save(i) ? 0 : 1) | (previousLost ? 2 : 0);
    });
    ++f.Saves;
    acked.push_back(run.Code >= 0 && (run.Code & 1) == 0);
    if (!acked.back()) ++f.Refused;
    if (run.Code >= 0 && (run.Code & 2)) lost.insert(i - 1);
    if (f.FirstSaid.empty() && !run.Said.empty()) f.FirstSaid = run.Said;
  }
  // What stays at the end, as the maker's next start finds it.
  const auto end = hmtest::RunAsAccount(maker, [&] {
    int missing = 0;
    for (int i = 0; i < n && missing < 200; ++i)
      if (acked[size_t(i)] && (store.Cumulative || i == n - 1 || !acked[size_t(i + 1)]) && !store.Holds(i))
        ++missing;
    return missing;
  });
  f.Lost = int(lost.size()) + std::max(end.Code, 0);
  return f;
}

TEST(TwoAccounts, EveryStoreIsSavedByBothAccountsInTurns) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  int saves = 0, refused = 0, lost = 0;
  // The files made by this account (root here), then by the other one.
  for (const bool madeHere : {true, false}) {
    const uid_t maker = madeHere ? hmtest::kSelf : hmtest::kOtherAccount;
    const uid_t other = madeHere ? hmtest::kOtherAccount : hmtest::kSelf;
    for (const TLabStore& store : LabStores()) {
      const TLabFigures f = RunLabStore(store, maker, other);
      std::cout << "[two accounts] " << store.Name << (madeHere ? ", made by the first account: " : ", made by the second account: ")
                << f.Saves << " saves, " << f.Refused << " refused, " << f.Lost << " lost\n";
      EXPECT_EQ(f.Refused, 0) << store.Name << ": " << f.FirstSaid;
      EXPECT_EQ(f.Lost, 0) << store.Name << ": " << f.FirstSaid;
      EXPECT_TRUE(f.FirstSaid.empty()) << store.Name << ": " << f.FirstSaid;
      saves += f.Saves;
      refused += f.Refused;
      lost += f.Lost;
    }
  }
  std::cout << "[two accounts] all: " << saves << " saves, " << refused << " refused, " << lost << " lost\n";
  ::testing::Test::RecordProperty("refused", refused);
  ::testing::Test::RecordProperty("lost", lost);
}

// The program-wide store is every account's from the first start on: a
// second account starting while the first program still runs reads and
// writes it without a word.
TEST(TwoAccounts, TheSettingsStoreIsEveryAccountsFromTheStart) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("reg-first-start");
  const auto first = hmtest::RunAsAccount(hmtest::kSelf, [] {
    if (!CreateSharedRegistry()) return 1;
    return ReadFirstTimeFlag() ? 0 : 2;
  });
  ASSERT_EQ(first.Code, 0) << first.Said;
  struct stat st {};
  ASSERT_EQ(::stat((SettingsStoreFolderPath() + "reg.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  const auto second = hmtest::RunAsAccount(hmtest::kOtherAccount, [] {
    if (!CreateSharedRegistry()) return 1;
    ReadFirstTimeFlag();
    WriteMidiSettings();
    return 0;
  });
  EXPECT_EQ(second.Code, 0);
  EXPECT_EQ(second.Boxes, 0) << second.Said;
}

// A store this account may read but not write (an older program made it
// for its own account only) is said as a failed write, naming the file.
TEST(TwoAccounts, AStoreThatCannotBeWrittenIsSaidAsAFailedWrite) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("reg-read-only");
  const auto first = hmtest::RunAsAccount(hmtest::kSelf, [] {
    if (!CreateSharedRegistry()) return 1;
    SettingsStore->WriteString("Lab", "Kept", "1");
    return ::chmod(SettingsStore->FileName().c_str(), 0644) == 0 ? 0 : 2;
  });
  ASSERT_EQ(first.Code, 0) << first.Said;
  const auto second = hmtest::RunAsAccount(hmtest::kOtherAccount, [] {
    if (!CreateSharedRegistry()) return 1;
    return ReadFirstTimeFlag() ? 0 : 2;
  });
  ASSERT_EQ(second.Boxes, 1) << second.Said;
  EXPECT_EQ(second.Said.rfind("Error writing to registry | ", 0), 0u) << second.Said;
  EXPECT_NE(second.Said.find("reg.ini"), std::string::npos) << second.Said;
}

// The mode of a file another account owns is left alone when every
// account may write it already; where it must change and cannot, the box
// names that file, not the one opened last.
TEST(TwoAccounts, AModeIsSetOnlyWhereItMustChangeAndTheBoxNamesItsFile) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  const std::string root = LabRoot("modes");
  const std::string open = root + "/open.da5", narrow = root + "/narrow.da5";
  for (const auto& [path, mode] : {std::pair{open, 0666}, std::pair{narrow, 0644}}) {
    WriteBytes(path, {1, 2, 3});
    ASSERT_EQ(::chmod(path.c_str(), mode_t(mode)), 0);
  }
  const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, [&] {
    const int32_t f = MacFileOpen(root + "/mine.da5", fmOpenOrCreate);  // another file opened last
    MacFileClose(f);
    return (MacSetFilePermissions(open) ? 0 : 1) | (MacSetFilePermissions(narrow) ? 2 : 0);
  });
  EXPECT_EQ(other.Code, 0);
  ASSERT_EQ(other.Boxes, 1) << other.Said;
  EXPECT_NE(other.Said.find("narrow.da5"), std::string::npos) << other.Said;
  struct stat st {};
  ASSERT_EQ(::stat((root + "/mine.da5").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);  // made for every account, whatever the umask
}

// A user one account made, with results, deleted by the other account:
// nothing of the user is left, and nothing is said but that it went.
TEST(TwoAccounts, AUserMadeByOneAccountIsDeletedWholeByTheOther) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("delete-user");
  ASSERT_EQ(hmtest::RunAsAccount(hmtest::kSelf, [] {
              EnsureDataFiles();
              ProgramSettingsRec = DefaultSettings();
              return SaveUser(Person(7), true) && AppendResult(Result(7, 45000), OneItem()) && SaveSettings(7) ? 0 : 1;
            }).Code,
            0);
  const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, [] {
    LoadUserList();
    return DeleteUser(7) ? 0 : 1;
  });
  EXPECT_EQ(other.Code, 0);
  EXPECT_EQ(other.Boxes, 0) << other.Said;
  const auto after = hmtest::RunAsAccount(hmtest::kSelf, [] {
    UserList.reset();
    return (FindUser(7, std::string(), false) ? 1 : 0) | (StoredDates(7).empty() ? 0 : 2);
  });
  EXPECT_EQ(after.Code, 0);
}

// The high scores of a tutor whose lessons changed are set aside also when
// another account made their file (kept in its place by the sticky folder):
// copied to the aside name, and the file starts again for the new lessons.
TEST(TwoAccounts, HighScoresOfChangedLessonsAreSetAsideWhoeverMadeThem) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("scores-aside");
  ASSERT_EQ(hmtest::RunAsAccount(hmtest::kSelf, [] {
              EnsureDataFiles();
              UseLabTutor();
              ReadHighscoreHeader(kTutor, TutorLayout());
              return SaveHighscore(kTutor, Person(1), 1, 77, 1) ? 0 : 1;
            }).Code,
            0);
  const std::vector<uint8_t> before = ReadBytes(HighscoreFileName(kTutor));
  const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, [] {
    tFirstLessonIndexes changed = TutorLayout();
    changed[12] = 6;
    SetTutorHeaderReader([changed](const std::string&, std::string& title, tFirstLessonIndexes& first) {
      title = "Lab course";
      first = changed;
      return true;
    });
    ReadHighscoreHeader(kTutor, changed);
    return SaveHighscore(kTutor, Person(2), 1, 55, 1) ? 0 : 1;
  });
  EXPECT_EQ(other.Code, 0);
  ASSERT_EQ(other.Boxes, 1) << other.Said;
  EXPECT_NE(other.Said.find(".old"), std::string::npos) << other.Said;
  EXPECT_EQ(ReadBytes(HighscoreFileName(kTutor) + ".old"), before);
  EXPECT_EQ(StoredBest(1), -1);  // the old lessons' points are not read as the new ones'
  EXPECT_EQ(StoredBest(2), 55);
}

// Two accounts starting the program at the same moment on a new data root
// (a lab at the start of a lesson) make its folders and files between them
// without a word, and each can save afterwards.
TEST(TwoAccounts, TwoAccountsStartingAtOnceOnANewDataRootSayNothing) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  const int pairs = 5 * SavesPerAccount() / 2;  // a race: enough pairs to meet it
  int said = 0;
  std::string first;
  for (int pair = 0; pair < pairs; ++pair) {
    LabRoot("at-once");
    const auto start = [] {
      if (!CreateSharedRegistry()) return 1;
      ReadFirstTimeFlag();
      EnsureDataFiles();
      return OpenCommonData() ? 0 : 2;
    };
    const auto save = [] {
      ProgramSettingsRec = DefaultSettings();
      return SaveSettings(uint16_t(::geteuid() == 0 ? 1 : 2)) && SaveUser(Person(::geteuid() == 0 ? 1 : 2), true) ? 0
                                                                                                                   : 1;
    };
    const uid_t one = pair % 2 ? hmtest::kOtherAccount : hmtest::kSelf;
    const uid_t two = pair % 2 ? hmtest::kSelf : hmtest::kOtherAccount;
    const auto [a, b] = hmtest::RunAsAccountsAtOnce(one, start, two, start);
    for (const auto& run : {a, b, hmtest::RunAsAccount(one, save), hmtest::RunAsAccount(two, save)}) {
      EXPECT_EQ(run.Code, 0) << run.Said;
      said += run.Boxes;
      if (first.empty()) first = run.Said;
    }
  }
  std::cout << "[two accounts] " << pairs << " pairs starting at once: " << said << " boxes\n";
  EXPECT_EQ(said, 0) << first;
}

// Settings of user 1 with a mark in a field nothing checks.
int SaveMark(int mark) {
  ProgramSettingsRec = DefaultSettings();
  ProgramSettingsRec.SetupWindowValue = uint16_t(mark);
  return SaveSettings(1) ? 0 : 1;
}
int StoredMark() {
  ProgramSettingsRec = DefaultSettings();
  return LoadSettings(1) ? ProgramSettingsRec.SetupWindowValue : -1;
}

// A save of the first account killed after its journal was down leaves the
// journal: the second account's next save completes or drops it before it
// writes, so it never comes back over that later save.
TEST(TwoAccounts, AJournalLeftByAKilledSaveNeverComesBackOverALaterSave) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  for (const bool common : {false, true}) {
    SCOPED_TRACE(common ? "common record" : "settings");
    LabRoot(common ? "journal-common" : "journal-settings");
    ASSERT_EQ(hmtest::RunAsAccount(hmtest::kSelf, [] {
                EnsureDataFiles();
                const int saved = SaveMark(11);
                OpenCommonData();  // its record stored, past the ids in use
                return saved;
              }).Code,
              0);
    const std::string file = common ? CommonFilePath() : SettingsFilePath();
    // Killed at the write that follows its journal.
    hmtest::RunAsAccount(hmtest::kSelf, [&] {
      SetFileFaultHook([&](TFileCall call, const std::string& path) {
        return call == TFileCall::Write && path == file ? TFileFault::Kill : TFileFault::Go;
      });
      if (common) {
        OpenCommonData();
        NewUniqueId(idKindUser);
        return 0;
      }
      return SaveMark(14);
    });
    ASSERT_TRUE(DataFileExists(file + ".journal"));
    const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, [&] {
      if (common) {
        OpenCommonData();
        NewUniqueId(idKindUser);
        return int(NewUniqueId(idKindUser));  // the last id it handed out
      }
      return SaveMark(12);
    });
    EXPECT_EQ(other.Boxes, 0) << other.Said;
    const auto next = hmtest::RunAsAccount(hmtest::kSelf, [&] {
      if (!common) return StoredMark();
      OpenCommonData();
      return int(NewUniqueId(idKindUser));
    });
    if (common) {
      // The ids the second account handed out are never handed out again.
      EXPECT_GT(other.Code, 0);
      EXPECT_GT(next.Code, other.Code) << next.Said;
    } else {
      EXPECT_EQ(other.Code, 0);
      EXPECT_EQ(next.Code, 12) << next.Said;  // the later save stays
    }
  }
}

// A journal that cannot be taken away after its own write failed (another
// account's, where neither removing nor emptying it goes through) completes
// the change at the next open: that is what is said, not a failure.
TEST(TwoAccounts, AJournalLeftByAFailedSaveIsSaidToCompleteTheChange) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("journal-kept");
  ASSERT_EQ(hmtest::RunAsAccount(hmtest::kSelf, [] {
              EnsureDataFiles();
              if (SaveMark(11) != 0) return 1;
              // An emptied journal of this account's, as a replay by the other account leaves it.
              WriteBytes(SettingsFilePath() + ".journal", {});
              return ::chmod((SettingsFilePath() + ".journal").c_str(), 0666);
            }).Code,
            0);
  const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, [] {
    // The journal's flush fails, and after it every cut of a journal.
    static bool flushFailed = false;
    SetFileFaultHook([](TFileCall call, const std::string& path) {
      const bool journal = path.size() > 8 && path.compare(path.size() - 8, 8, ".journal") == 0;
      if (journal && call == TFileCall::Sync) flushFailed = true;
      return journal && (call == TFileCall::Sync || (call == TFileCall::Truncate && flushFailed)) ? TFileFault::Fail
                                                                                                  : TFileFault::Go;
    });
    return SaveMark(12);
  });
  EXPECT_EQ(other.Code, 1);
  EXPECT_NE(other.Said.find("The change will be completed the next time the file is opened | "), std::string::npos)
      << other.Said;
  EXPECT_EQ(other.Said.find("Could not save"), std::string::npos) << other.Said;
  EXPECT_EQ(hmtest::RunAsAccount(hmtest::kSelf, [] { return StoredMark(); }).Code, 12);
}

// Two pupils' accounts, neither of them root (root passes every permission
// check, which would hide a refusal).
constexpr uid_t kPupil = 2001;

// A store whose file its owner (kPupil) protects: from a second account
// (0644), or from every account and itself (0444). Save(i) is the i-th save
// and returns whether it was acknowledged; Holds(i) whether the file holds
// save i as a program loading it now finds it.
struct TProtectedStore {
  const char* Name;
  std::function<std::string()> File;
  std::function<bool(int)> Save;
  std::function<bool(int)> Holds;
  mode_t Mode;
  uid_t Refused;  // the account whose saves the mode refuses
};

bool SaveLabSetup(int i) {
  auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  lib->ChordTypes.Count[27] = 3;
  lib->ChordTypes.Names[27].Assign("v" + std::to_string(i));
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  setup.Ex1.Items[27] = 1;
  setup.Ex4.Tempo = int16_t(100 + i);
  return SaveExerciseFileWithItems("$$COMMON$$/Lab.hmt", setup, false, lib.get());
}

bool LabSetupHolds(int i) {
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  return LoadExerciseFile("$$COMMON$$/Lab.hmt", setup, true) && setup.Ex4.Tempo == 100 + i;
}

bool SaveLabItem(int i) {
  auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  if (!LoadCustomItems(*lib)) return false;
  lib->ChordTypes.Count[27] = 3;
  lib->ChordTypes.Defs[27][1].Tone = int8_t(60 + i % 12);
  lib->ChordTypes.Names[27].Assign("v" + std::to_string(i));
  return SaveCustomItems(*lib);
}

bool LabItemHolds(int i) {
  auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  return LoadCustomItems(*lib) && lib->ChordTypes.Names[27].Str() == "v" + std::to_string(i);
}

std::vector<TProtectedStore> ProtectedStores() {
  const auto setupFile = [] { return CommonFolderPath() + "Lab.hmt"; };
  const auto resultsFile = [] { return DataFolderPath() + ResultFileNameOf(7); };
  // The owner appends result i; the other account's save deletes every
  // result before it.
  const auto saveResult = [](int i) {
    if (i < 1000) return AppendResult(Result(7, 45000 + i), OneItem());
    int deleted = 0;
    return DeleteResultsBefore(7, deleted, 45000 + (i - 1000) + 0.5);
  };
  const auto resultHolds = [](int i) { return StoredDates(7).count(45000 + i) > 0; };
  return {
      {"another pupil's set-up", setupFile, SaveLabSetup, LabSetupHolds, 0644, hmtest::kOtherAccount},
      {"a set-up its owner made read-only", setupFile, SaveLabSetup, LabSetupHolds, 0444, kPupil},
      {"another pupil's read-only custom items", CustomItemsFilePath, SaveLabItem, LabItemHolds, 0444,
       hmtest::kOtherAccount},
      {"custom items their owner made read-only", CustomItemsFilePath, SaveLabItem, LabItemHolds, 0444, kPupil},
      {"another pupil's results", resultsFile, saveResult, resultHolds, 0644, hmtest::kOtherAccount},
  };
}

// A save that cannot write its file (another account's 0644 file, a file
// made read-only) writes nothing, no journal either, and says that this
// file cannot be written; once the file may be written again, a program
// that opens it finds the last acknowledged save, never the refused one.
// HARMONAUT_REFUSED_ROUNDS sets the rounds over all stores (300).
TEST(TwoAccounts, ARefusedSaveIsNeverAppliedLater) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  const char* count = std::getenv("HARMONAUT_REFUSED_ROUNDS");
  const int rounds = count && std::atoi(count) > 0 ? std::atoi(count) : 300;
  const auto stores = ProtectedStores();
  int played = 0, acknowledged = 0, appliedLater = 0, journals = 0, unnamed = 0;
  std::string firstSaid;
  for (size_t s = 0; s < stores.size(); ++s) {
    const TProtectedStore& store = stores[s];
    LabRoot(store.Name);
    ASSERT_EQ(hmtest::RunAsAccount(kPupil, [] {
                EnsureDataFiles();
                return 0;
              }).Code,
              0);
    const int mine = rounds / int(stores.size()) + (int(s) < rounds % int(stores.size()) ? 1 : 0);
    for (int i = 0; i < mine; ++i, ++played) {
      const std::string file = store.File();
      const auto saved = hmtest::RunAsAccount(kPupil, [&] {
        ::chmod(file.c_str(), 0644);
        const bool ok = store.Save(i);
        return (ok ? 0 : 1) | (::chmod(file.c_str(), store.Mode) == 0 ? 0 : 2);
      });
      ASSERT_EQ(saved.Code, 0) << store.Name << ": " << saved.Said;
      const auto refused = hmtest::RunAsAccount(store.Refused, [&] { return store.Save(1000 + i) ? 1 : 0; });
      acknowledged += refused.Code != 0;
      if (refused.Said.find(file + " ") == std::string::npos && refused.Said.find(file + "\n") == std::string::npos)
        ++unnamed;
      if (refused.Said.find(".journal") != std::string::npos) ++unnamed;
      if (firstSaid.empty()) firstSaid = refused.Said;
      struct stat st {};
      journals += ::stat((file + ".journal").c_str(), &st) == 0 && st.st_size > 0;
      // The file may be written again: the refused account's program and
      // the owner's open it.
      ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
      const auto later = hmtest::RunAsAccount(store.Refused, [&] { return store.Holds(i) ? 0 : 1; });
      const auto owner = hmtest::RunAsAccount(kPupil, [&] { return store.Holds(i) ? 0 : 1; });
      appliedLater += later.Code != 0 || owner.Code != 0;
    }
  }
  std::cout << "[two accounts] " << played << " refused saves: " << acknowledged << " acknowledged, " << journals
            << " journals left, " << appliedLater << " applied later, " << unnamed << " not naming the file\n";
  EXPECT_EQ(acknowledged, 0);
  EXPECT_EQ(journals, 0);
  EXPECT_EQ(appliedLater, 0);
  EXPECT_EQ(unnamed, 0) << firstSaid;
  EXPECT_NE(firstSaid.find("This file cannot be written"), std::string::npos) << firstSaid;
}

// A journal as an earlier version wrote one (magic "HMJ1", offset Int64,
// count LongWord, CRC-32 over offset, count and bytes, the bytes) that puts
// Bytes at Offset of the file.
std::vector<uint8_t> JournalBytes(int64_t offset, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> head(12);
  const uint32_t count = uint32_t(bytes.size());
  std::memcpy(head.data(), &offset, 8);
  std::memcpy(head.data() + 8, &count, 4);
  const uint32_t crc = ChainedRecordCrc32(head.data(), head.size(), bytes.data(), bytes.size());
  std::vector<uint8_t> out{'H', 'M', 'J', '1'};
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(&crc), reinterpret_cast<const uint8_t*>(&crc) + 4);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// A journal is completed only where its writer could have made the update:
// one beside a file its account may not write (left by a refused save of an
// earlier version, or put there by another account) is dropped when the
// file is next opened; one of an account that may write the file completes
// the update.
TEST(TwoAccounts, OnlyAJournalItsWriterCouldHaveMadeIsCompleted) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  struct TCase {
    const char* Name;
    mode_t FileMode;      // the owner's (kPupil's) file
    uid_t JournalWriter;  // whose journal lies beside it
    mode_t JournalMode;
    mode_t ModeAtOpen;    // the file's mode when the owner next opens it
    bool Completed;
  };
  const TCase cases[] = {
      {"another account's beside a 0644 file", 0644, hmtest::kOtherAccount, 0666, 0644, false},
      {"another account's, where the file is read-only", 0444, hmtest::kOtherAccount, 0666, 0444, false},
      {"the owner's beside a file still read-only", 0444, kPupil, 0644, 0444, false},
      {"every account's beside a file every account may write", 0666, hmtest::kOtherAccount, 0666, 0666, true},
      {"the owner's own", 0644, kPupil, 0644, 0644, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LabRoot("journal-trust");
    const std::string file = CommonFolderPath() + "Lesson.da5";
    const std::string journal = file + ".journal";
    ASSERT_EQ(hmtest::RunAsAccount(kPupil, [&] {
                EnsureDataFiles();
                WriteBytes(file, {1, 2, 3, 4, 5, 6});
                return ::chmod(file.c_str(), c.FileMode);
              }).Code,
              0);
    ASSERT_EQ(hmtest::RunAsAccount(c.JournalWriter, [&] {
                WriteBytes(journal, JournalBytes(2, {9, 9}));
                return ::chmod(journal.c_str(), c.JournalMode);
              }).Code,
              0);
    ASSERT_EQ(::chmod(file.c_str(), c.ModeAtOpen), 0);
    const auto opened = hmtest::RunAsAccount(kPupil, [&] {
      TDataFile f;
      return f.OpenForReading(file) ? 0 : 1;
    });
    EXPECT_EQ(opened.Code, 0) << opened.Said;
    EXPECT_EQ(opened.Boxes, 0) << opened.Said;
    const std::vector<uint8_t> completed{1, 2, 9, 9, 5, 6}, untouched{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ReadBytes(file), c.Completed ? completed : untouched);
    struct stat st {};
    EXPECT_FALSE(::stat(journal.c_str(), &st) == 0 && st.st_size > 0) << "the journal stays to be completed later";
  }
}

// A save of a file only its owner may write (0644), killed after its
// journal was down, is completed by the owner's next program: the journal
// it left is one only the owner may have written. Another account's
// program leaves it alone meanwhile.
TEST(TwoAccounts, AKilledSaveOfAFileOnlyItsOwnerMayWriteIsCompletedByTheOwner) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("journal-owner");
  const std::string file = CommonFolderPath() + "Lab.hmt";
  ASSERT_EQ(hmtest::RunAsAccount(kPupil, [&] {
              EnsureDataFiles();
              return SaveLabSetup(1) && ::chmod(file.c_str(), 0644) == 0 ? 0 : 1;
            }).Code,
            0);
  hmtest::RunAsAccount(kPupil, [&] {
    SetFileFaultHook([&](TFileCall call, const std::string& path) {
      return call == TFileCall::Write && path == file ? TFileFault::Kill : TFileFault::Go;
    });
    return SaveLabSetup(2) ? 0 : 1;
  });
  struct stat st {};
  ASSERT_TRUE(::stat((file + ".journal").c_str(), &st) == 0 && st.st_size > 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << "a journal every account may write beside a file only its owner may";
  const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, [&] {
    tExerciseSetupV5 setup = DefaultExerciseSetup();
    LoadExerciseFile("$$COMMON$$/Lab.hmt", setup, true);
    return 0;
  });
  EXPECT_EQ(other.Boxes, 0) << other.Said;
  EXPECT_EQ(hmtest::RunAsAccount(kPupil, [] { return LabSetupHolds(2) ? 0 : 1; }).Code, 0);
}

// Whether Name is a side file's ("….new<digits>…").
bool IsSideFileName(const std::string& name) {
  const auto at = name.rfind(".new");
  return at != std::string::npos && at + 4 < name.size() && std::isdigit(static_cast<unsigned char>(name[at + 4]));
}

// The names in Folder's tree that are side files.
std::vector<std::string> SideFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, error))
    if (IsSideFileName(e.path().filename().string())) found.push_back(e.path().string());
  return found;
}

// The files below Folder (side files aside) whose mode is not 0666, and
// the folders that are not 01777.
std::vector<std::string> NotEveryAccounts(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (IsSideFileName(e.path().filename().string())) continue;
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    const mode_t want = S_ISDIR(st.st_mode) ? 01777 : 0666;
    if ((st.st_mode & 07777) != want) found.push_back(e.path().string() + " " + std::to_string(st.st_mode & 07777));
  }
  return found;
}

// What the program makes while it saves: new files, the settings store,
// records updated in place (their journals), set-ups in the common folder.
int SaveEverything(int round) {
  if (!CreateSharedRegistry()) return 1;
  EnsureDataFiles();
  for (int i = 0;; ++i) {
    const std::string tag = std::to_string(::geteuid()) + "-" + std::to_string(round) + "-" + std::to_string(i);
    MacFileCreateIfMissing(CommonFolderPath() + "made" + tag + ".da5");
    try {
      SettingsStore->WriteString("Lab", "Save", QString::fromStdString(tag));
    } catch (const std::exception&) {
    }
    ProgramSettingsRec = DefaultSettings();
    ProgramSettingsRec.SetupWindowValue = uint16_t(i);
    SaveSettings(1);
    tExerciseSetupV5 setup = DefaultExerciseSetup();
    setup.Ex4.Tempo = int16_t(100 + i % 50);
    SaveExerciseFile("$$COMMON$$/Lab" + std::to_string(i % 3) + ".hmt", setup, false);
  }
}

// Side files never collide between two accounts' programs, even where one
// account's killed program left "<file>.new<pid>" under the pid another
// account's program has now: every file made is every account's (0666).
// Programs of both accounts killed at random moments while saving leave
// side files; the next start of each account removes them, so none
// outlives its program into a second start; and every file made in the
// shared tree is 0666 after every kill. HARMONAUT_SIDE_KILLS sets the
// kills per account (100).
TEST(TwoAccounts, SideFilesNeverCollideAndNoneOutlivesItsProgram) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  const std::string root = LabRoot("side-files");
  ASSERT_EQ(hmtest::RunAsAccount(kPupil, [] { return CreateSharedRegistry() ? 0 : 1; }).Code, 0);
  ASSERT_EQ(hmtest::RunAsAccount(kPupil, [] {
              EnsureDataFiles();
              return 0;
            }).Code,
            0);
  const uid_t accounts[2] = {kPupil, hmtest::kOtherAccount};

  // The other account's stale side file under the very pid each program gets.
  int narrow = 0;
  std::string firstNarrow;
  for (int round = 0; round < 20; ++round) {
    const uid_t self = accounts[round % 2], other = accounts[1 - round % 2];
    const std::string made = CommonFolderPath() + "pid" + std::to_string(round) + ".da5";
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const auto started = hmtest::detail::StartAsAccount(
        self,
        [&](TScriptedMessageBoxes&) {
          ::umask(022);
          TDataFile f;
          return f.OpenForWriting(made, "lab") && f.WriteAt(0, "x", 1) ? 0 : 1;
        },
        go);
    for (const std::string& stale : {made + ".new" + std::to_string(started.Pid),
                                     made + ".journal.new" + std::to_string(started.Pid)}) {
      WriteBytes(stale, {});
      ASSERT_EQ(::chown(stale.c_str(), other, other), 0);
      ASSERT_EQ(::chmod(stale.c_str(), 0644), 0);
    }
    ::close(go[0]);
    ::close(go[1]);
    const auto run = hmtest::detail::FinishPart(started);
    EXPECT_EQ(run.Code, 0) << run.Said;
    struct stat st {};
    if (::stat(made.c_str(), &st) != 0 || (st.st_mode & 07777) != 0666) {
      ++narrow;
      if (firstNarrow.empty()) firstNarrow = made + " " + std::to_string(st.st_mode & 07777);
    }
  }
  EXPECT_EQ(narrow, 0) << firstNarrow;
  // The stale ones were made here as another program's: taken away now.
  for (const std::string& stale : SideFilesIn(root)) ::unlink(stale.c_str());

  const char* count = std::getenv("HARMONAUT_SIDE_KILLS");
  const int kills = count && std::atoi(count) > 0 ? std::atoi(count) : 100;
  std::mt19937 random(20261215);
  size_t leftByKills = 0;
  for (int k = 0; k < 2 * kills; ++k) {
    const auto started =
        hmtest::detail::StartAsAccount(accounts[k % 2], [k](TScriptedMessageBoxes&) { return SaveEverything(k); });
    ::usleep(useconds_t(2000 + random() % 30000));
    ::kill(started.Pid, SIGKILL);
    hmtest::detail::FinishPart(started);
    leftByKills = std::max(leftByKills, SideFilesIn(root).size());
  }
  const std::vector<std::string> notOpen = NotEveryAccounts(root);
  EXPECT_TRUE(notOpen.empty()) << notOpen.size() << " files made for one account only, the first: " << notOpen[0];
  // A second start of each account.
  for (const uid_t account : accounts)
    hmtest::RunAsAccount(account, [] {
      CreateSharedRegistry();
      EnsureDataFiles();
      return 0;
    });
  const std::vector<std::string> left = SideFilesIn(root);
  std::cout << "[two accounts] " << 2 * kills << " kills: up to " << leftByKills << " side files left, " << left.size()
            << " after a second start; " << notOpen.size() << " files for one account only; " << narrow
            << " of 20 files made past another account's side file narrowed\n";
  EXPECT_TRUE(left.empty()) << left.size() << " left, the first: " << left[0];
}

// A settings store an earlier version left readable only (0644) is opened
// up by its owner's next start: the other accounts' settings are written
// again from then on. Another account's start leaves it as it is.
TEST(TwoAccounts, AStoreLeftForItsOwnerOnlyIsOpenedUpByTheOwnersNextStart) {
  HM_SKIP_WITHOUT_OTHER_ACCOUNT();
  LabRoot("reg-opened-up");
  const std::string store = SettingsStoreFolderPath() + "reg.ini";
  ASSERT_EQ(hmtest::RunAsAccount(kPupil, [&] {
              if (!CreateSharedRegistry()) return 1;
              SettingsStore->WriteString("Lab", "Kept", "1");
              return ::chmod(store.c_str(), 0644) == 0 ? 0 : 2;
            }).Code,
            0);
  const auto write = [] {
    if (!CreateSharedRegistry()) return 1;
    try {
      SettingsStore->WriteString("Lab", "Other", "2");
      return 0;
    } catch (const std::exception&) {
      return 2;
    }
  };
  EXPECT_EQ(hmtest::RunAsAccount(hmtest::kOtherAccount, write).Code, 2);
  struct stat st {};
  ASSERT_EQ(::stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(hmtest::RunAsAccount(kPupil, [] { return CreateSharedRegistry() ? 0 : 1; }).Code, 0);
  ASSERT_EQ(::stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  const auto other = hmtest::RunAsAccount(hmtest::kOtherAccount, write);
  EXPECT_EQ(other.Code, 0) << other.Said;
  EXPECT_EQ(other.Boxes, 0) << other.Said;
}

}  // namespace twoaccounts
