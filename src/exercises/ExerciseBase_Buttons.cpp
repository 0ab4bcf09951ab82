#include "exercises/ExerciseBase_Buttons.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "exercises/ExerciseServices.h"

tMyButton::tMyButton(QWidget* Owner) : QPushButton(Owner) {
  setGeometry(4, 4, width(), 25);
  setFocusPolicy(Qt::StrongFocus);
}

namespace {
// Tab and Backtab would move the focus before the button sees them; the
// exercise buttons navigate themselves, so those keys go to keyPressEvent.
QKeyEvent* TabKeyPress(QEvent* e) {
  if (e->type() != QEvent::KeyPress) return nullptr;
  auto* key = static_cast<QKeyEvent*>(e);
  return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ? key : nullptr;
}
}  // namespace

bool tMyButton::event(QEvent* e) {
  if (QKeyEvent* key = TabKeyPress(e)) {
    keyPressEvent(key);
    return true;
  }
  return QPushButton::event(e);
}

void tMyButton::focusInEvent(QFocusEvent* e) {
  QPushButton::focusInEvent(e);
  if (TExerciseBaseClass* ex = ExKernel().CurrentExerciseObject()) ex->WinState.FocusedAnswerButton = Tag;
}

void tMyButton::keyPressEvent(QKeyEvent* e) {
  if (OnKeyDown && OnKeyDown(*this, *e)) {
    e->accept();
    return;
  }
  QPushButton::keyPressEvent(e);
}

tMYhlSkinButton::tMYhlSkinButton(QWidget* Owner) : QPushButton(Owner) { setFocusPolicy(Qt::StrongFocus); }

bool tMYhlSkinButton::event(QEvent* e) {
  if (QKeyEvent* key = TabKeyPress(e)) {
    keyPressEvent(key);
    return true;
  }
  return QPushButton::event(e);
}

void tMYhlSkinButton::focusInEvent(QFocusEvent* e) {
  QPushButton::focusInEvent(e);
  if (TExerciseBaseClass* ex = ExKernel().CurrentExerciseObject()) ex->WinState.SelectedButton = Tag;
}

void tMYhlSkinButton::keyPressEvent(QKeyEvent* e) {
  tNavKey key = nkOther;
  switch (e->key()) {
    case Qt::Key_Tab: case Qt::Key_Backtab: key = nkTab; break;
    case Qt::Key_Down: key = nkDown; break;
    case Qt::Key_Up: key = nkUp; break;
    case Qt::Key_Left: key = nkLeft; break;
    case Qt::Key_Right: key = nkRight; break;
    default: break;
  }
  if (key == nkOther || !FocusScreen) {
    QPushButton::keyPressEvent(e);  // space clicks the button
    return;
  }
  e->accept();
  const bool shift = (e->modifiers() & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
  const tFocusTarget target =
      ControlButtonKeyTarget(Tag, key, shift, ExKernel().CurrentExerciseObject(), *FocusScreen);
  switch (target.Kind) {
    case tFocusTargetKind::None:
      break;
    case tFocusTargetKind::NextInTabOrder:
    case tFocusTargetKind::PreviousInTabOrder:
      focusNextPrevChild(target.Kind == tFocusTargetKind::NextInTabOrder);
      break;
    default:
      FocusScreen->ApplyFocus(target);
      break;
  }
}
