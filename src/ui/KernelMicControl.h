// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone wizard and the guitar tuner in the running program: their
// menu items on the main window, and the microphone they drive, which is the
// kernel's (its devices' input and analysis).
#pragma once

#include "ui/MicControl.h"

class TMainWindows;
class tHmtKernel;

// IMicControl over the kernel's devices. The analysis settings that only the
// program's own audio layer has (harmonics model, concert pitch) are applied
// when the kernel runs on it and skipped otherwise.
class TKernelMicControl final : public IMicControl {
 public:
  explicit TKernelMicControl(tHmtKernel& kernel) : kernel_(kernel) {}
  bool StartMicInput(int mode) override;
  void StopMicInput() override;
  int MicInputMode() const override;
  bool InitWave() override;
  void CloseWave() override;
  void SetMicSensitivity(int clapLevel, int pitchLevel, bool highResolution) override;
  void SetHarmonicsConfig(int config) override;
  double PitchSalience() const override;
  void ResetClapMeasure() override;
  TClapMeasure ClapMeasure() const override;
  void SetConcertPitch(double hertz) override;
  int InputDeviceCount() const override;
  void OpenSoundSettings() override;
  void ShowDeviceReport() override;

 private:
  tHmtKernel& kernel_;
};

// Shows "Microphone set-up..." (Options, and the tool button that carries
// it) and "Guitar tuner..." (File), runs the wizard and the tuner from them
// over the kernel's microphone, and hands the kernel's microphone results to
// whichever of the two is open (the hooks WizardShowPitch, WizardShowClap,
// WizardSetLevel and TunerReading). Whatever used the microphone before
// (an exercise) has it back when the window closes.
void ConnectMicWindows(TMainWindows& windows, tHmtKernel& kernel);
