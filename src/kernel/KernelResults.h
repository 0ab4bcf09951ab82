// SPDX-License-Identifier: GPL-3.0-or-later
// The results window as the rest of the program sees it: the table of the
// results grid's column kinds (kept in the user's settings record; the
// results module owns it, the window hands it out) and the small interface through which the set-up window borrows
// the results grid, its status bar and its actions while it shows results,
// and opens the delete-results and report windows. The results layer
// implements the interface; the results module hands it over to the kernel
// module at start-up (TKernelModule::AttachResultsWindow). Until then
// nothing is there (ResultsWindow() is null).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QWidget;
class TUserInfo;
struct TFileSettingsV5;

// One fixed column kind of the results grid.
struct TResultColumn {
  QString Caption;
  int32_t Width = 150;
  bool Visible = true;
};

// Kinds 0 date, 1 time, 2 tutor, 3 level name, 4 attempts, 5 duration,
// 6 answer time, 7 total result; 8 is no column (its flag shows the texts in
// the detail bars), 9 is no column (its flag shows the detail columns, its
// width is the width of every detail column).
inline constexpr int kResultColumnKinds = 10;
enum : int {
  rcDate = 0, rcTime, rcTutor, rcLevel, rcAttempts, rcDuration, rcAnswerTime, rcTotal, rcDetailTexts, rcDetails
};
using TResultColumns = std::array<TResultColumn, kResultColumnKinds>;
// The table as it starts (before any settings are applied).
TResultColumns InitialResultColumns();

// Entries 0..9 of the settings record's result-list columns into a table,
// and back (captions are not stored).
void ResultColumnsFromSettings(const TFileSettingsV5& settings, TResultColumns& table);
void ResultColumnsToSettings(const TResultColumns& table, TFileSettingsV5& settings);

class IResultsWindow {
 public:
  virtual ~IResultsWindow() = default;

  // The grid's column table, which the settings are read into and stored
  // from.
  virtual TResultColumns& ResultColumns() = 0;

  // The grid and the status bar: the set-up window puts them into its own
  // panels while it shows results and gives them back afterwards.
  virtual QWidget* ResultsGrid() = 0;
  virtual QWidget* ResultsStatusBar() = 0;
  virtual void ReturnControls() = 0;
  // The seven column actions (Action_ViewColumn_Time, _Tutor, _Levelname,
  // _Duration, _Answertime, _Details, _Detailstext) and the two view actions
  // (Action_ViewAllAttempts, Action_ViewOnlyTutorResults) by name.
  virtual QAction* ResultsAction(const std::string& name) = 0;

  // Reloads and redraws the list; an exercise 1..12 becomes the listed one,
  // 0 keeps it.
  virtual void RefreshResults(int exercise) = 0;
  virtual int ResultsExercise() const = 0;
  // Column check marks from the table (fromTable) or the grid's columns rebuilt.
  virtual void SetupColumns(bool fromTable) = 0;
  // The two view actions' check marks from the settings record.
  virtual void ApplyViewOptions() = 0;

  // The period of the status bar's statistics: its menu takes the five
  // period actions, in order; choosing one sets the title (the period
  // action's caption) and shows the selected user's figures of the listed
  // exercise for that period.
  virtual void LinkPeriodMenu(const std::vector<QAction*>& periods) = 0;
  virtual void SetPeriodTitle(const QString& periodCaption) = 0;
  virtual void ShowPeriodStatistics() = 0;

  // The delete-results dialog for a user (modal).
  virtual void ShowDeleteResults(TUserInfo& user) = 0;
  // The report window: exercise, whether other users may be chosen, report
  // kind, the user's id.
  virtual void ShowReports(int exercise, bool userChoice, int kind, int userId) = 0;
};

// The kernel module's results window (KernelModule().ResultsWindow()).
IResultsWindow* ResultsWindow();
