// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise screen inside the running program: what the answer inputs
// chosen in the menu show.
#include <QScreen>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QMainWindow>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/LanguageTexts.h"
#include "data/TextRoutines.h"
#include "exercises/ExerciseServices.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExcIntervalSam.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Tips.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

// Share of pixels in the picture that differ from its top-left colour.
double DrawnShare(const QImage& img) {
  if (img.isNull()) return 0;
  const QRgb bg = img.pixel(img.width() - 1, img.height() - 1);
  int drawn = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) drawn += img.pixel(x, y) != bg;
  return double(drawn) / ((img.width() / 2 + 1) * (img.height() / 2 + 1));
}

class ExerciseScreenProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Start());
    ProgramSettingsRec.TutorModeOn = 0;  // free practice
  }
  void TearDown() override { program.Shutdown(); }
  QTimer* Timer(const char* name) { return program.Windows()->Common()->findChild<QTimer*>(name); }
  // Exercise n as a T, a new question asked and shown; nullptr when it is none.
  template <class T = TExerciseBaseClass>
  T* AskNewQuestion(int n) {
    auto* ex = dynamic_cast<T*>(program.Kernel()->Exercise(n));
    if (!ex) return nullptr;
    ex->NewQuestion();
    Pump();
    return ex;
  }
  QWidget* PanelChild(const char* name) { return program.Windows()->Common()->Panel1()->findChild<QWidget*>(name); }

  hmtest::TProgramEnvironment env_{"screen-"};
  TScriptedMessageBoxes boxes;
  THarmonautProgram program;
};

TEST_F(ExerciseScreenProgram, ChoosingThePianoInMelodicDictationDrawsTheKeyboard) {
  program.Kernel()->SelectExercise(9);
  program.MainWindow()->resize(1000, 760);
  Pump();
  QAction* piano = program.Windows()->Common()->Action(ControlName(tControlId::Action_AnswerInput_Piano));
  ASSERT_NE(piano, nullptr);
  if (!piano->isChecked()) piano->trigger();
  Pump();
  auto* box = program.Windows()->Common()->Panel1()->findChild<TPaintBox*>("PaintBox_Piano");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_GT(box->height(), 40);
  // The keys are drawn: white keys with black ones between.
  EXPECT_GT(DrawnShare(box->Picture()), 0.2);
}

// What the exercise asks of its screen reaches the common module's timers
// and actions also while the screen is lent to the main window.
TEST_F(ExerciseScreenProgram, AnAnswerArmsTheFlashAndTheAutomaticNewQuestion) {
  program.Kernel()->SelectExercise(1);
  Pump();
  QAction* buttons = program.Windows()->Common()->Action(ControlName(tControlId::Action_AnswerInput_Buttons));
  ASSERT_NE(buttons, nullptr);
  if (!buttons->isChecked()) buttons->trigger();
  Pump();
  auto& ex = dynamic_cast<tExTonesID&>(*program.Kernel()->Exercise(1));
  ASSERT_TRUE(ex.AnswerInstruments & 1);
  ex.AutoNewQuestionOn = true;
  ex.AutoNewOnlyIfCorrect = false;
  ex.NewQuestion();
  Pump();
  EXPECT_FALSE(Timer("AutoNewQuestTimer")->isActive());
  QAction* harmonic = program.Windows()->Common()->Action(ControlName(tControlId::Action_Playstyle_Harm));
  ASSERT_NE(harmonic, nullptr);
  EXPECT_TRUE(harmonic->isEnabled());

  // A wrong answer button: the right one flashes, the next question comes by itself.
  int wrong = 0;
  for (int b = 1; b < int(ex.AnswerButtons.size()) && !wrong; ++b)
    if (ex.AnswerButtons[size_t(b)].Visible && ex.AnswerButtons[size_t(b)].Enabled) wrong = b;
  ASSERT_GT(wrong, 0);
  ex.AnswerButtonClick(wrong, false);
  if (!ex.Answered) ex.CheckAnswer();
  ASSERT_TRUE(ex.Answered);
  EXPECT_TRUE(Timer(ControlName(tControlId::Timer_ButtonFlash))->isActive());
  EXPECT_TRUE(Timer("AutoNewQuestTimer")->isActive());

  // The next question switches both off again.
  ex.NewQuestion();
  EXPECT_FALSE(Timer("AutoNewQuestTimer")->isActive());
  EXPECT_FALSE(Timer(ControlName(tControlId::Timer_ButtonFlash))->isActive());
}

// The control buttons carry the exercise's captions; their hints name the
// keys that do the same.
TEST_F(ExerciseScreenProgram, ControlActionsHintTheirKeys) {
  tHmtMainCommon& common = *program.Windows()->Common();
  const std::pair<const char*, const char*> keys[] = {{ControlName(tControlId::Action_ExCtrl_NewQuestion), "F3"},
                                                      {ControlName(tControlId::Action_ExCtrl_RepeatQuestion), "F4"},
                                                      {ControlName(tControlId::Action_ExCtrl_Button3), "F5"},
                                                      {ControlName(tControlId::Action_ExCtrl_Button4), "F6"},
                                                      {ControlName(tControlId::Action_ExCtrl_Stop), "F7"}};
  program.Kernel()->SelectExercise(1);
  Pump();
  auto& screen = dynamic_cast<TExerciseScreenPanel&>(*common.Panel1());
  for (size_t i = 0; i < 5; ++i) {
    QAction* a = common.Action(keys[i].first);
    ASSERT_NE(a, nullptr) << keys[i].first;
    EXPECT_EQ(a->toolTip().toStdString(), keys[i].second);
    EXPECT_TRUE(a->statusTip().isEmpty()) << keys[i].first;
    // The exercise gave the caption; the button shows it with the key as hint.
    EXPECT_NE(a->text().toStdString(), keys[i].second);
    EXPECT_EQ(screen.ControlButtons[i]->toolTip().toStdString(), keys[i].second);
  }
  // Undo is no control button: its hint stays its caption.
  QAction* undo = common.Action("Action_ExCtrl_Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->toolTip(), undo->text().remove('&'));
}

// The mouse over the working-time label brings its hint up to date: the
// working time to the second, behind the word for time.
TEST_F(ExerciseScreenProgram, TheWorkingTimeLabelHintsTheTimeToTheSecond) {
  program.MainWindow()->resize(1000, 700);
  program.Kernel()->SelectExercise(2);
  Pump();
  QLabel* label = program.MainWindow()->Label(ControlName(tControlId::Label_ExerciseTime));
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->isVisible());
  auto hover = [&] {
    QTest::mouseMove(label, label->rect().center() + QPoint(1, 0));
    QTest::mouseMove(label, label->rect().center());
    Pump();
    return label->toolTip();
  };
  const QString sep = LocaleTimeSeparator();
  auto clock = [&](int h, int m, int s) {
    return QString::number(h) + sep + QString::asprintf("%02d", m) + sep + QString::asprintf("%02d", s);
  };
  TExerciseBaseClass& ex = *program.Kernel()->Exercise(2);
  // Not started yet: the zero duration alone.
  ex.FirstStartTime = 0;
  EXPECT_EQ(hover(), clock(0, 0, 0));

  const double second = 1.0 / 86400;
  ex.FirstStartTime = ExerciseNow() - 3600 * second;
  ex.AnswerTime = (3600 + 2 * 60 + 3) * second;
  ex.AnswerStart = 0;
  EXPECT_EQ(hover(), "Time: " + clock(1, 2, 3));
  // While an answer is timed, the time since its start counts too.
  ex.AnswerStart = ExerciseNow() - 10.3 * second;
  EXPECT_EQ(hover(), "Time: " + clock(1, 2, 13));

  // Outside an exercise the hint is left alone.
  program.Kernel()->SelectExercise(0);
  Pump();
  label->setToolTip("kept");
  label->show();
  hover();
  EXPECT_EQ(label->toolTip(), "kept");
}

// After the answer the staff frames both intervals with their names (the
// right one green, the other red) and the fretboard shows their tones.
class IntervalComparisonShown : public ExerciseScreenProgram, public ::testing::WithParamInterface<QSize> {};

TEST_P(IntervalComparisonShown, BothIntervalsAreFramedOnTheStaffAndMarkedOnTheFretboard) {
  QWidget* main = program.MainWindow();
  main->setMinimumSize(std::min(main->minimumWidth(), GetParam().width()),
                       std::min(main->minimumHeight(), GetParam().height()));
  main->setGeometry(QRect(QPoint(0, 0), GetParam()));
  main->show();
  tHmtMainCommon& common = *program.Windows()->Common();
  program.Kernel()->SelectExercise(3);
  Pump();
  for (const char* input :
       {ControlName(tControlId::Action_AnswerInput_Piano), ControlName(tControlId::Action_AnswerInput_Guitar),
        ControlName(tControlId::Action_AnswerInput_Staff)}) {
    QAction* a = common.Action(input);
    ASSERT_NE(a, nullptr);
    if (!a->isChecked()) a->trigger();
  }
  auto* ex = AskNewQuestion<TIntervalSam>(3);
  ASSERT_NE(ex, nullptr);
  auto* staff = dynamic_cast<TPaintBox*>(PanelChild("PaintBox_Staff"));
  auto* guitar = dynamic_cast<TPaintBox*>(PanelChild("Paintbox_Guitar"));
  ASSERT_TRUE(staff && guitar);
  ASSERT_TRUE(guitar->isVisible());
  const QImage boardBefore = guitar->Render();

  // Answer B: the frames take the colours of the verdict.
  auto* b = qobject_cast<QAbstractButton*>(PanelChild("ButtonB"));
  ASSERT_NE(b, nullptr);
  b->click();
  Pump();
  ASSERT_TRUE(ex->Answered);
  const QColor green = QColor(0x7C, 0xD3, 0x7C).darker(115), red = QColor(0xD6, 0x85, 0x85).darker(115);
  const QImage sheet = staff->Picture();
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
  };
  int greenPixels = 0, redPixels = 0;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) {
      const QColor c = sheet.pixelColor(x, y);
      greenPixels += near(c, green);
      redPixels += near(c, red);
    }
  // Two sides of a frame at least, and the name above it.
  EXPECT_GT(greenPixels, 60);
  EXPECT_GT(redPixels, 60);
  // Both intervals are marked on the fretboard.
  EXPECT_NE(guitar->Render(), boardBefore);
  if (qEnvironmentVariableIsSet("HARMONAUT_TEST_SHOTS"))
    main->grab().save(qEnvironmentVariable("HARMONAUT_TEST_SHOTS") +
                      QString("/interval-comparison-%1x%2.png").arg(GetParam().width()).arg(GetParam().height()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntervalComparisonShown, ::testing::Values(QSize(1280, 900), QSize(800, 600)));

TEST_F(ExerciseScreenProgram, IntervalComparisonLabelsItsAAndBButtons) {
  program.Kernel()->SelectExercise(3);
  Pump();
  ASSERT_NE(AskNewQuestion(3), nullptr);
  auto* a = qobject_cast<QAbstractButton*>(PanelChild("ButtonA"));
  auto* b = qobject_cast<QAbstractButton*>(PanelChild("ButtonB"));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(a->text(), "&A");
  EXPECT_EQ(b->text(), "&B");
}

// Interval comparison from the keyboard: Tab goes from the control buttons
// to A and B, and the keys A and B (also with Alt, the buttons' own
// mnemonics, which the Answer Input menu's must not take) give the answer.
class IntervalComparisonKeys : public ExerciseScreenProgram {
 protected:
  void SetUp() override {
    ExerciseScreenProgram::SetUp();
    main = program.MainWindow();
    main->show();
    QApplication::setActiveWindow(main);
    program.Kernel()->SelectExercise(3);
    Pump();
    ex = dynamic_cast<TIntervalSam*>(program.Kernel()->Exercise(3));
    ASSERT_NE(ex, nullptr);
  }
  // A new question, played to its end.
  void AskAndListen() {
    QTest::keyClick(main, Qt::Key_F3);
    ASSERT_FALSE(ex->Answered);
    QWidget* stop = PanelChild("ControlButton4");
    ASSERT_TRUE(hmtest::PumpUntil([&] { return !stop->isEnabled(); }));
  }
  QWidget* main = nullptr;
  TIntervalSam* ex = nullptr;
};

TEST_F(IntervalComparisonKeys, TabGoesFromTheControlButtonsToAAndB) {
  AskAndListen();
  QWidget* playSecond = PanelChild("ControlButton3");
  QWidget* a = PanelChild("ButtonA");
  QWidget* b = PanelChild("ButtonB");
  ASSERT_FALSE(PanelChild("ControlButton4")->isEnabled());  // Stop, nothing plays
  playSecond->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), a);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), b);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), a);
  // Space on A answers A.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  Pump();
  EXPECT_TRUE(ex->Answered);
  EXPECT_EQ(ex->LastCorrect, ex->RightAnswer == 1);
}

TEST_F(IntervalComparisonKeys, TheKeysAAndBAnswer) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int answer;
  } cases[] = {{Qt::Key_A, Qt::NoModifier, 1},
               {Qt::Key_B, Qt::NoModifier, 2},
               {Qt::Key_A, Qt::AltModifier, 1},
               {Qt::Key_B, Qt::AltModifier, 2},
               {Qt::Key_A, Qt::ShiftModifier, 1},
               {Qt::Key_B, Qt::ShiftModifier, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << QKeySequence(c.key | c.modifiers).toString().toStdString());
    AskAndListen();
    const int questions = ex->Questions;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, c.key, c.modifiers);
    Pump();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
    ASSERT_TRUE(ex->Answered);
    EXPECT_EQ(ex->Questions, questions + 1);
    EXPECT_EQ(ex->LastCorrect, ex->RightAnswer == c.answer);
    // Once answered, the key plays its interval again and answers nothing.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, c.key, c.modifiers);
    Pump();
    EXPECT_EQ(ex->Questions, questions + 1);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
}

// After a right answer the other interval's frame goes with the question:
// the flash of the right one leaves no yellow frame of the playing behind.
TEST_F(IntervalComparisonKeys, ARightAnswerLeavesOnlyTheRightFrame) {
  for (int q = 0; q < 20; ++q) {
    SCOPED_TRACE(q);
    AskAndListen();
    const int sizeA = ex->TonesA[1].Note.Tone - ex->TonesA[0].Note.Tone;
    const int sizeB = ex->TonesB[1].Note.Tone - ex->TonesB[0].Note.Tone;
    const bool aRight = sizeA > sizeB;
    // Heard to its end, B's frame was the last one lit (yellow).
    qobject_cast<QAbstractButton*>(PanelChild(aRight ? "ButtonA" : "ButtonB"))->click();
    Pump();
    ASSERT_TRUE(ex->LastCorrect);
    QTimer* flash = Timer(ControlName(tControlId::Timer_ButtonFlash));
    ASSERT_TRUE(hmtest::PumpUntil([&] { return !flash->isActive(); }));
    EXPECT_TRUE(PanelChild(aRight ? "ShapeA" : "ShapeB")->isVisible());
    EXPECT_FALSE(PanelChild(aRight ? "ShapeB" : "ShapeA")->isVisible());
    if (aRight && q > 0) break;  // both cases seen
  }
}

}  // namespace

namespace {

// Every window size the program accepts, with every answer input on: the
// answer buttons and the instruments stay on the screen, none over another;
// where the window cannot show them all, the whole staff stays in its box
// and the client area's scroll bar reaches the rest.
class SmallScreens : public ExerciseScreenProgram, public ::testing::WithParamInterface<QSize> {};

TEST_P(SmallScreens, EveryAnswerInputAndTheWholeStaffStayReachable) {
  const QSize size = GetParam();
  QWidget* main = program.MainWindow();
  main->setMinimumSize(std::min(main->minimumWidth(), size.width()), std::min(main->minimumHeight(), size.height()));
  main->setGeometry(QRect(QPoint(0, 0), size));
  main->show();
  Pump();
  tHmtMainCommon& common = *program.Windows()->Common();
  auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
  ASSERT_NE(panel, nullptr);
  for (int n : {1, 10}) {
    SCOPED_TRACE(QString("%1x%2, exercise %3").arg(size.width()).arg(size.height()).arg(n).toStdString());
    program.Kernel()->SelectExercise(n);
    Pump();
    for (const char* input :
         {ControlName(tControlId::Action_AnswerInput_Buttons), ControlName(tControlId::Action_AnswerInput_Piano),
          ControlName(tControlId::Action_AnswerInput_Guitar), ControlName(tControlId::Action_AnswerInput_Staff)}) {
      QAction* a = common.Action(input);
      ASSERT_NE(a, nullptr);
      if (!a->isChecked()) a->trigger();
    }
    program.Kernel()->Exercise(n)->NewQuestion();
    Pump();
    if (qEnvironmentVariableIsSet("HARMONAUT_TEST_SHOTS"))
      main->grab().save(qEnvironmentVariable("HARMONAUT_TEST_SHOTS") +
                        QString("/small-%1x%2-ex%3.png").arg(size.width()).arg(size.height()).arg(n));
    const QRect whole = panel->rect();
    auto rectOf = [&](const char* name) {
      QWidget* w = panel->findChild<QWidget*>(name);
      return w && w->isVisible() ? QRect(w->mapTo(panel, QPoint(0, 0)), w->size()) : QRect();
    };
    const QRect staff = rectOf("ScrollBox_Staff"), piano = rectOf("PaintBox_Piano"),
                guitar = rectOf("Paintbox_Guitar");
    ASSERT_FALSE(staff.isEmpty());
    ASSERT_FALSE(piano.isEmpty());
    ASSERT_FALSE(guitar.isEmpty());
    for (const QRect& r : {staff, piano, guitar}) EXPECT_TRUE(whole.contains(r));
    EXPECT_FALSE(staff.intersects(guitar));
    EXPECT_FALSE(staff.intersects(piano));
    EXPECT_FALSE(guitar.intersects(piano));
    int buttons = 0;
    for (int i = 1; i < int(panel->AnswerButtons.size()); ++i) {
      QWidget* b = panel->AnswerButtons[size_t(i)];
      if (!b->isVisible()) continue;
      ++buttons;
      const QRect r(b->mapTo(panel, QPoint(0, 0)), b->size());
      EXPECT_TRUE(whole.contains(r)) << "button " << i;
      EXPECT_FALSE(r.intersects(piano) || r.intersects(guitar) || r.intersects(staff)) << "button " << i;
    }
    if (n == 1) {
      EXPECT_GT(buttons, 0);
    }
    auto* client = main->findChild<QAbstractScrollArea*>("ScrollBox_Client");
    ASSERT_NE(client, nullptr);
    if (!panel->ScreenTooSmall) {
      // Everything fits the window: nothing to scroll (the staff scrolls
      // in its own box where it is short).
      EXPECT_EQ(client->verticalScrollBar()->maximum(), 0);
      continue;
    }
    // The whole staff in its box: lines, the G clef above them, nothing to scroll.
    const TSheet& sheet = panel->Sheet1;
    const int lines = sheet.StaffTop + (sheet.IsGrandStaff() ? 8 * sheet.LineSpacing + sheet.StaffGap : 4 * sheet.LineSpacing);
    EXPECT_LT(lines, staff.height() - 2);
    EXPECT_GE(sheet.StaffTop, sheet.ClefRoomAbove(sheet.LineSpacing));
    EXPECT_LE(sheet.PaintBox->height(), staff.height());
    // What the window cannot show, the client area scrolls to.
    EXPECT_GE(client->verticalScrollBar()->maximum() + client->viewport()->height(), panel->height());
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallScreens,
                         ::testing::Values(QSize(1280, 900), QSize(1024, 768), QSize(800, 600), QSize(790, 500)));

// Shows the main window 360 pixels high at the top of its screen (too short
// for interval comparison with the piano); the screen's room.
QRect ShowShortAtTheTop(QWidget* main) {
  const QRect room = main->screen()->availableGeometry();
  main->setMinimumSize(600, 300);
  main->setGeometry(room.left(), room.top(), 790, 360);
  main->show();
  Pump();
  return room;
}

// A window too short for interval comparison grows to show it, as far as
// its screen allows, and stays on the screen; grown, it needs no tip that
// it is too small.
TEST_F(ExerciseScreenProgram, AWindowTooShortForTheExerciseGrowsWithinItsScreen) {
  // The tips shown, counted instead of waiting for a click.
  int tips = 0;
  struct TTipScope {
    QString Text = TipTexts[8];
    ~TTipScope() {
      TipTexts[8] = Text;
      TipDialogRunner = nullptr;
    }
  } scope;
  TipTexts[8] = "The window is too small to show everything.";
  TipDialogRunner = [&tips](TTipform&) {
    ++tips;
    return 1;
  };
  ProgramSettingsRec.TipFlags |= 1u << 8;
  QWidget* main = program.MainWindow();
  const QRect room = ShowShortAtTheTop(main);
  ProgramSettingsRec.TutorModeOn = 0;
  program.Kernel()->SelectExercise(3);
  Pump();
  ASSERT_EQ(program.Kernel()->CurrentExercise(), 3);
  EXPECT_GT(main->height(), 360) << "grown";
  EXPECT_TRUE(room.contains(main->frameGeometry())) << main->height();
  // While a question runs, the window made short again and an answer input
  // switched on: it grows again, and having grown it shows no tip.
  program.Kernel()->Exercise(3)->NewQuestion();
  Pump();
  main->resize(790, 360);
  Pump();
  QAction* fretboard = program.Windows()->Common()->Action(ControlName(tControlId::Action_AnswerInput_Guitar));
  ASSERT_NE(fretboard, nullptr);
  fretboard->trigger();
  Pump();
  EXPECT_GT(main->height(), 360) << "grown again";
  EXPECT_EQ(tips, 0);
}

// The same in a lesson, whose exercise waits behind the lesson's introduction.
TEST(ExerciseScreenLesson, AWindowTooShortForALessonGrowsWithinItsScreen) {
  hmtest::TProgramEnvironment env{"screen-lesson-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;
  bool introduced = false;
  modals.On("TutorLessonIntro", [&](QDialog& d) {
    introduced = true;
    d.accept();
  });
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  QWidget* main = program.MainWindow();
  const QRect room = ShowShortAtTheTop(main);
  ProgramSettingsRec.TutorModeOn = 1;
  program.Windows()->Windows()->Execute(kExerciseActionIds[3]);
  ASSERT_TRUE(hmtest::PumpUntil([&] { return introduced; }, 5000));
  Pump();
  EXPECT_EQ(program.Kernel()->CurrentExercise(), 3);
  EXPECT_TRUE(program.Kernel()->TutorMode());
  EXPECT_GT(main->height(), 360) << "grown";
  EXPECT_TRUE(room.contains(main->frameGeometry())) << main->height();
  program.Shutdown();
}

// The start dialog on the smallest window: Begin stays within reach.
TEST_F(ExerciseScreenProgram, BeginStaysWithinReachOnTheSmallestWindow) {
  QWidget* main = program.MainWindow();
  main->setMinimumSize(790, 500);
  main->setGeometry(0, 0, 790, 500);
  main->show();
  program.Kernel()->SelectExercise(0);
  Pump();
  auto* begin = main->findChild<QWidget*>("Button_Begin");
  ASSERT_NE(begin, nullptr);
  auto* client = main->findChild<QScrollArea*>("ScrollBox_Client");
  ASSERT_NE(client, nullptr);
  const QPoint at = begin->mapTo(client->widget(), QPoint(0, 0));
  EXPECT_LE(at.y() + begin->height(), client->verticalScrollBar()->maximum() + client->viewport()->height());
  EXPECT_LE(at.x() + begin->width(), client->horizontalScrollBar()->maximum() + client->viewport()->width());
  EXPECT_GE(at.y(), 0);
}

}  // namespace

namespace {

// Black pixels along a row of the staff's picture, right of the clefs.
int BlackAlong(const QImage& img, int y) {
  int n = 0;
  if (y < 0 || y >= img.height()) return 0;
  for (int x = img.width() / 2; x < img.width() - 40; ++x) n += qGray(img.pixel(x, y)) < 60;
  return n;
}

// Switching the staff to the treble clef alone and back: the sheet is fitted
// and drawn again for the new clef at once (no lower staff left standing,
// room for the clef above), input starts on the new staff, and the answer's
// tones stand where their pitches belong.
TEST_F(ExerciseScreenProgram, SwitchingTheClefRedrawsTheStaffForTheNewClef) {
  program.MainWindow()->resize(1280, 900);
  program.Kernel()->SelectExercise(1);
  Pump();
  tHmtMainCommon& common = *program.Windows()->Common();
  QAction* staffInput = common.Action(ControlName(tControlId::Action_AnswerInput_Staff));
  if (!staffInput->isChecked()) staffInput->trigger();
  auto& ex = dynamic_cast<tExTonesID&>(*program.Kernel()->Exercise(1));
  ex.NewQuestion();
  for (int p : {62, 65, 69}) ex.InstrumentMouseDown(iiPiano, p), ex.InstrumentMouseUp(false);
  Pump();
  auto* panel = dynamic_cast<TExerciseScreenPanel*>(common.Panel1());
  ASSERT_NE(panel, nullptr);
  TSheet& sheet = panel->Sheet1;
  for (const char* clef : {ControlName(tControlId::Action_Clef_G), ControlName(tControlId::Action_Clef_Double),
                           ControlName(tControlId::Action_Clef_G)}) {
    SCOPED_TRACE(clef);
    QAction* a = common.Action(clef);
    ASSERT_NE(a, nullptr);
    a->setEnabled(true);
    a->trigger();
    Pump();
    const bool grand = std::string(clef) == ControlName(tControlId::Action_Clef_Double);
    EXPECT_EQ(sheet.IsGrandStaff(), grand);
    EXPECT_EQ(sheet.ActiveStaff, grand ? ctDoubleG : ctSingleG);
    EXPECT_GE(sheet.StaffTop, sheet.ClefRoomAbove(sheet.LineSpacing));
    const QImage img = sheet.PaintBox->Picture();
    const int s = sheet.LineSpacing;
    const int lowerTop = sheet.StaffTop + 4 * s + sheet.StaffGap;
    // Lines of the upper staff, and of the lower one only on a grand staff.
    EXPECT_GT(BlackAlong(img, sheet.StaffTop), img.width() / 4);
    EXPECT_EQ(BlackAlong(img, lowerTop) > img.width() / 4, grand);
    for (int i = 0; i < ex.AnswerCount; ++i) {
      const tNoteEx& t = ex.AnswerTones[size_t(i)];
      const int natural = t.Note.Tone + t.Note.Spelling;
      EXPECT_EQ(t.Y, sheet.NoteY(natural, 0, sheet.OnLowerStaff(natural, t.LowerStaff == 1))) << "tone " << int(t.Note.Tone);
    }
  }
}

}  // namespace

namespace {

// The program with the delivered English texts: the bar's counter and score
// have texts to show.
class ExerciseScreenProgramInEnglish : public ExerciseScreenProgram {
 protected:
  ExerciseScreenProgramInEnglish() {
    const QString folder = env_.Root + "/program";
    QDir().mkpath(folder + "/Language");
    QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan", folder + "/Language/English.lan");
    qputenv("HARMONAUT_PROGRAM_DIR", folder.toLocal8Bit());  // put back by env_
  }
  void TearDown() override {
    ExerciseScreenProgram::TearDown();
    ClearLanguageTexts();
  }
};

// The bottom bar's counter and score, also after the window got narrower
// or wider: shown whole within the bar, or not at all.
TEST_F(ExerciseScreenProgramInEnglish, TheScoreStaysWholeWhenTheWindowNarrows) {
  QWidget* main = program.MainWindow();
  main->setMinimumSize(790, 500);
  main->setGeometry(0, 0, 800, 600);
  main->show();
  Pump();
  // As a user goes: an item exercise first (its score is short), then
  // melodic dictation (its score names the questions and the last score),
  // then chord progressions (more tool buttons beside the bar: the score has
  // no room of its own and the counter's label carries it).
  program.Kernel()->SelectExercise(1);
  Pump();
  program.Kernel()->Exercise(1)->NewQuestion();
  Pump();
  auto* bar = main->findChild<QWidget*>(ControlName(tControlId::ToolWin_Results));
  ASSERT_NE(bar, nullptr);
  for (int e : {int(ex9MeloDict), int(ex10ChordProg)}) {
    program.Kernel()->SelectExercise(e);
    Pump();
    TExerciseBaseClass* ex = program.Kernel()->Exercise(e);
    ex->NewQuestion();
    ex->CheckAnswer();
    Pump();
    for (int width : {800, 1280, 800}) {
      SCOPED_TRACE(testing::Message() << "exercise " << e << ", width " << width);
      main->resize(width, 600);
      Pump();
      for (const char* name : {"Label_Score", "Label_CorrectTotal"}) {
        auto* l = main->findChild<QLabel*>(name);
        ASSERT_NE(l, nullptr);
        if (!l->isVisible()) continue;
        if (std::string(name) == "Label_CorrectTotal") {
          EXPECT_FALSE(l->text().isEmpty());
        }
        if (l->text().isEmpty()) continue;
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->contentsRect().width())
            << name << " " << l->text().toStdString();
        const int textEnd = l->contentsRect().left() + QFontMetrics(l->font()).horizontalAdvance(l->text());
        EXPECT_LE(l->mapTo(bar, QPoint(textEnd, 0)).x(), bar->width()) << name << " " << l->text().toStdString();
      }
    }
  }
}

}  // namespace

namespace {

// Showing and hiding the piano and the fretboard (the answer-input buttons
// of the bottom tool bar) changes no question: in every exercise, before a
// question, with one asked and after its answer, none is asked or played
// and the automatic new question is neither armed nor stopped by it.
TEST_F(ExerciseScreenProgram, SwitchingAnAnswerInputChangesNoQuestion) {
  QMainWindow* main = program.MainWindow();
  main->resize(800, 600);
  main->show();
  tHmtMainCommon& common = *program.Windows()->Common();
  auto* bar = main->findChild<QToolBar*>("ToolWin_AnswerInputButtons");
  ASSERT_NE(bar, nullptr);
  QTimer* autoNew = Timer("AutoNewQuestTimer");
  ASSERT_NE(autoNew, nullptr);
  int clicks = 0;
  for (int n = 1; n <= 12; ++n) {
    program.Kernel()->SelectExercise(n);
    Pump();
    TExerciseBaseClass& ex = *program.Kernel()->Exercise(n);
    for (const char* state : {"before a question", "asked", "answered"}) {
      SCOPED_TRACE(std::to_string(n) + " " + state);
      if (state[0] == 'a' && state[1] == 's') {
        ex.NewQuestion();
        Pump();
      } else if (state[0] == 'a') {
        ex.CheckAnswer();
        Pump();
      }
      ex.QuestionStart = -1;  // a new question stamps its start
      const int plays = ex.PlayCount;
      const bool armed = autoNew->isActive();
      for (const char* name : {"Action_AnswerInput_Piano", "Action_AnswerInput_Guitar", "Action_AnswerInput_Piano",
                               "Action_AnswerInput_Guitar"}) {
        QAction* a = common.Action(name);
        ASSERT_NE(a, nullptr);
        QWidget* button = bar->widgetForAction(a);
        if (!a->isEnabled() || !button || !button->isVisible()) continue;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        Pump();
        ++clicks;
        EXPECT_EQ(ex.QuestionStart, -1) << name;
        EXPECT_EQ(ex.PlayCount, plays) << name;
        EXPECT_EQ(autoNew->isActive(), armed) << name;
      }
    }
  }
  // The instrument exercises offer both buttons in all three states.
  EXPECT_GE(clicks, 4 * 3 * 7);
}

}  // namespace
