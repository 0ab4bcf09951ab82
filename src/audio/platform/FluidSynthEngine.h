// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer: FluidSynth 2 with a General MIDI SoundFont,
// reverb and chorus off. The SoundFont loads on a background thread (its
// samples on demand), so creating the engine never holds up the program;
// messages that arrive before it is ready are kept and applied once it is.
#pragma once

#include "audio/platform/AudioOutput.h"
#include "data/NonCopyable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TFluidSynthEngine final : public IAudioRenderer, private TNonCopyable {
 public:
  explicit TFluidSynthEngine(int sampleRate);
  ~TFluidSynthEngine() override;

  // preferred (a setting) if it exists, else HARMONAUT_SOUNDFONT, else the
  // system's default-GM.sf2, FluidR3_GM.sf2, TimGM6mb.sf2; empty when none.
  static std::string FindSoundFont(const std::string& preferred = {});

  // first (when given) runs on the loader thread before the load: the
  // program's output starts there.
  void LoadInBackground(const std::string& soundFont, std::function<void()> first = {});
  // Before the SoundFont is in (the loader thread): the output's rate.
  void SetSampleRate(int sampleRate);
  bool LoadNow(const std::string& soundFont);  // blocking
  bool WaitLoaded(int timeoutMs) const;
  // Waits for a background load to end and joins its thread (idempotent).
  void JoinLoader();
  bool Loaded() const;
  bool LoadFailed() const;

  void Send(uint8_t status, uint8_t data1, uint8_t data2);
  // Sounds the message at dueMicros on the program clock: at the frame of
  // the output block that falls on that time (to the synthesizer's own
  // 64-frame step, 1.45 ms at 44.1 kHz: the nearest one). A message that is
  // already late sounds at the start of the next block. At most
  // kMaxTimed wait at once; beyond that a message is sent at once.
  void SendAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros);
  // Drops the timed messages that have not sounded yet.
  void CancelTimed();
  // Offline rendering (tests, benchmarks): separate channels.
  void Render(float* left, float* right, int frames);
  void RenderAdd(float* out, int frames) override;
  void RenderAddAt(float* out, int frames, int64_t blockStartMicros) override;
  // Called (from the sending thread) whenever a message arrives, so that a
  // paused output runs again.
  void SetActivityHandler(void (*handler)());

  static constexpr int kMaxTimed = 4096;
  // How far ahead the sequencer hands this engine its messages, and how
  // soon after now one can sound exactly (two output blocks and a margin).
  static constexpr int64_t kLeadMicros = 25000;
  static constexpr int64_t kStartDelayMicros = 7000;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The program's built-in synthesizer on the program's audio output (the
// audio module's), created (the output's start and the SoundFont load begun
// in the background) at first use. soundFont names a preferred
// file; it counts only at the first call.
TFluidSynthEngine& BuiltInSynth(const std::string& soundFont = {});
// Creates the synthesizer and begins starting the audio output and loading
// the SoundFont in the background, so that the first note sounds sooner and
// no message waits for them. Cheap; returns at once.
void PrepareBuiltInSynth(const std::string& soundFont = {});
// The built-in synthesizer's loader thread ended and joined; nothing is
// created when the synthesizer was never used.
void JoinBuiltInSynthLoader();

// How the program's click sounds at each MIDI velocity through the SoundFont
// (TClapDetector::KnowClickLevels): the note on the channel (its program
// set first) rendered by an engine of its own at each of `count` velocities,
// and the renderings compared (TClapDetector::ClickLevelsOf). Blocking (it
// loads the SoundFont): off the audio threads. All 0 when it does not load.
std::array<float, 128> RenderClickLevels(const std::string& soundFont, int channel, int program, int note,
                                         const int* velocities, int count);

// TMidiOut's synthesizer port on a given engine (tests, offline rendering);
// the program's is CreateBuiltInSynthPort (MidiPorts.h).
class ISynthPort;
std::unique_ptr<ISynthPort> CreateEngineSynthPort(TFluidSynthEngine& engine);
