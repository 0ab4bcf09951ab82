// SPDX-License-Identifier: GPL-3.0-or-later
// The program's sequencer, MIDI output and sound players as the exercises
// reach them (the default of ExSound() once the sound layer is built, and the
// sound of the devices the kernel opens).
#include "exercises/ExerciseSound.h"

#ifdef HM_EXERCISE_SOUND_LAYER

#include "audio/AUUtils.h"
#include "audio/Midi.h"

namespace {

// Adapts a TAudioFile to IWavePlayer; each call goes straight to the file object, which keeps the
// name.
class TFilePlayer final : public IWavePlayer {
 public:
  explicit TFilePlayer(const std::string& file) : file_(file) {}
  bool Play() override { return file_.Play(); }
  void Stop() override { file_.Stop(); }
  std::string FileName() const override { return file_.FileName(); }

 private:
  TAudioFile file_;
};

// Only the channel is masked, to its low four bits (channel 17 becomes 1); program, velocity and
// note are narrowed to 16 bits unchanged.
tInstrumentSound SoundOf(const tSoundVoice& v) {
  return tInstrumentSound{uint16_t(v.Channel & 0x0F), uint16_t(v.Program), uint16_t(v.Velocity), uint16_t(v.Note)};
}

}  // namespace

// The click marks the exercises write must equal what the sequencer tests for, else the build
// stops.
static_assert(kPlayParamNoClapExpected == kClickNoClapExpected, "the sequencer reads the exercises' click marks");

TMidiOut* TProgramExerciseSound::Out() const { return out_ ? out_ : MidiOut(); }

void TProgramExerciseSound::AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) {
  // Kinds past dtCall are dropped, so the cast below only sees values up to dtCall.
  if (Kind > dtCall) return;
  // Bound, the event goes to the output's own sequencer; unbound, to the program-wide
  // AddPlayEvent.
  if (out_)
    out_->Sequencer().AddPlayEvent(Track, Value, Param, static_cast<tDataTypes>(Kind));
  else
    ::AddPlayEvent(Track, Value, Param, static_cast<tDataTypes>(Kind));
}

void TProgramExerciseSound::Play() {
  if (TMidiOut* out = Out()) out->Play();
}

void TProgramExerciseSound::Stop() {
  if (TMidiOut* out = Out()) out->Stop();
}

void TProgramExerciseSound::SendProgramChange(int Program, int Channel) {
  // Masked to 0..127 and 0..15, e.g. program 130 on channel 16 sends program 2 on channel 0.
  if (TMidiOut* out = Out()) out->SendProgramChange(uint8_t(Program & 0x7F), uint8_t(Channel & 0x0F));
}

void TProgramExerciseSound::SendNoteOn(int Channel, int Note, int Velocity) {
  TMidiOut* out = Out();
  if (!out) return;
  // Value-initialized, so fields not set below stay zero; velocity and note go unmasked.
  tInstrumentSound s{};
  s.Channel = uint16_t(Channel & 0x0F);
  s.Program = 128;  // no program change
  s.Velocity = uint16_t(Velocity);
  s.Tone = uint16_t(Note);
  out->SendNoteOn(s);
}

void TProgramExerciseSound::SendNoteOff(int, int Note) {
  // The output sends the note-off on the channel its note-on went to.
  if (TMidiOut* out = Out()) out->SendNoteOff(uint8_t(Note & 0x7F));
}

void TProgramExerciseSound::QueueTones(std::span<const tNoteEx> Tones, int First, int Last, uint8_t PlayStyle,
                                       const tSoundVoice& Sound) {
  TMidiOut* out = Out();
  if (!out) return;
  const tInstrumentSound guitar = out->Settings.GuitarSound;
  // Only a voice matching both the guitar sound's channel and program plays as the fretboard
  // sound, queued with the output's guitar flag.
  const bool useGuitar = int(guitar.Channel) == Sound.Channel && int(guitar.Program) == Sound.Program;
  if (useGuitar) {
    out->QueueTones(Tones, First, Last, TPlayType(PlayStyle), true);
    return;
  }
  const tInstrumentSound piano = out->Settings.PianoSound;
  // Any other voice borrows the piano slot for this one QueueTones call; the output's own
  // PianoSound is put back right after it.
  out->Settings.PianoSound = SoundOf(Sound);
  out->QueueTones(Tones, First, Last, TPlayType(PlayStyle), false);
  out->Settings.PianoSound = piano;
}

void TProgramExerciseSound::QueueRhythmNote(uint16_t Duration, uint8_t AccentSteps, bool IsRest,
                                            const tSoundVoice& Sound, uint16_t CallValue) {
  if (TMidiOut* out = Out()) out->QueueRhythmNote(Duration, AccentSteps, IsRest, SoundOf(Sound), CallValue);
}

bool TProgramExerciseSound::PlayCachedSound(const std::string& FileName) { return ::PlayCachedSound(FileName); }

void TProgramExerciseSound::StopOneShotSounds() { ::PlayOneShotSound(std::string()); }

// Each call makes a fresh player that the caller owns.
std::unique_ptr<IWavePlayer> TProgramExerciseSound::CreatePlayer(const std::string& FileName) {
  return std::make_unique<TFilePlayer>(FileName);
}
#endif
