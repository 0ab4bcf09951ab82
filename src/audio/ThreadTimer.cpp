#include "audio/ThreadTimer.h"

#include <atomic>

#include "audio/AUUtils.h"

#include "data/Seams.h"

#include <QDebug>
#include <chrono>
#include <condition_variable>
#include <thread>

int TTimerQueue::AddTimerEvent(int64_t delayMs, int64_t param, TTagTimerCallback callback,
                               void* context) {
  const int64_t due = GetMilliseconds() + delayMs;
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
  ring_[i] = TTimerEvent{due, param, seq_, callback, context};
  ++count_;
  return seq_;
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

int TTimerQueue::DispatchDue(int64_t nowMs) {
  int ran = 0;
  for (;;) {
    TTimerEvent e;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!Active() || count_ == 0 || ring_[head_].Due > nowMs) break;
      e = ring_[head_];
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    if (e.Callback) e.Callback(e.Context, e.Param);
    ++ran;
  }
  return ran;
}

struct TTimerThread::TImpl {
  std::thread Thread;
  std::mutex WakeLock;
  std::condition_variable Wake;
  std::atomic<bool> Terminated{false};
  bool Started = false;
};

TTimerThread::TTimerThread() : impl_(std::make_unique<TImpl>()) {}

TTimerThread::~TTimerThread() { Terminate(); }

bool TTimerThread::Running() const { return impl_->Started && !impl_->Terminated.load(); }

bool TTimerThread::RealTimePriority() const { return false; }

void TTimerThread::Start() {
  if (impl_->Started) return;
  impl_->Started = true;
  impl_->Thread = std::thread([this] {
    using clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    TImpl& s = *impl_;
    bool wasIdle = true;
    clock::time_point next;
    while (!s.Terminated.load()) {
      if (!Active()) {
        wasIdle = true;
        std::unique_lock<std::mutex> l(s.WakeLock);
        s.Wake.wait_for(l, 5ms, [&] { return Active() || s.Terminated.load(); });
        continue;
      }
      clock::time_point now = clock::now();
      if (wasIdle || now - next > 50ms) next = now;  // resume now, no catching up
      wasIdle = false;
      while (next <= now && !s.Terminated.load()) {
        DispatchDue(GetMilliseconds());
        next += 1ms;
        now = clock::now();
      }
      if (!s.Terminated.load()) std::this_thread::sleep_until(next);
    }
  });
}

void TTimerThread::Terminate() {
  if (!impl_->Started) return;
  impl_->Terminated.store(true);
  {
    std::lock_guard<std::mutex> l(impl_->WakeLock);
  }
  impl_->Wake.notify_all();
  if (impl_->Thread.joinable()) impl_->Thread.join();
}

void TTimerThread::Activated() {
  {
    std::lock_guard<std::mutex> l(impl_->WakeLock);
  }
  impl_->Wake.notify_all();
}

namespace {
std::atomic<TTimerThread*> g_timerThread{nullptr};
}  // namespace

TTimerThread& TimerThread() {
  // Lives until the process ends: callbacks may still be queued by other
  // module-level objects during shutdown. Its thread ends with the audio
  // layer's shutdown.
  static TTimerThread* t = [] {
    RegisterAudioShutdownAtExit();
    auto* th = new TTimerThread;
    th->Start();
    g_timerThread = th;
    return th;
  }();
  return *t;
}

void ShutdownTimerThread() {
  TTimerThread* t = g_timerThread.load();
  if (!t) return;  // never started: nothing to end
  t->ClearTimerEvents();
  t->Terminate();
}

int AddTimerEvent(int64_t delayMs, int64_t param, TTagTimerCallback callback, void* context) {
  return TimerThread().AddTimerEvent(delayMs, param, callback, context);
}

void ClearTimerEvents() { TimerThread().ClearTimerEvents(); }
