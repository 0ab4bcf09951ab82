// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/UserRslt.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/LocaleDates.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/KernelModule.h"
#include "kernel/LanguageBinding.h"
#include "results/DelResult.h"
#include "results/Mygrids.h"
#include "results/ResultsModule.h"
#include "results/UserRslt_Bar.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"

namespace {

// kHeaderFace fills the header cells, the status bar and the summary bar's background alike.
const QColor kHeaderFace(0xF0, 0xF0, 0xF0);
const QColor kSelectedRow(0xDD, 0xE8, 0xF8);
// Counts[0] in a result head holds the totals, and Counts[1..37] the built-in items, which become
// detail columns.
constexpr int kMaxItems = 37;  // built-in items with a count pair in the head

QString StoredText(const tString51& s) { return QString::fromStdString(s.Str()); }

}  // namespace

TUserResult::TUserResult(QWidget* parent) : QWidget(parent) {
  setObjectName("UserResult");
  QFont f = font();
  // The grid font is one point smaller than the default but never below 9: 11 gives 10, and 9
  // stays 9.
  f.setPointSize(std::max(9, f.pointSize() - 1));
  setFont(f);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  DrawGrid1 = new TMyDrawGrid(this);
  DrawGrid1->setObjectName("DrawGrid1");
  DrawGrid1->SetDefaultColWidth(100);
  DrawGrid1->SetDefaultRowHeight(21);
  DrawGrid1->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, bool sel) {
    DrawGrid1DrawCell(p, c, r, rect, sel);
  };
  // Releasing the mouse stores column widths, so a drag on a header border reaches the shared
  // column table.
  DrawGrid1->OnMouseUp = [this] { RememberColumnWidths(); };
  DrawGrid1->OnHeaderClick = [this](int col) { SortByColumn(col); };
  DrawGrid1->SetHeaderClickable(true);
  // The grid body and its header show PopupMenu1 with the column toggles; the status bar shows
  // PopupMenu2 with the periods.
  DrawGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout_->addWidget(DrawGrid1, 1);

  CreateActions();
  CreateStatusBar();
  layout_->addWidget(Panel_Statusbar);

  connect(DrawGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(DrawGrid1->viewport()->mapToGlobal(at)); });
  DrawGrid1->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DrawGrid1->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1->popup(DrawGrid1->horizontalHeader()->mapToGlobal(at));
  });

  // The grid and status bar are registered as parts of this window before it is bound, so the
  // language texts reach them even while another window borrows them.
  TLanguageBinder& binder = LanguageBinder();
  binder.AddWindowPart("TUserResult", Panel_Statusbar);
  binder.AddWindowPart("TUserResult", DrawGrid1);
  binder.BindWindow("TUserResult", this);
  // Only sets the column action checks from the table; the grid's columns are built by the first
  // RefreshResults.
  SetupColumns(true);
}

// The column table lives in the module, so widths and visibility survive when this window is
// destroyed and made again.
TResultColumns& TUserResult::ResultColumns() { return ResultsModule().Columns; }
const TResultColumns& TUserResult::ResultColumns() const { return ResultsModule().Columns; }

TUserResult::~TUserResult() {
  // The binding is cleared only when it still points at this window, so a newer window bound under
  // the same name keeps its own.
  if (LanguageBinder().Window("TUserResult") == this) LanguageBinder().SetWindow("TUserResult", nullptr);
  KernelModule().DetachResultsWindow(this);
  // Borrowed controls come home before the window goes.
  ReturnControls();
}

void TUserResult::CreateActions() {
  auto make = [this](QAction*& a, const char* name, const char* caption) {
    a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    // Each action toggles its own check before triggered fires, so handlers read the new state.
    a->setCheckable(true);  // AutoCheck
  };
  make(Action_ViewColumn_Time, "Action_ViewColumn_Time", "Time");
  make(Action_ViewColumn_Tutor, "Action_ViewColumn_Tutor", "Tutor");
  make(Action_ViewColumn_Levelname, "Action_ViewColumn_Levelname", "Level");
  make(Action_ViewColumn_Duration, "Action_ViewColumn_Duration", "Duration");
  make(Action_ViewColumn_Answertime, "Action_ViewColumn_Answertime", "Answer Time");
  make(Action_ViewColumn_Details, "Action_ViewColumn_Details", "Details");
  make(Action_ViewColumn_Detailstext, "Action_ViewColumn_Detailstext", "Details as Text");
  make(Action_ViewAllAttempts, "Action_ViewAllAttempts", "All Attempts");
  make(Action_ViewOnlyTutorResults, "Action_ViewOnlyTutorResults", "Tutor Results Only");
  Action_ViewAllAttempts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  for (QAction* a : {Action_ViewColumn_Time, Action_ViewColumn_Tutor, Action_ViewColumn_Levelname,
                     Action_ViewColumn_Duration, Action_ViewColumn_Answertime, Action_ViewColumn_Details,
                     Action_ViewColumn_Detailstext}) {
    PopupMenu1->addAction(a);
    // Every column toggle runs the same handler, which rereads all seven checks.
    connect(a, &QAction::triggered, this, [this] { SpeedButton1Click(); });
  }
  connect(Action_ViewAllAttempts, &QAction::triggered, this, [this] { Action_ViewAllAttemptsExecute(); });
  connect(Action_ViewOnlyTutorResults, &QAction::triggered, this, [this] { Action_ViewOnlyTutorResultsExecute(); });
  PopupMenu2 = new QMenu(this);
  // PopupMenu2 stays empty until LinkPeriodMenu fills it.
  PopupMenu2->setObjectName("PopupMenu2");
}

void TUserResult::CreateStatusBar() {
  // The status bar has no layout: Panel_StatusbarResize places its labels, bevels and bar by hand.
  Panel_Statusbar = new QFrame(this);
  Panel_Statusbar->setObjectName("Panel_Statusbar");
  Panel_Statusbar->setFixedHeight(24);
  Panel_Statusbar->setFrameShape(QFrame::Panel);
  Panel_Statusbar->setFrameShadow(QFrame::Sunken);
  Panel_Statusbar->setAutoFillBackground(true);
  QPalette pal = Panel_Statusbar->palette();
  pal.setColor(QPalette::Window, kHeaderFace);
  pal.setColor(QPalette::WindowText, Qt::black);
  Panel_Statusbar->setPalette(pal);
  Panel_Statusbar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel_Statusbar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu2->popup(Panel_Statusbar->mapToGlobal(at)); });

  auto label = [this](QLabel*& l, const char* name, const QString& text) {
    l = new QLabel(text, Panel_Statusbar);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);  // texts from files show as typed
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  };
  auto bevel = [this](QFrame*& b, const char* name) {
    b = new QFrame(Panel_Statusbar);
    b->setObjectName(name);
    b->setFrameShape(QFrame::VLine);
    b->setFrameShadow(QFrame::Sunken);
  };
  label(Label4, "Label4", LanguageTextOr(4516, "Summary") + QStringLiteral(" :"));
  bevel(Bevel1, "Bevel1");
  label(Label1, "Label1", LanguageTextOr(4512, "Total Time") + QLatin1Char(':'));
  label(Label3, "Label3", QString());
  bevel(Bevel2, "Bevel2");
  label(Label2, "Label2", LanguageTextOr(4514, "Score") + QLatin1Char(':'));
  PaintBox1 = new TPaintBox(Panel_Statusbar);
  PaintBox1->setObjectName("PaintBox1");
  PaintBox1->resize(132, 20);
  PaintBox1->OnPaint = [this](TPaintBox&, QPainter& p) { PaintBox1Paint(p); };
  bevel(Bevel3, "Bevel3");
  label(Label5, "Label5", LanguageTextOr(4518, "Average Answer Time") + QLatin1Char(':'));
  label(Label6, "Label6", QString());
  // Resize and show events on the status bar rerun the manual placement.
  Panel_Statusbar->installEventFilter(this);
}

// --- lending the grid and the status bar

QWidget* TUserResult::ResultsGrid() { return DrawGrid1; }
QWidget* TUserResult::ResultsStatusBar() { return Panel_Statusbar; }

void TUserResult::ReturnControls() {
  // Does nothing before the layout exists. A control already back home is left alone, so repeated
  // calls are harmless; the grid goes back at index 0 so it again sits above the status bar.
  if (!layout_) return;
  if (DrawGrid1 && DrawGrid1->parentWidget() != this) {
    DrawGrid1->setParent(this);
    layout_->insertWidget(0, DrawGrid1, 1);
    DrawGrid1->show();
  }
  if (Panel_Statusbar && Panel_Statusbar->parentWidget() != this) {
    Panel_Statusbar->setParent(this);
    layout_->addWidget(Panel_Statusbar);
    Panel_Statusbar->show();
  }
}

QAction* TUserResult::ResultsAction(const std::string& name) {
  // Only direct children are searched. All actions made in CreateActions are direct children; an
  // unknown name gives null.
  return findChild<QAction*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

// --- the list

void TUserResult::RefreshResults(int exercise) {
  // The scroll position and current row are saved to be restored after the rebuild when no
  // exercise is opened.
  const int top = DrawGrid1->TopRow();
  const int row = DrawGrid1->Row();
  if (!SelectedUser) SelectedUser = CurrentUser;
  const int userId = SelectedUser ? SelectedUser->User.UserId : 0;
  // Results are loaded again only when there is no list, the list is empty, or it belongs to
  // another user.
  if (!ResultList || ResultList->empty() || ResultListOwner != userId) LoadResults(userId);
  // Exercise 0 or any number outside 1..12 keeps the exercise shown last.
  if (exercise >= 1 && exercise <= 12) resultsExercise_ = exercise;

  const TFileSettingsV5& s = ProgramSettingsRec;
  FilterResults(resultsExercise_, s.ViewAllAttempts == 0, s.OnlyTutorResults != 0, -1);
  // The practice running now, not yet stored, comes last: only for the user
  // working now.
  running_.reset();
  const bool userWorkingNow = SelectedUser && CurrentUser && SelectedUser->User.UserId == CurrentUser->User.UserId;
  // Only a practice with at least one question asked is shown. The copy is marked as one attempt
  // and appended with an empty name.
  if (userWorkingNow && RunningResult) {
    const TResultInfo* r = RunningResult(resultsExercise_);
    if (r && r->Head.Counts[0].Asked > 0) {
      running_ = std::make_shared<TResultInfo>(*r);
      running_->Attempts = 1;
      FilteredResults->push_back({std::string(), running_});
    }
  }
  SortRows();
  // One row more than there are results, for the header, and at least 2: no results give 2 rows,
  // five results give 6.
  DrawGrid1->SetRowCount(std::max<int>(int(FilteredResults->size()) + 1, 2));
  SetupColumns(false);
  if (exercise >= 1 && exercise <= 12 && !FilteredResults->empty()) {
    // An exercise's results open at the newest (the practice under way,
    // else the last stored), not at the oldest of perhaps thousands.
    int newest = 1;
    // The running row always wins. Otherwise the latest Head.Date wins, and since the test is >=,
    // the last of several equal dates is chosen.
    for (int r = 1; r <= int(FilteredResults->size()); ++r)
      if (ResultOfRow(r) && (ResultOfRow(r) == running_.get() ||
                             (ResultOfRow(newest) != running_.get() && ResultOfRow(r)->Head.Date >= ResultOfRow(newest)->Head.Date)))
        newest = r;
    DrawGrid1->SetRow(newest);
    DrawGrid1->scrollTo(DrawGrid1->currentIndex());
  } else {
    // The old row and top row are restored only when they still exist in the shorter or longer
    // list.
    if (row < DrawGrid1->RowCount()) DrawGrid1->SetRow(row);
    if (top < DrawGrid1->RowCount()) DrawGrid1->SetTopRow(top);
  }
  ShowTimes();
  DrawGrid1->Redraw();
}

// Starts from the shown user's cached statistics for the exercise shown and merges in the running
// practice, if any.
TCalculateItem TUserResult::Summary() const {
  const int e = resultsExercise_;
  TCalculateItem item = SelectedUser ? SelectedUser->Calculated.Items[e] : TCalculateItem();
  // The practice under way is a row of the list: it counts in the summary
  // beneath it as a stored one would.
  if (running_) {
    const TFileResultHeadV5& h = running_->Head;
    const uint32_t asked = item.Counts.Asked, runAsked = h.Counts[0].Asked;
    // Answer time is recombined weighted by the question counts, and only when at least one
    // question was asked, so a zero divisor cannot occur.
    if (asked + runAsked > 0)
      item.AnswerTime = (item.AnswerTime * asked + h.AnswerTime) / double(asked + runAsked);
    if (ExTraits(e).ScoresCorrectAnswers)
      item.Counts.Correct += h.Counts[0].Correct;
    else  // the mean score of the results
      item.Counts.Correct = uint32_t((uint64_t(item.Counts.Correct) * uint64_t(item.ResultCount) + h.Counts[0].Correct) /
                                     uint64_t(item.ResultCount + 1));
    item.Counts.Asked += runAsked;
    item.Duration += h.Duration;
    ++item.ResultCount;
  }
  return item;
}

// Repaints the score bar and resets both time labels from the same summary, then places the status
// bar items again because the label widths change.
void TUserResult::ShowTimes() {
  PaintBox1->update();
  const TCalculateItem item = Summary();
  Label3->setText(FormatDuration(true, true, item.Duration));
  Label6->setText(FormatDuration(true, true, item.AnswerTime));
  Panel_StatusbarResize();
}

void TUserResult::SetupColumns(bool fromTable) {
  // With fromTable set, only the action checks follow the table and the grid is not touched.
  // Details as Text is enabled only while Details is checked.
  if (fromTable) {
    const std::pair<QAction*, int> marks[] = {
        {Action_ViewColumn_Time, rcTime},         {Action_ViewColumn_Tutor, rcTutor},
        {Action_ViewColumn_Levelname, rcLevel},   {Action_ViewColumn_Duration, rcDuration},
        {Action_ViewColumn_Answertime, rcAnswerTime}, {Action_ViewColumn_Details, rcDetails},
        {Action_ViewColumn_Detailstext, rcDetailTexts}};
    for (const auto& [action, kind] : marks) action->setChecked(ResultColumns()[size_t(kind)].Visible);
    Action_ViewColumn_Detailstext->setEnabled(Action_ViewColumn_Details->isChecked());
    return;
  }
  columnKinds_.clear();
  // The fixed column kinds that are visible come first, in kind order.
  for (int k = rcDate; k <= rcTotal; ++k)
    if (ResultColumns()[size_t(k)].Visible) columnKinds_.push_back(k);
  // Detail columns are only built for exercises that keep item counts. One column is made per
  // built-in item asked in any listed result, then one per distinct item name.
  if (ResultColumns()[rcDetails].Visible && ExTraits(resultsExercise_).KeepsItemCounts && FilteredResults) {
    bool used[kMaxItems + 1] = {};
    detailNames_.clear();
    for (const TResultEntry& entry : *FilteredResults) {
      TResultInfo* r = entry.Object.get();
      if (!r) continue;
      for (int i = 1; i <= kMaxItems; ++i)
        if (r->Head.Counts[i].Asked > 0) used[i] = true;
      // WindowData maps each of a result's items to its name column. Results with items "x","y"
      // and "y","z" give the names x, y, z and the maps [0,1] and [1,2].
      r->WindowData.assign(r->Items.size(), 0);
      for (size_t n = 0; n < r->Items.size(); ++n) {
        const QString name = StoredText(r->Items[n].Name);
        int index = int(detailNames_.indexOf(name));  // exact, case-sensitive
        if (index < 0) {
          detailNames_.append(name);
          index = int(detailNames_.size()) - 1;
        }
        r->WindowData[n] = index;
      }
    }
    for (int i = 1; i <= kMaxItems; ++i)
      if (used[i]) columnKinds_.push_back(kFirstItemKind - 1 + i);
    for (int n = 0; n < int(detailNames_.size()); ++n) columnKinds_.push_back(kFirstNamedKind + n);
  }
  DrawGrid1->SetColCount(int(columnKinds_.size()));
  for (int c = 0; c < int(columnKinds_.size()); ++c) {
    const int kind = columnKinds_[size_t(c)];
    // Every detail kind shares the width stored for rcDetails.
    int width = ResultColumns()[size_t(kind > rcDetails ? rcDetails : kind)].Width;
    // A date is never cut: the stored width may come from a shorter format.
    if (kind == rcDate) width = std::max(width, WidestDateWidth(DrawGrid1->fontMetrics()));
    DrawGrid1->SetColWidth(c, width);
  }
}

void TUserResult::ApplyViewOptions() {
  const TFileSettingsV5& s = ProgramSettingsRec;
  // The two view actions follow the stored settings. The attempts column shows only while attempts
  // are collapsed, that is while ViewAllAttempts is 0.
  Action_ViewOnlyTutorResults->setChecked(s.OnlyTutorResults != 0);
  Action_ViewAllAttempts->setChecked(s.ViewAllAttempts != 0);
  ResultColumns()[rcAttempts].Visible = s.ViewAllAttempts == 0;
}

int TUserResult::WidestDateWidth(const QFontMetrics& fm) {
  // Two-digit days in every month of the locale's date format, plus the margins CellText leaves.
  int widest = 0;
  for (int month = 1; month <= 12; ++month)
    widest = std::max(widest, fm.horizontalAdvance(LocaleDateToStr(EncodeDateTime(2028, month, 28))));
  // The 8 pixels are the margins CellText leaves around the text.
  return widest + 8;
}

// --- commands

void TUserResult::SpeedButton1Click() {
  Action_ViewColumn_Detailstext->setEnabled(Action_ViewColumn_Details->isChecked());
  // Date and total are forced visible whatever the menu says.
  ResultColumns()[rcDate].Visible = true;
  ResultColumns()[rcTotal].Visible = true;
  ResultColumns()[rcTime].Visible = Action_ViewColumn_Time->isChecked();
  ResultColumns()[rcTutor].Visible = Action_ViewColumn_Tutor->isChecked();
  ResultColumns()[rcLevel].Visible = Action_ViewColumn_Levelname->isChecked();
  ResultColumns()[rcDuration].Visible = Action_ViewColumn_Duration->isChecked();
  ResultColumns()[rcAnswerTime].Visible = Action_ViewColumn_Answertime->isChecked();
  const bool texts = Action_ViewColumn_Detailstext->isChecked();
  // The detail width changes only when the text setting actually flips, so other toggles never
  // widen it again. A width of 50 becomes 110 with texts and 50 again without them; it never drops
  // below 0.
  if (texts != ResultColumns()[rcDetailTexts].Visible) {
    // The texts stand before the bars: the detail columns widen for them.
    int& width = ResultColumns()[rcDetails].Width;
    width = std::max(0, width + (texts ? 60 : -60));
    ResultColumns()[rcDetailTexts].Visible = texts;
  }
  ResultColumns()[rcDetails].Visible = Action_ViewColumn_Details->isChecked();
  SetupColumns(false);
  DrawGrid1->Redraw();
}

void TUserResult::Action_ViewAllAttemptsExecute() {
  const bool all = Action_ViewAllAttempts->isChecked();
  // The choice is saved at once to the program settings, and the attempts column hides while all
  // attempts are listed.
  ProgramSettingsRec.ViewAllAttempts = all ? 1 : 0;
  ResultColumns()[rcAttempts].Visible = !all;
  RefreshResults(0);
}

void TUserResult::Action_ViewOnlyTutorResultsExecute() {
  ProgramSettingsRec.OnlyTutorResults = Action_ViewOnlyTutorResults->isChecked() ? 1 : 0;
  RefreshResults(0);
}

void TUserResult::RememberColumnWidths() {
  // Fixed columns come before detail ones in columnKinds_, so the first loop stops at the first
  // detail column.
  const int count = std::min<int>(DrawGrid1->ColCount(), int(columnKinds_.size()));
  int c = 0;
  for (; c < count && columnKinds_[size_t(c)] < rcDetails; ++c)
    ResultColumns()[size_t(columnKinds_[size_t(c)])].Width = DrawGrid1->ColWidth(c);
  // All detail columns share one width: the one changed sets it.
  int& detailWidth = ResultColumns()[rcDetails].Width;
  // A user drag changes one detail column. With a shared width of 60 and the third detail column
  // dragged to 80, all detail columns become 80.
  for (int d = c; d < count; ++d)
    if (DrawGrid1->ColWidth(d) != detailWidth) {
      detailWidth = DrawGrid1->ColWidth(d);
      break;
    }
  for (int d = c; d < count; ++d) DrawGrid1->SetColWidth(d, detailWidth);
}

// --- status bar

void TUserResult::LinkPeriodMenu(const std::vector<QAction*>& periods) {
  // Each call replaces the earlier entries, and null actions are skipped. The actions stay owned
  // by the caller.
  PopupMenu2->clear();
  for (QAction* a : periods)
    if (a) PopupMenu2->addAction(a);
}

void TUserResult::SetPeriodTitle(const QString& periodCaption) {
  // A caption of "1 &week" shows as "Summary - 1 week :".
  QString caption = periodCaption;
  caption.remove(QLatin1Char('&'));
  Label4->setText(LanguageTextOr(4516, "Summary") + QStringLiteral(" - ") + caption + QStringLiteral(" :"));
  Panel_StatusbarResize();
}

void TUserResult::ShowPeriodStatistics() {
  if (!SelectedUser) SelectedUser = CurrentUser;
  if (SelectedUser) {
    // The cached statistics are marked invalid so CalcUserStatistics recomputes them for the
    // current StatisticsDays.
    SelectedUser->Calculated.Valid = false;
    CalcUserStatistics(*SelectedUser, true);
  }
  ShowTimes();
}

void TUserResult::Panel_StatusbarResize() {
  if (!Panel_Statusbar) return;
  const int h = Panel_Statusbar->contentsRect().height();
  const int top = Panel_Statusbar->contentsRect().top();
  auto fit = [&](QLabel* l, int height) {
    // Each label is made two pixels wider than its text. The others take Label4's height, which is
    // the panel's content height minus 2.
    l->resize(l->fontMetrics().horizontalAdvance(l->text()) + 2, height);
  };
  fit(Label4, std::max(0, h - 2));
  for (QLabel* l : {Label1, Label3, Label2, Label5, Label6}) fit(l, Label4->height());
  int x = Panel_Statusbar->contentsRect().left() + 2;
  // Items go left to right after a gap each and are centred vertically: in a content height of 20,
  // a label 18 high sits one pixel below the top.
  auto place = [&](QWidget* w, int gap) {
    x += gap;
    w->move(x, top + (h - w->height()) / 2);
    x += w->width();
  };
  for (QFrame* b : {Bevel1, Bevel2, Bevel3}) b->resize(2, std::max(0, h - 2));
  place(Label4, 0);
  place(Bevel1, 10);
  place(Label1, 12);
  place(Label3, 4);
  place(Bevel2, 10);
  place(Label2, 12);
  place(PaintBox1, 1);
  place(Bevel3, 10);
  place(Label5, 12);
  place(Label6, 4);
}

bool TUserResult::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel_Statusbar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    Panel_StatusbarResize();
  // The base filter is called, so the status bar still gets every event.
  return QWidget::eventFilter(watched, event);
}

void TUserResult::PaintBox1Paint(QPainter& p) {
  const QRect r = PaintBox1->rect();
  p.fillRect(r, kHeaderFace);
  p.setPen(Qt::black);
  p.setFont(font());
  const int e = resultsExercise_;
  const TCalculateItem item = Summary();
  // The bar shows the same merged summary as the two time labels.
  DrawResultBar(p, item.Counts.Correct, item.Counts.Asked, r, ExTraits(e).ScoresCorrectAnswers, true, kHeaderFace);
}

// --- drawing the grid

QString TUserResult::HeaderText(int kind) const {
  // The table is indexed by column kind. A 0 entry, or an empty language text, falls back to the
  // caption in the column table.
  static const int numbers[kResultColumnKinds] = {4500, 4502, 16, 4506, 4507, 4504, 4505, 4508, 0, 4510};
  if (kind >= 0 && kind < kResultColumnKinds) {
    const QString t = numbers[kind] ? LanguageText(numbers[kind]) : QString();
    return t.isEmpty() ? ResultColumns()[size_t(kind)].Caption : t;
  }
  if (kind >= kFirstNamedKind) {
    const int n = kind - kFirstNamedKind;
    return n < int(detailNames_.size()) ? detailNames_[n] : QString();
  }
  // Item kinds map back to the item numbers 1..37 that index the head's count pairs.
  const int item = kind - (kFirstItemKind - 1);  // 1..37
  const TToneDataV5* lib = Library ? Library() : nullptr;
  if (!lib) return QStringLiteral("?");
  return BuiltInItemName(resultsExercise_, item, *lib);
}

QString BuiltInItemName(int exercise, int item, const TToneDataV5& lib) {
  // Item numbers outside 1..37 and unknown exercises give "?". Names are read from the library
  // part that fits the exercise, at index item - 1.
  if (item < 1 || item > kMaxItems) return QStringLiteral("?");
  TToneDataV5& library = const_cast<TToneDataV5&>(lib);
  auto name = [&](tLibraryPart part) {
    const tString51* names = library.Names(part);
    return names ? QString::fromStdString(names[item - 1].Str()) : QString();
  };
  switch (exercise) {
    case ex1ChordID: return name(lpChordTypes);
    case ex2IntvID: return name(lpIntervals);
    case ex7ChordInv: return name(lpInversions);
    case ex8ScaleID: return name(lpScales);
    // A progression's name is built from its chord definitions and their count, not read as a
    // stored name.
    case ex10ChordProg: {
      const tBasicChord* defs = library.Defs(lpProgressions);
      const uint8_t* counts = library.Counts(lpProgressions);
      return ProgressionText(defs[item - 1], counts[item - 1]);
    }
    case ex12IntvSing: return IntervalItemName(item, library);
    default: return QStringLiteral("?");
  }
}

void TUserResult::SortByColumn(int col) {
  if (col < 0 || col >= int(columnKinds_.size())) return;
  const int kind = columnKinds_[size_t(col)];
  // Detail columns do not sort; a click on one changes nothing.
  if (kind > rcTotal) return;  // the detail columns keep the stored order
  // Clicking the same column again reverses the order, while a new column starts ascending.
  sortDescending_ = kind == sortKind_ ? !sortDescending_ : false;
  sortKind_ = kind;
  RefreshResults(0);
}

void TUserResult::SortRows() {
  // A negative sortKind_ leaves the stored order.
  if (!FilteredResults || sortKind_ < 0) return;
  // The practice under way has only its time of day: it is the newest.
  const double now = NowDateTime();
  // The running practice has a Date below 1.0, so it sorts as now and comes out newest.
  auto date = [&](const TResultInfo& r) { return r.Head.Date < 1.0 ? now : double(r.Head.Date); };
  auto percent = [&](const TResultInfo& r) {
    const auto& c = r.Head.Counts[0];
    return c.Asked == 0 ? 0 : ResultPercent(r.Head.ExerciseId, c.Correct, c.Asked);
  };
  auto timeOfDay = [&](const TResultInfo& r) { return date(r) - std::floor(date(r)); };
  auto less = [&](const TResultInfo& a, const TResultInfo& b) {
    switch (sortKind_) {
      case rcTime: return timeOfDay(a) < timeOfDay(b);
      case rcTutor: return QString::fromStdString(a.Head.Tutor.Str()).localeAwareCompare(QString::fromStdString(b.Head.Tutor.Str())) < 0;
      case rcLevel:
        if (a.Head.LessonNumber != b.Head.LessonNumber) return a.Head.LessonNumber < b.Head.LessonNumber;
        return QString::fromStdString(a.Head.LessonName.Str()).localeAwareCompare(QString::fromStdString(b.Head.LessonName.Str())) < 0;
      case rcAttempts: return a.Attempts < b.Attempts;
      case rcDuration: return a.Head.Duration < b.Head.Duration;
      case rcAnswerTime: return a.Head.AnswerTime < b.Head.AnswerTime;
      case rcTotal: return percent(a) < percent(b);
      default: return date(a) < date(b);
    }
  };
  // stable_sort keeps rows with equal keys in their stored order. Descending swaps the arguments
  // rather than reversing, so that holds both ways.
  std::stable_sort(FilteredResults->begin(), FilteredResults->end(), [&](const TResultEntry& a, const TResultEntry& b) {
    return sortDescending_ ? less(*b.Object, *a.Object) : less(*a.Object, *b.Object);
  });
}

const TResultInfo* TUserResult::ResultOfRow(int row) const {
  // Row 0 is the header, and row 1 is the first filtered result; any other row gives null.
  if (!FilteredResults || row < 1 || row > int(FilteredResults->size())) return nullptr;
  return (*FilteredResults)[size_t(row - 1)].Object.get();
}

void TUserResult::DrawGrid1DrawCell(QPainter& p, int col, int row, const QRect& rect, bool selected) {
  if (!FilteredResults || col < 0 || col >= int(columnKinds_.size())) return;
  const int kind = columnKinds_[size_t(col)];
  QFont f = p.font();
  // The cell font is taken from the widget on every paint, so the grid follows the smaller font
  // set in the constructor.
  f.setFamily(font().family());
  f.setPointSize(font().pointSize());
  p.setFont(f);
  auto text = [&](const QString& t, Qt::Alignment align) {
    // Text is inset 3 pixels at the sides and 2 at the top.
    const QRect r(rect.left() + 3, rect.top() + 2, std::max(0, rect.width() - 6), std::max(0, rect.height() - 2));
    p.drawText(r, align | Qt::AlignTop | Qt::TextSingleLine, t);
  };
  if (row == 0) {
    // The header cell is drawn as a raised bevel: white at the top and left, grey at the right and
    // bottom.
    p.fillRect(rect, kHeaderFace);
    p.setPen(Qt::black);
    text(HeaderText(kind), Qt::AlignLeft);
    p.setPen(Qt::white);
    p.drawLine(rect.bottomLeft(), rect.topLeft());
    p.drawLine(rect.topLeft(), rect.topRight());
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomRight(), rect.bottomLeft() + QPoint(1, 0));
    return;
  }
  const QColor background = selected ? kSelectedRow : QColor(Qt::white);
  p.fillRect(rect, background);
  const TResultInfo* r = ResultOfRow(row);
  if (!r) return;
  // A result merged from a package whose checksum failed shows red.
  p.setPen(r->State == 0 ? QColor(Qt::red) : QColor(Qt::black));
  const TFileResultHeadV5& h = r->Head;
  switch (kind) {
    case rcAttempts:
    case rcDuration:
    // Attempts and the two times are centred, the total is a bar, the other text kinds are
    // left-aligned, and the remaining kinds are drawn as bar cells.
    case rcAnswerTime: text(CellText(kind, *r, p.fontMetrics(), rect.width()), Qt::AlignHCenter); break;
    case rcTotal:
      DrawResultBar(p, h.Counts[0].Correct, h.Counts[0].Asked, rect, ExTraits(resultsExercise_).ScoresCorrectAnswers, true,
                    background);
      break;
    default:
      if (kind < rcDetailTexts) text(CellText(kind, *r, p.fontMetrics(), rect.width()), Qt::AlignLeft);
      else DrawResultCell(p, kind, *r, rect, background);
      break;
  }
}

QString TUserResult::CellText(int kind, const TResultInfo& r, const QFontMetrics& fm, int cellWidth) const {
  const TFileResultHeadV5& h = r.Head;
  // Only the running practice has a Date below 1.0, and it shows "Today" and "now" instead of a
  // date and time.
  const bool running = h.Date < 1.0;  // the practice running now
  switch (kind) {
    case rcDate: return running ? LanguageTextOr(4513, "Today") : LocaleDateToStr(h.Date);
    case rcTime: return running ? LanguageTextOr(4515, "now") : LocaleTimeToStr(h.Date);
    case rcTutor: return StoredText(h.Tutor);
    case rcLevel:
      // With a lesson number, the number leads the text; both forms are cut to the cell width less
      // 3 pixels.
      if (h.LessonNumber > 0)
        return FitTextToWidth(QString::number(h.LessonNumber) + QStringLiteral(" - \"") + StoredText(h.LessonName),
                              fm, cellWidth - 3, true);
      return FitTextToWidth(StoredText(h.LessonName), fm, cellWidth - 3, false);
    // Zero attempts leave the cell empty.
    case rcAttempts: return r.Attempts > 0 ? QString::number(r.Attempts) : QString();
    case rcDuration: return FormatDuration(true, true, h.Duration);
    case rcAnswerTime: return FormatDuration(true, true, h.AnswerTime);
    default: return QString();
  }
}

void TUserResult::DrawResultCell(QPainter& p, int kind, const TResultInfo& r, const QRect& rect,
                                 const QColor& background) {
  // Bars carry their text only while the detail texts column is on.
  const bool texts = ResultColumns()[rcDetailTexts].Visible;
  // A built-in item cell stays empty when its item was never asked.
  if (kind >= kFirstItemKind && kind < kFirstNamedKind) {
    const tChordResultItemV5& pair = r.Head.Counts[kind - (kFirstItemKind - 1)];
    if (pair.Asked > 0) DrawResultBar(p, pair.Correct, pair.Asked, rect, true, texts, background);
    return;
  }
  const int n = kind - kFirstNamedKind;
  // A named column draws the result's first item mapped to it; a result without that name leaves
  // the cell blank.
  for (size_t i = 0; i < r.Items.size() && i < r.WindowData.size(); ++i)
    if (r.WindowData[i] == n) {
      DrawResultBar(p, r.Items[i].Correct, r.Items[i].Asked, rect, true, texts, background);
      return;
    }
}

// --- other windows

void TUserResult::ShowDeleteResults(TUserInfo& user) { ::ShowDeleteResults(user, window()); }

void TUserResult::ShowReports(int exercise, bool userChoice, int kind, int userId) {
  // When the Reports callback is set, it handles the request; otherwise a message box says the
  // window is not available.
  if (Reports) return Reports(exercise, userChoice, kind, userId);
  QString caption = LanguageTextOr(22, "Print results report");
  caption.remove(QLatin1Char('&'));
  ShowMessageBox(LanguageTextOr(5008, "Harmonaut"), caption,
                 QStringLiteral("This window is not available in this version of Harmonaut yet."), MB_OK);
}
