// SPDX-License-Identifier: GPL-3.0-or-later
// Recording stand-ins for the main window and the MIDI sink, and a manual
// clock that drives a sequencer in virtual time.
#pragma once

#include "audio/Midi.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "data/Seams.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct TPosted {
  int64_t Time;
  int Msg;
  uint32_t WParam;
  int64_t LParam;
};

class TRecordingPoster final : public IMessagePoster {
 public:
  void PostMessage(int msg, uint32_t wParam, int64_t lParam) override {
    std::lock_guard<std::mutex> g(lock_);
    posted_.push_back({GetMilliseconds(), msg, wParam, lParam});
  }
  std::vector<TPosted> Posted() const {
    std::lock_guard<std::mutex> g(lock_);
    return posted_;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    posted_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::vector<TPosted> posted_;
};

struct TSinkMessage {
  int64_t Time;
  uint32_t Packed;  // status | data1 << 8 | data2 << 16
  int64_t Micros = 0;  // when it was handed over, on the program clock
  int64_t DueMicros = -1;  // a timed message's due time; -1 for one sent at once
};

class TRecordingSink final : public IMidiSink {
 public:
  void RouteMidiMessage(uint8_t s, uint8_t d1, uint8_t d2) override {
    std::lock_guard<std::mutex> g(lock_);
    got_.push_back({GetMilliseconds(), uint32_t(s) | uint32_t(d1) << 8 | uint32_t(d2) << 16, GetMicroseconds()});
  }
  // With a lead, the sink takes messages ahead with their due times, as the
  // built-in synthesizer does.
  int64_t LeadMicros() override { return Lead; }
  int64_t StartDelayMicros() override {
    if (OnStartDelay) OnStartDelay();  // a sink that waits (a SoundFont loading)
    return StartDelay;
  }
  std::function<void()> OnStartDelay;
  void RouteMidiMessageAt(uint8_t s, uint8_t d1, uint8_t d2, int64_t due) override {
    std::lock_guard<std::mutex> g(lock_);
    got_.push_back({GetMilliseconds(), uint32_t(s) | uint32_t(d1) << 8 | uint32_t(d2) << 16, GetMicroseconds(), due});
  }
  void CancelTimedMessages() override { ++Cancels; }
  int64_t Lead = 0, StartDelay = 0;
  std::atomic<int> Cancels{0};
  std::vector<TSinkMessage> Got() const {
    std::lock_guard<std::mutex> g(lock_);
    return got_;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> g(lock_);
    return got_.size();
  }

 private:
  mutable std::mutex lock_;
  std::vector<TSinkMessage> got_;
};

// Installs a manual program clock for the lifetime of the object.
class TVirtualTime {
 public:
  explicit TVirtualTime(int64_t start = 0) {
    Clock.Now = start;
    SetClock(&Clock);
  }
  ~TVirtualTime() { SetClock(nullptr); }
  // Moves time on 1 ms at a time, dispatching due steps, until the sequencer
  // stops or maxMs have passed.
  void Drain(TTimerQueue& timer, const TSequencer& seq, int64_t maxMs = 600000) {
    for (int64_t i = 0; i < maxMs && seq.Playing(); ++i) Step(timer);
  }
  void Run(TTimerQueue& timer, int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) Step(timer);
  }
  void Step(TTimerQueue& timer) {
    Clock.Advance(1);
    timer.DispatchDue(Clock.Now);
  }
  // The same in steps of stepMicros.
  void RunMicros(TTimerQueue& timer, int64_t micros, int64_t stepMicros) {
    for (int64_t t = 0; t < micros; t += stepMicros) {
      Clock.AdvanceMicros(stepMicros);
      timer.DispatchDueMicros(Clock.Microseconds());
    }
  }
  TManualClock Clock;
};

constexpr uint32_t Msg(int s, int d1, int d2 = 0) { return uint32_t(s) | uint32_t(d1) << 8 | uint32_t(d2) << 16; }
