// SPDX-License-Identifier: GPL-3.0-or-later
// The two button classes of the exercise screen: tMyButton, one
// multiple-choice answer button, and tMYhlSkinButton, one of the five control
// buttons, which moves the keyboard focus between the control buttons and
// into the answer area. Both receive the arrow and Tab keys themselves.
#pragma once

#include <QPushButton>
#include <functional>

#include "exercises/ExerciseBase.h"

// A push button whose keyPressEvent also gets Tab and Backtab (TabKeyPress).
class tTabKeyButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  bool event(QEvent* e) override;
};

class tMyButton : public tTabKeyButton {
 public:
  explicit tMyButton(QWidget* Owner);
  int Tag = 0;  // answer number 1..120
  // Key handler of the answer area (arrow keys, Tab); true = handled.
  std::function<bool(tMyButton& Button, QKeyEvent& Key)> OnKeyDown;

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// Applies a focus target of ControlButtonKeyTarget on the real screen.
class IControlButtonFocusScreen : public IControlButtonFocus {
 public:
  virtual void ApplyFocus(const tFocusTarget& Target) = 0;
};

// Tab and Backtab would move the focus before a button sees them; the
// exercise buttons navigate themselves, so their event() hands the key
// press this returns (null for other events) to keyPressEvent.
QKeyEvent* TabKeyPress(QEvent* e);
// For a button's event(): hands a Tab or Backtab press to keyPress; true
// when it did (the event is then handled).
bool PassTabKey(QEvent* e, const std::function<void(QKeyEvent*)>& keyPress);

// The arrow and Tab keys of control button Tag move the focus on Screen, or
// along the tab order through MoveInTabOrder (Next or previous); true when
// the key was one of those and Screen is set. Other keys are left to the
// button.
bool RouteControlButtonKey(QKeyEvent& Key, int Tag, IControlButtonFocusScreen* Screen,
                           const std::function<void(bool Next)>& MoveInTabOrder);

class tMYhlSkinButton : public tTabKeyButton {
 public:
  explicit tMYhlSkinButton(QWidget* Owner);
  int Tag = 0;  // control-button index 0..4
  // The screen whose buttons the arrow keys move between (not owned).
  IControlButtonFocusScreen* FocusScreen = nullptr;

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};
