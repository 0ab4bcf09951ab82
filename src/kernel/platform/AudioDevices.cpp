// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/platform/AudioDevices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/AUUtils.h"
#include "audio/AudioModule.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/Midi.h"
#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MicStream.h"
#include "audio/platform/MidiPorts.h"
#include "audio/platform/AudioOutput.h"
#include "data/DataAxs_Records.h"
#include "data/LanguageTexts.h"
#include "exercises/ExerciseSound.h"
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

// The sequencer's sounds told to the clap detector.
void TellClaps(void* claps, int64_t dueMs, int velocity, TSequencer::TDueSound sound) {
  auto* c = static_cast<TClapDetector*>(claps);
  if (sound == TSequencer::TDueSound::Note)
    c->NoteDue(dueMs);
  else
    c->ClickDue(dueMs, velocity, sound == TSequencer::TDueSound::ClickAlone);
}

bool AudioSwitchedOff() {
  const char* env = std::getenv("HARMONAUT_AUDIO");
  return env && std::strcmp(env, "null") == 0;
}

}  // namespace

TAudioDevices::TAudioDevices(TAudioDeviceParts parts) : micEvents_(std::make_unique<TMicEventRing>()) {
  micStream_ = parts.Microphone ? std::move(parts.Microphone)
                                : AudioSwitchedOff() ? std::make_unique<TNoMicStream>() : MakePortAudioMicStream();
  TAudioModule& audio = AudioModule();
  builtInSynth_ = !parts.Synth;
  out_ = &audio.OpenMidiOut(std::move(parts.MidiOutPorts), std::move(parts.Synth), parts.Sequencer, parts.Window);
  sound_ = std::make_unique<TProgramExerciseSound>(out_);
  in_ = &audio.OpenMidiIn(parts.Window, std::move(parts.MidiInPorts));
  // The clap detector finds the metronome's clicks where they reach the
  // microphone by what the built-in synthesizer played (the output's
  // reference: nothing there while a MIDI destination plays them).
  mic_ = std::make_unique<TMicInput>(*micStream_, *micEvents_, builtInSynth_ ? &audio.OutputReference() : nullptr);
  // The clap detector is told when the metronome's clicks and the program's
  // notes are due.
  out_->Sequencer().SetSoundListener(&TellClaps, &mic_->Claps());
  clickProbe_ = parts.ClickProbe ? std::move(parts.ClickProbe) : [](int channel, int program, int note, int velocity) {
    std::array<int, 128> velocities{};
    velocities[0] = velocity;
    for (int v = 1, k = 1; v < 128; ++v)
      if (v != velocity) velocities[size_t(k++)] = v;
    return RenderClickLevels(TFluidSynthEngine::FindSoundFont(), channel, program, note, velocities.data(), 127);
  };
}

TAudioDevices::~TAudioDevices() {
  try {
    mic_->CloseMicInput();
  } catch (...) {
    // A destructor must not throw; the devices are going away either way.
  }
  TAudioModule& audio = AudioModule();
  audio.StopMidiInput();
  out_->Sequencer().SetSoundListener(nullptr, nullptr);
  if (clickProbing_.joinable()) clickProbing_.join();
  mic_.reset();
  if (audio.MidiIn() == in_) audio.CloseMidiIn();
  sound_.reset();
  if (audio.MidiOut() == out_) audio.CloseMidiOut();
}

void TAudioDevices::OpenStoredDevices(const std::string& outputName, const std::string& inputName) {
  out_->ChangeDeviceByName(outputName);
  inputName_ = inputName;
}

void TAudioDevices::ApplySettings(const TFileSettingsV5& settings) {
  // The volumes are the kernel's to apply (a stored 0 means "not stored").
  out_->Settings = MidiOutSettingsOf(settings);
  const auto& click = settings.MidiOptions.RhythmSound;
  clickVoice_ = {click.Channel & 15, click.Program, click.Tone & 127, std::clamp(int(click.Velocity), 1, 127)};
  clapLevel_ = settings.Wave.ClapLevel;
  pitchLevel_ = settings.Wave.PitchLevel;
  highResolution_ = settings.Wave.HighResolution != 0;
  if (mic_->MicOpened()) mic_->SetMicSensitivity(clapLevel_, pitchLevel_, highResolution_);
}

TMidiIn* TAudioDevices::LiveIn() const { return AudioModule().MidiIn() == in_ ? in_ : nullptr; }

// --- IKernelDevices

void TAudioDevices::StoreMidiVolume(uint16_t volume) {
  AudioModule().MidiVolumeByController = true;
  out_->SetStoredVolume(volume);
}
bool TAudioDevices::MidiVolumeActive() const { return AudioModule().MidiVolumeByController; }
uint16_t TAudioDevices::MidiVolume() const { return out_->Volume(); }
void TAudioDevices::SetWaveVolume(uint16_t volume) { ::SetWaveVolume(volume); }
uint16_t TAudioDevices::WaveVolume() const { return ::GetWaveVolume(); }
void TAudioDevices::AddMidiInNoneEntry() {
  // The language loader gives text 102 its brackets.
  QString none = LanguageText(102);
  if (none.isEmpty()) none = QStringLiteral("(none)");
  if (TMidiIn* in = LiveIn()) in->AddNoneEntry(none.toStdString());
}
bool TAudioDevices::ChangeMidiInDevice(const std::string& name) {
  inputName_ = name;
  TMidiIn* in = LiveIn();
  return in && in->ChangeDeviceByName(name);
}
bool TAudioDevices::ChangeMidiOutDevice(const std::string& name) { return out_->ChangeDeviceByName(name); }
void TAudioDevices::SendProgramChange(uint8_t program, uint8_t channel) { out_->SendProgramChange(program, channel); }
void TAudioDevices::SetMetronomeSound(bool on) { out_->Sequencer().SetMetronomeSound(on); }
void TAudioDevices::LoadClapSound() { ::LoadClapSound(); }
void TAudioDevices::ResetCallDelay(int) { out_->Sequencer().ResetCallDelay(); }

int TAudioDevices::HeardDelayOf(int measuredMs, int reportedMs) {
  // See kHeardBeforeReported.
  if (measuredMs < 0) return std::max(reportedMs, 0);
  if (reportedMs < 0) return measuredMs;
  const bool agrees = measuredMs >= reportedMs - kHeardBeforeReported && measuredMs <= reportedMs + kHeardAfterReported;
  return agrees ? measuredMs : reportedMs;
}

int TAudioDevices::HeardDelayMs() const {
  // The output's latency: the device's and, through a sound server, the
  // server's and its sink's. With no device the program plays silently;
  // through another synthesizer nothing is reported.
  const TAudioOutput& output = AudioModule().Output();
  const int reported = builtInSynth_ && out_->SynthSelected() && output.Started() && !output.Silent()
                           ? static_cast<int>(std::lround(output.OutputLatencySeconds() * 1000.0))
                           : -1;
  // Where the clicks reach the microphone the student hears them as it
  // does: the clap detector's measure, on the claps' own clock.
  return HeardDelayOf(mic_->MicOpened() ? mic_->Wave().ClickDelayMs() : -1, reported);
}

void TAudioDevices::StopPlayback() { out_->Stop(); }
void TAudioDevices::SetMidiVolume(uint16_t volume) { out_->SetVolume(volume); }
void TAudioDevices::SetPlayTempo(int tempo) { out_->Sequencer().SetPlayTempo(tempo); }
void TAudioDevices::SetClapSoundKind(int kind) { ::SetClapSoundKind(uint8_t(kind)); }

void TAudioDevices::StartMidiInput(int target) { AudioModule().StartMidiInput(uint8_t(target), inputName_); }

void TAudioDevices::StopMidiInput() { AudioModule().StopMidiInput(); }

int TAudioDevices::MidiInTarget() const { return AudioModule().MidiInput().Target; }
void TAudioDevices::AddHeldNote(uint8_t note) { AudioModule().MidiInput().AddHeldNote(note); }
void TAudioDevices::RemoveHeldNote(uint8_t note) { AudioModule().MidiInput().RemoveHeldNote(note); }
bool TAudioDevices::ControllerSwitchOn(uint8_t controller, uint8_t value) {
  return AudioModule().MidiInput().ControllerSwitchOn(controller, value);
}

bool TAudioDevices::StartMicInput(int mode) {
  KnowClickSound();
  return mic_->StartMicInput(mode, clapLevel_, pitchLevel_, highResolution_);
}

void TAudioDevices::KnowClickSound() {
  const bool synth = out_->SynthSelected() && clickVoice_[0] >= 0;
  const std::array<int, 5> known{clickVoice_[0], clickVoice_[1], clickVoice_[2], clickVoice_[3], synth ? 1 : 0};
  if (known == clickKnown_) return;
  clickKnown_ = known;
  if (clickProbing_.joinable()) clickProbing_.join();
  // Nothing known until the click has been worked out (a SoundFont's load):
  // the clicks are judged meanwhile as with another synthesizer.
  TClapDetector& claps = mic_->Claps();
  claps.KnowClickLevels({});
  if (!synth) return;
  clickProbing_ = std::thread(
      [&claps, probe = clickProbe_, v = clickVoice_] { claps.KnowClickLevels(probe(v[0], v[1], v[2], v[3])); });
}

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
int TAudioDevices::ClapReportDelay() const {
  // A clap is timed by the samples, but it is found only when the callback
  // brings them: the input's latency is the most a late one waits (a wild
  // figure from a device is held to half a second).
  const double latency = std::clamp(micStream_->InputLatencyMs(), 0.0, 500.0);
  return TClapDetector::kLongestReportMs + static_cast<int>(std::ceil(latency));
}

IExerciseSound& TAudioDevices::Sound() { return *sound_; }
