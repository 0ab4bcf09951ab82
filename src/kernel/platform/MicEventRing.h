// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone's events on their way from the audio thread to the main
// thread. The audio callback only writes a fixed-size record into a
// single-producer ring and, when the main thread is not already due to look,
// writes to an event descriptor; it never allocates, locks or posts. The
// main thread wakes on the descriptor, empties the ring and hands every event
// to its sink in the order they happened.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/AudioAnalysis.h"
#include "data/NonCopyable.h"

class QSocketNotifier;

class TMicEventRing final : public IMicEvents, private TNonCopyable {
 public:
  static constexpr int kCapacity = 256;  // a power of two

  // Receives each event on the main thread: msg is LM_WAVEBUFFER, LM_CLAP or
  // LM_PEAKLEVEL with the values as the window message would carry them.
  using TSink = std::function<void(int msg, uint32_t wParam, int64_t lParam)>;
  // Receives an analysis error on the main thread (static texts).
  using TErrorSink = std::function<void(const char* where, const char* what)>;

  TMicEventRing();
  ~TMicEventRing() override;

  void SetSink(TSink sink) { sink_ = std::move(sink); }
  void SetErrorSink(TErrorSink sink) { errorSink_ = std::move(sink); }

  // IMicEvents: called on the audio thread.
  void WaveBuffer(int index) override;
  void Clap(int32_t timeMs) override;
  void PeakLevel(int source, int32_t level) override;
  void AnalysisError(const char* where, const char* what) override;

  // Main thread: hands every waiting event to the sinks; returns how many.
  // Runs by itself when the wake-up arrives; tests may call it directly.
  int Drain();
  // Events dropped because the main thread fell a whole ring behind.
  int Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct TEntry {
    int32_t Msg = 0;  // 0 = analysis error
    uint32_t WParam = 0;
    int64_t LParam = 0;
    const char* Where = nullptr;
    const char* What = nullptr;
  };
  void Push(const TEntry& e);
  void Wake();

  std::array<TEntry, kCapacity> ring_{};
  std::atomic<uint32_t> head_{0};  // next write (audio thread)
  std::atomic<uint32_t> tail_{0};  // next read (main thread)
  std::atomic<bool> wakePending_{false};
  std::atomic<int> dropped_{0};
  int eventFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  TSink sink_;
  TErrorSink errorSink_;
};
