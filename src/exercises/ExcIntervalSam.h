// SPDX-License-Identifier: GPL-3.0-or-later
// Interval comparison (exercise 3): two intervals, A and B, are played one
// after the other and the user says which of them is the larger one with
// the large A and B buttons. After the answer the instruments show both
// intervals, the right one framed green, and the buttons carry their names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QRect>

#include "data/DataAxs_Records.h"
#include "data/HmTypes.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/ExerciseServices.h"

class TSheet;

// Language texts of the interval comparison.
enum : int { txIntvListen = 615, txIntvRight = 230, txIntvWrong = 233, txIntvReset = 406 };

// One selected interval: its tones relative to 0 and its name.
struct TSessionData {
  tBasicChord Tones{};
  uint8_t Count = 0;
  std::string Name;
};

class TIntervalSam : public tInstrumentExercise, public IABButtonsTarget {
 public:
  TIntervalSam();

  void AutoNewQuestion() override { NewQuestion(); }
  void LoadSettings() override;
  void ResetExercise(bool ClearResults) override;
  void MidiInput(int32_t) override {}
  void HandleMessage(int32_t Code) override;
  void NewQuestion() override;
  void PlayQuestion() override;
  // Button 2 plays A alone, button 3 B alone.
  void PlayAnswer() override;
  void CheckAnswer() override;
  // Time up: graded as no answer (wrong); CheckAnswer plays B.
  void AnswerTimeUp() override { EvaluateAnswer(0); }
  void StopPlaying(bool UserStop, bool AllowAutoNext) override;
  void AttachScreen(IExerciseScreen& Screen) override;

  // Grading: 1 = A, 2 = B; 0 when the answer time ran out (wrong).
  void EvaluateAnswer(int Answer);
  void SetFrame(bool IsA, tFrameState State);
  void BuildQuestion();
  void ButtonAClick();
  void ButtonBClick();
  void ABButtonClick(int Which) override { Which == 1 ? ButtonAClick() : ButtonBClick(); }
  // Size in semitones of selected item i (second tone minus first).
  int ItemSize(int i) const;
  // True when the selection holds two intervals of different size.
  bool CanAsk() const;

  // After the answer: frames A's and B's tones on the drawn staff, each
  // with its interval's name above it, the right one green and the other
  // red. Drawn holds the tones as the sheet last drew them (their X and Y).
  void FrameStaffTones(TSheet& Sheet, const tNoteEx* Drawn, int Count) const;
  // The frame around Count drawn tones at a line spacing (the heads and
  // their accidentals, a line's room above and below).
  static QRect StaffToneFrame(const tNoteEx* Tones, int Count, int LineSpacing);

  std::array<TSessionData, 38> Items{};  // 1..37
  std::array<uint8_t, 4> PlayStyles{};   // 1..3
  uint8_t PlayStyleCount = 1;
  uint8_t PlayStyle = 0;
  std::array<tNoteEx, 24> TonesA{};  // after the answer B's tones follow A's
  std::array<tNoteEx, 12> TonesB{};
  uint8_t CountA = 0, CountB = 0;
  uint8_t ItemA = 0, ItemB = 0;
  uint8_t RightAnswer = 0;
  bool SameRoot = false;
  int32_t RootA = 0, RootB = 0;
  tFrameState FrameA = fsHide, FrameB = fsHide;
  std::string CaptionA = "&A", CaptionB = "&B";
  int ButtonFontSize = 36;

 private:
  void BuildTones(int Item, int Root, std::array<tNoteEx, 12>& Out, uint8_t& Count) const;
  // Strings for one interval's tones, as the fretboard gives them to a chord.
  void AssignIntervalStrings(std::array<tNoteEx, 12>& Tones, int Count) const;
  void QueueInterval(bool IsA);
  void PlayOneInterval(bool First);
  void ShowTones();
  void SetAB(const std::string& A, const std::string& B, int Size);
  void StopTimersForPlay();
};
