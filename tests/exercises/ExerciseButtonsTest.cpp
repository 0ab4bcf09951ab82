// SPDX-License-Identifier: GPL-3.0-or-later
// The answer and control buttons of the exercise screen: focus bookkeeping
// in the current exercise and keyboard navigation with arrow keys and Tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "ExerciseTestSupport.h"
#include "QuietExercise.h"
#include "exercises/ExerciseBase_Buttons.h"

using namespace exercisetest;

namespace {

class TProbe : public exercisetest::TQuietExercise<TExerciseBaseClass> {
 public:
  TProbe() { ExNo = 1; }
};

class FocusScreen : public IControlButtonFocusScreen {
 public:
  bool ControlButtonCanFocus(int i) const override { return i != 2; }
  int AnswerButtonCount() const override { return 3; }
  bool AnswerButtonCanFocus(int n) const override { return n >= 1 && n <= 3; }
  bool ClapPadCanFocus() const override { return false; }
  void ApplyFocus(const tFocusTarget& t) override { Applied.push_back(t); }
  std::vector<tFocusTarget> Applied;
};

void Press(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  QCoreApplication::sendEvent(&w, &e);
}

TEST(ExerciseButtons, FocusIsRememberedByTheCurrentExercise) {
  TestKernel kernel;
  TProbe ex;
  kernel.CurrentObject = &ex;
  ServiceScope scope(&kernel, nullptr, nullptr);
  QWidget parent;
  tMyButton answer(&parent);
  answer.Tag = 7;
  EXPECT_EQ(answer.geometry().left(), 4);
  EXPECT_EQ(answer.geometry().top(), 4);
  EXPECT_EQ(answer.height(), 25);
  tMYhlSkinButton control(&parent);
  control.Tag = 3;
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&answer, &in);
  QCoreApplication::sendEvent(&control, &in);
  EXPECT_EQ(ex.WinState.FocusedAnswerButton, 7);
  EXPECT_EQ(ex.WinState.SelectedButton, 3);
  // No current exercise: nothing to remember, nothing breaks.
  kernel.CurrentObject = nullptr;
  answer.Tag = 9;
  QCoreApplication::sendEvent(&answer, &in);
  EXPECT_EQ(ex.WinState.FocusedAnswerButton, 7);
}

TEST(ExerciseButtons, ArrowKeysAndTabReachTheControlButtonsHandler) {
  TestKernel kernel;
  TProbe ex;
  ex.WinState.FocusedAnswerButton = 2;
  kernel.CurrentObject = &ex;
  ServiceScope scope(&kernel, nullptr, nullptr);
  QWidget parent;
  tMYhlSkinButton control(&parent);
  control.Tag = 3;
  FocusScreen screen;
  control.FocusScreen = &screen;
  int clicks = 0;
  QObject::connect(&control, &QPushButton::clicked, [&clicks] { ++clicks; });

  Press(control, Qt::Key_Left);   // 2 cannot take the focus: 1
  Press(control, Qt::Key_Right);  // 4
  Press(control, Qt::Key_Tab);    // into the answer area
  Press(control, Qt::Key_Down);
  Press(control, Qt::Key_Left, Qt::ShiftModifier);  // nothing
  using K = tFocusTargetKind;
  const std::vector<tFocusTarget> expected = {
      {K::ControlButton, 1}, {K::ControlButton, 4}, {K::AnswerButton, 2}, {K::AnswerButton, 2}};
  EXPECT_EQ(screen.Applied, expected);
  EXPECT_EQ(clicks, 0);

  // Other keys keep the button's own handling.
  Press(control, Qt::Key_A);
  EXPECT_EQ(screen.Applied.size(), 4u);

  // The answer buttons pass arrow keys and Tab to the hooked handler.
  tMyButton answer(&parent);
  std::vector<int> keys;
  answer.OnKeyDown = [&keys](tMyButton&, QKeyEvent& k) {
    keys.push_back(k.key());
    return true;
  };
  Press(answer, Qt::Key_Tab);
  Press(answer, Qt::Key_Up);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Tab, Qt::Key_Up}));
}

}  // namespace
