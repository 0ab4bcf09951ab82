// SPDX-License-Identifier: GPL-3.0-or-later
// The application kernel: the single tHmtKernel object that owns the twelve
// exercise objects, switches the current exercise, keeps the windows' menus
// and actions in line with it, pauses it around modal windows, dispatches
// the events posted by the MIDI, sequencer and microphone threads, and turns
// a practice into a stored result. It starts the program (InitKernel) and
// ends it (CloseQuery, ShutdownKernel).
//
// The kernel implements the lower layers' views of it (IKernelServices,
// IExerciseKernel) and reaches the windows and the devices only through
// IKernelWindows and IKernelDevices (KernelWindows.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/DataAxs_Records.h"
#include "data/DataAxs_Results.h"
#include "data/KernelServices.h"
#include "data/NonCopyable.h"
#include "exercises/ExerciseServices.h"
#include "kernel/KernelTutor.h"
#include "kernel/KernelWindows.h"

class TExerciseBaseClass;
struct tFileChordV5;

// What PauseExercise(true) stopped; the caller keeps it until the resume.
struct tPauseData {
  bool AutoNewWasOn = false;
  bool TimingWasRunning = false;
  int32_t MicMode = 0;
  int32_t MidiTarget = 0;
  int32_t Exercise = 0;
  // The practice's time away began with this pause (a window over it does
  // not count towards the practice's length).
  bool AwayFromPractice = false;
};

// Routing targets besides the exercises.
enum : int { kTargetSettingsDialog = 15, kTargetChordEditor = 16 };
enum : int { kCallSettingsDelayLoop = 254, kCallMetronome = 255 };

// The thirteen exercise-selection actions (index 0 = the start dialog).
extern const tControlId kExerciseActionIds[13];
// Clef group per exercise 0..12 (0 = no clef choice).
extern const uint8_t kClefGroup[13];
// The six clef actions by their Tag 1..6 (index Tag - 1).
extern const tControlId kClefActionIds[6];

// Score of a practice in percent, rounded: item exercises 1, 2, 3, 7, 8, 12
// (correct x 100 + questions div 2) div questions; others the score sum div
// questions; 0 without questions.
int PracticeScorePercent(int exNo, int32_t questions, int32_t scoreSum);
// The remote code of a received short MIDI message (see the dispatch).
uint32_t MidiRemoteCode(int32_t message, bool controllerSwitchedOn);
// Whether a message's remote code matches a remote-control entry.
bool RemoteCodeMatches(uint32_t entry, uint32_t code);
// The note-value tools (bit v = tool v, 0 the eraser) exercise exNo offers
// with its tool set noteTools while the tie tool is ticked or not and the
// note type (normal, dotted, triplet) is chosen; 0 outside the exercises
// that write notes.
int AllowedNoteTools(int exNo, int noteTools, bool tied, int noteType);
// The registered cursor number for the staff with note value noteValue
// chosen (0 = the arrow).
int NoteCursorNumber(int exNo, int noteValue, bool tied, bool rest);

class tHmtKernel final : public IKernelServices, public TSettingsExerciseKernel, private TNonCopyable {
 public:
  tHmtKernel();
  ~tHmtKernel() override;

  // Wiring (the caller keeps ownership; nullptr = the silent default).
  void SetWindows(IKernelWindows* windows);
  void SetDevices(IKernelDevices* devices);
  void SetTutor(IKernelTutor* tutor);
  IKernelTutor& Tutor() const;
  IKernelWindows& Windows() const { return *windows_; }
  // The windows by role (each the one object handed to SetWindows).
  IKernelControls& Controls() const { return *windows_; }
  IKernelMainView& MainView() const { return *windows_; }
  IKernelInputWindows& InputWindows() const { return *windows_; }
  IKernelViewSettings& ViewSettings() const { return *windows_; }
  IKernelStartUpWindows& StartUpWindows() const { return *windows_; }
  IKernelPrompts& Prompts() const { return *windows_; }
  IKernelDevices& Devices() const { return *devices_; }

  // --- start-up and shutdown
  // Creates the twelve exercise objects in the start-up order from the
  // registered classes. False (after an error box naming the exercise) when
  // one could not be created; the objects made so far are dropped.
  bool CreateExerciseObjects();
  // The kernel's start-up; false when the program must not run its event loop.
  bool InitKernel();
  // True when the main window may close.
  bool CloseQuery();
  void ShutdownKernel();

  // --- exercise switching
  void SelectExercise(int n);
  void ApplyControlledSettings();
  void PauseExercise(bool pause, tPauseData& data);
  void PauseExercise(bool pause) override;  // keeps its own pause record
  void SetWindowCaption(const std::string& text);
  void UpdateLimitLabels() override;
  void ApplySetupTempo();
  void SetTempo(int source, int tempo);
  void SetTempo(int beatsPerMinute) { SetTempo(0, beatsPerMinute); }
  // Note-input tools: the tool window, the tools the current exercise
  // offers, and the staff cursor of the chosen tool.
  void UpdateNoteInputActions() override;
  void ClearAccidentalActions();
  void UpdateNoteCursor() override;
  // The effective permissions of the current exercise.
  tExPermissions CurrentPermissions() const;

  // --- dispatch of posted messages (msg = LM_* number)
  void DispatchMessage(int msg, uint32_t wParam, int64_t lParam);
  void HandleMidiIn(int32_t message);
  void HandlePlaybackEvent(int32_t target, int32_t value);
  void HandleMicClap(int32_t time);
  void HandleMicPitch(int32_t bufferIndex);
  void HandleMicLevel(int32_t level);

  // --- results
  bool ExercisesWithAnswers(uint16_t mask, int32_t minCount, uint16_t& found) const;
  // The note that goes with the question whether to store the practices
  // (language text 98) when that question clears them: empty unless an
  // exercise holds answers but fewer than minCount, which are not stored.
  std::string ShortPracticeNote(int32_t minCount) const;
  // Asks the question whether to store the practices. The time its box
  // stands open is time away from the practice on the screen, as the time
  // in a window over it is.
  int AskToStorePractices(const std::string& caption, const std::string& text, const std::string& note,
                          uint32_t flags);
  // Stores the results of the exercises in mask; returns the mask of those
  // that were stored (or previewed). A failed store is reported once.
  uint16_t StoreResults(uint16_t mask, bool tutor, bool previewOnly);
  // Fills the head and item list of exercise n's practice; false when the
  // practice never started.
  bool BuildResult(int n, bool tutor, TFileResultHeadV5& head, std::vector<tChordResultNameItem>& items);
  bool CheckTutorLessonEnd() override;
  void OpenDocumentFile(const std::string& fileName);

  // --- tutor lessons
  // Puts the user's current lesson of exercise e into the set-up and the exercise.
  void ApplyTutorLesson(uint8_t e);
  void ShowLessonInfo() override;
  // Enables the exercises with lessons and goes to the first of them unless
  // the current one has lessons; true when the current exercise was kept.
  bool SelectFirstTutorExercise();
  // After the user's tutor is selected: reports the lesson numbers that were
  // held to the course (Before: the user record before) and stores the user.
  void KeepHeldLessonNumbers(const TFileUserV5& before);
  // Follows Action_Tutor's check (unless lessonOnly), then applies the
  // current exercise's lesson.
  void SetTutorMode(bool lessonOnly);
  // Lesson number lesson of exercise exNo of the loaded tutor.
  std::optional<tLessonInfo> LessonInfoOf(int exNo, int lesson) const;
  // Test data for the results displays (a hidden command of customised
  // training): made-up results of exercise 1 for as many lessons of the
  // standard tutor as the user asks for, with counts per item.
  void AddCustomLessons();

  // --- exercise set-up files
  // True when the two records differ in any byte.
  static bool SetupsDiffer(const tExerciseSetupV5& a, const tExerciseSetupV5& b);
  // True when the caller may replace the current set-up (a changed custom
  // set-up is saved first; a named one after asking); false = cancelled.
  bool AskSaveChangedSetup();
  // Loads a set-up file (silent: from switching, no questions, the built-in
  // set-up when the file can't be loaded). True when the file was loaded.
  bool LoadExerciseSetup(const std::string& fileName, bool silent);
  // Writes the current set-up; true when the file was written.
  bool SaveExerciseSetup(const std::string& fileName, bool version4);
  // Writes the library's changed custom items (false when not all were
  // saved); a new item that moved to another number is asked there by the
  // set-up.
  bool SaveLibraryItems();
  // Takes the custom items another program saved since this one last read
  // or wrote them (not in tutor mode: a tutor asks its own library); each
  // exercise asking library items applies its set-up again when it is next
  // selected (ItemsChangedFor).
  void TakeChangedCustomItems();
  // Gives the exercises in mask (bit n-1 = exercise n) their part of the
  // set-up and the lesson's question count (0 = free practice).
  void ApplySetupToExercises(uint16_t mask, int32_t questionCount);
  // True while the user's custom set-up, taken once this run, is the one in
  // use although none was saved yet (no autosave file): taking it again would
  // only drop it and every practice for the built-in set-up.
  bool CustomSetupInUse() const;
  // The documents folder's "CustomAutosave.hmt".
  static std::string AutosaveFileName();
  // What became of a custom item that a loaded set-up's items file holds
  // other than this computer's library holds it under that number.
  enum class tSetupItemFate { BroughtIn, BroughtInAs, LeftOut };
  struct tSetupItemNote {
    int Exercise;       // the first exercise of the set-up that asks it
    int Item;           // its number in the set-up file
    std::string Name;
    tSetupItemFate Fate;
    int Target;         // its number here
  };
  // Matches the custom items of a loaded set-up against the library: an item
  // the library holds the same under its number stays; one whose place is
  // empty is brought in there; one the library holds under another number
  // is asked as that (nothing to say); else it is brought in at a free place
  // of its part and asked there, or, with no free place, left out. Setup's
  // items are renumbered to match. Returns what was brought in or left out.
  static std::vector<tSetupItemNote> TakeInSetupItems(tExerciseSetupV5& setup, TToneDataV5& library,
                                                      const std::vector<tFileChordV5>& items);
  // The custom items a set-up asks for that the library does not hold (an
  // empty slot): pairs of exercise (1..12) and item number, in exercise
  // order. The set-up file keeps only item numbers, so a set-up opened on
  // another computer may name items its library lacks.
  static std::vector<std::pair<int, int>> MissingCustomItems(const tExerciseSetupV5& setup,
                                                             const TToneDataV5& library);

  // --- IKernelServices / IExerciseKernel
  int CurrentExercise() const override { return currentExercise; }
  TExerciseBaseClass* CurrentExerciseObject() const override;
  bool TutorMode() const override { return tutorMode; }
  // The current user's tutor kind (0 standard, 1 jazz, 2 the user's own
  // tutor file; -1 without a user or a tutor file).
  int CurrentTutorKind() const override;
  uint8_t AnswerTimeLimit() const { return TimeLimitSeconds; }
  int AnswerTimeLimitSeconds() const override { return TimeLimitSeconds; }
  int ClapReportDelay(int ExNo) const override;
  int HeardDelayMs() const override;
  bool ProgramSettingsOpen() const { return SettingsDialogOpen; }
  bool FirstStart() const { return firstStart; }
  bool FirstStartWizard() const { return firstStartWizard; }
  // The lower layers' windows keep their buttons as they are.
  void AdjustButtons(QWidget*) override {}
  // The stored clef of clef group 1..3 (the Tag of a clef action, 1..6; the
  // double clef when nothing valid is stored).
  int ClefChoice(int group) const override;

  TExerciseBaseClass* Exercise(int n) const { return n >= 1 && n <= 12 ? Ex[n].get() : nullptr; }
  // Whether exercise n (1..12) has an object (its class is part of the build).
  bool ExerciseAvailable(int n) const;
  // Exercises left out at creation because their class is not registered
  // (bit n-1 = exercise n).
  uint16_t MissingExercises = 0;

  // --- fields
  std::array<std::unique_ptr<TExerciseBaseClass>, 13> Ex;  // [1..12]
  int32_t currentExercise = -1;
  bool tutorMode = false;
  bool Switching = false;
  bool TutorStepArmed = true;
  int32_t ApplyCount = 0;
  bool SettingsDialogOpen = false;
  bool CustomItemsModified = false;
  // Exercises whose custom items changed under them since they last applied
  // their set-up (bit n-1 = exercise n).
  uint16_t ItemsChangedFor = 0;
  bool SetupModified = false;
  bool SetupReloaded = false;
  std::string SetupFileName;
  // A set-up the user chose on the start dialog, loaded (silently) when its
  // exercise begins: that load is the user opening it and tells what it
  // tells an open; the reload at a later start does not.
  std::string SetupChosenToOpen;
  bool RightsApplied = false;
  bool RightSetupFiles = false, RightTutorOpen = false, RightCustomItems = false,
       RightProgramSettings = false, RightResults = false, RightUserMaintenance = false,
       RightTutor = false, RightTutorEdit = false, RightImportExport = false;
  uint8_t TimeLimitSeconds = 0;
  bool LessonFinished = false;
  bool firstStart = false;
  bool firstStartWizard = false;
  uint16_t MetronomeExercises = 0;  // bit n = exercise n
  bool MicAnswerChosen = false;
  // Play-limit texts: no limit, once, twice, three times (set by the language loader).
  std::array<std::string, 4> RepeatCountTexts{"", "once", "twice", "three times"};

  // Tutor state the results use: the loaded tutor's title and its lessons
  // (LessonLookup, when set, stands in for the tutor's lessons).
  std::string TutorTitle;
  // The lesson each exercise runs (0 = none applied).
  std::array<int32_t, 13> ExerciseLesson{};
  std::function<std::optional<tLessonInfo>(int exNo, int lesson)> LessonLookup;

  // The logged-in system user's login name (false) or full name (true);
  // empty when the system gives none.
  std::function<std::string(bool fullName)> SystemUserName;
  // Whether a folder lies on a local volume (the file system's answer
  // when not set; tests script a network volume).
  std::function<bool(const std::string& folder)> LocalVolumeCheck;

  // The current exercise set-up (the built-in one until a set-up is loaded).
  tExerciseSetupV5 ExerciseSetup;
  // The working item library the exercises read (the user's, or a tutor's
  // while one is active).
  TToneDataV5 ToneData;

  // The running practice of each exercise as last previewed (index 1..12).
  std::array<TResultInfo, 13> CurrentResults;

  void SetFullRights();

  // --- program settings (HmtKernel_unit_Settings.cpp)
  // Carries ProgramSettingsRec into the windows, the guitar, the devices and
  // the language at start-up. Errors reach the caller.
  void ApplySettingsAndLanguage();
  // The same for the start-up: an error is shown ("Error loading settings")
  // and the built-in settings are used, never stored over the user's record
  // by SaveAllSettings.
  void ApplySettingsAndLanguageGuarded();
  // Offers the update check when the program file is old (not at the first
  // start).
  void CheckUpdateByAge();
  // Days since the program file was written; the executable's own age when
  // not set (tests script it).
  std::function<int()> ProgramFileAgeDays;
  // Gathers the window state, result columns and volumes and saves the
  // settings; the result is that of SaveSettings.
  bool SaveAllSettings();
  void KeepWindowsOnScreen();
  void SetFormsColor(uint32_t color);
  void ApplyGuitarSettings();
  void ApplyMainFont();
  // Runs the program settings dialog (page -1 keeps the page shown last).
  void ShowProgramSettings(int page);
  // Reads the language file into the groups selected by the bits of groups.
  bool LoadLanguageFile(const std::string& fileName, uint8_t groups);
  // The path of the current language's file.
  std::string LanguageFileName() const;
  // The program font as last applied.
  std::string MainFontName;
  int MainFontSize = 0;
  uint8_t MainFontStyle = 0;
  int MainFontCharset = 0;
  int CurrentToneNaming = 0;

 private:
  bool StoreExerciseResult(int n, bool tutor, bool previewOnly);
  void ApplySwitchActions(int e, int old);
  void LeaveExercise(int old);
  int LessonOfUser(int exNo) const;

  IKernelWindows* windows_;
  IKernelDevices* devices_;
  IKernelTutor* tutor_ = nullptr;
  tPauseData ownPause_;
  bool builtInSettingsInUse_ = false;  // the user's settings could not be applied at start-up
};

// The kernel while it exists (nullptr otherwise): KernelModule().Kernel().
tHmtKernel* Kernel();
