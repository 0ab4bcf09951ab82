// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExcRhythmCommon.h"

#include "exercises/ExerciseScreen.h"
#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"

// Each option is read from the kernel on every call and is not cached here, so a change in the
// menu shows up at the next call.
template <class Base>
bool tRhythmExercise<Base>::PlayMetronome() const {
  return ExKernel().PlayRhythmWithMetronome();
}
template <class Base>
bool tRhythmExercise<Base>::ClapMetronome() const {
  return ExKernel().ClapRhythmWithMetronome();
}
template <class Base>
bool tRhythmExercise<Base>::LeadIn() const {
  return ExKernel().PlayLeadIn();
}

// Play calls this just before it queues a rhythm, so the rhythm plays with the options the menu
// holds at that moment.
template <class Base>
void tRhythmExercise<Base>::SyncPlayOptions(tBasicRhythm& R) const {
  R.PlayOptions.MetronomeWhilePlaying = PlayMetronome();
  R.PlayOptions.MetronomeWhileClapping = ClapMetronome();
  R.PlayOptions.LeadIn = LeadIn();
}

// Permissions are copied first, so the base class's LoadSettings works with this set-up's
// permissions; the rhythm reads its own set-up last.
template <class Base>
void tRhythmExercise<Base>::LoadRhythmSettings(const TRhythmExSetupV5& Setup, tBasicRhythm& R) {
  this->Permissions = Setup.Permissions;
  TExerciseBaseClass::LoadSettings();
  R.LoadSetup(Setup);
}

// These screen helpers do nothing while the exercise has no screen.
template <class Base>
void tRhythmExercise<Base>::StopTimeLimit() {
  if (this->OnScreen()) this->Screen()->StopQuestionTimeLimit();
}
template <class Base>
void tRhythmExercise<Base>::StopRepeatTimer() {
  if (this->OnScreen()) this->Screen()->StopAutoRepeatTimer();
}
template <class Base>
void tRhythmExercise<Base>::RepaintMetronome() {
  if (this->OnScreen()) this->Screen()->RepaintMetronome();
}

// Both forms named in the header's extern declarations are built here, so the member definitions
// can stay out of the header.
template class tRhythmExercise<TExerciseBaseClass>;
template class tRhythmExercise<tClapExercise>;
