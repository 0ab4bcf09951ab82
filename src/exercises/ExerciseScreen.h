// SPDX-License-Identifier: GPL-3.0-or-later
// The shared exercise screen as an exercise sees it while it is attached,
// in roles: the control actions and buttons, the score line and info panel,
// the exercise timers, the staffs and instruments, the clap pad and rhythm
// displays, the A and B buttons. The common module implements all of them
// and lends the screen to the current exercise; a part of an exercise that
// needs one role holds only that role. TNullExerciseScreen is the screen
// where none exists.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"

class tPiano;
class tGuitar;

// Receiver of the clicks on the large A and B buttons (interval comparison).
class IABButtonsTarget {
 public:
  virtual ~IABButtonsTarget() = default;
  virtual void ABButtonClick(int Which) = 0;  // 1 = A, 2 = B
};

// Receiver of the paint passes of both rhythm staffs and of the mouse on the
// first one (rhythm correction and dictation): Button 0 left, 1 right,
// 2 middle; coordinates of the paint box. Which = 1 or 2.
class IRhythmStaffTarget {
 public:
  virtual ~IRhythmStaffTarget() = default;
  virtual void RhythmStaffMouseDown(int Button, int X, int Y) = 0;
  virtual void RhythmStaffMouseUp() = 0;
  virtual void PaintRhythmStaff(int Which, QPainter& Canvas) = 0;
};

// The exercise-control actions 0..4 (new question, repeat, button 3,
// button 4, stop) with their buttons, the undo and play-style actions, and
// the layout of the answer area.
class IExerciseControls {
 public:
  virtual ~IExerciseControls() = default;
  virtual void SetControlAction(int Index, bool Enabled, const std::string& Caption) = 0;
  virtual void SetControlActionEnabled(int Index, bool Enabled) = 0;
  virtual bool ControlActionEnabled(int Index) const = 0;
  // Runs the action as if clicked (for the stop action: the exercise's
  // StopPlaying(true, true) and the stopped-by-user flag).
  virtual void ExecuteControlAction(int Index) = 0;
  // Picture ImageIndex of the control pictures, with the caption drawn in
  // CaptionArea (button coordinates), transparent colour $FF00FF.
  virtual void SetControlButtonPicture(int Index, int ImageIndex, const tScreenRect& CaptionArea) = 0;
  virtual int ControlButtonLeft(int Index) const = 0;
  virtual int ControlButtonWidth(int Index) const = 0;
  virtual void SetControlButtonLeft(int Index, int Left) = 0;
  virtual void FocusControlButton(int Index) = 0;
  virtual int MainClientWidth() const = 0;
  virtual void SetUndoEnabled(bool Enabled) = 0;
  virtual bool UndoActionEnabled() const = 0;
  // The play-style actions: enabled, and the checked one (0 harmonic, 1 up,
  // 2 down; -1 keeps it).
  virtual void SetPlayStyleActions(bool Enabled, int Checked) = 0;
  // Layout from the attached exercise's VisibleElements and answer buttons.
  virtual void LayoutAnswerArea() = 0;
};

// The score line of the main window, the exercise time and the info panel.
class IExerciseDisplays {
 public:
  virtual ~IExerciseDisplays() = default;
  virtual void SetScoreLabel(const std::string& Text) = 0;
  virtual bool ScoreLabelVisible() const = 0;
  virtual void SetCorrectTotalLabel(const std::string& Text) = 0;
  virtual void SetProgressValue(int Percent) = 0;
  virtual int ProgressValue() const = 0;
  virtual void UpdateExerciseTime() = 0;
  virtual void ShowInfoIcon(tInfoIconState State) = 0;
  virtual void PlaceInfoLabel(bool ClapPadShown) = 0;
  virtual void SetInfoLabel(const std::string& Text) = 0;
  virtual void SetInfoLabel2(const std::string& Text) = 0;
  virtual void SetInfoLabel2Visible(bool Visible) = 0;
};

// The exercise timers: Timer_AutoRepeatQuestion calls Exercise->ListenAgain();
// QuestionTimeLimitTimer counts seconds down; AutoRepeatQuestionTimer.
class IExerciseScreenTimers {
 public:
  virtual ~IExerciseScreenTimers() = default;
  virtual void BindAutoRepeatQuestion(TExerciseBaseClass* Exercise) = 0;
  virtual bool QuestionTimeLimitRunning() const = 0;
  virtual void StartQuestionTimeLimit(int Seconds) = 0;
  virtual void StopQuestionTimeLimit() = 0;
  virtual void EnableAutoRepeatTimer() = 0;
  virtual void StopAutoRepeatTimer() = 0;
  // Timer_AutoRepeatQuestion's interval in milliseconds.
  virtual void SetAutoRepeatInterval(int Ms) = 0;
  // Automatic new question (with the set-up's delay) on or off.
  virtual void SetAutoNewQuestionTimer(bool On) = 0;
  // The timer that scrolls the staff page with a playing rhythm.
  virtual void SetPageScrollTimer(bool On) = 0;
  // The button-flash timer with its Tag.
  virtual void StartButtonFlash(int Tag) = 0;
  virtual void StopButtonFlash() = 0;
  virtual void StopClapAnimationTimer() = 0;
};

// Staff sheets, piano and fretboard.
class IExerciseInstruments {
 public:
  virtual ~IExerciseInstruments() = default;
  // Staff(1) is the answer staff sheet, Staff(2) the second staff (nullptr
  // where the screen has none).
  virtual tBasicStaff* Staff(int Which) const = 0;
  virtual void SetStaffVisible(int Which, bool Visible) = 0;
  virtual void SetStaffClef(int Clef) = 0;
  // The key the answer staff shows: signature Key (fifths) in Mode, its
  // name under the staff only when NameShown.
  virtual void SetStaffKey(bool ChordLayout, int Mode, int Key, bool NameShown) = 0;
  virtual void ScrollStaff(int Position) = 0;
  // Staff 1 or 2 repainted.
  virtual void RepaintStaff(int Which) = 0;
  // The bar cursor on staff Which at Bar (1..), 0 = no cursor.
  virtual void MarkRhythmBar(int Which, int Bar) = 0;
  // Rhythm correction and dictation: the first staff's mouse goes to Target.
  virtual void HookRhythmStaff(IRhythmStaffTarget* Target) = 0;
  // The screen's piano and fretboard (nullptr where the screen has none).
  // The attached tone exercise draws its answer on them (DrawInstruments).
  virtual tPiano* Piano() const = 0;
  virtual tGuitar* Fretboard() const = 0;
  virtual int FretboardLowestPitch() const = 0;
  // The piano and the fretboard move their shown range in whole octaves so
  // that High..Low (a new question's tones) lies on them.
  virtual void KeepPianoRangeAround(int High, int Low) = 0;
  // The tones staff, piano and fretboard show (interval comparison).
  virtual void ShowInstrumentTones(std::span<const tNoteEx> Tones, int Highest, int Lowest) = 0;
};

// The clap pad and the rhythm displays of the rhythm imitation.
class IClapScreen {
 public:
  virtual ~IClapScreen() = default;
  // The staff paint box's mouse and paint handlers and Timer_ClapAni go to
  // Exercise.
  virtual void HookClapArea(tClapExercise* Exercise) = 0;
  virtual void SetClapPadActive(bool Active) = 0;
  virtual void FocusClapPad() = 0;
  virtual bool ClapPadHasFocus() const = 0;
  // Bar display: one cell per caption, cell Lit (1..) lit, the rhythm's
  // time signature pictured in the first cell (none: a null image).
  virtual void SetBarLights(const std::vector<std::string>& Captions, int Lit, const QImage& TimeSignature) = 0;
  virtual void SetBarDisplayVisible(bool Visible) = 0;
  // The main window's metronome display repainted.
  virtual void RepaintMetronome() = 0;
  // Lets the application process pending window messages.
  virtual void ProcessMessages() = 0;
};

// The large A and B buttons of the interval comparison: captions and font
// size, the frame around one of them, the click receiver.
class IABButtonsScreen {
 public:
  virtual ~IABButtonsScreen() = default;
  virtual void SetABButtons(const std::string& CaptionA, const std::string& CaptionB, int PointSize) = 0;
  virtual void SetABFrame(bool IsA, tFrameState State) = 0;
  virtual void HookABButtons(IABButtonsTarget* Target) = 0;
};

// The whole screen an exercise is attached to: all its roles.
class IExerciseScreen : public IExerciseControls,
                        public IExerciseDisplays,
                        public IExerciseScreenTimers,
                        public IExerciseInstruments,
                        public IClapScreen,
                        public IABButtonsScreen {};

// The timer role where no timers exist, over any interface that has it
// (the exercise screen here, the screen panel's host in the ui): starts no
// timer and no time limit runs.
template <class Screen>
class TNullExerciseScreenTimers : public Screen {
 public:
  void BindAutoRepeatQuestion(TExerciseBaseClass*) override {}
  bool QuestionTimeLimitRunning() const override { return false; }
  void StartQuestionTimeLimit(int) override {}
  void StopQuestionTimeLimit() override {}
  void EnableAutoRepeatTimer() override {}
  void StopAutoRepeatTimer() override {}
  void SetAutoRepeatInterval(int) override {}
  void SetAutoNewQuestionTimer(bool) override {}
  void SetPageScrollTimer(bool) override {}
  void StartButtonFlash(int) override {}
  void StopButtonFlash() override {}
  void StopClapAnimationTimer() override {}
};

// The screen where none exists: shows nothing, starts no timer; answers
// nothing enabled, no staff or instrument, buttons 120 wide from the left
// edge, a fretboard from E2 (40) and no time limit running.
class TNullExerciseScreen : public TNullExerciseScreenTimers<IExerciseScreen> {
 public:
  void SetControlAction(int, bool, const std::string&) override {}
  void SetControlActionEnabled(int, bool) override {}
  bool ControlActionEnabled(int) const override { return false; }
  void ExecuteControlAction(int) override {}
  void SetControlButtonPicture(int, int, const tScreenRect&) override {}
  int ControlButtonLeft(int) const override { return 0; }
  int ControlButtonWidth(int) const override { return 120; }
  void SetControlButtonLeft(int, int) override {}
  void FocusControlButton(int) override {}
  int MainClientWidth() const override { return 0; }
  void SetUndoEnabled(bool) override {}
  bool UndoActionEnabled() const override { return false; }
  void SetPlayStyleActions(bool, int) override {}
  void LayoutAnswerArea() override {}

  void SetScoreLabel(const std::string&) override {}
  bool ScoreLabelVisible() const override { return false; }
  void SetCorrectTotalLabel(const std::string&) override {}
  void SetProgressValue(int) override {}
  int ProgressValue() const override { return 0; }
  void UpdateExerciseTime() override {}
  void ShowInfoIcon(tInfoIconState) override {}
  void PlaceInfoLabel(bool) override {}
  void SetInfoLabel(const std::string&) override {}
  void SetInfoLabel2(const std::string&) override {}
  void SetInfoLabel2Visible(bool) override {}

  tBasicStaff* Staff(int) const override { return nullptr; }
  void SetStaffVisible(int, bool) override {}
  void SetStaffClef(int) override {}
  void SetStaffKey(bool, int, int, bool) override {}
  void ScrollStaff(int) override {}
  void RepaintStaff(int) override {}
  void MarkRhythmBar(int, int) override {}
  void HookRhythmStaff(IRhythmStaffTarget*) override {}
  tPiano* Piano() const override { return nullptr; }
  tGuitar* Fretboard() const override { return nullptr; }
  int FretboardLowestPitch() const override { return 40; }
  void KeepPianoRangeAround(int, int) override {}
  void ShowInstrumentTones(std::span<const tNoteEx>, int, int) override {}

  void HookClapArea(tClapExercise*) override {}
  void SetClapPadActive(bool) override {}
  void FocusClapPad() override {}
  bool ClapPadHasFocus() const override { return false; }
  void SetBarLights(const std::vector<std::string>&, int, const QImage&) override {}
  void SetBarDisplayVisible(bool) override {}
  void RepaintMetronome() override {}
  void ProcessMessages() override {}

  void SetABButtons(const std::string&, const std::string&, int) override {}
  void SetABFrame(bool, tFrameState) override {}
  void HookABButtons(IABButtonsTarget*) override {}
};
