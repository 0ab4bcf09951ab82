// SPDX-License-Identifier: GPL-3.0-or-later
// What the sound system knows of its host APIs and devices, for the device
// report. The real list is PortAudio's; tests give a table.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct TAudioHostApiEntry {
  std::string Name;
  bool IsDefault = false;
};

struct TAudioDeviceEntry {
  std::string Name;
  int HostApi = 0;       // index of its host API
  int HostIndex = 0;     // its index within that host API
  int GlobalIndex = 0;   // its index in the whole list
  int MaxInputChannels = 0;
  double DefaultSampleRate = 0.0;
  double DefaultLowInputLatency = 0.0;  // seconds
};

// The answer of a test stream opened on one device.
struct TTestStreamResult {
  bool Opened = false;
  std::string Error;        // the library's text when it did not open
  double ActualSampleRate = 0.0;
};

class IAudioDeviceList {
 public:
  virtual ~IAudioDeviceList() = default;
  // Empty with error set when the sound system could not start.
  virtual std::vector<TAudioHostApiEntry> HostApis(std::string& error) = 0;
  // The devices of host API `hostApi`, in their order there.
  virtual std::vector<TAudioDeviceEntry> Devices(int hostApi) = 0;
  // Opens (and closes again) an input-only stream of 16-bit samples on the
  // device: `channels` channels at `sampleRate`, suggested latency `latency`,
  // the frames per buffer left to the device, a callback that stops at once.
  virtual TTestStreamResult OpenTestStream(const TAudioDeviceEntry& device, int channels, double sampleRate,
                                           double latency) = 0;
};

// PortAudio's host APIs and devices; it starts PortAudio for its lifetime.
std::unique_ptr<IAudioDeviceList> MakePortAudioDeviceList();
