// SPDX-License-Identifier: GPL-3.0-or-later
// An exercise for the tests of the base classes: what each exercise must
// define (asking, playing, checking, MIDI and messages) does nothing, so a
// test sees only what the base class does.
#pragma once

#include <cstdint>

namespace exercisetest {

template <class TBase>
class TQuietExercise : public TBase {
 public:
  void AutoNewQuestion() override {}
  void MidiInput(int32_t) override {}
  void HandleMessage(int32_t) override {}
  void PlayQuestion() override {}
  void PlayAnswer() override {}
  void CheckAnswer() override {}
  void StopPlaying(bool, bool) override {}
};

}  // namespace exercisetest
