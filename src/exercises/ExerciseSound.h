// SPDX-License-Identifier: GPL-3.0-or-later
// The exercises' sound services on the program's sequencer, MIDI output and
// sound players; ExSound() uses it until another is installed. Bound to an
// output, it plays through that output and its sequencer (the devices the
// kernel opens hand theirs down this way); unbound, through the program's.
#pragma once

#include "exercises/ExerciseServices.h"

#if __has_include("audio/AUUtils.h") && __has_include("audio/Midi.h")
#define HM_EXERCISE_SOUND_LAYER 1

class TMidiOut;

class TProgramExerciseSound final : public IExerciseSound {
 public:
  explicit TProgramExerciseSound(TMidiOut* Out = nullptr) : out_(Out) {}
  void AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) override;
  void Play() override;
  void Stop() override;
  void SendProgramChange(int Program, int Channel) override;
  void SendNoteOn(int Channel, int Note, int Velocity) override;
  void SendNoteOff(int Channel, int Note) override;
  // Tones play with the output's piano or fretboard sound; a voice that is
  // neither plays as the piano sound for this queueing.
  void QueueTones(std::span<const tNoteEx> Tones, int First, int Last, uint8_t PlayStyle,
                  const tSoundVoice& Sound) override;
  void QueueRhythmNote(uint16_t Duration, uint8_t AccentSteps, bool IsRest, const tSoundVoice& Sound,
                       uint16_t CallValue) override;
  bool PlayCachedSound(const std::string& FileName) override;
  void StopOneShotSounds() override;
  std::unique_ptr<IWavePlayer> CreatePlayer(const std::string& FileName) override;

 private:
  // The bound output, else the program's (nullptr without one).
  TMidiOut* Out() const;
  TMidiOut* out_;
};
#endif
