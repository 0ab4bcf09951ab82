// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/platform/AudioDevices.h"

#include <cstdlib>
#include <cstring>

#include "audio/AUUtils.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/Midi.h"
#include "audio/platform/MicStream.h"
#include "audio/platform/MidiPorts.h"
#include "data/DataAxs_Records.h"
#include "data/LanguageTexts.h"
#include "exercises/Rytme.h"
#include "kernel/platform/MicEventRing.h"

namespace {

// The microphone when the program runs without audio devices.
class TNoMicStream final : public IMicStream {
 public:
  bool Open(TCallback, std::string& error) override {
    error = "No microphone or other sound input device was found (sound devices are switched off: "
            "HARMONAUT_AUDIO=null).";
    return false;
  }
  bool Start(std::string& error) override { return Open({}, error); }
  bool Stop(std::string&) override { return true; }
  void Close() override {}
  double InputLatencyMs() const override { return 0; }
};

bool AudioSwitchedOff() {
  const char* env = std::getenv("HARMONAUT_AUDIO");
  return env && std::strcmp(env, "null") == 0;
}

class TFilePlayer final : public IWavePlayer {
 public:
  explicit TFilePlayer(const std::string& name) : file_(name) {}
  bool Play() override { return file_.Play(); }
  void Stop() override { file_.Stop(); }
  std::string FileName() const override { return file_.FileName(); }

 private:
  TAudioFile file_;
};

tInstrumentSound SoundOf(const tSoundVoice& v) {
  return tInstrumentSound{uint16_t(v.Channel & 0x0F), uint16_t(v.Program), uint16_t(v.Velocity), uint16_t(v.Note)};
}

}  // namespace

TAudioDevices::TAudioDevices(TAudioDeviceParts parts) : micEvents_(std::make_unique<TMicEventRing>()) {
  micStream_ = parts.Microphone ? std::move(parts.Microphone)
                                : AudioSwitchedOff() ? std::make_unique<TNoMicStream>() : MakePortAudioMicStream();
  out_ = std::make_unique<TMidiOut>(std::move(parts.MidiOutPorts), std::move(parts.Synth), parts.Sequencer,
                                    parts.Window);
  in_ = std::make_unique<TMidiIn>(parts.Window, std::move(parts.MidiInPorts));
  mic_ = std::make_unique<TMicInput>(*micStream_, *micEvents_);
  ::MidiOut = out_.get();
  ::MidiIn = in_.get();
}

TAudioDevices::~TAudioDevices() {
  try {
    mic_->CloseMicInput();
  } catch (...) {
    // A destructor must not throw; the devices are going away either way.
  }
  ::StopMidiInput();
  if (::MidiIn == in_.get()) ::MidiIn = nullptr;
  if (::MidiOut == out_.get()) ::MidiOut = nullptr;
  mic_.reset();
  in_.reset();
  out_.reset();
}

void TAudioDevices::OpenStoredDevices(const std::string& outputName, const std::string& inputName) {
  out_->ChangeDeviceByName(outputName);
  inputName_ = inputName;
}

void TAudioDevices::ApplySettings(const TFileSettingsV5& settings) {
  // The volumes are the kernel's to apply (a stored 0 means "not stored").
  out_->Settings = MidiOutSettingsOf(settings);
  clapLevel_ = settings.Wave.ClapLevel;
  pitchLevel_ = settings.Wave.PitchLevel;
  highResolution_ = settings.Wave.HighResolution != 0;
  if (mic_->MicOpened()) mic_->SetMicSensitivity(clapLevel_, pitchLevel_, highResolution_);
}

// --- IKernelDevices

void TAudioDevices::StoreMidiVolume(uint16_t volume) {
  ::MidiVolumeByController = true;
  out_->SetStoredVolume(volume);
}
bool TAudioDevices::MidiVolumeActive() const { return ::MidiVolumeByController; }
uint16_t TAudioDevices::MidiVolume() const { return out_->Volume(); }
void TAudioDevices::SetWaveVolume(uint16_t volume) { ::SetWaveVolume(volume); }
uint16_t TAudioDevices::WaveVolume() const { return ::GetWaveVolume(); }
void TAudioDevices::AddMidiInNoneEntry() {
  // The language loader gives text 102 its brackets.
  QString none = LanguageText(102);
  if (none.isEmpty()) none = QStringLiteral("(none)");
  in_->AddNoneEntry(none.toStdString());
}
bool TAudioDevices::ChangeMidiInDevice(const std::string& name) {
  inputName_ = name;
  return in_->ChangeDeviceByName(name);
}
bool TAudioDevices::ChangeMidiOutDevice(const std::string& name) { return out_->ChangeDeviceByName(name); }
void TAudioDevices::SendProgramChange(uint8_t program, uint8_t channel) { out_->SendProgramChange(program, channel); }
void TAudioDevices::SetMetronomeSound(bool on) { out_->Sequencer().SetMetronomeSound(on); }
void TAudioDevices::LoadClapSound() { ::LoadClapSound(); }
void TAudioDevices::ResetCallDelay(int) { out_->Sequencer().ResetCallDelay(); }

void TAudioDevices::StopPlayback() { out_->Stop(); }
void TAudioDevices::SetMidiVolume(uint16_t volume) { out_->SetVolume(volume); }
void TAudioDevices::SetPlayTempo(int tempo) { out_->Sequencer().SetPlayTempo(tempo); }
void TAudioDevices::SetClapSoundKind(int kind) { ::SetClapSoundKind(uint8_t(kind)); }

void TAudioDevices::StartMidiInput(int target) {
  ::StartMidiInput(uint8_t(target), inputName_);
  midiTarget_ = target;
}

void TAudioDevices::StopMidiInput() {
  ::StopMidiInput();
  midiTarget_ = 0;
}

int TAudioDevices::MidiInTarget() const { return ::MidiInTarget; }
void TAudioDevices::AddHeldNote(uint8_t note) { ::AddHeldNote(note); }
void TAudioDevices::RemoveHeldNote(uint8_t note) { ::RemoveHeldNote(note); }
bool TAudioDevices::ControllerSwitchOn(uint8_t controller, uint8_t value) {
  return ::ControllerSwitchOn(controller, value);
}

bool TAudioDevices::StartMicInput(int mode) { return mic_->StartMicInput(mode, clapLevel_, pitchLevel_, highResolution_); }
void TAudioDevices::StopMicInput() { mic_->StopMicInput(); }
int TAudioDevices::MicInputMode() const { return mic_->MicInputMode(); }
int TAudioDevices::GetMidiTone(int bufferIndex, int32_t& cents, double& frequency) {
  int c = 0;
  const int tone = mic_->GetMidiTone(bufferIndex, c, frequency);
  cents = c;
  return tone;
}
void TAudioDevices::CloseMicInput() { mic_->CloseMicInput(); }
void TAudioDevices::SetMicSensitivity(int clap, int pitch, bool highResolution) {
  clapLevel_ = clap;
  pitchLevel_ = pitch;
  highResolution_ = highResolution;
  if (mic_->MicOpened()) mic_->SetMicSensitivity(clapLevel_, pitchLevel_, highResolution_);
}

// --- IExerciseSound

void TAudioDevices::AddPlayEvent(int Track, int32_t Value, uint16_t Param, uint8_t Kind) {
  out_->Sequencer().AddPlayEvent(Track, Value, Param, tDataTypes(Kind));
}
void TAudioDevices::Play() { out_->Play(); }
void TAudioDevices::Stop() { out_->Stop(); }
void TAudioDevices::SendProgramChange(int Program, int Channel) {
  out_->SendProgramChange(uint8_t(Program), uint8_t(Channel));
}
void TAudioDevices::SendNoteOn(int Channel, int Note, int Velocity) {
  out_->SendNoteOn(tInstrumentSound{uint16_t(Channel & 0x0F), 128, uint16_t(Velocity), uint16_t(Note)});
}
void TAudioDevices::SendNoteOff(int, int Note) { out_->SendNoteOff(uint8_t(Note & 0x7F)); }

void TAudioDevices::QueueTones(std::span<const tNoteEx> Tones, int First, int Last, uint8_t PlayStyle,
                               const tSoundVoice& Sound) {
  // The output plays with its piano or fretboard sound; a voice that is
  // neither plays as the piano sound for this queueing.
  const tInstrumentSound guitar = out_->Settings.GuitarSound;
  const bool useGuitar = int(guitar.Channel) == Sound.Channel && int(guitar.Program) == Sound.Program;
  if (useGuitar) {
    out_->QueueTones(Tones, First, Last, TPlayType(PlayStyle), true);
    return;
  }
  const tInstrumentSound piano = out_->Settings.PianoSound;
  out_->Settings.PianoSound = SoundOf(Sound);
  out_->QueueTones(Tones, First, Last, TPlayType(PlayStyle), false);
  out_->Settings.PianoSound = piano;
}

void TAudioDevices::QueueRhythmNote(uint16_t Duration, uint8_t AccentSteps, bool IsRest, const tSoundVoice& Sound,
                                    uint16_t CallValue) {
  out_->QueueRhythmNote(Duration, AccentSteps, IsRest, SoundOf(Sound), CallValue);
}

bool TAudioDevices::PlayCachedSound(const std::string& FileName) { return ::PlayCachedSound(FileName); }
void TAudioDevices::StopOneShotSounds() { ::PlayOneShotSound(std::string()); }
std::unique_ptr<IWavePlayer> TAudioDevices::CreatePlayer(const std::string& FileName) {
  return std::make_unique<TFilePlayer>(FileName);
}
