// The shared exercise screen as an exercise sees it while it is attached:
// the five control actions and buttons, the score line, the info panel, the
// staffs, the instruments an exercise sets up, and the exercise timers. The
// common module implements it and lends it to the current exercise.
#pragma once

#include <string>

#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"

class tPiano;
class tGuitar;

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
};
