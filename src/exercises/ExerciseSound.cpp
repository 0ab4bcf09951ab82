// SPDX-License-Identifier: GPL-3.0-or-later
// The program's sequencer, MIDI output and sound players as the exercises
// reach them (the default of ExSound() once the sound layer is built).
#include "exercises/ExerciseSound.h"

#ifdef HM_EXERCISE_SOUND_LAYER

#include "audio/AUUtils.h"
#include "audio/Midi.h"

namespace {

class TFilePlayer final : public IWavePlayer {
 public:
  explicit TFilePlayer(const std::string& file) : file_(file) {}
  bool Play() override { return file_.Play(); }
  void Stop() override { file_.Stop(); }
  std::string FileName() const override { return file_.FileName(); }

 private:
  TAudioFile file_;
};

}  // namespace

void TProgramExerciseSound::AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) {
  if (Kind > dtCall) return;
  ::AddPlayEvent(Track, Value, Param, static_cast<tDataTypes>(Kind));
}

void TProgramExerciseSound::Play() {
  if (MidiOut) MidiOut->Play();
}

void TProgramExerciseSound::Stop() {
  if (MidiOut) MidiOut->Stop();
}

void TProgramExerciseSound::SendProgramChange(int Program, int Channel) {
  if (MidiOut) MidiOut->SendProgramChange(uint8_t(Program & 0x7F), uint8_t(Channel & 0x0F));
}

void TProgramExerciseSound::SendNoteOn(int Channel, int Note, int Velocity) {
  if (!MidiOut) return;
  tInstrumentSound s{};
  s.Channel = uint16_t(Channel & 0x0F);
  s.Program = 128;  // no program change
  s.Velocity = uint16_t(Velocity);
  s.Tone = uint16_t(Note);
  MidiOut->SendNoteOn(s);
}

void TProgramExerciseSound::SendNoteOff(int, int Note) {
  // The output sends the note-off on the channel its note-on went to.
  if (MidiOut) MidiOut->SendNoteOff(uint8_t(Note & 0x7F));
}

bool TProgramExerciseSound::PlayCachedSound(const std::string& FileName) { return ::PlayCachedSound(FileName); }

void TProgramExerciseSound::StopOneShotSounds() { ::PlayOneShotSound(std::string()); }

std::unique_ptr<IWavePlayer> TProgramExerciseSound::CreatePlayer(const std::string& FileName) {
  return std::make_unique<TFilePlayer>(FileName);
}
#endif
