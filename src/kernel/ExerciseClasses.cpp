// SPDX-License-Identifier: GPL-3.0-or-later
// The table of built-in exercise classes.
#include "kernel/ExerciseClasses.h"

#include <algorithm>
#include <memory>

#include "exercises/ExcChords.h"
#include "exercises/ExcIntervalSam.h"
#include "exercises/ExcMelody.h"
#include "exercises/ExcRhythmClap.h"
#include "exercises/ExcRhythmStaff.h"
#include "kernel/ExerciseFactory.h"

namespace {

// The counters of items 1..120 of a tone exercise; its built-in items come
// first, their number in BuiltIn.
std::vector<tExerciseItemCount> ToneItems(const TExerciseBaseClass& ex, int& BuiltIn) {
  const auto& tones = static_cast<const tExTonesID&>(ex);
  BuiltIn = std::clamp(int(tones.LibraryItems), 0, kLibraryItems);
  std::vector<tExerciseItemCount> items(kLibraryItems);
  for (int i = 1; i <= kLibraryItems; ++i) {
    const TSessionRec& rec = tones.ItemRecs[size_t(i)];
    items[size_t(i - 1)] = {rec.Correct, rec.Asked, rec.Name};
  }
  return items;
}

// Every exercise reads the kernel's set-up; the instrument exercises (the
// tone exercises and the interval comparison) its item library as well.
void UseSources(TExerciseBaseClass& ex, const tExerciseSetupV5& setup, const TToneDataV5& library) {
  ex.SetupSource = &setup;
  if (auto* instrument = dynamic_cast<tInstrumentExercise*>(&ex)) instrument->LibrarySource = &library;
}

template <class T>
void RegisterToneExercise(int exNo, bool itemExercise) {
  tExerciseClassEntry entry;
  entry.Create = [] { return std::unique_ptr<TExerciseBaseClass>(std::make_unique<T>()); };
  if (itemExercise) entry.Items = ToneItems;
  entry.MicrophoneTone = [](TExerciseBaseClass& ex, int tone) { static_cast<tExTonesID&>(ex).MicrophoneTone(tone); };
  entry.InsertPendingTone = [](TExerciseBaseClass& ex) { static_cast<tExTonesID&>(ex).InsertPendingTone(); };
  entry.UseSources = UseSources;
  RegisterExerciseClass(exNo, std::move(entry));
}

// Interval comparison and the rhythm exercises.
template <class T>
void RegisterSetupExercise(int exNo) {
  tExerciseClassEntry entry;
  entry.Create = [] { return std::unique_ptr<TExerciseBaseClass>(std::make_unique<T>()); };
  entry.UseSources = UseSources;
  RegisterExerciseClass(exNo, std::move(entry));
}

}  // namespace

void RegisterBuiltInExerciseClasses() {
  // The tone exercises.
  RegisterToneExercise<tExChordID>(ex1ChordID, true);
  RegisterToneExercise<tExIntervalID>(ex2IntvID, true);
  RegisterToneExercise<tExChordInvID>(ex7ChordInv, true);
  RegisterToneExercise<tExScaleID>(ex8ScaleID, true);
  RegisterToneExercise<tExMelodicDict>(ex9MeloDict, false);
  RegisterToneExercise<tExChordProgID>(ex10ChordProg, true);
  RegisterToneExercise<tExIntervalSing>(ex12IntvSing, true);

  // ---- Interval comparison (3) and the rhythm exercises (4, 5, 6, 11) ----
  RegisterSetupExercise<TIntervalSam>(ex3IntvComp);
  RegisterSetupExercise<TRhythmImitation>(ex4RhythmImit);
  RegisterSetupExercise<TRhythmReading>(ex5RhythmRead);
  RegisterSetupExercise<TRhythmCorrection>(ex6RhythmCorr);
  RegisterSetupExercise<TRhythmNotate>(ex11RhythmDict);
  // ---- end of the interval comparison and rhythm exercises ----
}
