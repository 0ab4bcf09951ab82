// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the close query and the exercise class table.
#include <algorithm>

#include "KernelTestSupport.h"
#include "data/Seams.h"

using namespace kerneltest;

namespace {

// An empty subclass gives these tests their own suite name while using the shared kernel, boxes
// and windows of KernelFixture.
class KernelStart : public KernelFixture {};

// Builds a class table entry whose only filled part is the factory, so each case below can swap in
// a factory that fails in its own way.
tExerciseClassEntry Entry(std::function<std::unique_ptr<TExerciseBaseClass>()> create) {
  tExerciseClassEntry e;
  e.Create = std::move(create);
  return e;
}

TEST_F(KernelStart, CreatesTheExerciseObjectsInStartUpOrderNumbered) {
  std::vector<int> log;
  RegisterFakeExercises(&log);
  ASSERT_TRUE(kernel->CreateExerciseObjects());
  // Creation runs in a fixed start-up order that is not the numbering: 4 and 6 come after 10, and
  // 11 and 12 come last. The loop below shows that each object is still stored under its own
  // number and carries that number in ExNo.
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 5, 7, 8, 9, 10, 4, 6, 11, 12}));
  for (int n = 1; n <= 12; ++n) {
    ASSERT_NE(kernel->Exercise(n), nullptr);
    EXPECT_EQ(kernel->Exercise(n)->ExNo, n);
  }
}

TEST_F(KernelStart, FailingClassStopsStartUpWithAClearError) {
  struct Case {
    const char* name;
    tExerciseClassEntry entry;
  };
  // Two ways a factory can fail: by throwing, or by returning no object. Both must stop start-up
  // with the same single error box.
  const Case cases[] = {
      {"throws", Entry([]() -> std::unique_ptr<TExerciseBaseClass> { throw std::runtime_error("boom"); })},
      {"null", Entry([]() -> std::unique_ptr<TExerciseBaseClass> { return nullptr; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case registers the fake classes afresh and then overrides class 6, so the other classes
    // succeed and only the sixth fails part-way through creation.
    RegisterFakeExercises();
    RegisterExerciseClass(6, c.entry);
    boxes.Shown.clear();
    EXPECT_FALSE(kernel->InitKernel());
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Error creating Kernel objects");
    EXPECT_FALSE(boxes.Shown[0].Message.isEmpty());
    // Exercise 1 was made before class 6 failed; expecting null here shows that the objects
    // already made are dropped rather than kept.
    EXPECT_EQ(kernel->Exercise(1), nullptr);  // nothing half-made is kept
    EXPECT_EQ(kernel->CurrentExercise(), -1);
  }
}

TEST_F(KernelStart, ExerciseWithoutAClassIsLeftOutAndCannotBeSelected) {
  // A default entry has no factory. Start-up then goes on quietly, without a box, and simply
  // leaves exercise 6 out.
  RegisterExerciseClass(6, tExerciseClassEntry{});
  ASSERT_TRUE(kernel->InitKernel());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(kernel->Exercise(6), nullptr);
  // Missing exercises are kept as bits, one per exercise and numbered from zero: exercise 6 is bit
  // 5, so the mask is 1u << 5 = 32.
  EXPECT_EQ(kernel->MissingExercises, 1u << 5);
  EXPECT_FALSE(windows.Enabled(tControlId::Action_Ex6_RhythmCorr));
  // Selecting the missing exercise changes nothing, and the current exercise stays at the start
  // panel, 0. A present exercise such as 5 is still selected.
  kernel->SelectExercise(6);
  EXPECT_EQ(kernel->CurrentExercise(), 0);
  kernel->SelectExercise(5);
  EXPECT_EQ(kernel->CurrentExercise(), 5);

  // Without any class there is nothing to practise: start-up stops.
  ClearExerciseClasses();
  // With an empty class table, creation itself fails and shows the same error caption as a failing
  // factory.
  EXPECT_FALSE(kernel->CreateExerciseObjects());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error creating Kernel objects");
}

TEST_F(KernelStart, FreshDataRootMakesAStudioUserNamedAfterTheLogin) {
  ASSERT_TRUE(kernel->InitKernel());
  ASSERT_TRUE(CurrentUser);
  const TFileUserV5& u = CurrentUser->User;
  // The expected names match the login that the restart lambdas further down supply: "anna" for
  // the short name and "Anna Berg" for the full name.
  EXPECT_EQ(u.UserName.Str(), "anna");
  EXPECT_EQ(u.FullName.Str(), "Anna Berg");
  EXPECT_EQ(u.Access, xsStudioUser);
  EXPECT_NE(u.UserId, 0);
  EXPECT_EQ(SelectedUser, CurrentUser);
  EXPECT_EQ(kernel->CurrentExercise(), 0);
  // The user is stored, and a second start finds the same user.
  TFileUserV5 stored;
  // Looking the user up by name in the stored users file shows that the new user was written to
  // disk and not only kept in memory.
  ASSERT_TRUE(FindUser(0, "anna", false, &stored));
  EXPECT_EQ(stored.UserId, u.UserId);
  // The id came from the common file: the next id drawn is a later one.
  EXPECT_GT(NewUniqueId(idKindUser), u.UserId);
}

TEST_F(KernelStart, WithoutALoginNameTheNewUserStillGetsAnIdAndIsAskedForAName) {
  systemLogin.clear();
  systemFull.clear();
  ASSERT_TRUE(kernel->InitKernel());
  // With no login name to go on, the kernel asks exactly once, and the typed text becomes the full
  // name. An id is given all the same.
  EXPECT_EQ(windows.InputBoxes, 1);
  EXPECT_EQ(CurrentUser->User.FullName.Str(), "Typed Name");
  EXPECT_NE(CurrentUser->User.UserId, 0);
}

// The common file, read at every start: a healthy one is left as it is, a
// damaged one is repaired and reported also when the login user exists.
TEST_F(KernelStart, OrdinaryStartChecksAndRepairsTheCommonFile) {
  ASSERT_TRUE(kernel->InitKernel());
  const uint16_t id = CurrentUser->User.UserId;
  const std::string common = DataFolder() + "Common.da5";
  // Reads the whole common file straight from disk, so the test compares raw bytes rather than the
  // record the kernel keeps in memory.
  const auto read = [&] {
    QFile f(QString::fromStdString(common));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  };
  const auto write = [&](const QByteArray& bytes) {
    QFile f(QString::fromStdString(common));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  const QByteArray healthy = read();
  ASSERT_EQ(healthy.size(), 272);
  // Reads a little-endian 16-bit value at a byte offset. For example, bytes 0x05 and 0x01 at
  // offsets 8 and 9 give 5 | 1 << 8 = 261.
  const auto word = [](const QByteArray& b, int at) { return int(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
  // Offset 8 holds the next user id to hand out. It must already be past the id just given, or a
  // later user could receive the same id.
  const int nextUser = word(healthy, 8);
  ASSERT_GT(nextUser, id);

  // Clears the in-memory user and common record before starting a new kernel, so that the second
  // start must read both back from disk. Without this it could pass on stale memory.
  const auto restart = [&] {
    CurrentUser.reset();
    CommonData = DefaultCommonData();
    boxes.Shown.clear();
    tHmtKernel again;
    again.SetWindows(&windows);
    again.SetDevices(&devices);
    again.SystemUserName = [](bool full) { return std::string(full ? "Anna Berg" : "anna"); };
    EXPECT_TRUE(again.InitKernel());
    // The login name finds the stored user again, so a restart never creates a second user for the
    // same login.
    EXPECT_EQ(CurrentUser->User.UserId, id);  // the same user, not a new one
  };

  // Healthy: nothing reported, the file unchanged, the record in memory.
  QByteArray legacy = healthy;
  // Byte 3 is the code-page flag. A value of 0 is a valid legacy store: it is read as it stands,
  // not rewritten, and Utf8Texts becomes 0.
  legacy[3] = 0;  // a store flagged for the legacy code page
  write(legacy);
  restart();
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(read(), legacy);
  EXPECT_EQ(CommonData.Utf8Texts, 0);
  write(healthy);

  QByteArray zeroed = healthy;
  // Offsets 8 to 11 hold the two 16-bit counters, the next user id at 8 and a second value at 10.
  // Zeroing both damages the file without changing its length.
  zeroed[8] = zeroed[9] = zeroed[10] = zeroed[11] = 0;
  QByteArray flag = healthy;
  flag[3] = char(0x41);
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {{"cut", healthy.left(100)}, {"zeroed counters", zeroed}, {"damaged code-page flag", flag}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    write(c.Bytes);
    restart();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Caption.contains("Common.da5"));
    // In words a teacher knows: what the file keeps, that nothing was lost.
    const QString said = boxes.Shown[0].Caption + " " + boxes.Shown[0].Message;
    // The message must speak of users, classes and results rather than counters, and must say that
    // nothing was lost.
    EXPECT_FALSE(said.contains("counter", Qt::CaseInsensitive)) << said.toStdString();
    EXPECT_TRUE(said.contains("no user, class or result was lost")) << said.toStdString();
    const QByteArray repaired = read();
    ASSERT_EQ(repaired.size(), 272);
    // After repair, the flag is set to 1 and the file is back to its full 272 bytes.
    EXPECT_EQ(int(uint8_t(repaired[3])), 1);
    // The repaired next-id counter must lie above the id that is still in use. With id 7, for
    // example, it must be at least 8.
    EXPECT_GE(word(repaired, 8), id + 1);  // never an id already in use
    EXPECT_NE(word(repaired, 10), 0);
    // The common file is written back before the next case, so each case starts from a healthy
    // file and not from the previous case's repair.
    EXPECT_EQ(CommonData.Utf8Texts, 1);
    write(healthy);
  }
}

// A start that logs the user in by the login name finds that user whole in a
// users file cut inside another user's record: the file is repaired from its
// copy and that is said, before the first window shows.
TEST_F(KernelStart, StartRepairsAUsersFileCutInsideAnotherUsersRecord) {
  ASSERT_TRUE(kernel->InitKernel());
  const uint16_t anna = CurrentUser->User.UserId;
  TFileUserV5 other = DefaultUserRecord();
  // Berit takes the next id from the common file and carries a valid CRC, so she is a real second
  // record that is saved after Anna.
  other.UserId = NewUniqueId(idKindUser);
  other.UserName.Assign("BERIT");
  other.FullName.Assign("Berit Lund");
  other.Crc = UserRecordCrc(other);
  ASSERT_TRUE(SaveUser(other, true));
  QFile users(QString::fromStdString(UsersFilePath()));
  const qint64 whole = users.size();
  // The users file is exactly two fixed-size records long, so removing its last 300 bytes cuts
  // into Berit's record and leaves Anna's whole.
  ASSERT_EQ(whole, 2 * qint64(sizeof(TFileUserV5)));
  ASSERT_TRUE(users.resize(whole - 300));  // Berit's record cut short

  CurrentUser.reset();
  CommonData = DefaultCommonData();
  boxes.Shown.clear();
  tHmtKernel again;
  again.SetWindows(&windows);
  again.SetDevices(&devices);
  again.SystemUserName = [](bool full) { return std::string(full ? "Anna Berg" : "anna"); };
  // The start must still succeed: it finds Anna by her login name even though the record after
  // hers is damaged.
  ASSERT_TRUE(again.InitKernel());
  EXPECT_EQ(CurrentUser->User.UserId, anna);
  ASSERT_EQ(boxes.Shown.size(), 1u) << (boxes.Shown.empty() ? "no box" : boxes.Shown[0].Caption.toStdString());
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "The users file was cut short and has been repaired");
  // The repair message names the user whose record was cut, so the teacher knows whose data was
  // involved.
  EXPECT_NE(boxes.Shown[0].Message.indexOf("Berit"), -1);
  // The file is back to its full length and Berit can be found by id, which shows her record was
  // restored from the copy.
  EXPECT_EQ(QFile(QString::fromStdString(UsersFilePath())).size(), whole);
  EXPECT_TRUE(FindUser(other.UserId, std::string(), false));
}

// The time the quit question stands open is time away, not practice: 81 s of
// practice and 64 s before the answer are stored as 81 s.
TEST_F(KernelStart, TheQuitQuestionsTimeIsNotPracticeTime) {
  // Static, so the capture-free lambda below can advance this same clock while the question box is
  // open.
  static TManualClock clock;
  clock.Now = GetMilliseconds();  // the exercises' dates run on from here
  SetClock(&clock);
  ASSERT_TRUE(kernel->InitKernel());
  ProgramSettingsRec.TutorModeOn = 0;
  kernel->SelectExercise(3);
  Fake(3).Answer(6, 2);
  clock.Advance(81000);
  // Each box that is shown moves the clock on by 64 s, as if the user waited that long before
  // answering.
  boxes.OnShow = [](const TShownMessageBox&) { clock.Advance(64000); };
  boxes.Script({IDYES});
  EXPECT_TRUE(kernel->CloseQuery());
  boxes.OnShow = nullptr;
  SetClock(nullptr);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  // Duration is kept as a fraction of a day, and multiplying by 86400 gives seconds. The expected
  // 81 s shows that the 64 s the box was open were not added, which would have made 145.
  EXPECT_NEAR(ResultList->front().Object->Head.Duration * 86400, 81, 0.01);
}

TEST_F(KernelStart, CloseQueryAsksOnlyFromFiveFreePracticeAnswers) {
  ASSERT_TRUE(kernel->InitKernel());
  // Four answers fall below the five needed to keep a practice, so close needs only an information
  // box and no question.
  Fake(1).Answer(4, 4);
  EXPECT_TRUE(kernel->CloseQuery());
  // Only a practice too short to keep: one line says so, nothing is asked.
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_OK));
  EXPECT_EQ(boxes.Shown[0].Caption, "Practices with fewer than 5 answers are not saved.");
  EXPECT_EQ(boxes.Shown[0].Message, "");
  // The short practice is neither stored nor cleared. Its counter stays at 4, so a fifth answer
  // brings it up to five.
  EXPECT_EQ(Fake(1).Questions, 4);  // not stored, not reset
  boxes.Shown.clear();

  Fake(1).Answer(1, 1);
  // Cancel on the yes/no/cancel question keeps the program open and leaves the practice untouched.
  boxes.Script({IDCANCEL});
  EXPECT_FALSE(kernel->CloseQuery());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNOCANCEL_QUESTION));
  EXPECT_EQ(Fake(1).Questions, 5);

  boxes.Script({IDYES});
  EXPECT_TRUE(kernel->CloseQuery());
  // Yes stores the practice and resets its counter. The stored result shows the 5 questions asked.
  EXPECT_EQ(Fake(1).Questions, 0);  // stored and reset
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.Counts[0].Asked, 5);
}

// A practice too short to be stored goes when the program closes: the
// question says so whenever it asks, and only then.
TEST_F(KernelStart, CloseQuerySaysThatShortPracticesAreNotStored) {
  ASSERT_TRUE(kernel->InitKernel());
  // Overrides the text of this message with a test text. The %d is filled with the minimum count,
  // here 5.
  SetLanguageText(5940, "Fewer than %d answers: not saved.");
  Fake(2).Answer(6, 5);
  boxes.Script({IDCANCEL});
  EXPECT_FALSE(kernel->CloseQuery());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  // Exercise 2 has six answers, so no practice falls short and the question carries no extra line.
  EXPECT_EQ(boxes.Shown[0].Message, "");  // nothing falls short

  // Exercise 4 now has three answers, below the minimum. The question that follows mentions it,
  // and only exercise 2 is stored.
  Fake(4).Answer(3, 2);
  boxes.Script({IDYES});
  EXPECT_TRUE(kernel->CloseQuery());
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Message, "Fewer than 5 answers: not saved.");
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.ExerciseId, 2);
  // Puts the default text back, so that later tests do not see the override.
  SetLanguageText(5940, QString());
}

TEST_F(KernelStart, CloseQueryInTutorModeStoresOneAnswerSilently) {
  ASSERT_TRUE(kernel->InitKernel());
  // In tutor mode even a single answer is stored, and closing shows no box at all.
  kernel->tutorMode = true;
  Fake(3).Answer(1, 1);
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_TRUE(boxes.Shown.empty());
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.ExerciseId, 3);
}

TEST_F(KernelStart, FailedStoreOnCloseIsReportedKeepsTheResultsAndAsks) {
  ASSERT_TRUE(kernel->InitKernel());
  Fake(2).Answer(6, 5);
  // Fails every write whose path contains "Results/Res" by reporting 0 bytes written. All other
  // writes go through in full.
  SetDataWriteFault([](const std::string& path, size_t n) -> size_t {
    return path.find("Results/Res") != std::string::npos ? 0 : n;
  });
  // Script answers only the first box. The store error and the closing question fall back to their
  // defaults, and the closing question's default is no, so the program stays open.
  boxes.Script({IDYES});  // store: yes; then every box its default (close anyway: no)
  EXPECT_FALSE(kernel->CloseQuery());
  ASSERT_GE(boxes.Shown.size(), 3u);
  EXPECT_EQ(boxes.Shown[boxes.Shown.size() - 2].Caption, "Error storing results");
  EXPECT_EQ(boxes.Shown.back().Flags, uint32_t(MB_YESNO_EXCLAMATION));
  // The failed store keeps the six answers, so a later close can store them.
  EXPECT_EQ(Fake(2).Questions, 6);  // kept for another try

  SetDataWriteFault(nullptr);
  boxes.Script({IDYES});
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(Fake(2).Questions, 0);
}

TEST_F(KernelStart, CloseQueryStoresTheLastSetupFileButNotTheAutosave) {
  ASSERT_TRUE(kernel->InitKernel());
  // A path of 6 + 300 + 4 = 310 characters is cut to 255 when it is stored in the user record.
  kernel->SetupFileName = "/docs/" + std::string(300, 'x') + ".hmt";
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str().size(), 255u);
  // The autosave file is not stored as the last setup file. The record keeps the long path from
  // the step above, which shows through its "/docs/" prefix and its length of 255.
  kernel->SetupFileName = "/docs/CustomAutosave.hmt";
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str().substr(0, 6), "/docs/");
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str().size(), 255u);
}

}  // namespace

// --- the windows' steps of the start-up

namespace {

// Windows that log the start-up steps in the order the kernel runs them.
struct StartUpWindows : TestWindows {
  // Reports a screen of the size set in Width and Height, so a test can try several screens.
  void ScreenSize(int& w, int& h) const override { w = Width, h = Height; }
  void LoadCursorsAndImages() override {
    Log.push_back("cursors");
    // Logs before throwing, so the step appears in the order log even when it fails.
    if (CursorsFail) throw std::runtime_error("no cursor pictures");
  }
  void FillToolWindowTable() override { Log.push_back("tool windows"); }
  void SetMainMinimumSize(int w, int h) override {
    Log.push_back("minimum");
    MinWidth = w, MinHeight = h;
  }
  void ApplyViewSettings() override { Log.push_back("settings"); }
  void AdjustButtonsOfAllForms() override { Log.push_back("buttons"); }
  void AddUserToInfoBoard(const std::string& name) override { Log.push_back("info board " + name); }
  void ShowMainWindow() override { Log.push_back("show"); }
  int ShowPreparedConfigWizard() override {
    Log.push_back("wizard");
    // The wizard changes the settings in memory.
    if (Wizard >= 0) ProgramSettingsRec.MidiOptions.MidiVolume = 1234;
    return Wizard;
  }
  bool ShowTip(int number, bool cancel, bool def) override {
    Log.push_back("tip " + std::to_string(number));
    return TipAnswer;
  }
  void OpenUpdateCheck() override { Log.push_back("update check"); }
  void ShowStartPanel(bool in) override {
    // Only showing the start panel is logged. Hiding it does not count as a start-up step.
    if (in) Log.push_back("exercise 0");
  }
  void ShowStartDialogAtStart() override { Log.push_back("start dialog"); }
  void StopTimer(tControlId n) override {
    // Makes only the stopwatch timer throw, so that an error is raised from inside the close
    // query.
    if (n == tControlId::Timer_Stopwatch && StopwatchThrows) throw std::runtime_error("stopwatch stuck");
    TestWindows::StopTimer(n);
  }
  bool StopwatchThrows = false;
  int Width = 1440, Height = 900, MinWidth = 0, MinHeight = 0, Wizard = -1;
  bool CursorsFail = false, TipAnswer = false;
  std::vector<std::string> Log;
};

class KernelStartUp : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    kernel->SetWindows(&w);
    // Captures this, so a test can set age before InitKernel and the kernel reads the new value.
    kernel->ProgramFileAgeDays = [this] { return age; };
  }
  StartUpWindows w;
  int age = 10;
};

TEST_F(KernelStartUp, WindowStepsRunInTheStartUpOrder) {
  // An age of 121 days with a yes to the tip is what brings "tip 11" and "update check" into the
  // order log.
  age = 121;
  w.TipAnswer = true;
  ASSERT_TRUE(kernel->InitKernel());
  EXPECT_EQ(w.Log, (std::vector<std::string>{"cursors", "tool windows", "minimum", "settings", "buttons",
                                              "info board Anna Berg", "show", "wizard", "tip 11", "update check",
                                              "exercise 0", "start dialog"}));
  // The main caption is built from the program name and a language text, followed by the start
  // panel as the current exercise.
  EXPECT_EQ(w.MainCaption, "Harmonaut Studio - " + LanguageText(31).toStdString());
  EXPECT_EQ(kernel->CurrentExercise(), 0);
}

TEST_F(KernelStartUp, CursorErrorIsShownAndStartUpGoesOn) {
  w.CursorsFail = true;
  ASSERT_TRUE(kernel->InitKernel());
  ASSERT_FALSE(boxes.Shown.empty());
  // A failure to load cursors is reported, but start-up still completes and reaches the start
  // panel.
  EXPECT_EQ(boxes.Shown[0].Caption, "Error loading cursors and image resources");
  EXPECT_EQ(kernel->CurrentExercise(), 0);
}

TEST_F(KernelStartUp, SmallScreensLowerTheMinimumSize) {
  struct Case {
    int width, height, minWidth, minHeight;
  } cases[] = {{1440, 900, 811, 650}, {800, 900, 790, 650}, {1024, 768, 811, 500}, {899, 827, 790, 500}, {900, 828, 811, 650}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    w.Width = c.width, w.Height = c.height;
    ASSERT_TRUE(kernel->InitKernel());
    EXPECT_EQ(w.MinWidth, c.minWidth);
    EXPECT_EQ(w.MinHeight, c.minHeight);
  }
}

TEST_F(KernelStartUp, UpdateCheckOnlyForAnOldProgramAndNotAtTheFirstStart) {
  struct Case {
    int age;
    bool firstStart, tipAnswer;
    bool tipShown, checkOpened;
  } cases[] = {{120, false, true, false, false},
               {121, false, false, true, false},
               {121, false, true, true, true},
               {400, true, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    w.Log.clear();
    age = c.age;
    kernel->firstStart = c.firstStart;
    w.TipAnswer = c.tipAnswer;
    kernel->CheckUpdateByAge();
    EXPECT_EQ(std::count(w.Log.begin(), w.Log.end(), "tip 11"), c.tipShown ? 1 : 0);
    EXPECT_EQ(std::count(w.Log.begin(), w.Log.end(), "update check"), c.checkOpened ? 1 : 0);
  }
}

TEST_F(KernelStartUp, RightsSetTheirControls) {
  ASSERT_TRUE(kernel->InitKernel());
  EXPECT_TRUE(w.EnabledMap.at(tControlId::Action_Results));
  EXPECT_TRUE(w.EnabledMap.at(tControlId::Action_LoadExSetup));
  // Saving a setup stays disabled until something has changed.
  EXPECT_FALSE(w.EnabledMap.at(tControlId::Action_SaveExSetup));  // nothing changed yet
  EXPECT_TRUE(w.EnabledMap.at(tControlId::Menub_Programsettings));
  EXPECT_TRUE(w.EnabledMap.at(tControlId::Menu_Import));
  EXPECT_TRUE(w.VisibleMap.at(tControlId::Action_Tutor));
  // The tutor action is visible but disabled, because no exercise is selected yet.
  EXPECT_FALSE(w.EnabledMap.at(tControlId::Action_Tutor));  // no exercise yet
  EXPECT_FALSE(w.VisibleMap.at(tControlId::Action_TutorEdit));
  EXPECT_FALSE(w.VisibleMap.at(tControlId::Action_UsersStatistics));
  EXPECT_FALSE(w.VisibleMap.at(tControlId::Menub_UserMaintenance));
  EXPECT_TRUE(w.VisibleMap.at(tControlId::Action_LoginUserInfo));
}

TEST_F(KernelStartUp, WizardClosedWithOkOrAtTheFirstStartStoresTheSettings) {
  struct Case {
    int wizard;
    bool firstStart, saved;
  } cases[] = {{-1, true, false}, {0, false, false}, {0, true, true}, {1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wizard) + (c.firstStart ? " first" : ""));
    // The settings file is removed first, so a 1234 found on loading must come from this start's
    // store.
    QFile::remove(QString::fromStdString(SettingsFilePath()));
    w.Wizard = c.wizard;
    kernel->firstStart = c.firstStart;
    ASSERT_TRUE(kernel->InitKernel());
    // Settings in memory are reset to the defaults before loading, so the check reads what is on
    // disk.
    ProgramSettingsRec = DefaultSettings();
    ASSERT_TRUE(LoadSettings(CurrentUser->User.UserId));
    EXPECT_EQ(ProgramSettingsRec.MidiOptions.MidiVolume == 1234, c.saved);
  }
}

TEST_F(KernelStartUp, CloseQueryStoresTheWindowPlaceAndVolumes) {
  // Reports fixed window bounds, so the stored position can be checked exactly.
  struct PlaceWindows : StartUpWindows {
    bool MainWindowBounds(int& l, int& t, int& wd, int& h) const override {
      l = 40, t = 50, wd = 1000, h = 700;
      return true;
    }
  } place;
  kernel->SetWindows(&place);
  ASSERT_TRUE(kernel->InitKernel());
  devices.SetWaveVolume(55);
  devices.StoreMidiVolume(30000);
  ASSERT_TRUE(kernel->CloseQuery());
  ProgramSettingsRec = DefaultSettings();
  ASSERT_TRUE(LoadSettings(CurrentUser->User.UserId));
  const tWindowPosition& p = ProgramSettingsRec.WindowPositions[0];
  // Unary plus yields a plain value, so EXPECT_EQ compares a copy rather than binding to the field
  // itself.
  EXPECT_EQ(+p.Left, 40);
  EXPECT_EQ(+p.Top, 50);
  EXPECT_EQ(+p.Width, 1000);
  EXPECT_EQ(+p.Height, 700);
  EXPECT_EQ(+ProgramSettingsRec.Wave.WaveVolume, 55);
  EXPECT_EQ(+ProgramSettingsRec.MidiOptions.MidiVolume, 30000);
}

}  // namespace

namespace {

TEST_F(KernelStartUp, NetworkDataRootStopsBeforeTheMainWindowShows) {
  std::string asked;
  // Treats the folder as not on a local volume and records which folder was checked.
  kernel->LocalVolumeCheck = [&](const std::string& folder) {
    asked = folder;
    return false;
  };
  EXPECT_FALSE(kernel->InitKernel());
  // The data root is the folder checked, and the check runs before any window step.
  EXPECT_EQ(asked, DataRoot);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, LanguageText(5050));
  EXPECT_FALSE(LanguageText(5050).isEmpty());
  EXPECT_TRUE(boxes.Shown[0].Message.isEmpty());
  // None of these steps may run once the check fails, and the current exercise stays at -1, so
  // nothing was selected.
  for (const char* step : {"show", "wizard", "exercise 0", "start dialog"})
    EXPECT_EQ(std::count(w.Log.begin(), w.Log.end(), step), 0) << step;
  EXPECT_EQ(kernel->CurrentExercise(), -1);
}

TEST_F(KernelStartUp, ErrorInsideCloseQueryAsksAndNoKeepsTheProgramOpen) {
  ASSERT_TRUE(kernel->InitKernel());
  w.StopwatchThrows = true;
  boxes.Shown.clear();
  boxes.Script({IDNO});
  // The exception's text is shown in a yes/no question. No keeps the program open.
  EXPECT_FALSE(kernel->CloseQuery());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNO_EXCLAMATION));
  EXPECT_EQ(boxes.Shown[0].Message, "stopwatch stuck");
  // Yes closes in spite of the error.
  boxes.Script({IDYES});
  // Yes closes the program despite the error, and asks only once more.
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(boxes.Shown.size(), 2u);
}

}  // namespace
