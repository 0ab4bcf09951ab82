// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up window's controller (TExSetupParentObject, instance
// ExSetupParentObject): edits copies of the exercise set-up and of the item
// library in the set-up window and hands them back when the user confirms.
//
//   if (ExSetupParentObject()->Execute(exercise, ToneData, caption, ExerciseSetup))
//     libraryChanged = ExSetupParentObject()->StoreResult(ToneData, ExerciseSetup);
//
// The option pages are made once (IExSetupPage, ExSetupPages.h); the page of
// the chosen exercise lends its content panel to the window's Panel_Upper.
// Modal runs go through RunTutorWindow (TutorWindows.h), so tests script
// them. The form and the results-mode extension points: ExSetupParent.h.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "data/DataAxs_Records.h"
#include "setup/ExSetupPages.h"

class QAction;
class TExSetupParentForm;

enum tWindowMode : uint8_t { wmExSetup, wmResults, wmUserList, wmUserlistWresults, wmTutorEdit, wmUserMaintenance };

// The splitter position in percent of the client height: the old value
// when the client has no height, else rounded and kept within 0..100.
uint8_t SplitterPercent(int splitterTop, int clientHeight, uint8_t old);

class TExSetupParentObject final : public QObject {
 public:
  // Takes the form's actions; the form lives as long as the controller.
  explicit TExSetupParentObject(TExSetupParentForm* form, QObject* parent = nullptr);
  ~TExSetupParentObject() override;

  TExSetupParentForm* Form() const { return form_; }

  // The page of a kind (the controller does not own it). A kind without a
  // page gets an empty one.
  void SetPage(tExSetupPageKind kind, IExSetupPage* page);
  IExSetupPage* Page(tExSetupPageKind kind) const;

  // Runs the window in set-up mode on copies of setup and library; true
  // when it was closed with OK. Exercise 0 or less opens exercise 1.
  bool Execute(int exercise, const TToneDataV5& library, const QString& captionName, const tExerciseSetupV5& setup);
  // After an Execute that returned true: reads the page back, copies the
  // working set-up into setup always and the working library into library
  // when a page changed it; returns whether it did.
  bool StoreResult(TToneDataV5& library, tExerciseSetupV5& setup);
  // Replaces the working library (a tutor's) and clears Modified.
  void SetLibrary(const TToneDataV5& library);
  // Runs the window in results mode on the results window's grid and status
  // bar (IResultsWindow, kernel/KernelResults.h) for an exercise (0 or less:
  // exercise 1); with the right, other users may be chosen for the report.
  // Nothing happens while the program has no results window.
  void ShowResults(int exercise, bool right);
  void ShowExerciseResults(int exercise);

  void SelectExercise(int exercise);
  void SaveCurrentPage();
  void UpdateControls(bool setCaptions);
  void ArrangeToolBars();
  // Places the dock's tool bars for a window width; returns the dock height.
  int PlaceToolBars(int width);
  // Restores (true) or saves the window's place from/into entry of the
  // settings' window-position table (1 set-up mode, 2 results mode).
  void WindowLayout(bool restore, int entry);
  // Binds the form's actions to the handlers (once, at start-up).
  void LinkFormEvents();
  // The language loader names the exercise actions.
  void SetExerciseAction(int exercise, const QString& caption, const QString& hint);

  // Form events.
  void FormResize();
  void FormShow();

  // Handlers.
  void ExerciseActionExecute(QAction* action);
  void AnswerInputExecute();
  void ShowToneDefExecute();
  void SelectAllExecute(bool on);
  void LockToolbarsExecute();
  void HelpExecute();
  // Results mode: a statistics period (Tag = days), F5, deleting old
  // results, the report.
  void ResultSumExecute(QAction* action);
  void RefreshExecute();
  void DeleteResultsExecute();
  void PrintExecute();

  // --- fields (in the order of the stored object)
  TToneDataV5 WorkToneData{};
  bool Modified = false;
  uint8_t AnswerInstrument = aiPiano;  // 1 piano, 2 guitar, 3 staff
  bool ResultsRight = false;
  tWindowMode Mode = wmExSetup;
  int CurrentExercise = -1;
  std::array<QAction*, 13> ExerciseActions{};  // [1..12]
  tExerciseSetupV5 WorkSetup{};
  QString CaptionName;

 private:
  void PlacePage(tExSetupPageKind kind);
  void ReturnPage(tExSetupPageKind kind);
  IExSetupPage* PageOfExercise(int exercise) const;
  // Results mode: the results window's actions into the menus and tool
  // bars (once), its grid and status bar into Panel_Upper (every run).
  void LinkResultsControls();
  void BorrowResultsControls();
  void ApplyResultSum();

  TExSetupParentForm* form_;
  std::array<IExSetupPage*, kExSetupPageKinds> pages_{};
  std::array<std::unique_ptr<TEmptyExSetupPage>, kExSetupPageKinds> emptyPages_;
  tExSetupPageKind placed_ = pkNone;
  bool linked_ = false;
  bool resultsLinked_ = false;
};

// The set-up module's controller (ExSetupModule.h), made when the window is
// first opened (nullptr before and after).
TExSetupParentObject* ExSetupParentObject();
