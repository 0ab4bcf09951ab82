// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultsActions.h"

#include "app/SetupActions.h"

#include <QAction>

#include <memory>

#include "data/DataAxs_Users.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelResults.h"
#include "kernel/LanguageBinding.h"
#include "results/DelResult.h"
#include "results/ExportResults.h"
#include "results/Highscore_unit.h"
#include "results/Report.h"
#include "results/ResultsModule.h"
#include "results/UserPropertiesForm.h"
#include "results/UserRslt.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/TutorAxs.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

namespace {

struct tPause {
  tHmtKernel& K;
  explicit tPause(tHmtKernel& k) : K(k) { K.PauseExercise(true); }
  ~tPause() { K.PauseExercise(false); }
};

}  // namespace

void ConnectResultsActions(TMainWindows& windows, tHmtKernel& kernel, TSetupWindows& setup) {
  tHmtMainCommon* common = windows.Common();
  if (!common) return;
  // The results window, made and handed to the kernel by the results module.
  TUserResult* results = &ResultsModule().Init();
  results->RunningResult = [&kernel](int e) -> const TResultInfo* {
    return e >= 1 && e <= 12 ? &kernel.CurrentResults[size_t(e)] : nullptr;
  };
  results->Library = [&kernel]() -> const TToneDataV5* { return &kernel.ToneData; };

  TMainWindows* owner = &windows;
  // The report window, for the set-up window's Print.
  results->Reports = [owner](int exercise, bool userChoice, int kind, int userId) {
    ShowReports(exercise, userChoice, kind, owner->MainWindow()->font(), -1, userId);
  };
  SetExportLibrary([&kernel]() -> const TToneDataV5* { return &kernel.ToneData; });
  // Results mode of the set-up window.
  TSetupWindows* setupWindows = &setup;
  common->ShowResults = [owner, setupWindows](int exercise, bool right) {
    TExSetupParentObject* controller = setupWindows->Window();
    if (!controller) return;
    controller->Form()->setFont(owner->MainWindow()->font());
    controller->ShowResults(exercise, right);
  };

  // The high scores of the tutor the user works with.
  common->SetActionHandler("Action_Highscore", [&kernel, owner](QAction*, tCallKind) {
    tPause pause(kernel);
    std::string tutor;
    if (CurrentUser && CurrentUser->User.Tutor.TutorKind >= 0 && CurrentUser->User.Tutor.TutorKind <= 2)
      tutor = TutorFileOfKind(CurrentUser->User.Tutor);
    ShowHighscore(tutor, owner->MainWindow()->font());
  });

  // The user's full name and e-mail address; saved after OK.
  common->SetActionHandler("Action_LoginUserInfo", [&kernel, owner](QAction*, tCallKind) {
    if (!CurrentUser) return;
    tPause pause(kernel);
    TUserInfo& user = *CurrentUser;
    if (!ShowUserProperties(user.User.FullName, user.User.EMail, owner->MainWindow()->font())) return;
    SaveUser(user.User, true);
    CalcUserStatistics(user, false);
  });

  // The results report of the user working now.
  common->SetActionHandler("Action_Print", [&kernel, owner](QAction*, tCallKind) {
    tPause pause(kernel);
    ShowReports(kernel.CurrentExercise(), kernel.RightUserMaintenance, 3, owner->MainWindow()->font(), -1,
                CurrentUser ? CurrentUser->User.UserId : -1);
  });

  // The user's results for spreadsheets.
  common->BindClick("Menub_ExportResults", [&kernel, owner](QObject*) {
    tPause pause(kernel);
    ShowExportResults(kernel.CurrentExercise(), kernel.RightUserMaintenance, 0, owner->MainWindow()->font(), -1,
                      CurrentUser ? CurrentUser->User.UserId : -1);
  });

  // Deleting old results of the user whose results are shown (the user
  // working now until another is chosen).
  common->BindClick("Menub_Deleteresults", [&kernel, results](QObject*) {
    if (!SelectedUser) SelectedUser = CurrentUser;
    if (!SelectedUser) return;
    tPause pause(kernel);
    std::shared_ptr<TUserInfo> user = SelectedUser;
    results->ShowDeleteResults(*user);
    CalcUserStatistics(*user, true);
  });
}

void DisconnectResultsActions(TMainWindows& windows) {
  if (tHmtMainCommon* common = windows.Common()) common->ShowResults = nullptr;
  ResultsModule().Deinit();
  SetExportLibrary(nullptr);
}
