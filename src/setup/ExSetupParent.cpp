// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupParent.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolBar>

#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "kernel/LanguageBinding.h"
#include "setup/ExSetupPages.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/TutorWindows.h"
#include "theory/PictureRegistry.h"

namespace {

// The exercises in display order (as on the main window's tool bar).
constexpr int kDisplayOrder[12] = {3, 2, 12, 1, 7, 10, 8, 5, 4, 11, 6, 9};
// The periods in days, matched by index with kPeriodNames. Each value becomes both the first
// caption and the data of a ResultSumActions entry, and ResultSumExecute reads it back from data()
// as the day count.
constexpr int kPeriodDays[5] = {1, 3, 7, 14, 30};
const char* const kPeriodNames[5] = {"Action_Resultsum_1day", "Action_Resultsum_3days", "Action_Resultsum_1week",
                                     "Action_Resultsum_2weeks", "Action_Resultsum_1month"};

// The action belongs to owner through Qt's parent, so it is deleted with the dialog. The object
// name lets it be found by name, and the tag stored in data() is what ExerciseActionExecute and
// ResultSumExecute read back with toInt(). Actions that carry no number keep the default 0.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption, int tag = 0) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QLatin1String(name));
  a->setData(tag);
  return a;
}

// Tool bars sit in a plain widget rather than a main window, so they are fixed and unmovable.
// PlaceToolBars sets their geometry by hand.
QToolBar* MakeToolBar(QWidget* dock, const char* name) {
  auto* t = new QToolBar(dock);
  t->setObjectName(QLatin1String(name));
  t->setIconSize(QSize(24, 24));
  t->setToolButtonStyle(Qt::ToolButtonIconOnly);
  t->setMovable(false);
  return t;
}

}  // namespace

// Builds every widget and action of the frame and wires only OK, Cancel and File > Close to the
// dialog's result. The actions' handlers are connected later by the controller's LinkFormEvents,
// and every position is set by hand in its FormResize.
TExSetupParentForm::TExSetupParentForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExSetupParentForm"));
  setMinimumSize(600, 564);
  setWindowTitle(TutorText(44, "Exercise Set-up"));
  setSizeGripEnabled(true);

  // --- actions
  for (int n = 1; n <= 12; ++n) {
    // Exercise 12's action gets its own object name, while the icon below still comes from the
    // shared table's name for that index.
    const char* name = n == ex12IntvSing ? "Action_Ex12_IntervalSing" : kExerciseSelectionActions[n];
    // The caption is the exercise number, and the tag n is the exercise that ExerciseActionExecute
    // selects when the action fires.
    QAction* a = MakeAction(this, name, QString::number(n), n);
    a->setCheckable(true);
    a->setIcon(ExSetupHost().ActionIcon(QString::fromLatin1(kExerciseSelectionActions[n])));
    // The array has 13 slots so that an exercise number indexes it directly. Slot 0 stays null.
    ExerciseActions[size_t(n)] = a;
  }
  // A QActionGroup is exclusive by default, so checking one exercise unchecks the others. Execute
  // and ShowResults rely on this when they call setChecked on one entry.
  auto* exerciseGroup = new QActionGroup(this);  // GroupIndex 4
  for (int n = 1; n <= 12; ++n) exerciseGroup->addAction(ExerciseActions[size_t(n)]);

  Action_Instrument_Staff = MakeAction(this, "Action_Instrument_Staff", TutorText(3780, "Staff"));
  Action_Instrument_Piano = MakeAction(this, "Action_Instrument_Piano", TutorText(3784, "Piano"));
  Action_Instrument_Guitar = MakeAction(this, "Action_Instrument_Guitar", QStringLiteral("Guitar"));
  auto* instruments = new QActionGroup(this);  // GroupIndex 2
  // Each instrument action is paired with the name under which the host supplies its icon.
  const std::pair<QAction*, const char*> inputs[] = {{Action_Instrument_Staff, "Action_AnswerInput_Staff"},
                                                     {Action_Instrument_Piano, "Action_AnswerInput_Piano"},
                                                     {Action_Instrument_Guitar, "Action_AnswerInput_Guitar"}};
  for (const auto& [a, common] : inputs) {
    a->setCheckable(true);
    a->setIcon(ExSetupHost().ActionIcon(QString::fromLatin1(common)));
    instruments->addAction(a);
  }
  // The exclusive group keeps at most one period checked, which ShowResults relies on when it
  // stores the checked index.
  auto* periods = new QActionGroup(this);  // GroupIndex 1
  for (int i = 0; i < 5; ++i) {
    // For example, i = 2 gives the name Action_Resultsum_1week, caption "7" and tag 7.
    ResultSumActions[size_t(i)] = MakeAction(this, kPeriodNames[i], QString::number(kPeriodDays[i]), kPeriodDays[i]);
    ResultSumActions[size_t(i)]->setCheckable(true);
    periods->addAction(ResultSumActions[size_t(i)]);
  }
  Action_Print = MakeAction(this, "Action_Print", TutorText(22, "Print") + QStringLiteral("..."));
  Action_Print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  // It is created with an empty caption and is added to no menu or tool bar here.
  Action_showUserListResults = MakeAction(this, "Action_showUserListResults", QString());
  Action_DeleteListuserResults = MakeAction(this, "Action_DeleteListuserResults", TutorText(26, "Delete results"));
  Action_View_LockToolb = MakeAction(this, "Action_View_LockToolb", TutorText(65, "Lock tool bars"));
  Action_View_LockToolb->setCheckable(true);
  Action_Help = MakeAction(this, "Action_Help", TutorText(80, "Help"));
  Action_Help->setShortcut(QKeySequence(Qt::Key_F1));
  Action_Help->setIcon(ExSetupHost().ActionIcon(QStringLiteral("Action_HelpContext")));
  Action_Chord_SelectAll = MakeAction(this, "Action_Chord_SelectAll", TutorText(311, "Select All"));
  Action_Chord_SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  Action_Chord_DeselectAll = MakeAction(this, "Action_Chord_DeselectAll", TutorText(312, "Deselect All"));
  Action_Chord_DeselectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  Action_Chord_ShowToneDef = MakeAction(this, "Action_Chord_ShowToneDef", TutorText(313, "Compact List"));
  Action_Chord_ShowToneDef->setCheckable(true);
  const char* const kItemTools[4] = {"Action_Chord_New", "Action_Chord_Play", "Action_Chord_Edit",
                                     "Action_Chord_Delete"};
  const char* const kItemCaptions[4] = {"New", "Play", "Edit", "Delete"};
  for (int i = 0; i < 4; ++i) {
    ChordItemActions[size_t(i)] = MakeAction(this, kItemTools[i], QString::fromLatin1(kItemCaptions[i]));
    ChordItemActions[size_t(i)]->setEnabled(false);  // until the item page binds them
  }
  // findChildren runs before any menu exists, so only the actions made above are added. Actions
  // created later by addAction on a menu (Menub_print, Menub_refresh and others) are not included
  // here; LinkResultsControls adds Menub_refresh separately.
  for (QAction* a : findChildren<QAction*>()) addAction(a);  // their shortcuts work in the window

  // --- menu bar
  Toolbar_Menu = new QMenuBar(this);
  Toolbar_Menu->setObjectName(QStringLiteral("Toolbar_Menu"));
  // Keeping the bar inside the dialog lets FormResize place it at the top of the client area and
  // lets MenuHeight measure it. A native bar would leave the window.
  Toolbar_Menu->setNativeMenuBar(false);
  Menub_file = NamedControl<QMenu>("Menub_file", TutorText(5, "File"), Toolbar_Menu);
  // A separate menu entry with a copy of the caption forwards to Action_Print. A later change of
  // Action_Print's text does not reach it.
  Menub_print = Menub_file->addAction(Action_Print->text());
  Menub_print->setObjectName(QStringLiteral("Menub_print"));
  connect(Menub_print, &QAction::triggered, Action_Print, &QAction::trigger);
  // This entry is built the same way: a one-time caption copy that forwards to
  // Action_DeleteListuserResults.
  Menub_Deleteresults = Menub_file->addAction(Action_DeleteListuserResults->text());
  Menub_Deleteresults->setObjectName(QStringLiteral("Menub_Deleteresults"));
  connect(Menub_Deleteresults, &QAction::triggered, Action_DeleteListuserResults, &QAction::trigger);
  Menub_file->addSeparator();
  // Close ends the dialog with the Cancel code, as connected at the end of the constructor.
  Menub_Close = Menub_file->addAction(TutorText(45, "Close"));
  Menub_Close->setObjectName(QStringLiteral("Menub_Close"));
  Toolbar_Menu->addMenu(Menub_file);

  Menub_exercise = NamedControl<QMenu>("Menub_exercise", TutorText(40, "Exercise"), Toolbar_Menu);
  // The same action objects appear in the menu and on the tool bar, so a check mark shows in both.
  for (int n : kDisplayOrder) Menub_exercise->addAction(ExerciseActions[size_t(n)]);
  Toolbar_Menu->addMenu(Menub_exercise);

  Menu_ChordItems = NamedControl<QMenu>("Menu_ChordItems", TutorText(516, "Chords"), Toolbar_Menu);
  Menu_ChordItems->addAction(Action_Chord_SelectAll);
  Menu_ChordItems->addAction(Action_Chord_DeselectAll);
  Menu_ChordItems->addSeparator();
  for (QAction* a : ChordItemActions) Menu_ChordItems->addAction(a);
  Toolbar_Menu->addMenu(Menu_ChordItems);

  Menub_View = NamedControl<QMenu>("Menub_View", TutorText(30, "View"), Toolbar_Menu);
  // The submenu is created empty, and UpdateControls decides whether it shows.
  Menub_Userfilter = NamedControl<QMenu>("Menub_Userfilter", TutorText(53, "Users"), Menub_View);
  Menub_View->addMenu(Menub_Userfilter);
  Menub_Results = Menub_View->addAction(TutorText(4534, "Results"));
  Menub_Results->setObjectName(QStringLiteral("Menub_Results"));
  Menub_resultsum = NamedControl<QMenu>("Menub_resultsum", TutorText(51, "Result sum"), Menub_View);
  for (QAction* a : ResultSumActions) Menub_resultsum->addAction(a);
  Menub_View->addMenu(Menub_resultsum);
  Menub_ViewResultColumns = NamedControl<QMenu>("Menub_ViewResultColumns", TutorText(55, "Columns"), Menub_View);
  Menub_View->addMenu(Menub_ViewResultColumns);
  Menub_ViewUserlistColumns =
      NamedControl<QMenu>("Menub_ViewUserlistColumns", TutorText(56, "User columns"), Menub_View);
  Menub_View->addMenu(Menub_ViewUserlistColumns);
  Menub_SelectAllUsers = Menub_View->addAction(QStringLiteral("Select all users"));
  Menub_SelectAllUsers->setObjectName(QStringLiteral("Menub_SelectAllUsers"));
  Menub_refresh = Menub_View->addAction(TutorText(58, "Refresh"));
  Menub_refresh->setObjectName(QStringLiteral("Menub_refresh"));
  Menub_refresh->setShortcut(QKeySequence(Qt::Key_F5));
  Menub_View->addAction(Action_View_LockToolb);
  // The two separators frame the instrument actions. UpdateSeparators hides them when nothing
  // visible stands between them.
  Separator_Instrument1 = Menub_View->addSeparator();
  Menub_View->addAction(Action_Instrument_Staff);
  Menub_View->addAction(Action_Instrument_Piano);
  Menub_View->addAction(Action_Instrument_Guitar);
  Separator_Instrument2 = Menub_View->addSeparator();
  Menub_View->addAction(Action_Chord_ShowToneDef);
  Toolbar_Menu->addMenu(Menub_View);

  Menub_User = NamedControl<QMenu>("Menub_User", TutorText(49, "User"), Toolbar_Menu);
  // addMenu returns the menu's action, and hiding that action keeps the User menu off the bar.
  Toolbar_Menu->addMenu(Menub_User)->setVisible(false);
  Menu_Help = NamedControl<QMenu>("Menu_Help", TutorText(80, "Help"), Toolbar_Menu);
  Menu_Help->addAction(Action_Help);
  Toolbar_Menu->addMenu(Menu_Help);

  // --- tool bars
  TopDock = new QWidget(this);
  TopDock->setObjectName(QStringLiteral("TopDock"));
  // All tool bars are children of TopDock, and PlaceToolBars arranges them in rows inside it.
  Toolbar_Exercise = MakeToolBar(TopDock, "Toolbar_Exercise");
  for (int n : kDisplayOrder) Toolbar_Exercise->addAction(ExerciseActions[size_t(n)]);
  Toolbar_Exercise->addSeparator();
  Toolbar_Exercise->addAction(Action_Print);
  Toolbar_Exercise->addAction(Action_Help);
  Toolbar_Instrument = MakeToolBar(TopDock, "Toolbar_Instrument");
  Toolbar_Instrument->addAction(Action_Instrument_Staff);
  Toolbar_Instrument->addAction(Action_Instrument_Piano);
  Toolbar_Instrument->addAction(Action_Instrument_Guitar);
  Toolbar_Instrument->addAction(Action_Chord_ShowToneDef);
  Toolbar_UserEdit = MakeToolBar(TopDock, "Toolbar_UserEdit");
  Toolbar_UserSelect = MakeToolBar(TopDock, "Toolbar_UserSelect");
  ComboBox1 = new QComboBox(Toolbar_UserSelect);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  Toolbar_UserSelect->addWidget(ComboBox1);
  Toolbar_ChordItems = MakeToolBar(TopDock, "Toolbar_ChordItems");
  Toolbar_ChordItems->addAction(Action_Chord_SelectAll);
  Toolbar_ChordItems->addAction(Action_Chord_DeselectAll);
  for (QAction* a : ChordItemActions) Toolbar_ChordItems->addAction(a);
  Toolbar_ResultColumns = MakeToolBar(TopDock, "Toolbar_ResultColumns");
  Toolbar_UserColumns = MakeToolBar(TopDock, "Toolbar_UserColumns");
  // These four start hidden. UpdateControls shows the results-mode ones as needed.
  for (QToolBar* t : {Toolbar_UserEdit, Toolbar_UserSelect, Toolbar_ResultColumns, Toolbar_UserColumns}) t->hide();

  // --- panels
  Panel_Upper = new QWidget(this);
  Panel_Upper->setObjectName(QStringLiteral("Panel_Upper"));
  Panel_Splitter = new QWidget(this);
  Panel_Splitter->setObjectName(QStringLiteral("Panel_Splitter"));
  // The splitter panel is never shown, but WindowLayout still moves it and stores its y position
  // as a percentage.
  Panel_Splitter->hide();
  Panel_Lower = new QWidget(this);
  Panel_Lower->setObjectName(QStringLiteral("Panel_Lower"));
  Panel_Lower->hide();
  Panel_Statusbar = new QWidget(this);
  Panel_Statusbar->setObjectName(QStringLiteral("Panel_Statusbar"));
  Label1 = new QLabel(Panel_Statusbar);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Button_Ok = new QPushButton(TutorText(90, "OK"), Panel_Statusbar);
  Button_Ok->setObjectName(QStringLiteral("Button_Ok"));
  // As the default button, OK is pressed by Enter.
  Button_Ok->setDefault(true);
  Button2 = new QPushButton(TutorText(93, "Cancel"), Panel_Statusbar);
  Button2->setObjectName(QStringLiteral("Button2"));
  // Result 1 means accepted; Execute compares RunTutorWindow's result with 1. Cancel and Close
  // both give 2, and any value other than 1 counts as not accepted.
  connect(Button_Ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
  connect(Menub_Close, &QAction::triggered, this, [this] { done(2); });
}

// The bar is placed by hand, so its height comes from its size hint rather than from a layout.
int TExSetupParentForm::MenuHeight() const { return Toolbar_Menu->sizeHint().height(); }

// Example: with the instrument actions hidden, the first separator finds Lock tool bars visible on
// its left but meets the second separator on its right before any visible item, so it hides. The
// second separator finds only hidden instrument actions and then the first separator on its left,
// so it hides too. A search stops at any separator, hidden or not, so the order of updates does
// not change the outcome.
void TExSetupParentForm::UpdateSeparators() {
  // A separator shows only with a visible item on both sides of it, up to
  // the next separator.
  const QList<QAction*> items = Menub_View->actions();
  auto visibleIn = [&](int from, int step) {
    for (int i = from; i >= 0 && i < items.size(); i += step) {
      if (items[i]->isSeparator()) return false;
      if (items[i]->isVisible()) return true;
    }
    return false;
  };
  for (int i = 0; i < items.size(); ++i)
    if (items[i]->isSeparator()) items[i]->setVisible(visibleIn(i - 1, -1) && visibleIn(i + 1, 1));
}

// Nothing is laid out automatically. Each resize hands control to the controller's FormResize, and
// nothing happens while no controller is set.
void TExSetupParentForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (controller_) controller_->FormResize();
}

// The controller's FormShow syncs the check marks and gives the first page control the focus.
void TExSetupParentForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (controller_) controller_->FormShow();
}

void TExSetupParentForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is tiled from picture Image5 when it is registered and loads. Otherwise the
  // window colour of the palette is filled, and the return above skips that fill.
  if (Pictures::Exists(QStringLiteral("Image5"))) {
    const QImage tile = Pictures::Get(QStringLiteral("Image5"));
    if (!tile.isNull()) {
      p.drawTiledPixmap(rect(), QPixmap::fromImage(tile), QPoint(0, 0));
      return;
    }
  }
  p.fillRect(rect(), palette().window());
}
