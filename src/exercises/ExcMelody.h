// SPDX-License-Identifier: GPL-3.0-or-later
// Melodic dictation (exercise 9): the program makes up a melody for every
// question, from a scale of the item library or over one of six chord
// progressions, with or without rhythm.
#pragma once

#include <memory>
#include <span>

#include "exercises/ExTonesID.h"

// Library progressions a melody may follow (ScaleNo 50..55).
inline constexpr std::array<int, 6> MelodyProgressions = {8, 9, 11, 33, 34, 35};

class tExMelodicDict : public tExTonesID {
 public:
  tExMelodicDict();
  ~tExMelodicDict() override;
  void LoadSettings() override;
  void ResetExercise(bool ClearResults) override;
  void ChooseQuestionItem() override;
  void QuestionBuilt() override;

  // Makes the melody into Tones[0..Count-1]; false when no last tone fits
  // the range (the tones keep their new rhythm and their old pitches).
  bool MakeMelody(const TMelodyExSetupV5& Setup, const TToneDataV5& Library, uint16_t& Count,
                  std::span<tNoteEx> Tones);

  // The tone range of the last melody (after the fretboard shift).
  int MelodyLow = 0, MelodyHigh = 0;
  int MelodyMaxStep = 0, MelodyMaxAmbit = 0;

  std::unique_ptr<tBasicRhythm> Rhythm;

 private:
  void MakeRhythm(const TMelodyExSetupV5& Setup, uint16_t& Count, std::span<tNoteEx> Tones);
};
