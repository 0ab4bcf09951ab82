// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up window's frame (TExSetupParentForm, instance
// ExSetupParentForm). Its handlers only forward to the controller
// (TExSetupParentObject, ExSetupParentCommon.h), which holds the logic.
//
// From top to bottom: the menu bar Toolbar_Menu; TopDock with the tool bars
// Toolbar_Exercise, Toolbar_Instrument, Toolbar_UserEdit, Toolbar_UserSelect
// (ComboBox1), Toolbar_ChordItems, Toolbar_ResultColumns and
// Toolbar_UserColumns; Panel_Upper, the host of an option page; Panel_Splitter
// and Panel_Lower (never shown); Panel_Statusbar with the exercise's name
// (Label1), OK (Button_Ok) and Cancel (Button2).
//
// Results mode (TExSetupParentObject::ShowResults): the results window's
// grid and status bar (IResultsWindow, kernel/KernelResults.h) fill
// Panel_Upper; Menub_file, Menub_Results, Menub_resultsum,
// Menub_ViewResultColumns, Menub_refresh and Toolbar_ResultColumns show; the
// controller binds Action_Print, Action_DeleteListuserResults, Menub_refresh
// and the five period actions Action_Resultsum_1day … _1month (Tag = days).
#pragma once

#include <QDialog>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;
class TExSetupParentObject;

class TExSetupParentForm final : public QDialog {
 public:
  explicit TExSetupParentForm(QWidget* parent = nullptr);

  void SetController(TExSetupParentObject* controller) { controller_ = controller; }

  // Shows the separators of the View menu only beside a visible item.
  void UpdateSeparators();
  // The height of the menu bar at the top of the client area.
  int MenuHeight() const;

  QMenuBar* Toolbar_Menu = nullptr;
  QMenu* Menub_file = nullptr;
  QAction* Menub_print = nullptr;
  QAction* Menub_Deleteresults = nullptr;
  QAction* Menub_Close = nullptr;
  QMenu* Menub_exercise = nullptr;
  QMenu* Menu_ChordItems = nullptr;
  QMenu* Menub_View = nullptr;
  QMenu* Menub_Userfilter = nullptr;
  QAction* Menub_Results = nullptr;
  QMenu* Menub_resultsum = nullptr;
  QMenu* Menub_ViewResultColumns = nullptr;
  QMenu* Menub_ViewUserlistColumns = nullptr;
  QAction* Menub_SelectAllUsers = nullptr;
  QAction* Menub_refresh = nullptr;
  QAction* Separator_Instrument1 = nullptr;
  QAction* Separator_Instrument2 = nullptr;
  QMenu* Menub_User = nullptr;
  QMenu* Menu_Help = nullptr;

  QWidget* TopDock = nullptr;
  QToolBar* Toolbar_Exercise = nullptr;
  QToolBar* Toolbar_Instrument = nullptr;
  QToolBar* Toolbar_UserEdit = nullptr;
  QToolBar* Toolbar_UserSelect = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QToolBar* Toolbar_ChordItems = nullptr;
  QToolBar* Toolbar_ResultColumns = nullptr;
  QToolBar* Toolbar_UserColumns = nullptr;

  QWidget* Panel_Upper = nullptr;
  QWidget* Panel_Splitter = nullptr;
  QWidget* Panel_Lower = nullptr;
  QWidget* Panel_Statusbar = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button2 = nullptr;

  // ActionList1
  std::array<QAction*, 13> ExerciseActions{};  // [1..12], Tag = exercise
  QAction* Action_Instrument_Staff = nullptr;
  QAction* Action_Instrument_Piano = nullptr;
  QAction* Action_Instrument_Guitar = nullptr;
  std::array<QAction*, 5> ResultSumActions{};  // 1, 3, 7, 14, 30 days
  QAction* Action_Print = nullptr;
  QAction* Action_showUserListResults = nullptr;
  QAction* Action_DeleteListuserResults = nullptr;
  QAction* Action_View_LockToolb = nullptr;
  QAction* Action_Help = nullptr;
  QAction* Action_Chord_SelectAll = nullptr;
  QAction* Action_Chord_DeselectAll = nullptr;
  QAction* Action_Chord_ShowToneDef = nullptr;
  // The item page's tools (New, Play, Edit, Delete); the item page binds them.
  std::array<QAction*, 4> ChordItemActions{};

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TExSetupParentObject* controller_ = nullptr;
};
