// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HarmonautMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <string_view>
#include <tuple>

#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "ui/Cursors.h"
#include "ui/ExerciseTimers.h"
#include "ui/HmtMainCommon.h"
#include "ui/ReadableKeys.h"
#include "ui/ShortenedLabel.h"
#include "ui/ToolColumns.h"
#include "ui/UiColors.h"

namespace {

// A paint box whose Tag holds what it shows; its paint handler is bound
// when the displays are wired.
TPaintBox* MakePaintBox(const char* name, QWidget* parent, QSize size) {
  auto* b = new TPaintBox(parent);
  b->setObjectName(name);
  b->setFixedSize(size);
  return b;
}

// The MIDI-in lamp: a small round shape filled with its Brush colour.
class TShapeWidget final : public QWidget {
 public:
  TShapeWidget(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(12, 12);
    setProperty("Brush", HmColor::ColorFromBgr(0x008000));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(property("Brush").value<QColor>());
    p.drawEllipse(QRectF(1.5, 1.5, width() - 3, height() - 3));
  }
};

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The metronome's beat display: 120 pixels wide where the window has the
// room, narrower (down to 64) beside a long exercise name in a narrow window.
class TMetronomeBox final : public TPaintBox {
 public:
  explicit TMetronomeBox(QWidget* parent) : TPaintBox(parent) {
    setObjectName("PaintBox_Metronome");
    setFixedHeight(30);
    setMinimumWidth(64);
    setMaximumWidth(120);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {120, 30}; }
};

// A container (named when Name is given) whose children line up in a row
// or a column; the layout is returned, the container is its parent widget.
QBoxLayout* MakeBox(const char* name, QWidget* parent, QBoxLayout::Direction direction = QBoxLayout::LeftToRight,
                    QMargins margins = QMargins()) {
  auto* w = new QWidget(parent);
  if (name) w->setObjectName(name);
  auto* l = new QBoxLayout(direction, w);
  l->setContentsMargins(margins);
  return l;
}

// Two labels one above the other.
QWidget* MakeLabelColumn(QWidget* parent, const char* upper, const char* lower) {
  QBoxLayout* col = MakeBox(nullptr, parent, QBoxLayout::TopToBottom);
  col->addWidget(MakeLabel(upper, "", col->parentWidget()));
  col->addWidget(MakeLabel(lower, "", col->parentWidget()));
  return col->parentWidget();
}

QToolBar* MakeToolBar(const char* name, QWidget* parent) {
  auto* t = new QToolBar(parent);
  t->setObjectName(name);
  t->setIconSize(QSize(24, 24));
  t->setFloatable(false);
  return t;
}

// Each action whose ImageIndex names a picture of `disabled` shows that
// picture while it is disabled.
void GiveDisabledLook(const std::vector<QAction*>& actions, const tImageList& disabled) {
  for (QAction* a : actions) {
    const int index = a->property("ImageIndex").isValid() ? a->property("ImageIndex").toInt() : -1;
    if (index < 0 || index >= disabled.Count()) continue;
    QIcon icon = a->icon();
    icon.addPixmap(QPixmap::fromImage(disabled.Item(index)), QIcon::Disabled);
    a->setIcon(icon);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

THarmonautMain::THarmonautMain(tHmtKernel& kernel, tHmtMainCommon& common, QWidget* parent)
    : QMainWindow(parent), kernel_(kernel), common_(common) {
  setObjectName("HarmonautMain");
  setWindowTitle("Harmonaut Studio");
  setMinimumSize(811, 650);
  setAcceptDrops(true);
  resize(960, 700);
  common_.SetMainWindow(this);

  // The client area scrolls when what it shows needs more room than the
  // window has (the exercise screen with several instruments on a small
  // screen, the start dialog on a low one); otherwise it is simply filled.
  auto* clientScroll = new QScrollArea(this);
  clientScroll->setObjectName("ScrollBox_Client");
  clientScroll->setFrameShape(QFrame::NoFrame);
  clientScroll->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setObjectName("ClientArea");
  auto* clientLayout = new QVBoxLayout(client_);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientScroll->setWidget(client_);
  // The window's own background shows through, as it did without scrolling.
  clientScroll->viewport()->setAutoFillBackground(false);
  client_->setAutoFillBackground(false);
  setCentralWidget(clientScroll);

  CreateMenus();
  CreateToolBars();

  // FormCreate.
  SetWindowShortcuts();
  disabledToolImages_ = std::make_unique<tImageList>(24, 24);
  const tImageList& il24 = common_.ImageList24x24();
  for (int i = 0; i < il24.Count(); ++i) {
    QImage img = il24.Item(i);
    MakeDisabledBitmap(img, 0xFF00FF);
    disabledToolImages_->Add(img);
  }
  // The tool pictures show their own disabled look.
  GiveDisabledLook(common_.ActionList1(), *disabledToolImages_);
  GiveDisabledLook(common_.NoteToolActions(), common_.ImageList18x18Disabled());
  common_.BindMainWindowActions(*this);
  if (auto* pic = findChild<QLabel*>("Toolb_SpinEditSpeedImage")) {
    pic->setPixmap(QPixmap::fromImage(common_.ImageList18x18Disabled().Item(kImage18Speed)));
    pic->setToolTip(QStringLiteral("Tempo"));
  }
  if (speedSpin_) speedSpin_->setToolTip(QStringLiteral("Tempo"));
  // The lamp of MIDI input and the microphone's level say what they show.
  if (QWidget* led = findChild<QWidget*>("Shape_MidiInLED")) led->setToolTip(QStringLiteral("MIDI input: lights for every key played"));
  if (wavePeak_) wavePeak_->setToolTip(QStringLiteral("Microphone level"));
  MainWindowPoster().SetReceiver(this);
  if (QAction* a = findChild<QAction*>("Menub_ShowGuitarTuner")) a->setVisible(false);

  ToolWindowTable[0] = findChild<QWidget*>("ToolWin_Main");
  ToolWindowTable[1] = findChild<QWidget*>("ToolWin_Metronome");
  ToolWindowTable[2] = findChild<QWidget*>("ToolWin_Pitchtuner");
  ToolWindowTable[4] = findChild<QWidget*>("ToolWin_Results");
  ToolWindowTable[5] = findChild<QWidget*>("ToolWin_Speed");
  ToolWindowTable[6] = findChild<QWidget*>("ToolWin_AnswerInput");
  ToolWindowTable[7] = findChild<QWidget*>("Toolwin_Noteinput");

  qApp->installEventFilter(this);
}

THarmonautMain::~THarmonautMain() {
  // Nothing of the exercise timers runs from here on.
  common_.SetDestroying();
  qApp->removeEventFilter(this);
  MainWindowPoster().SetReceiver(nullptr);
  // Panels lent to the client area go back to their owners.
  ShowInClientArea(nullptr);
  if (QWidget* p = common_.Panel1(); p && p->parent() == client_) {
    p->hide();
    p->setParent(nullptr);
  }
  common_.SetMainWindow(nullptr);
}

QMenu* THarmonautMain::Menu(const QString& name) const { return findChild<QMenu*>(name); }
QToolBar* THarmonautMain::ToolBar(const QString& name) const { return findChild<QToolBar*>(name); }
QLabel* THarmonautMain::Label(const QString& name) const { return findChild<QLabel*>(name); }

// ---------------------------------------------------------------------------
// Tool bars and docks

void THarmonautMain::CreateToolBars() {
  // Top: MainTools with the standard tool bar and the exercise labels.
  auto* topDock = new QToolBar(this);
  topDock->setObjectName("TopDock");
  topDock->setMovable(false);
  topDock->setFloatable(false);
  addToolBar(Qt::TopToolBarArea, topDock);
  QBoxLayout* row = MakeBox("MainTools", topDock, QBoxLayout::LeftToRight, QMargins(2, 2, 2, 2));
  QWidget* mainTools = row->parentWidget();
  mainTools->setFixedHeight(55);
  QBoxLayout* mainRow = MakeBox("ToolWin_Main", mainTools);
  mainRow->addWidget(MakeToolBar("TBXToolbar1", mainRow->parentWidget()));
  // The tool buttons keep their room; the exercise labels give way.
  mainRow->parentWidget()->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  row->addWidget(mainRow->parentWidget());
  QBoxLayout* labelCol = MakeBox(nullptr, mainTools, QBoxLayout::TopToBottom, QMargins(6, 0, 6, 0));
  QWidget* labels = labelCol->parentWidget();
  QLabel* exName = new TFitLabel(QString(), labels);
  exName->setObjectName("Label_ExerciseName");
  QFont f = exName->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.15);
  exName->setFont(f);
  labelCol->addWidget(exName);
  labelCol->addWidget(MakeLabel("Label_ExerciseTime", "", labels));
  MakeLabel("Label_DebugWindowSize", "", labels)->hide();
  row->addWidget(labels, 1);
  // The pitch meter and the metronome, hidden until an exercise wants them.
  for (const char* window : {"ToolWin_Pitchtuner", "ToolWin_Metronome"}) {
    QBoxLayout* l = MakeBox(window, mainTools, QBoxLayout::LeftToRight, QMargins(4, 2, 4, 2));
    if (window == std::string_view("ToolWin_Pitchtuner"))
      l->addWidget(MakePaintBox("PaintBox_PitchMeter", l->parentWidget(), QSize(72, 50)));
    else
      l->addWidget(new TMetronomeBox(l->parentWidget()));
    l->parentWidget()->hide();
    row->addWidget(l->parentWidget());
  }
  MakePaintBox("TestBox", mainTools, QSize(1, 1))->hide();
  topDock->addWidget(mainTools);
  addToolBarBreak(Qt::TopToolBarArea);
  QToolBar* tutor = MakeToolBar("ToolWin_Tutor", this);
  addToolBar(Qt::TopToolBarArea, tutor);
  tutor->hide();

  // Bottom: results on the left, tempo and answer input on the right.
  QToolBar* bottom = MakeToolBar("Bottomdock", this);
  bottom->setMovable(false);
  addToolBar(Qt::BottomToolBarArea, bottom);
  QBoxLayout* resRow = MakeBox("ToolWin_Results", bottom, QBoxLayout::LeftToRight, QMargins(4, 2, 4, 2));
  QWidget* results = resRow->parentWidget();
  resRow->addWidget(MakePaintBox("PaintBox_TutorHead", results, QSize(27, 29)));
  {
    // The lesson title, shortened to the room the layout gives it (the
    // whole title is its hint), over the question counter.
    QWidget* lessonCol = MakeLabelColumn(results, "Label_LessonInfo1", "Label_LessonInfo2");
    QLabel* plain = lessonCol->findChild<QLabel*>("Label_LessonInfo1");
    auto* title = new TShortenedLabel(lessonCol);
    title->setObjectName("Label_LessonInfo1");
    delete lessonCol->layout()->replaceWidget(plain, title);  // the caller owns the old item
    delete plain;
    resRow->addWidget(lessonCol);
  }
  // Correct/total with the progress bar under it.
  QBoxLayout* correctCol = MakeBox(nullptr, results, QBoxLayout::TopToBottom);
  correctCol->setSpacing(2);
  correctCol->addWidget(MakeLabel("Label_CorrectTotal", "", correctCol->parentWidget()));
  // The bar keeps its own width at the left (set by the results layout): it
  // does not hold the column, and the counter above it, to that width when
  // the counter carries the score's longer text.
  correctCol->addWidget(MakePaintBox("PaintBox_Progress", correctCol->parentWidget(), QSize(120, 15)), 0,
                        Qt::AlignLeft);
  correctCol->addStretch(1);
  resRow->addWidget(correctCol->parentWidget());
  resRow->addWidget(MakeLabel("Label_Score", "", results));
  resRow->addWidget(MakeLabelColumn(results, "Label_TimeInfo1", "Label_TimeInfo2"));
  resRow->addStretch(1);
  // The results give way when the window is narrow: what does not fit is
  // cut at their right edge, and the tool buttons keep their room.
  results->setMinimumWidth(1);
  results->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bottom->addWidget(results);

  QBoxLayout* btRow = MakeBox("ToolWin_BottomTools", bottom);
  QWidget* bottomTools = btRow->parentWidget();
  bottomTools->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  QBoxLayout* spRow = MakeBox("ToolWin_Speed", bottomTools, QBoxLayout::LeftToRight, QMargins(2, 0, 2, 0));
  QWidget* speed = spRow->parentWidget();
  spRow->addWidget(MakeLabel("Toolb_SpinEditSpeedImage", "", speed));
  speedSpin_ = new QSpinBox(speed);
  speedSpin_->setObjectName("Toolb_SpinEditSpeed");
  speedSpin_->setRange(20, 320);
  speedSpin_->setSingleStep(5);
  speedSpin_->setValue(90);
  speedSpin_->setKeyboardTracking(false);
  connect(speedSpin_, &QSpinBox::valueChanged, this, [this](int v) { Toolb_SpinEditSpeedChange(v); });
  spRow->addWidget(speedSpin_);
  spRow->addWidget(MakeToolBar("ToolWin_SpeedButtons", speed));
  btRow->addWidget(speed);
  QBoxLayout* anRow = MakeBox("ToolWin_AnswerInput", bottomTools, QBoxLayout::LeftToRight, QMargins(2, 0, 2, 0));
  QWidget* answer = anRow->parentWidget();
  auto* midi = new QToolButton(answer);
  midi->setObjectName("TBXItem8");
  auto* mic = new QToolButton(answer);
  mic->setObjectName("TBXItem11");
  anRow->addWidget(midi);
  anRow->addWidget(new TShapeWidget("Shape_MidiInLED", answer));
  anRow->addWidget(mic);
  anRow->addWidget(MakeToolBar("ToolWin_AnswerInputButtons", answer));
  wavePeak_ = new QProgressBar(answer);
  wavePeak_->setObjectName("ProgressBar_WavePeak");
  wavePeak_->setRange(0, 100);
  wavePeak_->setValue(0);
  wavePeak_->setTextVisible(false);
  wavePeak_->setFixedSize(60, 10);
  anRow->addWidget(wavePeak_);
  btRow->addWidget(answer);
  bottom->addWidget(bottomTools);
  bottom->hide();

  // Right: the note-input tools; left: empty.
  QToolBar* right = MakeToolBar("Rightdock", this);
  addToolBar(Qt::RightToolBarArea, right);
  QToolBar* notes = MakeToolBar("Toolwin_Noteinput", right);
  notes->setOrientation(Qt::Vertical);
  notes->setIconSize(QSize(18, 18));
  // Where the window is too low for its tools, they stand on lower buttons
  // or in a second column.
  new TToolColumns(notes, right);
  right->addWidget(notes);
  right->hide();
  QToolBar* left = MakeToolBar("LeftDock", this);
  addToolBar(Qt::LeftToolBarArea, left);
  left->hide();
}

// ---------------------------------------------------------------------------

void THarmonautMain::SetWindowShortcuts() {
  // The interval items: the ninth above .. the prime on Shift+9 .. Shift+1,
  // the second below .. the ninth below on Ctrl+2 .. Ctrl+9.
  if (QMenu* m = Menu("Menu_AddInterval")) {
    const QList<QAction*> items = m->actions();
    for (int i = 0; i < items.size(); ++i) {
      if (items[i]->isSeparator()) continue;
      if (i <= 8)
        items[i]->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key(Qt::Key_0 + 9 - i)));
      else if (i >= 10 && i <= 17)
        items[i]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + i - 8)));
    }
  }
  if (QAction* a = findChild<QAction*>("Menub_MIDIallnotesoff"))
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
}

void THarmonautMain::ShowInClientArea(QWidget* panel) {
  if (panel == shown_) return;
  if (shown_) {
    client_->layout()->removeWidget(shown_);
    shown_->hide();
    shown_->setParent(shownOwner_);
  }
  shown_ = panel;
  shownOwner_ = nullptr;
  if (!panel) return;
  shownOwner_ = panel->parentWidget();
  panel->setParent(client_);
  client_->layout()->addWidget(panel);
  panel->show();
}

void THarmonautMain::ApplyViewSettings() {
  if (ToolWindowTable[0]) ToolWindowTable[0]->setVisible(ProgramSettingsRec.ToolBars[0][21] != 0);
  ProgramSettingsRec.ViewFlags[0] = 0;
  if (ProgramSettingsRec.LockToolbars)
    if (QAction* lock = common_.Action("Action_View_LockToolb")) {
      lock->setChecked(true);
      common_.Execute(lock);
    }
}

// ---------------------------------------------------------------------------
// Messages from the other threads

void THarmonautMain::MidiInMessage(uint32_t, int64_t lParam) { kernel_.HandleMidiIn(int32_t(uint32_t(lParam))); }
void THarmonautMain::PlaybackCallMessage(uint32_t wParam, int64_t lParam) {
  kernel_.HandlePlaybackEvent(int32_t(lParam), int32_t(wParam));
}
void THarmonautMain::AudioFrameMessage(uint32_t wParam, int64_t) { kernel_.HandleMicPitch(int32_t(wParam)); }
void THarmonautMain::ClapMessage(uint32_t, int64_t lParam) { kernel_.HandleMicClap(int32_t(lParam)); }
void THarmonautMain::PeakLevelMessage(uint32_t, int64_t lParam) { kernel_.HandleMicLevel(int32_t(lParam)); }

bool THarmonautMain::event(QEvent* e) {
  const int type = int(e->type());
  if (type >= int(QEvent::User) + LM_MIDIIN && type <= int(QEvent::User) + LM_PEAKLEVEL) {
    if (auto* m = dynamic_cast<THmMessageEvent*>(e)) {
      tHmtMainCommon::Guarded([&] {
        switch (m->Message) {
          case LM_MIDIIN: MidiInMessage(m->WParam, m->LParam); break;
          case LM_PLAYCALL: PlaybackCallMessage(m->WParam, m->LParam); break;
          case LM_WAVEBUFFER: AudioFrameMessage(m->WParam, m->LParam); break;
          case LM_CLAP: ClapMessage(m->WParam, m->LParam); break;
          case LM_PEAKLEVEL: PeakLevelMessage(m->WParam, m->LParam); break;
          default: break;
        }
      });
      return true;
    }
  }
  return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------
// Window events

void THarmonautMain::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  tHmtMainCommon::Guarded([&] { canClose = kernel_.CloseQuery(); });
  if (canClose)
    e->accept();
  else
    e->ignore();
}

void THarmonautMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Window position 0 of the settings: left, top, width, height, state.
  const tWindowPosition& pos = ProgramSettingsRec.WindowPositions[0];
  if (pos.Width >= minimumWidth() && pos.Height >= minimumHeight()) {
    setGeometry(pos.Left, pos.Top, pos.Width, pos.Height);
    KeepOnScreen();  // a place stored on a larger screen
  }
  if (pos.State == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

void THarmonautMain::KeepOnScreen() {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown) return;
  const QRect room = shown->availableGeometry();
  // The frame (title bar and borders) counts: a window of the screen's size
  // must still show its title bar.
  const QRect frame = frameGeometry();
  const int extraW = std::max(0, frame.width() - width()), extraH = std::max(0, frame.height() - height());
  QRect g = geometry();
  g.setWidth(std::max(std::min(g.width(), room.width() - extraW), minimumWidth()));
  g.setHeight(std::max(std::min(g.height(), room.height() - extraH), minimumHeight()));
  // A place stored on a larger screen: the window moves in, its title bar
  // and left edge first.
  const int offX = g.x() - frame.x(), offY = g.y() - frame.y();
  int left = frame.x(), top = frame.y();
  if (left + g.width() + extraW > room.right() + 1) left = room.right() + 1 - g.width() - extraW;
  if (top + g.height() + extraH > room.bottom() + 1) top = room.bottom() + 1 - g.height() - extraH;
  left = std::max(left, room.left());
  top = std::max(top, room.top());
  g.moveTo(left + offX, top + offY);
  if (g != geometry()) setGeometry(g);
}

void THarmonautMain::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void THarmonautMain::dropEvent(QDropEvent* e) {
  QStringList files;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  DropFiles(files);
}

void THarmonautMain::DropFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  tHmtMainCommon::Guarded([&] {
    kernel_.OpenDocumentFile(files.first().toStdString());
    // While the start dialog shows, it is rebuilt for the opened file.
    if (kernel_.CurrentExercise() == 0) {
      kernel_.currentExercise = -1;
      kernel_.SelectExercise(0);
    }
  });
}

// A key reaches the window's handlers once: from the preview when a control
// of the window has the focus, here when the window itself has it (a key a
// control did not use comes up here again and is not handled twice).
bool THarmonautMain::OwnKeyUsed(QKeyEvent* e, const std::function<bool(QKeyEvent*)>& handler) {
  QWidget* focus = QApplication::focusWidget();
  if ((focus && focus != this) || !handler) return false;
  bool used = false;
  tHmtMainCommon::Guarded([&] { used = handler(e); });
  return used;
}

void THarmonautMain::keyPressEvent(QKeyEvent* e) {
  if (!OwnKeyUsed(e, OnKeyDown)) QMainWindow::keyPressEvent(e);
}

void THarmonautMain::keyReleaseEvent(QKeyEvent* e) {
  if (!OwnKeyUsed(e, OnKeyUp)) QMainWindow::keyReleaseEvent(e);
}

// Key preview: the window's key handlers see the keys of its controls first
// (the control with the focus, which receives the key before its parents).
bool THarmonautMain::eventFilter(QObject* watched, QEvent* e) {
  // Before a key becomes a shortcut the widget with the focus (or the
  // window) is asked whether it takes the key itself: a key the handlers
  // claim is then pressed on it and comes through the preview below.
  if (e->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && OnClaimsKey) {
    bool claimed = false;
    tHmtMainCommon::Guarded([&] { claimed = OnClaimsKey(static_cast<QKeyEvent*>(e)); });
    if (claimed) {
      e->accept();
      return true;
    }
  }
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
      watched != this) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() == this && w == QApplication::focusWidget()) {
      auto* k = static_cast<QKeyEvent*>(e);
      bool used = false;
      tHmtMainCommon::Guarded([&] {
        if (e->type() == QEvent::KeyPress && OnKeyDown) used = OnKeyDown(k);
        if (e->type() == QEvent::KeyRelease && OnKeyUp) used = OnKeyUp(k);
      });
      if (used) return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void THarmonautMain::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (QLabel* l = Label("Label_DebugWindowSize"); l && !l->isHidden())
    l->setText(QString("%1x%2").arg(width()).arg(height()));
  if (OnResize) tHmtMainCommon::Guarded(OnResize);
}

// ---------------------------------------------------------------------------
// Handlers of the window's own items

void THarmonautMain::MenubSpin_AutoNewDelayClick(QAction* item) {
  tHmtMainCommon::Guarded([&] {
    const int seconds = std::clamp(item->data().toInt(), 0, 255);
    ProgramSettingsRec.AutoNewDelay = uint8_t(seconds);
    common_.CommonSetter(tCommonSetter::AutoNewQuestionDelay, seconds);
  });
}

void THarmonautMain::MenubSpin_AutoReplayDelay2Click(QAction* item) {
  tHmtMainCommon::Guarded([&] {
    const int seconds = std::clamp(item->data().toInt(), 0, 255);
    ProgramSettingsRec.AutoReplayDelay = uint8_t(seconds);
    common_.CommonSetter(tCommonSetter::AutoReplayDelay, seconds);
  });
}

void THarmonautMain::Toolb_SpinEditSpeedChange(int value) {
  tHmtMainCommon::Guarded([&] { kernel_.SetTempo(2, value); });
}

QMenu* THarmonautMain::createPopupMenu() {
  QMenu* popup = findChild<QMenu*>("TBXPopupMenu1");
  if (!popup) return nullptr;
  // The caller owns what it gets: a copy holding the same actions.
  auto* copy = new QMenu(this);
  GiveReadableKeys(copy);
  copy->addActions(popup->actions());
  // What brings the pop-up's ticks up to date runs for the copy too.
  connect(copy, &QMenu::aboutToShow, popup, &QMenu::aboutToShow);
  return copy;
}
