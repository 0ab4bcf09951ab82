// SPDX-License-Identifier: GPL-3.0-or-later
// The table from which the kernel creates its twelve exercise objects. Each
// exercise family registers its class for its numbers (the kernel's start-up
// wiring does it once the class exists); a number without a class makes the
// creation fail with a clear message instead of leaving a hole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TExerciseBaseClass;
struct tExerciseSetupV5;
struct TToneDataV5;

// Counters of one item of an item exercise (item 1 first).
struct tExerciseItemCount {
  uint16_t Correct = 0;
  uint16_t Asked = 0;
  std::string Name;
};

struct tExerciseClassEntry {
  std::function<std::unique_ptr<TExerciseBaseClass>()> Create;
  // Item exercises: the counters of items 1..120 and, in BuiltIn, how many of
  // them are built in. Empty for other exercises.
  std::function<std::vector<tExerciseItemCount>(const TExerciseBaseClass&, int& BuiltIn)> Items;
  // Tone exercises: a microphone tone (36 or above a pending tone, below 36
  // commits the pending one) and the remote command that enters the pending tone.
  std::function<void(TExerciseBaseClass&, int Tone)> MicrophoneTone;
  std::function<void(TExerciseBaseClass&)> InsertPendingTone;
  // Points the exercise at the kernel's set-up and item library, which it
  // then reads in LoadSettings (may be empty: the exercise keeps its own).
  std::function<void(TExerciseBaseClass&, const tExerciseSetupV5& Setup, const TToneDataV5& Library)> UseSources;
};

// Registers (or, with an empty entry, removes) the class of exercise 1..12.
void RegisterExerciseClass(int exNo, tExerciseClassEntry entry);
const tExerciseClassEntry* ExerciseClassOf(int exNo);
// Removes every registration (tests).
void ClearExerciseClasses();

// The order in which start-up creates the objects.
inline constexpr int kExerciseCreationOrder[12] = {1, 2, 3, 5, 7, 8, 9, 10, 4, 6, 11, 12};
