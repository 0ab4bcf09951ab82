// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/LanguageTexts.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/NullKernelWindows.h"
#include "support/TestEnv.h"
#include "theory/PaintBox.h"
#include "ui/AMCbRb.h"
#include "ui/Cursors.h"
#include "ui/Menudlg.h"

namespace {

// Lessons per exercise 1..12 into first-lesson indexes.
tFirstLessonIndexes Lessons(std::initializer_list<int> perExercise) {
  tFirstLessonIndexes first{};
  int n = 1, sum = 0;
  for (int c : perExercise) {
    sum += c;
    first[size_t(n++)] = int16_t(sum);
  }
  for (; n < 20; ++n) first[size_t(n)] = int16_t(sum);
  return first;
}

class MenuDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramSettingsRec = DefaultSettings();
    CurrentUser = std::make_shared<TUserInfo>();
    CurrentUser->User = DefaultUserRecord();
    dlg.ReadTutorHeader = [this](int kind, const std::string& file, TStartTutorHeader& h) {
      if (!tutors.count(kind)) return false;
      if (kind == 2 && file != customPath) return false;
      h = tutors[kind];
      return true;
    };
    dlg.FileExists = [this](const std::string& p) { return files.count(p) != 0; };
    dlg.OnBegin = [this](int n, bool customised) { begun.push_back({n, customised}); };
  }
  void TearDown() override {
    CurrentUser.reset();
    ClearLanguageTexts();
  }

  std::map<int, TStartTutorHeader> tutors{{0, {"Classical Course", Lessons({3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})}},
                                          {1, {"Jazz Course", Lessons({0, 4, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0})}}};
  std::set<std::string> files;
  std::string customPath = "/tutors/mine.tut";
  std::vector<std::pair<int, bool>> begun;
  TMenuDialog dlg;
};

TEST_F(MenuDialogTest, ResizeCentresTheBoxAndPlacesTheRestRelativeToIt) {
  dlg.Panel1->resize(1000, 700);
  dlg.FormResize();
  const int bx = (1000 - 674) / 2, by = (700 - 476) / 2;
  struct Case {
    QWidget* w;
    int dx, dy;
  } cases[] = {{dlg.PaintBox_Backgroundbox, 0, 0},  {dlg.PaintBox_RigthShaddow, 674, 0},
               {dlg.PaintBox_BottomShaddow, 0, 476}, {dlg.Panel_TrainingMode, 45, 51},
               {dlg.Label_TrainingMode, 47, 27},     {dlg.Panel_ExerciseArea, 405, 54},
               {dlg.Label_ExerciseArea, 409, 27},    {dlg.PaintBox_InfoBoard, 34, 250},
               {dlg.Label_WhatExerciseToChoose, 54, 403}, {dlg.Button_Begin, 547, 443}};
  for (const Case& c : cases) EXPECT_EQ(c.w->pos(), QPoint(bx + c.dx, by + c.dy)) << c.w->objectName().toStdString();
  EXPECT_EQ(dlg.LabelProductSuite->x(), bx + 31);
  // The editions link keeps its place but is not shown.
  dlg.Panel1->show();
  EXPECT_TRUE(dlg.LabelProductSuite->isHidden());
  EXPECT_FALSE(dlg.LabelProductSuite->isVisible());
  // A low window (800x600) takes up to 72 pixels off the board, and the
  // box and what lies under the board move up with it: Begin stays in sight.
  dlg.Panel1->resize(800, 418);
  dlg.FormResize();
  EXPECT_EQ(dlg.PaintBox_Backgroundbox->size(), QSize(674, 476 - 66));
  EXPECT_EQ(dlg.PaintBox_InfoBoard->size(), QSize(606, 180 - 66));
  EXPECT_EQ(dlg.PaintBox_Backgroundbox->pos(), QPoint(63, 0));
  EXPECT_EQ(dlg.Button_Begin->pos(), QPoint(63 + 547, 443 - 66));
  EXPECT_EQ(dlg.PaintBox_BottomShaddow->pos(), QPoint(63, 476 - 66));
  EXPECT_TRUE(dlg.Panel1->rect().contains(dlg.Button_Begin->geometry()));
  // The panel never gets smaller than that box with its shadows (a lower
  // window scrolls it instead), so the box and Begin are never cut off.
  dlg.Panel1->resize(600, 400);
  dlg.FormResize();
  EXPECT_EQ(dlg.Panel1->size(), QSize(674 + 8, 476 + 8 - 72));
  EXPECT_EQ(dlg.PaintBox_Backgroundbox->pos(), QPoint(4, 0));
  EXPECT_TRUE(dlg.Panel1->rect().contains(dlg.Button_Begin->geometry()));
  EXPECT_TRUE(dlg.Panel1->rect().contains(dlg.PaintBox_BottomShaddow->geometry()));
}

TEST_F(MenuDialogTest, ExerciseButtonsCarryTheirExerciseNumbers) {
  const std::pair<const char*, int> order[] = {{"SpeedButton5", 3},  {"SpeedButton6", 9},   {"SpeedButton7", 6},
                                               {"SpeedButton8", 4},  {"SpeedButton9", 2},   {"SpeedButton10", 1},
                                               {"SpeedButton11", 5}, {"SpeedButton12", 8},  {"SpeedButton13", 10},
                                               {"SpeedButton14", 7}, {"SpeedButton3", 11},  {"SpeedButton4", 12}};
  for (auto [name, n] : order) {
    auto* b = dlg.findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->property("Tag").toInt(), n);
    EXPECT_EQ(dlg.ExerciseButtons[size_t(n)], b);
  }
}

TEST_F(MenuDialogTest, DeletedCustomTutorFallsBackToCustomisedExercise) {
  ProgramSettingsRec.TutorModeOn = 1;
  CurrentUser->User.Tutor.TutorKind = 2;
  CurrentUser->User.Tutor.CustomTutorFile = customPath;
  tutors[2] = {"Mine", Lessons({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
  // The file is gone: no other-tutor button, customised mode.
  dlg.RefreshTrainingModes();
  EXPECT_TRUE(dlg.RadioButton_OtherTutor->isHidden());
  EXPECT_EQ(dlg.TrainingMode, tmCustomExSetup);
  // With the file there, the user's own tutor is the mode.
  files.insert(customPath);
  dlg.RefreshTrainingModes();
  EXPECT_FALSE(dlg.RadioButton_OtherTutor->isHidden());
  EXPECT_EQ(dlg.TrainingMode, tmOtherTutor);
  EXPECT_TRUE(dlg.RadioButton_OtherTutor->Caption().contains("Mine"));
}

// The English texts of the two named modes: the name stands in double
// quotes, once each side, however the caption is cut.
TEST_F(MenuDialogTest, NamedModesShowTheirNameInQuotes) {
  QFile lan(hmtest::SourceDir() + "/resources/Language/English.lan");
  ASSERT_TRUE(lan.open(QIODevice::ReadOnly));
  for (const QByteArray& line : lan.readAll().split('\n')) {
    const QString text = QString::fromUtf8(line).trimmed();
    for (int n : {5262, 5265})
      if (text.startsWith(QString::number(n) + "=")) SetLanguageText(n, text.mid(5));
  }
  ProgramSettingsRec.TutorModeOn = 0;
  CurrentUser->User.Tutor.TutorKind = 2;
  CurrentUser->User.Tutor.CustomTutorFile = customPath;
  tutors[2] = {"Mine", Lessons({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
  CurrentUser->User.LastSetupFile = "/docs/Scales.hmt";
  files = {customPath, "/docs/Scales.hmt"};
  for (TAMRadioButton* b : {dlg.RadioButton_OtherTutor, dlg.RadioButton_LoadExSetup}) b->resize(400, b->height());
  dlg.RefreshTrainingModes();
  const QString tutor = dlg.RadioButton_OtherTutor->Caption(), setup = dlg.RadioButton_LoadExSetup->Caption();
  EXPECT_TRUE(tutor.endsWith("\"Mine\"")) << tutor.toStdString();
  EXPECT_TRUE(setup.endsWith("\"Scales.hmt\"")) << setup.toStdString();
  EXPECT_EQ(tutor.count('"'), 2);
  EXPECT_EQ(setup.count('"'), 2);
  SetLanguageText(5262, QString());
  SetLanguageText(5265, QString());
}

TEST_F(MenuDialogTest, ModeChoiceTable) {
  struct Case {
    const char* what;
    bool tutorOn;
    int kind;
    bool standardFound, lastSetup, namedSetup;
    int expected;
  } cases[] = {
      {"tutor mode, standard found", true, 0, true, false, false, tmStandardTutor},
      {"tutor mode, jazz", true, 1, true, false, false, tmJazzTutor},
      {"tutor mode, standard missing", true, 0, false, false, false, tmCustomExSetup},
      {"free mode, named set-up", false, 0, true, true, true, tmLoadExSetup},
      {"free mode, set-up not named", false, 0, true, true, false, tmCustomExSetup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSettingsRec.TutorModeOn = c.tutorOn;
    CurrentUser->User.Tutor.TutorKind = c.kind;
    CurrentUser->User.NamedSetup = c.namedSetup;
    CurrentUser->User.LastSetupFile = c.lastSetup ? "/docs/Scales.hmt" : "";
    files.clear();
    if (c.lastSetup) files.insert("/docs/Scales.hmt");
    if (!c.standardFound) tutors.erase(0);
    dlg.RefreshTrainingModes();
    EXPECT_EQ(dlg.TrainingMode, c.expected);
    EXPECT_EQ(dlg.RadioButton_LoadExSetup->isHidden(), !c.lastSetup);
    if (!c.standardFound) {
      EXPECT_FALSE(dlg.RadioButton_StandardTutor->isEnabled());
      tutors[0] = {"Classical Course", Lessons({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
    }
  }
}

TEST_F(MenuDialogTest, BeginStaysDisabledUntilAnExerciseIsChosen) {
  ProgramSettingsRec.LastExercise = 0;
  dlg.RefreshTrainingModes();
  dlg.SelectTrainingMode();
  EXPECT_EQ(dlg.PressedExercise(), 0);
  EXPECT_FALSE(dlg.Button_Begin->isEnabled());
  dlg.Button_BeginClick();
  EXPECT_TRUE(begun.empty());

  dlg.ExerciseButtons[2]->click();
  EXPECT_EQ(dlg.PressedExercise(), 2);
  EXPECT_TRUE(dlg.Button_Begin->isEnabled());
  // Another button releases the first.
  QTimer::singleShot(0, [] {});
  QCoreApplication::processEvents();
  dlg.ExerciseButtons[9]->click();
  EXPECT_EQ(dlg.PressedExercise(), 9);
  EXPECT_FALSE(dlg.ExerciseButtons[2]->isChecked());
  dlg.Button_Begin->click();
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0], std::make_pair(9, false));
}

// The exercise grid works from the keyboard: Tab reaches it, the arrows move
// through it, Space chooses and Enter begins.
TEST_F(MenuDialogTest, ExerciseGridWorksFromTheKeyboard) {
  ProgramSettingsRec.LastExercise = 0;
  dlg.RefreshTrainingModes();
  dlg.SelectTrainingMode();
  auto at = [&](int place) {
    for (QToolButton* b : dlg.ExerciseButtons)
      if (b && b->y() / 58 * 4 + b->x() / 58 == place) return b;
    return static_cast<QToolButton*>(nullptr);
  };
  auto key = [](QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  QToolButton* first = at(0);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->focusPolicy() & Qt::TabFocus, 0);
  dlg.show();
  dlg.activateWindow();
  first->setFocus();
  key(first, Qt::Key_Right);
  EXPECT_EQ(dlg.focusWidget(), at(1));
  key(at(1), Qt::Key_Down);
  EXPECT_EQ(dlg.focusWidget(), at(5));
  key(at(5), Qt::Key_Space);
  EXPECT_EQ(dlg.PressedExercise(), at(5)->property("Tag").toInt());
  QTimer::singleShot(0, [] {});
  QCoreApplication::processEvents();
  key(at(5), Qt::Key_Return);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0].first, at(5)->property("Tag").toInt());
}

// A click on an exercise keeps the focus and the board on that exercise
// while the mouse rests on it (the button rests a moment against a double
// click), and Enter then begins the clicked exercise.
TEST_F(MenuDialogTest, AClickedExerciseKeepsTheFocusTheBoardAndEnter) {
  ProgramSettingsRec.LastExercise = 0;
  dlg.RefreshTrainingModes();
  dlg.SelectTrainingMode();
  dlg.show();
  dlg.activateWindow();
  QApplication::setActiveWindow(&dlg);
  QCoreApplication::processEvents();
  // The last click comes while the window is not active: it becomes
  // active with the click, as the first click after the start.
  for (int n : {1, 6, 12}) {
    SCOPED_TRACE(n);
    QToolButton* b = dlg.ExerciseButtons[size_t(n)];
    ASSERT_TRUE(b->isEnabled());
    if (n == 12) {
      dlg.focusWidget()->clearFocus();
      QApplication::setActiveWindow(nullptr);
    }
    QTest::mouseMove(b, b->rect().center());
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    if (n == 12) QApplication::setActiveWindow(&dlg);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(dlg.PressedExercise(), n);
    EXPECT_EQ(dlg.focusWidget(), b);
    EXPECT_EQ(dlg.HoverItem, n);
    QWidget* focused = dlg.focusWidget() ? dlg.focusWidget() : b;
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_FALSE(begun.empty());
    EXPECT_EQ(begun.back().first, n);
  }
}

// Once an exercise is clicked, the mouse on its way over the board (or the
// box around it) leaves that exercise's description on the board; before
// any click the board goes back to the welcome text.
TEST_F(MenuDialogTest, TheBoardKeepsTheClickedExerciseWhenTheMouseMovesOverIt) {
  dlg.RefreshTrainingModes();
  dlg.SelectTrainingMode();
  dlg.ShowAtStart();
  dlg.resize(900, 650);
  dlg.show();
  QCoreApplication::processEvents();
  auto moveOver = [](QWidget* w) {
    QTest::mouseMove(w, w->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(w->rect().center()), w->mapToGlobal(QPointF(w->rect().center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QCoreApplication::processEvents();
  };
  moveOver(dlg.PaintBox_InfoBoard);
  EXPECT_EQ(dlg.HoverItem, 0) << "no exercise clicked yet: the welcome text";

  QToolButton* b = dlg.ExerciseButtons[6];
  moveOver(b);
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(dlg.PressedExercise(), 6);
  for (QWidget* away : {static_cast<QWidget*>(dlg.PaintBox_InfoBoard), static_cast<QWidget*>(dlg.PaintBox_Backgroundbox)}) {
    SCOPED_TRACE(away->objectName().toStdString());
    moveOver(away);
    EXPECT_EQ(dlg.HoverItem, 6);
    EXPECT_FALSE(dlg.HoverLines.isEmpty());
    EXPECT_FALSE(dlg.Timer_PageScroller->isActive());
  }
  // Another exercise under the mouse is described while it is there.
  moveOver(dlg.ExerciseButtons[2]);
  EXPECT_EQ(dlg.HoverItem, 2);
  moveOver(dlg.PaintBox_InfoBoard);
  EXPECT_EQ(dlg.HoverItem, 6);
}

// The mouse passing over another exercise and leaving it (for Begin, or
// out of the window) gives the board back to the chosen exercise, the one
// that Enter begins: chosen by a click, or chosen already at the start.
TEST_F(MenuDialogTest, AfterHoveringAnotherExerciseTheBoardDescribesWhatEnterBegins) {
  for (bool clicked : {true, false}) {
    SCOPED_TRACE(clicked ? "clicked" : "chosen at the start");
    TMenuDialog d;
    d.OnBegin = [this](int n, bool customised) { begun.push_back({n, customised}); };
    d.RefreshTrainingModes();
    d.SelectTrainingMode();
    d.ShowAtStart();
    d.resize(900, 650);
    d.show();
    QCoreApplication::processEvents();
    QToolButton* chosen = d.ExerciseButtons[6];
    if (clicked) {
      QTest::mouseClick(chosen, Qt::LeftButton, Qt::NoModifier, chosen->rect().center());
    } else {
      d.PressExercise(6);
      d.Button_Begin->setEnabled(true);
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(d.PressedExercise(), 6);
    QToolButton* other = d.ExerciseButtons[1];
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(other, &enter);
    ASSERT_EQ(d.HoverItem, 1);
    QCoreApplication::sendEvent(other, &leave);
    EXPECT_EQ(d.HoverItem, 6);
    EXPECT_FALSE(d.HoverLines.isEmpty());
    begun.clear();
    QTest::keyClick(chosen, Qt::Key_Return);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0].first, d.HoverItem);
  }
}

// Begin with the keyboard focus looks different from Begin without it.
TEST_F(MenuDialogTest, BeginShowsTheKeyboardFocus) {
  dlg.ExerciseButtons[2]->click();
  ASSERT_TRUE(dlg.Button_Begin->isEnabled());
  dlg.show();
  dlg.activateWindow();
  dlg.ExerciseButtons[2]->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  ASSERT_FALSE(dlg.Button_Begin->hasFocus());
  const QImage without = dlg.Button_Begin->grab().toImage();
  dlg.Button_Begin->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(dlg.Button_Begin->hasFocus());
  const QImage with = dlg.Button_Begin->grab().toImage();
  EXPECT_NE(with, without);
  // The mark lies on the button's edge, not only inside it.
  int changedEdge = 0;
  for (int x = 0; x < with.width(); ++x)
    if (with.pixel(x, 1) != without.pixel(x, 1)) ++changedEdge;
  EXPECT_GT(changedEdge, with.width() / 4);
}

TEST_F(MenuDialogTest, TheFileButtonsBesideTheModesSayWhatTheyOpen) {
  dlg.BuildInfoBoardText();
  EXPECT_FALSE(dlg.SpeedButton1->toolTip().isEmpty());
  EXPECT_FALSE(dlg.SpeedButton2->toolTip().isEmpty());
}

TEST_F(MenuDialogTest, LastExerciseIsPressedAndCustomisedModeTravelsWithBegin) {
  ProgramSettingsRec.LastExercise = 5;
  dlg.RefreshTrainingModes();
  dlg.TrainingMode = tmCustomExSetup;
  dlg.SelectTrainingMode();
  EXPECT_TRUE(dlg.RadioButton_CustomExSetup->Checked());
  EXPECT_FALSE(dlg.RadioButton_StandardTutor->Checked());
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  EXPECT_TRUE(dlg.Button_Begin->isEnabled());
  dlg.Button_BeginClick();
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0], std::make_pair(5, true));
}

TEST_F(MenuDialogTest, TutorWithoutLessonsDisablesExercisesAndMovesThePressedButton) {
  ProgramSettingsRec.LastExercise = 1;
  dlg.RefreshTrainingModes();
  dlg.RadioButton_StandardTutorClick(101);  // jazz: lessons for 2, 4 and 10 only
  EXPECT_EQ(CurrentUser->User.Tutor.TutorKind, 1);
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 1);
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(dlg.ExerciseButtons[size_t(n)]->isEnabled(), n == 2 || n == 4 || n == 10) << n;
  EXPECT_EQ(dlg.PressedExercise(), 2);
  // A customised exercise enables all again; no sender disables all.
  dlg.RadioButton_StandardTutorClick(103);
  for (int n = 1; n <= 12; ++n) EXPECT_TRUE(dlg.ExerciseButtons[size_t(n)]->isEnabled());
  dlg.RadioButton_StandardTutorClick(-1);
  for (int n = 1; n <= 12; ++n) EXPECT_FALSE(dlg.ExerciseButtons[size_t(n)]->isEnabled());
}

// The windows' controls as the dialog drives them.
struct TRecordingControls final : TNullKernelWindows {
  std::vector<tControlId> Run;
  std::map<tControlId, bool> EnabledNow;
  void Execute(tControlId id) override { Run.push_back(id); }
  void SetEnabled(tControlId id, bool on) override { EnabledNow[id] = on; }
};

// The dialog drives the windows' own controls it is given: the exercise
// actions follow the exercise buttons, the file buttons run their actions.
TEST_F(MenuDialogTest, TheExerciseActionsFollowTheButtonsAndTheFileButtonsRunTheirActions) {
  TRecordingControls controls;
  dlg.Controls = &controls;
  ProgramSettingsRec.LastExercise = 1;
  dlg.RefreshTrainingModes();
  dlg.RadioButton_StandardTutorClick(101);  // jazz: lessons for 2, 4 and 10 only
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(controls.EnabledNow[kExerciseActionIds[n]], n == 2 || n == 4 || n == 10) << n;
  dlg.RadioButton_StandardTutorClick(-1);
  for (int n = 1; n <= 12; ++n) EXPECT_FALSE(controls.EnabledNow[kExerciseActionIds[n]]) << n;
  dlg.SpeedButton1->click();
  dlg.SpeedButton2->click();
  EXPECT_EQ(controls.Run, (std::vector<tControlId>{tControlId::Action_Tutor_Open, tControlId::Action_LoadExSetup}));
  dlg.Controls = nullptr;
}

TEST_F(MenuDialogTest, WelcomeTextScrollsUntilParagraphEightOrTheLastParagraph) {
  for (int i = 0; i <= 10; ++i) InfoBoardTexts[size_t(i)].clear();
  InfoBoardTexts[0] = "Welcome";
  for (int i = 1; i <= 9; ++i) InfoBoardTexts[size_t(i)] = QString("Paragraph %1<br>second line").arg(i);
  dlg.BuildInfoBoardText();
  // Heading; then per paragraph an empty line and two lines.
  ASSERT_EQ(dlg.InfoLines.size(), 1 + 9 * 3);
  EXPECT_EQ(dlg.InfoLines[2], "Paragraph 1");
  EXPECT_EQ(dlg.InfoStopLine, 1 + 7 * 3);  // before paragraph 8's empty line

  // Fewer than eight paragraphs: the stop is the last empty line.
  for (int i = 5; i <= 10; ++i) InfoBoardTexts[size_t(i)].clear();
  dlg.BuildInfoBoardText();
  EXPECT_EQ(dlg.InfoStopLine, 0);
  dlg.ShowAtStart();
  EXPECT_EQ(dlg.InfoStopLine, 1 + 3 * 3);
  EXPECT_TRUE(dlg.Timer_PageScroller->isActive());

  // One pixel a tick; a whole line moves the top line on.
  const int lh = dlg.InfoLineHeight;
  ASSERT_GT(lh, 0);
  const int start = dlg.InfoScrollY;
  EXPECT_EQ(start, TMenuDialog::kBoardHeight * 2 / 3);
  dlg.Timer_PageScrollerTimer();
  EXPECT_EQ(dlg.InfoScrollY, start - 1);
  int ticks = 0;
  while (dlg.Timer_PageScroller->isActive() && ticks < 100000) dlg.Timer_PageScrollerTimer(), ++ticks;
  EXPECT_EQ(dlg.InfoTopLine, dlg.InfoStopLine);
  EXPECT_EQ(ticks + 1, start + dlg.InfoStopLine * lh);
}

TEST_F(MenuDialogTest, WordWrapKeepsLinesWithinTheBoard) {
  QStringList lines;
  const QString word = "abcdefghij";
  QString text;
  for (int i = 0; i < 30; ++i) text += word + " ";
  dlg.WrapTextToLines(text, lines, true);
  ASSERT_GT(lines.size(), 1);
  const QFontMetrics fm(dlg.font());
  for (const QString& l : lines) EXPECT_FALSE(l.startsWith(' '));
  EXPECT_EQ(lines.join(' ').split(' ', Qt::SkipEmptyParts).size(), 30);
  // A single word wider than the board stands alone.
  dlg.WrapTextToLines("short " + QString(200, 'W') + " end", lines, true);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], QString(200, 'W'));
}

TEST_F(MenuDialogTest, HoverStopsTheScrollerAndTheBoxResumesIt) {
  SetLanguageText(5222, "Hear two tones and name the interval between them.");
  InfoBoardTexts[0] = "Welcome";
  InfoBoardTexts[1] = "One";
  InfoBoardTexts[2] = "Two";
  dlg.BuildInfoBoardText();
  dlg.ShowAtStart();
  dlg.SpeedButton5MouseMove(2);
  EXPECT_FALSE(dlg.Timer_PageScroller->isActive());
  EXPECT_EQ(dlg.HoverLines.join(' '), "Hear two tones and name the interval between them.");
  // The same item again changes nothing.
  dlg.HoverLines.clear();
  dlg.SpeedButton5MouseMove(2);
  EXPECT_TRUE(dlg.HoverLines.isEmpty());
  dlg.SpeedButton5MouseMove(0);
  EXPECT_TRUE(dlg.Timer_PageScroller->isActive());
}

TEST_F(MenuDialogTest, TheHoveredExerciseShowsItsOwnPictureOnTheBoard) {
  dlg.ShowAtStart();
  for (int exercise : {1, 8, 11}) {
    dlg.SpeedButton5MouseMove(exercise);
    const QImage board = dlg.PaintBox_InfoBoard->grab().toImage();
    const QImage picture = ExercisePicture(exercise, 48);
    ASSERT_EQ(picture.size(), QSize(48, 48));
    // Every opaque pixel of the picture stands on the board where it is drawn.
    int opaque = 0, same = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const QRgb want = picture.pixel(x, y);
        if (qAlpha(want) != 255) continue;
        ++opaque;
        const QRgb got = board.pixel(20 + x, 10 + y);
        const int off = std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                        std::abs(qBlue(got) - qBlue(want));
        if (off < 8) ++same;
      }
    EXPECT_GT(opaque, 48 * 48 / 2) << exercise;
    EXPECT_EQ(same, opaque) << exercise;
  }
  EXPECT_TRUE(ExercisePicture(13, 48).isNull());
}

TEST_F(MenuDialogTest, IntroSoundOnlyWhenSwitchedOnAndPresent) {
  ProgramSettingsRec.IntroMusic = 1;
  std::vector<std::string> asked;
  dlg.FileExists = [&](const std::string& p) {
    asked.push_back(p);
    return false;
  };
  dlg.ShowAtStart();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(QString::fromStdString(asked[0]).endsWith("intro.wav"));
  EXPECT_FALSE(dlg.IntroPlayed);
  asked.clear();
  ProgramSettingsRec.IntroMusic = 0;
  dlg.ShowAtStart();
  EXPECT_TRUE(asked.empty());
}

TEST_F(MenuDialogTest, Screenshot) {
  for (int i = 0; i <= 10; ++i) InfoBoardTexts[size_t(i)].clear();
  InfoBoardTexts[0] = "Welcome to Harmonaut";
  InfoBoardTexts[1] = "Choose a training mode on the left and an exercise area on the right, then press Begin.";
  InfoBoardTexts[2] = "The tutors lead you from lesson to lesson.<br>A customised exercise lets you choose every setting.";
  dlg.BuildInfoBoardText();
  ProgramSettingsRec.LastExercise = 2;
  dlg.RefreshTrainingModes();
  dlg.SelectTrainingMode();
  dlg.ShowAtStart();
  for (int i = 0; i < 40; ++i) dlg.Timer_PageScrollerTimer();
  dlg.Panel1->resize(760, 540);
  dlg.FormResize();
  const QImage shot = dlg.Panel1->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(760, 540));
  shot.save(hmtest::TempRoot() + "/start-dialog.png");
  const QString keep = qEnvironmentVariable("HM_SCREENSHOT_DIR");
  if (!keep.isEmpty()) shot.save(keep + "/start-dialog.png");
}

}  // namespace
