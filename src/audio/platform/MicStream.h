// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone input stream: mono 16-bit samples at 11,025 Hz. The real one
// is PortAudio; TTestMicStream lets tests push samples through the same path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IMicStream {
 public:
  // Called on the audio thread with the samples of one callback (any count).
  // Returns false to ask the stream to stop.
  using TCallback = std::function<bool(const int16_t* samples, int frames)>;
  virtual ~IMicStream() = default;
  // Opens the default input. On failure, error holds the step and the library's text.
  virtual bool Open(TCallback callback, std::string& error) = 0;
  virtual bool Start(std::string& error) = 0;
  virtual bool Stop(std::string& error) = 0;
  virtual void Close() = 0;
  // The input latency the device reports, in ms (0 when it reports none):
  // the most a late callback waits. Clap times don't use it (TWaveInput
  // keeps time by the samples, from the promptest callback).
  virtual double InputLatencyMs() const = 0;
};

// Converts the device's rate to the analysis rate: a moving average over one
// output period, then linear interpolation. Keeps its state across calls.
class TMicResampler {
 public:
  void SetRates(double from, double to);
  // Returns the number of samples written to out (at most capacity).
  int Process(const int16_t* in, int frames, int16_t* out, int capacity);

 private:
  static constexpr int kMaxTaps = 16;
  double step_ = 1.0, pos_ = 0.0, last_ = 0.0;
  int taps_ = 1, histPos_ = 0, filled_ = 0;
  std::array<int16_t, kMaxTaps> history_{};
};

// PortAudio's default input; opens the device's own rate and resamples when
// 11,025 Hz is refused.
std::unique_ptr<IMicStream> MakePortAudioMicStream();

// A stream driven by the test: Feed hands samples to the callback while started.
class TTestMicStream final : public IMicStream {
 public:
  bool Open(TCallback callback, std::string& error) override;
  bool Start(std::string& error) override;
  bool Stop(std::string& error) override;
  void Close() override { open_ = started_ = false; }
  double InputLatencyMs() const override { return latencyMs; }
  // Returns the callback's answer (true = go on); false when not started.
  bool Feed(const int16_t* samples, int frames);

  bool failOpen = false, failStart = false;
  double latencyMs = 0.0;
  bool IsOpen() const { return open_; }
  bool IsStarted() const { return started_; }

 private:
  TCallback callback_;
  bool open_ = false, started_ = false;
};
