// SPDX-License-Identifier: GPL-3.0-or-later
// The program's use of the microphone (main thread): which mode it runs in
// (MicInputMode), the sensitivity, and pitch detection on announced buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioAnalysis.h"
#include "audio/WaveInput.h"

class IMicStream;
class TEchoReference;

class TMicInput {
 public:
  // stream: the input to open at first use (kept, not owned). reference:
  // the program's output as it played it (kept, not owned): the clap
  // detector finds the program's clicks by it where they reach the
  // microphone (null: learnt from what the microphone hears alone).
  TMicInput(IMicStream& stream, IMicEvents& events, const TEchoReference* reference = nullptr);
  ~TMicInput();

  // MicInputMode: 0 off; 1..12 exercises; 20, 21 wizard tones/claps; 22 tuner.

  // Opens the input on first use (applying the given sensitivity), then starts
  // rhythm or record mode. False (microphone off) when the input can't open.
  bool StartMicInput(int mode, int clapLevel = kDefaultClapLevel, int pitchLevel = kDefaultPitchLevel,
                     bool highResolution = false);
  void StopMicInput();
  int OpenMicInput();
  void CloseMicInput();
  // Clap level 0..9 (kClapRatios), pitch level 0..6 (kPitchRatios); values
  // outside are read as the nearest end.
  void SetMicSensitivity(int clapLevel, int pitchLevel, bool highResolution);
  void SetAnalysisSize(double clapThreshold, bool highResolution, double pitchThreshold);
  // The harmonics model (TPitchDetector::SetHarmonicsConfig) and the concert
  // pitch: applied at once and kept for every later opening of the input.
  void SetHarmonicsConfig(int config);
  void SetConcertPitch(double hertz);
  int MicInputMode() const { return micInputMode_; }
  bool MicOpened() const { return micOpened_; }

  // Pitch detection on the announced record buffer (and, at high resolution,
  // the one before it). 0 when there is no tone or the buffer was overwritten.
  int GetMidiTone(int bufferIndex, int& cents, double& frequency);

  TPitchDetector& Pitch() { return pitch_; }
  TClapDetector& Claps() { return claps_; }
  TWaveInput& Wave() { return wave_; }
  // The last error of the input, for the user ("" when none).
  const std::string& LastError() const { return lastError_; }

 private:
  void ReportError(const std::string& step);
  IMicStream& stream_;
  IMicEvents& events_;
  TClapDetector claps_;
  TPitchDetector pitch_;
  TWaveInput wave_;
  int micInputMode_ = 0;
  int harmonicsConfig_ = -1;  // -1: the opening's own weights
  double concertPitch_ = 440.0;
  bool micOpened_ = false;
  bool triedOpen_ = false;
  std::string lastError_;
  std::unique_ptr<int16_t[]> frame_;
};

// The microphone assistant's measurement of the input: the room's noise, the
// user's tone and claps, and the levels that follow from them. Each level
// starts from the default and goes up (surer) only as far as the room asks
// (its noise, or a sound while clapping that was no clap, came near the
// threshold), and down (more sensitive) as far as the measured tone or
// claps need to be heard with a margin.
struct TMicLevelMeasure {
  std::vector<double> noiseSaliences;  // pitch frames while the room was quiet
  std::vector<double> toneSaliences;   // pitch frames while the tone sounded
  double weakestClap = 0.0;            // onset strength; 0: no clap heard
  double strongestOther = 0.0;         // the strongest sound while clapping that was no clap
  int claps = 0;

  // The tone's figure: a low share of its frames (the weakest fifth).
  double ToneFigure() const;
  double NoiseFigure() const;  // the room's strongest frame
  // A tone stood out of the room in enough frames to go by.
  bool ToneHeard() const;
  // Levels to use; `current` where nothing usable was measured.
  int PitchLevel(int current) const;
  int ClapLevel(int current) const;
};
