// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExerciseBase_Buttons.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "exercises/ExerciseServices.h"

// Places the button at 4,4 with its current width and a height of 25. StrongFocus lets both Tab
// and a click give it focus, and focusInEvent relies on that to record the focused answer.
tMyButton::tMyButton(QWidget* Owner) : tTabKeyButton(Owner) {
  setGeometry(4, 4, width(), 25);
  setFocusPolicy(Qt::StrongFocus);
}

// Casts to QKeyEvent only after checking for KeyPress, so other event types are never cast. Any
// key other than Tab or Backtab also yields null.
QKeyEvent* TabKeyPress(QEvent* e) {
  if (e->type() != QEvent::KeyPress) return nullptr;
  auto* key = static_cast<QKeyEvent*>(e);
  return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ? key : nullptr;
}

// Returns whether keyPress ran, so event() can skip QPushButton's own handling, which would
// otherwise move the focus along the chain.
bool PassTabKey(QEvent* e, const std::function<void(QKeyEvent*)>& keyPress) {
  QKeyEvent* key = TabKeyPress(e);
  if (key) keyPress(key);
  return key != nullptr;
}

// Tab and Backtab both map to nkTab, and the direction comes from shift. Any other key, or a null
// Screen, returns false without accepting, so the button's default handler still gets the key.
bool RouteControlButtonKey(QKeyEvent& Key, int Tag, IControlButtonFocusScreen* Screen,
                           const std::function<void(bool Next)>& MoveInTabOrder) {
  tNavKey key = nkOther;
  switch (Key.key()) {
    case Qt::Key_Tab: case Qt::Key_Backtab: key = nkTab; break;
    case Qt::Key_Down: key = nkDown; break;
    case Qt::Key_Up: key = nkUp; break;
    case Qt::Key_Left: key = nkLeft; break;
    case Qt::Key_Right: key = nkRight; break;
    default: break;
  }
  if (key == nkOther || !Screen) return false;
  // The key is accepted before the target is known, so it is consumed even when the target turns
  // out to be None.
  Key.accept();
  // Shift+Tab can arrive as Key_Backtab, so Backtab counts as shifted even without the modifier
  // flag.
  const bool shift = (Key.modifiers() & Qt::ShiftModifier) || Key.key() == Qt::Key_Backtab;
  const tFocusTarget target = ControlButtonKeyTarget(Tag, key, shift, ExKernel().CurrentExerciseObject(), *Screen);
  switch (target.Kind) {
    case tFocusTargetKind::None:
      break;
    case tFocusTargetKind::NextInTabOrder:
    case tFocusTargetKind::PreviousInTabOrder:
      // Both tab-order kinds are passed on as one flag, true for next.
      MoveInTabOrder(target.Kind == tFocusTargetKind::NextInTabOrder);
      break;
    default:
      Screen->ApplyFocus(target);
      break;
  }
  return true;
}

// Tab and Backtab go straight to keyPressEvent and report the event as handled. Every other event
// takes the normal QPushButton path.
bool tTabKeyButton::event(QEvent* e) {
  return PassTabKey(e, [this](QKeyEvent* key) { keyPressEvent(key); }) || QPushButton::event(e);
}

void tMyButton::focusInEvent(QFocusEvent* e) {
  QPushButton::focusInEvent(e);
  // With no current exercise, nothing is recorded.
  if (TExerciseBaseClass* ex = ExKernel().CurrentExerciseObject()) ex->WinState.FocusedAnswerButton = Tag;
}

void tMyButton::keyPressEvent(QKeyEvent* e) {
  // OnKeyDown may be empty. A key that is not handled falls through to QPushButton, where space
  // clicks the button.
  if (OnKeyDown && OnKeyDown(*this, *e)) {
    e->accept();
    return;
  }
  QPushButton::keyPressEvent(e);
}

tMYhlSkinButton::tMYhlSkinButton(QWidget* Owner) : tTabKeyButton(Owner) { setFocusPolicy(Qt::StrongFocus); }

void tMYhlSkinButton::focusInEvent(QFocusEvent* e) {
  QPushButton::focusInEvent(e);
  if (TExerciseBaseClass* ex = ExKernel().CurrentExerciseObject()) ex->WinState.SelectedButton = Tag;
}

void tMYhlSkinButton::keyPressEvent(QKeyEvent* e) {
  // focusNextPrevChild serves as the tab-order move for targets that leave the control buttons.
  if (!RouteControlButtonKey(*e, Tag, FocusScreen, [this](bool Next) { focusNextPrevChild(Next); }))
    QPushButton::keyPressEvent(e);  // space clicks the button
}
