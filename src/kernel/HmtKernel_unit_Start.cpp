// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel object, the exercise class table, start-up, the close query and
// the teardown.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/HmtKernel_unit_Settings.h"
#include "kernel/KernelModule.h"

namespace {

std::string StartText(int number) { return LanguageText(number).toStdString(); }

// Asks whether to close after something could not be saved; true = close.
bool AskCloseAfterError(const std::string& detail) {
  return ShowMessageBox(std::string(), "Your data could not be saved completely. Close anyway?", detail,
                        MB_YESNO_EXCLAMATION) == IDYES;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exercise class table (the kernel module's)

void RegisterExerciseClass(int exNo, tExerciseClassEntry entry) {
  if (exNo >= 1 && exNo <= 12) KernelModule().Classes[size_t(exNo)] = std::move(entry);
}

const tExerciseClassEntry* ExerciseClassOf(int exNo) {
  if (exNo < 1 || exNo > 12 || !KernelModule().Classes[size_t(exNo)].Create) return nullptr;
  return &KernelModule().Classes[size_t(exNo)];
}

void ClearExerciseClasses() {
  for (auto& c : KernelModule().Classes) c = {};
}

// ---------------------------------------------------------------------------

tHmtKernel* Kernel() { return KernelModule().Kernel(); }

tHmtKernel::tHmtKernel()
    : ExerciseSetup(DefaultExerciseSetup()),
      ToneData(DefaultItemLibrary()),
      windows_(&KernelModule().SilentWindows()),
      devices_(&KernelModule().SilentDevices()) {
  KernelModule().KernelMade(this);
}

tHmtKernel::~tHmtKernel() { KernelModule().KernelFreed(this); }

void tHmtKernel::SetWindows(IKernelWindows* windows) {
  windows_ = windows ? windows : &KernelModule().SilentWindows();
}
void tHmtKernel::SetDevices(IKernelDevices* devices) {
  devices_ = devices ? devices : &KernelModule().SilentDevices();
}

TExerciseBaseClass* tHmtKernel::CurrentExerciseObject() const { return Exercise(currentExercise); }

void tHmtKernel::SetFullRights() {
  RightSetupFiles = RightTutorOpen = RightCustomItems = RightProgramSettings = RightResults = true;
  RightUserMaintenance = false;
  RightTutor = true;
  RightTutorEdit = false;
  RightImportExport = true;
  IKernelControls& w = Controls();
  w.SetEnabled(tControlId::Action_LoadExSetup, RightSetupFiles);
  w.SetEnabled(tControlId::Action_SaveExSetup, RightSetupFiles && SetupModified);
  w.SetEnabled(tControlId::Action_SaveAsExSetup, RightSetupFiles);
  w.SetVisible(tControlId::Action_Tutor, RightTutor);
  w.SetEnabled(tControlId::Action_Tutor, RightTutor && currentExercise > 0);
  w.SetVisible(tControlId::Action_TutorEdit, RightTutorEdit);
  w.SetEnabled(tControlId::Action_Tutor_Open, RightTutorOpen);
  w.SetEnabled(tControlId::Menu_Import, RightImportExport);
  w.SetEnabled(tControlId::Menu_Export, RightImportExport);
  w.SetVisible(tControlId::Action_UsersStatistics, RightUserMaintenance);
  w.SetVisible(tControlId::Menub_UserMaintenance, RightUserMaintenance);
  w.SetVisible(tControlId::TBXSeparatorItem36, RightUserMaintenance);
  w.SetEnabled(tControlId::Action_Results, RightResults);
  w.SetEnabled(tControlId::Menub_Programsettings, RightProgramSettings);
  w.SetVisible(tControlId::Action_LoginUserInfo, RightProgramSettings);
  RightsApplied = true;
}

bool tHmtKernel::CreateExerciseObjects() {
  std::array<std::unique_ptr<TExerciseBaseClass>, 13> made;
  MissingExercises = 0;
  for (int n : kExerciseCreationOrder) {
    const tExerciseClassEntry* entry = ExerciseClassOf(n);
    if (!entry) {
      // An exercise whose class is not part of this build is left out: its
      // selection stays disabled. A class that fails to make its object
      // stops start-up below.
      MissingExercises |= uint16_t(1u << (n - 1));
      continue;
    }
    std::string error;
    try {
      made[n] = entry->Create();
      if (!made[n]) throw std::runtime_error("exercise " + std::to_string(n) + " could not be created");
      made[n]->ExNo = uint8_t(n);
      if (entry->UseSources) entry->UseSources(*made[n], ExerciseSetup, ToneData);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error creating exercise " + std::to_string(n);
    }
    if (!error.empty()) {
      ShowErrorBox("Error creating Kernel objects", error);
      MissingExercises = 0;
      return false;
    }
  }
  if (MissingExercises == 0x0FFF) {
    ShowErrorBox("Error creating Kernel objects", "No exercise class is registered.");
    MissingExercises = 0;
    return false;
  }
  Ex = std::move(made);
  return true;
}

bool tHmtKernel::ExerciseAvailable(int n) const { return Exercise(n) != nullptr; }

bool tHmtKernel::InitKernel() {
  IKernelWindows& w = Windows();
  // The exercise objects and the running results. Without all twelve
  // objects the program cannot work: start-up stops here.
  if (!CreateExerciseObjects()) return false;
  for (int n = 1; n <= 12; ++n)
    if (!ExerciseAvailable(n)) w.SetEnabled(kExerciseActionIds[n], false);
  for (auto& r : CurrentResults) r = TResultInfo{};
  // The note-input cursors and the start dialog's glyphs.
  try {
    w.LoadCursorsAndImages();
  } catch (const std::exception& e) {
    ShowErrorBox("Error loading cursors and image resources", e.what());
  }
  RightsApplied = false;
  w.FillToolWindowTable();
  w.FillExCtrlActions();
  w.SetMainCaption("Harmonaut Studio");
  // Small screens lower the main window's minimum size.
  {
    int screenWidth = 0, screenHeight = 0;
    w.ScreenSize(screenWidth, screenHeight);
    w.SetMainMinimumSize(screenWidth < 900 ? 790 : 811, screenHeight - 128 < 700 ? 500 : 650);
  }

  const std::string systemName = SystemUserName ? SystemUserName(false) : CurrentUserName(false);
  const std::string systemFullName = SystemUserName ? SystemUserName(true) : CurrentUserName(true);

  EnsureDataFiles();
  // The common record at every start: the code page of every stored text and
  // the id counters, checked and repaired before any user is read.
  OpenCommonData();

  // A users file cut short gets the users it lost back from its copy (and
  // says so) before any user is looked for: the login user may well be
  // whole in it while another's record was cut.
  RestoreCutUsers();

  // The user: the one named after the login, else user 1.
  bool found = systemName.empty() ? FindUser(1, std::string(), true) : FindUser(0, systemName, true);
  if (!found) {
    if (!CurrentUser) CurrentUser = std::make_shared<TUserInfo>();
    TFileUserV5& rec = CurrentUser->User;
    rec = DefaultUserRecord();
    rec.Access = xsStudioUser;
    // Every new user takes its id from the common file, also when the
    // system gives no login name.
    rec.UserId = NewUniqueId(idKindUser);
    if (rec.UserId == 0) {
      ShowErrorBox("Error creating the first user", "No user id could be drawn from the common data file.");
      return false;
    }
    if (!systemName.empty()) rec.UserName.Assign(systemName.substr(0, 31));
    // The rights are not set yet: the settings of user 1 (or the defaults)
    // are the new user's start.
    ApplySettingsAndLanguageGuarded();
    std::string fullName = !systemFullName.empty() ? systemFullName : systemName;
    if (fullName.empty()) w.InputBox(std::string(), StartText(5030), fullName);
    rec.FullName.Assign(fullName.substr(0, 31));
    if (!SaveUser(rec, true)) ShowErrorBox("Error saving the new user", rec.UserName.Str());
  }

  SetFullRights();
  SelectedUser = CurrentUser;
  if (found) ApplySettingsAndLanguageGuarded();

  if (!(LocalVolumeCheck ? LocalVolumeCheck(DataRoot) : IsLocalVolume(DataRoot))) {
    std::string text = StartText(5050);
    if (text.empty())  // no language file: the reason still shows
      text = "The Harmonaut data folder lies on a network drive. Harmonaut can only run with its data on a local drive.";
    ShowErrorBox(text, std::string());
    return false;
  }
  w.AdjustButtonsOfAllForms();
  if (CurrentUser) {
    CalcUserStatisticsInBackground(*CurrentUser);
    const std::string& full = CurrentUser->User.FullName.Str();
    w.AddUserToInfoBoard(full.empty() ? CurrentUser->User.UserName.Str() : full);
  }

  // Every exercise takes its options once, before any is entered.
  ApplySetupToExercises(0x0FFF, 0);

  w.ShowMainWindow();
  // The configuration wizard prepared with the settings.
  const int wizard = w.ShowPreparedConfigWizard();
  if (wizard >= 0 && (wizard == 1 || firstStart) && CurrentUser) SaveSettings(CurrentUser->User.UserId);
  CheckUpdateByAge();
  SelectExercise(0);
  w.ShowStartDialogAtStart();
  return true;
}

void tHmtKernel::ApplySettingsAndLanguageGuarded() {
  try {
    ApplySettingsAndLanguage();
  } catch (const std::exception& e) {
    ShowErrorBox("Error loading settings", e.what());
    ProgramSettingsRec = DefaultSettings();
    builtInSettingsInUse_ = true;
  } catch (...) {
    ShowErrorBox("Error loading settings", std::string());
    ProgramSettingsRec = DefaultSettings();
    builtInSettingsInUse_ = true;
  }
}

void tHmtKernel::CheckUpdateByAge() {
  const int age = ProgramFileAgeDays ? ProgramFileAgeDays() : ProgramFileAge();
  if (UpdateCheckDue(firstStart, age) && Prompts().ShowTip(11, true, false)) StartUpWindows().OpenUpdateCheck();
}

bool tHmtKernel::CloseQuery() {
  try {
    const bool tutor = tutorMode;
    uint16_t found = 0;
    if (ExercisesWithAnswers(0x0FFF, MinAnswersForResult(tutor), found)) {
      const int answer = tutor ? IDYES
                               : AskToStorePractices(StartText(5008), StartText(98),
                                                     ShortPracticeNote(MinAnswersForResult(tutor)),
                                                     MB_YESNOCANCEL_QUESTION);
      if (answer == IDCANCEL) return false;
      if (answer == IDYES) {
        const uint16_t stored = StoreResults(found, tutor, false);
        for (int n = 1; n <= 12; ++n)
          if ((stored >> (n - 1)) & 1) Ex[n]->ResetExercise(true);
        // Results that could not be stored are kept in their exercises.
        if (stored != found && !AskCloseAfterError("Some results could not be stored.")) return false;
      }
    } else if (const std::string note = ShortPracticeNote(MinAnswersForResult(tutor)); !note.empty()) {
      // Only practices too short to keep: said in one line, not lost unsaid.
      AskToStorePractices(StartText(5008), note, std::string(), MB_OK);
    }

    if (!AskSaveChangedSetup()) return false;

    if (CurrentUser) {
      if (!IsAutosaveFile(SetupFileName))
        CurrentUser->User.LastSetupFile.Assign(SetupFileName.substr(0, 255));
      if (!SaveUser(CurrentUser->User, true) && !AskCloseAfterError("The user record could not be saved."))
        return false;
    }
    Controls().StopTimer(tControlId::Timer_Stopwatch);
    Tutor().RestoreUserLibrary();
    if (RightProgramSettings && CurrentUser && !SaveAllSettings() &&
        !AskCloseAfterError("The settings could not be saved."))
      return false;
    return true;
  } catch (const std::exception& e) {
    return AskCloseAfterError(e.what());
  } catch (...) {
    return AskCloseAfterError("Unknown error");
  }
}

void tHmtKernel::ShutdownKernel() {
  try {
    Devices().CloseMicInput();
  } catch (...) {
    // Shutting down goes on whatever fails; there is no one left to tell.
  }
  try {
    Tutor().ClearTutorLessons();
    ExerciseLesson.fill(0);
  } catch (...) {
    // Shutting down goes on whatever fails; there is no one left to tell.
  }
  try {
    CurrentUser.reset();
  } catch (...) {
    // Shutting down goes on whatever fails; there is no one left to tell.
  }
  for (auto& r : CurrentResults) r = TResultInfo{};
}
