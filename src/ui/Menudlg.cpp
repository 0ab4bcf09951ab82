// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Menudlg.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/AUUtils.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelWindows.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "ui/AMCbRb.h"
#include "ui/Cursors.h"
#include "ui/HmtMainCommon.h"
#include "ui/SkinFallback.h"

// Global pointer to the dialog; the destructor resets it to nullptr only while it still points at
// the dialog being destroyed, so a newer dialog stored here outlives an older one's destruction.
TMenuDialog* MenuDialog = nullptr;
// Slot 0 is the board's heading line and slots 1 to 10 its paragraphs. BuildInfoBoardText
// overwrites a slot only with a non-empty language text, so a missing text keeps what the slot
// held before, and an empty slot adds no paragraph.
std::array<QString, 11> InfoBoardTexts;

namespace {

// The picture of the custom training modes: the exercise set-up's picture of
// the common module's tool pictures (a stand-in before the module exists).
QImage CustomModePicture() {
  // The common module's 24x24 list is used only when the module exists and the set-up action's
  // picture index falls inside the list. A negative or too large index, or no module, gives the
  // skin fallback's item 18 at 24x24.
  if (tHmtMainCommon* common = HmtMainCommon()) {
    const int index = ActionImageIndex("Action_ExSetup");
    if (index >= 0 && index < common->ImageList24x24().Count()) return common->ImageList24x24().Item(index);
  }
  return SkinFallback::ListItem("ImageList24x24", 18, QSize(24, 24));
}

// The hovered exercise's picture on the information board: the skin's, else
// the picture of the exercise's button, drawn at the board's size.
QImage ExerciseBoardPicture(int exercise) {
  // Skin list items count from 0 and exercises from 1, so exercise 1 is item 0. Without that skin
  // list, ExercisePicture draws the button's picture at 48 pixels.
  if (Pictures::Exists(QStringLiteral("MenudlgPngImages")))
    return SkinFallback::ListItem("MenudlgPngImages", exercise - 1, QSize(48, 48));
  return ExercisePicture(exercise, 48);
}

// Help context shared by the dialog, the "what exercise" link and the help call that the link
// makes.
constexpr int kHelpContext = 10019;

// Exercise buttons in their stored order (object name number, exercise).
constexpr std::pair<int, int> kExerciseButtonOrder[12] = {{5, 3},  {6, 9},  {7, 6},   {8, 4},   {9, 2},  {10, 1},
                                                           {11, 5}, {12, 8}, {13, 10}, {14, 7}, {3, 11}, {4, 12}};

QString Text(int number) { return LanguageText(number); }

// The caption of the exercise's action, else its name from the language texts.
QString ExerciseName(const IKernelControls* controls, int n) {
  // Exercise numbers run from 1 to 12; anything else gets an empty name. The action's caption is
  // used when the controls exist and give a non-empty one, with its '&' mnemonic markers removed
  // so they are not drawn on the board.
  if (n < 1 || n > 12) return {};
  if (controls) {
    const std::string caption = controls->Caption(kExerciseActionIds[n]);
    if (!caption.empty()) return QString::fromStdString(caption).remove(QLatin1Char('&'));
  }
  return Text(ExTraits(n).NameText);
}

// Only the last path component, e.g. "/a/b/set.xyz" gives "set.xyz"; used for the last set-up's
// caption.
QString FileNameOnly(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

}  // namespace

TMenuDialog::TMenuDialog(QWidget* parent) : QWidget(parent) {
  setObjectName("MenuDialog");
  // Starting size only: the box plus 20 pixels on each side. FormResize lays out again whenever
  // Panel1 is resized.
  resize(kBoxWidth + 40, kBoxHeight + 40);
  setProperty("HelpContext", kHelpContext);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAutoFillBackground(true);
  // Panel1 starts over the whole dialog.
  Panel1->setGeometry(rect());
  Panel1->installEventFilter(this);  // its resizes lay the box out again

  // Every painted part is a TPaintBox marked as painting itself opaquely, so Qt skips painting
  // what lies beneath it; the two shadows turn the mark off again so what lies under them shows
  // through their transparent parts.
  auto paintBox = [this](const char* name, QWidget* parent) {
    auto* box = new TPaintBox(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    return box;
  };
  PaintBox_Backgroundbox = paintBox("PaintBox_Backgroundbox", Panel1);
  // Full size at first; FormResize shortens it on a low panel. DrawLowered derives the give from
  // this height, so the box's height is the one record of how far the layout was lowered.
  PaintBox_Backgroundbox->resize(kBoxWidth, kBoxHeight);
  // Never less than the box with its shadows, with the board as low as it
  // goes: on a still lower screen the main window's client area scrolls
  // rather than cutting off Begin.
  Panel1->setMinimumSize(kBoxWidth + 8, kBoxHeight + 8 - kBoardGive);
  // Mouse tracking delivers moves without a pressed button, so passing over the box hands the
  // board item 0.
  PaintBox_Backgroundbox->setMouseTracking(true);
  PaintBox_Backgroundbox->OnPaint = [this](TPaintBox&, QPainter& c) { PaintBox_BackgroundboxPaint(c); };
  PaintBox_Backgroundbox->OnMouseMove = [this](TPaintBox&, QMouseEvent&) { SpeedButton5MouseMove(0); };

  PaintBox_RigthShaddow = paintBox("PaintBox_RigthShaddow", Panel1);
  PaintBox_RigthShaddow->setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Eight pixels wide and as tall as the box plus the bottom shadow; drawn through DrawLowered, so
  // it loses the same band of rows as the box.
  PaintBox_RigthShaddow->resize(8, kBoxHeight + 8);
  PaintBox_RigthShaddow->OnPaint = [this](TPaintBox&, QPainter& c) {
    DrawLowered(c, SkinFallback::Get("WelcomeWindow_RigthShaddow", QSize(8, kBoxHeight + 8)));
  };
  PaintBox_BottomShaddow = paintBox("PaintBox_BottomShaddow", Panel1);
  PaintBox_BottomShaddow->setAttribute(Qt::WA_OpaquePaintEvent, false);
  PaintBox_BottomShaddow->resize(kBoxWidth, 8);
  // The bottom shadow's picture is scaled to the shadow's own size; FormResize moves it up with
  // the give rather than cutting it.
  PaintBox_BottomShaddow->OnPaint = [](TPaintBox& b, QPainter& c) {
    c.drawImage(0, 0, SkinFallback::Get("WelcomeWindow_BottomShaddow", b.size()));
  };

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, Panel1);
    l->setObjectName(name);
    return l;
  };
  Label_TrainingMode = label("Label_TrainingMode", "Training mode");
  Label_ExerciseArea = label("Label_ExerciseArea", "Exercise area");
  // Headings in 14 point bold, each resized to fit its text; ApplyFont and BuildInfoBoardText
  // repeat the fitting when the font or the texts change.
  for (QLabel* l : {Label_TrainingMode, Label_ExerciseArea}) {
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(true);
    l->setFont(f);
    l->adjustSize();
  }

  // Training modes.
  AMCbRbHost1 = new TAMCbRbHost(this);
  // One host draws the glyphs of all five radio buttons: a strip of seven 16-pixel-wide glyphs, 26
  // high, with a 6-pixel margin and its own colour for the active font.
  AMCbRbHost1->setObjectName("AMCbRbHost1");
  AMCbRbHost1->SetNumGlyphs(7);
  AMCbRbHost1->SetGlyph(SkinFallback::Get("AMCbRbRadioGlyphs", QSize(7 * 16, 26)));
  AMCbRbHost1->SetMargin(6);
  AMCbRbHost1->FontActive().SetColor(0x993300);
  Panel_TrainingMode = new QWidget(Panel1);
  Panel_TrainingMode->setObjectName("Panel_TrainingMode");
  Panel_TrainingMode->resize(330, 180);
  // The order of these names is the training-mode order: button i carries tag 100 + i, sits in row
  // i, is TrainingModeButtons[i], and TrainingMode holds this index.
  const char* radioNames[5] = {"RadioButton_StandardTutor", "RadioButton_JazzTutor", "RadioButton_OtherTutor",
                               "RadioButton_CustomExSetup", "RadioButton_LoadExSetup"};
  for (int i = 0; i < 5; ++i) {
    auto* rb = new TAMRadioButton(Panel_TrainingMode);
    rb->setObjectName(radioNames[i]);
    rb->setProperty("Tag", 100 + i);
    rb->SetHost(AMCbRbHost1);
    // Rows are 34 pixels apart from y 8, e.g. row 2 (other tutor) at y 76, where SpeedButton1 sits
    // beside it.
    rb->setGeometry(0, 8 + i * 34, 290, 26);
    rb->SetColor(0xF9F6F4);
    rb->setMouseTracking(true);
    // The event filter turns hover and focus on a radio button into a board description through
    // its Tag, 100 to 104.
    rb->installEventFilter(this);
    const int tag = 100 + i;
    // All five share one click handler that tells them apart by the tag, 100 for the standard
    // tutor up to 104 for the last set-up.
    rb->OnClick = [this, tag] { RadioButton_StandardTutorClick(tag); };
    TrainingModeButtons[size_t(i)] = rb;
  }
  // Named aliases of the array entries, used where one particular mode is meant.
  RadioButton_StandardTutor = TrainingModeButtons[0];
  RadioButton_JazzTutor = TrainingModeButtons[1];
  RadioButton_OtherTutor = TrainingModeButtons[2];
  RadioButton_CustomExSetup = TrainingModeButtons[3];
  RadioButton_LoadExSetup = TrainingModeButtons[4];
  // Starting captions; RefreshTrainingModes and BuildInfoBoardText replace them with tutor titles
  // and language texts.
  RadioButton_StandardTutor->SetCaption("Classical tutor");
  RadioButton_JazzTutor->SetCaption("Jazz tutor");
  RadioButton_OtherTutor->SetCaption("Other tutor");
  RadioButton_CustomExSetup->SetCaption("Customized");
  RadioButton_LoadExSetup->SetCaption("Last set-up");

  // Small flat buttons that never take the focus; the exercise buttons below turn focus back on.
  auto speed = [this](const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  SpeedButton1 = speed("SpeedButton1", Panel_TrainingMode);
  // Just right of the 290-pixel-wide radio buttons, on the other tutor's row (row 2); SpeedButton2
  // goes on the last set-up's row (row 4).
  SpeedButton1->setGeometry(294, 8 + 2 * 34, 26, 26);
  SpeedButton1->setText(QStringLiteral("\u2026"));
  // Both small buttons run their command through Execute, which does nothing while Controls is
  // unset.
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Execute(tControlId::Action_Tutor_Open); });
  SpeedButton2 = speed("SpeedButton2", Panel_TrainingMode);
  SpeedButton2->setGeometry(294, 8 + 4 * 34, 26, 26);
  SpeedButton2->setText(QStringLiteral("\u2026"));
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { Execute(tControlId::Action_LoadExSetup); });

  // Exercise area: twelve buttons, four columns of three.
  Panel_ExerciseArea = new QWidget(Panel1);
  Panel_ExerciseArea->setObjectName("Panel_ExerciseArea");
  // Each button takes a 58-pixel cell: 54 pixels of button and a 4-pixel gap.
  Panel_ExerciseArea->resize(4 * 58, 3 * 58);
  // Slot i of the stored order goes to column i % 4 and row i / 4; e.g. i = 4, the pair {9, 2},
  // makes "SpeedButton9" for exercise 2 at (0, 58). Object name numbers and exercises differ, so
  // the code here finds a button by its Tag or by ExerciseButtons[exercise].
  for (int i = 0; i < 12; ++i) {
    const auto [number, exercise] = kExerciseButtonOrder[i];
    const std::string name = "SpeedButton" + std::to_string(number);
    QToolButton* b = speed(name.c_str(), Panel_ExerciseArea);
    b->setProperty("Tag", exercise);
    b->setProperty("GroupIndex", 3);
    // Checkable, but Qt keeps no exclusive group here: PressExercise unchecks the others.
    b->setCheckable(true);
    b->setAutoRaise(false);
    // Reached with Tab; the arrows move through the grid, Space presses.
    b->setFocusPolicy(Qt::StrongFocus);
    // ExerciseGridKey reads each button's grid place back from this position, as x / 58 and y /
    // 58.
    b->setGeometry((i % 4) * 58, (i / 4) * 58, 54, 54);
    // The chosen exercise stands out from the other eleven; the one with the
    // keyboard focus has a dotted frame.
    b->setStyleSheet(
        "QToolButton { background: #f4f6f9; border: 1px solid #b4c0cc; border-radius: 4px; }"
        "QToolButton:hover { border-color: #7f9cc0; }"
        "QToolButton:checked { background: #cfdff2; border: 2px solid #3d6fb0; }"
        "QToolButton:focus { outline: none; border: 2px dotted #1d3f78; }");
    b->setIconSize(QSize(40, 40));
    // The same skin list as the board's picture, item exercise - 1, at 40 pixels.
    b->setIcon(QPixmap::fromImage(SkinFallback::ListItem("MenudlgPngImages", exercise - 1, QSize(40, 40))));
    b->setMouseTracking(true);
    b->installEventFilter(this);
    connect(b, &QToolButton::clicked, this, [this, b] { Speed1Click(b); });
    // Indexed by exercise number, so slot 0 gets no button and the loops here run from 1 to 12.
    ExerciseButtons[size_t(exercise)] = b;
  }

  PaintBox_InfoBoard = paintBox("PaintBox_InfoBoard", Panel1);
  PaintBox_InfoBoard->resize(kBoardWidth, kBoardHeight);
  PaintBox_InfoBoard->setMouseTracking(true);
  PaintBox_InfoBoard->OnPaint = [this](TPaintBox&, QPainter& c) { PaintBox_InfoBoardPaint(c); };
  // Over the board, item 0 either restores the welcome scroll or keeps the clicked or chosen
  // exercise, as SpeedButton5MouseMove decides.
  PaintBox_InfoBoard->OnMouseMove = [this](TPaintBox&, QMouseEvent&) { SpeedButton5MouseMove(0); };

  // Hidden until the welcome text has reached its stop line with nothing described; the board's
  // paint shows it then. A click opens help at kHelpContext through the event filter.
  Label_WhatExerciseToChoose = label("Label_WhatExerciseToChoose", "What exercise should I choose?");
  Label_WhatExerciseToChoose->setProperty("HelpContext", kHelpContext);
  Label_WhatExerciseToChoose->setCursor(Qt::PointingHandCursor);
  Label_WhatExerciseToChoose->setStyleSheet("color: #000080; text-decoration: underline;");
  Label_WhatExerciseToChoose->adjustSize();
  Label_WhatExerciseToChoose->hide();
  Label_WhatExerciseToChoose->installEventFilter(this);

  LabelProductSuite = label("LabelProductSuite", "Editions");
  LabelProductSuite->setCursor(Qt::PointingHandCursor);
  LabelProductSuite->installEventFilter(this);
  // Sets the label's resting style (bold, no underline); entering it switches to the underlined
  // style.
  LabelProductSuiteMouseLeave();
  LabelProductSuite->hide();  // a link kept for the editions window, not shown

  // Begin is the default button but stays disabled until an exercise button is pressed;
  // Speed1Click keeps it in step.
  Button_Begin = new QPushButton("Begin", Panel1);
  Button_Begin->setObjectName("Button_Begin");
  Button_Begin->resize(100, 26);
  Button_Begin->setDefault(true);
  Button_Begin->setEnabled(false);
  // Begin shows the keyboard focus the way the exercise buttons do, also
  // when it got the focus by a click or at the start.
  Button_Begin->setStyleSheet(
      "QPushButton { background: #f4f6f9; border: 1px solid #7f9cc0; border-radius: 4px; padding: 2px 12px; }"
      "QPushButton:hover { background: #e6eef8; }"
      "QPushButton:pressed { background: #cfdff2; }"
      "QPushButton:disabled { color: #a0a8b0; border-color: #c8d0d8; }"
      "QPushButton:focus { outline: none; border: 2px dotted #1d3f78; }");
  connect(Button_Begin, &QPushButton::clicked, this, [this] { Button_BeginClick(); });

  // Each 100 ms tick moves the scrolling board text up one pixel.
  Timer_PageScroller = new QTimer(this);
  Timer_PageScroller->setObjectName("Timer_PageScroller");
  Timer_PageScroller->setInterval(100);
  connect(Timer_PageScroller, &QTimer::timeout, this, [this] { Timer_PageScrollerTimer(); });

  // FormCreate.
  boardFont_ = font();
  boardFont_.setPixelSize(12);
  InfoBoardBitmap = QImage(kBoardWidth, kBoardHeight, QImage::Format_ARGB32_Premultiplied);
  InfoTopLine = 0;
  HoverItem = 0;
  InfoLineHeight = 10;
  InfoStopLine = 0;
  // The text starts two thirds of the way down the board and moves up from there; e.g. a 150-pixel
  // board starts it at y 100, so the first line needs 100 ticks, 10 seconds, to reach the top
  // edge.
  InfoScrollY = kBoardHeight * 2 / 3;
  RadioButton_StandardTutor->SetChecked(true);
  // Lays out once for the starting size; later layouts come from Panel1's resize events.
  FormResize();
}

TMenuDialog::~TMenuDialog() {
  if (MenuDialog == this) MenuDialog = nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void TMenuDialog::FormResize() {
  // A window too low for the whole box takes the difference off the board.
  const int give = std::clamp(kBoxHeight + 8 - Panel1->height(), 0, kBoardGive);
  // Give is how far the panel falls short of the box plus its 8-pixel shadow, capped at
  // kBoardGive; e.g. a panel 10 pixels too low gives 10 when the cap allows, so the box, right
  // shadow and board each lose 10 rows while everything below the board moves up 10.
  PaintBox_Backgroundbox->resize(kBoxWidth, kBoxHeight - give);
  PaintBox_RigthShaddow->resize(8, kBoxHeight + 8 - give);
  PaintBox_InfoBoard->resize(kBoardWidth, kBoardHeight - give);
  // Centred across; down the panel, centred but pushed up so 8 pixels stay below for the bottom
  // shadow. E.g. a panel exactly box + 8 tall centres at 4, but the limit (panel − box − 8) is 0,
  // so the box sits at the top; std::max keeps the limit from going negative.
  const int bx = (Panel1->width() - PaintBox_Backgroundbox->width()) / 2;
  const int boxHeight = PaintBox_Backgroundbox->height();
  const int by = std::clamp((Panel1->height() - boxHeight) / 2, 0, std::max(0, Panel1->height() - boxHeight - 8));
  PaintBox_Backgroundbox->move(bx, by);
  // Fixed offsets inside the box's picture; those below the board subtract give so they follow the
  // board up.
  PaintBox_RigthShaddow->move(bx + 674, by);
  PaintBox_BottomShaddow->move(bx, by + 476 - give);
  Panel_TrainingMode->move(bx + 45, by + 51);
  Label_TrainingMode->move(bx + 47, by + 27);
  Panel_ExerciseArea->move(bx + 405, by + 54);
  Label_ExerciseArea->move(bx + 409, by + 27);
  PaintBox_InfoBoard->move(bx + 34, by + 250);
  Label_WhatExerciseToChoose->move(bx + 54, by + 403 - give);
  Button_Begin->move(bx + 547, by + 443 - give);
  LabelProductSuite->move(bx + 31, by + 446 - give);
}

// Cuts a band of give rows out of the picture at kBoxGiveRow instead of scaling it: rows above
// kBoxGiveRow are drawn as they are and the rows after the band straight below them. E.g. with
// give 10, picture rows kBoxGiveRow + 10 onwards land at kBoxGiveRow. With no give the picture is
// drawn whole; a picture ending inside the band keeps only its top part.
void TMenuDialog::DrawLowered(QPainter& canvas, const QImage& picture) const {
  // The rows below kBoxGiveRow move up by what the box gave.
  const int give = kBoxHeight - PaintBox_Backgroundbox->height();
  const int top = std::min(kBoxGiveRow, picture.height());
  canvas.drawImage(QPoint(0, 0), picture, QRect(0, 0, picture.width(), top));
  if (picture.height() > top + give)
    canvas.drawImage(QPoint(0, top), picture, QRect(0, top + give, picture.width(), picture.height() - top - give));
}

// Takes only the family from the given font (the headings also 14 point bold), so the sizes set
// here and the board's 12 pixels survive a font change; the labels are refitted and the heading
// widths measured again for the painted frames.
void TMenuDialog::ApplyFont(const QFont& font) {
  QFont heading = font;
  heading.setPointSize(14);
  heading.setBold(true);
  Label_TrainingMode->setFont(heading);
  Label_ExerciseArea->setFont(Label_TrainingMode->font());
  QFont link = Label_WhatExerciseToChoose->font();
  link.setFamily(font.family());
  Label_WhatExerciseToChoose->setFont(link);
  boardFont_.setFamily(font.family());
  Label_TrainingMode->adjustSize();
  Label_ExerciseArea->adjustSize();
  Label_WhatExerciseToChoose->adjustSize();
  UpdateHeadingWidths();
}

void TMenuDialog::UpdateHeadingWidths() {
  // Widths of the heading texts in their fonts; PaintBox_BackgroundboxPaint draws a frame behind a
  // heading wider than 130 pixels.
  TrainingModeHeadingWidth = QFontMetrics(Label_TrainingMode->font()).horizontalAdvance(Label_TrainingMode->text());
  ExerciseAreaHeadingWidth = QFontMetrics(Label_ExerciseArea->font()).horizontalAdvance(Label_ExerciseArea->text());
}

// ---------------------------------------------------------------------------
// Info board text

QFont TMenuDialog::BoardFont(bool bold) const {
  // Every board text uses this font; bold marks the first two scroll lines and the described
  // item's name.
  QFont f = boardFont_;
  f.setBold(bold);
  return f;
}

// Greedy word wrap to the board width less 20 pixels on each side, measured in the plain board
// font. A word always goes on an empty line, even when wider than the room; runs of spaces act as
// one. The last line is always appended, so each call adds at least one line and empty text adds
// an empty line; with clearFirst false the lines are appended to what the list holds.
void TMenuDialog::WrapTextToLines(const QString& text, QStringList& lines, bool clearFirst) const {
  if (clearFirst) lines.clear();
  const QFontMetrics fm(BoardFont(false));
  const int room = kBoardWidth - 40;
  QString line;
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& word : words) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (line.isEmpty() || fm.horizontalAdvance(candidate) <= room) {
      line = candidate;
    } else {
      lines.append(line);
      line = word;
    }
  }
  lines.append(line);
}

// Language texts 5210 to 5220 fill the board slots, captions and hints follow, and the scroll
// lines are then rebuilt from scratch.
void TMenuDialog::BuildInfoBoardText() {
  for (int i = 0; i <= 10; ++i) {
    const QString t = Text(5210 + i);
    if (!t.isEmpty()) InfoBoardTexts[size_t(i)] = t;
  }
  auto caption = [](QLabel* l, int number) {
    const QString t = Text(number);
    if (!t.isEmpty()) l->setText(t);
    l->adjustSize();
  };
  caption(Label_TrainingMode, 5252);
  caption(Label_ExerciseArea, 5254);
  caption(Label_WhatExerciseToChoose, 5268);
  if (!Text(5256).isEmpty()) Button_Begin->setText(Text(5256));
  // The small buttons beside the tutor and set-up modes open a file.
  auto hint = [](QToolButton* b, int number, const char* english) {
    // The English text is used when the language text is empty; '&' is removed because a tooltip
    // shows no mnemonic.
    QString t = Text(number).isEmpty() ? QString::fromUtf8(english) : Text(number);
    b->setToolTip(t.remove('&'));
  };
  hint(SpeedButton1, 4374, "Open tutor...");
  hint(SpeedButton2, 10, "Open exercise set-up...");
  if (!Text(5264).isEmpty()) RadioButton_CustomExSetup->SetCaption(Text(5264));
  // One common tooltip at first; EnableExercisesForMode sets each button's tooltip again from its
  // state.
  for (int n = 1; n <= 12; ++n)
    if (ExerciseButtons[size_t(n)]) ExerciseButtons[size_t(n)]->setToolTip(Text(5277));
  UpdateHeadingWidths();

  InfoLines.clear();
  InfoStopLine = 0;
  InfoLines.append(InfoBoardTexts[0]);
  for (int i = 1; i <= 10; ++i) {
    const QString& entry = InfoBoardTexts[size_t(i)];
    if (entry.isEmpty()) continue;
    if (i == 8) InfoStopLine = int(InfoLines.size());
    InfoLines.append(QString());
    for (const QString& piece : entry.split(QStringLiteral("<br>"))) WrapTextToLines(piece, InfoLines, false);
  }
}

void TMenuDialog::ShowAtStart() {
  auto height = [this](int line) {
    if (line >= InfoLines.size()) return 0;
    return QFontMetrics(BoardFont(line <= 1)).boundingRect(InfoLines[line] + QStringLiteral("XygHq")).height();
  };
  InfoLineHeight = std::max({height(3), height(2), 1});
  // A fresh showing forgets the exercise clicked last, so the welcome text returns while the mouse
  // is away from the buttons; PageScrollerTag lets SelectTrainingMode restart the scroll from now
  // on.
  ClickedExercise_ = 0;
  PageScrollerTag = 1;
  Timer_PageScroller->start();
  // Without a slot 8, or with a stop line past the end, the scroll halts at the last empty line;
  // with no empty line at all it is -1, which the first tick already meets, stopping the timer.
  if (InfoStopLine == 0 || InfoStopLine > InfoLines.size() - 1) {
    InfoStopLine = -1;
    for (int i = int(InfoLines.size()) - 1; i >= 0; --i)
      if (InfoLines[i].isEmpty()) {
        InfoStopLine = i;
        break;
      }
  }
  // The intro sound is "intro.wav" in the media folder, a '/' added when the folder path lacks
  // one; it plays only when Exists finds the file.
  if (ProgramSettingsRec.IntroMusic) {
    std::string folder = MediaFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string file = folder + "intro.wav";
    if (Exists(file)) IntroPlayed = PlayOneShotSound(file);
  }
}

void TMenuDialog::StopIntroMusic() { PlayOneShotSound(std::string()); }

// The text layer is drawn from InfoTopLine's row at y InfoScrollY, so moving y down to
// -InfoLineHeight and then taking the next line at y 0 shows the same picture and the text moves
// on smoothly. E.g. 15-pixel lines take 15 ticks, 1.5 seconds, each. The timer stops once the stop
// line is at the top.
void TMenuDialog::Timer_PageScrollerTimer() {
  --InfoScrollY;
  if (-InfoLineHeight >= InfoScrollY) {
    InfoScrollY = 0;
    ++InfoTopLine;
  }
  if (InfoTopLine >= InfoStopLine) Timer_PageScroller->stop();
  PaintBox_InfoBoard->update();
}

// Stops the scroll when the dialog loses activation; a top line past the last line starts over at
// 0.
void TMenuDialog::FormDeactivate() {
  Timer_PageScroller->stop();
  if (InfoTopLine > InfoLines.size() - 1) InfoTopLine = 0;
}

// ---------------------------------------------------------------------------
// Painting

const QImage& TMenuDialog::InfoText() {
  const QString fonts = BoardFont(false).toString() + BoardFont(true).toString();
  const int width = PaintBox_InfoBoard->width();
  if (InfoTextLayer.isNull() || InfoTextLayerLines != InfoLines || InfoTextLayerLineHeight != InfoLineHeight ||
      InfoTextLayerFont != fonts || InfoTextLayer.width() != width) {
    const int lh = std::max(1, InfoLineHeight);
    InfoTextLayer = QImage(std::max(1, width), std::max(1, int(InfoLines.size()) * lh + lh),
                           QImage::Format_ARGB32_Premultiplied);
    InfoTextLayer.fill(Qt::transparent);
    QPainter p(&InfoTextLayer);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    for (int i = 0; i < InfoLines.size(); ++i) {
      p.setFont(BoardFont(i <= 1));
      p.drawText(20, i * InfoLineHeight + QFontMetrics(p.font()).ascent(), InfoLines[i]);
    }
    InfoTextLayerLines = InfoLines;
    InfoTextLayerLineHeight = InfoLineHeight;
    InfoTextLayerFont = fonts;
  }
  return InfoTextLayer;
}

void TMenuDialog::PaintBox_InfoBoardPaint(QPainter& canvas) {
  try {
    // The board is composed off screen, in a bitmap renewed when the board's size changed, and
    // copied to the canvas in one drawImage.
    if (InfoBoardBitmap.size() != PaintBox_InfoBoard->size())
      InfoBoardBitmap = QImage(PaintBox_InfoBoard->size(), QImage::Format_ARGB32_Premultiplied);
    InfoBoardBitmap.fill(Qt::white);
    QPainter p(&InfoBoardBitmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawImage(0, 0, SkinFallback::Get("WelcomeWindow_InfoPaneBackground", InfoBoardBitmap.size()));
    p.setPen(Qt::black);
    const int bottom = InfoBoardBitmap.height();
    // A lowered board writes the description closer under the picture.
    const int linesTop = bottom < kBoardHeight ? 66 : 84;
    // Described items' lines use the plain font's own height, not InfoLineHeight, and stop once
    // one would start below the board.
    auto hoverLines = [&](int y) {
      p.setFont(BoardFont(false));
      const int lh = QFontMetrics(p.font()).height();
      for (const QString& line : HoverLines) {
        if (y > bottom) break;
        p.drawText(20, y + QFontMetrics(p.font()).ascent(), line);
        y += lh;
      }
    };
    if (HoverItem < 1) {
      // The scroll text is drawn only while scrolling or once finished; stopped short of its stop
      // line (before ShowAtStart or after FormDeactivate) the board shows only its background.
      if (InfoTopLine < InfoLines.size() && (Timer_PageScroller->isActive() || InfoTopLine >= InfoStopLine)) {
        // The lines from InfoTopLine on, from InfoScrollY down.
        const int top = std::max(0, InfoTopLine) * InfoLineHeight;
        const QImage& text = InfoText();
        const int h = std::min(bottom - InfoScrollY, text.height() - top);
        if (h > 0) p.drawImage(QPoint(0, InfoScrollY), text, QRect(0, top, text.width(), h));
      }
    } else if (HoverItem <= 12) {
      // Exercises 1 to 12: picture, bold name to its right, then the description; exercise 7's
      // picture sits 4 pixels higher.
      p.drawImage(20, HoverItem == 7 ? 6 : 10, ExerciseBoardPicture(HoverItem));
      p.setFont(BoardFont(true));
      p.drawText(80, 34, ExerciseName(Controls, HoverItem));
      hoverLines(linesTop);
    } else if (HoverItem >= 100 && HoverItem <= 104) {
      if (HoverItem <= 102)
        p.drawImage(20, 12, SkinFallback::Get("Tutorface_smile53x50", QSize(53, 50)));
      else
        p.drawImage(20, 24, CustomModePicture());
      p.setFont(BoardFont(true));
      p.drawText(84, 40, TrainingModeButtons[size_t(HoverItem - 100)]->Caption().remove(QLatin1Char('&')));
      hoverLines(linesTop);
    }
    p.end();
    canvas.drawImage(0, 0, InfoBoardBitmap);
    // The help link appears only while the welcome text has finished scrolling and nothing is
    // described.
    Label_WhatExerciseToChoose->setVisible(InfoTopLine >= InfoStopLine && HoverItem < 1);
  } catch (const std::exception& e) {
    ShowErrorBox("Error drawing hint", e.what());
  }
}

void TMenuDialog::PaintBox_BackgroundboxPaint(QPainter& canvas) {
  const QSize size = PaintBox_Backgroundbox->size();
  // The box picture at full size, with the band of a lowered layout cut out by DrawLowered.
  DrawLowered(canvas, SkinFallback::Get("WelcomeWindow_EmptyInfoPanenoalpha", QSize(kBoxWidth, kBoxHeight)));
  const QImage frame = SkinFallback::Get("WelcomeWindow_TextFrame", QSize(85, 30));
  // A text frame goes behind a heading wider than 130 pixels.
  if (TrainingModeHeadingWidth > 130) canvas.drawImage(std::min(170, size.width() - 85), 23, frame);
  if (ExerciseAreaHeadingWidth > 130) canvas.drawImage(std::min(479, size.width() + 272), 23, frame);
}

// ---------------------------------------------------------------------------
// Hover

bool TMenuDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // Panel1's resizes lay out again; the event still goes on to the panel.
  if (watched == Panel1) {
    if (t == QEvent::Resize) FormResize();
    return false;
  }
  if (watched == LabelProductSuite) {
    if (t == QEvent::Enter) LabelProductSuiteMouseEnter();
    if (t == QEvent::Leave) LabelProductSuiteMouseLeave();
    // The label does what the Help menu's editions item does.
    if (t == QEvent::MouseButtonRelease) Execute(tControlId::Menub_HarmonautProductSuite);
    return false;
  }
  if (watched == Label_WhatExerciseToChoose) {
    if (t == QEvent::MouseButtonRelease) ShowHelpContext(kHelpContext);
    return false;
  }
  // The focus passing on from a resting exercise button is no choice of
  // the user's: the board stays with the resting button.
  const bool passing = t == QEvent::FocusIn && Resting_ && watched != Resting_;
  // Enter, mouse move, hover move and focus describe any watched widget that has a Tag: the
  // training-mode buttons (100–104) and the exercise buttons (1–12).
  if (!passing && (t == QEvent::Enter || t == QEvent::MouseMove || t == QEvent::HoverMove || t == QEvent::FocusIn)) {
    const QVariant tag = watched->property("Tag");
    if (tag.isValid()) SpeedButton5MouseMove(tag.toInt());
  }
  // The mouse leaving a button it described (to Begin, out of the window)
  // gives the board back to what Enter begins.
  if (t == QEvent::Leave && watched->property("Tag").isValid() && watched->property("Tag").toInt() == HoverItem)
    SpeedButton5MouseMove(0);
  // Only exercise buttons take the grid keys: position 0 is the slot without a button and end
  // means not found, both excluded. A handled key returns true, so the button itself does not see
  // it.
  if (t == QEvent::KeyPress) {
    auto* b = qobject_cast<QToolButton*>(watched);
    const int at = b ? int(std::find(ExerciseButtons.begin(), ExerciseButtons.end(), b) - ExerciseButtons.begin()) : 0;
    if (b && at >= 1 && at <= 12) return ExerciseGridKey(b, static_cast<QKeyEvent*>(event)->key());
  }
  return false;
}

bool TMenuDialog::ExerciseGridKey(QToolButton* from, int key) {
  // Grid places of the buttons (four columns of three rows).
  const int here = from->y() / 58 * 4 + from->x() / 58;
  int step = 0;
  switch (key) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -4; break;
    case Qt::Key_Down: step = 4; break;
    case Qt::Key_Space:
      if (from->isEnabled()) from->click();
      return true;
    // Return and Enter first choose the focused exercise unless it is already chosen, then press
    // Begin when it is enabled.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (from->isEnabled() && !from->isChecked()) from->click();
      if (Button_Begin->isEnabled()) Button_Begin->click();
      return true;
    default: return false;
  }
  // Walks on in the step's direction past disabled buttons to the next enabled one; when none is
  // left before the grid's edge the key is still taken and the focus stays.
  for (int place = here + step; place >= 0 && place < 12; place += step) {
    for (QToolButton* b : ExerciseButtons)
      if (b && b->isEnabled() && b->y() / 58 * 4 + b->x() / 58 == place) {
        b->setFocus(Qt::TabFocusReason);
        return true;
      }
  }
  return true;
}

// Item 0 means nothing is described, 1 to 12 an exercise, 100 to 104 a training mode.
void TMenuDialog::SpeedButton5MouseMove(int item) {
  // Away from the buttons (over the board or the box around it) the board
  // goes on describing the exercise clicked last, while it is the chosen one;
  // the welcome text only comes back before any click.
  if (item == 0 && ClickedExercise_ > 0 && ClickedExercise_ == PressedExercise()) item = ClickedExercise_;
  // Once the board has described another exercise, it goes back to the
  // chosen one (the one Enter begins), not to the welcome text.
  if (item == 0 && HoverItem >= 1 && HoverItem <= 12 && PressedExercise() > 0) item = PressedExercise();
  // Only a change repaints; the same item again leaves the board and the scroll as they are.
  if (item == HoverItem) return;
  HoverItem = item;
  // Describing an item pauses the welcome scroll where it is. The text is 5220 + exercise for
  // exercises, 5270 for the three tutors, 5274 for the customised mode and 5275 for the last
  // set-up, wrapped afresh into HoverLines.
  if (item > 0) {
    Timer_PageScroller->stop();
    QString text;
    if (item >= 1 && item <= 12)
      text = Text(5220 + item);
    else if (item <= 102)
      text = Text(5270);
    else if (item == 103)
      text = Text(5274);
    else
      text = Text(5275);
    WrapTextToLines(text, HoverLines, true);
  } else if (InfoTopLine < InfoStopLine) {
    Timer_PageScroller->start();
  }
  PaintBox_InfoBoard->update();
}

void TMenuDialog::LabelProductSuiteMouseEnter() {
  LabelProductSuite->setStyleSheet("color: #0000FF; font-weight: bold; text-decoration: underline;");
}

void TMenuDialog::LabelProductSuiteMouseLeave() {
  LabelProductSuite->setStyleSheet("color: #000080; font-weight: bold;");
}

// ---------------------------------------------------------------------------
// Training modes

bool TMenuDialog::Exists(const std::string& path) const {
  if (path.empty()) return false;
  if (FileExists) return FileExists(path);
  return QFileInfo(QString::fromStdString(path)).isFile();
}

// Runs a command through Controls; with none set nothing happens.
void TMenuDialog::Execute(tControlId id) {
  if (Controls) Controls->Execute(id);
}

// Reads the tutors' headers and the user's last set-up, shows and enables each training mode
// accordingly, picks the mode to start in and presses the last exercise. The radio buttons
// themselves are checked by SelectTrainingMode.
void TMenuDialog::RefreshTrainingModes() {
  for (auto& h : TutorHeaders) h = TStartTutorHeader{};
  tHmtKernel* kernel = Kernel();
  // Without a kernel both rights count as granted.
  const bool tutorRight = !kernel || kernel->RightTutorOpen;
  const bool setupRight = !kernel || kernel->RightSetupFiles;
  // With no user the tutor kind is 0 and there is no custom tutor file.
  const int k = CurrentUser ? CurrentUser->User.Tutor.TutorKind : 0;
  const std::string customFile =
      CurrentUser ? ExpandCommonPath(CurrentUser->User.Tutor.CustomTutorFile.Str()) : std::string();
  const bool customExists = Exists(customFile);
  // Tutor mode is the start only when it is switched on and the user's tutor kind is not negative;
  // kind 2 also needs its custom tutor file.
  const bool startInTutor = ProgramSettingsRec.TutorModeOn && k >= 0 && (k != 2 || customExists);

  // Standard and jazz tutors.
  for (int kind = 0; kind <= 1; ++kind) {
    TAMRadioButton* rb = TrainingModeButtons[size_t(kind)];
    bool found = false;
    // A header is read without the right only for the user's own kind. A failed read or an empty
    // title leaves the mode disabled and captioned with language text 5260 or 5261, else with its
    // old caption.
    if ((tutorRight || k == kind) && ReadTutorHeader) found = ReadTutorHeader(kind, std::string(), TutorHeaders[size_t(kind)]);
    if (!found) TutorHeaders[size_t(kind)] = TStartTutorHeader{};
    found = found && !TutorHeaders[size_t(kind)].Title.empty();
    rb->setEnabled(found);
    const QString fallback = Text(kind == 0 ? 5260 : 5261);
    rb->SetCaption(found ? QString::fromStdString(TutorHeaders[size_t(kind)].Title)
                         : (fallback.isEmpty() ? rb->Caption() : fallback));
  }

  // Other tutor.
  {
    bool shown = false;
    // The other tutor appears only when its file exists and its header has a title, and can be
    // chosen with the right or when it is the user's kind. The caption fills the title into
    // language text 5262 and is fitted to the button width less 20 pixels.
    if (customExists && ReadTutorHeader && ReadTutorHeader(2, customFile, TutorHeaders[2]) && !TutorHeaders[2].Title.empty())
      shown = true;
    else
      TutorHeaders[2] = TStartTutorHeader{};
    RadioButton_OtherTutor->setVisible(shown);
    RadioButton_OtherTutor->setEnabled(shown && (tutorRight || k == 2));
    if (shown) {
      QString format = Text(5262);
      if (format.isEmpty()) format = QStringLiteral("Own tutor: \"%s");
      const QString caption = FormatChecked(format, {QString::fromStdString(TutorHeaders[2].Title)});
      RadioButton_OtherTutor->SetCaption(
          FitTextToWidth(caption, QFontMetrics(RadioButton_OtherTutor->font()), RadioButton_OtherTutor->width() - 20, true));
    }
    // SpeedButton1 opens a tutor file and is shown on the right alone.
    SpeedButton1->setVisible(tutorRight);
  }

  // Load set-up and customised exercise.
  {
    const std::string setupFile = CurrentUser ? CurrentUser->User.LastSetupFile.Str() : std::string();
    const std::string expanded = ExpandCommonPath(setupFile);
    // Autosave files are not offered as a last set-up; the caption shows only the file's name.
    const bool shown = !IsAutosaveFile(setupFile) && Exists(expanded);
    RadioButton_LoadExSetup->setVisible(shown);
    RadioButton_LoadExSetup->setEnabled(shown && setupRight);
    if (shown) {
      QString format = Text(5265);
      if (format.isEmpty()) format = QStringLiteral("Set-up \"%s");
      const QString caption = FormatChecked(format, {FileNameOnly(setupFile)});
      RadioButton_LoadExSetup->SetCaption(
          FitTextToWidth(caption, QFontMetrics(RadioButton_LoadExSetup->font()), RadioButton_LoadExSetup->width() - 20, true));
    }
    RadioButton_CustomExSetup->setEnabled(setupRight);
    // The set-up file button shows only while the last set-up mode is shown and enabled.
    SpeedButton2->setVisible(shown && RadioButton_LoadExSetup->isEnabled());
  }

  // isHidden, not isVisible: it tells an explicitly hidden button even while the dialog itself is
  // not shown.
  auto usable = [](TAMRadioButton* rb) { return rb->isEnabled() && !rb->isHidden(); };
  int mode = tmNone;
  // In tutor mode the user's tutor comes first, then the customised and last set-up modes;
  // otherwise the last set-up comes first when the user last chose a named set-up, else the
  // customised mode. When none of these is usable the first usable button in order wins; with none
  // at all the mode stays tmNone.
  if (startInTutor) {
    if (k >= 0 && k <= 2 && usable(TrainingModeButtons[size_t(k)]))
      mode = k;
    else if (usable(RadioButton_CustomExSetup))
      mode = tmCustomExSetup;
    else if (usable(RadioButton_LoadExSetup))
      mode = tmLoadExSetup;
  } else {
    if (usable(RadioButton_LoadExSetup) && CurrentUser && CurrentUser->User.NamedSetup)
      mode = tmLoadExSetup;
    else if (usable(RadioButton_CustomExSetup))
      mode = tmCustomExSetup;
  }
  if (mode == tmNone)
    for (int i = 0; i < 5; ++i)
      if (usable(TrainingModeButtons[size_t(i)])) {
        mode = i;
        break;
      }
  // TrainingMode holds the radio button index; SelectTrainingMode applies it.
  TrainingMode = mode;

  // The last exercise from the settings is pressed (a value outside 1 to 12 presses none), then
  // Begin is enabled to match.
  PressExercise(ProgramSettingsRec.LastExercise);
  Speed1Click(nullptr);
}

// Restarts a scroll that ShowAtStart began and that has not finished, then applies TrainingMode as
// if its radio button were clicked.
void TMenuDialog::SelectTrainingMode() {
  if (PageScrollerTag && InfoTopLine < InfoStopLine) Timer_PageScroller->start();
  // tmNone or any other value outside 0 to 4 leaves the buttons as they are.
  if (TrainingMode < 0 || TrainingMode > 4) return;
  TAMRadioButton* rb = TrainingModeButtons[size_t(TrainingMode)];
  for (TAMRadioButton* other : TrainingModeButtons) other->SetChecked(other == rb);
  RadioButton_StandardTutorClick(100 + TrainingMode);
  rb->setFocus(Qt::OtherFocusReason);
}

// Tags below 0 disable every exercise. Tutor tags 100 to 102 whose tutor TutorFound accepts switch
// tutor mode on, store the kind and enable that tutor's exercises. Any other tag, a set-up mode or
// a tutor not found, switches tutor mode off, records whether the last named set-up was chosen
// (tag 104) and enables all exercises.
void TMenuDialog::RadioButton_StandardTutorClick(int tag) {
  if (tag < 0) {
    EnableExercisesForMode(-1);
  } else if (tag >= 100 && tag <= 102 && TutorFound(tag - 100)) {
    if (CurrentUser) CurrentUser->User.Tutor.TutorKind = tag - 100;
    ProgramSettingsRec.TutorModeOn = 1;
    TrainingMode = tag - 100;
    EnableExercisesForMode(tag - 100);
  } else {
    if (CurrentUser) CurrentUser->User.NamedSetup = tag == 104 ? 1 : 0;
    ProgramSettingsRec.TutorModeOn = 0;
    // Tags outside 100 to 104 set tmNone.
    TrainingMode = tag >= 100 && tag <= 104 ? tag - 100 : tmNone;
    EnableExercisesForMode(255);
  }
  // Begin follows whatever EnableExercisesForMode left pressed.
  Speed1Click(nullptr);
}

// A mode below 0 turns every exercise off, 3 and above (the set-up modes pass 255) turns all on,
// and 0 to 2 follows that tutor's header.
void TMenuDialog::EnableExercisesForMode(int mode) {
  const QString hint = Text(5277).isEmpty() ? QStringLiteral("Start this exercise") : Text(5277);
  for (int n = 1; n <= 12; ++n) {
    QToolButton* b = ExerciseButtons[size_t(n)];
    bool on;
    if (mode < 0)
      on = false;
    else if (mode >= 3)
      on = true;
    else {
      const auto& first = TutorHeaders[size_t(mode)].FirstLessons;
      // Exercise n is on when FirstLessons[n] exceeds FirstLessons[n - 1]; e.g. {0, 0, 3, …}
      // leaves exercise 1 off (0 − 0) and turns exercise 2 on (3 − 0).
      on = int(first[size_t(n)]) - int(first[size_t(n - 1)]) >= 1;
    }
    b->setEnabled(on);
    // Enabled buttons of a tutor and all buttons of the set-up modes carry no tooltip; disabled
    // ones, and every button when all are off, show the hint.
    b->setToolTip(mode >= 3 ? QString() : (on && mode >= 0 ? QString() : hint));
    if (mode < 0) b->setToolTip(hint);
    // The matching action in Controls is enabled or disabled together with its button.
    if (Controls) Controls->SetEnabled(kExerciseActionIds[n], on);
  }
  // A chosen exercise that was just disabled passes its press to the first enabled exercise, or to
  // none when all are off; the caller updates Begin afterwards.
  const int pressed = PressedExercise();
  if (pressed > 0 && !ExerciseButtons[size_t(pressed)]->isEnabled()) {
    int first = 0;
    for (int n = 1; n <= 12 && !first; ++n)
      if (ExerciseButtons[size_t(n)]->isEnabled()) first = n;
    PressExercise(first);
  }
}

// ---------------------------------------------------------------------------
// Exercise buttons and Begin

int TMenuDialog::PressedExercise() const {
  // The lowest-numbered checked button, or 0 when none is checked.
  for (int n = 1; n <= 12; ++n)
    if (ExerciseButtons[size_t(n)] && ExerciseButtons[size_t(n)]->isChecked()) return n;
  return 0;
}

void TMenuDialog::PressExercise(int n) {
  // Checks button n and unchecks the rest; n outside 1 to 12, e.g. 0, unchecks all.
  for (int i = 1; i <= 12; ++i) ExerciseButtons[size_t(i)]->setChecked(i == n);
}

// A null sender only brings Begin in line with the pressed exercise; a button click also presses
// its exercise and records it as clicked last.
void TMenuDialog::Speed1Click(QToolButton* sender) {
  if (sender) {
    const int n = sender->property("Tag").toInt();
    PressExercise(n);
    ClickedExercise_ = n;
    // The button rests for a moment so that a double click is not taken
    // as two clicks. The focus goes to it as to any clicked button, also
    // when it passed on meanwhile (or came with the window's activation),
    // and the board keeps describing it.
    Resting_ = sender;
    sender->setEnabled(false);
    // The zero-time single shot runs after events already queued, so a double click's second click
    // meets the disabled button; with sender as context the call is dropped if the button is
    // destroyed first.
    QTimer::singleShot(0, sender, [this, sender] {
      sender->setEnabled(true);
      sender->setFocus(Qt::MouseFocusReason);
      Resting_ = nullptr;
    });
  }
  // Begin is enabled exactly while some exercise is pressed.
  Button_Begin->setEnabled(PressedExercise() > 0);
}

void TMenuDialog::Button_BeginClick() {
  const int n = PressedExercise();
  // Nothing begins while no exercise is pressed.
  if (n < 1) return;
  const bool customised = RadioButton_CustomExSetup->Checked();
  // An OnBegin function, when set, takes over entirely and gets the customised flag.
  if (OnBegin) {
    OnBegin(n, customised);
    return;
  }
  if (tHmtKernel* kernel = Kernel()) {
    kernel->SelectExercise(n);
    // The set-up opens only when the kernel really switched to the chosen exercise.
    if (customised && kernel->CurrentExercise() == n) Execute(tControlId::Action_ExSetup);
  }
}
