// SPDX-License-Identifier: GPL-3.0-or-later
// Without an installed sound service the exercises use the program's sound
// layer (once it is part of the build).
#include <gtest/gtest.h>

#include "exercises/ExerciseSound.h"

#ifdef HM_EXERCISE_SOUND_LAYER
namespace {

TEST(ExerciseSound, DefaultIsTheProgramsSoundLayer) {
  SetExerciseSound(nullptr);
  EXPECT_NE(dynamic_cast<TProgramExerciseSound*>(&ExSound()), nullptr);
  // Own players for the wave clap keep their file name.
  const auto player = ExSound().CreatePlayer("/no/such/TapClap.wav");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->FileName(), "/no/such/TapClap.wav");
  // An unknown event kind is not queued; nothing here may crash without an output.
  ExSound().AddPlayEvent(1, 0, 0, 7);
  ExSound().SendNoteOff(9, 39);
}

}  // namespace
#endif
