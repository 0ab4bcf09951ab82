// SPDX-License-Identifier: GPL-3.0-or-later
// The exercises' sound services on the program's sequencer, MIDI output and
// sound players; ExSound() uses it until another is installed.
#pragma once

#include "exercises/ExerciseServices.h"

#if __has_include("audio/AUUtils.h") && __has_include("audio/Midi.h")
#define HM_EXERCISE_SOUND_LAYER 1

class TProgramExerciseSound final : public IExerciseSound {
 public:
  void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) override;
  void Play() override;
  void Stop() override;
  void SendProgramChange(int Program, int Channel) override;
  void SendNoteOn(int Channel, int Note, int Velocity) override;
  void SendNoteOff(int Channel, int Note) override;
  bool PlayCachedSound(const std::string& FileName) override;
  void StopOneShotSounds() override;
  std::unique_ptr<IWavePlayer> CreatePlayer(const std::string& FileName) override;
};
#endif
