// Recording stand-ins for the main window and the MIDI sink, and a manual
// clock that drives a sequencer in virtual time.
#pragma once

#include "audio/Midi.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "data/Seams.h"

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

 private:
  mutable std::mutex lock_;
  std::vector<TPosted> posted_;
};

struct TSinkMessage {
  int64_t Time;
  uint32_t Packed;  // status | data1 << 8 | data2 << 16
};

class TRecordingSink final : public IMidiSink {
 public:
  void RouteMidiMessage(uint8_t s, uint8_t d1, uint8_t d2) override {
    std::lock_guard<std::mutex> g(lock_);
    got_.push_back({GetMilliseconds(), uint32_t(s) | uint32_t(d1) << 8 | uint32_t(d2) << 16});
  }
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
  TManualClock Clock;
};

constexpr uint32_t Msg(int s, int d1, int d2 = 0) { return uint32_t(s) | uint32_t(d1) << 8 | uint32_t(d2) << 16; }
