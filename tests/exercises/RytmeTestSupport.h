// SPDX-License-Identifier: GPL-3.0-or-later
// What the rhythm model's tests share: a test with the exercise services in
// place, the seeded random source of the generated rhythms, and rhythm
// events written as short rows.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ExerciseTestSupport.h"
#include "data/Seams.h"
#include "exercises/Rytme.h"

namespace rytmetest {

// A Mersenne twister: a seed gives the same rhythms on every platform.
class SeededRandom : public IRandomSource {
 public:
  explicit SeededRandom(unsigned seed) : gen(seed) {}
  int Next(int n) override { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(gen); }
  std::mt19937 gen;
};

// A test with the kernel, sound and pictures of the exercise services in place.
class RytmeTest : public ::testing::Test {
 protected:
  exercisetest::TestKernel kernel;
  exercisetest::TestSound sound;
  exercisetest::TestPictures pictures;
  exercisetest::ServiceScope scope{&kernel, &sound, &pictures};
};

// One event as a test writes it: note value (1 whole .. 6 thirty-second),
// type, and whether it is a rest, tied to the event before, or a filler rest.
struct Ev {
  int value;
  tNoteType type = ntNormal;
  bool rest = false;
  bool tied = false;
  bool filler = false;
};

// The event with its length in ticks; the tie is left to the caller.
inline tQuestRhythm MakeEvent(const Ev& e) {
  tQuestRhythm q{};
  q.Value = uint8_t(e.value);
  q.NoteType = e.type;
  q.Ticks = NoteTicks(e.type, e.value);
  q.IsRest = e.rest;
  q.IsFiller = e.filler;
  return q;
}

// Appends the events to the notated answer (voice 2); one appended behind an
// open triplet group continues the group. Returns the ticks appended.
inline int32_t AppendAnswer(tNotationRhythm& r, const std::vector<Ev>& evs) {
  int32_t total = 0;
  for (const Ev& e : evs) {
    const tQuestRhythm q = MakeEvent(e);
    r.InsertEvent(r.LastIndex[1] + 1, q, auNoUndo);
    r.Events[r.LastIndex[1]].TiedToPrevious = e.tied;
    total += q.Ticks;
  }
  return total;
}

}  // namespace rytmetest
