// The built-in synthesizer: FluidSynth 2 with a General MIDI SoundFont,
// reverb and chorus off. The SoundFont loads on a background thread (its
// samples on demand), so creating the engine never holds up the program;
// messages that arrive before it is ready are kept and applied once it is.
#pragma once

#include "audio/platform/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <string>

class TFluidSynthEngine final : public IAudioRenderer {
 public:
  explicit TFluidSynthEngine(int sampleRate);
  ~TFluidSynthEngine() override;
  TFluidSynthEngine(const TFluidSynthEngine&) = delete;
  TFluidSynthEngine& operator=(const TFluidSynthEngine&) = delete;

  // preferred (a setting) if it exists, else HARMONAUT_SOUNDFONT, else the
  // system's default-GM.sf2, FluidR3_GM.sf2, TimGM6mb.sf2; empty when none.
  static std::string FindSoundFont(const std::string& preferred = {});

  void LoadInBackground(const std::string& soundFont);
  bool LoadNow(const std::string& soundFont);  // blocking
  bool WaitLoaded(int timeoutMs) const;
  // Waits for a background load to end and joins its thread (idempotent).
  void JoinLoader();
  bool Loaded() const;
  bool LoadFailed() const;

  void Send(uint8_t status, uint8_t data1, uint8_t data2);
  // Offline rendering (tests, benchmarks): separate channels.
  void Render(float* left, float* right, int frames);
  void RenderAdd(float* out, int frames) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The program's built-in synthesizer on the program's audio output, created
// (and its SoundFont load begun) at first use. soundFont names a preferred
// file; it counts only at the first call.
TFluidSynthEngine& BuiltInSynth(const std::string& soundFont = {});
// Starts the audio output and begins loading the SoundFont now, so that the
// first note sounds sooner. Cheap; returns at once.
void PrepareBuiltInSynth(const std::string& soundFont = {});
// The built-in synthesizer's loader thread ended and joined; nothing is
// created when the synthesizer was never used.
void JoinBuiltInSynthLoader();
