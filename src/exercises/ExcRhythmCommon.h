// SPDX-License-Identifier: GPL-3.0-or-later
// What the four rhythm exercises share, whether clapped (4, 5) or answered
// on the staff (6, 11): where the set-up comes from, the rhythm options of
// the main window's menu, and the timers and metronome of the screen.
#pragma once

#include "data/DataAxs_Records.h"
#include "exercises/ExerciseBase.h"

class tBasicRhythm;

// Base is TExerciseBaseClass or tClapExercise; both forms are built in
// ExcRhythmCommon.cpp.
template <class Base>
class tRhythmExercise : public Base {
 public:
  // Menu options as the kernel's settings give them.
  bool PlayMetronome() const;
  bool ClapMetronome() const;
  bool LeadIn() const;
  // Copies the menu options into the rhythm's playback options.
  void SyncPlayOptions(tBasicRhythm& R) const;

 protected:
  // What every rhythm exercise loads first: the permissions of its set-up
  // record, as the base class checks them, and the rhythm's options.
  void LoadRhythmSettings(const TRhythmExSetupV5& Setup, tBasicRhythm& R);
  void StopTimeLimit();
  void StopRepeatTimer();
  void RepaintMetronome();
};

extern template class tRhythmExercise<TExerciseBaseClass>;
extern template class tRhythmExercise<tClapExercise>;
