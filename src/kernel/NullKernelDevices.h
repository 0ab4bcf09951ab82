// SPDX-License-Identifier: GPL-3.0-or-later
// The devices where there are none: every role of IKernelDevices answered
// silently. Nothing sounds and no device opens, but the states the kernel
// reads back are kept: the MIDI input's target, the microphone's mode
// (starting it succeeds), the stored MIDI and sound-file volumes and the
// controllers' on/off bits. Changing a device succeeds; a silent
// microphone hears no tone. The kernel uses it until devices are handed
// over; the tests' devices build on it.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/KernelWindows.h"

class TNullKernelDevices : public IKernelDevices {
 public:
  // --- IKernelSoundOutput
  void StopPlayback() override {}
  void SetPlayTempo(int) override {}
  void SetClapSoundKind(int) override {}
  void SendProgramChange(uint8_t, uint8_t) override {}
  void SetMetronomeSound(bool) override {}
  void LoadClapSound() override {}
  void ApplySoundSettings(const TFileSettingsV5&) override {}
  void ResetCallDelay(int) override {}
  int HeardDelayMs() const override { return 0; }

  // --- IKernelVolumes
  void SetMidiVolume(uint16_t) override {}
  void StoreMidiVolume(uint16_t volume) override { midiVolume_ = volume, midiVolumeActive_ = true; }
  bool MidiVolumeActive() const override { return midiVolumeActive_; }
  uint16_t MidiVolume() const override { return midiVolume_; }
  void SetWaveVolume(uint16_t volume) override { waveVolume_ = volume; }
  uint16_t WaveVolume() const override { return waveVolume_; }

  // --- IKernelMidiInput
  void StartMidiInput(int target) override { midiTarget_ = target; }
  void StopMidiInput() override { midiTarget_ = 0; }
  int MidiInTarget() const override { return midiTarget_; }
  void AddHeldNote(uint8_t) override {}
  void RemoveHeldNote(uint8_t) override {}
  bool ControllerSwitchOn(uint8_t controller, uint8_t value) override {
    controller &= 0x7F;
    const uint8_t bit = uint8_t(1u << (controller & 7));
    uint8_t& byte = controllerBits_[controller >> 3];
    if (value >= 64) {
      const bool rising = (byte & bit) == 0;
      byte |= bit;
      return rising;
    }
    byte &= uint8_t(~bit);
    return false;
  }

  // --- IKernelMicrophone
  bool StartMicInput(int mode) override {
    micMode_ = mode;
    return true;
  }
  void StopMicInput() override { micMode_ = 0; }
  int MicInputMode() const override { return micMode_; }
  int GetMidiTone(int, int32_t& cents, double& frequency) override {
    cents = 0;
    frequency = 0;
    return 0;
  }
  void CloseMicInput() override {}
  void SetMicSensitivity(int, int, bool) override {}
  int ClapReportDelay() const override { return 0; }

  // --- IKernelDeviceChoice
  void AddMidiInNoneEntry() override {}
  bool ChangeMidiInDevice(const std::string&) override { return true; }
  bool ChangeMidiOutDevice(const std::string&) override { return true; }

 protected:
  int midiTarget_ = 0;
  int micMode_ = 0;
  uint16_t midiVolume_ = 0;
  bool midiVolumeActive_ = false;
  uint16_t waveVolume_ = 0;
  uint8_t controllerBits_[16] = {};
};
