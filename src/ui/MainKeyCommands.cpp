// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainKeyCommands.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "data/DataAxs.h"
#include "data/ExerciseTraits.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/OptionMenus.h"

// Starts false. In this file only the Alt+1, Alt+2 and Alt+3 branches of MainFormKeyDown read it.
bool CustomMode = false;

namespace {

// Without a kernel this yields 0, which falls outside the 1..12 range of the Ctrl+F3 branch.
int Current() { return Kernel() ? Kernel()->CurrentExercise() : 0; }
// Null unless the current exercise answers by claps and its object really is a tClapExercise, so
// clap presses and releases do nothing in any other exercise.
tClapExercise* CurrentClapExercise() {
  const int e = Current();
  return ExTraits(e).ClapsAnswer ? dynamic_cast<tClapExercise*>(Kernel()->Exercise(e)) : nullptr;
}

}  // namespace

TMainKeyCommands::TMainKeyCommands(QWidget* mainWindow, TOptionMenus* menus, std::vector<QObject*> otherRoots)
    : main_(mainWindow), menus_(menus), roots_(std::move(otherRoots)) {
  // The main window goes first, so Find and ExecuteAction prefer its children over those of the
  // other roots when names repeat.
  roots_.insert(roots_.begin(), mainWindow);
}

// Returns the first widget with that object name, searching the roots in order and skipping null
// ones; null when none has it.
QWidget* TMainKeyCommands::Find(const char* name) const {
  for (QObject* r : roots_)
    if (r)
      if (auto* w = r->findChild<QWidget*>(QString::fromLatin1(name))) return w;
  return nullptr;
}

void TMainKeyCommands::ExecuteAction(tControlId id) {
  for (QObject* r : roots_)
    if (r)
      if (auto* a = r->findChild<QAction*>(QString::fromLatin1(ControlName(id)))) {
        // Only the first action found is triggered, even if another root carries one of the same
        // name.
        a->trigger();
        return;
      }
  qWarning("The key commands find no action %s", ControlName(id));
}

// Any key not listed gives 0, which KeyPress and KeyRelease treat as not theirs, so the window
// handles it normally. Left, Right, Insert and Delete map to the fixed numbers below and reach the
// tone exercises through MainFormKeyDown.
int TMainKeyCommands::VirtualKey(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Control: return vkControl;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_F3: return vkF3;
    case Qt::Key_1: return vk1;
    case Qt::Key_2: return vk2;
    case Qt::Key_3: return vk3;
    case Qt::Key_Left: return 37;
    case Qt::Key_Right: return 39;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

QAbstractButton* TMainKeyCommands::ABButtonOfKey(const QKeyEvent& e) const {
  const char* name = e.key() == Qt::Key_A ? "ButtonA" : e.key() == Qt::Key_B ? "ButtonB" : nullptr;
  // A and B answer as typed, capital (Shift) or small, and with Alt as
  // the buttons' own mnemonics.
  const Qt::KeyboardModifiers held = e.modifiers() & ~Qt::KeypadModifier;
  // Ctrl, Meta or Shift+Alt with the letter yields no button. For example, Shift+A passes and
  // Ctrl+A does not.
  if (!name || (held != Qt::NoModifier && held != Qt::ShiftModifier && held != Qt::AltModifier)) return nullptr;
  // Alt+letter skips the focus test, because a mnemonic works even while text is being typed.
  if (held != Qt::AltModifier) {
    QWidget* focus = QApplication::focusWidget();
    const auto* combo = qobject_cast<QComboBox*>(focus);
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QTextEdit*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QMenuBar*>(focus) || (combo && combo->isEditable()))
      return nullptr;
  }
  auto* button = qobject_cast<QAbstractButton*>(Find(name));
  // A hidden or disabled button yields null, so the key then falls through to the usual handling.
  return button && button->isVisible() && button->isEnabled() ? button : nullptr;
}

// Uses the same test as KeyPress, so a key claimed ahead of the shortcuts is the one KeyPress then
// clicks.
bool TMainKeyCommands::ClaimsKey(const QKeyEvent& e) const { return ABButtonOfKey(e) != nullptr; }

bool TMainKeyCommands::KeyPress(QKeyEvent& e) {
  if (QAbstractButton* button = ABButtonOfKey(e)) {
    // An auto-repeated A or B is still consumed but clicks nothing, so holding the key answers
    // once.
    if (!e.isAutoRepeat()) button->click();
    return true;
  }
  const int key = VirtualKey(e);
  // Each repeat of a held Ctrl would otherwise be a clap; dropping them leaves one clap per press.
  // Other repeated keys still go on.
  if (key == 0 || (key == vkControl && e.isAutoRepeat())) return false;
  return MainFormKeyDown(key, e.modifiers());
}

bool TMainKeyCommands::KeyRelease(QKeyEvent& e) {
  const int key = VirtualKey(e);
  // Auto-repeat releases are skipped, so a clap ends only on the real release.
  if (key == 0 || e.isAutoRepeat()) return false;
  MainFormKeyUp(key, e.modifiers());
  // Releases are never consumed, whatever MainFormKeyUp did.
  return false;
}

// The four branches exclude each other. The custom-mode block after them runs in addition and
// never changes the result.
bool TMainKeyCommands::MainFormKeyDown(int key, Qt::KeyboardModifiers shift) {
  const int e = Current();
  bool consumed = false;
  if (ExTraits(e).ClapsAnswer && key == vkControl) {
    // A bare Ctrl press is a clap; it goes to no other handler.
    if (tClapExercise* clap = CurrentClapExercise()) clap->ClapDown(false, 0, 0);
    consumed = true;
  } else if (key == vkEscape) {
    auto* tones = ExTraits(e).AnswersWithTones ? dynamic_cast<tExTonesID*>(Kernel()->Exercise(e)) : nullptr;
    // A pending input tone is dropped first; only an Escape with none pending goes back to the
    // overview.
    if (tones && tones->PendingSource != iiNone) {
      tones->PendingSource = iiNone;
      tones->StopPlaying(false, true);
    } else {
      ExecuteAction(tControlId::Action_Overview);
    }
    consumed = true;
  } else if (e >= 1 && e <= 12 && key == vkF3 && (shift & Qt::ControlModifier)) {
    // Ctrl+F3 switches the automatic next question while the set-up lets
    // the user choose it.
    QAction* disabledItem = menus_ ? menus_->Action("Menub_AutoNew_Disabled") : nullptr;
    // The disabled item's enabled state decides whether Ctrl+F3 acts. When it is off, the key is
    // ignored but not consumed.
    if (disabledItem && disabledItem->isEnabled() && menus_) {
      ProgramSettingsRec.AutoNewQuestion = !ProgramSettingsRec.AutoNewQuestion;
      menus_->SetAutoNewQuestion(ProgramSettingsRec.AutoNewQuestion, ProgramSettingsRec.AutoNewOnlyIfCorrect);
    }
  } else if (ExTraits(e).AnswersWithTones) {
    if (auto* tones = dynamic_cast<tExTonesID*>(Kernel()->Exercise(e))) {
      // HandleKey gets a copy it may clear. The key counts as consumed when HandleKey leaves it at
      // 0.
      uint16_t k = uint16_t(key);
      tones->HandleKey(k, shift & Qt::ControlModifier);
      consumed = k == 0;
    }
  }

  if (CustomMode && (shift & Qt::AltModifier)) {
    if (key == vk1) {
      if (QWidget* label = Find("Label_DebugWindowSize")) {
        // Toggles the label. ShowWindowSize writes the size only once the label is visible.
        label->setVisible(label->isHidden());
        ShowWindowSize();
      }
    } else if (key == vk2) {
      if (main_) main_->resize(816, 600);
      // Window positions 1 to 3 take the new size. Position 0, which ShowMainWindow reads, keeps
      // its value.
      for (int i = 1; i <= 3; ++i) {
        ProgramSettingsRec.WindowPositions[i].Width = 816;
        ProgramSettingsRec.WindowPositions[i].Height = 600;
      }
    } else if (key == vk3) {
      // Made-up tutor results for the results displays.
      if (Kernel()) Kernel()->AddCustomLessons();
    }
  }
  return consumed;
}

void TMainKeyCommands::MainFormKeyUp(int key, Qt::KeyboardModifiers) {
  // Only the release of Ctrl ends a keyboard clap.
  if (key != vkControl) return;
  if (tClapExercise* clap = CurrentClapExercise()) clap->ClapUp(false, 0);
}

void TMainKeyCommands::ClapAreaMouseDown() {
  if (tClapExercise* clap = CurrentClapExercise()) clap->ClapDown(false, 0, 0);
}

void TMainKeyCommands::ClapAreaMouseUp() {
  if (tClapExercise* clap = CurrentClapExercise()) clap->ClapUp(false, 0);
}

void TMainKeyCommands::CycleWindowSizeClick() {
  QWidget* label = Find("Label_DebugWindowSize");
  // The tag runs 1, 2, 3, 0 and picks a row of kPresetSizes. A label without a Tag property reads
  // as 0, so the first click gives 800x574. Without the label the size is always 640x480.
  int tag = label ? label->property("Tag").toInt() + 1 : 0;
  if (tag > 3) tag = 0;
  if (label) label->setProperty("Tag", tag);
  if (main_) main_->resize(kPresetSizes[tag][0], kPresetSizes[tag][1]);
  ShowWindowSize();
}

void TMainKeyCommands::ShowWindowSize() {
  auto* label = qobject_cast<QLabel*>(Find("Label_DebugWindowSize"));
  // Nothing is written while the label is hidden or missing, or while the main window is null.
  if (!label || label->isHidden() || !main_) return;
  label->setText(QString("%1x%2").arg(main_->width()).arg(main_->height()));
  label->update();
}
