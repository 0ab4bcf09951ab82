// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler: a small queue of timed callbacks (TTimerQueue) and the
// thread that dispatches it (TTimerThread). The sequencer keeps its next step
// here. Due times are on the program clock in microseconds (GetMicroseconds),
// so a test can drive a queue in virtual time with DispatchDue and a manual
// clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "data/NonCopyable.h"

using TTagTimerCallback = void (*)(void* context, int64_t param);

struct TTimerEvent {
  int64_t Due = 0;  // program clock, microseconds
  int64_t Param = 0;
  int32_t Seq = 0;
  TTagTimerCallback Callback = nullptr;
  void* Context = nullptr;
};

class TTimerQueue : private TNonCopyable {
 public:
  static constexpr int kCapacity = 16;
  static constexpr int64_t kNothingDue = INT64_MAX;

  TTimerQueue() = default;
  virtual ~TTimerQueue() = default;

  // Queues callback(context, param) to run delayMs from now; entries with equal
  // due times run in the order they were added. Returns the entry's sequence
  // number, or -1 when the queue is full (the overflow is counted and logged).
  int AddTimerEvent(int64_t delayMs, int64_t param, TTagTimerCallback callback, void* context);
  // The same at an absolute time on the program clock (GetMicroseconds).
  int AddTimerEventAt(int64_t dueMicros, int64_t param, TTagTimerCallback callback, void* context);
  // Removes every entry and stops dispatching until the next SetActive(true).
  void ClearTimerEvents();

  // Runs every entry due at or before nowMs (whole milliseconds), in order,
  // while Active. Each callback runs without the queue's lock held, so it may
  // add entries. Returns how many ran.
  int DispatchDue(int64_t nowMs) { return DispatchDueMicros(nowMs * 1000); }
  int DispatchDueMicros(int64_t nowMicros);
  // The earliest due time while Active, else kNothingDue.
  int64_t NextDueMicros() const;

  void SetActive(bool active);
  bool Active() const { return active_.load(std::memory_order_acquire); }
  int Count() const;
  int Overflows() const { return overflows_.load(); }

 protected:
  // Called after SetActive(true) and when a new entry became the earliest,
  // so that a sleeping thread can wake up and aim at the new time.
  virtual void Activated() {}

 private:
  mutable std::mutex lock_;
  TTimerEvent ring_[kCapacity];
  int head_ = 0;
  int count_ = 0;
  int32_t seq_ = 0;
  std::atomic<bool> active_{false};
  std::atomic<int> overflows_{0};
};

// A queue with its own thread. The thread sleeps until the earliest entry is
// due, on an absolute deadline of the monotonic clock (never early), and
// sleeps without a deadline while nothing is queued. It asks for real-time
// priority when it starts and runs at normal priority when the system does
// not grant it.
class TTimerThread final : public TTimerQueue {
 public:
  TTimerThread();
  ~TTimerThread() override;  // terminates and joins

  // Also after Terminate: the thread runs again with the queue as it is.
  void Start();
  void Terminate();
  bool Running() const;
  // Whether the thread runs at real-time priority (the system granted it).
  bool RealTimePriority() const;
  // How often the thread has woken up (tests, benchmarks).
  int64_t WakeUps() const;

 protected:
  void Activated() override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The program's scheduler (the audio module's), created and started at
// first use.
TTimerThread& TimerThread();
// The program's scheduler's queue operations.
int AddTimerEvent(int64_t delayMs, int64_t param, TTagTimerCallback callback, void* context);
void ClearTimerEvents();
