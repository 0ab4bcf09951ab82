// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise-option menus of the main window: what the screen shows, how
// questions are repeated, timed and answered, and how the fretboard is
// tuned. Every option is a pair: a click handler that stores the new value
// in the user's settings record (ProgramSettingsRec) and a setter that shows
// the value in its menu and hands it to the current exercise when that
// exercise uses it. The kernel calls the same setters when it applies an
// exercise set-up's controlled settings.
//
// The menus, actions and timers themselves belong to the main window and the
// common module; TOptionMenus finds them by object name below the roots it
// is given (menu items are QActions whose data() is the item's Tag, a menu's
// items are its QMenu's actions in order, separators included).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "data/DataAxs_Records.h"
#include "theory/ScreenGuitar.h"

class QAction;
class QMenu;
class QObject;
class QTimer;

// The tone naming and note identification in force (the kernel compares
// them when it applies a set-up).
extern tToneNaming CurrentToneNaming;
extern tNoteIdentification CurrentNoteIdentification;

// What the option setters change on the exercise screen besides the
// exercise: the staff sheet, the pitch meter and the fretboard of the common
// module. The common module implements it; without one the null screen
// (TNullOptionScreen) answers.
class IOptionScreen {
 public:
  virtual ~IOptionScreen() = default;
  virtual void SetSheetShowKeySignature(bool on) = 0;
  virtual void SetSheetShowKeyName(bool on) = 0;
  virtual void RepaintStaff() = 0;
  virtual void RepaintPitchMeter() = 0;
  virtual void RefreshFretboard() = 0;
  // Lays the fretboard out again (left-handed changed) and repaints it.
  virtual void RelayoutFretboard() = 0;
  // Lays the exercise screen out again (tuning changed).
  virtual void LayoutAnswerArea() = 0;
  virtual void UpdateResultsWindow() = 0;
  // Opens the custom tuning editor on the stored custom tuning; true when
  // the user confirmed.
  virtual bool EditCustomTuning(tStringTones& tones, bool& octaveUp) = 0;
};

// The exercise screen where there is none: changes and repaints nothing;
// the custom tuning editor counts as cancelled.
class TNullOptionScreen : public IOptionScreen {
 public:
  void SetSheetShowKeySignature(bool) override {}
  void SetSheetShowKeyName(bool) override {}
  void RepaintStaff() override {}
  void RepaintPitchMeter() override {}
  void RefreshFretboard() override {}
  void RelayoutFretboard() override {}
  void LayoutAnswerArea() override {}
  void UpdateResultsWindow() override {}
  bool EditCustomTuning(tStringTones&, bool&) override { return false; }
};

class TOptionMenus {
 public:
  // Roots: the main window and the common module (menus, actions, timers
  // are looked up below each in turn).
  explicit TOptionMenus(std::vector<QObject*> roots, IOptionScreen* screen = nullptr);

  // --- setters
  void SetPlayToneOnClick(bool value);
  void SetShowFirstTone(bool value);
  void SetShowKeySignature(bool value);
  void SetShowKeyName(bool value);
  void SetEvaluateNoteLength(bool value);
  void SetAutoAnswer(int mode);
  void SetToneNaming(int naming);
  void SetPlayQuestionLimit(int n);
  void SetAutoNewQuestion(bool enabled, bool ifCorrect);
  void SetAutoNewQuestionDelay(int seconds);
  void SetAutoReplayQuestion(bool value);
  void SetAutoReplayDelay(int seconds);
  void SetAnswerTimeLimit(int seconds);

  // --- click handlers (Sender's Tag where the family shares one)
  void Menub_PlayToneOnClickClick();
  void Menub_ShowFirstToneClick();
  void Menub_ShowKeySignatureClick();
  void Menub_ShowkeynameClick();
  void Menub_EvaluateNoteLengthClick();
  void Menub_AutoAnswerClick(int tag);
  void Menub_Tonenaming_Click(int tag);
  void Menub_NoteIDClick(int tag);
  void Menub_PlayQuestionLimitClick(int tag);
  void Menub_AutoNewClick(int tag);
  void AutoNewDelayClick(int seconds);
  void Menub_AutoReplayQuestionClick();
  void AutoReplayDelayClick(int seconds);
  void Menub_AnswerTimeLimitClick(int tag);
  void Menub_PlayRhythmwithmetronomeClick();
  void Menub_ClapRhythmWithMetronomeClick();
  void Menub_PlayLeadInClick();
  void Menub_AutoShowRhythmClick();
  void GuitarTuningClick(int row);
  void Menub_Guitar_LefthandedClick();
  void Menub_Guitar_ShowDotsClick();
  // Submenus refresh their marks when opened.
  void Menub_TonenamingClick();
  void Menub_NoteIdentificationClick();

  // Connects the handlers above to the actions and menus found below the
  // roots (each found item once; missing ones are skipped). Delay items are
  // the actions of Menub_AutoNewQuestion from index 5 and of
  // Menub_ReplayQuestion from index 3.
  void ConnectMenus();

  // --- rules shared with the tests
  // Index of the item to check: the first item from First on whose Tag is
  // not below Value, else the last item; -1 for a menu with no item there.
  static int FirstItemNotBelow(const QMenu* menu, int first, int value);
  // Interval of the automatic replay: at least one second.
  static int ReplayInterval(int seconds);
  // Interval of the automatic next question.
  static int AutoNewInterval(int seconds) { return seconds * 1000 + 1; }

  QAction* Action(const char* name) const;
  QMenu* Menu(const char* name) const;
  QTimer* Timer(const char* name) const;

 private:
  void Check(const char* name, bool on) const;
  // Checks item Index and clears the other items From..To - 1 (To -1: to the end).
  void CheckIndex(QMenu* menu, int index, int from = 0, int to = -1) const;
  std::vector<QObject*> roots_;
  IOptionScreen* screen_;
  TNullOptionScreen quiet_;
};
