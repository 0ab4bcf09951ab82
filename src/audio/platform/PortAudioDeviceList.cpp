// SPDX-License-Identifier: GPL-3.0-or-later
// PortAudio's host APIs and devices for the device report.
#include <portaudio.h>

#include "audio/platform/AudioDeviceList.h"

namespace {

// If a stream were started, it would end after one callback; OpenTestStream only opens and closes
// its stream.
int StopAtOnce(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void*) {
  return paComplete;
}

// Each instance keeps PortAudio started from construction to destruction and remembers the start's
// result, which every query checks first.
class TPortAudioDeviceList final : public IAudioDeviceList {
 public:
  TPortAudioDeviceList() : init_(Pa_Initialize()) {}
  ~TPortAudioDeviceList() override {
    // PortAudio counts its starts: this ends only ours, a running microphone keeps its own.
    if (init_ == paNoError) Pa_Terminate();
  }

  // When PortAudio did not start, or the count is a negative error code, error gets PortAudio's
  // text and the list is empty; a host API without info gets an empty name.
  std::vector<TAudioHostApiEntry> HostApis(std::string& error) override {
    std::vector<TAudioHostApiEntry> out;
    if (init_ != paNoError) {
      error = Pa_GetErrorText(init_);
      return out;
    }
    const PaHostApiIndex count = Pa_GetHostApiCount();
    if (count < 0) {
      error = Pa_GetErrorText(count);
      return out;
    }
    const PaHostApiIndex def = Pa_GetDefaultHostApi();
    for (PaHostApiIndex i = 0; i < count; ++i) {
      const PaHostApiInfo* info = Pa_GetHostApiInfo(i);
      out.push_back({info && info->name ? info->name : "", i == def});
    }
    return out;
  }

  // Empty when PortAudio did not start or hostApi is unknown; each host-local index j is mapped to
  // PortAudio's global index, and devices without info are skipped, which can leave gaps in
  // HostIndex.
  std::vector<TAudioDeviceEntry> Devices(int hostApi) override {
    std::vector<TAudioDeviceEntry> out;
    if (init_ != paNoError) return out;
    const PaHostApiInfo* api = Pa_GetHostApiInfo(hostApi);
    if (!api) return out;
    for (int j = 0; j < api->deviceCount; ++j) {
      const PaDeviceIndex g = Pa_HostApiDeviceIndexToDeviceIndex(hostApi, j);
      const PaDeviceInfo* info = g < 0 ? nullptr : Pa_GetDeviceInfo(g);
      if (!info) continue;
      TAudioDeviceEntry d;
      d.Name = info->name ? info->name : "";
      d.HostApi = hostApi;
      d.HostIndex = j;
      d.GlobalIndex = g;
      d.MaxInputChannels = info->maxInputChannels;
      d.DefaultSampleRate = info->defaultSampleRate;
      d.DefaultLowInputLatency = info->defaultLowInputLatency;
      out.push_back(std::move(d));
    }
    return out;
  }

  // Checks whether the device accepts this channel count, rate and latency as 16-bit input,
  // without starting anything; the stream is closed before returning. ActualSampleRate is the rate
  // PortAudio reports for the open stream, or the requested rate when it reports none.
  TTestStreamResult OpenTestStream(const TAudioDeviceEntry& device, int channels, double sampleRate,
                                   double latency) override {
    TTestStreamResult r;
    PaStreamParameters in{};
    in.device = device.GlobalIndex;
    in.channelCount = channels;
    in.sampleFormat = paInt16;
    in.suggestedLatency = latency;
    PaStream* stream = nullptr;
    const PaError err =
        Pa_OpenStream(&stream, &in, nullptr, sampleRate, paFramesPerBufferUnspecified, paNoFlag, &StopAtOnce, nullptr);
    if (err != paNoError) {
      r.Error = Pa_GetErrorText(err);
      return r;
    }
    r.Opened = true;
    const PaStreamInfo* si = Pa_GetStreamInfo(stream);
    r.ActualSampleRate = si ? si->sampleRate : sampleRate;
    Pa_CloseStream(stream);
    return r;
  }

 private:
  PaError init_;
};

}  // namespace

// Each list made here starts PortAudio once and ends it once, when it is destroyed.
std::unique_ptr<IAudioDeviceList> MakePortAudioDeviceList() { return std::make_unique<TPortAudioDeviceList>(); }
