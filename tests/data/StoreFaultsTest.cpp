// SPDX-License-Identifier: GPL-3.0-or-later
// The stores under failure: torn results tails, a failure injected at every
// write, cut, flush and rename of every store, processes killed at random
// points of storing, and two processes writing one results file at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "DataAxsStoreFixture.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataFolders.h"
#include "data/MacPlatform.h"

using namespace hmdata;

namespace {

TFileResultHeadV5 Result(int user, double date, int items = 1) {
  TFileResultHeadV5 h;
  h.UserId = uint16_t(user);
  h.ExerciseId = 1;
  h.Date = date;
  h.Counts[0] = {3, 4};
  h.Tutor.Assign("Free");
  (void)items;
  return h;
}

std::vector<tChordResultNameItem> Items(int n, const std::string& name = "item") {
  std::vector<tChordResultNameItem> v(static_cast<size_t>(n));
  for (auto& i : v) {
    i.Correct = 1;
    i.Asked = 2;
    i.Name.Assign(name);
  }
  return v;
}

std::string ResFile(int user) { return DataFolderPath() + ResultFileNameOf(user); }

// Dates of the results a file holds, each checked for a valid CRC.
std::multiset<double> StoredDates(int user, bool* allValid = nullptr) {
  std::multiset<double> dates;
  if (allValid) *allValid = true;
  if (!LoadResults(user)) return dates;
  for (const auto& e : *ResultList) {
    dates.insert(+e.Object->Head.Date);
    if (allValid && !ResultCrcValid(e.Object->Head, e.Object->Items)) *allValid = false;
  }
  return dates;
}

// Fails (or kills at) the Nth call of one kind, or of any kind.
class TInjectedFault {
 public:
  TInjectedFault(std::optional<TFileCall> call, int nth, TFileFault action) {
    SetFileFaultHook([this, call, nth, action](TFileCall c, const std::string&) {
      if (call && c != *call) return TFileFault::Go;
      if (++Seen != nth) return TFileFault::Go;
      Hit = true;
      return action;
    });
  }
  ~TInjectedFault() { SetFileFaultHook(nullptr); }
  TInjectedFault(const TInjectedFault&) = delete;
  TInjectedFault& operator=(const TInjectedFault&) = delete;
  int Seen = 0;
  bool Hit = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// Torn tails

TEST(StoreFaults, TornResultsTailIsCutWithACopyAtEveryCutPoint) {
  // Three results (the third with items), then the file cut inside the third.
  const size_t third = 2 * 294;
  const size_t cuts[] = {1, 100, 293, 294, 294 + 20, 294 + 56 * 3 - 1};
  for (const size_t cut : cuts) {
    SCOPED_TRACE(cut);
    FreshDataStore("torn");
    ASSERT_TRUE(AppendResult(Result(9, 45000), {}));
    ASSERT_TRUE(AppendResult(Result(9, 45001), {}));
    ASSERT_TRUE(AppendResult(Result(9, 45002), Items(3)));
    auto whole = ReadBytes(ResFile(9));
    ASSERT_EQ(whole.size(), third + 294 + 3 * 56);
    auto torn = whole;
    torn.resize(third + cut);
    WriteBytes(ResFile(9), torn);

    TScriptedMessageBoxes boxes;
    // The load stops at the torn tail and reports it.
    EXPECT_EQ(StoredDates(9), (std::multiset<double>{45000, 45001}));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Message.contains("incomplete result"));
    // Once: a second load and the append that cuts it say nothing more.
    StoredDates(9);
    ASSERT_TRUE(AppendResult(Result(9, 45003), Items(1)));
    EXPECT_EQ(boxes.Shown.size(), 1u);

    const auto after = ReadBytes(ResFile(9));
    ASSERT_EQ(after.size(), third + 294 + 56);
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + long(third), after.begin()));
    // The cut bytes are kept beside the file.
    const auto copy = ReadBytes(ResFile(9) + ".torn");
    EXPECT_EQ(copy, std::vector<uint8_t>(torn.begin() + long(third), torn.end()));
    bool valid = false;
    EXPECT_EQ(StoredDates(9, &valid), (std::multiset<double>{45000, 45001, 45003}));
    EXPECT_TRUE(valid);
  }
}

// A cut file mended by the next store says so, not that the file could not
// be opened: the result it stores is there.
TEST(StoreFaults, ACutResultsFileMendedByAnAppendIsSaidAsMended) {
  FreshDataStore("torn-mended");
  ASSERT_TRUE(AppendResult(Result(12, 45000), Items(1)));
  auto bytes = ReadBytes(ResFile(12));
  bytes.resize(bytes.size() - 20);
  WriteBytes(ResFile(12), bytes);
  TScriptedMessageBoxes boxes;
  ASSERT_TRUE(AppendResult(Result(12, 45001), Items(1)));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_FALSE(boxes.Shown[0].Caption.contains("Could not")) << boxes.Shown[0].Caption.toStdString();
  EXPECT_TRUE(boxes.Shown[0].Caption.contains("mended")) << boxes.Shown[0].Caption.toStdString();
  EXPECT_TRUE(boxes.Shown[0].Message.contains("incomplete result"));
  EXPECT_EQ(StoredDates(12), (std::multiset<double>{45001}));
}

TEST(StoreFaults, AnotherProgramsTornAppendBetweenOursIsCut) {
  // Our appends remember where the file ended; another program's append,
  // killed half way in between, must still be found and cut.
  FreshDataStore("torn-between");
  ASSERT_TRUE(AppendResult(Result(11, 45000), Items(2)));
  auto bytes = ReadBytes(ResFile(11));
  const size_t ours = bytes.size();
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 200);  // half a result
  WriteBytes(ResFile(11), bytes);
  TScriptedMessageBoxes boxes;
  ASSERT_TRUE(AppendResult(Result(11, 45001), Items(1)));
  EXPECT_EQ(ReadBytes(ResFile(11)).size(), ours + 294 + 56);
  EXPECT_EQ(ReadBytes(ResFile(11) + ".torn").size(), 200u);
  bool valid = false;
  EXPECT_EQ(StoredDates(11, &valid), (std::multiset<double>{45000, 45001}));
  EXPECT_TRUE(valid);
}

TEST(StoreFaults, TornTailAtAPageBoundaryLosesNoLaterResult) {
  FreshDataStore("torn4k");
  std::multiset<double> expect;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(AppendResult(Result(10, 45000 + i), Items(i % 3)));
    expect.insert(45000 + i);
  }
  auto b = ReadBytes(ResFile(10));
  ASSERT_GT(b.size(), 4096u);
  b.resize(4096);  // a kill inside a write leaves the file at a page boundary
  WriteBytes(ResFile(10), b);
  TScriptedMessageBoxes boxes;
  const std::multiset<double> kept = StoredDates(10);
  ASSERT_FALSE(kept.empty());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(AppendResult(Result(10, 46000 + i), Items(1)));
  bool valid = false;
  const std::multiset<double> now = StoredDates(10, &valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(now.size(), kept.size() + 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(now.count(46000 + i), 1u);
}

// ---------------------------------------------------------------------------
// A failure at every write, cut, flush and rename of every store

namespace {
struct TStoreTrial {
  const char* Name;
  std::function<void()> Prepare;  // a fresh store holding what must survive
  std::function<bool()> Act;      // the storing step under trial
  std::function<::testing::AssertionResult(TFileCall failed)> Intact;
  bool CallerReports = false;  // the step returns false and its callers tell the user
  // Read afresh, as the next start reads it: whether the step's change is stored.
  std::function<bool()> Changed;
};

bool HasDate(int user, double date) {
  ResultList.reset();
  return StoredDates(user).count(date) > 0;
}

::testing::AssertionResult HasDates(int user, std::multiset<double> needed) {
  bool valid = false;
  const std::multiset<double> have = StoredDates(user, &valid);
  for (double d : needed)
    if (!have.count(d)) return ::testing::AssertionFailure() << "result " << d << " lost";
  if (!valid) return ::testing::AssertionFailure() << "a stored result has a bad CRC";
  return ::testing::AssertionSuccess();
}

TFileUserV5 Person(int id, const std::string& login) {
  TFileUserV5 u = DefaultUserRecord();
  u.UserId = uint16_t(id);
  u.UserName.Assign(login);
  u.FullName.Assign(login + " Full");
  return u;
}

// Whether the user is found, as the next start finds it, with that full name.
bool UserIs(int id, const std::string& fullName) {
  TFileUserV5 u;
  return FindUser(id, std::string(), false, &u) && u.FullName.Str() == fullName;
}

::testing::AssertionResult UsersKept(std::initializer_list<std::pair<int, const char*>> users) {
  for (const auto& [id, name] : users)
    if (!UserIs(id, name)) return ::testing::AssertionFailure() << "user " << id << " lost";
  return ::testing::AssertionSuccess();
}

std::vector<TStoreTrial> Trials() {
  return {
      {"results append",
       [] {
         FreshDataStore("fault-append");
         AppendResult(Result(3, 45000), Items(2));
         AppendResult(Result(3, 45001), {});
       },
       [] { return AppendResult(Result(3, 45002), Items(1)); },
       [](TFileCall) { return HasDates(3, {45000, 45001}); }, false, [] { return HasDate(3, 45002); }},
      {"results rewrite",
       [] {
         FreshDataStore("fault-save");
         for (int i = 0; i < 3; ++i) AppendResult(Result(3, 45000 + i), Items(i));
       },
       [] {
         if (!LoadResults(3)) return false;
         ResultList->pop_back();
         return SaveResults(3);
       },
       [](TFileCall) { return HasDates(3, {45000, 45001}); }, false, [] { return !HasDate(3, 45002); }},
      {"results delete before",
       [] {
         FreshDataStore("fault-delete");
         for (int i = 0; i < 3; ++i) AppendResult(Result(3, 45000 + i), Items(i));
       },
       [] {
         int deleted = 0;
         return DeleteResultsBefore(3, deleted, 45000);
       },
       [](TFileCall) { return HasDates(3, {45001, 45002}); }, false, [] { return !HasDate(3, 45000); }},
      {"users file, new user",
       [] {
         FreshDataStore("fault-users");
         SaveUser(Person(1, "ada"), true);
         SaveUser(Person(2, "bo"), true);
       },
       [] { return SaveUser(Person(3, "cy"), true); },
       [](TFileCall) { return UsersKept({{1, "ada Full"}, {2, "bo Full"}}); }, false,
       [] { return UserIs(3, "cy Full"); }},
      {"users file, changed user",
       [] {
         FreshDataStore("fault-users-change");
         SaveUser(Person(1, "ada"), true);
         SaveUser(Person(2, "bo"), true);
       },
       [] {
         TFileUserV5 u = Person(2, "bo");
         u.FullName.Assign("bo Changed");
         return SaveUser(u, true);
       },
       [](TFileCall) { return UsersKept({{1, "ada Full"}}); }, false, [] { return UserIs(2, "bo Changed"); }},
      {"class file",
       [] {
         FreshDataStore("fault-class");
         tFileClassV5 c;
         c.ClassId = 2;
         c.ClassName.Assign("Morning");
         SaveClass(c);
       },
       [] {
         tFileClassV5 c;
         c.ClassId = 3;
         c.ClassName.Assign("Evening");
         return SaveClass(c);
       },
       [](TFileCall) -> ::testing::AssertionResult {
         ClassList.reset();
         if (ClassName(2) != "Morning") return ::testing::AssertionFailure() << "class 2 lost";
         return ::testing::AssertionSuccess();
       },
       false,
       [] {
         ClassList.reset();
         return ClassName(3) == "Evening";
       }},
      {"common counters",
       [] {
         FreshDataStore("fault-common");
         OpenCommonData();
         NewUniqueId(idKindUser);
         NewUniqueId(idKindUser);
       },
       [] { return NewUniqueId(idKindUser) != 0; },
       [](TFileCall) -> ::testing::AssertionResult {
         SetFileFaultHook(nullptr);
         const uint16_t next = NewUniqueId(idKindUser);
         if (next < 3) return ::testing::AssertionFailure() << "id " << next << " handed out twice";
         return ::testing::AssertionSuccess();
       },
       false,
       [] {
         // Id 3 was taken: the stored counter stands past it.
         FinishInterruptedUpdate(CommonFilePath());
         const auto bytes = ReadBytes(CommonFilePath());
         TFileCommonV5 rec{};
         if (bytes.size() < sizeof rec) return false;
         std::memcpy(&rec, bytes.data(), sizeof rec);
         return rec.NextUserId > 3;
       }},
      {"settings",
       [] {
         FreshDataStore("fault-settings");
         OpenCommonData();
         ProgramSettingsRec = DefaultSettings();
         ProgramSettingsRec.GuitarTuning = 3;
         SaveSettings(1);
       },
       [] {
         ProgramSettingsRec.GuitarTuning = 5;
         return SaveSettings(2);
       },
       [](TFileCall) -> ::testing::AssertionResult {
         SetFileFaultHook(nullptr);
         ProgramSettingsRec = DefaultSettings();
         if (!LoadSettings(1) || ProgramSettingsRec.GuitarTuning != 3)
           return ::testing::AssertionFailure() << "user 1's settings lost";
         return ::testing::AssertionSuccess();
       },
       false,
       [] {
         ProgramSettingsRec = DefaultSettings();
         return LoadSettings(2) && ProgramSettingsRec.UserId == 2 && ProgramSettingsRec.GuitarTuning == 5;
       }},
      {"custom items",
       [] {
         FreshDataStore("fault-items");
         TToneDataV5 lib = DefaultItemLibrary();
         LoadCustomItems(lib);
         lib.ChordTypes.Count[27] = 3;
         lib.ChordTypes.Defs[27] = lib.ChordTypes.Defs[0];
         lib.ChordTypes.Names[27].Assign("First");
         SaveCustomItems(lib);
       },
       [] {
         TToneDataV5 lib = DefaultItemLibrary();
         LoadCustomItems(lib);
         lib.ChordTypes.Count[28] = 3;
         lib.ChordTypes.Defs[28] = lib.ChordTypes.Defs[0];
         lib.ChordTypes.Names[28].Assign("Second");
         return SaveCustomItems(lib);
       },
       [](TFileCall) -> ::testing::AssertionResult {
         TToneDataV5 lib = DefaultItemLibrary();
         LoadCustomItems(lib);
         if (lib.ChordTypes.Names[27].Str() != "First") return ::testing::AssertionFailure() << "item 28 lost";
         return ::testing::AssertionSuccess();
       },
       false,
       [] {
         TToneDataV5 lib = DefaultItemLibrary();
         LoadCustomItems(lib);
         return lib.ChordTypes.Names[28].Str() == "Second";
       }},
      {"set-up file",
       [] {
         FreshDataStore("fault-setup");
         tExerciseSetupV5 a = DefaultExerciseSetup();
         a.Ex1.Items[0] = DefaultExerciseSetup().Ex1.Items[0] ? 0 : 1;
         SaveExerciseFile(CommonFolderPath() + "Mine.hmt", a, false);
       },
       [] {
         tExerciseSetupV5 b = DefaultExerciseSetup();
         return SaveExerciseFile(CommonFolderPath() + "Mine.hmt", b, false);
       },
       [](TFileCall) -> ::testing::AssertionResult {
         // The old set-up or the new one, whole.
         tExerciseSetupV5 read;
         if (!LoadExerciseFile(CommonFolderPath() + "Mine.hmt", read, true))
           return ::testing::AssertionFailure() << "the stored set-up was lost";
         return ::testing::AssertionSuccess();
       },
       true,
       [] {
         tExerciseSetupV5 read;
         return LoadExerciseFile(CommonFolderPath() + "Mine.hmt", read, true) &&
                read.Ex1.Items[0] == DefaultExerciseSetup().Ex1.Items[0];
       }},
  };
}
}  // namespace

// What the user is told of a step is what the next start finds: a step told
// as failed has left nothing of its change (a message that it will be
// completed stands for no failure), a step told as done is stored.
TEST(StoreFaults, EveryFaultOfEveryStoreIsReportedAndLosesNothingStoredBefore) {
  const TFileCall calls[] = {TFileCall::Write, TFileCall::Truncate, TFileCall::Sync, TFileCall::Rename,
                             TFileCall::SyncFolder};
  const char* callNames[] = {"write", "truncate", "fsync", "rename", "folder fsync"};
  int done = 0, failed = 0;
  for (const TStoreTrial& trial : Trials()) {
    for (size_t k = 0; k < std::size(calls); ++k) {
      for (int nth = 1; nth <= 50; ++nth) {
        SCOPED_TRACE(std::string(trial.Name) + ", " + callNames[k] + " #" + std::to_string(nth));
        trial.Prepare();
        TScriptedMessageBoxes boxes;
        bool ok = false, hit = false;
        {
          TInjectedFault fault(calls[k], nth, TFileFault::Fail);
          ok = trial.Act();
          hit = fault.Hit;
        }
        if (!hit) break;  // every call of this kind has had its failure
        const bool changed = trial.Changed();
        if (ok) {
          EXPECT_TRUE(changed) << "a step told as done is not stored";
          for (const auto& b : boxes.Shown)
            EXPECT_FALSE(b.Caption.contains("Could not")) << "a step told as done: " << b.Caption.toStdString();
        } else {
          EXPECT_FALSE(changed) << "a step told as failed is stored at the next start";
          if (!trial.CallerReports) {
            EXPECT_FALSE(boxes.Shown.empty()) << "the failure was not reported";
          }
        }
        ++(ok ? done : failed);
        EXPECT_TRUE(trial.Intact(calls[k]));
      }
    }
  }
  // Most faults fail their step; those after the change was safely in place do not.
  EXPECT_GT(failed, done);
  RecordProperty("fault_runs", done + failed);
}

// ---------------------------------------------------------------------------
// Kills at random points of storing, rewriting and deleting results

namespace {
// The script a child runs: appends, a rewrite and a deletion. Each step that
// returns true is acknowledged to the parent through Ack before the next.
void RunResultsScript(int ackFd) {
  const auto ack = [&](int step) {
    const int32_t v = step;
    (void)!::write(ackFd, &v, sizeof v);
  };
  int step = 0;
  for (int i = 0; i < 4; ++i, ++step)
    if (AppendResult(Result(5, 45000 + i), Items(i % 3, "a"))) ack(step);
  if (LoadResults(5) && SaveResults(5)) ack(step);
  ++step;
  for (int i = 4; i < 6; ++i, ++step)
    if (AppendResult(Result(5, 45000 + i), Items(1, "b"))) ack(step);
  int deleted = 0;
  if (DeleteResultsBefore(5, deleted, 45000)) ack(step);
  ++step;
  for (int i = 6; i < 8; ++i, ++step)
    if (AppendResult(Result(5, 45000 + i), Items(2, "c"))) ack(step);
}

// Step of each append in the script above, by the result's day.
const std::map<int, int> kAppendStep = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {6, 8}, {7, 9}};
constexpr int kDeleteStep = 7;

// Runs the script in a child killed at file call Nth (0: never). Returns the
// acknowledged steps.
std::set<int> RunChild(int nth, bool* killed) {
  return RunKillTrial(
      [nth](int fd) {
        int seen = 0;
        SetFileFaultHook([&](TFileCall, const std::string&) {
          return nth > 0 && ++seen == nth ? TFileFault::Kill : TFileFault::Go;
        });
        RunResultsScript(fd);
      },
      killed);
}

int CountScriptCalls() {
  FreshDataStore("kill-count");
  TScriptedMessageBoxes boxes;
  return CountFileCalls(RunResultsScript);
}

int KillTrials() {
  const char* n = std::getenv("HARMONAUT_KILL_TRIALS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 40;
}
}  // namespace

TEST(StoreFaults, KilledAtAnyPointEveryAcknowledgedResultStays) {
  const int calls = CountScriptCalls();
  ASSERT_GT(calls, 20);
  std::mt19937 random(20261213);
  const int trials = KillTrials();
  int kills = 0;
  for (int t = 0; t < trials; ++t) {
    // Every point in turn first, then random ones.
    const int nth = t < calls ? t + 1 : 1 + int(random() % unsigned(calls));
    SCOPED_TRACE("kill at file call " + std::to_string(nth));
    FreshDataStore("kill");
    bool killed = false;
    const std::set<int> acked = RunChild(nth, &killed);
    kills += killed;

    TScriptedMessageBoxes boxes;
    bool valid = false;
    const std::multiset<double> dates = StoredDates(5, &valid);
    EXPECT_TRUE(valid);
    // Steps run in order until the kill: the one after the last
    // acknowledged step may or may not have happened.
    const int reached = acked.empty() ? -1 : *acked.rbegin();
    for (const auto& [day, step] : kAppendStep) {
      if (!acked.count(step)) continue;
      if (day == 0 && reached >= kDeleteStep) {
        EXPECT_EQ(dates.count(45000 + day), 0u) << "a deleted result came back";
        continue;
      }
      if (day == 0 && reached == kDeleteStep - 1) {
        EXPECT_LE(dates.count(45000 + day), 1u);  // killed inside the deletion
        continue;
      }
      EXPECT_EQ(dates.count(45000 + day), 1u) << "acknowledged result of day " << day << " lost or doubled";
    }
    // Unchanged: every stored result is one the script wrote, byte for byte.
    if (LoadResults(5))
      for (const auto& e : *ResultList) {
        const int day = int(e.Object->Head.Date) - 45000;
        EXPECT_GE(day, 0);
        EXPECT_EQ(e.Object->Items.size(), size_t(day < 4 ? day % 3 : day < 6 ? 1 : 2));
      }
    // And the file takes further results.
    ASSERT_TRUE(AppendResult(Result(5, 47000), Items(1)));
    bool validAfter = false;
    EXPECT_EQ(StoredDates(5, &validAfter).count(47000), 1u);
    EXPECT_TRUE(validAfter);
  }
  EXPECT_GT(kills, trials / 2);
  RecordProperty("kill_trials", trials);
}

// ---------------------------------------------------------------------------
// Two programs writing one results file at once

TEST(StoreFaults, TwoProcessesAppendingAndRewritingLoseNoAcknowledgedResult) {
  FreshDataStore("two");
  ASSERT_TRUE(AppendResult(Result(6, 44000), {}));
  // Retries are quick here, and a busy file is always retried.
  SetDataFileRetryPause([](int) { ::usleep(2000); });
  int fds[2][2];
  pid_t pids[2];
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(::pipe(fds[c]), 0);
    pids[c] = ::fork();
    if (pids[c] == 0) {
      ::close(fds[c][0]);
      TScriptedMessageBoxes boxes;
      for (int i = 0; i < 500; ++i) boxes.Script({IDRETRY});
      for (int i = 0; i < 30; ++i) {
        const int32_t day = 45000 + c * 1000 + i;
        if (AppendResult(Result(6, day), Items(i % 2))) (void)!::write(fds[c][1], &day, sizeof day);
        // The second program rewrites the file from its list now and then.
        if (c == 1 && i % 4 == 0 && LoadResults(6)) SaveResults(6);
      }
      ::_exit(0);
    }
    ::close(fds[c][1]);
  }
  std::set<int> acked;
  for (int c = 0; c < 2; ++c) {
    int32_t v;
    while (::read(fds[c][0], &v, sizeof v) == sizeof v) acked.insert(v);
    ::close(fds[c][0]);
    int status = 0;
    ::waitpid(pids[c], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SetDataFileRetryPause(nullptr);
  EXPECT_GT(acked.size(), 40u);
  bool valid = false;
  const std::multiset<double> dates = StoredDates(6, &valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(dates.count(44000), 1u);
  for (int day : acked) EXPECT_EQ(dates.count(day), 1u) << "result of day " << day;
}

// ---------------------------------------------------------------------------
// Records updated in place: a kill anywhere leaves the old record or the new

namespace {
// Four records of 3,000 bytes, each filled with its version number: every
// record but the first crosses a 4 KB page boundary.
constexpr size_t kPlaceRecord = 3000;
constexpr int kPlaceRecords = 4;

std::string PlaceFile() { return DataFolderPath() + "Places.da5"; }

void WritePlaceRecord(TDataFile& file, int record, uint8_t version) {
  const std::vector<uint8_t> bytes(kPlaceRecord, version);
  ASSERT_TRUE(file.WriteAt(int64_t(record) * int64_t(kPlaceRecord), bytes.data(), bytes.size()));
}

// The version of each record, or -1 for a record of mixed bytes.
std::vector<int> PlaceVersions() {
  TDataFile file;
  std::vector<uint8_t> bytes;
  std::vector<int> versions;
  if (!file.OpenForReading(PlaceFile()) || !file.ReadAll(bytes)) return versions;
  for (int r = 0; r < kPlaceRecords && (r + 1) * kPlaceRecord <= bytes.size(); ++r) {
    const auto first = bytes.begin() + long(r * kPlaceRecord);
    const bool same = std::all_of(first, first + long(kPlaceRecord), [&](uint8_t b) { return b == *first; });
    versions.push_back(same ? *first : -1);
  }
  return versions;
}

// The child's script: version v of record v % 4, for v = 2..13, each update
// acknowledged once WriteAt returned true.
void RunPlaceScript(int ackFd) {
  TDataFile file;
  if (!file.OpenForWriting(PlaceFile(), "places")) return;
  for (int v = 2; v < 14; ++v) {
    const std::vector<uint8_t> bytes(kPlaceRecord, uint8_t(v));
    if (file.WriteAt(int64_t(v % kPlaceRecords) * int64_t(kPlaceRecord), bytes.data(), bytes.size())) {
      const int32_t a = v;
      (void)!::write(ackFd, &a, sizeof a);
    }
  }
}
// Runs the script killed at each of its file calls in turn, on a store made
// afresh each time, and checks what the next open finds against the last
// version acknowledged before the kill (1 when none was; the versions are
// written in rising order). Most calls must really have been killed at.
void KillAtEveryFileCall(const std::function<void()>& fresh, const std::function<void(int)>& script,
                         const std::function<void(int last)>& check) {
  fresh();
  const int calls = CountFileCalls(script);
  ASSERT_GE(calls, 12);
  int kills = 0;
  for (int nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE("kill at file call " + std::to_string(nth));
    fresh();
    bool killed = false;
    const std::set<int> acks = RunKillTrial(
        [nth, &script](int fd) {
          int seen = 0;
          SetFileFaultHook(
              [&](TFileCall, const std::string&) { return ++seen == nth ? TFileFault::Kill : TFileFault::Go; });
          script(fd);
        },
        &killed);
    kills += killed;
    check(acks.empty() ? 1 : *acks.rbegin());
  }
  EXPECT_GT(kills, calls / 2);
}
}  // namespace

TEST(StoreFaults, RecordsUpdatedInPlaceAreOldOrNewAfterAKillAnywhere) {
  const auto fresh = [] {
    FreshDataStore("place");
    TDataFile file;
    ASSERT_TRUE(file.OpenForWriting(PlaceFile(), "places"));
    for (int r = 0; r < kPlaceRecords; ++r) WritePlaceRecord(file, r, 1);
  };
  KillAtEveryFileCall(fresh, RunPlaceScript, [](int last) {
    // Reading finishes or drops the cut update: every record whole, holding
    // its last acknowledged version or the one the kill interrupted.
    TScriptedMessageBoxes boxes;
    const std::vector<int> versions = PlaceVersions();
    ASSERT_EQ(versions.size(), size_t(kPlaceRecords));
    for (int r = 0; r < kPlaceRecords; ++r) {
      int acked = 1;
      for (int w = 2; w <= last; ++w)
        if (w % kPlaceRecords == r) acked = w;
      const int interrupted = last + 1;
      EXPECT_TRUE(versions[r] == acked || (interrupted % kPlaceRecords == r && versions[r] == interrupted))
          << "record " << r << " holds " << versions[r] << ", acknowledged " << acked;
    }
    EXPECT_FALSE(DataFileExists(PlaceFile() + ".journal"));
  });
}

namespace {
// A whole file rewritten in place (where the folder does not let this
// account replace another account's file): version V is V repeated, of a
// length that grows and shrinks from version to version.
std::vector<uint8_t> WholeVersion(int v) { return std::vector<uint8_t>(size_t(3000 + (v % 3) * 1700), uint8_t(v)); }

void RunRewriteScript(int ackFd) {
  TDataFile file;
  if (!file.OpenForWriting(PlaceFile(), "places")) return;
  for (int v = 2; v < 8; ++v) {
    std::string error;
    if (file.RewriteInPlace(WholeVersion(v), error)) {
      const int32_t a = v;
      (void)!::write(ackFd, &a, sizeof a);
    }
  }
}

// The version the file holds as the next open finds it, -1 for a mix.
int WholeVersionStored() {
  TDataFile file;
  std::vector<uint8_t> bytes;
  if (!file.OpenForReading(PlaceFile()) || !file.ReadAll(bytes) || bytes.empty()) return -1;
  const int v = bytes[0];
  return bytes == WholeVersion(v) ? v : -1;
}
}  // namespace

TEST(StoreFaults, AFileRewrittenInPlaceIsOldOrNewAfterAKillAnywhere) {
  const auto fresh = [] {
    FreshDataStore("rewrite");
    WriteBytes(PlaceFile(), WholeVersion(1));
  };
  KillAtEveryFileCall(fresh, RunRewriteScript, [](int last) {
    TScriptedMessageBoxes boxes;
    const int stored = WholeVersionStored();
    EXPECT_TRUE(stored == last || stored == last + 1) << "holds version " << stored << ", acknowledged " << last;
    EXPECT_FALSE(DataFileExists(PlaceFile() + ".journal"));
    EXPECT_TRUE(boxes.Shown.empty());
  });
}

TEST(StoreFaults, AJournalIsReplayedWhenCompleteAndDroppedWhenCut) {
  // What a kill leaves during an update of record 2 to version 9: the
  // journal (whole, or cut short when the kill came while writing it) and,
  // once the journal was whole, half of the record written over.
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete journal" : "cut journal");
    FreshDataStore("journal");
    {
      TDataFile file;
      ASSERT_TRUE(file.OpenForWriting(PlaceFile(), "places"));
      for (int r = 0; r < kPlaceRecords; ++r) WritePlaceRecord(file, r, 1);
      WritePlaceRecord(file, 2, 7);
    }
    ASSERT_FALSE(DataFileExists(PlaceFile() + ".journal"));
    // The journal's layout: "HMJ1", offset (8 bytes), count (4), CRC-32 of
    // offset, count and bytes (4), the bytes.
    const int64_t offset = 2 * int64_t(kPlaceRecord);
    const uint32_t count = kPlaceRecord;
    const std::vector<uint8_t> bytes(kPlaceRecord, 9);
    std::vector<uint8_t> journal{'H', 'M', 'J', '1'};
    journal.resize(20);
    std::memcpy(journal.data() + 4, &offset, 8);
    std::memcpy(journal.data() + 12, &count, 4);
    uint8_t head[12];
    std::memcpy(head, &offset, 8);
    std::memcpy(head + 8, &count, 4);
    const uint32_t crc = ChainedRecordCrc32(head, sizeof head, bytes.data(), bytes.size());
    std::memcpy(journal.data() + 16, &crc, 4);
    journal.insert(journal.end(), bytes.begin(), bytes.end());
    if (!complete) journal.resize(journal.size() - 100);
    WriteBytes(PlaceFile() + ".journal", journal);
    if (complete) {
      auto torn = ReadBytes(PlaceFile());
      std::fill(torn.begin() + offset, torn.begin() + offset + 1500, uint8_t(9));
      WriteBytes(PlaceFile(), torn);
    }

    TScriptedMessageBoxes boxes;
    EXPECT_EQ(PlaceVersions(), (std::vector<int>{1, 1, complete ? 9 : 7, 1}));
    EXPECT_FALSE(DataFileExists(PlaceFile() + ".journal"));
    EXPECT_TRUE(boxes.Shown.empty());
  }
}

TEST(StoreFaults, AJournalStaysWhenTheOldBytesCouldNotBePutBack) {
  // Writes of one update: the journal, the record, then the old bytes put
  // back after the record's write failed half way. The put-back fails too:
  // the record is half new, and only the journal can make it whole.
  FreshDataStore("journal-kept");
  {
    TDataFile file;
    ASSERT_TRUE(file.OpenForWriting(PlaceFile(), "places"));
    for (int r = 0; r < kPlaceRecords; ++r) WritePlaceRecord(file, r, 1);
  }
  // Record `record` set to `value` with every write after the journal's
  // failing; the number of writes tried.
  const auto failedUpdate = [](TDataFile& file, int record, uint8_t value) {
    int writes = 0;
    SetFileFaultHook([&](TFileCall call, const std::string&) {
      return call == TFileCall::Write && ++writes >= 2 ? TFileFault::Fail : TFileFault::Go;
    });
    const std::vector<uint8_t> bytes(kPlaceRecord, value);
    EXPECT_FALSE(file.WriteAt(record * int64_t(kPlaceRecord), bytes.data(), bytes.size()));
    SetFileFaultHook(nullptr);
    return writes;
  };
  {
    TScriptedMessageBoxes boxes;
    TDataFile file;
    ASSERT_TRUE(file.OpenForWriting(PlaceFile(), "places"));
    EXPECT_EQ(failedUpdate(file, 2, 6), 3);
    EXPECT_TRUE(DataFileExists(PlaceFile() + ".journal"));
    // Said as what will happen, not as a failure.
    ASSERT_FALSE(boxes.Shown.empty());
    EXPECT_EQ(boxes.Shown.back().Caption, "The change will be completed the next time the file is opened");
    for (const auto& b : boxes.Shown) EXPECT_NE(b.Caption, "places");
    // The same program writing again first finishes what the journal holds.
    const std::vector<uint8_t> other(kPlaceRecord, 8);
    ASSERT_TRUE(file.WriteAt(0, other.data(), other.size()));
    EXPECT_FALSE(DataFileExists(PlaceFile() + ".journal"));
  }
  EXPECT_EQ(PlaceVersions(), (std::vector<int>{8, 1, 6, 1}));

  // And a kill right after leaves it to the next program that opens the file.
  {
    TScriptedMessageBoxes boxes;
    TDataFile file;
    ASSERT_TRUE(file.OpenForWriting(PlaceFile(), "places"));
    failedUpdate(file, 1, 9);
  }
  TScriptedMessageBoxes boxes;
  EXPECT_EQ(PlaceVersions(), (std::vector<int>{8, 9, 6, 1}));
  EXPECT_FALSE(DataFileExists(PlaceFile() + ".journal"));
}

TEST(StoreFaults, FailuresAfterTheBytesAreInPlaceAreSaidAsWhatHappened) {
  // An append whose flush and cut both fail: the result is whole in the file.
  {
    FreshDataStore("said-append");
    ASSERT_TRUE(AppendResult(Result(3, 45000), Items(1)));
    TScriptedMessageBoxes boxes;
    SetFileFaultHook([](TFileCall call, const std::string&) {
      return call == TFileCall::Sync || call == TFileCall::Truncate ? TFileFault::Fail : TFileFault::Go;
    });
    EXPECT_TRUE(AppendResult(Result(3, 45001), Items(2)));  // stored, as the next start finds it
    SetFileFaultHook(nullptr);
    ASSERT_FALSE(boxes.Shown.empty());
    EXPECT_TRUE(boxes.Shown.back().Message.contains("in the file whole")) << boxes.Shown.back().Message.toStdString();
    EXPECT_FALSE(boxes.Shown.back().Caption.contains("Could not"));
    for (const auto& b : boxes.Shown) EXPECT_FALSE(b.Message.contains("partly"));
    EXPECT_TRUE(HasDates(3, {45000, 45001}));
  }
  // A deletion of old results whose folder flush failed after the rename.
  {
    FreshDataStore("said-delete");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendResult(Result(3, 45000 + i), Items(i)));
    TScriptedMessageBoxes boxes;
    int deleted = 0;
    {
      TInjectedFault fault(TFileCall::SyncFolder, 1, TFileFault::Fail);
      EXPECT_TRUE(DeleteResultsBefore(3, deleted, 45000));
      EXPECT_TRUE(fault.Hit);
    }
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_FALSE(boxes.Shown[0].Caption.contains("Could not delete"));
    EXPECT_TRUE(boxes.Shown[0].Caption.contains("were deleted"));
    EXPECT_TRUE(HasDates(3, {45001, 45002}));
  }
}
