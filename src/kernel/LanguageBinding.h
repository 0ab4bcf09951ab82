// SPDX-License-Identifier: GPL-3.0-or-later
// The language loader: reads a ".lan" file once and writes each text, by its
// number, into the targets of the number's group tables: properties of the
// controls of the windows that exist (found by objectName), menu and list
// entries, the numbered text variables, the item names of the item library,
// the note-name tables, the guitar's tuning names and the twelve exercise
// objects. After a load with the start-up group it rebuilds the texts that are
// composed of others (exercise names, tuning menu, time-limit menu, interval
// menu, inversion names, chord symbols).
#pragma once

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;
struct TLanguageFile;
struct TToneDataV5;

// Groups of the loader (bits of its Groups argument).
enum : uint8_t { kLanguageStartup = 1, kLanguageSettings = 2, kLanguageMicWizard = 4 };

// Window class names the tables name.
extern const char* const kLangMainWindow;      // "THarmonautMain"
extern const char* const kLangCommonModule;    // "tHmtMainCommon"
extern const char* const kLangStartDialog;     // "TMenuDialog"
extern const char* const kLangSetupWindow;     // "TExSetupParentForm"
extern const char* const kLangSettingsDialog;  // "TProgramSettings"
extern const char* const kLangMicWizard;       // "TMicrophoneWizard"
extern const char* const kLangConfigWizard;    // "TConfigWizard"

enum class tLangKind : uint8_t {
  Caption,        // Caption of a control, action, menu or window
  Hint,           // tool tip / status tip
  Item,           // entry Index of a list, radio group or menu
  Variable,       // the numbered text variable
  ChordName,      // item Index of the chord-type library
  IntervalName,   // item Index of the interval library
  ScaleName,      // item Index of the scale library
  NoteTable,      // note names, solfege, chord symbol 1, tone sizes
  Tuning,         // instrument kinds and tuning names of the guitar
  ButtonCaption,  // control button Index of the exercises in Exercises
  ExerciseText,   // a text field of the exercises in Exercises
  ExerciseInfo4,  // the fourth window-state text of the exercises in Exercises
  FitButton,      // the set-up window's tool button Control gets its text's width + 8
  WindowCaption,  // the window itself
  PageCount,      // Format(text, [number of pages of PageControl1])
  DelayMenus,     // the auto-new-question and auto-replay delay menus
  RepeatCounts,   // the play-limit texts 2 and 3
  StartButtons,   // the hint of the start dialog's twelve exercise buttons
};

enum class tLangDecoration : uint8_t {
  None, Ellipsis, Colon, Www, Ampersand, WizardNext, WizardPrevious, Parentheses, StripAmpersands
};

struct tLanguageTarget {
  uint8_t Group = kLanguageStartup;
  tLangKind Kind = tLangKind::Variable;
  std::string Window;   // class name of the window (controls only)
  std::string Control;  // objectName (controls only)
  int Index = 0;
  uint16_t Exercises = 0;  // bit n = exercise n
  tLangDecoration Decoration = tLangDecoration::None;
};

// Every target of number in every group, in the order they are assigned;
// nullptr when no table holds the number.
const std::vector<tLanguageTarget>* LanguageTargets(int number);
// The numbers that the tables of group hold, ascending.
std::vector<int> LanguageTableNumbers(uint8_t group);
// The text as the decoration makes it.
QString DecorateLanguageText(const QString& text, tLangDecoration decoration);

// The start dialog's twelve exercise buttons, by exercise 1..12.
extern const char* const kStartDialogExerciseButtons[13];
// The kernel's exercise-selection actions, by exercise 1..12.
extern const char* const kExerciseSelectionActions[13];

class TLanguageBinder {
 public:
  // Windows by class name. A window that is not registered is looked for
  // among the application's top-level widgets (by class name or objectName).
  void SetWindow(const QString& className, QObject* window);
  QObject* Window(const QString& className) const;
  // A window created after the language was loaded: registered, and its
  // controls get the texts of the start-up group as last loaded.
  void BindWindow(const QString& className, QObject* window);
  // A panel of the window that is not its child (found as the window's own).
  void AddWindowPart(const QString& className, QObject* part);
  // A control of a window by objectName (the window itself for an empty name).
  QObject* Control(const QString& className, const QString& objectName) const;

  // What the loader writes besides controls and variables.
  TToneDataV5* Library = nullptr;
  // The library when Library is not set (the kernel's working library).
  std::function<TToneDataV5*()> LibraryOf;
  std::function<void(int exercise, int button, const QString& caption)> ExerciseButtonCaption;
  std::function<void(int exercise, int field, const QString& text)> ExerciseInfoText;
  // The conditions of the settings-dialog and microphone-wizard groups.
  std::function<bool()> SettingsDialogOpen;
  std::function<bool()> MicWizardPreparing;
  // Start dialog: rebuild of the info board after a load.
  std::function<void()> RebuildInfoBoard;
  // The set-up window controller's exercise actions (caption, hint).
  std::function<void(int exercise, const QString& caption, const QString& hint)> SetupExerciseAction;

  // Reads the file and applies the groups selected by the bits of groups.
  // False when the file cannot be opened (after a message box); true
  // otherwise, also when reading stopped at an error (after an error box).
  bool LoadLanguageFile(const QString& fileName, uint8_t groups);

  // Before a language other than English is read: the English text of every
  // number that file lacks, so that no text stays empty or stays that of the
  // language shown before.
  void ApplyEnglishFallback(const QString& fileName, const TLanguageFile& file, uint8_t groups);
  // Assigns text to the targets of number in the selected groups whose
  // condition holds. Throws std::runtime_error when a format text does not
  // fit its values.
  void Apply(int number, const QString& text, uint8_t groups);
  // The composed texts (after a start-up-group load).
  void Compose();

  // ExerciseNames: the caption of exercise n's selection action (1..12).
  QString ExerciseName(int n) const;
  // Play-limit texts: no limit, once, twice, three times.
  QString RepeatCountText(int index) const;

 private:
  void Assign(const tLanguageTarget& t, int number, const QString& text);
  QHash<QString, QPointer<QObject>> windows_;
  QHash<QString, QList<QPointer<QObject>>> parts_;
  QMap<int, QString> startupTexts_;
  QString repeatCounts_[4];
  QString exerciseNames_[13];
};

// The program's loader (the kernel module's).
TLanguageBinder& LanguageBinder();

// TranspositionNames[t] for t = -26..12: language text 5660 - t.
QString TranspositionName(int t);
