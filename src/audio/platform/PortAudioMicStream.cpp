// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone through PortAudio: the default input, mono 16-bit. When the
// device refuses 11,025 Hz it is opened at its own rate and the samples are
// resampled to 11,025 Hz before they reach the capture.
#include <portaudio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "audio/platform/MicStream.h"

namespace {

// kFrames is the buffer size asked for at kRate; other rates scale it to cover the same time.
constexpr double kRate = 11025.0;
constexpr unsigned long kFrames = 128;

class TPortAudioMicStream final : public IMicStream {
 public:
  ~TPortAudioMicStream() override { Close(); }

  // Close first ends any earlier stream and PortAudio start; initialised_ pairs each successful
  // Pa_Initialize with exactly one Pa_Terminate in Close.
  bool Open(TCallback callback, std::string& error) override {
    Close();
    callback_ = std::move(callback);
    PaError err = Pa_Initialize();
    if (err != paNoError) {
      error = std::string("InitWave Initialise: ") + Pa_GetErrorText(err);
      return false;
    }
    initialised_ = true;
    if (Pa_GetDefaultInputDevice() == paNoDevice) {
      error = "No microphone or other sound input device was found. Connect one and try again.";
      Close();
      return false;
    }
    // Asks for the analysis rate directly; only when that fails is the device's own rate tried.
    err = Pa_OpenDefaultStream(&stream_, 1, 0, paInt16, kRate, kFrames, &TPortAudioMicStream::Callback, this);
    if (err != paNoError) {
      // The device's own rate, resampled here.
      stream_ = nullptr;
      const PaDeviceIndex dev = Pa_GetDefaultInputDevice();
      const PaDeviceInfo* info = dev == paNoDevice ? nullptr : Pa_GetDeviceInfo(dev);
      if (!info) {
        error = std::string("The sound input device could not be opened (") + Pa_GetErrorText(err) + ").";
        Close();
        return false;
      }
      PaStreamParameters in{};
      in.device = dev;
      in.channelCount = 1;
      in.sampleFormat = paInt16;
      in.suggestedLatency = info->defaultLowInputLatency;
      const double rate = info->defaultSampleRate;
      // For a device at 48,000 Hz: 128 * 48000 / 11025 = 557.2, so 557 frames, about the same 11.6
      // ms as 128 frames at 11,025 Hz.
      const auto frames = static_cast<unsigned long>(std::lround(kFrames * rate / kRate));
      err = Pa_OpenStream(&stream_, &in, nullptr, rate, frames, paNoFlag, &TPortAudioMicStream::Callback, this);
      if (err != paNoError) {
        error = std::string("The sound input device could not be opened (") + Pa_GetErrorText(err) + ").";
        stream_ = nullptr;
        Close();
        return false;
      }
      // At 48,000 Hz the resampler's step is 48000 / 11025 = 4.35 input samples per output, and it
      // averages floor(4.35) = 4 of them.
      resampler_.SetRates(rate, kRate);
      resampling_ = true;
    }
    // PortAudio reports the latency in seconds: 0.02 becomes 20 ms.
    const PaStreamInfo* si = Pa_GetStreamInfo(stream_);
    latencyMs_ = si ? si->inputLatency * 1000.0 : 0.0;
    return true;
  }

  // Returns false without touching error when nothing is open. A stream that is running, or that
  // its callback ended with paAbort, is not stopped to PortAudio and has to be aborted before it
  // can start again.
  bool Start(std::string& error) override {
    if (!stream_) return false;
    if (Pa_IsStreamStopped(stream_) != 1) Pa_AbortStream(stream_);
    const PaError err = Pa_StartStream(stream_);
    if (err != paNoError) {
      error = std::string("StartStream: ") + Pa_GetErrorText(err);
      return false;
    }
    return true;
  }

  // No stream, a stream already stopped and paStreamIsStopped all count as success.
  bool Stop(std::string& error) override {
    if (!stream_) return true;
    if (Pa_IsStreamStopped(stream_) == 1) return true;
    const PaError err = Pa_StopStream(stream_);
    if (err != paNoError && err != paStreamIsStopped) {
      error = std::string("WSampleStop StopStream: ") + Pa_GetErrorText(err);
      return false;
    }
    return true;
  }

  // Also leaves the object ready for another Open, and runs from the destructor.
  void Close() override {
    if (stream_) {
      Pa_AbortStream(stream_);
      Pa_CloseStream(stream_);
      stream_ = nullptr;
    }
    if (initialised_) {
      Pa_Terminate();
      initialised_ = false;
    }
    resampling_ = false;
  }

  double InputLatencyMs() const override { return latencyMs_; }

 private:
  // Runs on PortAudio's audio thread; a callback without input data is skipped and the stream goes
  // on.
  static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* user) {
    auto* self = static_cast<TPortAudioMicStream*>(user);
    const auto* s = static_cast<const int16_t*>(input);
    if (!s) return paContinue;
    bool goOn = true;
    if (self->resampling_) {
      // In pieces small enough that their output always fits the buffer.
      for (unsigned long pos = 0; pos < frames && goOn; pos += 512) {
        const int n = static_cast<int>(std::min<unsigned long>(512, frames - pos));
        const int out = self->resampler_.Process(s + pos, n, self->out_.data(), static_cast<int>(self->out_.size()));
        if (out > 0) goOn = self->callback_(self->out_.data(), out);
      }
    } else {
      goOn = self->callback_(s, static_cast<int>(frames));
    }
    // paAbort ends the stream without waiting for queued buffers.
    return goOn ? paContinue : paAbort;
  }

  PaStream* stream_ = nullptr;
  bool initialised_ = false;
  bool resampling_ = false;
  double latencyMs_ = 0.0;
  TCallback callback_;
  TMicResampler resampler_;
  // Written only by Callback, which reuses it for every piece.
  std::array<int16_t, 4096> out_{};
};

}  // namespace

std::unique_ptr<IMicStream> MakePortAudioMicStream() { return std::make_unique<TPortAudioMicStream>(); }
