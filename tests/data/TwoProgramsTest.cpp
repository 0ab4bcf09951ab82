// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs on one data root at the same time, as a school lab runs
// them: two real processes save custom items, high scores, set-up files and
// ids of the common record in rounds, each telling the test every save that
// returned true; afterwards every acknowledged change must be in the files.
// And two programs starting at once on a fresh data root must start without
// an error.
//
// HARMONAUT_TWO_PROGRAM_ROUNDS and HARMONAUT_TWO_PROGRAM_SAVES set the rounds
// and the saves per program and round (short by default; the figures of a
// release are taken with 10 rounds of 300 saves), HARMONAUT_FIRST_START_PAIRS
// the pairs of first starts (100 for a release).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "DataAxsStoreFixture.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/MacPlatform.h"

using namespace hmdata;

namespace {

int EnvCount(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

int Rounds() { return EnvCount("HARMONAUT_TWO_PROGRAM_ROUNDS", 1); }
int Saves() { return EnvCount("HARMONAUT_TWO_PROGRAM_SAVES", 40); }

// What the two programs of one run told: the acknowledged values of each
// and the message boxes each showed (busy-file questions left out).
struct TTwoRuns {
  std::vector<int64_t> Acked[2];  // in the order acknowledged
  int Boxes[2] = {0, 0};
  std::string FirstBox[2];
  std::set<std::string> Said;     // every box's caption and text
};

// Runs Script in two child processes that start at the same moment. A
// child writes each acknowledged value to the descriptor it is given; busy
// files are retried at once and without end.
TTwoRuns RunTwoPrograms(const std::function<void(int program, int ackFd)>& script) {
  TTwoRuns runs;
  int go[2];
  EXPECT_EQ(::pipe(go), 0);
  int ack[2][2], said[2][2];
  pid_t pid[2];
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(::pipe(ack[p]), 0);
    EXPECT_EQ(::pipe(said[p]), 0);
    pid[p] = ::fork();
    if (pid[p] == 0) {
      ::close(go[1]);
      ::close(ack[p][0]);
      ::close(said[p][0]);
      TScriptedMessageBoxes boxes;
      SetDataFileRetryPause([](int) { ::usleep(500); });
      for (int i = 0; i < 5000; ++i) boxes.Script({IDRETRY});
      char c;
      (void)!::read(go[0], &c, 1);  // both start when the pipe closes
      script(p, ack[p][1]);
      // The boxes shown, but not the questions about a busy file.
      std::string report;
      for (const auto& b : boxes.Shown)
        if (b.Flags != MB_RETRYCANCEL_EXCLAMATION) report += (b.Caption + " | " + b.Message).toStdString() + "\n";
      (void)!::write(said[p][1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(ack[p][1]);
    ::close(said[p][1]);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (int p = 0; p < 2; ++p) {
    int64_t v;
    while (::read(ack[p][0], &v, sizeof v) == sizeof v) runs.Acked[p].push_back(v);
    ::close(ack[p][0]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(said[p][0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
    ::close(said[p][0]);
    int status = 0;
    ::waitpid(pid[p], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << p << " did not end cleanly";
    for (size_t at = 0; at < report.size();) {
      const size_t end = report.find('\n', at);
      if (runs.Boxes[p]++ == 0) runs.FirstBox[p] = report.substr(at, end - at);
      runs.Said.insert(report.substr(at, end - at));
      at = end + 1;
    }
  }
  return runs;
}

void Ack(int fd, int64_t v) { (void)!::write(fd, &v, sizeof v); }

// A round's figures, printed and recorded.
void Tell(const char* store, int acked, int lost) {
  std::cout << "[two programs] " << store << ": " << Rounds() << " rounds x 2 programs x " << Saves()
            << " saves, " << acked << " acknowledged, " << lost << " lost\n";
  std::string key = std::string(store) + "_lost";
  std::replace(key.begin(), key.end(), ' ', '_');
  ::testing::Test::RecordProperty(key, lost);
}

// ---------------------------------------------------------------------------
// Custom items: program p edits its own 40 chord types; each program
// reloads the library every ten saves, as when the set-up window is opened
// again, and saves after every change.

constexpr int kItemsEach = 40;

int ItemOf(int program, int save) { return 28 + program * kItemsEach + save % kItemsEach; }

std::string ItemName(int version) { return "v" + std::to_string(version); }

TEST(TwoPrograms, CustomItemsLoseNoAcknowledgedChange) {
  int acked = 0, lost = 0;
  for (int round = 0; round < Rounds(); ++round) {
    FreshDataStore("two-items");
    {
      // Every item exists before the programs start: each program loads the
      // other's items too.
      TScriptedMessageBoxes boxes;
      auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
      ASSERT_TRUE(LoadCustomItems(*lib));
      for (int i = 28; i < 28 + 2 * kItemsEach; ++i) {
        lib->ChordTypes.Count[i - 1] = 3;
        lib->ChordTypes.Names[i - 1].Assign(ItemName(0));
      }
      ASSERT_TRUE(SaveCustomItems(*lib));
    }
    const TTwoRuns runs = RunTwoPrograms([](int p, int fd) {
      auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
      for (int s = 0; s < Saves(); ++s) {
        if (s % 10 == 0) {
          *lib = DefaultItemLibrary();
          LoadCustomItems(*lib);
        }
        const int item = ItemOf(p, s);
        lib->ChordTypes.Names[item - 1].Assign(ItemName(s + 1));
        lib->ChordTypes.Defs[item - 1][1].Tone = int8_t(60 + (s + 1) % 12);
        if (SaveCustomItems(*lib)) Ack(fd, int64_t(item) << 32 | (s + 1));
      }
    });
    auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
    ASSERT_TRUE(LoadCustomItems(*lib));
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(runs.Boxes[p], 0) << runs.FirstBox[p];
      std::map<int, int> last;
      for (int64_t v : runs.Acked[p]) last[int(v >> 32)] = int(v & 0xFFFFFFFF);
      acked += int(runs.Acked[p].size());
      for (const auto& [item, version] : last) {
        const bool kept = lib->ChordTypes.Names[item - 1].Str() == ItemName(version) &&
                          lib->ChordTypes.Defs[item - 1][1].Tone == int8_t(60 + version % 12);
        if (!kept) ++lost;
        EXPECT_TRUE(kept) << "round " << round << ": chord type " << item << " of program " << p << " holds "
                          << lib->ChordTypes.Names[item - 1].Str() << ", not " << ItemName(version);
      }
    }
  }
  Tell("custom items", acked, lost);
}

// ---------------------------------------------------------------------------
// High scores: each program is another user of one tutor and saves rising
// points of four lessons.

tFirstLessonIndexes TutorLayout() {
  tFirstLessonIndexes f{};
  const int16_t first[13] = {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 0; i < 13; ++i) f[size_t(i)] = first[i];
  return f;
}

TEST(TwoPrograms, HighScoresLoseNoAcknowledgedBest) {
  int acked = 0, lost = 0;
  SetTutorHeaderReader([](const std::string&, std::string& title, tFirstLessonIndexes& first) {
    title = "Lab course";
    first = TutorLayout();
    return true;
  });
  const std::string tutor = "$$COMMON$$/Lab.tut";
  for (int round = 0; round < Rounds(); ++round) {
    FreshDataStore("two-his");
    const TTwoRuns runs = RunTwoPrograms([&](int p, int fd) {
      TFileUserV5 user = DefaultUserRecord();
      user.UserId = uint16_t(p + 1);
      user.FullName.Assign(p == 0 ? "Anna_Berg" : "Per_Ek");
      for (int s = 0; s < Saves(); ++s) {
        const int lesson = 1 + s % 4, points = 1 + s / 4 % 250;
        // Now and then the tutor is opened again.
        if (s % 25 == 0) ReadHighscoreHeader(tutor, TutorLayout());
        if (SaveHighscore(tutor, user, 1, points, lesson)) Ack(fd, int64_t(lesson) << 32 | points);
      }
    });
    const std::vector<uint8_t> bytes = ReadBytes(HighscoreFileName(tutor));
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(runs.Boxes[p], 0) << runs.FirstBox[p];
      std::map<int, int> best;
      for (int64_t v : runs.Acked[p]) best[int(v >> 32)] = std::max(best[int(v >> 32)], int(v & 0xFFFFFFFF));
      acked += int(runs.Acked[p].size());
      // The user's entry: 72 bytes and four point bytes each, after the header.
      std::map<int, int> stored;
      for (size_t at = 100; at + 76 <= bytes.size(); at += 76)
        if ((bytes[at] | bytes[at + 1] << 8) == p + 1)
          for (int l = 1; l <= 4; ++l) stored[l] = bytes[at + 72 + size_t(l) - 1];
      for (const auto& [lesson, points] : best) {
        if (stored[lesson] < points) ++lost;
        EXPECT_GE(stored[lesson], points) << "round " << round << ": lesson " << lesson << " of user " << p + 1;
      }
    }
  }
  SetTutorHeaderReader(nullptr);
  Tell("high scores", acked, lost);
}

// ---------------------------------------------------------------------------
// Set-up files: each program saves a set-up of its own and one both share
// in the common folder; a version number rides in exercise 4's tempo.

constexpr size_t kTempoAt = 846 + 65;

int StoredVersion(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  if (b.size() != size_t(kSetupV5Size)) return -1;
  return int(int16_t(b[kTempoAt] | b[kTempoAt + 1] << 8));
}

TEST(TwoPrograms, SetupFilesLoseNoAcknowledgedSave) {
  int acked = 0, lost = 0, failed = 0;
  const auto own = [](int p) { return "$$COMMON$$/Own" + std::to_string(p) + ".hmt"; };
  const std::string shared = "$$COMMON$$/Shared.hmt";
  for (int round = 0; round < Rounds(); ++round) {
    FreshDataStore("two-setups");
    const TTwoRuns runs = RunTwoPrograms([&](int p, int fd) {
      tExerciseSetupV5 setup = DefaultExerciseSetup();
      for (int s = 0; s < Saves(); ++s) {
        const int version = p * 10000 + s + 1;
        setup.Ex4.Tempo = int16_t(version);
        const bool toShared = s % 2 == 1;
        if (SaveExerciseFile(toShared ? shared : own(p), setup, false)) Ack(fd, toShared ? -version : version);
      }
    });
    int lastShared[2] = {-1, -1};
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(runs.Boxes[p], 0) << runs.FirstBox[p];
      acked += int(runs.Acked[p].size());
      failed += Saves() - int(runs.Acked[p].size());
      int lastOwn = -1;
      for (int64_t v : runs.Acked[p]) (v > 0 ? lastOwn : lastShared[p]) = int(v > 0 ? v : -v);
      if (StoredVersion(ExpandCommonPath(own(p))) != lastOwn) ++lost;
      EXPECT_EQ(StoredVersion(ExpandCommonPath(own(p))), lastOwn) << "round " << round << ", program " << p;
    }
    // The shared set-up holds the last save of one of the two, whole.
    const int stored = StoredVersion(ExpandCommonPath(shared));
    if (stored != lastShared[0] && stored != lastShared[1]) ++lost;
    EXPECT_TRUE(stored == lastShared[0] || stored == lastShared[1]) << "round " << round << ": " << stored;
  }
  Tell("set-up files", acked, lost);
  std::cout << "[two programs] set-up files: " << failed << " saves failed\n";
  // Two programs saving one set-up at once both succeed.
  EXPECT_EQ(failed, 0);
}

// ---------------------------------------------------------------------------
// The common record: both programs draw user and class ids and write the
// record back now and then; no id is handed out twice and the counters stay
// ahead of every id handed out.

TEST(TwoPrograms, CommonRecordNeverHandsOutAnIdTwice) {
  int acked = 0, lost = 0;
  for (int round = 0; round < Rounds(); ++round) {
    FreshDataStore("two-common");
    {
      TScriptedMessageBoxes boxes;
      ASSERT_TRUE(OpenCommonData());
    }
    const TTwoRuns runs = RunTwoPrograms([](int p, int fd) {
      OpenCommonData();
      for (int s = 0; s < Saves(); ++s) {
        const uint8_t kind = (s + p) % 2 == 0 ? idKindUser : idKindOther;
        if (const uint16_t id = NewUniqueId(kind)) Ack(fd, int64_t(kind) << 32 | id);
        if (s % 10 == 0) WriteCommonData(false);
      }
    });
    std::set<int64_t> seen;
    int64_t highest[3] = {0, 0, 0};
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(runs.Boxes[p], 0) << runs.FirstBox[p];
      acked += int(runs.Acked[p].size());
      for (int64_t v : runs.Acked[p]) {
        if (!seen.insert(v).second) ++lost;
        highest[v >> 32] = std::max(highest[v >> 32], v & 0xFFFF);
      }
    }
    const std::vector<uint8_t> common = ReadBytes(DataFolderPath() + "Common.da5");
    ASSERT_EQ(common.size(), 272u);
    const int nextUser = common[8] | common[9] << 8, nextOther = common[10] | common[11] << 8;
    if (nextUser <= highest[idKindUser] || nextOther <= highest[idKindOther]) ++lost;
    EXPECT_GT(nextUser, highest[idKindUser]);
    EXPECT_GT(nextOther, highest[idKindOther]);
    EXPECT_EQ(seen.size(), runs.Acked[0].size() + runs.Acked[1].size()) << "an id was handed out twice";
  }
  Tell("common record", acked, lost);
}

// ---------------------------------------------------------------------------
// First starts: two programs start at once on a data root that does not
// exist yet, each as the program starts: the data files, the common record,
// its user (found, or made with a new id and saved), the custom items and
// the settings.

TEST(TwoPrograms, SimultaneousFirstStartsShowNoError) {
  const int pairs = EnvCount("HARMONAUT_FIRST_START_PAIRS", 20);
  int failedPairs = 0, errors = 0;
  std::string firstError;
  std::set<std::string> said;
  for (int pair = 0; pair < pairs; ++pair) {
    const QString root = hmtest::FreshDir("two-first-start");
    qputenv("HARMONAUT_SHARED", root.toLocal8Bit());
    InitDataPaths();
    hmtest::ForgetLoadedDataLists();
    const TTwoRuns runs = RunTwoPrograms([](int p, int fd) {
      EnsureDataFiles();
      OpenCommonData();
      const std::string name = p == 0 ? "anna" : "per";
      TFileUserV5 user;
      if (!FindUser(0, name, true, &user)) {
        user = DefaultUserRecord();
        user.UserId = NewUniqueId(idKindUser);
        user.UserName.Assign(name);
        user.FullName.Assign(name);
        if (user.UserId == 0 || !SaveUser(user, true)) return;
      }
      auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
      LoadCustomItems(*lib);
      LoadSettings(user.UserId);
      Ack(fd, user.UserId);
    });
    const int boxes = runs.Boxes[0] + runs.Boxes[1];
    const bool bothStarted = runs.Acked[0].size() == 1 && runs.Acked[1].size() == 1 &&
                             runs.Acked[0][0] != runs.Acked[1][0];
    errors += boxes;
    said.insert(runs.Said.begin(), runs.Said.end());
    if (boxes > 0 || !bothStarted) ++failedPairs;
    if (firstError.empty()) firstError = !runs.FirstBox[0].empty() ? runs.FirstBox[0] : runs.FirstBox[1];
    // Both users are stored.
    UserList.reset();
    LoadUserList();
    EXPECT_EQ(UserList ? UserList->size() : 0u, 2u) << "pair " << pair;
  }
  std::cout << "[two programs] first starts: " << pairs << " pairs, " << failedPairs << " with an error (" << errors
            << " error boxes)" << (firstError.empty() ? "" : ", the first: " + firstError) << "\n";
  for (const auto& text : said) std::cout << "[two programs]   said: " << text << "\n";
  RecordProperty("first_start_failed_pairs", failedPairs);
  EXPECT_EQ(failedPairs, 0) << firstError;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// New custom items: both programs make new chord types at the first place
// their own copy of the library has free (as the item editor does), now
// and then change one they made, and reload the library every few saves.
// Each program tells the number its library holds the item under after
// the save; that is where the file must hold it.

int FreeChordType(const TToneDataV5& lib) {
  for (int i = 28; i <= kLibraryItems; ++i)
    if (lib.ChordTypes.Count[i - 1] == 0) return i;
  return 0;
}

int HeldAt(const TToneDataV5& lib, const std::string& name) {
  for (int i = 28; i <= kLibraryItems; ++i)
    if (lib.ChordTypes.Count[i - 1] && lib.ChordTypes.Names[i - 1].Str() == name) return i;
  return 0;
}

TEST(TwoPrograms, NewCustomItemsNeverTakeAnotherProgramsNumber) {
  int acked = 0, lost = 0;
  const auto nameOf = [](int p, int made) { return "p" + std::to_string(p) + "s" + std::to_string(made); };
  for (int round = 0; round < Rounds(); ++round) {
    FreshDataStore("two-new-items");
    const TTwoRuns runs = RunTwoPrograms([round, nameOf](int p, int fd) {
      auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
      LoadCustomItems(*lib);
      unsigned seed = unsigned(round * 7919 + p * 104729 + 1);
      std::vector<int> made;  // the saves that made this program's items
      for (int s = 0; s < Saves(); ++s) {
        const int roll = int(::rand_r(&seed) % 6);
        if (roll == 0) {
          *lib = DefaultItemLibrary();
          LoadCustomItems(*lib);
        }
        int madeAt = s, at = 0;
        // Each makes at most 40 (both fit in the 93 places of the part).
        if ((roll == 1 || made.size() >= 40) && !made.empty()) {
          madeAt = made[size_t(::rand_r(&seed)) % made.size()];
          at = HeldAt(*lib, nameOf(p, madeAt));
        } else {
          at = FreeChordType(*lib);
        }
        if (at == 0) continue;
        lib->ChordTypes.Count[at - 1] = 3;
        lib->ChordTypes.Defs[at - 1][1].Tone = int8_t(60 + s % 12);
        lib->ChordTypes.Names[at - 1].Assign(nameOf(p, madeAt));
        if (!SaveCustomItems(*lib)) continue;
        if (madeAt == s) made.push_back(s);
        // The number this program now knows the item by, and its version.
        Ack(fd, int64_t(HeldAt(*lib, nameOf(p, madeAt))) << 40 | int64_t(madeAt) << 16 | (s % 12));
      }
    });
    auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
    ASSERT_TRUE(LoadCustomItems(*lib));
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(runs.Boxes[p], 0) << runs.FirstBox[p];
      acked += int(runs.Acked[p].size());
      std::map<int, std::pair<int, int>> last;  // made by save -> (number, tone)
      for (int64_t v : runs.Acked[p]) last[int(v >> 16 & 0xFFFFFF)] = {int(v >> 40), int(v & 0xFF)};
      for (const auto& [madeAt, held] : last) {
        const int at = held.first;
        const bool kept = at >= 28 && lib->ChordTypes.Count[at - 1] == 3 &&
                          lib->ChordTypes.Names[at - 1].Str() == nameOf(p, madeAt) &&
                          lib->ChordTypes.Defs[at - 1][1].Tone == int8_t(60 + held.second);
        // Each acknowledged change of an item counts.
        if (!kept)
          lost += int(std::count_if(runs.Acked[p].begin(), runs.Acked[p].end(),
                                    [&](int64_t v) { return int(v >> 16 & 0xFFFFFF) == madeAt; }));
        EXPECT_TRUE(kept) << "round " << round << ": item " << nameOf(p, madeAt) << " at " << at << " holds "
                          << (at >= 28 ? lib->ChordTypes.Names[at - 1].Str() : std::string("-"));
      }
    }
  }
  Tell("new custom items", acked, lost);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// One set-up and its items file saved by two programs at once: each saves
// the shared lesson with its own version in exercise 4's tempo and a chord
// type 28 named after that version, then reads the pair back. A reader
// never takes one save's set-up with another save's items, and after both
// programs are done the pair on disk is one save's.

// The version of the items read beside the set-up, 0 when none were taken.
int ReadPair(const std::string& name, int& setupVersion) {
  // The set-up read before and after the items: the same set-up all along
  // (another save in between is read again).
  std::vector<tFileChordV5> items;
  bool taken = false;
  for (int before = -2; before != setupVersion;) {
    before = StoredVersion(ExpandCommonPath(name));
    taken = LoadSetupItems(name, items);
    setupVersion = StoredVersion(ExpandCommonPath(name));
  }
  if (!taken) return 0;
  for (const auto& item : items)
    if (item.Kind == 1 && item.Index == 28) return std::atoi(item.Name.Str().c_str() + 1);
  return 0;
}

TEST(TwoPrograms, SetupAndItsItemsAreNeverMispaired) {
  const std::string shared = "$$COMMON$$/Pair.hmt";
  int saves = 0, mispaired = 0, unpaired = 0, endsMispaired = 0;
  for (int round = 0; round < Rounds(); ++round) {
    FreshDataStore("two-pair");
    const TTwoRuns runs = RunTwoPrograms([&](int p, int fd) {
      auto lib = std::make_unique<TToneDataV5>(DefaultItemLibrary());
      tExerciseSetupV5 setup = DefaultExerciseSetup();
      setup.Ex1.Items[27] = 1;
      for (int s = 0; s < Saves(); ++s) {
        const int version = (p + 1) * 10000 + s + 1;
        setup.Ex4.Tempo = int16_t(version % 30000);
        lib->ChordTypes.Count[27] = 3;
        lib->ChordTypes.Defs[27] = lib->ChordTypes.Defs[0];  // a major triad
        lib->ChordTypes.Names[27].Assign("v" + std::to_string(version % 30000));
        if (!SaveExerciseFileWithItems(shared, setup, false, lib.get())) continue;
        int setupVersion = 0;
        const int itemsVersion = ReadPair(shared, setupVersion);
        Ack(fd, int64_t(setupVersion) << 32 | uint32_t(itemsVersion));
      }
    });
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(runs.Boxes[p], 0) << runs.FirstBox[p];
      saves += int(runs.Acked[p].size());
      for (int64_t v : runs.Acked[p]) {
        const int setupVersion = int(v >> 32), itemsVersion = int(v & 0xFFFFFFFF);
        if (itemsVersion == 0) ++unpaired;
        else if (itemsVersion != setupVersion) ++mispaired;
      }
    }
    int setupVersion = 0;
    const int itemsVersion = ReadPair(shared, setupVersion);
    if (itemsVersion != setupVersion) ++endsMispaired;
    EXPECT_EQ(itemsVersion, setupVersion) << "round " << round << ": the pair left on disk";
  }
  std::cout << "[two programs] set-up and items: " << Rounds() << " rounds x 2 programs x " << Saves() << " saves, "
            << saves << " read back, " << mispaired << " mispaired, " << unpaired << " without items; "
            << endsMispaired << " rounds ended on a mispaired or unpaired pair\n";
  RecordProperty("setup_items_mispaired", mispaired);
  EXPECT_EQ(mispaired, 0);
  EXPECT_EQ(unpaired, 0);
}

}  // namespace
