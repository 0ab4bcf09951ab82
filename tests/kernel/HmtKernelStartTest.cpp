// Start-up, the close query and the exercise class table.
#include "KernelTestSupport.h"

using namespace kerneltest;

namespace {

class KernelStart : public KernelFixture {};

tExerciseClassEntry Entry(std::function<std::unique_ptr<TExerciseBaseClass>()> create) {
  tExerciseClassEntry e;
  e.Create = std::move(create);
  return e;
}

TEST_F(KernelStart, CreatesTheExerciseObjectsInStartUpOrderNumbered) {
  std::vector<int> log;
  RegisterFakeExercises(&log);
  ASSERT_TRUE(kernel->CreateExerciseObjects());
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
  const Case cases[] = {
      {"throws", Entry([]() -> std::unique_ptr<TExerciseBaseClass> { throw std::runtime_error("boom"); })},
      {"null", Entry([]() -> std::unique_ptr<TExerciseBaseClass> { return nullptr; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterFakeExercises();
    RegisterExerciseClass(6, c.entry);
    boxes.Shown.clear();
    EXPECT_FALSE(kernel->InitKernel());
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Error creating Kernel objects");
    EXPECT_FALSE(boxes.Shown[0].Message.isEmpty());
    EXPECT_EQ(kernel->Exercise(1), nullptr);  // nothing half-made is kept
    EXPECT_EQ(kernel->CurrentExercise(), -1);
  }
}

TEST_F(KernelStart, ExerciseWithoutAClassIsLeftOutAndCannotBeSelected) {
  RegisterExerciseClass(6, tExerciseClassEntry{});
  ASSERT_TRUE(kernel->InitKernel());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(kernel->Exercise(6), nullptr);
  EXPECT_EQ(kernel->MissingExercises, 1u << 5);
  EXPECT_FALSE(windows.Enabled("Action_Ex6_RhythmCorr"));
  kernel->SelectExercise(6);
  EXPECT_EQ(kernel->CurrentExercise(), 0);
  kernel->SelectExercise(5);
  EXPECT_EQ(kernel->CurrentExercise(), 5);

  // Without any class there is nothing to practise: start-up stops.
  ClearExerciseClasses();
  EXPECT_FALSE(kernel->CreateExerciseObjects());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error creating Kernel objects");
}

TEST_F(KernelStart, FreshDataRootMakesAStudioUserNamedAfterTheLogin) {
  ASSERT_TRUE(kernel->InitKernel());
  ASSERT_TRUE(CurrentUser);
  const TFileUserV5& u = CurrentUser->User;
  EXPECT_EQ(u.UserName.Str(), "anna");
  EXPECT_EQ(u.FullName.Str(), "Anna Berg");
  EXPECT_EQ(u.Access, xsStudioUser);
  EXPECT_NE(u.UserId, 0);
  EXPECT_EQ(SelectedUser, CurrentUser);
  EXPECT_EQ(kernel->CurrentExercise(), 0);
  // The user is stored, and a second start finds the same user.
  TFileUserV5 stored;
  ASSERT_TRUE(FindUser(0, "anna", false, &stored));
  EXPECT_EQ(stored.UserId, u.UserId);
  // The id came from the common file: the next id drawn is a later one.
  EXPECT_GT(NewUniqueId(idKindUser), u.UserId);
}

TEST_F(KernelStart, WithoutALoginNameTheNewUserStillGetsAnIdAndIsAskedForAName) {
  systemLogin.clear();
  systemFull.clear();
  ASSERT_TRUE(kernel->InitKernel());
  EXPECT_EQ(windows.InputBoxes, 1);
  EXPECT_EQ(CurrentUser->User.FullName.Str(), "Typed Name");
  EXPECT_NE(CurrentUser->User.UserId, 0);
}

TEST_F(KernelStart, ExistingUserKeepsTheLoadedCommonRecord) {
  ASSERT_TRUE(kernel->InitKernel());
  const uint16_t id = CurrentUser->User.UserId;
  CommonData.CommonFlag15 = 0x5A;  // as read at start-up
  CurrentUser.reset();
  tHmtKernel again;
  again.SetWindows(&windows);
  again.SystemUserName = [](bool full) { return std::string(full ? "Anna Berg" : "anna"); };
  ASSERT_TRUE(again.InitKernel());
  EXPECT_EQ(CurrentUser->User.UserId, id);
  EXPECT_EQ(CommonData.CommonFlag15, 0x5A);
}

TEST_F(KernelStart, CloseQueryAsksOnlyFromFiveFreePracticeAnswers) {
  ASSERT_TRUE(kernel->InitKernel());
  Fake(1).Answer(4, 4);
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(Fake(1).Questions, 4);  // not stored, not reset

  Fake(1).Answer(1, 1);
  boxes.Script({IDCANCEL});
  EXPECT_FALSE(kernel->CloseQuery());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNOCANCEL_QUESTION));
  EXPECT_EQ(Fake(1).Questions, 5);

  boxes.Script({IDYES});
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(Fake(1).Questions, 0);  // stored and reset
  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultList->front().Object->Head.Counts[0].Asked, 5);
}

TEST_F(KernelStart, CloseQueryInTutorModeStoresOneAnswerSilently) {
  ASSERT_TRUE(kernel->InitKernel());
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
  SetDataWriteFault([](const std::string& path, size_t n) -> size_t {
    return path.find("Results/Res") != std::string::npos ? 0 : n;
  });
  boxes.Script({IDYES});  // store: yes; then every box its default (close anyway: no)
  EXPECT_FALSE(kernel->CloseQuery());
  ASSERT_GE(boxes.Shown.size(), 3u);
  EXPECT_EQ(boxes.Shown[boxes.Shown.size() - 2].Caption, "Error storing results");
  EXPECT_EQ(boxes.Shown.back().Flags, uint32_t(MB_YESNO_EXCLAMATION));
  EXPECT_EQ(Fake(2).Questions, 6);  // kept for another try

  SetDataWriteFault(nullptr);
  boxes.Script({IDYES});
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(Fake(2).Questions, 0);
}

TEST_F(KernelStart, CloseQueryStoresTheLastSetupFileButNotTheAutosave) {
  ASSERT_TRUE(kernel->InitKernel());
  kernel->SetupFileName = "/docs/" + std::string(300, 'x') + ".hmt";
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str().size(), 255u);
  kernel->SetupFileName = "/docs/CustomAutosave.hmt";
  EXPECT_TRUE(kernel->CloseQuery());
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str().substr(0, 6), "/docs/");
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str().size(), 255u);
}

}  // namespace
