// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ExerciseScreenPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "data/ExerciseTraits.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExcIntervalSam.h"
#include "exercises/ExerciseServices.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenClapControl.h"
#include "ui/HmtMainCommon.h"
#include "ui/ReadableKeys.h"
#include "ui/UiColors.h"

using namespace ScreenLayout;

namespace {

// True when the element's bit from ElementBit is set in the flag set; every visibility test below
// goes through it, against either LastScreenElements or the exercise's VisibleElements.
bool Has(tVisibleElements set, tVisibleElement e) { return (set & ElementBit(e)) != 0; }

// The control-button faces by ImageIndex (ciNewQuestion ..).
const char* const kControlFaces[11] = {"Image_NewQuestion", "Image_Stop",        "Image_Evaluate",
                                       "Image_PlayQuestion", "Image_PlayYourAnswer", "Image_PlayA",
                                       "Image_PlayB",        "Image_BeginClap",   "Image_RepeatClap",
                                       "Image_PlayOriginal", "Image_PlayChanged"};
// Names of the five control actions, indexed like ControlButtons (0..4); CreateControlButtons
// gives action i the name at index i and stores the index as the action's data.
const char* const kControlActionNames[5] = {"Action_ExCtrl_NewQuestion", "Action_ExCtrl_RepeatQuestion",
                                            "Action_ExCtrl_Button3", "Action_ExCtrl_Button4",
                                            "Action_ExCtrl_Stop"};

// Left of the frames' left edge boxes: staffs, piano and fretboard.
constexpr int kInstrumentLeft = 6;

// A paint box with its object name; the parent may be null, as for the staff boxes that
// QScrollArea::setWidget takes over afterwards.
TPaintBox* Box(QWidget* parent, const char* name) {
  auto* b = new TPaintBox(parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// The info icons when the main window's image list is not there: a disc in
// the verdict's colour with its sign.
QImage FallbackInfoIcon(int index) {
  // Six entries, indexed 0..5, which is the range the info icon's painter gets from Tag - 13 when
  // SetInfoIcon has stored a state of 1..6.
  static const struct { QRgb colour; const char* sign; } kIcons[6] = {
      {qRgb(0x2e, 0x9e, 0x48), "\u2714"}, {qRgb(0x8c, 0xb8, 0x2c), "\u2714"}, {qRgb(0xe0, 0x8a, 0x1c), "~"},
      {qRgb(0xc8, 0x34, 0x2c), "\u2718"}, {qRgb(0x2f, 0x6f, 0xc0), "i"},      {qRgb(0x7a, 0x4c, 0xb0), "?"}};
  // The same 41 by 41 size that is asked of the skin's icon list, so both kinds of icon sit alike
  // at (0, 4) in the 41 by 45 box.
  QImage img(41, 41, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // An index outside 0..5 gives the fully transparent image, so the box shows only its background.
  if (index < 0 || index > 5) return img;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient's centre lies up and left of the disc's centre (20.5, 20.5), so the lighter
  // colour falls on the upper left and the disc looks lit.
  QRadialGradient g(QPointF(16, 14), 24);
  const QColor c(kIcons[index].colour);
  g.setColorAt(0, c.lighter(150));
  g.setColorAt(1, c);
  p.setBrush(g);
  p.setPen(QPen(c.darker(140), 1));
  // Inset by 2.5 so that the 1-pixel pen runs along pixel centres and the whole disc, 36 wide,
  // stays inside the 41-pixel image.
  p.drawEllipse(QRectF(2.5, 2.5, 36, 36));
  QFont f;
  f.setPixelSize(22);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  // The sign is centred on nearly the whole image, so each of the six signs sits in the disc's
  // middle whatever its width.
  p.drawText(QRectF(2, 2, 37, 37), Qt::AlignCenter, QString::fromUtf8(kIcons[index].sign));
  return img;
}

}  // namespace

// ---------------------------------------------------------------------------

TScreenShape::TScreenShape(QWidget* parent, uint32_t fillBgr) : QWidget(parent), FillBgr(fillBgr) {
  // The frame lies around a button and reaches past it; it lets every mouse event through, so
  // clicks in its margin reach what lies below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TScreenShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  p.setBrush(HmColor::ColorFromBgr(FillBgr));
  // Corner radius a quarter of the shorter side: a frame of 134 by 60 gets rounded corners of 15
  // pixels.
  const int r = std::min(width(), height()) / 4;
  // Moved in by half a pixel on every side so that the antialiased 1-pixel outline covers whole
  // pixels and stays inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

TExerciseControlButton::TExerciseControlButton(QWidget* parent, int tag) : ThlSkinButton(parent), Tag(tag) {}

bool TExerciseControlButton::event(QEvent* e) {
  // PassTabKey gets each event first, with this button's keyPressEvent as its handler; only where
  // it returns false does the skin button's own event handling run.
  return PassTabKey(e, [this](QKeyEvent* key) { keyPressEvent(key); }) || ThlSkinButton::event(e);
}

void TExerciseControlButton::keyPressEvent(QKeyEvent* e) {
  // Return and Enter click the button only when it is enabled, but are accepted either way so that
  // they do not go on to the parent.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (isEnabled()) Click();
    e->accept();
    return;
  }
  // Every other key goes to RouteControlButtonKey with this button's tag and screen, and a
  // callback that moves the focus forward or back; where it does not take the key, the skin button
  // handles it.
  if (!RouteControlButtonKey(*e, Tag, FocusScreen, [this](bool Next) { focusNextPrevChild(Next); }))
    ThlSkinButton::keyPressEvent(e);
}

void TExerciseControlButton::focusInEvent(QFocusEvent* e) {
  ThlSkinButton::focusInEvent(e);
  // The panel sets OnFocused to store the tag as the exercise's SelectedButton, which AnswerKey's
  // Tab handling later uses to return the focus to this button.
  if (OnFocused) OnFocused(Tag);
}

void TExerciseControlButton::paintEvent(QPaintEvent* e) {
  // The font starts from the parent's each time, so a caption that was shrunk for an earlier,
  // longer text grows back when a shorter one comes.
  QFont f = parentWidget() ? parentWidget()->font() : font();
  // The caption's room is its CaptionRect's width, or the whole button's where no rectangle is
  // set, less 4 pixels; the loop then lowers the point size by one down to 7 until the text fits.
  const int room = (CaptionRect.width() > 0 ? CaptionRect.width() : width()) - 4;
  const QString text = Caption();
  while (f.pointSize() > 7 && QFontMetrics(f).horizontalAdvance(text) > room) f.setPointSize(f.pointSize() - 1);
  // The font is set only when it changed, so an unchanged caption causes no font change on every
  // paint.
  if (f != font()) setFont(f);
  ThlSkinButton::paintEvent(e);
}

// ---------------------------------------------------------------------------

TExerciseScreenPanel::TExerciseScreenPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel1");
  // Until a host is given, a host that does nothing stands in, so Host_ points at an object from
  // construction on and its calls need no null checks.
  OwnHost_ = std::make_unique<TNullExerciseScreenHost>();
  Host_ = OwnHost_.get();
  // Slot 0 stays empty so that AnswerButtons is indexed by button number: button 1 is
  // AnswerButtons[1], matching the buttons' Tag and AnswerGridMove's 1-based numbers.
  AnswerButtons.push_back(nullptr);
  // The order matters: CreateControls makes ButtonA and ButtonB, which CreateControlButtons puts
  // in the tab order, and the paint boxes that WireInstruments hands to the sheets and boards.
  CreateControls();
  CreateControlButtons();
  WireInstruments();
  RefreshTimer_ = new QTimer(this);
  RefreshTimer_->setObjectName("Timer_ScreenRefresh");
  RefreshTimer_->setInterval(100);
  // Every 100 ms, while an exercise is attached and the panel is visible, the view is refreshed
  // from the exercise's window state; RefreshExerciseView only lays out again when that state
  // changed.
  connect(RefreshTimer_, &QTimer::timeout, this, [this] {
    if (Exercise() && isVisible()) RefreshExerciseView();
  });
  RefreshTimer_->start();
  resize(811, 560);
}

TExerciseScreenPanel::~TExerciseScreenPanel() {
  // The four main boxes' callbacks capture this panel; they are cleared here, before QWidget's
  // destructor deletes the children, so that none of them runs against a panel being destroyed.
  for (TPaintBox* b : {PaintBox_Staff, PaintBox_Staff2, PaintBox_Piano, Paintbox_Guitar})
    b->OnPaint = nullptr, b->OnMouseDown = nullptr, b->OnMouseUp = nullptr, b->OnMouseMove = nullptr;
}

// Builds every child control hidden or in a neutral place; LayoutAnswerArea positions them and
// ApplyScreenFlags shows them later.
void TExerciseScreenPanel::CreateControls() {
  Info_Panel = new QWidget(this);
  Info_Panel->setObjectName("Info_Panel");
  Info_PaintBox = Box(Info_Panel, "Info_PaintBox");
  // The info strip's own painter passes its picture, so PaintInfoPanel tiles it from the box's
  // corner rather than aligned to the window.
  Info_PaintBox->OnPaint = [this](TPaintBox& b, QPainter& c) {
    const QImage top = Pictures::Get("Image_BackgroundTop");
    PaintInfoPanel(&b, c, &top);
  };
  Paintbox_InfoIcon = Box(Info_Panel, "Paintbox_InfoIcon");
  // 45 high to hold the 41-pixel icon drawn 4 pixels down.
  Paintbox_InfoIcon->setGeometry(8, 2, 41, 45);
  // Tag -1 means no icon: the painter returns at once and the box stays hidden; SetInfoIcon sets
  // 13..18 to show one.
  Paintbox_InfoIcon->Tag = -1;
  Paintbox_InfoIcon->hide();
  Paintbox_InfoIcon->OnPaint = [](TPaintBox& b, QPainter& c) {
    if (b.Tag < 0) return;
    c.drawImage(0, 0, Pictures::Get("Image_BackgroundTop"));
    // SetInfoIcon stores 12 + state, so a state of 3 gives tag 15 and icon index 2.
    const int index = b.Tag - 13;
    QImage icon;
    // The skin's icon list is tried first; where it lacks the list or throws for this index, the
    // icon stays null and the drawn fallback is used.
    if (Pictures::Exists("InfoIconPNGImages")) {
      try {
        icon = Pictures::ListItem("InfoIconPNGImages", index, QSize(41, 41));
      } catch (const std::exception&) {
        // A skin without this icon shows the background only.
      }
    }
    if (icon.isNull()) icon = FallbackInfoIcon(index);
    c.drawImage(0, 4, icon);
  };
  // The main info text, 20 points to start with; FitInfoLabelFont shrinks it to fit the width, and
  // its mouse events pass through to the strip below.
  Label_Info = new QLabel(Info_Panel);
  Label_Info->setObjectName("Label_Info");
  QFont f = Label_Info->font();
  f.setPointSize(20);
  Label_Info->setFont(f);
  Label_Info->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The second info line is a child of the panel, not of the info strip; LayoutAnswerArea places
  // it under the control buttons when ewInfoText2 is set.
  Label_info2 = new QLabel(this);
  Label_info2->setObjectName("Label_info2");
  Label_info2->hide();

  SpeedButton_tip = new QToolButton(this);
  SpeedButton_tip->setObjectName("SpeedButton_tip");
  // The Tag property is the tip number that the click handler passes to Host_->ShowTip.
  SpeedButton_tip->setProperty("Tag", 6);
  SpeedButton_tip->setText("?");
  SpeedButton_tip->setGeometry(0, 60, 25, 25);
  SpeedButton_tip->hide();
  connect(SpeedButton_tip, &QToolButton::clicked, this, [this] { SpeedButton_tipClick(); });

  // Frames drawn behind the A and B buttons; SetABFrame later changes their fill by the verdict
  // shown.
  ShapeA = new TScreenShape(this, 0x7CD37C);
  ShapeA->setObjectName("ShapeA");
  ShapeB = new TScreenShape(this, 0x8AF4F4);
  ShapeB->setObjectName("ShapeB");
  // Both buttons are built alike; A is number 1 and B number 2 for ABButtonClick.
  for (auto [button, name, text, index] : {std::tuple{&ButtonA, "ButtonA", "A", 0}, {&ButtonB, "ButtonB", "B", 1}}) {
    // Both keys underlined alike, also under the feet of a large "A".
    QPushButton* b = NewKeyLetterButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    QFont bf = b->font();
    bf.setPointSize(36);
    bf.setBold(true);
    b->setFont(bf);
    b->resize(120, kABButtonHeight);
    b->setProperty("Tag", 1);  // keeps its height when the push buttons get the one height
    const int which = index + 1;  // 1 = A, 2 = B
    connect(b, &QPushButton::clicked, this, [this, which] {
      // The click reaches the A/B target only while an exercise is attached; the view is refreshed
      // either way.
      if (ABTarget_ && Exercise()) ABTarget_->ABButtonClick(which);
      RefreshExerciseView();
    });
    *button = b;
  }
  // The frames are 14 wider and 12 taller than the buttons: LayoutAnswerArea puts each frame 7
  // pixels left of its button and 6 above, leaving 7 on each side and 6 above and below.
  ShapeA->resize(ButtonA->width() + 14, ButtonA->height() + 12);
  ShapeB->resize(ButtonB->width() + 14, ButtonB->height() + 12);

  PaintBox_Bars = Box(this, "PaintBox_Bars");
  PaintBox_Bars->OnPaint = [this](TPaintBox& b, QPainter& c) {
    // One lamp per cell (lead-in, the bars, the end), the current one lit,
    // each with its caption. Cells are whole multiples of 32 pixels wide
    // from the left edge; the last one takes what is left over.
    const int cells = int(BarCaptions.size());
    // Without captions nothing is drawn, not even the time signature.
    if (cells <= 0) return;
    c.setRenderHint(QPainter::Antialiasing);
    // The cell width is rounded down to a multiple of 32: 700 pixels for 5 cells gives 700 / 160 =
    // 4, so 128 each, and the last cell runs from 512 to 700; where the box is narrower than 32
    // per cell, the width is simply divided, at least 1.
    int w = b.width() / (cells * 32) * 32;
    if (w <= 0) w = std::max(b.width() / cells, 1);
    for (int i = 0; i < cells; ++i) {
      const int right = i + 1 == cells ? b.width() : (i + 1) * w;
      // Each lamp is inset 3.5 pixels at the sides and 6.5 at the top, 13 pixels shorter than the
      // box and at least 2 wide.
      const QRectF r(i * w + 3.5, 6.5, std::max(right - i * w - 7, 2), b.height() - 13);
      c.setPen(QPen(QColor(0x70, 0x78, 0x80), 1));
      // BarLit counts from 1: cell i is lit when i + 1 equals it, so 0 lights none.
      c.setBrush(i + 1 == BarLit ? QColor(0xf6, 0xc8, 0x30) : QColor(0xe8, 0xec, 0xf0));
      c.drawRoundedRect(r, 6, 6);
      c.setPen(QColor(0x30, 0x30, 0x30));
      c.drawText(r, Qt::AlignCenter, QString::fromStdString(BarCaptions[size_t(i)]));
    }
    // The time signature at the first cell's left, centred in its height
    // and made smaller where it would touch the cell's edges.
    if (!BarTimeSignature.isNull()) {
      // The signature may use the height less 19 pixels: in a 57-pixel box a 45-pixel picture is
      // scaled to 38 and drawn at y = (57 - 38) / 2 = 9.
      const int room = std::max(b.height() - 19, 1);
      const QImage sig = BarTimeSignature.height() > room
                             ? BarTimeSignature.scaledToHeight(room, Qt::SmoothTransformation)
                             : BarTimeSignature;
      c.drawImage(QPoint(12, (b.height() - sig.height()) / 2), sig);
    }
  };

  // Builds one staff: a frameless scroll area holding the paint box, and the four frame pieces
  // around it as children of the panel.
  auto makeStaff = [this](QScrollArea*& scroll, const char* scrollName, TPaintBox*& box, const char* boxName,
                          TPaintBox*& l, TPaintBox*& t, TPaintBox*& r, TPaintBox*& b, const char* prefix,
                          uint32_t fill) {
    scroll = new QScrollArea(this);
    scroll->setObjectName(QString::fromLatin1(scrollName));
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area does not resize the box: the box keeps the size the sheet gives it and the
    // scroll area scrolls over it.
    scroll->setWidgetResizable(false);
    QPalette pal = scroll->palette();
    // The fill colour, given as BGR, shows in the scroll area wherever the box does not cover its
    // view.
    pal.setColor(QPalette::Window, HmColor::ColorFromBgr(fill));
    scroll->setPalette(pal);
    scroll->setAutoFillBackground(true);
    // Created without parent; setWidget makes the scroll area's viewport its parent.
    box = Box(nullptr, boxName);
    box->resize(600, 200);
    scroll->setWidget(box);
    const QString p = QString::fromLatin1(prefix);
    // The edge pieces are children of the panel, not of the scroll area, so they stay in place
    // while the staff scrolls; their names are the prefix with Left, Top, Right and Bottom.
    l = Box(this, qPrintable(p + "Left"));
    t = Box(this, qPrintable(p + "Top"));
    r = Box(this, qPrintable(p + "Right"));
    b = Box(this, qPrintable(p + "Bottom"));
  };
  makeStaff(ScrollBox_Staff, "ScrollBox_Staff", PaintBox_Staff, "PaintBox_Staff", PaintBox_StaffLeft,
            PaintBox_StaffTop, PaintBox_StaffRight, PaintBox_StaffBottom, "PaintBox_Staff", 0xF2FAFA);
  makeStaff(ScrollBox_Staff2, "ScrollBox_Staff2", PaintBox_Staff2, "PaintBox_Staff2", PaintBox_Staff2Left,
            PaintBox_Staff2Top, PaintBox_Staff2Right, PaintBox_Staff2Bottom, "PaintBox_Staff2", HmColor::clWhite);

  // The row panel is 4 pixels wider than the panel; LayoutAnswerArea moves it to x = -2, so its
  // side borders lie just outside the view.
  Panel_ChordQuality = new QFrame(this);
  Panel_ChordQuality->setObjectName("Panel_ChordQuality");
  Panel_ChordQuality->setFrameShape(QFrame::Box);
  Panel_ChordQuality->setLineWidth(1);
  Panel_ChordQuality->resize(width() + 4, 29);
  Label_ChordQuality = new QLabel(Panel_ChordQuality);
  Label_ChordQuality->setObjectName("Label_ChordQuality");
  Label_ChordQuality->setGeometry(8, 2, 80, 25);
  // This button is checked but hidden; it is a child of the row panel but not auto-exclusive, so
  // it stays apart from the alteration buttons' exclusive group.
  SpeedButton_NoAlteration = new QToolButton(Panel_ChordQuality);
  SpeedButton_NoAlteration->setObjectName("SpeedButton_NoAlteration");
  SpeedButton_NoAlteration->setProperty("Tag", 15);
  SpeedButton_NoAlteration->setCheckable(true);
  SpeedButton_NoAlteration->setChecked(true);
  SpeedButton_NoAlteration->setAutoRaise(true);
  SpeedButton_NoAlteration->hide();
  Panel_ChordQuality->hide();

  // The fretboard's box has left, right and bottom pieces and no top piece; the piano's box has
  // all four.
  Paintbox_Guitar = Box(this, "Paintbox_Guitar");
  tmpPaintBox_GuitarLeft = Box(this, "tmpPaintBox_GuitarLeft");
  tmpPaintBox_GuitarRight = Box(this, "tmpPaintBox_GuitarRight");
  tmpPaintBox_GuitarBottom = Box(this, "tmpPaintBox_GuitarBottom");
  PaintBox_Piano = Box(this, "PaintBox_Piano");
  PaintBox_Piano->Tag = 24;
  tmpPaintBox_PianoLeft = Box(this, "tmpPaintBox_PianoLeft");
  tmpPaintBox_PianoRight = Box(this, "tmpPaintBox_PianoRight");
  tmpPaintBox_PianoTop = Box(this, "tmpPaintBox_PianoTop");
  tmpPaintBox_PianoBottom = Box(this, "tmpPaintBox_PianoBottom");
  // The left, top and bottom pieces all start at the instruments' left edge of 6 pixels; the right
  // pieces are not moved here.
  for (QWidget* w : {static_cast<QWidget*>(PaintBox_StaffLeft), static_cast<QWidget*>(PaintBox_StaffTop),
                     static_cast<QWidget*>(PaintBox_StaffBottom), static_cast<QWidget*>(PaintBox_Staff2Left),
                     static_cast<QWidget*>(PaintBox_Staff2Top), static_cast<QWidget*>(PaintBox_Staff2Bottom),
                     static_cast<QWidget*>(tmpPaintBox_GuitarLeft), static_cast<QWidget*>(tmpPaintBox_GuitarBottom),
                     static_cast<QWidget*>(tmpPaintBox_PianoLeft), static_cast<QWidget*>(tmpPaintBox_PianoTop),
                     static_cast<QWidget*>(tmpPaintBox_PianoBottom)})
    w->move(kInstrumentLeft, 0);

  // Frames for the answer buttons marked right and wrong; FrameAnswerButton places them by their
  // Tag, the button's number.
  Shape_correct = new TScreenShape(this, 0x7CD37C);
  Shape_correct->setObjectName("Shape_correct");
  Shape_wrong = new TScreenShape(this, 0x8585D6);
  Shape_wrong->setObjectName("Shape_wrong");

  // All of these stay hidden until ApplyScreenFlags shows what the exercise's elements name.
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonA, ButtonB, ShapeA, ShapeB, PaintBox_Bars, Shape_correct,
                                                   Shape_wrong, Paintbox_Guitar, tmpPaintBox_GuitarLeft,
                                                   tmpPaintBox_GuitarRight, tmpPaintBox_GuitarBottom, PaintBox_Piano,
                                                   tmpPaintBox_PianoLeft, tmpPaintBox_PianoRight, tmpPaintBox_PianoTop,
                                                   tmpPaintBox_PianoBottom})
    w->hide();
  Sheet2.SetVisible(false);
}

void TExerciseScreenPanel::CreateControlButtons() {
  // The clap pad sits at x 8 in the info strip's row; PlaceInfoLabel moves the info icon right of
  // it while it is shown.
  ClapPad = new tClapControl(this);
  ClapPad->setObjectName("ClapPad");
  ClapPad->move(8, 0);
  ClapPad->hide();
  // Each of the five control buttons gets its own action with the same index; the button shows and
  // runs that action.
  for (int i = 0; i < 5; ++i) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(kControlActionNames[i]));
    action->setData(i);
    // Triggering runs RunControlAction with the index; actions given later through
    // SetControlActions are not connected here.
    connect(action, &QAction::triggered, this, [this, i] { RunControlAction(i); });
    ExCtrlActions[size_t(i)] = action;

    auto* b = new TExerciseControlButton(this, i);
    b->setObjectName(QStringLiteral("ControlButton%1").arg(i));
    b->setProperty("Tag", i);
    // Button 4 gets the ciStop face and the others the ciNewQuestion face until the exercise sets
    // each through SetControlButtonPicture.
    b->SetImage(Pictures::Get(QString::fromLatin1(kControlFaces[i == 4 ? ciStop : ciNewQuestion])));
    b->SetTransparentColor(HmColor::clFuchsia);
    // The caption takes the right 117 pixels of the button, from row 6 to row 31.
    b->CaptionRect = QRect(QPoint(b->width() - 117, 6), QPoint(b->width() - 1, 31));
    // Buttons 158 pixels apart from x 4, at y 50, just under the 49-pixel info strip;
    // PlaceControlButtons and FitControlButtons may move them later.
    b->move(i * 158 + 4, 50);
    b->CaptionColors().SetDown(0xFF0000);
    b->CaptionColors().SetDisabled(0xC0C0C0);
    b->CaptionColors().SetOver(0x800000);
    b->FocusScreen = this;
    // The focused button's tag is kept in the exercise's window state, for AnswerKey to return the
    // focus to it.
    b->OnFocused = [this](int tag) {
      if (TExerciseBaseClass* ex = Exercise()) ex->WinState.SelectedButton = tag;
    };
    b->SetAction(action);
    // Each action starts disabled until the exercise enables it through SetControlAction.
    action->setEnabled(false);
    ControlButtons[size_t(i)] = b;
  }
  // Tab goes on from the control buttons to the A and B buttons.
  setTabOrder(ControlButtons[4], ButtonA);
  // The chain runs from the last control button to A and then to B.
  setTabOrder(ButtonA, ButtonB);
}

// Only the non-null actions replace the panel's own, for both ExCtrlActions and the buttons; a
// null entry keeps the action in place.
void TExerciseScreenPanel::SetControlActions(const std::array<QAction*, 5>& actions) {
  for (int i = 0; i < 5; ++i) {
    QAction* a = actions[size_t(i)];
    if (!a) continue;
    ExCtrlActions[size_t(i)] = a;
    ControlButtons[size_t(i)]->SetAction(a);
  }
}

// Without an attached exercise nothing runs; otherwise the control runs and the view follows the
// state it leaves.
void TExerciseScreenPanel::RunControlAction(int Index) {
  TExerciseBaseClass* ex = Exercise();
  if (!ex) return;
  RunExerciseControl(*ex, Index);
  RefreshExerciseView();
}

// ---------------------------------------------------------------------------
// Instruments

void TExerciseScreenPanel::WireInstruments() {
  // Hands the sheet its box, edge pieces and scroll area before AssignEdgePainters; the scroll
  // area sits 8 pixels right of the left edge piece, at x 14.
  auto wireSheet = [](TSheet& sheet, QScrollArea* scroll, TPaintBox* box, TPaintBox* left, TPaintBox* top,
                      TPaintBox* right, TPaintBox* bottom) {
    sheet.PaintBox = box;
    sheet.LeftEdge = left;
    sheet.TopEdge = top;
    sheet.RightEdge = right;
    sheet.BottomEdge = bottom;
    sheet.ScrollBox = scroll;
    sheet.AssignEdgePainters();
    scroll->move(kInstrumentLeft + 8, 0);
  };
  wireSheet(Sheet1, ScrollBox_Staff, PaintBox_Staff, PaintBox_StaffLeft, PaintBox_StaffTop, PaintBox_StaffRight,
            PaintBox_StaffBottom);
  wireSheet(Sheet2, ScrollBox_Staff2, PaintBox_Staff2, PaintBox_Staff2Left, PaintBox_Staff2Top, PaintBox_Staff2Right,
            PaintBox_Staff2Bottom);

  // The piano's and the fretboard's paint boxes with the frame pieces
  // around them (the fretboard has no top piece).
  auto wireBoard = [](auto& board, TPaintBox* box, TPaintBox* left, TPaintBox* right, TPaintBox* bottom) {
    // The piano and the fretboard share this; the piano's top piece is set apart below, before its
    // AssignEdgePainters.
    board.PaintBox = box;
    board.LeftBox = left;
    board.RightBox = right;
    board.BottomBox = bottom;
  };
  wireBoard(PianoKeyboard, PaintBox_Piano, tmpPaintBox_PianoLeft, tmpPaintBox_PianoRight, tmpPaintBox_PianoBottom);
  PianoKeyboard.TopBox = tmpPaintBox_PianoTop;
  PianoKeyboard.AssignEdgePainters();
  wireBoard(GuitarBoard, Paintbox_Guitar, tmpPaintBox_GuitarLeft, tmpPaintBox_GuitarRight, tmpPaintBox_GuitarBottom);
  GuitarBoard.AssignEdgePainters();

  // MouseDown returns false where no key lies under the pointer; then nothing reaches the exercise
  // and no refresh follows.
  PaintBox_Piano->OnMouseDown = [this](TPaintBox&, QMouseEvent& e) {
    tBasicNote n;
    const QPoint pos = e.position().toPoint();
    if (!PianoKeyboard.MouseDown(n, pos.x(), pos.y())) return;
    // Only a tone exercise takes the key; the view is refreshed even where there is none.
    if (tExTonesID* t = Tones()) t->InstrumentMouseDown(iiPiano, n.Tone, n.Spelling);
    RefreshExerciseView();
  };
  PaintBox_Piano->OnMouseMove = [this](TPaintBox&, QMouseEvent& e) {
    const QPoint pos = e.position().toPoint();
    // The keyboard is repainted only where MouseMove reports a change.
    if (PianoKeyboard.MouseMove(pos.x(), pos.y())) PaintBox_Piano->update();
  };
  PaintBox_Piano->OnMouseUp = [this](TPaintBox&, QMouseEvent& e) {
    // The keyboard releases its pressed key before the exercise hears of the release.
    PianoKeyboard.MouseUp();
    InstrumentMouseUp(e);
  };
  Paintbox_Guitar->OnMouseDown = [this](TPaintBox&, QMouseEvent& e) {
    tBasicNote n;
    const QPoint pos = e.position().toPoint();
    if (!GuitarBoard.NoteAtPoint(n, pos.x(), pos.y())) return;
    // The fretboard's note is raised by its octave shift: tone 40 with a transposition of 12 is
    // sent as 52; pitches outside 1..127 are dropped.
    const int pitch = n.Tone + GuitarBoard.Transposition;
    if (pitch < 1 || pitch > 127) return;
    // The string number goes along so that the exercise knows which string was played.
    if (tExTonesID* t = Tones()) t->InstrumentMouseDown(iiGuitar, pitch, n.Spelling, n.StringNo);
    RefreshExerciseView();
  };
  Paintbox_Guitar->OnMouseUp = [this](TPaintBox&, QMouseEvent& e) { InstrumentMouseUp(e); };
  PaintBox_Staff->OnMouseDown = [this](TPaintBox& b, QMouseEvent& e) { StaffMouseDown(b, e); };
  // A clap exercise takes the release first, then a rhythm exercise, and only then the tone
  // exercise; the clap case does not refresh the view.
  PaintBox_Staff->OnMouseUp = [this](TPaintBox&, QMouseEvent& e) {
    if (ClapShown()) {
      ClapTarget_->StaffMouseUp();
      return;
    }
    if (IRhythmStaffTarget* r = RhythmShown()) {
      r->RhythmStaffMouseUp();
      RefreshExerciseView();
      return;
    }
    InstrumentMouseUp(e);
  };
}

// Null where no exercise is attached or the attached one is not a tone exercise.
tExTonesID* TExerciseScreenPanel::Tones() const { return dynamic_cast<tExTonesID*>(Exercise()); }

// The same order as on release: a clap exercise takes the press, then a rhythm staff, then a tone
// exercise.
void TExerciseScreenPanel::StaffMouseDown(TPaintBox&, QMouseEvent& e) {
  if (ClapShown()) {
    ClapTarget_->StaffMouseDown();
    return;
  }
  if (IRhythmStaffTarget* r = RhythmShown()) {
    const QPoint at = e.position().toPoint();
    // The rhythm staff gets 1 for the right button, 2 for the middle one and 0 for every other.
    r->RhythmStaffMouseDown(e.button() == Qt::RightButton ? 1 : e.button() == Qt::MiddleButton ? 2 : 0, at.x(), at.y());
    RefreshExerciseView();
    return;
  }
  tExTonesID* t = Tones();
  if (!t) return;
  const QPoint pos = e.position().toPoint();
  // A click in the key area goes to the exercise as such and enters no tone.
  if (Sheet1.PointInKeyArea(pos.x(), pos.y())) {
    t->StaffKeyAreaClick();
    return;
  }
  tBasicNote n;
  // PitchAtY fills the note for the height; a Tone below 1 means no pitch there and nothing is
  // entered.
  Sheet1.PitchAtY(pos.y(), n);
  if (n.Tone < 1) return;
  t->InstrumentMouseDown(iiStaff, n.Tone, n.Spelling);
  RefreshExerciseView();
}

void TExerciseScreenPanel::InstrumentMouseUp(QMouseEvent& e) {
  // The exercise learns whether it was the right button; the refresh follows even without a tone
  // exercise.
  if (tExTonesID* t = Tones()) t->InstrumentMouseUp(e.button() == Qt::RightButton);
  RefreshExerciseView();
}

// The tones go on the strings of the board as it is now: its tuning and its
// octave shift may have changed since the exercise placed them. Each group
// (up to a tone that ends it) is placed as one chord.
void TExerciseScreenPanel::PlaceOnStrings(const tGuitar& Board, std::vector<tNoteEx>& Tones, int Count) {
  // A group runs up to a tone with EndMark 2 or to the last tone: EndMarks 0, 2, 0, 0 over four
  // tones give the chords 0..1 and 2..3.
  std::vector<tBasicNote> chord;
  int first = 0;
  for (int i = 0; i < Count; ++i) {
    if (Tones[size_t(i)].EndMark != 2 && i + 1 < Count) continue;
    chord.clear();
    for (int j = first; j <= i; ++j) chord.push_back(Tones[size_t(j)].Note);
    // AssignChordStrings writes string numbers into the chord's copies; only StringNo is copied
    // back to the tones.
    Board.AssignChordStrings(chord.data(), int(chord.size()));
    for (int j = first; j <= i; ++j) Tones[size_t(j)].Note.StringNo = chord[size_t(j - first)].StringNo;
    first = i + 1;
  }
}

// Redraws what the instruments show: a clap exercise only its staff, an instrument exercise
// without answer tones the tones last handed to ShowInstrumentTones, any other instrument exercise
// through its own DrawInstruments.
void TExerciseScreenPanel::DrawInstruments() {
  if (ClapShown()) {
    PaintBox_Staff->update();
    return;
  }
  TExerciseBaseClass* ex = Exercise();
  if (auto* inst = dynamic_cast<tInstrumentExercise*>(ex); inst && !Tones()) {
    // An exercise that keeps no answer tones shows what it handed over last.
    std::vector<tNoteEx> tones = ShownTones_;
    // The copy has at least one element so the draw calls get a valid pointer, while count stays 0
    // for an empty list.
    if (tones.empty()) tones.resize(1);
    const int count = int(ShownTones_.size());
    if (Has(LastScreenElements, ewStaff1) && PaintBox_Staff->width() > 0) {
      // The staff is drawn only while it is shown and has a width.
      Sheet1.Draw(tones.data(), count, 1, tBasicNote{}, 0, false, true);
      // An interval comparison exercise frames its tones on the staff after they are drawn.
      if (auto* comparison = dynamic_cast<TIntervalSam*>(inst)) comparison->FrameStaffTones(Sheet1, tones.data(), count);
    }
    if (tPiano* p = Piano()) {
      tPiano::DrawArgs a;
      a.Notes = tones.data();
      // Last is the index of the last tone, -1 for none.
      a.Last = count - 1;
      p->Draw(a);
    }
    if (tGuitar* g = Fretboard()) {
      // The strings are chosen on the copy, for the board as it is now; ShownTones_ keeps the
      // tones as they were given.
      PlaceOnStrings(*g, tones, count);
      tGuitar::DrawArgs a;
      a.Notes = tones.data();
      a.Count = count;
      g->Draw(a);
    }
    return;
  }
  if (auto* inst = dynamic_cast<tInstrumentExercise*>(ex)) inst->DrawInstruments();
}

// Null unless the piano is among the shown elements and its box has a size, so callers draw
// nothing on a hidden or empty keyboard.
tPiano* TExerciseScreenPanel::Piano() const {
  if (!Has(LastScreenElements, ewPiano) || PaintBox_Piano->width() <= 0 || PaintBox_Piano->height() <= 0)
    return nullptr;
  return const_cast<tPiano*>(&PianoKeyboard);
}

tGuitar* TExerciseScreenPanel::Fretboard() const {
  if (!Has(LastScreenElements, ewGuitar) || Paintbox_Guitar->width() <= 0 || Paintbox_Guitar->height() <= 0)
    return nullptr;
  return const_cast<tGuitar*>(&GuitarBoard);
}

void TExerciseScreenPanel::ShowInstrumentTones(std::span<const tNoteEx> Tones, int Highest, int Lowest) {
  // The tones are kept so that each later redraw, such as the timer's refresh, shows them again.
  ShownTones_.assign(Tones.begin(), Tones.end());
  // The ranges move only where both bounds are given, above 0.
  if (Highest > 0 && Lowest > 0) FitInstrumentRanges(Highest, Lowest);
  DrawInstruments();
}

// ---------------------------------------------------------------------------
// Answer buttons

bool TExerciseScreenPanel::AddAnswerButton() {
  // No button is added past kMaxAnswerButtons; the false result ends LayoutAnswerArea's loop that
  // fills the grid.
  if (AnswerButtonCount() >= kMaxAnswerButtons) return false;
  auto* b = new tMyButton(this);
  // The new button's number is one more than the count, so after push_back it sits at the index
  // equal to its number.
  const int number = AnswerButtonCount() + 1;
  b->Tag = number;
  b->setObjectName(QStringLiteral("AnswerButton%1").arg(number));
  b->setProperty("Tag", number);
  b->hide();
  // Keys on the button go first to AnswerKey, which moves the focus in the grid.
  b->OnKeyDown = [this](tMyButton& button, QKeyEvent& key) { return AnswerKey(button, key); };
  connect(b, &QPushButton::clicked, this, [this, number] { AnswerButtonReleased(number, false); });
  b->setContextMenuPolicy(Qt::CustomContextMenu);
  // A context-menu request stands for a right-button release: the same handler runs with
  // rightButton set.
  connect(b, &QWidget::customContextMenuRequested, this, [this, number] { AnswerButtonReleased(number, true); });
  AnswerButtons.push_back(b);
  return true;
}

void TExerciseScreenPanel::AnswerButtonReleased(int number, bool rightButton) {
  if (tExTonesID* t = Tones()) t->AnswerButtonMouseUp(number, rightButton);
  RefreshExerciseView();
}

bool TExerciseScreenPanel::AnswerKey(tMyButton& button, QKeyEvent& key) {
  // Moves within the buttons both laid out and created, whichever is fewer.
  const int n = std::min(LastGrid.Count, AnswerButtonCount());
  auto can = [this](int i) { return AnswerButtonCanFocus(i); };
  // Tab, Backtab and Up from the top row go to the control button the exercise last focused, else
  // to the first focusable one of 0..4; where none can take the focus it stays.
  auto focusControl = [this] {
    TExerciseBaseClass* ex = Exercise();
    int i = ex ? ex->WinState.SelectedButton : 0;
    if (i < 0 || i > 4 || !ControlButtonCanFocus(i)) {
      i = -1;
      for (int k = 0; k < 5 && i < 0; ++k)
        if (ControlButtonCanFocus(k)) i = k;
    }
    if (i >= 0) ControlButtons[size_t(i)]->setFocus(Qt::TabFocusReason);
  };
  tGridKey k;
  switch (key.key()) {
    case Qt::Key_Left: k = tGridKey::Left; break;
    case Qt::Key_Right: k = tGridKey::Right; break;
    case Qt::Key_Up: k = tGridKey::Up; break;
    case Qt::Key_Down: k = tGridKey::Down; break;
    case Qt::Key_Home: k = tGridKey::Home; break;
    case Qt::Key_End: k = tGridKey::End; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (button.isEnabled()) button.click();
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      focusControl();
      return true;
    default: return false;
  }
  // AnswerGridMove returns 0 when Up leaves the top row, which goes to the control buttons, and
  // the button's own number where there is nowhere to go, which leaves the focus unmoved.
  const int to = AnswerGridMove(button.Tag, k, std::max(LastGrid.Cols, 1), n, can);
  if (to == 0)
    focusControl();
  else if (to != button.Tag)
    AnswerButtons[size_t(to)]->setFocus(Qt::TabFocusReason);
  // Every arrow, Home, End, Return, Enter, Tab and Backtab key is taken; others return false and
  // go on.
  return true;
}

void TExerciseScreenPanel::SyncAnswerButtons() {
  tExTonesID* t = Tones();
  if (!t) return;
  // The chord-quality row is only for the chord progression exercise while the row is shown.
  if (t->ExNo == ex10ChordProg && Has(LastScreenElements, ewChordQuality)) {
    // The 19 buttons are made once, on first need, and laid out at once.
    if (AlterationButtons.empty()) {
      // Captions: the library's first two chord types, then the chord symbols.
      std::vector<QString> captions;
      const TToneDataV5& lib = t->Library();
      // Indices 0 and 1 take the library's chord-type names, 2..18 the chord symbols for their
      // index.
      for (int i = 0; i < 19; ++i)
        captions.push_back(i < 2 ? QString::fromStdString(lib.ChordTypes.Names[i].Str()) : ChordSymbols(i));
      CreateAlterationButtons(captions);
      LayoutChordQualityRow(width());
    }
    bool changed = false;
    // Where the exercise flags no quality, every button is shown.
    const bool any = std::any_of(t->ChordQualityShown.begin(), t->ChordQualityShown.end(), [](bool b) { return b; });
    for (size_t i = 0; i < AlterationButtons.size() && i < t->ChordQualityShown.size(); ++i) {
      QToolButton* b = AlterationButtons[i];
      const bool show = !any || t->ChordQualityShown[i];
      // isHidden equal to show means the state is wrong: a hidden button that should show, or a
      // shown one that should hide; only then is it changed and the row laid out again.
      if (b->isHidden() == show) {
        b->setVisible(show);
        changed = true;
      }
      // The pressed quality's button is checked; with the auto-exclusive group that unchecks the
      // others.
      b->setChecked(t->ChordQualityPressed == int(i));
    }
    Panel_ChordQuality->setEnabled(t->ChordQualityPanelEnabled);
    if (changed) LayoutChordQualityRow(width());
  }
  // The exercise's AnswerButtons list also counts from 1, so it holds size - 1 buttons; only as
  // many as both lists have are synced.
  const int n = std::min<int>(AnswerButtonCount(), int(t->AnswerButtons.size()) - 1);
  for (int i = 1; i <= n; ++i) {
    const auto& s = t->AnswerButtons[size_t(i)];
    tMyButton* b = AnswerButtons[size_t(i)];
    const QString caption = QString::fromStdString(s.Caption);
    // Caption and enabled state are set only where they differ, since this runs on every refresh.
    if (b->text() != caption) b->setText(caption);
    if (b->isEnabled() != s.Enabled) b->setEnabled(s.Enabled);
  }
}

void TExerciseScreenPanel::CreateAlterationButtons(const std::vector<QString>& captions) {
  // Adds buttons until there are 19, each tagged with its index, which is the quality number sent
  // to the exercise.
  while (AlterationButtons.size() < 19) {
    const int tag = int(AlterationButtons.size());
    auto* b = new QToolButton(Panel_ChordQuality);
    b->setObjectName(QStringLiteral("AlterationButton%1").arg(tag));
    b->setProperty("Tag", tag);
    b->setCheckable(true);
    // Auto-exclusive among the alteration buttons, all children of the row panel, so at most one
    // stays checked.
    b->setAutoExclusive(true);
    b->setAutoRaise(true);
    // A placeholder place; LayoutChordQualityRow gives each visible button its place.
    b->setGeometry(0, 2, 40, 25);
    b->setText(size_t(tag) < captions.size() ? captions[size_t(tag)] : QString());
    connect(b, &QToolButton::clicked, this, [this, tag] {
      if (tExTonesID* t = Tones()) t->ChordQualityButtonClick(tag);
      RefreshExerciseView();
    });
    AlterationButtons.push_back(b);
  }
}

// ---------------------------------------------------------------------------
// Visibility and layout

TExerciseBaseClass* TExerciseScreenPanel::Exercise() const {
  // The exercise that bound itself here while it is attached (directly, or
  // through the common module's lending screen that forwards to this one).
  return Bound_ && Bound_->Screen() != nullptr ? Bound_ : nullptr;
}

// Shows and hides every control by the element set and remembers the set; positions come from
// LayoutAnswerArea.
void TExerciseScreenPanel::ApplyScreenFlags(tVisibleElements e, int count) {
  ClapPad->setVisible(Has(e, ewClapControl));
  Label_info2->setVisible(Has(e, ewInfoText2));
  SpeedButton_tip->setVisible(Has(e, ewTipButton));
  const bool ab = Has(e, ewABbuttons);
  ButtonA->setVisible(ab);
  ButtonB->setVisible(ab);
  ShapeA->setVisible(ab && Has(e, ewButtonFrameA));
  ShapeB->setVisible(ab && Has(e, ewButtonFrameB));
  PaintBox_Bars->setVisible(Has(e, ewBarLights));
  Sheet1.SetVisible(Has(e, ewStaff1));
  Sheet2.SetVisible(Has(e, ewStaff2));
  Panel_ChordQuality->setVisible(Has(e, ewChordQuality));
  const bool guitar = Has(e, ewGuitar);
  for (QWidget* w : {static_cast<QWidget*>(Paintbox_Guitar), static_cast<QWidget*>(tmpPaintBox_GuitarLeft),
                     static_cast<QWidget*>(tmpPaintBox_GuitarRight), static_cast<QWidget*>(tmpPaintBox_GuitarBottom)})
    w->setVisible(guitar);
  const bool piano = Has(e, ewPiano);
  for (QWidget* w : {static_cast<QWidget*>(PaintBox_Piano), static_cast<QWidget*>(tmpPaintBox_PianoLeft),
                     static_cast<QWidget*>(tmpPaintBox_PianoRight), static_cast<QWidget*>(tmpPaintBox_PianoTop),
                     static_cast<QWidget*>(tmpPaintBox_PianoBottom)})
    w->setVisible(piano);
  const bool buttons = Has(e, ewMultChoice);
  // Without multiple choice no answer button shows; otherwise the count is held to
  // 0..kMaxAnswerButtons.
  const int shown = buttons ? std::clamp(count, 0, kMaxAnswerButtons) : 0;
  tExTonesID* t = Tones();
  for (int i = 1; i <= AnswerButtonCount(); ++i) {
    bool on = i <= shown;
    // A tone exercise can hide single buttons within the count through their Visible flag.
    if (on && t && i < int(t->AnswerButtons.size()) && !t->AnswerButtons[size_t(i)].Visible) on = false;
    AnswerButtons[size_t(i)]->setVisible(on);
  }
  Shape_correct->setVisible(Has(e, ewButtonFrameCorrect));
  Shape_wrong->setVisible(Has(e, ewButtonFrameWrong));
  // Piano, Fretboard, DrawInstruments and RefreshExerciseView all read this remembered set.
  LastScreenElements = e;
}

// Bits of the choice: 1 answer buttons, 2 piano, 4 fretboard, 8 staff; a choice of 5 shows the
// buttons and the fretboard and makes GuitarOnlyInput true.
void TExerciseScreenPanel::SetAnswerInputMode(int choice) {
  // The kernel may choose the inputs before the exercise has attached itself
  // to this screen; the choice is applied again when it does.
  AnswerInputChoice_ = choice;
  TExerciseBaseClass* ex = Exercise();
  if (!ex) return;
  tVisibleElements e = ex->WinState.VisibleElements;
  if (auto* inst = dynamic_cast<tInstrumentExercise*>(ex)) {
    // Sets or clears one element's bit in the local copy; the exercise's state is written back
    // only after all bits are set.
    auto set = [&e](tVisibleElement el, bool on) {
      if (on)
        e |= ElementBit(el);
      else
        e &= ~ElementBit(el);
    };
    set(ewPiano, choice & 2);
    set(ewGuitar, choice & 4);
    set(ewStaff1, choice & 8);
    set(ewMultChoice, choice & 1);
    // Without answer buttons the frame for the right answer goes as well.
    if (!(choice & 1)) set(ewButtonFrameCorrect, false);
    set(ewChordQuality, ex->ExNo == ex10ChordProg && (choice & 6));
    // Fretboard without piano; the piano bit takes precedence.
    GuitarOnlyInput = (choice & 4) && !(choice & 2);
    inst->AnswerInstruments = choice;
    ex->WinState.VisibleElements = e;
  }
  // First only what stays shown, so that nothing new shows at its old place; then the layout, then
  // the whole new set. RefreshExerciseView and BindAutoRepeatQuestion keep the same order.
  ApplyScreenFlags(e & LastScreenElements, ex->WinState.AnswerButtonsShown);
  LayoutAnswerArea();
  ApplyScreenFlags(e, ex->WinState.AnswerButtonsShown);
  // An instrument shown just now has nothing drawn yet.
  DrawInstruments();
  // The window grows to what the exercise now shows, also while a lesson's
  // introduction still holds it back; the tip only for a running exercise.
  if ((ScreenTooSmall || StaffShortfall_ > 0) && !GrowWindowToFit() && ex->ExState == esActive) Host_->ShowTip(8);
}

// Makes the top window taller for what does not fit and for what the first staff lacks; true where
// everything now shows.
bool TExerciseScreenPanel::GrowWindowToFit() {
  QWidget* top = window();
  // A window that is hidden, maximized or full screen, or a panel that is its own window, is left
  // as it is.
  if (!top || top == this || !top->isVisible() || top->isMaximized() || top->isFullScreen()) return false;
  const QScreen* shown = top->screen();
  if (!shown) return false;
  // What does not fit, and what the first staff lacks of its height.
  const int cut = LastBottom_ - AvailableHeight();
  const int missing = cut + StaffShortfall_;
  if (missing <= 0) return true;
  const QRect room = shown->availableGeometry();
  const int frameExtra = top->frameGeometry().height() - top->height();
  const int before = top->height();
  // The new height is limited by the screen's free height less the frame: a 600-pixel window
  // missing 80, on a screen with 1040 free and a 30-pixel frame, becomes min(680, 1010) = 680.
  const int height = std::min(before + missing, room.height() - frameExtra);
  // The screen has no more room: the tip tells what to do where something
  // does not fit (a staff short of its height scrolls to its notes).
  if (height <= before) return cut <= 0;
  top->resize(top->width(), height);
  // The taller window stays on its screen.
  const int bottom = top->y() + height + frameExtra;
  // Where the grown window's bottom passes the screen's, it moves up, but not above the screen's
  // top.
  if (bottom > room.bottom() + 1) top->move(top->x(), std::max(room.top(), room.bottom() + 1 - height - frameExtra));
  // Whether it now shows everything (grown only as far as the screen allows, it does not).
  return height - before >= cut;
}

// Resizing_ is set during the layout so that LayoutAnswerArea does not grow the window back after
// the user made it lower.
void TExerciseScreenPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceInfoPanel();
  if (TExerciseBaseClass* ex = Exercise()) {
    // The gaps between the control buttons follow the window's width.
    if (e->size().width() != e->oldSize().width()) ex->PlaceControlButtons();
    Resizing_ = true;
    LayoutAnswerArea();
    Resizing_ = false;
  }
}

// The info strip and its paint box span the width at 49 pixels; the paint box goes below the icon
// and the label, and the label keeps its left edge.
void TExerciseScreenPanel::PlaceInfoPanel() {
  Info_Panel->setGeometry(0, 0, width(), 49);
  Info_PaintBox->setGeometry(0, 0, width(), 49);
  Info_PaintBox->lower();
  const int left = Label_Info->x();
  Label_Info->setGeometry(left, 0, std::max(width() - left, 1), 49);
}

// Counts the shown alteration buttons and places them by the layout function: for 800 pixels, 10
// buttons and a 60-pixel label, the panel is 804 wide, (788 - 120) / 10 = 66 is too little for the
// label, 743 pixels remain after the gaps and the buttons get 74 each, the first three 75, from x
// 8, 89, 170.
void TExerciseScreenPanel::LayoutChordQualityRow(int clientWidth) {
  int visible = 0;
  for (QToolButton* b : AlterationButtons)
    if (!b->isHidden()) ++visible;
  const QFontMetrics fm(Label_ChordQuality->font());
  const tQualityRow row = ScreenLayout::LayoutChordQualityRow(
      clientWidth, AlterationButtons.empty() ? 0 : visible, fm.horizontalAdvance(Label_ChordQuality->text()));
  // The panel keeps at least its 29-pixel height.
  Panel_ChordQuality->resize(row.PanelWidth, std::max(Panel_ChordQuality->height(), 29));
  if (AlterationButtons.empty()) return;
  Label_ChordQuality->setVisible(row.LabelShown);
  size_t j = 0;
  for (QToolButton* b : AlterationButtons) {
    // Hidden buttons are skipped, so the j-th layout slot goes to the j-th shown button.
    if (b->isHidden() || j >= row.Left.size()) continue;
    b->setGeometry(row.Left[j], 2, row.Width[j], 25);
    ++j;
  }
}

void TExerciseScreenPanel::FitControlButtons() {
  // Narrower than the exercise's gaps allow (the note tools beside a window
  // of the minimum width): the gaps shrink so that the stop button stays whole.
  const int first = ControlButtons[0]->x();
  // The buttons' total width is needed for the new gaps.
  int widths = 0;
  for (const TExerciseControlButton* b : ControlButtons) widths += b->width();
  // Nothing moves while the stop button's right edge is inside the panel.
  if (ControlButtons[4]->geometry().right() < width()) return;
  // The four gaps share the room left of the panel's last pixel: at 780 pixels, with the first
  // button at 4 and 700 pixels of buttons, each gap is (779 - 4 - 700) / 4 = 18; where the buttons
  // alone are too wide, the gaps are 0.
  const int gap = std::max(0, (width() - 1 - first - widths) / 4);
  int x = first;
  for (TExerciseControlButton* b : ControlButtons) {
    b->move(x, b->y());
    x += b->width() + gap;
  }
}

// The nearest scroll area above gives the height its view can have, at least 1; without one the
// panel's own height counts.
int TExerciseScreenPanel::AvailableHeight() const {
  // The panel fills the client area's view from its top (the area holds
  // nothing else).
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) return std::max(1, area->maximumViewportSize().height());
  // No scroll area among the parents: the panel's height is all there is.
  return height();
}

// Places every shown control from the top down and the answer grid at the bottom, then shows the
// panel as tall as its content where the view is too low.
void TExerciseScreenPanel::LayoutAnswerArea() {
  TExerciseBaseClass* ex = Exercise();
  // LayingOut_ keeps this from running again while it runs; a call during the layout returns at
  // once.
  if (!ex || LayingOut_) return;
  LayingOut_ = true;
  // The height the window gives: the client area's view when the panel
  // sits in it (the panel itself grows past it when everything needs more
  // room, and the client area scrolls), else the panel's own.
  const int CW = width(), CH = AvailableHeight();
  const tExWinState& W = ex->WinState;
  const tVisibleElements E = W.VisibleElements;

  PlaceInfoPanel();
  PlaceInfoLabel(Has(E, ewClapControl));
  FitControlButtons();
  // The content starts at y 93, under the info strip and the control buttons' row.
  int y = 93;
  if (Has(E, ewInfoText2)) {
    Label_info2->setGeometry(Label_Info->x(), y, std::max(CW - Label_Info->x() - 8, 1), 18);
    y += 18;
  }
  if (Has(E, ewTipButton)) SpeedButton_tip->move(CW - SpeedButton_tip->width() - 6, SpeedButton_tip->y());
  // The bar lights sit 11 pixels lower, 57 high, 10 pixels in from each side.
  if (Has(E, ewBarLights)) {
    y += 11;
    PaintBox_Bars->setGeometry(10, y, std::max(CW - 20, 1), PaintBox_Bars->height() > 0 ? 57 : 57);
    y += 57;
  }
  // The A and B buttons are placed once the instruments' heights are known:
  // in a low window the gap above them gives way first.
  const int abTop = y;
  // The usual gap above the A and B buttons; a low window brings it down to 8 below.
  int abGap = 20;
  // The A and B row takes its gap, the button height and 12 pixels for the frame around it.
  if (Has(E, ewABbuttons)) y += abGap + kABButtonHeight + 12;
  // What is left of the view's height for the answer grid, the chord row, staffs and instruments.
  int rest = CH - y;
  tAnswerGrid grid;
  const int n = std::clamp(W.AnswerButtonsShown, 0, kMaxAnswerButtons);
  // The answer grid's height is taken first: 7 buttons of 100 in 800 pixels have a pitch of 111,
  // 784 / 111 = 7 columns, one row and 21 + 10 + 10 = 41 pixels; buttons are created on demand up
  // to the count.
  if (Has(E, ewMultChoice) && n > 0) {
    grid = AnswerGrid(CW, W.AnswerButtonWidth, n);
    rest -= grid.Height;
    while (AnswerButtonCount() < n && AddAnswerButton()) {
    }
  }
  // Kept even when empty; RefreshExerciseView compares the shown count with it and AnswerKey uses
  // its columns.
  LastGrid = grid;
  if (Has(E, ewChordQuality)) {
    // The chord row's height is taken before the staffs and instruments share the rest.
    rest -= Panel_ChordQuality->height();
    LayoutChordQualityRow(CW);
  }

  tHeightRequest req;
  req.Rest = rest;
  req.Staff1 = Has(E, ewStaff1);
  req.Staff2 = Has(E, ewStaff2);
  // A grand staff asks for a usual share of 300 instead of 210.
  req.DoubleStaff = Sheet1.IsGrandStaff();
  req.Piano = Has(E, ewPiano);
  req.Guitar = Has(E, ewGuitar);
  req.Strings = CurrentStringTuning.StringCount;
  req.GuitarBottomEdge = 10;
  auto* inst = dynamic_cast<tInstrumentExercise*>(ex);
  // The ranges are fitted only for exercises with pitched tones that have a highest tone set.
  const bool fitsRange = inst && ExTraits(ex->ExNo).PitchedTones && inst->HighestTone > 0;
  // The staff keeps room for all of its lines, clefs and the question's
  // tones: frame and scroll margins (35) around what the sheet needs.
  // Under the staff the tone exercises write their answer labels (two
  // lines, a scale's step sizes above them) and the progression its steps.
  const int textLine = QFontMetrics(font()).height();
  Sheet1.RoomUnder = inst && ExTraits(ex->ExNo).PitchedTones
                         ? 2 * textLine + 14 + (ex->ExNo == ex8ScaleID ? textLine + 4 : 0)
                         : 0;
  if (req.Staff1) {
    const int high = fitsRange ? inst->HighestTone : 0, low = fitsRange ? inst->LowestTone : 0;
    // The first staff's whole view with 35 pixels of frame and scroll margins; it is the staff's
    // share where the window cannot show everything.
    req.StaffMinimum = 35 + Sheet1.WholeStaffViewHeight(high, low, ex->ExNo == ex10ChordProg);
    // The tone exercises' staff shows its staves and tones in a low window
    // (frame and edges: 17 pixels around the view).
    if (inst && ExTraits(ex->ExNo).PitchedTones)
      req.StaffLines = 17 + Sheet1.StavesViewHeight(high, low, ex->ExNo == ex10ChordProg);
  }
  // A first share of the heights; where it says the window is low, the A and B row gives up height
  // and the shares are made again.
  tHeightShares h = DistributeInstrumentHeights(req);
  // Where the usual heights do not fit, the A and B buttons give up height
  // first: the gap above them shrinks and they get lower.
  int abHeight = kABButtonHeight;
  // Both the gap and the buttons shrink: freed is the 12 pixels of gap plus the difference of the
  // two button heights, given back to Rest while y moves up as much.
  if (Has(E, ewABbuttons) && h.Low) {
    constexpr int kLowGap = 8;
    const int freed = abGap - kLowGap + kABButtonHeight - kLowABButtonHeight;
    y -= freed;
    req.Rest += freed;
    abGap = kLowGap;
    abHeight = kLowABButtonHeight;
    h = DistributeInstrumentHeights(req);
  }
  // What the first staff lacks of its whole view (its staves, tones and the
  // texts under it) where the usual heights do not fit: the window grows for
  // it as for what does not fit.
  StaffShortfall_ =
      req.StaffLines > 0 && h.Low ? std::max(0, std::max(req.StaffLines, req.StaffMinimum) - h.Staff1) : 0;
  // The buttons and frames are resized only when the height changes, and the captions fitted again
  // for the new height.
  if (Has(E, ewABbuttons) && ButtonA->height() != abHeight) {
    for (QPushButton* b : {ButtonA, ButtonB}) b->resize(b->width(), abHeight);
    ShapeA->resize(ButtonA->width() + 14, abHeight + 12);
    ShapeB->resize(ButtonB->width() + 14, abHeight + 12);
    FitABCaptions();
  }
  if (Has(E, ewABbuttons)) {
    const int top = abTop + abGap;
    // The two buttons are centred with 26 pixels between them: in 800 pixels, two 120-pixel
    // buttons start at 267 and 413.
    int x = (CW - ButtonA->width() - 26 - ButtonB->width()) / 2;
    // Each button sits 6 pixels below and 7 right of its frame's corner.
    ButtonA->move(x, top + 6);
    ShapeA->move(x - 7, top);
    x += ButtonA->width() + 26;
    ButtonB->move(x, top + 6);
    ShapeB->move(x - 7, top);
  }
  // The instruments leave 6 pixels on each side.
  const int instrumentWidth = CW - 2 * kInstrumentLeft;

  // Each staff's area lies 2 pixels into its share and is 4 pixels lower than it, the gap the
  // shares include, and 5 pixels narrower than the instruments; y moves by the whole share.
  auto placeStaff = [&](TSheet& s, int share) {
    s.AreaTop = y + 2;
    s.AreaHeight = share - 4;
    s.AreaWidth = instrumentWidth - 5;
    s.PaintBox->Tag = share - 4 - 13;
    s.LayoutEdges();
    y += share;
  };
  if (Has(E, ewStaff1)) {
    placeStaff(Sheet1, h.Staff1);
    // The staff's range is fitted to the question's tones once its area is set.
    if (fitsRange)
      Sheet1.FitPitchRange(inst->HighestTone, inst->LowestTone, ex->ExNo == ex10ChordProg);
  }
  if (Has(E, ewStaff2)) placeStaff(Sheet2, h.Staff2);
  if (Has(E, ewChordQuality)) {
    // At x -2 the panel, 4 wider than the view, reaches 2 pixels past each side.
    Panel_ChordQuality->move(-2, y);
    y += Panel_ChordQuality->height();
  }
  // The fretboard and the piano in their shares (the fretboard takes the
  // height its strings need).
  auto placeBoard = [&](auto& board, int share) {
    // The same 2-pixel offset and 4-pixel gap as the staffs, at the full instrument width.
    board.AreaTop = y + 2;
    board.AreaHeight = share - 4;
    board.AreaWidth = instrumentWidth;
    board.Layout();
  };
  if (Has(E, ewGuitar)) {
    placeBoard(GuitarBoard, h.Guitar);
    // The fretboard moves y by the height its layout took, plus the gap, rather than by its share.
    y += GuitarBoard.TotalHeight + 4;
  }
  if (Has(E, ewPiano)) {
    placeBoard(PianoKeyboard, h.Piano);
    y += PianoKeyboard.AreaHeight + 4;
  }
  if (grid.Height > 0) {
    // The buttons are placed under everything else, at the y reached here.
    for (int i = 1; i <= std::min(n, AnswerButtonCount()); ++i)
      AnswerButtons[size_t(i)]->setGeometry(AnswerButtonRect(grid, CW, y, i));
    // The frames' Tag holds the button numbers they surround.
    Shape_correct->Tag = W.RightFrameButton;
    Shape_wrong->Tag = W.WrongFrameButton;
    if (Has(E, ewButtonFrameCorrect)) FrameAnswerButton(Shape_correct);
    if (Has(E, ewButtonFrameWrong)) FrameAnswerButton(Shape_wrong);
    y += grid.Height;
  }
  // GrowWindowToFit measures from this bottom how much does not fit.
  LastBottom_ = y;
  ScreenTooSmall = CH < y;
  // What does not fit stays reachable: the panel becomes as tall as its
  // content and the client area scrolls to it.
  const int wanted = ScreenTooSmall ? y : 0;
  // While everything fits there is no minimum height; otherwise the panel is held as tall as its
  // content and the client area scrolls.
  if (minimumHeight() != wanted) setMinimumHeight(wanted);
  // An exercise chosen, or one that shows something more (a rhythm
  // exercise's second staff), may need a taller window, as a newly chosen
  // input does: it grows once for what is shown; a window the user makes
  // lower afterwards keeps its height.
  if ((ScreenTooSmall || StaffShortfall_ > 0) && !Resizing_ &&
      (GrownFor_.first != ex->ExNo || GrownFor_.second != E)) {
    // One grow per exercise and element set: a window the user makes lower afterwards is not grown
    // again until either changes. The grow waits for the event loop and checks again before it
    // runs.
    GrownFor_ = {ex->ExNo, E};
    QTimer::singleShot(0, this, [this] {
      if ((ScreenTooSmall || StaffShortfall_ > 0) && isVisible()) GrowWindowToFit();
    });
  }
  if (inst && ExTraits(ex->ExNo).PitchedTones && inst->HighestTone > 0)
    FitInstrumentRanges(inst->HighestTone, inst->LowestTone);
  // Frames sit behind their buttons.
  for (QWidget* s : {static_cast<QWidget*>(Shape_correct), static_cast<QWidget*>(Shape_wrong),
                     static_cast<QWidget*>(ShapeA), static_cast<QWidget*>(ShapeB)})
    s->lower();
  // The guard is released before the final sync and draw, which follow the new layout.
  LayingOut_ = false;
  SyncAnswerButtons();
  DrawInstruments();
}

// Moves fretboard and piano by whole octaves over the question's tones, then keeps the lowest and
// highest pitches any shown instrument covers, held to 21..108.
void TExerciseScreenPanel::FitInstrumentRanges(int high, int low) {
  const tVisibleElements e = LastScreenElements;
  // RangeShift: a board of 40..64 and tones up to 70 get ((70 - 64 - 1) / 12) * 12 + 12 = 12, one
  // octave up; where the highest reaches and the lowest is not above, 0.
  GuitarBoard.Transposition = RangeShift(GuitarBoard.Highest, GuitarBoard.Lowest, high, low);
  PianoKeyboard.Transposition = RangeShift(PianoKeyboard.Highest, PianoKeyboard.Lowest, high, low);
  // Starts empty (hi 1, lo 127); each shown instrument widens it by its shifted range.
  int hi = 1, lo = 127;
  if (Has(e, ewStaff1)) {
    hi = std::max(hi, Sheet1.HighestPitch);
    lo = std::min(lo, Sheet1.LowestPitch);
  }
  if (Has(e, ewGuitar)) {
    hi = std::max(hi, GuitarBoard.Highest + GuitarBoard.Transposition);
    lo = std::min(lo, GuitarBoard.Lowest + GuitarBoard.Transposition);
  }
  if (Has(e, ewPiano)) {
    hi = std::max(hi, PianoKeyboard.Highest + PianoKeyboard.Transposition);
    lo = std::min(lo, PianoKeyboard.Lowest + PianoKeyboard.Transposition);
  }
  DisplayRangeHigh = std::min(hi, 108);
  DisplayRangeLow = std::max(lo, 21);
}

// A frame whose Tag names no created button keeps its place; otherwise it is set around the
// button: a 100 by 21 button at (8, 400) gets a frame at (6, 397), 106 by 30.
void TExerciseScreenPanel::FrameAnswerButton(TScreenShape* frame) {
  if (!frame || frame->Tag < 1 || frame->Tag > AnswerButtonCount()) return;
  frame->setGeometry(FrameAround(AnswerButtons[size_t(frame->Tag)]->geometry()));
}

// Lays out again where the element set or the shown button count changed; else only the frames
// follow changed right or wrong buttons. Captions, enabled states and the instruments are
// refreshed each time.
void TExerciseScreenPanel::RefreshExerciseView() {
  TExerciseBaseClass* ex = Exercise();
  if (!ex) return;
  const tExWinState& W = ex->WinState;
  if (W.VisibleElements != LastScreenElements || (Has(W.VisibleElements, ewMultChoice) &&
                                                  std::clamp(W.AnswerButtonsShown, 0, kMaxAnswerButtons) != LastGrid.Count)) {
    ApplyScreenFlags(W.VisibleElements & LastScreenElements, W.AnswerButtonsShown);
    LayoutAnswerArea();
    ApplyScreenFlags(W.VisibleElements, W.AnswerButtonsShown);
  } else if (Shape_correct->Tag != W.RightFrameButton || Shape_wrong->Tag != W.WrongFrameButton) {
    Shape_correct->Tag = W.RightFrameButton;
    Shape_wrong->Tag = W.WrongFrameButton;
    FrameAnswerButton(Shape_correct);
    FrameAnswerButton(Shape_wrong);
  }
  SyncAnswerButtons();
  DrawInstruments();
}

// ---------------------------------------------------------------------------
// Info line

void TExerciseScreenPanel::SetInfoIcon(int state) {
  // States 1..6 give tags 13..18, which the icon's painter turns into icons 0..5; every other
  // state hides the icon.
  const int tag = state >= 1 && state <= 6 ? 12 + state : -1;
  InfoIconTag_ = tag;
  Paintbox_InfoIcon->Tag = tag;
  Paintbox_InfoIcon->setVisible(tag >= 0);
  if (tag >= 0) Paintbox_InfoIcon->update();
}

void TExerciseScreenPanel::PlaceInfoLabel(bool ClapPadShown) {
  // The icon goes right of the clap pad, 18 pixels past its width, while the pad shows, else to x
  // 8; the label starts 46 pixels right of a shown icon.
  const int iconLeft = ClapPadShown ? ClapPad->width() + 18 : 8;
  Paintbox_InfoIcon->move(iconLeft, Paintbox_InfoIcon->y());
  const int left = Paintbox_InfoIcon->Tag >= 0 ? iconLeft + 46 : iconLeft;
  Label_Info->setGeometry(left, 0, std::max(width() - left, 1), 49);
}

// From 20 points down, a point at a time, to no less than 11, while the text is wider than the
// room right of the label's left edge.
void TExerciseScreenPanel::FitInfoLabelFont() {
  QFont f = Label_Info->font();
  f.setPointSize(20);
  const int room = width() - Label_Info->x();
  while (QFontMetrics(f).horizontalAdvance(Label_Info->text()) > room && f.pointSize() > 11)
    f.setPointSize(f.pointSize() - 1);
  Label_Info->setFont(f);
}

// True only where the text in the label's present font is narrower than the room right of the
// label's left edge.
bool TExerciseScreenPanel::InfoTextFits(const QString& text) const {
  return QFontMetrics(Label_Info->font()).horizontalAdvance(text) < width() - Label_Info->x();
}

void TExerciseScreenPanel::SetInfoLabel(const std::string& Text) {
  Label_Info->setText(QString::fromStdString(Text));
  // Each new text starts again from 20 points.
  FitInfoLabelFont();
}

void TExerciseScreenPanel::SetInfoLabel2(const std::string& Text) { Label_info2->setText(QString::fromStdString(Text)); }

void TExerciseScreenPanel::SetInfoLabel2Visible(bool Visible) { Label_info2->setVisible(Visible); }

// ---------------------------------------------------------------------------
// Backgrounds

void TExerciseScreenPanel::PaintInfoPanel(QWidget* control, QPainter& canvas, const QImage* picture) const {
  // A given picture is tiled from the control's corner; without one the shared background is tiled
  // aligned to the window: a control at (130, 70) with a 64 by 64 tile starts inside the tile at
  // (2, 6), so the pattern runs on from the controls around it.
  const QImage tile = picture ? *picture : Pictures::Get("Image5");
  if (tile.isNull() || !control) return;
  QPoint origin(0, 0);
  if (!picture) {
    // Aligned to the window, so the background runs on from control to control.
    const QPoint inWindow = control->mapTo(control->window(), QPoint(0, 0));
    origin = QPoint(-(inWindow.x() % tile.width()), -(inWindow.y() % tile.height()));
  }
  canvas.drawTiledPixmap(control->rect(), QPixmap::fromImage(tile), -origin);
}

// Where the host shows the tip, the button stays; else the button hides and its bit is cleared in
// both the exercise's set and the remembered one, so that the next refresh sees no change and does
// not lay out again.
void TExerciseScreenPanel::SpeedButton_tipClick() {
  if (Host_->ShowTip(SpeedButton_tip->property("Tag").toInt())) return;
  SpeedButton_tip->hide();
  if (TExerciseBaseClass* ex = Exercise()) {
    ex->WinState.VisibleElements &= ~ElementBit(ewTipButton);
    LastScreenElements &= ~ElementBit(ewTipButton);
  }
}

// An empty family leaves every font as it is; the info labels keep their sizes, the chord label
// takes the size too, and the A and B buttons take only face and italics.
void TExerciseScreenPanel::ApplyProgramFont(const QFont& font) {
  if (font.family().isEmpty()) return;
  auto faceAndStyle = [&font](QWidget* w, bool size) {
    QFont f = w->font();
    f.setFamily(font.family());
    f.setBold(font.bold());
    f.setItalic(font.italic());
    f.setUnderline(font.underline());
    if (size && font.pointSize() > 0) f.setPointSize(font.pointSize());
    w->setFont(f);
  };
  faceAndStyle(Label_Info, false);
  faceAndStyle(Label_info2, false);
  faceAndStyle(Label_ChordQuality, true);
  for (QWidget* b : {static_cast<QWidget*>(ButtonA), static_cast<QWidget*>(ButtonB)}) {
    QFont f = b->font();
    f.setFamily(font.family());
    f.setItalic(font.italic());
    b->setFont(f);  // the buttons stay bold
  }
}

void TExerciseScreenPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The panel's own background, tiled aligned to the window.
  PaintInfoPanel(this, p, nullptr);
}

// ---------------------------------------------------------------------------
// IExerciseScreen: control buttons

void TExerciseScreenPanel::SetControlAction(int Index, bool Enabled, const std::string& Caption) {
  // An index outside 0..4 is ignored; the caption and enabled state go to the action, which the
  // button shows.
  if (Index < 0 || Index > 4) return;
  QAction* a = ExCtrlActions[size_t(Index)];
  a->setText(QString::fromStdString(Caption));
  a->setEnabled(Enabled);
}

void TExerciseScreenPanel::SetControlActionEnabled(int Index, bool Enabled) {
  if (Index >= 0 && Index <= 4) ExCtrlActions[size_t(Index)]->setEnabled(Enabled);
}

bool TExerciseScreenPanel::ControlActionEnabled(int Index) const {
  return Index >= 0 && Index <= 4 && ExCtrlActions[size_t(Index)]->isEnabled();
}

// Triggering the action runs the same handler as a click on the button.
void TExerciseScreenPanel::ExecuteControlAction(int Index) {
  if (Index >= 0 && Index <= 4) ExCtrlActions[size_t(Index)]->trigger();
}

void TExerciseScreenPanel::SetControlButtonPicture(int Index, int ImageIndex, const tScreenRect& CaptionArea) {
  // ImageIndex selects one of the 11 faces; out of range nothing changes.
  if (Index < 0 || Index > 4 || ImageIndex < 0 || ImageIndex > 10) return;
  TExerciseControlButton* b = ControlButtons[size_t(Index)];
  b->SetImage(Pictures::Get(QString::fromLatin1(kControlFaces[ImageIndex])));
  b->SetTransparentColor(HmColor::clFuchsia);
  // The corner points are inclusive, so a caption area from 10 to 126 is 117 pixels wide.
  b->CaptionRect = QRect(QPoint(CaptionArea.Left, CaptionArea.Top), QPoint(CaptionArea.Right, CaptionArea.Bottom));
  b->update();
}

int TExerciseScreenPanel::ControlButtonLeft(int Index) const {
  return Index >= 0 && Index <= 4 ? ControlButtons[size_t(Index)]->x() : 0;
}

int TExerciseScreenPanel::ControlButtonWidth(int Index) const {
  return Index >= 0 && Index <= 4 ? ControlButtons[size_t(Index)]->width() : 0;
}

void TExerciseScreenPanel::SetControlButtonLeft(int Index, int Left) {
  if (Index >= 0 && Index <= 4) ControlButtons[size_t(Index)]->move(Left, ControlButtons[size_t(Index)]->y());
}

void TExerciseScreenPanel::FocusControlButton(int Index) {
  if (Index >= 0 && Index <= 4) ControlButtons[size_t(Index)]->setFocus(Qt::OtherFocusReason);
}

int TExerciseScreenPanel::MainClientWidth() const {
  // A negative width from the host means it does not know one; the panel's own width is used.
  const int w = Host_->MainClientWidth();
  return w >= 0 ? w : width();
}

void TExerciseScreenPanel::SetUndoEnabled(bool Enabled) {
  Undo_ = Enabled;
  Host_->SetUndoEnabled(Enabled);
}

// With the panel's own host the remembered flag answers; with a real host the host does.
bool TExerciseScreenPanel::UndoActionEnabled() const { return Host_ == OwnHost_.get() ? Undo_ : Host_->UndoActionEnabled(); }

void TExerciseScreenPanel::SetScoreLabel(const std::string& Text) {
  ScoreText = Text;
  Host_->SetScoreLabel(Text);
}

bool TExerciseScreenPanel::ScoreLabelVisible() const { return Host_->ScoreLabelVisible(); }

void TExerciseScreenPanel::SetCorrectTotalLabel(const std::string& Text) {
  CorrectTotalText = Text;
  Host_->SetCorrectTotalLabel(Text);
}

void TExerciseScreenPanel::SetProgressValue(int Percent) {
  // Held to 0..100 both here and for the host.
  Progress_ = std::clamp(Percent, 0, 100);
  Host_->SetProgressValue(Progress_);
}

void TExerciseScreenPanel::SetStaffVisible(int Which, bool Visible) {
  if (Which == 1) Sheet1.SetVisible(Visible);
  if (Which == 2) Sheet2.SetVisible(Visible);
}

void TExerciseScreenPanel::ScrollStaff(int Position) {
  // Only the first staff scrolls, horizontally.
  if (QScrollBar* bar = ScrollBox_Staff->horizontalScrollBar()) bar->setValue(Position);
}

void TExerciseScreenPanel::UpdateExerciseTime() { Host_->UpdateExerciseTime(); }

// From here on Exercise() returns this exercise while it reports a screen.
void TExerciseScreenPanel::BindAutoRepeatQuestion(TExerciseBaseClass* Exercise) {
  // The exercise binds itself while it attaches: from here on it is the
  // one this screen shows.
  Bound_ = Exercise;
  // Targets of another kind are dropped, so a clap or rhythm hook of an earlier exercise no longer
  // takes staff clicks.
  if (auto* clap = dynamic_cast<tClapExercise*>(Exercise); !clap) ClapTarget_ = nullptr;
  if (!dynamic_cast<IRhythmStaffTarget*>(Exercise)) RhythmTarget_ = nullptr;
  Host_->BindAutoRepeatQuestion(Exercise);
  if (Exercise) {
    const tExWinState& W = Exercise->WinState;
    // Only what stays shown for now; the rest follows after layout.
    ApplyScreenFlags(W.VisibleElements & LastScreenElements, W.AnswerButtonsShown);
    // The layout waits for the event loop, until the exercise has finished attaching, and runs
    // only if it is still attached then.
    QTimer::singleShot(0, this, [this] {
      if (TExerciseBaseClass* ex = this->Exercise()) {
        // A choice the kernel made before the exercise attached is applied now.
        if (AnswerInputChoice_ >= 0) SetAnswerInputMode(AnswerInputChoice_);
        LayoutAnswerArea();
        ApplyScreenFlags(ex->WinState.VisibleElements, ex->WinState.AnswerButtonsShown);
      }
    });
  }
}

bool TExerciseScreenPanel::QuestionTimeLimitRunning() const { return Host_->QuestionTimeLimitRunning(); }
void TExerciseScreenPanel::StartQuestionTimeLimit(int Seconds) { Host_->StartQuestionTimeLimit(Seconds); }
void TExerciseScreenPanel::EnableAutoRepeatTimer() { Host_->EnableAutoRepeatTimer(); }

tBasicStaff* TExerciseScreenPanel::Staff(int Which) const {
  if (Which == 1) return const_cast<TSheet*>(&Sheet1);
  if (Which == 2) return const_cast<TSheet*>(&Sheet2);
  return nullptr;
}

void TExerciseScreenPanel::SetStaffClef(int Clef) {
  // An out-of-range clef or the clef already set changes nothing and causes no layout.
  if (Clef < ctDoubleAny || Clef > ctSingleC || Sheet1.Clef == tClefType(Clef)) return;
  Sheet1.Clef = tClefType(Clef);
  // Input starts on the upper staff of a grand staff, else on the staff itself.
  Sheet1.ActiveStaff = Sheet1.IsGrandStaff() ? ctDoubleG : Sheet1.Clef;
  // Spacing, margin and the staff's share of the screen depend on the clef:
  // fitted and drawn again now, so that nothing is drawn for the old clef
  // and the staff does not move later between a question and its answer.
  LayoutAnswerArea();
}

void TExerciseScreenPanel::SetStaffKey(bool ChordLayout, int Mode, int Key, bool NameShown) {
  Sheet1.ChordLayout = ChordLayout;
  Sheet1.KeyMode = uint8_t(Mode);
  // Fifths held to -7..7.
  Sheet1.KeyFifths = std::clamp(Key, -7, 7);
  Sheet1.KeyNameHeldBack = !NameShown;
}

int TExerciseScreenPanel::FretboardLowestPitch() const { return GuitarBoard.Lowest; }

void TExerciseScreenPanel::KeepPianoRangeAround(int High, int Low) {
  if (High > 0 && Low > 0) FitInstrumentRanges(High, Low);
}

// The clap exercise counts only while it is still attached to a screen.
bool TExerciseScreenPanel::ClapShown() const { return ClapTarget_ && ClapTarget_->Screen() != nullptr; }

IRhythmStaffTarget* TExerciseScreenPanel::RhythmShown() const {
  TExerciseBaseClass* ex = Exercise();
  // The rhythm target counts only while it is the attached exercise itself.
  return RhythmTarget_ && ex && dynamic_cast<IRhythmStaffTarget*>(ex) == RhythmTarget_ ? RhythmTarget_ : nullptr;
}

// A rhythm is painted over the staff paper: no picture of an earlier
// exercise may stay below it.
void TExerciseScreenPanel::HookRhythmStaff(IRhythmStaffTarget* Target) {
  // Both staffs lose their picture and get a painter that draws the rhythm only while RhythmShown
  // holds; the clap hook is dropped.
  RhythmTarget_ = Target;
  ClapTarget_ = nullptr;
  for (int which : {1, 2}) {
    TPaintBox* box = which == 1 ? PaintBox_Staff : PaintBox_Staff2;
    box->SetPicture(QImage());
    box->OnPaint = [this, which](TPaintBox&, QPainter& c) {
      if (IRhythmStaffTarget* r = RhythmShown()) r->PaintRhythmStaff(which, c);
    };
  }
}

void TExerciseScreenPanel::HookClapArea(tClapExercise* Exercise) {
  // Only the first staff is hooked; the rhythm hook is dropped.
  ClapTarget_ = Exercise;
  RhythmTarget_ = nullptr;
  PaintBox_Staff->SetPicture(QImage());
  PaintBox_Staff->OnPaint = [this](TPaintBox&, QPainter& c) {
    if (ClapShown()) ClapTarget_->PaintStaff(c);
  };
}

void TExerciseScreenPanel::SetClapPadActive(bool Active) { ClapPad->SetActive(Active); }

void TExerciseScreenPanel::RepaintStaff(int Which) {
  if (Which == 1) PaintBox_Staff->update();
  if (Which == 2) PaintBox_Staff2->update();
}

void TExerciseScreenPanel::SetBarLights(const std::vector<std::string>& Captions, int Lit,
                                        const QImage& TimeSignature) {
  BarTimeSignature = TimeSignature;
  // At most 64 captions are kept, so at most 64 cells are drawn.
  BarCaptions.assign(Captions.begin(), Captions.begin() + std::ptrdiff_t(std::min<size_t>(Captions.size(), 64)));
  BarLit = Lit;
  PaintBox_Bars->update();
}

void TExerciseScreenPanel::SetBarDisplayVisible(bool Visible) { PaintBox_Bars->setVisible(Visible); }

void TExerciseScreenPanel::FocusClapPad() {
  if (ClapPadCanFocus()) ClapPad->setFocus(Qt::OtherFocusReason);
}

bool TExerciseScreenPanel::ClapPadHasFocus() const { return ClapPad->hasFocus(); }

void TExerciseScreenPanel::ProcessMessages() { QCoreApplication::processEvents(); }

void TExerciseScreenPanel::SetABButtons(const std::string& CaptionA, const std::string& CaptionB, int PointSize) {
  ButtonA->setText(QString::fromStdString(CaptionA));
  ButtonB->setText(QString::fromStdString(CaptionB));
  ABPointSize_ = PointSize;
  FitABCaptions();
}

// Each caption starts from the exercise's size, held to 6..72 points.
void TExerciseScreenPanel::FitABCaptions() {
  for (QPushButton* b : {ButtonA, ButtonB}) {
    QFont f = b->font();
    f.setPointSize(std::clamp(ABPointSize_, 6, 72));
    // A long name (after the answer) gets smaller until it fits the button,
    // a large letter until it fits a lower button.
    const QString shown = b->text().remove(QLatin1Char('&'));
    while (f.pointSize() > 6 && (QFontMetrics(f).horizontalAdvance(shown) > b->width() - 12 ||
                                 QFontMetrics(f).height() > b->height() - 8))
      f.setPointSize(f.pointSize() - 1);
    b->setFont(f);
  }
}

void TExerciseScreenPanel::SetABFrame(bool IsA, tFrameState State) {
  TScreenShape* s = IsA ? ShapeA : ShapeB;
  // States other than correct, wrong and play keep the last fill colour.
  s->Tag = State;  // the button flash blinks A's frame when it marks A right, else B's
  switch (State) {
    case fsCorrect: s->FillBgr = 0x7CD37C; break;
    case fsWrong: s->FillBgr = 0x8585D6; break;
    case fsPlay: s->FillBgr = 0x8AF4F4; break;
    default: break;
  }
  const bool buttonsShown = !ButtonA->isHidden();
  // The frame shows only with the A and B buttons and a state other than fsHide.
  s->setVisible(State != fsHide && buttonsShown);
  s->update();
}
void TExerciseScreenPanel::StopClapAnimationTimer() { Host_->StopClapAnimationTimer(); }

// ---------------------------------------------------------------------------
// Focus

bool TExerciseScreenPanel::ControlButtonCanFocus(int Index) const {
  if (Index < 0 || Index > 4) return false;
  const TExerciseControlButton* b = ControlButtons[size_t(Index)];
  // Visible to the panel counts, not on screen, so this holds even while the panel itself is
  // hidden.
  return b->isVisibleTo(this) && b->isEnabled();
}

bool TExerciseScreenPanel::AnswerButtonCanFocus(int Number) const {
  if (Number < 1 || Number > AnswerButtonCount()) return false;
  const tMyButton* b = AnswerButtons[size_t(Number)];
  return b->isVisibleTo(this) && b->isEnabled();
}

bool TExerciseScreenPanel::ClapPadCanFocus() const { return ClapPad->isVisibleTo(this) && ClapPad->isEnabled(); }

void TExerciseScreenPanel::ApplyFocus(const tFocusTarget& Target) {
  switch (Target.Kind) {
    // The control button is focused without checking that it can take the focus.
    case tFocusTargetKind::ControlButton: FocusControlButton(Target.Index); break;
    case tFocusTargetKind::AnswerButton:
      // An answer button is focused only where it can take the focus.
      if (AnswerButtonCanFocus(Target.Index)) AnswerButtons[size_t(Target.Index)]->setFocus(Qt::TabFocusReason);
      break;
    // The clap pad is focused without a check.
    case tFocusTargetKind::ClapPad: ClapPad->setFocus(Qt::TabFocusReason); break;
    default: break;
  }
}
