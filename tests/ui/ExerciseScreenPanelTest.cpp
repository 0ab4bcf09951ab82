// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise screen with real tone exercises attached: visible elements,
// layout, answer buttons and their keyboard movement, instrument input.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "support/TestEnv.h"
#include "exercises/ExTonesIDTestSupport.h"
#include "exercises/ExcChords.h"
#include "exercises/ExcIntervalSam.h"
#include "exercises/ExcMelody.h"
#include "theory/PaintBox.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/SkinPictures.h"

using namespace tonetest;

namespace {

// Services of the exercises, and a panel of the given size.
struct PanelFixture {
  exercisetest::TestKernel Kernel;
  ToneSound Sound;
  exercisetest::TestPictures PictureSource;
  exercisetest::ServiceScope Services{&Kernel, &Sound, &PictureSource};
  SeededRandom Rng{7};
  RandomScope Rs{&Rng};
  tExerciseSetupV5 Setup = DefaultExerciseSetup();
  TToneDataV5 Lib = DefaultItemLibrary();
  TExerciseScreenPanel Panel{nullptr};

  explicit PanelFixture(QSize size = QSize(811, 560)) {
    LoadSkinPictures();
    Panel.resize(size);
  }
  // Gives a tone exercise this fixture's set-up and item library.
  template <class E>
  void UseSources(E& ex) {
    ex.SetupSource = &Setup;
    ex.LibrarySource = &Lib;
  }
  // Attaches Ex as the kernel does and lets the deferred layout run.
  void Attach(TExerciseBaseClass& ex) {
    Kernel.Current = ex.ExNo;
    Kernel.CurrentObject = &ex;
    ex.ExState = esSelectedNotActive;
    ex.AttachScreen(Panel);
    ex.ExState = esActive;
    Panel.show();
    QApplication::processEvents();
    Panel.LayoutAnswerArea();
    Panel.SetControlActionEnabled(0, true);  // as the kernel leaves it after a switch
  }
};

// Chord identification with seven chords on 100-pixel answer buttons and
// nothing else shown, attached as the kernel does.
void AttachChordGrid(PanelFixture& f, tExChordID& ex) {
  f.UseSources(ex);
  SelectItems(f.Setup.Ex1, {1, 2, 3, 4, 5, 6, 7}, {0}, 50, 66, crScaleTones);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  ex.WinState.AnswerButtonWidth = 100;
  ex.WinState.VisibleElements = ElementBit(ewMultChoice);
  f.Attach(ex);
}

void Press(QWidget& w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), b, b, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), w.mapToGlobal(QPointF(at)), b, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &up);
}

void Key(QWidget& w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

bool Visible(const QWidget* w) { return w->isVisibleTo(w->parentWidget()); }

void Shoot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("HARMONAUT_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

}  // namespace

TEST(ExerciseScreen, ControlsCarryTheirNames) {
  PanelFixture f;
  for (const char* name : {"Info_Panel", "Info_PaintBox", "Paintbox_InfoIcon", "Label_Info", "Label_info2",
                           "SpeedButton_tip", "ButtonA", "ButtonB", "ShapeA", "ShapeB", "PaintBox_Bars",
                           "ScrollBox_Staff", "PaintBox_Staff", "PaintBox_StaffLeft", "PaintBox_StaffBottom",
                           "ScrollBox_Staff2", "PaintBox_Staff2", "Panel_ChordQuality", "Label_ChordQuality",
                           "SpeedButton_NoAlteration", "Paintbox_Guitar", "tmpPaintBox_GuitarBottom",
                           "PaintBox_Piano", "tmpPaintBox_PianoTop", "Shape_correct", "Shape_wrong", "ClapPad"})
    EXPECT_NE(f.Panel.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(f.Panel.objectName(), "Panel1");
  EXPECT_EQ(f.Panel.PaintBox_Piano->Tag, 24);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.Panel.ControlButtons[size_t(i)]->geometry(), QRect(i * 158 + 4, 50, 150, 40));
    EXPECT_EQ(f.Panel.ExCtrlActions[size_t(i)]->data().toInt(), i);
  }
}

TEST(ExerciseScreen, AnswerButtonsStopAt120) {
  PanelFixture f;
  int added = 0;
  while (f.Panel.AddAnswerButton()) ++added;
  EXPECT_EQ(added, 120);
  EXPECT_EQ(f.Panel.AnswerButtonCount(), 120);
  EXPECT_FALSE(f.Panel.AddAnswerButton());
  // A layout asking for more shows 120 and creates none beyond.
  f.Panel.ApplyScreenFlags(ElementBit(ewMultChoice), 200);
  int shown = 0;
  for (int i = 1; i <= 120; ++i) shown += Visible(f.Panel.AnswerButtons[size_t(i)]);
  EXPECT_EQ(shown, 120);
}

TEST(ExerciseScreen, ChordIdentificationLaysOutItsButtonGrid) {
  PanelFixture f(QSize(464, 400));
  tExChordID ex;
  AttachChordGrid(f, ex);
  ASSERT_EQ(ex.WinState.AnswerButtonsShown, 7);
  EXPECT_EQ(f.Panel.LastGrid.Cols, 4);
  EXPECT_EQ(f.Panel.LastGrid.Rows, 2);
  EXPECT_EQ(f.Panel.AnswerButtonCount(), 7);
  EXPECT_EQ(f.Panel.AnswerButtons[5]->geometry(), QRect(8, 93 + 10 + 31, 103, 21));
  EXPECT_EQ(f.Panel.LastLayoutBottom(), 93 + 72);
  EXPECT_FALSE(f.Panel.ScreenTooSmall);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_TRUE(Visible(f.Panel.AnswerButtons[size_t(i)])) << i;
    EXPECT_EQ(f.Panel.AnswerButtons[size_t(i)]->text().toStdString(), ex.AnswerButtons[size_t(i)].Caption);
  }
  EXPECT_FALSE(Visible(f.Panel.PaintBox_Piano));
  EXPECT_FALSE(Visible(f.Panel.ScrollBox_Staff));
}

TEST(ExerciseScreen, AnsweringWithAButtonGradesAndFramesIt) {
  PanelFixture f;
  tExChordID ex;
  f.UseSources(ex);
  SelectItems(f.Setup.Ex1, {1, 2, 7}, {0}, 50, 66, crScaleTones);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  f.Attach(ex);
  f.Panel.SetAnswerInputMode(1);  // answer buttons
  ASSERT_EQ(f.Panel.AnswerButtonCount(), 3);
  f.Panel.ExecuteControlAction(0);  // new question through the control action
  ASSERT_GT(ex.ToneCount, 0);
  f.Sound.Drain(ex);
  const int right = ex.ItemRecs[ex.Item].Button;
  ASSERT_GE(right, 1);
  f.Panel.AnswerButtons[size_t(right)]->click();
  EXPECT_TRUE(ex.Answered);
  EXPECT_TRUE(ex.LastCorrect);
  EXPECT_EQ(f.Panel.Paintbox_InfoIcon->Tag, 13);  // the correct icon
  f.Panel.RefreshExerciseView();
  ASSERT_TRUE(ex.WinState.VisibleElements & ElementBit(ewButtonFrameCorrect));
  EXPECT_TRUE(f.Panel.Shape_correct->isVisible());
  EXPECT_FALSE(f.Panel.Shape_wrong->isVisible());
  const QRect b = f.Panel.AnswerButtons[size_t(right)]->geometry();
  EXPECT_EQ(f.Panel.Shape_correct->geometry(), QRect(b.left() - 2, b.top() - 3, b.width() + 6, b.height() + 9));
  Shoot(f.Panel, "chord-identification");
}

// The five control buttons stand 14 pixels apart on a wide window and 6
// apart on a narrow one, also when the window is narrowed with an exercise
// on the screen; where even 6 does not fit, the gaps shrink so that the
// stop button is never cut off.
TEST(ExerciseScreen, ControlButtonGapsFollowTheWindowWidth) {
  PanelFixture f(QSize(960, 560));
  tExChordID ex;
  AttachChordGrid(f, ex);
  auto gaps = [&] {
    std::vector<int> g;
    for (int i = 1; i <= 4; ++i)
      g.push_back(f.Panel.ControlButtons[size_t(i)]->x() - f.Panel.ControlButtons[size_t(i - 1)]->geometry().right() - 1);
    return g;
  };
  EXPECT_EQ(gaps(), std::vector<int>(4, 14));
  f.Panel.resize(811, 560);
  QApplication::processEvents();
  EXPECT_EQ(gaps(), std::vector<int>(4, 6));
  EXPECT_LE(f.Panel.ControlButtons[4]->geometry().right(), 811 - 1);
  // Narrower than five buttons 6 pixels apart: the gaps shrink alike.
  const int widths = [&] { int w = 0; for (auto* b : f.Panel.ControlButtons) w += b->width(); return w; }();
  const int narrow = 4 + widths + 4 * 6 - 8;
  f.Panel.resize(narrow, 560);
  QApplication::processEvents();
  const std::vector<int> squeezed = gaps();
  EXPECT_EQ(squeezed, std::vector<int>(4, squeezed[0]));
  EXPECT_LT(squeezed[0], 6);
  EXPECT_LE(f.Panel.ControlButtons[4]->geometry().right(), narrow - 1);
  EXPECT_EQ(f.Panel.ControlButtons[0]->x(), 4);
  f.Panel.resize(960, 560);
  QApplication::processEvents();
  EXPECT_EQ(gaps(), std::vector<int>(4, 14));
}

TEST(ExerciseScreen, ArrowKeysMoveThroughTheAnswerGrid) {
  PanelFixture f(QSize(464, 400));
  tExChordID ex;
  AttachChordGrid(f, ex);
  f.Panel.activateWindow();
  auto focused = [&] {
    for (int i = 1; i <= f.Panel.AnswerButtonCount(); ++i)
      if (f.Panel.AnswerButtons[size_t(i)]->hasFocus()) return i;
    return 0;
  };
  f.Panel.AnswerButtons[2]->setFocus();
  ASSERT_EQ(focused(), 2);
  Key(*f.Panel.AnswerButtons[2], Qt::Key_Down);
  EXPECT_EQ(focused(), 6);
  Key(*f.Panel.AnswerButtons[6], Qt::Key_Right);
  EXPECT_EQ(focused(), 7);
  Key(*f.Panel.AnswerButtons[7], Qt::Key_Up);
  EXPECT_EQ(focused(), 3);
  Key(*f.Panel.AnswerButtons[3], Qt::Key_Up);  // out of the grid to a control button
  EXPECT_EQ(focused(), 0);
  EXPECT_TRUE(f.Panel.ControlButtons[0]->hasFocus());
  Key(*f.Panel.ControlButtons[0], Qt::Key_Down);  // and back to the button focused last
  EXPECT_EQ(focused(), 3);
}

TEST(ExerciseScreen, ControlButtonsClickOnReturnAndTabIntoTheAnswerGrid) {
  PanelFixture f(QSize(464, 400));
  tExChordID ex;
  AttachChordGrid(f, ex);
  f.Panel.activateWindow();
  TExerciseControlButton& newQuestion = *f.Panel.ControlButtons[0];
  newQuestion.setFocus();
  Key(newQuestion, Qt::Key_Return);
  EXPECT_GT(ex.ToneCount, 0);  // the question is asked
  f.Sound.Drain(ex);
  ex.WinState.FocusedAnswerButton = 3;
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(f.Panel.ControlButtons[0], &tab);  // through event(), as Qt delivers it
  EXPECT_TRUE(f.Panel.AnswerButtons[3]->hasFocus());
}

TEST(ExerciseScreen, MelodicDictationShowsStaffAndPianoAndTakesPianoClicks) {
  PanelFixture f(QSize(811, 600));
  tExMelodicDict ex;
  f.UseSources(ex);
  f.Setup.Ex9.RangeAndRoot = 0x10;
  f.Setup.Ex9.RootsNkeys.LowestTone = 55;
  f.Setup.Ex9.RootsNkeys.HighestTone = 79;
  f.Setup.Ex9.Rhythms = 0;
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  f.Attach(ex);
  f.Panel.SetAnswerInputMode(2 | 8);  // piano and staff
  EXPECT_TRUE(Visible(f.Panel.PaintBox_Piano));
  EXPECT_TRUE(Visible(f.Panel.ScrollBox_Staff));
  EXPECT_FALSE(Visible(f.Panel.Paintbox_Guitar));
  // The staff comes first, the piano below it, both inside the panel.
  EXPECT_LT(f.Panel.ScrollBox_Staff->geometry().bottom(), f.Panel.PaintBox_Piano->y());
  EXPECT_LE(f.Panel.tmpPaintBox_PianoBottom->geometry().bottom(), 600);
  EXPECT_FALSE(f.Panel.ScreenTooSmall);

  f.Panel.ExecuteControlAction(0);
  ASSERT_GT(ex.ToneCount, 0);
  f.Sound.Drain(ex);
  f.Panel.LayoutAnswerArea();
  // Press the piano key of the question's second tone: it becomes an answer tone.
  const int pitch = ex.QuestionTones[1].Note.Tone;
  const int before = ex.AnswerCount;
  bool black = false;
  const int q = pitch - f.Panel.PianoKeyboard.Transposition;
  const int x = f.Panel.PianoKeyboard.KeyMarkX(q, black) + (black ? 5 : 8);
  const int y = black ? f.Panel.PianoKeyboard.BlackMarkBottom - 10 : f.Panel.PianoKeyboard.WhiteMarkBottom - 10;
  Press(*f.Panel.PaintBox_Piano, QPoint(x, y));
  ASSERT_EQ(ex.AnswerCount, before + 1);
  EXPECT_EQ(ex.AnswerTones[size_t(before)].Note.Tone, pitch);
  f.Panel.RefreshExerciseView();
  Shoot(f.Panel, "melodic-dictation");
}

TEST(ExerciseScreen, InfoIconHidesForStatesOutside1To6AndTheTextTakesItsPlace) {
  PanelFixture f;
  f.Panel.SetInfoIcon(iiCorrect);
  f.Panel.PlaceInfoLabel(false);
  EXPECT_TRUE(Visible(f.Panel.Paintbox_InfoIcon));
  EXPECT_EQ(f.Panel.Label_Info->x(), 8 + 46);
  for (int state : {0, 7}) {
    f.Panel.SetInfoIcon(state);
    f.Panel.PlaceInfoLabel(false);
    EXPECT_FALSE(Visible(f.Panel.Paintbox_InfoIcon));
    EXPECT_EQ(f.Panel.Label_Info->x(), 8);
  }
}

TEST(ExerciseScreen, LongInfoTextShrinksDownTo11Points) {
  PanelFixture f(QSize(300, 400));
  f.Panel.SetInfoLabel("short");
  EXPECT_EQ(f.Panel.Label_Info->font().pointSize(), 20);
  f.Panel.SetInfoLabel(std::string(400, 'W'));
  EXPECT_EQ(f.Panel.Label_Info->font().pointSize(), 11);
  f.Panel.SetInfoLabel(std::string(12, 'W'));
  const int size = f.Panel.Label_Info->font().pointSize();
  EXPECT_GT(size, 11);
  EXPECT_LT(size, 20);
}

TEST(ExerciseScreen, IntervalComparisonAnswersWithButtonAAndFramesTheRightOne) {
  PanelFixture f;
  TIntervalSam ex;
  f.UseSources(ex);
  ex.LoadSettings();
  f.Attach(ex);
  EXPECT_TRUE(Visible(f.Panel.ButtonA));
  EXPECT_TRUE(Visible(f.Panel.ButtonB));
  EXPECT_LT(f.Panel.ButtonA->x() + f.Panel.ButtonA->width(), f.Panel.ButtonB->x());  // side by side, centred
  EXPECT_NEAR(f.Panel.ButtonA->x() + (f.Panel.ButtonB->x() + f.Panel.ButtonB->width()), f.Panel.width(), 1);
  f.Panel.ExecuteControlAction(0);
  f.Sound.Drain(ex);
  ASSERT_FALSE(ex.Answered);
  f.Panel.ButtonA->click();
  EXPECT_TRUE(ex.Answered);
  f.Panel.RefreshExerciseView();
  // The right answer's frame shows in the right-answer colour.
  TScreenShape* right = ex.RightAnswer == 1 ? f.Panel.ShapeA : f.Panel.ShapeB;
  EXPECT_TRUE(Visible(right));
  EXPECT_EQ(right->FillBgr, 0x7CD37Cu);
  Shoot(f.Panel, "interval-comparison");
}

namespace {
// A button's label from its picture, row by row inside the bevel: the
// lowest run of dark rows (the key's underline, when it stands apart),
// how many light rows lie above it, and the label's width above them.
struct KeyLine {
  int Rows = 0, DarkPerRow = 0, GapAbove = 0, LetterWidth = 0;
};
KeyLine LowestLine(QWidget& button) {
  const QImage picture = button.grab().toImage();
  const int inset = 6;
  auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 96; };
  auto darkIn = [&](int y) {
    int n = 0;
    for (int x = inset; x < picture.width() - inset; ++x) n += dark(x, y);
    return n;
  };
  KeyLine line;
  int y = picture.height() - inset - 1;
  while (y >= inset && darkIn(y) == 0) --y;
  for (; y >= inset && darkIn(y) > 0; --y, ++line.Rows) line.DarkPerRow = std::max(line.DarkPerRow, darkIn(y));
  for (; y >= inset && darkIn(y) == 0; --y) ++line.GapAbove;
  int left = picture.width(), right = -1;
  for (; y >= inset; --y)
    for (int x = inset; x < picture.width() - inset; ++x)
      if (dark(x, y)) left = std::min(left, x), right = std::max(right, x);
  line.LetterWidth = right - left + 1;
  return line;
}
}  // namespace

// A and B show their keys alike: a line under the letter, apart from it
// (a large bold "A" stands on the font's own underline).
TEST(ExerciseScreen, IntervalComparisonUnderlinesTheKeysOfAAndBAlike) {
  PanelFixture f;
  TIntervalSam ex;
  f.UseSources(ex);
  ex.LoadSettings();
  f.Attach(ex);
  for (QPushButton* b : {f.Panel.ButtonA, f.Panel.ButtonB}) {
    SCOPED_TRACE(b->objectName().toStdString());
    ASSERT_TRUE(b->text().startsWith('&'));
    ASSERT_GE(b->font().pointSize(), 30);
    const KeyLine line = LowestLine(*b);
    EXPECT_LE(line.Rows, 5) << "no line of its own under the letter";
    EXPECT_GE(line.GapAbove, 1);
    EXPECT_GE(line.DarkPerRow * 10, line.LetterWidth * 7) << line.DarkPerRow << " of " << line.LetterWidth;
  }
}

namespace {
struct TipHost : TNullExerciseScreenHost {
  bool Wanted = true;
  std::vector<int> Shown;
  bool ShowTip(int n) override {
    Shown.push_back(n);
    return Wanted;
  }
};
}  // namespace

TEST(ExerciseScreen, ATipNoLongerWantedTakesItsButtonAway) {
  PanelFixture f;
  TipHost host;
  f.Panel.SetHost(&host);
  tExChordID ex;
  f.UseSources(ex);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  ex.WinState.VisibleElements |= ElementBit(ewTipButton);
  f.Attach(ex);
  ASSERT_TRUE(Visible(f.Panel.SpeedButton_tip));
  EXPECT_EQ(f.Panel.SpeedButton_tip->geometry().right(), f.Panel.width() - 7);  // 6 pixels from the edge
  f.Panel.SpeedButton_tip->click();
  EXPECT_EQ(host.Shown, std::vector<int>{6});
  EXPECT_TRUE(Visible(f.Panel.SpeedButton_tip));
  host.Wanted = false;
  f.Panel.SpeedButton_tip->click();
  EXPECT_FALSE(Visible(f.Panel.SpeedButton_tip));
  EXPECT_EQ(ex.WinState.VisibleElements & ElementBit(ewTipButton), 0u);
  f.Panel.SetHost(nullptr);
}

TEST(ExerciseScreen, ChordProgressionsShareTheHeightBetweenFretboardAndPiano) {
  PanelFixture f(QSize(811, 650));
  tExChordProgID ex;
  f.UseSources(ex);
  SelectItems(f.Setup.Ex10, {1, 2, 3}, {0}, 48, 72, crRootOfKey);
  ex.LoadSettings();
  ex.SetupAnswerButtons();
  f.Attach(ex);
  f.Panel.SetAnswerInputMode(2 | 4);  // piano and fretboard
  f.Panel.RefreshExerciseView();
  EXPECT_TRUE(Visible(f.Panel.PaintBox_Piano));
  EXPECT_TRUE(Visible(f.Panel.Paintbox_Guitar));
  EXPECT_TRUE(Visible(f.Panel.Panel_ChordQuality));  // exercise 10 with an instrument
  EXPECT_FALSE(Visible(f.Panel.AnswerButtons.size() > 1 ? f.Panel.AnswerButtons[1] : f.Panel.ButtonA));
  // Rest = 650 - 93 - chord-quality row; each instrument half of it, within its bounds.
  const int rest = 650 - 93 - f.Panel.Panel_ChordQuality->height();
  EXPECT_EQ(f.Panel.PianoKeyboard.AreaHeight, std::clamp(rest / 2, 149, 214) - 4);
  EXPECT_EQ(f.Panel.GuitarBoard.AreaHeight, std::clamp(rest / 2, 6 * 18 + 16, 6 * 26 + 16) - 4);
  EXPECT_LT(f.Panel.Paintbox_Guitar->y(), f.Panel.PaintBox_Piano->y());  // fretboard above the piano
  // The chord-quality buttons: one per quality the chosen progressions use.
  ASSERT_EQ(f.Panel.AlterationButtons.size(), 19u);
  int shown = 0;
  for (size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(!f.Panel.AlterationButtons[i]->isHidden(), ex.ChordQualityShown[i]) << i;
    shown += !f.Panel.AlterationButtons[i]->isHidden();
  }
  EXPECT_GT(shown, 0);
  Shoot(f.Panel, "chord-progressions");
}

// The kernel applies an exercise's answer inputs as it switches, which can
// come before the exercise has attached itself to the screen.
TEST(ExerciseScreen, AnswerInputsChosenBeforeTheExerciseAttachesApplyWhenItDoes) {
  PanelFixture f(QSize(811, 600));
  tExMelodicDict ex;
  f.UseSources(ex);
  f.Setup.Ex9.Rhythms = 0;
  ex.LoadSettings();
  f.Panel.SetAnswerInputMode(2 | 8);  // piano and staff, nothing attached yet
  f.Attach(ex);
  QApplication::processEvents();
  EXPECT_TRUE(Visible(f.Panel.ScrollBox_Staff));
  EXPECT_TRUE(Visible(f.Panel.PaintBox_Piano));
}
