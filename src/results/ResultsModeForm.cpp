/*
 * Runs a modal window of its own for browsing one user's results. The constructor builds the
 * exercise, period and command actions, the tool bars and the menus. ShowResults then sets every
 * text from the language file and moves the results window's grid and status bar into Panel_Upper.
 * It applies the stored view options and period, shows the chosen exercise, restores the saved
 * geometry and runs exec. Afterwards it hands the grid and status bar back and saves the geometry.
 * All results work goes through the IResultsWindow reference. The period index and the window
 * position persist between openings in ProgramSettingsRec. The shown user is SelectedUser, which
 * falls back to CurrentUser.
 */
#include "results/ResultsModeForm.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/HmTypes.h"
#include "data/LanguageTexts.h"
#include "kernel/KernelResults.h"
#include "kernel/LanguageBinding.h"
#include "results/UserRslt.h"

namespace {

// The three period tables run in parallel. An index 0..4 is what SetupWindowValue stores, and the
// day count becomes the action's data, which PeriodChosen compares with StatisticsDays.
constexpr int kPeriodDays[5] = {1, 3, 7, 14, 30};
const char* const kPeriodNames[5] = {"Action_Resultsum_1day", "Action_Resultsum_3days", "Action_Resultsum_1week",
                                     "Action_Resultsum_2weeks", "Action_Resultsum_1month"};
const char* const kPeriodCaptions[5] = {"1 day", "3 days", "1 week", "2 weeks", "1 month"};
// The window position entry of the results window.
constexpr int kResultsWindowEntry = 2;

// These actions belong to the results window and are found by object name; a name it does not know
// yields null and is left out of the tool bar and menu.
const char* const kColumnActions[7] = {"Action_ViewColumn_Time",       "Action_ViewColumn_Tutor",
                                       "Action_ViewColumn_Levelname",  "Action_ViewColumn_Duration",
                                       "Action_ViewColumn_Answertime", "Action_ViewColumn_Details",
                                       "Action_ViewColumn_Detailstext"};

// Fills SelectedUser from CurrentUser on first need; the result is still null when neither is set,
// so callers check it.
TUserInfo* ShownUser() {
  if (!SelectedUser) SelectedUser = CurrentUser;
  return SelectedUser.get();
}

// Drops every '&' mnemonic marker so the name reads as plain text in the label and tool tip. An
// exercise with no name in the language file shows as "Exercise 7" for n = 7.
QString ExerciseCaption(int n) {
  QString name = LanguageBinder().ExerciseName(n);
  name.remove(QLatin1Char('&'));
  return name.isEmpty() ? QStringLiteral("Exercise %1").arg(n) : name;
}

}  // namespace

// The flags make a resizable top-level window with minimize and maximize buttons rather than a
// plain dialog frame.
TResultsModeForm::TResultsModeForm(IResultsWindow& results, QWidget* parent) : QDialog(parent), results_(results) {
  setObjectName("ResultsModeForm");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowMinimizeButtonHint);
  setSizeGripEnabled(true);
  setMinimumSize(560, 360);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName("Toolbar_Menu");
  outer->setMenuBar(menuBar_);

  // The exclusive group keeps exactly one exercise checked. Actions go into slots 1..12 of
  // ExerciseActions, and slot 0 stays null. Triggering one sets the bottom label and reloads the
  // grid for that exercise.
  exerciseGroup_ = new QActionGroup(this);
  exerciseGroup_->setExclusive(true);
  for (int n = 1; n <= 12; ++n) {
    auto* a = new QAction(this);
    a->setObjectName(QStringLiteral("Action_Ex%1").arg(n));
    a->setData(n);
    a->setCheckable(true);
    exerciseGroup_->addAction(a);
    ExerciseActions[size_t(n)] = a;
    connect(a, &QAction::triggered, this, [this, n] {
      Label1->setText(ExerciseCaption(n));
      ShowExerciseResults(n);
    });
  }
  periodGroup_ = new QActionGroup(this);
  periodGroup_->setExclusive(true);
  // Each period action carries its day count as data, so PeriodChosen needs no lookup table.
  for (int i = 0; i < 5; ++i) {
    auto* a = new QAction(QString::fromUtf8(kPeriodCaptions[i]), this);
    a->setObjectName(kPeriodNames[i]);
    a->setData(kPeriodDays[i]);
    a->setCheckable(true);
    periodGroup_->addAction(a);
    PeriodActions[size_t(i)] = a;
    connect(a, &QAction::triggered, this, [this, a] { PeriodChosen(a); });
  }
  // The same period actions are also put into the status bar's context menu, so both menus share
  // one checked state.
  results_.LinkPeriodMenu(std::vector<QAction*>(PeriodActions.begin(), PeriodActions.end()));

  Action_Print = new QAction(this);
  Action_Print->setObjectName("Action_Print");
  Action_Print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(Action_Print, &QAction::triggered, this, [this] { Print(); });
  Action_DeleteListuserResults = new QAction(this);
  Action_DeleteListuserResults->setObjectName("Action_DeleteListuserResults");
  connect(Action_DeleteListuserResults, &QAction::triggered, this, [this] { DeleteResults(); });
  Menub_refresh = new QAction(this);
  Menub_refresh->setObjectName("Menub_refresh");
  Menub_refresh->setShortcut(QKeySequence(Qt::Key_F5));
  connect(Menub_refresh, &QAction::triggered, this, [this] { Refresh(); });
  Menub_Close = new QAction(this);
  Menub_Close->setObjectName("Menub_Close");
  Menub_Close->setShortcut(QKeySequence(QKeySequence::Close));
  // Close and Button2 both end exec with result 2.
  connect(Menub_Close, &QAction::triggered, this, [this] { done(2); });

  Toolbar_Exercise = new QToolBar(this);
  Toolbar_Exercise->setObjectName("Toolbar_Exercise");
  Toolbar_Exercise->setIconSize(QSize(24, 24));
  // The tool bar, like the Exercise menu, follows kExerciseDisplayOrder rather than the exercise
  // numbers.
  for (tExerciseID n : kExerciseDisplayOrder) Toolbar_Exercise->addAction(ExerciseActions[size_t(n)]);
  Toolbar_ResultColumns = new QToolBar(this);
  Toolbar_ResultColumns->setObjectName("Toolbar_ResultColumns");
  Toolbar_ResultColumns->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // These column toggles are the results window's own actions, so toggling one here runs that
  // window's column handler and changes the shared column table.
  for (const char* name : kColumnActions)
    if (QAction* a = results_.ResultsAction(name)) Toolbar_ResultColumns->addAction(a);
  outer->addWidget(Toolbar_Exercise);
  outer->addWidget(Toolbar_ResultColumns);

  Panel_Upper = new QWidget(this);
  Panel_Upper->setObjectName("Panel_Upper");
  upperLayout_ = new QVBoxLayout(Panel_Upper);
  upperLayout_->setContentsMargins(0, 0, 0, 0);
  upperLayout_->setSpacing(0);
  // Panel_Upper takes all spare height because it receives the borrowed grid.
  outer->addWidget(Panel_Upper, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 4, 8, 6);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Button2 = new QPushButton(this);
  Button2->setObjectName("Button2");
  Button2->setAutoDefault(false);
  connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
  bottom->addWidget(Label1, 1);
  bottom->addWidget(Button2);
  outer->addLayout(bottom);
  // Runs last because it adds actions that must already exist.
  BuildMenus();
}

// Hands the grid and status bar back first; as children of Panel_Upper they would otherwise be
// destroyed with this window.
TResultsModeForm::~TResultsModeForm() { results_.ReturnControls(); }

void TResultsModeForm::BuildMenus() {
  // Menus start untitled. ShowResults finds them by object name and sets their titles on every
  // opening, so a changed language takes effect.
  QMenu* file = menuBar_->addMenu(QString());
  file->setObjectName("Menub_file");
  file->addAction(Action_Print);
  file->addAction(Action_DeleteListuserResults);
  file->addSeparator();
  file->addAction(Menub_Close);
  QMenu* exercises = menuBar_->addMenu(QString());
  exercises->setObjectName("Menub_exercise");
  for (tExerciseID n : kExerciseDisplayOrder) exercises->addAction(ExerciseActions[size_t(n)]);
  QMenu* view = menuBar_->addMenu(QString());
  view->setObjectName("Menub_View");
  QMenu* shown = view->addMenu(QString());
  shown->setObjectName("Menub_Results");
  for (const char* name : {"Action_ViewAllAttempts", "Action_ViewOnlyTutorResults"})
    if (QAction* a = results_.ResultsAction(name)) shown->addAction(a);
  QMenu* periods = view->addMenu(QString());
  periods->setObjectName("Menub_resultsum");
  for (QAction* a : PeriodActions) periods->addAction(a);
  QMenu* columns = view->addMenu(QString());
  columns->setObjectName("Menub_ViewResultColumns");
  for (const char* name : kColumnActions)
    if (QAction* a = results_.ResultsAction(name)) columns->addAction(a);
  view->addSeparator();
  view->addAction(Menub_refresh);
}

void TResultsModeForm::BorrowControls() {
  // Each control is reparented only when it is not already in Panel_Upper, so a repeated call adds
  // nothing twice. The grid goes first with stretch, the status bar below it. show() is needed
  // because setParent leaves a widget hidden.
  if (QWidget* grid = results_.ResultsGrid(); grid && grid->parentWidget() != Panel_Upper) {
    grid->setParent(Panel_Upper);
    upperLayout_->insertWidget(0, grid, 1);
    grid->show();
  }
  if (QWidget* bar = results_.ResultsStatusBar(); bar && bar->parentWidget() != Panel_Upper) {
    bar->setParent(Panel_Upper);
    upperLayout_->addWidget(bar);
    bar->show();
  }
}

void TResultsModeForm::ShowResults(int exercise, bool right) {
  // Out-of-range numbers become exercise 1: 0, -3 and 13 all open exercise 1.
  if (exercise <= 0 || exercise > 12) exercise = 1;
  right_ = right;
  // Fixes the shown user before any results are loaded.
  ShownUser();
  // The texts as the language file gives them now.
  setWindowTitle(LanguageTextOr(21, "Results"));
  Button2->setText(LanguageTextOr(95, "Close"));
  const QList<QMenu*> menus = menuBar_->findChildren<QMenu*>();
  const std::pair<const char*, std::pair<int, const char*>> titles[] = {
      {"Menub_file", {5, "&File"}},          {"Menub_exercise", {40, "&Exercise"}},
      {"Menub_View", {30, "&View"}},         {"Menub_Results", {4534, "Results"}},
      {"Menub_resultsum", {51, "Period"}},   {"Menub_ViewResultColumns", {55, "Columns"}}};
  // findChildren also returns submenus, so Results, Period and Columns get their titles here too.
  for (QMenu* m : menus)
    for (const auto& [name, text] : titles)
      if (m->objectName() == QLatin1String(name)) m->setTitle(LanguageTextOr(text.first, text.second));
  Action_Print->setText(LanguageTextOr(22, "Print") + QStringLiteral("..."));
  Action_DeleteListuserResults->setText(LanguageTextOr(26, "Delete Results") + QStringLiteral("..."));
  Menub_refresh->setText(LanguageTextOr(58, "Refresh"));
  Menub_Close->setText(LanguageTextOr(45, "Close"));
  for (int n = 1; n <= 12; ++n) {
    QAction* a = ExerciseActions[size_t(n)];
    a->setText(ExerciseCaption(n));
    a->setToolTip(ExerciseCaption(n));
    if (ExerciseIcon) a->setIcon(ExerciseIcon(n));
  }
  // Checking this action does not trigger it, so the label and results are set explicitly below.
  ExerciseActions[size_t(exercise)]->setChecked(true);
  Label1->setText(ExerciseCaption(exercise));

  // The order matters: the controls must be in place, and the view options and period applied,
  // before the first exercise is drawn.
  BorrowControls();
  results_.ApplyViewOptions();
  // The period chosen last is applied again.
  ApplyPeriod();
  ShowExerciseResults(exercise);
  WindowLayout(true);
  // Blocks until Close, Button2 or the window's close button. hideEvent has already saved the
  // period by the time ReturnControls and the geometry save run.
  exec();
  results_.ReturnControls();
  WindowLayout(false);
}

void TResultsModeForm::ApplyPeriod() {
  int index = ProgramSettingsRec.SetupWindowValue;
  // A stored index outside 0..4 falls back to 0, the one-day period.
  if (index < 0 || index >= 5) index = 0;
  // Clearing StatisticsDays makes PeriodChosen apply the period even when its day count equals the
  // last one, since it returns early on an unchanged value.
  StatisticsDays = -1;
  PeriodActions[size_t(index)]->setChecked(true);
  PeriodChosen(PeriodActions[size_t(index)]);
}

void TResultsModeForm::ShowExerciseResults(int exercise) {
  // Stored so that Print and DeleteResults act on the exercise shown.
  exercise_ = exercise;
  results_.RefreshResults(exercise);
  // The two detail column commands are hidden for exercises without detail columns; their checked
  // state is left as it is.
  const bool details = ExerciseHasDetailColumns(exercise);
  for (const char* name : {"Action_ViewColumn_Details", "Action_ViewColumn_Detailstext"})
    if (QAction* a = results_.ResultsAction(name)) a->setVisible(details);
  results_.ShowPeriodStatistics();
}

void TResultsModeForm::PeriodChosen(QAction* period) {
  if (!period) return;
  const int days = period->data().toInt();
  // Choosing the period already in force does nothing, so statistics are not recomputed
  // needlessly.
  if (days == StatisticsDays) return;
  StatisticsDays = days;
  results_.SetPeriodTitle(period->text());
  results_.ShowPeriodStatistics();
}

void TResultsModeForm::Refresh() {
  // Reloads the shown user's results from storage; with no user, id 0 is loaded. RefreshResults(0)
  // keeps the exercise the grid already shows.
  TUserInfo* user = ShownUser();
  const int id = user ? user->User.UserId : 0;
  LoadResults(id);
  if (user) CalcUserStatistics(*user, true);
  results_.RefreshResults(0);
  results_.ShowPeriodStatistics();
}

void TResultsModeForm::DeleteResults() {
  TUserInfo* user = ShownUser();
  // With no shown user there is nothing to delete.
  if (!user) return;
  results_.ShowDeleteResults(*user);
  // Statistics are recomputed after the dialog so the summary and list match what remains.
  CalcUserStatistics(*user, true);
  ShowExerciseResults(exercise_);
}

void TResultsModeForm::Print() {
  TUserInfo* user = ShownUser();
  // right_ decides whether the report may choose other users; the results are refreshed after the
  // report window closes.
  results_.ShowReports(exercise_, right_, 3, user ? user->User.UserId : 0);
  Refresh();
}

void TResultsModeForm::hideEvent(QHideEvent* event) {
  for (int i = 0; i < 5; ++i)
    if (PeriodActions[size_t(i)]->isChecked()) ProgramSettingsRec.SetupWindowValue = uint16_t(i);
  QDialog::hideEvent(event);
}

void TResultsModeForm::WindowLayout(bool restore) {
  tWindowPosition& pos = ProgramSettingsRec.WindowPositions[kResultsWindowEntry];
  if (restore) {
    // The normal state is set first so that setGeometry applies to the normal frame, not to a
    // maximized one.
    setWindowState(Qt::WindowNoState);
    QRect r(pos.Left, pos.Top, pos.Width, pos.Height);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
    // A saved rect smaller than the minimum size, or lying wholly outside the available area, is
    // replaced by a centred window of up to 900×600. On a 1920×1040 area at 0,0 that is 900×600 at
    // (509, 219), since QRect's centre there is (959, 519).
    if (r.width() < minimumWidth() || r.height() < minimumHeight() || !avail.intersects(r)) {
      const QSize size(std::min(900, avail.width()), std::min(600, avail.height()));
      r = QRect(avail.center() - QPoint(size.width() / 2, size.height() / 2), size);
    }
    // The saved size is cut to the available area, so a rect from a larger screen still fits.
    r.setWidth(std::min(r.width(), avail.width()));
    r.setHeight(std::min(r.height(), avail.height()));
    setGeometry(r);
    // Maximizing comes after setGeometry, so leaving the maximized state returns to the restored
    // normal rect.
    if (pos.State == 2) setWindowState(Qt::WindowMaximized);
    return;
  }
  pos.State = isMaximized() ? 2 : 0;
  // A maximized window keeps its last normal rect, so the next opening restores that size under
  // the maximized state.
  if (!isMaximized()) {
    const QRect r = geometry();
    pos = {r.left(), r.top(), r.width(), r.height(), pos.State};
  }
}
