// A window of its own for the results: the exercise tool bar and menu, the
// results grid and status bar borrowed from the results window, the view and
// column commands, the statistics periods, refresh (F5), delete, print and
// Close. It drives the results window only through IResultsWindow, the way
// the set-up window's results mode does.
#pragma once

#include <QDialog>
#include <QIcon>

#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenuBar;
class QPushButton;
class QToolBar;
class QVBoxLayout;
class IResultsWindow;

class TResultsModeForm final : public QDialog {
 public:
  explicit TResultsModeForm(IResultsWindow& results, QWidget* parent = nullptr);
  ~TResultsModeForm() override;

  // Runs the window modally for an exercise (0 or less: exercise 1); with
  // the right, other users' results may be chosen for the report.
  void ShowResults(int exercise, bool right);
  void ShowExerciseResults(int exercise);
  int CurrentExercise() const { return exercise_; }

  // The commands.
  void Refresh();
  void DeleteResults();
  void Print();
  void PeriodChosen(QAction* period);

  // The picture of an exercise's tool button (none: the caption shows).
  std::function<QIcon(int exercise)> ExerciseIcon;

  std::array<QAction*, 13> ExerciseActions{};  // [1..12]
  std::array<QAction*, 5> PeriodActions{};     // 1 day, 3 days, 1 week, 2 weeks, 1 month
  QAction* Action_Print = nullptr;
  QAction* Action_DeleteListuserResults = nullptr;
  QAction* Menub_refresh = nullptr;
  QAction* Menub_Close = nullptr;
  QToolBar* Toolbar_Exercise = nullptr;
  QToolBar* Toolbar_ResultColumns = nullptr;
  QWidget* Panel_Upper = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button2 = nullptr;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildMenus();
  void BorrowControls();
  void ApplyPeriod();
  void WindowLayout(bool restore);
  IResultsWindow& results_;
  QMenuBar* menuBar_ = nullptr;
  QVBoxLayout* upperLayout_ = nullptr;
  QActionGroup* exerciseGroup_ = nullptr;
  QActionGroup* periodGroup_ = nullptr;
  int exercise_ = 1;
  bool right_ = false;
  bool iconsSet_ = false;
};
