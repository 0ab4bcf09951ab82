// SPDX-License-Identifier: GPL-3.0-or-later
// tHmtMainCommon: the program's hidden common module. It owns the
// program-wide actions (ActionList1 and ActionList_NoteTools), the exercise
// timers, the image lists of the tool bars, and the exercise screen Panel1
// that it lends to the current exercise. The main window's menu items and
// tool buttons carry its actions; other modules bind their own handlers to
// the main window's items through BindClick (the run-time bindings of the
// start-up).
//
// Every action's objectName is its system name and its Tag sits in
// QAction::data(). Shortcuts follow the key rule of this port: the Command
// key is Ctrl, the Option key Alt.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "theory/CommonModule.h"

class QAction;
class QActionGroup;
class QImage;
class QTimer;
class QWidget;
class IExerciseScreen;
class TExerciseBaseClass;
class THarmonautMain;
class tExerciseTimers;
class tHmtKernel;
class tImageList;
class tClapExercise;
class TResultDisplays;
struct tMainWindowHooks;
enum class tCommonSetter;

// How an action's handler was reached: a click (the check state of a
// self-ticking action has already changed) or Execute (nothing changed).
enum class tCallKind { Click, Execute };

class tHmtMainCommon final : public QObject {
 public:
  using tHandler = void (tHmtMainCommon::*)(QAction* sender, tCallKind how);

  // FormCreate: builds the actions, timers, image lists and Panel1.
  explicit tHmtMainCommon(tHmtKernel& kernel, QObject* parent = nullptr);
  ~tHmtMainCommon() override;

  tHmtKernel& Kernel() const { return kernel_; }

  // --- actions
  QAction* Action(const QString& name) const;  // nullptr when unknown
  const std::vector<QAction*>& ActionList1() const { return actionList1_; }
  const std::vector<QAction*>& NoteToolActions() const { return noteTools_; }
  // Runs the action's handler as TAction.Execute does, without a click.
  void Execute(QAction* action);
  // Replaces the handler that a click on the action runs (other modules'
  // commands; the default handlers are this module's).
  void SetActionHandler(const QString& actionName, std::function<void(QAction*, tCallKind)> handler);

  // --- run-time bindings of the main window's own items and events
  // Handler of the main window's item Name (menu item, label, paint box).
  // The main window runs it when the item is clicked.
  void BindClick(const QString& controlName, std::function<void(QObject* sender)> handler);
  // Runs the bound handler; false when nothing is bound.
  bool RunBoundClick(const QString& controlName, QObject* sender);
  bool HasBoundClick(const QString& controlName) const;

  // The notice for a command whose window this version does not have yet:
  // names the item (its caption) and says so; the exercise is paused while
  // the notice is up and goes on after it.
  void ShowNotAvailable(const QString& itemCaption);
  // Help menu: the contents, and the page of a theory or shortcuts item by
  // its Tag (0 shortcuts, 1 intervals, 2 identifying intervals, 3 chords,
  // 4 chord progressions, 5 scales; any other Tag the contents).
  void Menub_HelpContentsClick();
  void HelpTheoryClick(const QAction* sender);
  // The help context of the current exercise's selection action (the
  // overview's on the start dialog).
  int CurrentHelpContext() const;
  // The main window's own items of such windows, in the menus' order.
  static const QStringList& NotAvailableItems();

  // Gives the main window's tool bars their image lists and its tool
  // buttons and menu items their actions (again after the note keys change).
  void BindMainWindowActions(THarmonautMain& main);
  THarmonautMain* MainWindow() const { return main_; }

  // --- timers (ExerciseTimers.h)
  tExerciseTimers& Timers() const { return *timers_; }
  QTimer* Timer(const QString& name) const;
  // The main window is being destroyed: from now on no timer handler does
  // anything and every timer stops.
  void SetDestroying();
  bool Destroying() const { return destroying_; }

  // --- image lists
  tImageList& ImageList24x24() const;
  tImageList& ImageList18x18() const;
  tImageList& ImageList16x16() const;
  tImageList& ImageList18x18Disabled() const;

  // --- the exercise screen
  // Panel1: lives in this module while no exercise is active.
  QWidget* Panel1() const { return panel1_; }
  // The screen lent to the current exercise (never null).
  IExerciseScreen* ExerciseScreen() const;
  // The exercise attached to the screen (nullptr none).
  TExerciseBaseClass* AttachedExercise() const { return attached_; }
  // Hooks of the screen's instruments: the piano's display tick while an
  // exercise uses it; the chord editor's piano while that editor owns the
  // keyboard (return true when it took the tick).
  std::function<void()> PianoTimerTick;
  std::function<bool()> ChordEditorTimerTick;

  // The result displays of the main window (set while they are wired); the
  // display setters below go through them.
  TResultDisplays* Displays = nullptr;
  void SetProgressValue(int percent);

  // The set-up file chooser: open (save false) or save mode; FileName holds
  // the proposed name and takes the chosen full path; Version4 tells that
  // the old layout was chosen. False when nothing was chosen. Empty: the
  // system's open dialog and the save dialog of the data store.
  std::function<bool(QString& fileName, bool save, bool& version4)> ChooseSetupFile;
  // The results window for an exercise, with the user-maintenance right
  // (whether other users may be chosen); runs modally while the exercise is
  // paused. Empty: a notice says the window is not there.
  std::function<void(int exercise, bool right)> ShowResults;

  // --- state
  bool GuitarOnlyInput = false;
  bool ScreenTooSmall = false;
  bool StopPressed = false;
  bool ResultsWindowFlag = false;

  // Note-input state (shared with the staff sheet and the exercises).
  int NoteInputValue() const;
  int NoteInputModifier() const;

  // Setters of the delay timers (shown in the main window's delay menus).
  void SetAutoNewQuestionDelay(int seconds);
  void SetAutoReplayDelay(int seconds);

  // What the main window's other modules plug in (set by the windows that
  // own this module; nullptr: nothing plugged in).
  void SetWindowHooks(tMainWindowHooks* hooks) { hooks_ = hooks; }
  // The option setters: the two delays set their timers and menus, the
  // answer inputs decide what Panel1 shows; then the option menus' setter.
  void CommonSetter(tCommonSetter which, int value);
  // Shows tip Number over the main window; false when the user wants it no
  // more. Without a screen nobody could answer it: DefaultValue.
  bool ShowTipWindow(int number, bool cancelButton, bool defaultValue);

  // The working-time label's hint, set as the mouse moves over it: the
  // working time of the current exercise to the second.
  void Label_ExerciseTimeMouseMove();

  // The exercise-time label, the time limit's end, the metronome display
  // (call target 255) and the pitch meter.
  void UpdateExerciseTime();
  void QuestionTimeOut();
  void SetMetronomeBeat(uint8_t a, uint8_t b);
  void SetPitchMeterReading(int cents, int tone);

  // QuestionTimeOut for exercise n (the time-limit timer and the switch).
  void QuestionTimeOut(int exNo);

  // --- action handlers (published methods of the module)
  void Speed1Click(QAction* s, tCallKind how);
  void Action_ExCtrl_NewQuestionExecute(QAction* s, tCallKind how);
  void Menub_LoadExSetupClick(QAction* s, tCallKind how);
  void Action_SaveExSetupExecute(QAction* s, tCallKind how);
  void Action_SaveAsExSetupExecute(QAction* s, tCallKind how);
  void Action_TutorExecute(QAction* s, tCallKind how);
  void Action_Tutor_OpenExecute(QAction* s, tCallKind how);
  void Action_Tutor_LessonInfoExecute(QAction* s, tCallKind how);
  void Menub_UserinfoClick(QAction* s, tCallKind how);
  void Menub_ResetResultsClick(QAction* s, tCallKind how);
  void Menub_PrintClick(QAction* s, tCallKind how);
  void Action_ExSetupExecute(QAction* s, tCallKind how);
  void Action_ResultsExecute(QAction* s, tCallKind how);
  void SpeedButton4Click(QAction* s, tCallKind how);
  void Menub_AnswerMIDIinClick(QAction* s, tCallKind how);
  void Action_AnswerInput_StaffExecute(QAction* s, tCallKind how);
  void Action_AnswerInput_MicrophoneExecute(QAction* s, tCallKind how);
  void Action_MicrophoneTuneWizExecute(QAction* s, tCallKind how);
  void SpeedButton12Click(QAction* s, tCallKind how);
  void MetroClick(QAction* s, tCallKind how);
  void Menub_ViewToolStandardClick(QAction* s, tCallKind how);
  void Action_View_LockToolbExecute(QAction* s, tCallKind how);
  void Action_Clef_DoubleExecute(QAction* s, tCallKind how);
  void Action_Playstyle_HarmExecute(QAction* s, tCallKind how);
  void Action_HighscoreExecute(QAction* s, tCallKind how);
  void Action_Note_RubberExecute(QAction* s, tCallKind how);
  void Action_Note_RestToggleExecute(QAction* s, tCallKind how);
  void Action_Note_TiedExecute(QAction* s, tCallKind how);
  void Action_Note_SharpExecute(QAction* s, tCallKind how);
  void Action_Note_MouseAccidentalsExecute(QAction* s, tCallKind how);
  void DoesNothing(QAction* s, tCallKind how);
  void NotAvailableExecute(QAction* s, tCallKind how);

  // Runs Fn; an exception escaping it is shown in the "Custom Exception"
  // box and the program goes on.
  static void Guarded(const std::function<void()>& fn);

 private:
  friend class tLentScreen;
  void CreateActions();
  void SetMainWindow(THarmonautMain* main) { main_ = main; }
  friend class THarmonautMain;
  void RunHandler(QAction* action, tCallKind how);
  bool RunSetupFileChooser(QString& fileName, bool save, bool& version4);
  void RememberChooserFolder(const QString& file);
  void AttachScreenExercise(TExerciseBaseClass* ex);

  tHmtKernel& kernel_;
  THarmonautMain* main_ = nullptr;
  tMainWindowHooks* hooks_ = nullptr;
  QWidget* panel1_ = nullptr;
  std::unique_ptr<IExerciseScreen> lentScreen_;
  std::unique_ptr<class IExerciseScreenHost> panelHost_;
  IExerciseScreen* panelScreen_ = nullptr;
  TExerciseBaseClass* attached_ = nullptr;
  std::unique_ptr<tExerciseTimers> timers_;
  std::unique_ptr<tImageList> il24_, il18_, il16_, il18Disabled_;
  std::vector<QAction*> actionList1_, noteTools_;
  struct tImpl;
  std::unique_ptr<tImpl> impl_;
  bool destroying_ = false;
  bool tutorBusy_ = false;
};

// The common module while it exists (nullptr otherwise).
tHmtMainCommon* HmtMainCommon();

// Runs an exercise control command on ex: 0 new question, 1 play the
// question, 2 play the answer, 3 check, 4 stop, 5 undo (others: nothing).
void RunExerciseControl(TExerciseBaseClass& ex, int command);

// The exercise stays paused while a box or window of a command is up.
class tPausedExercise {
 public:
  explicit tPausedExercise(tHmtKernel& k);
  ~tPausedExercise();

 private:
  tHmtKernel& k_;
};
