// SPDX-License-Identifier: GPL-3.0-or-later
// Every store killed at every file call of generated workloads, and inside
// its writes at random bytes. A workload
// is a script of steps drawn from a seed; step v writes version v of one of
// the store's records (a settings record, the common record, a user, a
// high-score entry, a results entry, a set-up file) or, in the stores that
// delete, deletes one (a user, a settings record, a custom item, a user's
// older results). A child runs it and tells the parent each step that
// returned true; the fault hook kills it at a chosen file call (a write
// killed there has put half its bytes down), or a write stops at a chosen
// byte and the child dies at the next file call. Afterwards every record
// must hold the version of its last acknowledged step (or be gone after an
// acknowledged deletion), or what a step the kill interrupted left, and be
// whole; a results file must hold every acknowledged result not deleted.
//
// HARMONAUT_KILL_TRIALS sets the trials per store (short by default, `make
// stress` runs 1,000); HARMONAUT_STRESS_SEED repeats the workloads of a
// printed seed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <set>

#include "DataAxsStoreFixture.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/MacPlatform.h"

using namespace hmdata;

namespace {

constexpr int kTorn = -1;       // a record that mixes versions or fails its check
constexpr int kGone = -2;       // no record (deleted)
constexpr int kSteps = 12;      // steps of a workload
constexpr int kWorkloads = 6;   // workloads per store, each killed at every call first

// One step of a workload: the record it writes, or deletes.
struct TStep {
  int Key = 0;
  bool Delete = false;
};
using TWorkload = std::vector<TStep>;  // steps 1..kSteps (entry 0 unused)

struct TStressStore {
  const char* Name;
  int Keys;
  std::function<void()> Prepare;                    // fresh store, version 0 of every record
  std::function<bool(int key, int version)> Write;  // one step
  std::function<int(int key)> Stored;               // version held now, kGone or kTorn
  // A deletion step (v is its step); empty for a store that deletes nothing.
  std::function<bool(int key, int version)> Delete = nullptr;
  // Where a record holds many versions (a results file), the check of all
  // of them after a kill: empty when it holds what it must.
  std::function<std::string(int key, const TWorkload& steps, const std::set<int>& acked)> Verify = nullptr;
};

// A Prepare that makes a fresh store `name` and writes version 0 of each of
// its `keys` records with `write`.
std::function<void()> FreshAtVersionZero(const char* name, int keys, std::function<bool(int, int)> write) {
  return [=] {
    FreshDataStore(name);
    TScriptedMessageBoxes boxes;
    for (int k = 0; k < keys; ++k) ASSERT_TRUE(write(k, 0));
  };
}

// The record each step of a workload writes; about one step in four
// deletes, in a store that deletes.
TWorkload WorkloadSteps(uint32_t seed, int keys, bool deletes) {
  std::mt19937 random(seed);
  TWorkload k(kSteps + 1);
  for (int v = 1; v <= kSteps; ++v) {
    k[size_t(v)].Key = int(random() % unsigned(keys));
    k[size_t(v)].Delete = deletes && random() % 4 == 0;
  }
  return k;
}

void RunWorkload(const TStressStore& store, const TWorkload& steps, int ackFd) {
  for (int v = 1; v <= kSteps; ++v) {
    const TStep& step = steps[size_t(v)];
    if (!(step.Delete ? store.Delete(step.Key, v) : store.Write(step.Key, v))) continue;
    const int32_t a = v;
    if (ackFd >= 0) (void)!::write(ackFd, &a, sizeof a);
  }
}

// File calls (every write, cut, flush, rename and folder flush) and data
// writes of a workload.
struct TCallCount {
  int Calls = 0, Writes = 0;
};

TCallCount CountCalls(const TStressStore& store, const TWorkload& keys) {
  store.Prepare();
  TScriptedMessageBoxes boxes;
  TCallCount n;
  SetFileFaultHook([&](TFileCall, const std::string&) {
    ++n.Calls;
    return TFileFault::Go;
  });
  SetDataWriteFault([&](const std::string&, size_t requested) {
    ++n.Writes;
    return requested;
  });
  RunWorkload(store, keys, -1);
  SetFileFaultHook(nullptr);
  SetDataWriteFault(nullptr);
  return n;
}

// Where a child dies: at file call Nth, or, with a cut, Cut per mille into
// data write Nth (its first bytes on the disk, the rest never written).
struct TKillPoint {
  int Nth = 0;
  int Cut = -1;
};

// Runs the workload in a child killed at the point; the acknowledged steps.
std::set<int> RunKilled(const TStressStore& store, const TWorkload& keys, TKillPoint at, bool* killed) {
  return RunKillTrial(
      [&](int fd) {
        int seen = 0, writes = 0;
        bool cut = false;
        if (at.Cut < 0) {
          SetFileFaultHook(
              [&](TFileCall, const std::string&) { return ++seen == at.Nth ? TFileFault::Kill : TFileFault::Go; });
        } else {
          // The write stops Cut per mille in (as a full disk would stop it); the
          // process dies at the very next file call, before anything repairs it.
          SetDataWriteFault([&](const std::string&, size_t requested) {
            if (++writes != at.Nth) return requested;
            cut = true;
            return requested * size_t(at.Cut) / 1000;
          });
          SetFileFaultHook([&](TFileCall, const std::string&) { return cut ? TFileFault::Kill : TFileFault::Go; });
        }
        RunWorkload(store, keys, fd);
      },
      killed);
}

// The versions a record may hold after a kill: that of its last
// acknowledged step (0 without one; kGone after a deletion), or what a later
// step on it that had begun left.
std::set<int> Allowed(const TWorkload& steps, const std::set<int>& acked, int key) {
  const auto state = [&](int v) { return v > 0 && steps[size_t(v)].Delete ? kGone : v; };
  const int reached = acked.empty() ? 0 : *acked.rbegin();
  int last = 0;
  for (int v : acked)
    if (steps[size_t(v)].Key == key) last = v;
  std::set<int> allowed{state(last)};
  for (int v = last + 1; v <= std::min(reached + 1, kSteps); ++v)
    if (steps[size_t(v)].Key == key && !acked.count(v)) allowed.insert(state(v));
  return allowed;
}

std::string VersionText(int v) { return v == kTorn ? "torn" : v == kGone ? "gone" : std::to_string(v); }

int StressTrials() {
  const char* n = std::getenv("HARMONAUT_KILL_TRIALS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 60;
}

uint32_t BaseSeed() {
  const char* s = std::getenv("HARMONAUT_STRESS_SEED");
  if (s && *s) return uint32_t(std::strtoul(s, nullptr, 0));
  return std::random_device{}();
}

void StressStore(const TStressStore& store) {
  const uint32_t base = BaseSeed();
  std::cout << "[ stress   ] " << store.Name << ": seed " << base << " (HARMONAUT_STRESS_SEED)\n";
  SCOPED_TRACE(std::string(store.Name) + ", HARMONAUT_STRESS_SEED=" + std::to_string(base));
  std::vector<TWorkload> workloads;
  std::vector<TCallCount> counts;
  int deletions = 0;
  for (int w = 0; w < kWorkloads; ++w) {
    workloads.push_back(WorkloadSteps(base + uint32_t(w), store.Keys, store.Delete != nullptr));
    for (const TStep& step : workloads.back()) deletions += step.Delete;
    counts.push_back(CountCalls(store, workloads.back()));
    ASSERT_GE(counts.back().Calls, kSteps) << "workload " << w;
    ASSERT_GE(counts.back().Writes, 1) << "workload " << w;
  }
  std::mt19937 random(base);
  const int trials = StressTrials();
  int kills = 0, w = 0, done = 0;
  std::vector<int> next(kWorkloads, 1);
  for (int t = 0; t < trials; ++t, w = (w + 1) % kWorkloads) {
    // Two trials of three: every file call of each workload in turn, then
    // random ones; the third: a random write cut at a random byte.
    const TCallCount& count = counts[size_t(w)];
    TKillPoint at;
    if (t % 3 == 2) {
      at.Nth = 1 + int(random() % unsigned(count.Writes));
      at.Cut = int(random() % 1000);
    } else {
      at.Nth = next[size_t(w)]++;
      if (at.Nth > count.Calls) at.Nth = 1 + int(random() % unsigned(count.Calls));
    }
    SCOPED_TRACE("workload " + std::to_string(w) +
                 (at.Cut < 0 ? ", kill at file call " + std::to_string(at.Nth)
                             : ", kill " + std::to_string(at.Cut) + " per mille into write " + std::to_string(at.Nth)));
    const TWorkload& keys = workloads[size_t(w)];
    ++done;
    store.Prepare();
    bool killed = false;
    const std::set<int> acked = RunKilled(store, keys, at, &killed);
    kills += killed;

    TScriptedMessageBoxes boxes;
    for (int key = 0; key < store.Keys; ++key) {
      if (store.Verify) {
        const std::string wrong = store.Verify(key, keys, acked);
        EXPECT_TRUE(wrong.empty()) << "record " << key << ": " << wrong;
        continue;
      }
      const std::set<int> allowed = Allowed(keys, acked, key);
      const int stored = store.Stored(key);
      std::string may;
      for (int v : allowed) may += " " + VersionText(v);
      EXPECT_TRUE(allowed.count(stored)) << "record " << key << " holds " << VersionText(stored) << ", may hold"
                                         << may;
    }
    // And the store takes further writes, which read back whole.
    for (int key = 0; key < store.Keys; ++key) {
      ASSERT_TRUE(store.Write(key, 100 + key)) << "record " << key << " no longer takes writes";
      EXPECT_EQ(store.Stored(key), 100 + key);
    }
    if (::testing::Test::HasFailure()) break;  // one failing trial tells it all, with its seed
  }
  EXPECT_GT(kills, done / 2);
  if (store.Delete) {
    EXPECT_GT(deletions, 0) << "the workloads hold no deletion";
  }
  std::cout << "[ stress   ] " << store.Name << ": " << done << " trials, " << kills << " kills, " << deletions
            << " deletions in " << kWorkloads << " workloads\n";
  ::testing::Test::RecordProperty(std::string(store.Name) + "_kill_trials", done);
}

// ---------------------------------------------------------------------------
// The stores

// A settings record carries its version at its start, in its middle and at
// its end (the record crosses page boundaries of the file).
constexpr size_t kVersionSpots[] = {2, 1260, 1778};

TFileSettingsV5 SettingsOf(int user, int version) {
  TFileSettingsV5 rec = DefaultSettings();
  rec.UserId = uint16_t(user);
  auto* bytes = reinterpret_cast<uint8_t*>(&rec);
  for (size_t at : kVersionSpots) std::memcpy(bytes + at, &version, 4);
  return rec;
}

TStressStore StressedSettings() {
  return {"settings", 3,
          [] {
            FreshDataStore("stress-settings");
            OpenCommonData();
            TScriptedMessageBoxes boxes;
            for (int k = 0; k < 3; ++k) {
              ProgramSettingsRec = SettingsOf(k + 1, 0);
              LanguageDetected = true;
              ASSERT_TRUE(SaveSettings(uint16_t(k + 1)));
            }
          },
          [](int key, int version) {
            ProgramSettingsRec = SettingsOf(key + 1, version);
            LanguageDetected = true;
            return SaveSettings(uint16_t(key + 1));
          },
          [](int key) {
            // The file as the next start reads it (an update cut short
            // finished first): the user's one record, whole, or none.
            FinishInterruptedUpdate(SettingsFilePath());
            const auto bytes = ReadBytes(SettingsFilePath());
            int found = kGone;
            for (size_t at = 0; at + sizeof(TFileSettingsV5) <= bytes.size(); at += sizeof(TFileSettingsV5)) {
              uint16_t id = 0;
              std::memcpy(&id, bytes.data() + at, 2);
              if (id != key + 1) continue;
              if (found != kGone) return kTorn;  // twice
              std::set<int> seen;
              for (size_t spot : kVersionSpots) {
                int v = 0;
                std::memcpy(&v, bytes.data() + at + spot, 4);
                seen.insert(v);
              }
              found = seen.size() == 1 ? *seen.begin() : kTorn;
            }
            return found;
          },
          [](int key, int) { return DeleteSettingsRecord(uint16_t(key + 1)); }};
}

// The common record carries its version in its spare word and as a text
// filling its last 255 bytes; every step draws a user id first.
TStressStore StressedCommon() {
  return {"common", 1,
          [] {
            FreshDataStore("stress-common");
            TScriptedMessageBoxes boxes;
            ASSERT_TRUE(OpenCommonData());
          },
          [](int, int version) {
            if (NewUniqueId(idKindUser) == 0) return false;
            CommonData.CommonSpare12 = uint16_t(version);
            CommonData.CommonText.Assign(std::string(255, char('A' + version % 26)));
            return WriteCommonData(false);
          },
          [](int) {
            TFileCommonV5 saved = CommonData;
            TScriptedMessageBoxes boxes;
            OpenCommonData();
            const TFileCommonV5 rec = CommonData;
            CommonData = saved;
            const int v = rec.CommonSpare12;
            const std::string text = rec.CommonText.Str();
            if (v == 0) return text.empty() ? 0 : kTorn;
            return text == std::string(255, char('A' + v % 26)) ? v : kTorn;
          }};
}

TFileUserV5 StressUser(int key, int version) {
  TFileUserV5 u = DefaultUserRecord();
  u.UserId = uint16_t(key + 1);
  u.UserName.Assign("user" + std::to_string(key));
  u.FullName.Assign("version " + std::to_string(version));
  return u;
}

// The version of a user's record in a users file (or its mirror) as the
// next start reads it: whole and once, or none.
int StoredUserVersion(const std::string& path, int key) {
  FinishInterruptedUpdate(path);
  const auto bytes = ReadBytes(path);
  int found = kGone;
  for (size_t at = 0; at + sizeof(TFileUserV5) <= bytes.size(); at += sizeof(TFileUserV5)) {
    TFileUserV5 u;
    std::memcpy(&u, bytes.data() + at, sizeof u);
    if (u.UserId != key + 1) continue;
    if (!UserRecordValid(u) || found != kGone) return kTorn;
    const std::string name = u.FullName.Str();
    if (name.rfind("version ", 0) != 0) return kTorn;
    found = std::atoi(name.c_str() + 8);
  }
  return found;
}

TStressStore StressedUsers() {
  return {"users", 3,
          [] {
            FreshDataStore("stress-users");
            TScriptedMessageBoxes boxes;
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(SaveUser(StressUser(k, 0), true));
          },
          [](int key, int version) { return SaveUser(StressUser(key, version), true); },
          [](int key) { return StoredUserVersion(UsersFilePath(), key); },
          [](int key, int) { return DeleteUser(key + 1); }};
}

// The mirror of the users file: it holds each user's last acknowledged
// version, or the one a kill interrupted, and every record in it is whole.
TStressStore StressedUsersMirror() {
  TStressStore s = StressedUsers();
  s.Name = "users mirror";
  s.Stored = [](int key) { return StoredUserVersion(UsersMirrorPath(), key); };
  return s;
}

// The custom items: chord types 28 and 29 carry their version in their names.
TStressStore StressedCustomItems() {
  const auto write = [](int key, int version) {
    TToneDataV5 lib = DefaultItemLibrary();
    LoadCustomItems(lib);
    const int i = 27 + key;
    lib.ChordTypes.Count[i] = 3;
    lib.ChordTypes.Defs[i] = lib.ChordTypes.Defs[0];
    lib.ChordTypes.Names[i].Assign("version " + std::to_string(version));
    return SaveCustomItems(lib);
  };
  return {"custom items", 2, FreshAtVersionZero("stress-items", 2, write), write,
          [](int key) {
            TToneDataV5 lib = DefaultItemLibrary();
            LoadCustomItems(lib);
            const std::string name = lib.ChordTypes.Names[27 + key].Str();
            if (lib.ChordTypes.Count[27 + key] == 0 && name.empty()) return kGone;
            if (name.rfind("version ", 0) != 0 || lib.ChordTypes.Count[27 + key] != 3) return kTorn;
            return std::atoi(name.c_str() + 8);
          },
          // Deleted as the item editor deletes: no tones, no name.
          [](int key, int) {
            TToneDataV5 lib = DefaultItemLibrary();
            LoadCustomItems(lib);
            lib.ChordTypes.Count[27 + key] = 0;
            lib.ChordTypes.Defs[27 + key] = {};
            lib.ChordTypes.Names[27 + key].Assign("");
            return SaveCustomItems(lib);
          }};
}

// High scores keep a user's best: step v stores v points for lesson 1 of
// exercise 1, so the points held are the version.
tFirstLessonIndexes StressLayout() {
  tFirstLessonIndexes f{};
  const int16_t first[13] = {0, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  for (int i = 0; i < 13; ++i) f[size_t(i)] = first[i];
  return f;
}

std::string StressTutor() { return CommonFolderPath() + "Stress.tut"; }

TStressStore StressedHighScores() {
  return {"high scores", 3,
          [] {
            FreshDataStore("stress-his");
            SetTutorHeaderReader([](const std::string&, std::string& title, tFirstLessonIndexes& first) {
              title = "Stress";
              first = StressLayout();
              return true;
            });
            TScriptedMessageBoxes boxes;
            // The third user has no entry yet: its first step appends one.
            for (int k = 0; k < 2; ++k) {
              TFileUserV5 u = DefaultUserRecord();
              u.UserId = uint16_t(k + 1);
              ASSERT_TRUE(SaveHighscore(StressTutor(), u, 1, 0, 1));
            }
          },
          [](int key, int version) {
            TFileUserV5 u = DefaultUserRecord();
            u.UserId = uint16_t(key + 1);
            return SaveHighscore(StressTutor(), u, 1, version, 1);
          },
          [](int key) {
            // Every whole entry passes its check; the one of this user counts.
            FinishInterruptedUpdate(HighscoreFileName(StressTutor()));
            const auto bytes = ReadBytes(HighscoreFileName(StressTutor()));
            if (bytes.size() < 100) return kTorn;
            const size_t stride = 72 + 5;
            int found = -2;
            for (size_t at = 100; at + stride <= bytes.size(); at += stride) {
              tFileHighScoreItem e;
              std::memcpy(&e, bytes.data() + at, 72);
              if (HighscoreEntryCrc(e, bytes.data() + at + 72, 5) != e.Crc) return kTorn;
              if (e.UserId == key + 1) found = found == -2 ? bytes[at + 72] : kTorn;
            }
            if (found == -2) return key == 2 ? 0 : kTorn;  // only the third may have none
            return found;
          }};
}

TFileResultHeadV5 StressResult(int day) {
  TFileResultHeadV5 h;
  h.UserId = 5;
  h.ExerciseId = 1;
  h.Date = 45000 + day;
  h.Counts[0] = {3, 4};
  h.Tutor.Assign("Free");
  return h;
}

// Results are appended, one file per user (key), step v storing day v; a
// deletion step v deletes the user's results of day v and before. A file
// must hold every acknowledged result that no acknowledged deletion took,
// none that one took, nothing the script never wrote, each once and whole.
std::string VerifyResults(int key, const TWorkload& steps, const std::set<int>& acked) {
  ResultList.reset();
  if (!LoadResults(5 + key)) return "the results file cannot be read";
  std::multiset<int> days;
  for (const auto& e : *ResultList) {
    if (!ResultCrcValid(e.Object->Head, e.Object->Items)) return "a result fails its check";
    days.insert(int(e.Object->Head.Date) - 45000);
  }
  const int reached = acked.empty() ? 0 : *acked.rbegin();
  const int interrupted = reached + 1 <= kSteps && steps[size_t(reached + 1)].Key == key ? reached + 1 : 0;
  int deletedTo = 0;  // the last acknowledged deletion of this user
  for (int v : acked)
    if (steps[size_t(v)].Key == key && steps[size_t(v)].Delete) deletedTo = v;
  const bool deleting = interrupted && steps[size_t(interrupted)].Delete;
  for (int v = 1; v <= kSteps; ++v) {
    const TStep& step = steps[size_t(v)];
    if (step.Key != key || step.Delete) continue;
    const size_t held = days.count(v);
    if (held > 1) return "the result of day " + std::to_string(v) + " is there " + std::to_string(held) + " times";
    if (v <= deletedTo) {
      if (held) return "the result of day " + std::to_string(v) + " came back after its deletion";
    } else if (acked.count(v)) {
      // Only the deletion the kill interrupted may have taken it.
      if (!held && !(deleting && v < interrupted))
        return "the acknowledged result of day " + std::to_string(v) + " is lost";
    } else if (held && v != interrupted) {
      return "the result of day " + std::to_string(v) + " was never acknowledged";
    }
  }
  for (int d : days)
    if (d < 1 || d > kSteps || steps[size_t(d)].Key != key || steps[size_t(d)].Delete)
      return "a result the script never wrote (day " + std::to_string(d) + ")";
  return std::string();
}

TStressStore StressedResults() {
  return {"results", 2,
          [] { FreshDataStore("stress-results"); },
          [](int key, int version) {
            std::vector<tChordResultNameItem> items(size_t(version % 3));
            for (auto& i : items) i.Name.Assign("item " + std::to_string(version));
            TFileResultHeadV5 h = StressResult(version);
            h.UserId = uint16_t(5 + key);
            return AppendResult(h, items);
          },
          [](int key) {
            if (!LoadResults(5 + key)) return 0;
            std::set<int> days;
            for (const auto& e : *ResultList) {
              const int day = int(e.Object->Head.Date) - 45000;
              if (!ResultCrcValid(e.Object->Head, e.Object->Items) || !days.insert(day).second) return kTorn;
            }
            return days.empty() ? 0 : *days.rbegin();
          },
          [](int key, int version) {
            int deleted = 0;
            return DeleteResultsBefore(5 + key, deleted, 45000 + version);
          },
          VerifyResults};
}

// A set-up file carries its version as the selection of items 1 to 7 of
// the first exercise, and again in items 11 to 17.
TStressStore StressedSetupFiles() {
  const auto path = [](int key) { return CommonFolderPath() + "Stress" + std::to_string(key) + ".hmt"; };
  const auto write = [path](int key, int version) {
    tExerciseSetupV5 s = DefaultExerciseSetup();
    for (int b = 0; b < 7; ++b) s.Ex1.Items[b] = s.Ex1.Items[10 + b] = uint8_t((version >> b) & 1);
    return SaveExerciseFile(path(key), s, false);
  };
  return {"set-up files", 2, FreshAtVersionZero("stress-setup", 2, write), write,
          [path](int key) {
            tExerciseSetupV5 s;
            if (!LoadExerciseFile(path(key), s, true)) return kTorn;
            int v = 0, w = 0;
            for (int b = 0; b < 7; ++b) {
              v |= (s.Ex1.Items[b] & 1) << b;
              w |= (s.Ex1.Items[10 + b] & 1) << b;
            }
            return v == w ? v : kTorn;
          }};
}

}  // namespace

// Suite StoreFaults: `make stress` runs these at full length.
TEST(StoreFaults, StressSettingsRecordsKilledAnywhereAreOldOrNew) { StressStore(StressedSettings()); }
TEST(StoreFaults, StressCommonRecordKilledAnywhereIsOldOrNew) { StressStore(StressedCommon()); }
TEST(StoreFaults, StressUsersKilledAnywhereAreOldOrNew) { StressStore(StressedUsers()); }
TEST(StoreFaults, StressUsersMirrorKilledAnywhereIsOldOrNew) { StressStore(StressedUsersMirror()); }
TEST(StoreFaults, StressCustomItemsKilledAnywhereAreOldOrNew) { StressStore(StressedCustomItems()); }
TEST(StoreFaults, StressHighScoresKilledAnywhereKeepEveryAcknowledgedBest) { StressStore(StressedHighScores()); }
TEST(StoreFaults, StressResultsKilledAnywhereKeepEveryAcknowledgedResult) { StressStore(StressedResults()); }
TEST(StoreFaults, StressSetupFilesKilledAnywhereAreOldOrNew) { StressStore(StressedSetupFiles()); }
