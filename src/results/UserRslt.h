// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: the stored results of one user for one exercise in a
// grid, one row per result, with selectable columns, a result bar in every
// row, per-item detail columns for the item exercises and a status bar with
// the user's figures of the exercise over a chosen period. The window itself
// is never shown: the results mode of the set-up window borrows its grid and
// status bar (IResultsWindow).
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/KernelResults.h"

class QAction;
class QFontMetrics;
class QFrame;
class QLabel;
class QMenu;
class QVBoxLayout;
class TMyDrawGrid;
class TPaintBox;
class TResultInfo;
struct TToneDataV5;

// Kinds of the grid's columns beyond the fixed ones: 10..46 the built-in item
// kind - 9 (1..37), 47 and up the named item DetailNames[kind - 47].
inline constexpr int kFirstItemKind = 10;
inline constexpr int kFirstNamedKind = 47;

// The name of built-in item 1..37 of an item exercise (1, 2, 7, 8, 10, 12)
// in the item library; "?" for the others.
QString BuiltInItemName(int exercise, int item, const TToneDataV5& library);

class TUserResult final : public QWidget, public IResultsWindow {
 public:
  explicit TUserResult(QWidget* parent = nullptr);
  ~TUserResult() override;

  // What the window needs of the kernel: the running practice of an exercise
  // prepared for display (nullptr when none), the working item library (the
  // names of the detail columns). Unset: no running practice; no names.
  std::function<const TResultInfo*(int exercise)> RunningResult;
  std::function<const TToneDataV5*()> Library;
  // The report window (none yet: a notice says so).
  std::function<void(int exercise, bool userChoice, int kind, int userId)> Reports;

  // --- IResultsWindow
  // The column table: the results module's.
  TResultColumns& ResultColumns() override;
  const TResultColumns& ResultColumns() const;
  QWidget* ResultsGrid() override;
  QWidget* ResultsStatusBar() override;
  void ReturnControls() override;
  QAction* ResultsAction(const std::string& name) override;
  void RefreshResults(int exercise) override;
  int ResultsExercise() const override { return resultsExercise_; }
  void SetupColumns(bool fromTable) override;
  void ApplyViewOptions() override;
  void LinkPeriodMenu(const std::vector<QAction*>& periods) override;
  void SetPeriodTitle(const QString& periodCaption) override;
  void ShowPeriodStatistics() override;
  void ShowDeleteResults(TUserInfo& user) override;
  void ShowReports(int exercise, bool userChoice, int kind, int userId) override;

  // The column kinds of the grid's columns, in order, and the names of the
  // named items of the listed results.
  const std::vector<int>& ColumnKinds() const { return columnKinds_; }
  const QStringList& DetailNames() const { return detailNames_; }

  // Handlers.
  void SpeedButton1Click();
  void Action_ViewAllAttemptsExecute();
  void Action_ViewOnlyTutorResultsExecute();
  void RememberColumnWidths();
  void Panel_StatusbarResize();
  void DrawGrid1DrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected);
  void PaintBox1Paint(QPainter& painter);
  // The text of a column's header cell, and of a text cell (kinds 0..6) of a
  // result in a cell of that width.
  QString HeaderText(int kind) const;
  QString CellText(int kind, const TResultInfo& result, const QFontMetrics& metrics, int cellWidth) const;
  // Width that shows any date of the locale's format whole.
  static int WidestDateWidth(const QFontMetrics& metrics);
  // The result of a grid row (nullptr beyond the list).
  const TResultInfo* ResultOfRow(int row) const;
  // A click on a column's header: the list is sorted by that column, a
  // second click on it turns the order round. Until then the rows stand in
  // the order they were stored.
  void SortByColumn(int col);

  // Controls, by their system names.
  TMyDrawGrid* DrawGrid1 = nullptr;
  QFrame* Panel_Statusbar = nullptr;
  QLabel *Label4 = nullptr, *Label1 = nullptr, *Label3 = nullptr, *Label2 = nullptr, *Label5 = nullptr,
         *Label6 = nullptr;
  QFrame *Bevel1 = nullptr, *Bevel2 = nullptr, *Bevel3 = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  QAction *Action_ViewColumn_Time = nullptr, *Action_ViewColumn_Tutor = nullptr,
          *Action_ViewColumn_Levelname = nullptr, *Action_ViewColumn_Duration = nullptr,
          *Action_ViewColumn_Answertime = nullptr, *Action_ViewColumn_Details = nullptr,
          *Action_ViewColumn_Detailstext = nullptr, *Action_ViewAllAttempts = nullptr,
          *Action_ViewOnlyTutorResults = nullptr;
  QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;

 // The figures of the status bar: the selected user's over the chosen
  // period, with the practice under way when it is listed.
  TCalculateItem Summary() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateStatusBar();
  void DrawResultCell(QPainter& painter, int kind, const TResultInfo& r, const QRect& rect, const QColor& background);
  void ShowTimes();
  QVBoxLayout* layout_ = nullptr;
  int resultsExercise_ = 1;
  std::vector<int> columnKinds_;
  QStringList detailNames_;
  // The running practice as listed (a copy taken at the refresh).
  std::shared_ptr<TResultInfo> running_;
  // The column kind the list is sorted by (-1: as stored) and its order.
  int sortKind_ = -1;
  bool sortDescending_ = false;
  void SortRows();
};
