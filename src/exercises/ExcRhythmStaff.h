// SPDX-License-Identifier: GPL-3.0-or-later
// The two rhythm exercises answered on the staff: rhythm correction (6),
// where the user marks the notes of a shown rhythm that a played, changed
// version alters, and rhythm dictation (11), where the user writes down a
// played rhythm with the note-input tools.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "data/DataAxs_Records.h"
#include "exercises/ExcRhythmCommon.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/Rytme.h"

enum : int {
  txCorrNewRhythm = 1206, txCorrInfo2 = 1220, txCorrChangedPlays = 1225, txCorrChangedDone = 1230,
  txCorrWrongFormat = 1235, txCorrCaption1 = 1240, txCorrCaption2 = 1245, txDictNotate = 1106, txDictCaption = 1110
};

// What the two staff exercises add to the rhythm exercises' shared parts:
// the rhythm staff's mouse, the sounds' programs and staff helpers.
class tRhythmStaffExercise : public tRhythmExercise<TExerciseBaseClass>, public IRhythmStaffTarget {
 public:
  // Sends the sounds' programs and gives the rhythm's voices their staffs,
  // then attaches as every exercise does.
  void AttachScreen(IExerciseScreen& Screen) override;
  // The calls of a playing rhythm: it starts (the playing's text, the bar
  // cursor on bar 1), a bar ended (the cursor moves on; after the last bar
  // the playing stops) and the answer timers are armed.
  void HandleMessage(int32_t Code) override;

 protected:
  // The staff (1 or 2) whose bar cursor follows the playing rhythm.
  virtual int PlayStaff() const = 0;
  // The info text of a playing that starts, and of one that played to its
  // last bar (after the stop).
  virtual void ShowPlayingText() = 0;
  virtual void PlayedToTheEnd() {}

  void SendProgramChanges() const;
  bool TimeLimitIdle() const;
  void Repaint(int Staff);
  void MarkBar(int Staff, int Bar);
  // Writes a staff caption at (30, 0) of the canvas.
  static void PaintCaption(QPainter& Canvas, const std::string& Text);
  tBasicRhythm* StaffRhythm_ = nullptr;  // the rhythm whose voices the staffs show
  // The constructors' common part: the exercise number, the rhythm the
  // staffs show and the staff (1 or 2) of its first voice, the pictures of control buttons 1 and 2 (button 3
  // evaluates) and the elements shown.
  void InitStaffExercise(uint8_t ExerciseNo, tBasicRhythm& Rhythm, int FirstVoiceStaff, int32_t Button1Image,
                         int32_t Button2Image, tVisibleElements Shown);
  int FirstVoiceStaff_ = 1;  // the staff of the rhythm's first voice; the other staff shows the second
  // Before an answer, the time limit (when not yet running) and the
  // automatic replay are armed.
  void ArmTimersBeforeAnswer();
  // A playing begins: the lead-in's text when there is one, else the
  // playing starts now (ccRhythmPlaybackStarts).
  void AnnouncePlayback(bool LeadIn);
  // While a rhythm plays, Stop (button 4) is on and has the focus.
  void FocusStopButton();
  // The end of a playing: sound and repeat timer stopped, timers armed
  // before an answer, buttons 1 to 4 and the focus as after a playing, the
  // info, metronome and both staffs redrawn.
  void StopRhythmPlaying(bool UserStop);

 public:
  int32_t BarCounter = -1;
};

class TRhythmCorrection : public tRhythmStaffExercise {
 public:
  TRhythmCorrection();
  ~TRhythmCorrection() override;

  void AutoNewQuestion() override { NewQuestion(); }
  void LoadSettings() override;
  void ResetExercise(bool ClearResults) override;
  void MidiInput(int32_t) override {}
  void NewQuestion() override;
  // Button 1 plays the changed version, button 2 the unchanged rhythm.
  void PlayQuestion() override;
  void PlayAnswer() override;
  void CheckAnswer() override;
  void StopPlaying(bool UserStop, bool AllowAutoNext) override;

  void NewRhythm();
  // A click on the first staff marks or unmarks the event under it.
  void StaffMouseDown(int X, int Y);
  void RhythmStaffMouseDown(int Button, int X, int Y) override;
  void RhythmStaffMouseUp() override {}
  // First staff: the shown rhythm with the marks (after the check the
  // verdicts); second staff, once checked: the changed version.
  void PaintRhythmStaff(int Which, QPainter& Canvas) override;

  std::string ResultText;
  std::unique_ptr<tCorrectionRhythm> CorrectionRhythm;
  uint8_t Unused = 0;
  bool PlayingChanged = false;
  std::bitset<256> Marks;
  std::string ChangedPlayText, ChangedDoneText, WrongResultFormat;
  // The set-up's bar count; a long rhythm is made shorter for one question only.
  uint8_t SetupNumBars = 1;

 private:
  void Play(bool Changed);
  int PlayStaff() const override;
  void ShowPlayingText() override;
  void PlayedToTheEnd() override;
};

class TRhythmNotate : public tRhythmStaffExercise {
 public:
  TRhythmNotate();
  ~TRhythmNotate() override;

  void AutoNewQuestion() override { NewQuestion(); }
  void LoadSettings() override;
  void ResetExercise(bool ClearResults) override;
  void MidiInput(int32_t) override {}
  void NewQuestion() override;
  void PlayQuestion() override;
  void PlayAnswer() override;
  void CheckAnswer() override;
  void StopPlaying(bool UserStop, bool AllowAutoNext) override;
  void Undo() override;

  void MakeQuestion();
  void InsertNote(int32_t Index, int32_t Bar, int32_t BarStart);
  void EraseNote(int32_t Index);
  void StaffMouseDown(int Button, int X, int Y);
  void StaffMouseUp();
  void RhythmStaffMouseDown(int Button, int X, int Y) override { StaffMouseDown(Button, X, Y); }
  void RhythmStaffMouseUp() override { StaffMouseUp(); }
  // First staff: the notated answer; second staff, once checked: the
  // question with its verdicts.
  void PaintRhythmStaff(int Which, QPainter& Canvas) override;

  bool PlayingAnswer = false;
  std::unique_ptr<tNotationRhythm> NotationRhythm;
  std::string NotateText;

 private:
  void Play(bool Answer);
  int PlayStaff() const override;
  void ShowPlayingText() override;
  void AfterEdit();
};
