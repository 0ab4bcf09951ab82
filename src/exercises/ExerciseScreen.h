// SPDX-License-Identifier: GPL-3.0-or-later
// The shared exercise screen as an exercise sees it while it is attached:
// the five control actions and buttons, the score line, the info panel, the
// staffs, the instruments an exercise sets up, and the exercise timers. The
// common module implements it and lends it to the current exercise.
#pragma once

#include <span>
#include <string>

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
  virtual void RhythmStaffMouseUp() {}
  virtual void PaintRhythmStaff(int Which, QPainter& Canvas) {}
};

class IExerciseScreen {
 public:
  virtual ~IExerciseScreen() = default;

  // Control actions 0..4 (new question, repeat, button 3, button 4, stop).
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

  // Score line of the main window.
  virtual void SetScoreLabel(const std::string& Text) = 0;
  virtual bool ScoreLabelVisible() const = 0;
  virtual void SetCorrectTotalLabel(const std::string& Text) = 0;
  virtual void SetProgressValue(int Percent) = 0;
  virtual int ProgressValue() const = 0;

  // Info panel.
  virtual void ShowInfoIcon(tInfoIconState State) = 0;
  virtual void PlaceInfoLabel(bool ClapPadShown) = 0;
  virtual void SetInfoLabel(const std::string& Text) = 0;
  virtual void SetInfoLabel2(const std::string& Text) = 0;
  virtual void SetInfoLabel2Visible(bool Visible) = 0;

  // Layout from the attached exercise's VisibleElements and answer buttons.
  virtual void LayoutAnswerArea() = 0;
  virtual void SetStaffVisible(int Which, bool Visible) = 0;
  virtual void ScrollStaff(int Position) = 0;
  virtual void UpdateExerciseTime() = 0;

  // Timers: Timer_AutoRepeatQuestion calls Exercise->ListenAgain();
  // QuestionTimeLimitTimer counts seconds down; AutoRepeatQuestionTimer.
  virtual void BindAutoRepeatQuestion(TExerciseBaseClass* Exercise) = 0;
  virtual bool QuestionTimeLimitRunning() const = 0;
  virtual void StartQuestionTimeLimit(int Seconds) = 0;
  virtual void EnableAutoRepeatTimer() = 0;

  // Staff sheet and fretboard. Staff(1) is the answer staff sheet, Staff(2)
  // the second staff (nullptr where the screen has none).
  virtual tBasicStaff* Staff(int Which) const = 0;
  virtual void SetStaffClef(int Clef) = 0;
  virtual void SetStaffKey(bool ChordLayout, int Mode, int Key) = 0;
  virtual int FretboardLowestPitch() const = 0;
  // The screen's piano and fretboard (nullptr where the screen has none).
  // The attached tone exercise draws its answer on them (DrawInstruments).
  virtual tPiano* Piano() const { return nullptr; }
  virtual tGuitar* Fretboard() const { return nullptr; }

  // Clap area: the staff paint box's mouse and paint handlers and
  // Timer_ClapAni go to Exercise.
  virtual void HookClapArea(tClapExercise* Exercise) = 0;
  virtual void SetClapPadActive(bool Active) = 0;
  virtual void StopClapAnimationTimer() = 0;

  // --- Timers, repaints and displays the interval comparison and the rhythm
  // exercises use. Each has a harmless default so that a screen without the
  // element simply shows nothing.
  // Automatic new question (with the set-up's delay) on or off.
  virtual void SetAutoNewQuestionTimer(bool On) {}
  virtual void StopAutoRepeatTimer() {}
  // Timer_AutoRepeatQuestion's interval in milliseconds.
  virtual void SetAutoRepeatInterval(int Ms) {}
  virtual void StopQuestionTimeLimit() {}
  // The timer that scrolls the staff page with a playing rhythm.
  virtual void SetPageScrollTimer(bool On) {}
  // Staff 1 or 2 repainted; the main window's metronome display repainted.
  virtual void RepaintStaff(int Which) {}
  virtual void RepaintMetronome() {}
  // The bar cursor on staff Which at Bar (1..), 0 = no cursor.
  virtual void MarkRhythmBar(int Which, int Bar) {}
  // Bar display of the rhythm imitation: Cells cells, cell Lit (1..) lit.
  virtual void SetBarLights(int Cells, int Lit) {}
  virtual void SetBarDisplayVisible(bool Visible) {}
  virtual void FocusClapPad() {}
  virtual bool ClapPadHasFocus() const { return false; }
  // Lets the application process pending window messages.
  virtual void ProcessMessages() {}
  // Interval comparison: captions and font size of buttons A and B, the
  // frame around one of them, the button-flash timer with its Tag, the play
  // style actions (enabled; the checked one: 0 harmonic, 1 up, 2 down), the
  // tones staff, piano and fretboard show, and the A/B click receiver.
  virtual void SetABButtons(const std::string& CaptionA, const std::string& CaptionB, int PointSize) {}
  virtual void SetABFrame(bool IsA, tFrameState State) {}
  virtual void StartButtonFlash(int Tag) {}
  virtual void StopButtonFlash() {}
  virtual void SetPlayStyleActions(bool Enabled, int Checked) {}
  virtual void ShowInstrumentTones(std::span<const tNoteEx> Tones, int Highest, int Lowest) {}
  virtual void HookABButtons(IABButtonsTarget* Target) {}
  // Rhythm correction and dictation: the first staff's mouse goes to Target.
  virtual void HookRhythmStaff(IRhythmStaffTarget* Target) {}
};
