// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupParentCommon.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <cmath>

#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "kernel/KernelResults.h"
#include "setup/ExSetupModule.h"
#include "setup/ExSetupParent.h"
#include "setup/TutorWindows.h"

namespace {

// Panel_Statusbar's fixed height. FormResize centres the buttons in it; for example, a button
// height of 30 gives a top offset of 7.
constexpr int kStatusbarHeight = 44;

// The results grid's column actions, in the order of the tool bar and menu.
const char* const kResultColumnActions[7] = {"Action_ViewColumn_Time",       "Action_ViewColumn_Tutor",
                                             "Action_ViewColumn_Levelname",  "Action_ViewColumn_Duration",
                                             "Action_ViewColumn_Answertime", "Action_ViewColumn_Details",
                                             "Action_ViewColumn_Detailstext"};
// Matched by index with ResultSumActions. LinkResultsControls uses a caption only while the
// action's text is still the bare day number.
const char* const kPeriodCaptions[5] = {"1 Day", "3 Days", "1 Week", "2 Weeks", "1 Month"};

// The user whose results show: the user working now until another is chosen.
TUserInfo* ShownUser() {
  // The choice is made on first use and kept afterwards. If both pointers are empty the result is
  // null, so callers check it.
  if (!SelectedUser) SelectedUser = CurrentUser;
  return SelectedUser.get();
}

// The Chords menu's caption and the New item's caption by an item exercise's library part.
std::pair<QString, QString> ItemCaptions(int n) {
  // Any library part other than intervals or scales gets the chord captions.
  const int8_t part = ExTraits(n).LibraryPart;
  if (part == lpIntervals) return {TutorText(515, "Intervals"), TutorText(520, "New Custom Interval")};
  if (part == lpScales) return {TutorText(517, "Scales"), TutorText(522, "New Custom Scale")};
  return {TutorText(516, "Chords"), TutorText(521, "New Custom Chord or Progression")};
}

}  // namespace

// Example: a splitter at 282 in a 564-pixel window gives 50. Values outside 0–100 are clamped, and
// a height of zero or less keeps the old value instead of dividing by zero.
uint8_t SplitterPercent(int splitterTop, int clientHeight, uint8_t old) {
  if (clientHeight <= 0) return old;
  const long percent = std::lround(double(splitterTop) * 100.0 / double(clientHeight));
  return uint8_t(std::clamp<long>(percent, 0, 100));
}

TExSetupParentObject* ExSetupParentObject() { return ExSetupModule().Window(); }

// The controller registers itself with the form so that resize and show events reach it. It copies
// the form's exercise action pointers and creates one empty page per kind, so Page never returns
// null for a valid kind.
TExSetupParentObject::TExSetupParentObject(TExSetupParentForm* form, QObject* parent) : QObject(parent), form_(form) {
  setObjectName(QStringLiteral("ExSetupParentObject"));
  form_->SetController(this);
  ExerciseActions = form_->ExerciseActions;
  for (int k = 0; k < kExSetupPageKinds; ++k) emptyPages_[size_t(k)] = std::make_unique<TEmptyExSetupPage>();
}

TExSetupParentObject::~TExSetupParentObject() {
  // The lent panel goes back to its page before the window goes.
  ReturnPage(placed_);
  // Clearing the form's controller stops later events from calling into this destroyed object.
  if (form_) form_->SetController(nullptr);
  ExSetupModule().DetachWindow(this);
}

// A kind out of range is ignored. When the kind being replaced is the one placed, its panel goes
// home first and placed_ becomes pkNone, so the next SelectExercise places the new page. A null
// page falls back to the empty page. The bound actions are, in order: Select all, Deselect all,
// Compact list, then New, Play, Edit and Delete.
void TExSetupParentObject::SetPage(tExSetupPageKind kind, IExSetupPage* page) {
  if (kind < 0 || kind >= kExSetupPageKinds) return;
  if (placed_ == kind) {
    ReturnPage(kind);
    placed_ = pkNone;
  }
  pages_[size_t(kind)] = page;
  if (page) {
    TExSetupParentForm& f = *form_;
    page->BindWindowActions({f.Action_Chord_SelectAll, f.Action_Chord_DeselectAll, f.Action_Chord_ShowToneDef,
                             f.ChordItemActions[0], f.ChordItemActions[1], f.ChordItemActions[2],
                             f.ChordItemActions[3]});
  }
}

IExSetupPage* TExSetupParentObject::Page(tExSetupPageKind kind) const {
  if (kind < 0 || kind >= kExSetupPageKinds) return nullptr;
  // The fallback empty page lets callers use the result without a null check for any valid kind.
  return pages_[size_t(kind)] ? pages_[size_t(kind)] : emptyPages_[size_t(kind)].get();
}

IExSetupPage* TExSetupParentObject::PageOfExercise(int exercise) const { return Page(ExTraits(exercise).SetupPage); }

// ---------------------------------------------------------------------------
// Runs

bool TExSetupParentObject::Execute(int exercise, const TToneDataV5& library, const QString& captionName,
                                   const tExerciseSetupV5& setup) {
  // An exercise number out of range falls back to exercise 1.
  if (exercise <= 0 || exercise > 12) exercise = 1;
  Mode = wmExSetup;
  // -1 keeps SaveCurrentPage from saving anything for the previous run until SelectExercise sets
  // the new exercise.
  CurrentExercise = -1;
  // The caller's setup and library stay untouched. Pages edit these working copies, and
  // StoreResult copies them back.
  WorkSetup = setup;
  WorkToneData = library;
  Modified = false;
  CaptionName = captionName;

  // setChecked does not emit triggered, so ExerciseActionExecute does not run here. SelectExercise
  // is called directly below.
  ExerciseActions[size_t(exercise)]->setChecked(true);
  AnswerInstrument = ProgramSettingsRec.AnswerInstrument;
  // A checked Compact list means flag 0. ShowToneDefExecute writes the same inverted mapping back.
  form_->Action_Chord_ShowToneDef->setChecked(ProgramSettingsRec.SetupWindowFlag == 0);
  form_->Action_View_LockToolb->setChecked(ProgramSettingsRec.LockToolbars != 0);
  // The host's caption for guitar input replaces the built-in "Guitar" only when the host supplies
  // one.
  const QString guitar = ExSetupHost().ActionCaption(QStringLiteral("Action_AnswerInput_Guitar"));
  if (!guitar.isEmpty()) form_->Action_Instrument_Guitar->setText(guitar);

  // SelectExercise sets CurrentExercise and the visibility of the page tools first. UpdateControls
  // then writes Label1 and the title from it, and WindowLayout restores the geometry of entry 1.
  SelectExercise(exercise);
  UpdateControls(true);
  WindowLayout(true, 1);
  const bool ok = RunTutorWindow(*form_) == 1;
  // The geometry is saved whatever button closed the window.
  WindowLayout(false, 1);
  // The instrument chosen in the window stays, also after Cancel.
  ProgramSettingsRec.AnswerInstrument = tAnswerInstrument(AnswerInstrument);
  return ok;
}

bool TExSetupParentObject::StoreResult(TToneDataV5& library, tExerciseSetupV5& setup) {
  // Saving the shown page first makes its pending edits count. The setup is always copied back,
  // while the library is copied only when some page reported a change.
  SaveCurrentPage();
  setup = WorkSetup;
  if (Modified) library = WorkToneData;
  return Modified;
}

void TExSetupParentObject::SetLibrary(const TToneDataV5& library) {
  // Replacing the library clears Modified, so StoreResult writes it back only after a later page
  // save reports a change.
  WorkToneData = library;
  Modified = false;
}

// ---------------------------------------------------------------------------
// Results mode

void TExSetupParentObject::ShowResults(int exercise, bool right) {
  IResultsWindow* results = ResultsWindow();
  // Without a results window, results mode does nothing at all.
  if (!results) return;
  if (exercise <= 0 || exercise > 12) exercise = 1;
  Mode = wmResults;
  ResultsRight = right;
  // Called for its side effect: the user working now becomes the shown user if none is chosen yet.
  ShownUser();
  ExerciseActions[size_t(exercise)]->setChecked(true);
  CurrentExercise = exercise;
  // The option page's panel goes home while the grid fills the window; the
  // next set-up run places it again.
  for (int k = 0; k < kExSetupPageKinds; ++k) ReturnPage(tExSetupPageKind(k));
  // pkNone makes the next SelectExercise see a change of kind and place the page afresh.
  placed_ = pkNone;
  form_->Panel_Upper->show();

  // The menus are linked once per controller, while the grid is borrowed on every run.
  LinkResultsControls();
  BorrowResultsControls();
  UpdateControls(true);
  // The check marks of the view actions (and with them the attempts column)
  // from the settings before the list is read.
  results->ApplyViewOptions();
  results->SetupColumns(true);
  // The stored period is checked and shown even if it equals the last one, because ApplyResultSum
  // clears StatisticsDays.
  ApplyResultSum();
  ShowExerciseResults(exercise);
  // Results mode keeps its geometry in entry 2, apart from set-up's entry 1.
  WindowLayout(true, 2);

  // The result is not used: OK is hidden here and Close ends the run.
  RunTutorWindow(*form_);

  // The period chosen last is kept for the next run.
  for (int i = 0; i < 5; ++i)
    if (form_->ResultSumActions[size_t(i)]->isChecked()) ProgramSettingsRec.SetupWindowValue = uint16_t(i);
  // The controls are given back only if the results window is still the one they were borrowed
  // from.
  if (ResultsWindow() == results) results->ReturnControls();
  WindowLayout(false, 2);
}

void TExSetupParentObject::ShowExerciseResults(int exercise) {
  CurrentExercise = exercise;
  IResultsWindow* results = ResultsWindow();
  if (!results) return;
  results->RefreshResults(exercise);
  // The two detail columns show only for exercises that keep item counts. Their visibility changes
  // the column tool bar's width, so the tool bars are arranged again.
  const bool details = ExTraits(exercise).KeepsItemCounts;
  for (const char* name : {"Action_ViewColumn_Details", "Action_ViewColumn_Detailstext"})
    if (QAction* a = results->ResultsAction(name)) a->setVisible(details);
  ArrangeToolBars();
}

void TExSetupParentObject::LinkResultsControls() {
  // The guard runs this once per controller. A second pass would add every column button and menu
  // item twice.
  if (resultsLinked_) return;
  IResultsWindow* results = ResultsWindow();
  if (!results) return;
  resultsLinked_ = true;
  TExSetupParentForm& f = *form_;
  // The column actions as text buttons (caption width + 8) and menu items.
  f.Toolbar_ResultColumns->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const char* name : kResultColumnActions)
    if (QAction* a = results->ResultsAction(name)) {
      f.Toolbar_ResultColumns->addAction(a);
      f.Menub_ViewResultColumns->addAction(a);
      if (QWidget* button = f.Toolbar_ResultColumns->widgetForAction(a))
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(a->text().remove(QLatin1Char('&'))) + 8);
    }
  // View > Results: all attempts, tutor results only.
  auto* shown = new QMenu(&f);
  shown->setObjectName(QStringLiteral("Menub_ResultsList"));
  for (const char* name : {"Action_ViewAllAttempts", "Action_ViewOnlyTutorResults"})
    if (QAction* a = results->ResultsAction(name)) {
      shown->addAction(a);
      f.addAction(a);  // its shortcut works in the window
    }
  f.Menub_Results->setMenu(shown);
  // The periods: the menu's captions, and the status bar's pop-up menu.
  std::vector<QAction*> periods;
  for (int i = 0; i < 5; ++i) {
    QAction* a = f.ResultSumActions[size_t(i)];
    // Only the bare-number caption from the constructor is replaced. For example, text "7" with
    // data 7 becomes "1 Week"; a caption set elsewhere is kept.
    if (a->text() == QString::number(a->data().toInt())) a->setText(QString::fromLatin1(kPeriodCaptions[i]));
    periods.push_back(a);
  }
  results->LinkPeriodMenu(periods);
  // Menub_refresh was created by its menu after the constructor added the actions to the window.
  // Adding it here makes F5 work while the menu is closed.
  f.addAction(f.Menub_refresh);
}

void TExSetupParentObject::BorrowResultsControls() {
  IResultsWindow* results = ResultsWindow();
  if (!results) return;
  for (QWidget* w : {results->ResultsGrid(), results->ResultsStatusBar()})
    if (w && w->parentWidget() != form_->Panel_Upper) {
      w->setParent(form_->Panel_Upper);
      w->show();
    }
}

void TExSetupParentObject::ApplyResultSum() {
  int index = ProgramSettingsRec.SetupWindowValue;
  // A stored index outside 0–4 falls back to the first period.
  if (index < 0 || index >= 5) index = 0;
  // Applied again even when it is the period shown last.
  StatisticsDays = -1;
  QAction* period = form_->ResultSumActions[size_t(index)];
  // setChecked does not fire triggered, so the handler is called directly.
  period->setChecked(true);
  ResultSumExecute(period);
}

// ---------------------------------------------------------------------------
// Pages

void TExSetupParentObject::PlacePage(tExSetupPageKind kind) {
  IExSetupPage* page = Page(kind);
  // The reparented panel is positioned later by FormResize. placed_ changes only when a panel was
  // actually moved.
  if (!page || !page->HostPanel()) return;
  page->HostPanel()->setParent(form_->Panel_Upper);
  page->HostPanel()->show();
  placed_ = kind;
}

void TExSetupParentObject::ReturnPage(tExSetupPageKind kind) {
  IExSetupPage* page = Page(kind);
  // A panel that has no page window stays where it is, and a panel already at home is not
  // reparented again.
  if (!page || !page->HostPanel() || !page->PageWindow()) return;
  if (page->HostPanel()->parentWidget() != page->PageWindow()) page->HostPanel()->setParent(page->PageWindow());
}

void TExSetupParentObject::SelectExercise(int exercise) {
  // The placed kind is read before anything changes, so that the old panel can go home below.
  const tExSetupPageKind oldKind = placed_;
  CurrentExercise = exercise;
  const tExSetupPageKind kind = ExTraits(exercise).SetupPage;
  IExSetupPage* page = Page(kind);
  // The page loads from the working copies and the current answer instrument.
  if (page) page->LoadPage(exercise, WorkSetup, WorkToneData, AnswerInstrument);
  // The item page previews only when Compact list is unchecked (flag nonzero), and never for the
  // chord progression exercise.
  if (page && kind == pkItems) page->SetPreviewMode(exercise != ex10ChordProg && ProgramSettingsRec.SetupWindowFlag != 0);

  TExSetupParentForm& f = *form_;
  const bool instruments = ExTraits(exercise).ShowsInstruments;
  f.Toolbar_Instrument->setVisible(instruments);
  for (QAction* a : {f.Action_Instrument_Staff, f.Action_Instrument_Piano, f.Action_Instrument_Guitar})
    a->setVisible(instruments);
  const bool items = ExTraits(exercise).SetupPage == pkItems;
  f.Action_Chord_ShowToneDef->setVisible(items);
  f.Toolbar_ChordItems->setVisible(items);
  f.Menu_ChordItems->menuAction()->setVisible(items);
  // Select all and Deselect all work only on the item page.
  f.Action_Chord_DeselectAll->setEnabled(items);
  f.Action_Chord_SelectAll->setEnabled(items);
  // New, Play, Edit and Delete are the item page's: it enables them as it
  // loads (an empty page leaves them disabled).
  if (!items)
    for (QAction* a : f.ChordItemActions) a->setEnabled(false);
  if (items) {
    const auto [menu, add] = ItemCaptions(exercise);
    f.Menu_ChordItems->setTitle(menu);
    f.ChordItemActions[0]->setText(add);
  }
  // The instrument and Compact list actions may have changed visibility, so the View menu's
  // separators are recomputed.
  f.UpdateSeparators();
  f.Panel_Upper->setVisible(exercise > 0);

  // Panels move only when the page kind changes. Coming from pkNone, every kind is sent home
  // because any panel may still sit in Panel_Upper.
  if (kind != oldKind) {
    if (oldKind == pkNone)
      for (int k = 0; k < kExSetupPageKinds; ++k) ReturnPage(tExSetupPageKind(k));
    else
      ReturnPage(oldKind);
    PlacePage(kind);
  }
  // FormResize places the new panel. ArrangeToolBars resizes the bars whose content changed and
  // lays out again.
  FormResize();
  ArrangeToolBars();
}

void TExSetupParentObject::SaveCurrentPage() {
  // Nothing is saved while no exercise is current, such as the -1 set by Execute.
  if (CurrentExercise < 1 || CurrentExercise > 12) return;
  if (IExSetupPage* page = PageOfExercise(CurrentExercise))
    Modified = page->SavePage(CurrentExercise, WorkSetup, WorkToneData) || Modified;
}

// ---------------------------------------------------------------------------
// Controls and layout

void TExSetupParentObject::UpdateControls(bool setCaptions) {
  TExSetupParentForm& f = *form_;
  // Every visibility below follows from the mode alone. In set-up mode, SelectExercise handles the
  // page-specific tools.
  const bool results = Mode == wmResults;
  // What only results mode shows (the results window fills these).
  for (QAction* a : {f.Action_Print, f.Menub_file->menuAction(), f.Menub_Close, f.Menub_refresh, f.Menub_Deleteresults,
                     f.Menub_Results, f.Menub_resultsum->menuAction(), f.Menub_ViewResultColumns->menuAction()})
    a->setVisible(results);
  f.Toolbar_ResultColumns->setVisible(results);
  // The user selector and the user filter appear only in results mode with ResultsRight set.
  f.Toolbar_UserSelect->setVisible(results && ResultsRight);
  f.Menub_Userfilter->menuAction()->setVisible(results && ResultsRight);
  // Shown in both modes.
  f.Toolbar_Exercise->show();
  f.Menub_exercise->menuAction()->setVisible(true);
  f.Label1->show();
  f.Panel_Statusbar->show();
  // Set-up mode only.
  if (results) {
    f.Toolbar_Instrument->hide();
    for (QAction* a : {f.Action_Instrument_Staff, f.Action_Instrument_Piano, f.Action_Instrument_Guitar}) a->setVisible(false);
    f.Toolbar_ChordItems->hide();
    f.Menu_ChordItems->menuAction()->setVisible(false);
    f.Action_Chord_DeselectAll->setEnabled(false);
    // The item list's own view option has no list to act on here.
    f.Action_Chord_ShowToneDef->setVisible(false);
  }
  // OK is hidden in results mode; Button2, captioned Close there, ends the run.
  f.Button_Ok->setVisible(!results);
  // Never shown in these two modes.
  f.Toolbar_UserColumns->hide();
  f.Toolbar_UserEdit->hide();
  for (QAction* a : {f.Menub_ViewUserlistColumns->menuAction(), f.Menub_SelectAllUsers, f.Menub_User->menuAction()})
    a->setVisible(false);
  f.Panel_Lower->hide();
  f.Panel_Splitter->hide();
  // Ctrl+A selects the items in set-up mode, the users in results mode.
  f.Action_Chord_SelectAll->setShortcut(results ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_A));
  f.Menub_SelectAllUsers->setShortcut(results ? QKeySequence(Qt::CTRL | Qt::Key_A) : QKeySequence());
  f.UpdateSeparators();

  if (setCaptions) {
    // The exercise name comes from CurrentExercise, so that value must be set before this call.
    f.Label1->setText(TutorExerciseName(CurrentExercise));
    if (results) {
      f.Button2->setText(TutorText(95, "Close"));
      f.setWindowTitle(TutorText(21, "Results"));
    } else {
      f.Button2->setText(TutorText(93, "Cancel"));
      f.setWindowTitle(TutorText(44, "Exercise Set-up") + QStringLiteral(" - ") + CaptionName);
    }
  }
  ArrangeToolBars();
}

void TExSetupParentObject::ArrangeToolBars() {
  TExSetupParentForm& f = *form_;
  // Each bar shrinks or grows to its size hint before PlaceToolBars reads those hints. The
  // user-columns bar is never shown and is left out.
  for (QToolBar* t : {f.Toolbar_Exercise, f.Toolbar_Instrument, f.Toolbar_UserEdit, f.Toolbar_UserSelect,
                      f.Toolbar_ChordItems, f.Toolbar_ResultColumns})
    t->adjustSize();
  FormResize();
}

int TExSetupParentObject::PlaceToolBars(int width) {
  TExSetupParentForm& f = *form_;
  // Left to right in this order; a tool bar that would run past the
  // window's edge starts a new row, so that every button stays in view at
  // the smallest window size too.
  int left = 0, top = 0, rowHeight = 0;
  for (QToolBar* t : {f.Toolbar_Exercise, f.Toolbar_Instrument, f.Toolbar_UserEdit, f.Toolbar_UserSelect,
                      f.Toolbar_ChordItems}) {
    if (t->isHidden()) {
      t->move(left, top);
      continue;
    }
    const QSize wanted = t->sizeHint();
    if (left > 0 && left + wanted.width() > width) {
      top += rowHeight;
      left = 0;
      rowHeight = 0;
    }
    // A single bar wider than the window keeps its extension button.
    t->setGeometry(left, top, std::min(wanted.width(), std::max(width, 1)), wanted.height());
    left += t->width();
    rowHeight = std::max(rowHeight, t->height());
  }
  int dock = top + rowHeight;
  // The results column bar always takes a row of its own below the others.
  if (!f.Toolbar_ResultColumns->isHidden()) {
    const QSize wanted = f.Toolbar_ResultColumns->sizeHint();
    f.Toolbar_ResultColumns->setGeometry(0, dock, std::min(wanted.width(), std::max(width, 1)), wanted.height());
    dock += wanted.height();
  }
  // The returned dock height includes a 2-pixel gap below the last row.
  return dock + 2;
}

void TExSetupParentObject::WindowLayout(bool restore, int entry) {
  // Entries outside the 0–7 range of stored positions are ignored.
  if (entry < 0 || entry >= 8) return;
  TExSetupParentForm& f = *form_;
  tWindowPosition& pos = ProgramSettingsRec.WindowPositions[entry];
  if (restore) {
    f.setWindowState(Qt::WindowNoState);
    // The stored size never goes below the dialog's minimum of 600 by 564.
    const int width = std::max(int(pos.Width), f.minimumWidth());
    const int height = std::max(int(pos.Height), f.minimumHeight());
    QRect bounds(pos.Left, pos.Top, width, height);
    // Nothing stored (or nothing left of it on any screen): centred.
    const QScreen* screen = QGuiApplication::screenAt(bounds.topLeft());
    if (pos.Width <= 0 || pos.Height <= 0 || !screen) {
      const QScreen* primary = QGuiApplication::primaryScreen();
      const QRect area = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 900);
      bounds.moveCenter(area.center());
      // A window larger than the available area is pulled back so that its top-left corner stays
      // inside it.
      bounds.moveTopLeft(QPoint(std::max(bounds.left(), area.left()), std::max(bounds.top(), area.top())));
    }
    f.setGeometry(bounds);
    // The stored percentage is turned back into a y position, at least 40; 50% of 564 gives 282.
    const int top = std::max(int(ProgramSettingsRec.SetupWindowSplit) * f.height() / 100, 40);
    f.Panel_Splitter->move(0, top);
    FormResize();
    return;
  }
  // Maximised is stored as 2, minimised as 1 and normal as 0. The geometry is kept only when the
  // window is not maximised, so a restore brings back the normal size.
  pos.State = f.isMaximized() ? 2 : f.isMinimized() ? 1 : 0;
  if (!f.isMaximized()) {
    const QRect g = f.geometry();
    pos.Left = g.left();
    pos.Top = g.top();
    pos.Width = g.width();
    pos.Height = g.height();
  }
  ProgramSettingsRec.SetupWindowSplit = SplitterPercent(f.Panel_Splitter->y(), f.height(), ProgramSettingsRec.SetupWindowSplit);
}

// The menu bar goes at the top, TopDock below it, Panel_Statusbar at the bottom, and Panel_Upper
// takes the remaining height in between.
void TExSetupParentObject::FormResize() {
  TExSetupParentForm& f = *form_;
  const int w = f.width(), h = f.height();
  const int menu = f.MenuHeight();
  f.Toolbar_Menu->setGeometry(0, 0, w, menu);
  const int dock = PlaceToolBars(w);
  f.TopDock->setFixedHeight(dock);
  f.TopDock->setGeometry(0, menu, w, dock);
  f.Panel_Statusbar->setGeometry(0, h - kStatusbarHeight, w, kStatusbarHeight);
  const int buttonW = std::max(88, f.Button_Ok->sizeHint().width());
  const int buttonH = f.Button_Ok->sizeHint().height();
  const int by = (kStatusbarHeight - buttonH) / 2;
  // Example at a width of 600 with buttons 88 wide: OK at x 500 and Button2 at x 404. Label1 is
  // then 380 wide from x 12, leaving 12 pixels before Button2. Button2 keeps OK's slot free even
  // while OK is hidden.
  f.Button_Ok->setGeometry(w - 12 - buttonW, by, buttonW, buttonH);
  f.Button2->setGeometry(w - 12 - 2 * buttonW - 8, by, buttonW, buttonH);
  f.Label1->setGeometry(12, 0, std::max(0, w - 2 * buttonW - 44), kStatusbarHeight);
  const int upperTop = menu + dock;
  const int upperHeight = std::max(0, h - upperTop - kStatusbarHeight);
  f.Panel_Upper->setGeometry(0, upperTop, w, upperHeight);
  f.Panel_Splitter->resize(w, f.Panel_Splitter->height());
  f.Panel_Lower->resize(w, f.Panel_Lower->height());
  // In results mode, the results' status bar sits at the bottom of Panel_Upper and the grid fills
  // the rest. Only widgets actually borrowed into Panel_Upper are moved.
  if (Mode == wmResults) {
    // The results grid fills Panel_Upper above the results' status bar.
    IResultsWindow* results = ResultsWindow();
    QWidget* grid = results ? results->ResultsGrid() : nullptr;
    QWidget* bar = results ? results->ResultsStatusBar() : nullptr;
    const int barHeight = bar && bar->parentWidget() == f.Panel_Upper ? bar->height() : 0;
    if (bar && barHeight) bar->setGeometry(0, upperHeight - barHeight, w, barHeight);
    if (grid && grid->parentWidget() == f.Panel_Upper) grid->setGeometry(0, 0, w, std::max(0, upperHeight - barHeight));
    return;
  }
  if (Mode != wmExSetup) return;
  IExSetupPage* page = PageOfExercise(CurrentExercise);
  if (!page || !page->HostPanel()) return;
  // A page that fills its host sizes itself to Panel_Upper and is not centred.
  if (page->FillsHost()) {
    page->FitToHost(f.Panel_Upper);
    return;
  }
  // Centred; a page larger than the room keeps its top-left corner in view.
  QWidget* panel = page->HostPanel();
  // Example: a panel 500 wide in a window 600 wide sits at x 50. A negative offset is clamped to
  // 0.
  panel->move(std::max(0, (w - panel->width()) / 2), std::max(0, (upperHeight - panel->height()) / 2));
}

void TExSetupParentObject::FormShow() {
  TExSetupParentForm& f = *form_;
  f.UpdateSeparators();
  // The check marks are set from AnswerInstrument, which Execute loaded from the settings.
  f.Action_Instrument_Piano->setChecked(AnswerInstrument == aiPiano);
  f.Action_Instrument_Guitar->setChecked(AnswerInstrument == aiGuitar);
  f.Action_Instrument_Staff->setChecked(AnswerInstrument == aiStaff);
  FormResize();
  // The page's first control always takes the focus, with keyboard access
  // to all controls as well.
  if (IExSetupPage* page = PageOfExercise(CurrentExercise))
    if (QWidget* first = page->FirstControl()) first->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Handlers

void TExSetupParentObject::LinkFormEvents() {
  // The guard connects the handlers only once. Each connection uses this object as its context, so
  // it ends when the controller is destroyed.
  if (linked_) return;
  linked_ = true;
  TExSetupParentForm& f = *form_;
  for (int n = 1; n <= 12; ++n) {
    QAction* a = ExerciseActions[size_t(n)];
    // The action is captured so that the handler can read its exercise tag.
    connect(a, &QAction::triggered, this, [this, a] { ExerciseActionExecute(a); });
  }
  for (QAction* a : {f.Action_Instrument_Staff, f.Action_Instrument_Piano, f.Action_Instrument_Guitar})
    connect(a, &QAction::triggered, this, [this] { AnswerInputExecute(); });
  connect(f.Action_Chord_ShowToneDef, &QAction::triggered, this, [this] { ShowToneDefExecute(); });
  connect(f.Action_Chord_SelectAll, &QAction::triggered, this, [this] { SelectAllExecute(true); });
  connect(f.Action_Chord_DeselectAll, &QAction::triggered, this, [this] { SelectAllExecute(false); });
  connect(f.Action_View_LockToolb, &QAction::triggered, this, [this] { LockToolbarsExecute(); });
  connect(f.Action_Help, &QAction::triggered, this, [this] { HelpExecute(); });
  for (QAction* a : f.ResultSumActions) connect(a, &QAction::triggered, this, [this, a] { ResultSumExecute(a); });
  connect(f.Menub_refresh, &QAction::triggered, this, [this] { RefreshExecute(); });
  connect(f.Action_DeleteListuserResults, &QAction::triggered, this, [this] { DeleteResultsExecute(); });
  connect(f.Action_Print, &QAction::triggered, this, [this] { PrintExecute(); });
  // The user filters stay hidden: results mode lists one user.
}

void TExSetupParentObject::SetExerciseAction(int exercise, const QString& caption, const QString& hint) {
  // Numbers outside 1–12, or an empty slot, are ignored.
  if (exercise < 1 || exercise > 12 || !ExerciseActions[size_t(exercise)]) return;
  ExerciseActions[size_t(exercise)]->setText(caption);
  ExerciseActions[size_t(exercise)]->setToolTip(hint);
}

void TExSetupParentObject::ExerciseActionExecute(QAction* action) {
  // The exercise number is the action's tag; a missing action gives 0 and is ignored.
  const int n = action ? action->data().toInt() : 0;
  if (n < 1 || n > 12) return;
  form_->Label1->setText(TutorExerciseName(n));
  if (Mode == wmExSetup) {
    // The old page is saved into the working copies before the new page loads over them.
    SaveCurrentPage();
    SelectExercise(n);
  } else {
    ShowExerciseResults(n);
  }
}

void TExSetupParentObject::AnswerInputExecute() {
  TExSetupParentForm& f = *form_;
  // Piano is checked first, then guitar, and anything else counts as staff.
  AnswerInstrument = f.Action_Instrument_Piano->isChecked()    ? aiPiano
                     : f.Action_Instrument_Guitar->isChecked() ? aiGuitar
                                                               : aiStaff;
  const tExSetupPageKind kind = ExTraits(CurrentExercise).SetupPage;
  // Only item and melody pages take a preview kind. Page is non-null for these kinds because of
  // the empty-page fallback.
  if (kind == pkItems || kind == pkMelody) Page(kind)->SetPreviewKind(AnswerInstrument);
}

void TExSetupParentObject::ShowToneDefExecute() {
  // Checked means flag 0, the same inverted mapping that Execute reads.
  ProgramSettingsRec.SetupWindowFlag = form_->Action_Chord_ShowToneDef->isChecked() ? 0 : 1;
  if (ExTraits(CurrentExercise).SetupPage == pkItems && CurrentExercise != ex10ChordProg)
    Page(pkItems)->SetPreviewMode(ProgramSettingsRec.SetupWindowFlag != 0);
}

void TExSetupParentObject::SelectAllExecute(bool on) {
  if (ExTraits(CurrentExercise).SetupPage == pkItems) Page(pkItems)->CheckAllItems(on);
}

void TExSetupParentObject::LockToolbarsExecute() {
  ProgramSettingsRec.LockToolbars = form_->Action_View_LockToolb->isChecked() ? 1 : 0;
}

void TExSetupParentObject::HelpExecute() {
  // The results help context applies unless set-up mode picks a context by page kind.
  int context = 10023;
  if (Mode == wmExSetup) {
    const tExSetupPageKind kind = ExTraits(CurrentExercise).SetupPage;
    context = kind == pkRhythm ? 10014 : kind == pkMelody ? 10015 : 10013;
  }
  ExSetupHost().ShowHelpContext(context);
}

void TExSetupParentObject::ResultSumExecute(QAction* action) {
  if (!action) return;
  const int days = action->data().toInt();
  // A period equal to the one shown is skipped. The day count is stored even outside results mode,
  // which is why ApplyResultSum resets it to -1 first.
  if (days == StatisticsDays) return;
  StatisticsDays = days;
  IResultsWindow* results = ResultsWindow();
  if (Mode != wmResults || !results) return;
  results->SetPeriodTitle(action->text());
  results->ShowPeriodStatistics();
}

void TExSetupParentObject::RefreshExecute() {
  TUserInfo* user = ShownUser();
  // Results are reloaded for the shown user, or for id 0 when there is none, and that user's
  // statistics are recalculated.
  LoadResults(user ? user->User.UserId : 0);
  if (user) CalcUserStatistics(*user, true);
  IResultsWindow* results = ResultsWindow();
  if (Mode != wmResults || !results) return;
  results->RefreshResults(0);
  results->ShowPeriodStatistics();
}

void TExSetupParentObject::DeleteResultsExecute() {
  IResultsWindow* results = ResultsWindow();
  TUserInfo* user = ShownUser();
  if (!results || !user) return;
  results->ShowDeleteResults(*user);
  // After the delete dialog, the statistics and the current exercise's list are rebuilt.
  CalcUserStatistics(*user, true);
  if (Mode == wmResults) ShowExerciseResults(CurrentExercise);
}

void TExSetupParentObject::PrintExecute() {
  IResultsWindow* results = ResultsWindow();
  if (!results) return;
  const TUserInfo* user = ShownUser();
  // The user id is -1 when there is no shown user. After the report, the results are refreshed.
  results->ShowReports(CurrentExercise, ResultsRight, 3, user ? user->User.UserId : -1);
  RefreshExecute();
}
