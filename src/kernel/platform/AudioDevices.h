// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's devices over the program's audio layer: MIDI output through
// the built-in synthesizer or a MIDI destination, the sequencer, MIDI input,
// the microphone, and the sound-file players. The exercises' sound is the
// exercise layer's own over this output (Sound()).
//
// Every part can be replaced (tests give recording ports and a scripted
// microphone); the defaults are the real ones, which fall back to silence
// by themselves where the computer has no device (HARMONAUT_AUDIO=null,
// HARMONAUT_MIDI_API=none force that). The MIDI output and input are opened
// in the audio module, which keeps them (MidiOut(), MidiIn()) and the
// input's state; these devices close them again when they go.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "data/NonCopyable.h"
#include "exercises/ExerciseServices.h"
#include "kernel/KernelWindows.h"

class IMessagePoster;
class IMicStream;
class IMidiInPort;
class IMidiOutPort;
class ISynthPort;
class TMicEventRing;
class TMicInput;
class TMidiIn;
class TMidiOut;
class TSequencer;
struct TFileSettingsV5;

struct TAudioDeviceParts {
  std::unique_ptr<IMidiOutPort> MidiOutPorts;  // null: the system's
  std::unique_ptr<ISynthPort> Synth;           // null: FluidSynth on the audio output
  std::unique_ptr<IMidiInPort> MidiInPorts;    // null: the system's
  std::unique_ptr<IMicStream> Microphone;      // null: PortAudio's default input
  TSequencer* Sequencer = nullptr;             // null: the program's
  IMessagePoster* Window = nullptr;            // null: the main window's poster
  // How the metronome's click (channel, program, note) sounds at each
  // velocity through the built-in synthesizer, 0 where not one sound with
  // the one at `velocity` (TClapDetector::KnowClickLevels); run off the main
  // thread. null: RenderClickLevels on the built-in synthesizer's SoundFont.
  std::function<std::array<float, 128>(int channel, int program, int note, int velocity)> ClickProbe;
};

class TProgramExerciseSound;

class TAudioDevices final : public IKernelDevices, private TNonCopyable {
 public:
  explicit TAudioDevices(TAudioDeviceParts parts = {});
  ~TAudioDevices() override;

  // Opens the stored devices: the output by name (empty = the built-in
  // synthesizer) and remembers the input's name for the first MIDI input.
  void OpenStoredDevices(const std::string& outputName, const std::string& inputName);
  // Takes the sounds, transposition and volume of the user's settings.
  void ApplySettings(const TFileSettingsV5& settings);

  TMidiOut& Out() { return *out_; }
  TMidiIn& In() { return *in_; }  // until the audio module closes it
  TMicInput& Mic() { return *mic_; }
  // Where the microphone's events wait for the main thread; its sink is
  // wired to the kernel's dispatch by whoever owns the kernel.
  TMicEventRing& MicEvents() { return *micEvents_; }
  // The exercises' sound on this output (for SetExerciseSound).
  IExerciseSound& Sound();

  // --- IKernelDevices
  void StopPlayback() override;
  void SetMidiVolume(uint16_t volume) override;
  void SetPlayTempo(int tempo) override;
  void SetClapSoundKind(int kind) override;
  void StartMidiInput(int target) override;
  void StopMidiInput() override;
  int MidiInTarget() const override;
  void AddHeldNote(uint8_t note) override;
  void RemoveHeldNote(uint8_t note) override;
  bool ControllerSwitchOn(uint8_t controller, uint8_t value) override;
  bool StartMicInput(int mode) override;
  void StopMicInput() override;
  int MicInputMode() const override;
  int GetMidiTone(int bufferIndex, int32_t& cents, double& frequency) override;
  void CloseMicInput() override;
  // Kept for the input's opening, applied at once when it is open.
  void SetMicSensitivity(int clap, int pitch, bool highResolution) override;
  int ClapReportDelay() const override;
  // The MIDI volume as the program controls it (MidiVolumeByController) and
  // the sound-file volume in percent.
  void StoreMidiVolume(uint16_t volume) override;
  bool MidiVolumeActive() const override;
  uint16_t MidiVolume() const override;
  void SetWaveVolume(uint16_t volume) override;
  uint16_t WaveVolume() const override;
  void AddMidiInNoneEntry() override;
  bool ChangeMidiInDevice(const std::string& name) override;
  bool ChangeMidiOutDevice(const std::string& name) override;
  void SendProgramChange(uint8_t program, uint8_t channel) override;
  void SetMetronomeSound(bool on) override;
  void LoadClapSound() override;
  void ApplySoundSettings(const TFileSettingsV5& settings) override { ApplySettings(settings); }
  void ResetCallDelay(int milliseconds) override;
  int HeardDelayMs() const override;
  // The delay the clicks are heard with: measured where the clap detector
  // hears them (negative: not), else the output's latency as reported
  // (negative: none; then 0). A measure that disagrees wildly with the
  // latency reported is not taken (see kHeardBeforeReported).
  static int HeardDelayOf(int measuredMs, int reportedMs);
  // The clicks can't reach the microphone much before the output has
  // played them: the slow loudspeaker's program test (a sink adding
  // 200 ms) heard them 10 ms before the latency reported to 7 ms after,
  // where a delay learnt from a chance match or from a click the sink's
  // buffer, run dry, played early lay 57 to 170 ms under it (and the
  // answer was graded against it). Heard later than reported: through a
  // sound card's loudspeaker and the server 8 to 53 ms (its program test),
  // on a loaded machine 20 to 40 ms, and a stream that ran dry plays on up
  // to 80 ms later.
  static constexpr int kHeardBeforeReported = 40, kHeardAfterReported = 120;

 private:
  // The input while the audio module keeps it open (the kernel's stop
  // closes it before these devices go), else null.
  TMidiIn* LiveIn() const;
  // The clap detector is told how the metronome's click sounds at each
  // velocity when the built-in synthesizer plays it (worked out once for
  // each click sound, on a thread of its own), nothing when a MIDI
  // destination does.
  void KnowClickSound();

  std::unique_ptr<TMicEventRing> micEvents_;
  std::unique_ptr<IMicStream> micStream_;
  TMidiOut* out_ = nullptr;  // the audio module's
  TMidiIn* in_ = nullptr;    // the audio module's
  std::unique_ptr<TProgramExerciseSound> sound_;
  // The built-in synthesizer plays on the audio module's output (no test's
  // synthesizer port in its place).
  bool builtInSynth_ = true;
  std::unique_ptr<TMicInput> mic_;
  std::string inputName_;
  int clapLevel_ = 2, pitchLevel_ = 2;
  bool highResolution_ = false;
  std::function<std::array<float, 128>(int, int, int, int)> clickProbe_;
  // The metronome's click (channel, program, note, velocity: the settings'),
  // and what the detector was last told of (the same and whether the
  // built-in synthesizer played it).
  std::array<int, 4> clickVoice_{-1, 0, 0, 0};
  std::array<int, 5> clickKnown_{-1, 0, 0, 0, 0};
  std::thread clickProbing_;
};
