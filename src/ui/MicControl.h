// SPDX-License-Identifier: GPL-3.0-or-later
// What the microphone wizard and the guitar tuner need of the microphone:
// the kernel's microphone modes and the analysis settings. The program wires
// it to the kernel's devices; tests give a recording stand-in, built on the
// null microphone (TNullMicControl) where they leave parts out.
#pragma once

// What clap detection heard since the measure was reset: the weakest clap
// and the strongest other sound, in onset strength (TClapDetector).
struct TClapMeasure {
  double weakest = 0.0;
  double strongestOther = 0.0;
  int claps = 0;
};

class IMicControl {
 public:
  virtual ~IMicControl() = default;
  // Mode 0 off; 1..12 exercises; 20, 21 wizard tones and claps; 22 tuner.
  virtual bool StartMicInput(int mode) = 0;
  virtual void StopMicInput() = 0;
  virtual int MicInputMode() const = 0;
  // Opens the input again after it was closed (false when it can't open).
  virtual bool InitWave() = 0;
  virtual void CloseWave() = 0;
  virtual void SetMicSensitivity(int clapLevel, int pitchLevel, bool highResolution) = 0;
  virtual void SetHarmonicsConfig(int config) = 0;
  virtual void SetConcertPitch(double hertz) = 0;
  // How many devices of the sound system take input (0: no microphone).
  virtual int InputDeviceCount() const = 0;
  // The system's sound settings (input device and level).
  virtual void OpenSoundSettings() = 0;
  // The sound system's devices and whether each input opens.
  virtual void ShowDeviceReport() = 0;
  // For the assistant's measuring: how far the last pitch frame's tone stood
  // out of its noise (TPitchDetector::LastSalience), and the claps heard.
  virtual double PitchSalience() const = 0;
  virtual void ResetClapMeasure() = 0;
  virtual TClapMeasure ClapMeasure() const = 0;
};

// The microphone where there is none: it never starts or opens (mode 0, no
// input device), changes no setting, opens no window and measures nothing.
class TNullMicControl : public IMicControl {
 public:
  bool StartMicInput(int) override { return false; }
  void StopMicInput() override {}
  int MicInputMode() const override { return 0; }
  bool InitWave() override { return false; }
  void CloseWave() override {}
  void SetMicSensitivity(int, int, bool) override {}
  void SetHarmonicsConfig(int) override {}
  void SetConcertPitch(double) override {}
  int InputDeviceCount() const override { return 0; }
  void OpenSoundSettings() override {}
  void ShowDeviceReport() override {}
  double PitchSalience() const override { return 0.0; }
  void ResetClapMeasure() override {}
  TClapMeasure ClapMeasure() const override { return {}; }
};
