// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ThreadTimer.h"

#include "audio/AudioModule.h"
#include "audio/platform/RealTime.h"

#include "data/Seams.h"

#include <QDebug>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <thread>

int TTimerQueue::AddTimerEvent(int64_t delayMs, int64_t param, TTagTimerCallback callback,
                               void* context) {
  return AddTimerEventAt(GetMicroseconds() + delayMs * 1000, param, callback, context);
}

int TTimerQueue::AddTimerEventAt(int64_t due, int64_t param, TTagTimerCallback callback, void* context) {
  bool first = false;
  int32_t seq;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (count_ >= kCapacity) {
      overflows_.fetch_add(1);
      qWarning("Timer queue full (%d entries); an event was dropped", kCapacity);
      return -1;
    }
    int i = (head_ + count_) % kCapacity;
    int j = (i + kCapacity - 1) % kCapacity;
    for (int n = count_; n > 0 && ring_[j].Due > due; --n) {
      ring_[i] = ring_[j];
      i = j;
      j = (j + kCapacity - 1) % kCapacity;
    }
    seq_ = seq_ == INT32_MAX ? 1 : seq_ + 1;
    seq = seq_;
    ring_[i] = TTimerEvent{due, param, seq_, callback, context};
    ++count_;
    first = i == head_;
  }
  if (first && Active()) Activated();
  return seq;
}

void TTimerQueue::ClearTimerEvents() {
  std::lock_guard<std::mutex> g(lock_);
  active_.store(false, std::memory_order_release);
  count_ = 0;
}

void TTimerQueue::SetActive(bool active) {
  active_.store(active, std::memory_order_release);
  if (active) Activated();
}

int TTimerQueue::Count() const {
  std::lock_guard<std::mutex> g(lock_);
  return count_;
}

int64_t TTimerQueue::NextDueMicros() const {
  std::lock_guard<std::mutex> g(lock_);
  return Active() && count_ > 0 ? ring_[head_].Due : kNothingDue;
}

int TTimerQueue::DispatchDueMicros(int64_t nowMicros) {
  int ran = 0;
  for (;;) {
    TTimerEvent e;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!Active() || count_ == 0 || ring_[head_].Due > nowMicros) break;
      e = ring_[head_];
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    if (e.Callback) e.Callback(e.Context, e.Param);
    ++ran;
  }
  return ran;
}

namespace {
// The scheduler's priority: above the audio server's clients' default (the
// audio callbacks of PortAudio ask for less), well below the kernel's own.
constexpr int kTimerPriority = 70;
// The last stretch before a deadline is slept with clock_nanosleep (not
// interruptible); before it the thread waits on its condition so that a new
// earlier entry or Terminate wakes it.
constexpr int64_t kFinalApproachMicros = 2000;

timespec MonotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

timespec AddMicros(timespec t, int64_t us) {
  int64_t ns = int64_t(t.tv_nsec) + (us % 1000000) * 1000;
  t.tv_sec += time_t(us / 1000000 + ns / 1000000000);
  ns %= 1000000000;
  if (ns < 0) {
    ns += 1000000000;
    --t.tv_sec;
  }
  t.tv_nsec = long(ns);
  return t;
}
}  // namespace

struct TTimerThread::TImpl {
  std::thread Thread;
  std::mutex WakeLock;
  std::condition_variable Wake;
  bool Changed = false;  // guarded by WakeLock: the queue's head or state moved
  std::atomic<bool> Terminated{false};
  std::atomic<bool> RealTime{false};
  std::atomic<int64_t> WakeUps{0};
  bool Started = false;
};

TTimerThread::TTimerThread() : impl_(std::make_unique<TImpl>()) {}

TTimerThread::~TTimerThread() { Terminate(); }

bool TTimerThread::Running() const { return impl_->Started && !impl_->Terminated.load(); }

bool TTimerThread::RealTimePriority() const { return impl_->RealTime.load(); }

int64_t TTimerThread::WakeUps() const { return impl_->WakeUps.load(); }

void TTimerThread::Start() {
  if (Running()) return;
  // Started again after Terminate: the ended thread is joined first.
  if (impl_->Thread.joinable()) impl_->Thread.join();
  impl_->Terminated = false;
  impl_->Started = true;
  impl_->Thread = std::thread([this] {
    TImpl& s = *impl_;
    s.RealTime = RequestRealTimePriority(kTimerPriority);
    while (!s.Terminated.load()) {
      const int64_t due = NextDueMicros();
      if (due == kNothingDue) {
        // Nothing queued: sleep until something is.
        std::unique_lock<std::mutex> l(s.WakeLock);
        s.Wake.wait(l, [&] { return s.Changed || s.Terminated.load(); });
        s.Changed = false;
        s.WakeUps.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      // The wait is measured on the program clock and slept on the
      // monotonic one (the same clock unless a test installed its own).
      const int64_t wait = due - GetMicroseconds();
      if (wait > kFinalApproachMicros) {
        std::unique_lock<std::mutex> l(s.WakeLock);
        s.Wake.wait_for(l, std::chrono::microseconds(wait - kFinalApproachMicros),
                        [&] { return s.Changed || s.Terminated.load(); });
        s.Changed = false;
        s.WakeUps.fetch_add(1, std::memory_order_relaxed);
        continue;  // look again: the head may have moved
      }
      if (wait > 0) {
        const timespec deadline = AddMicros(MonotonicNow(), wait);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        s.WakeUps.fetch_add(1, std::memory_order_relaxed);
      }
      DispatchDueMicros(GetMicroseconds());
    }
  });
}

void TTimerThread::Terminate() {
  if (!impl_->Started) return;
  {
    std::lock_guard<std::mutex> l(impl_->WakeLock);
    impl_->Terminated.store(true);
  }
  impl_->Wake.notify_all();
  if (impl_->Thread.joinable()) impl_->Thread.join();
}

void TTimerThread::Activated() {
  {
    std::lock_guard<std::mutex> l(impl_->WakeLock);
    impl_->Changed = true;
  }
  impl_->Wake.notify_all();
}

TTimerThread& TimerThread() { return AudioModule().Timer(); }

int AddTimerEvent(int64_t delayMs, int64_t param, TTagTimerCallback callback, void* context) {
  return TimerThread().AddTimerEvent(delayMs, param, callback, context);
}

void ClearTimerEvents() { TimerThread().ClearTimerEvents(); }
