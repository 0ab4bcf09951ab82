// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/platform/MicEventRing.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "audio/WindowMessages.h"

TMicEventRing::TMicEventRing() {
  eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (eventFd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  }
}

TMicEventRing::~TMicEventRing() {
  notifier_.reset();
  if (eventFd_ >= 0) close(eventFd_);
}

void TMicEventRing::Push(const TEntry& e) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_.load(std::memory_order_acquire) >= uint32_t(kCapacity)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
  } else {
    ring_[head & (kCapacity - 1)] = e;
    head_.store(head + 1);  // sequentially consistent with the wake flag
  }
  Wake();
}

void TMicEventRing::Wake() {
  if (eventFd_ < 0 || wakePending_.exchange(true)) return;
  const uint64_t one = 1;
  // Non-blocking; a full counter still leaves the descriptor readable.
  [[maybe_unused]] const ssize_t n = write(eventFd_, &one, sizeof one);
}

void TMicEventRing::WaveBuffer(int index) { Push({LM_WAVEBUFFER, uint32_t(index), 0, nullptr, nullptr}); }
void TMicEventRing::Clap(int32_t timeMs) { Push({LM_CLAP, 1000, timeMs, nullptr, nullptr}); }
void TMicEventRing::PeakLevel(int source, int32_t level) {
  Push({LM_PEAKLEVEL, uint32_t(source), level, nullptr, nullptr});
}
void TMicEventRing::AnalysisError(const char* where, const char* what) { Push({0, 0, 0, where, what}); }

int TMicEventRing::Drain() {
  if (eventFd_ >= 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(eventFd_, &count, sizeof count);
  }
  // Cleared before reading, so an event pushed from here on wakes again;
  // the order of this store and the reads of head_ below is total, so an
  // event is either seen here or wakes the next drain.
  wakePending_.store(false);
  int handed = 0;
  for (;;) {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load()) break;
    const TEntry e = ring_[tail & (kCapacity - 1)];
    tail_.store(tail + 1, std::memory_order_release);
    ++handed;
    if (e.Msg == 0) {
      if (errorSink_) errorSink_(e.Where ? e.Where : "", e.What ? e.What : "");
    } else if (sink_) {
      sink_(e.Msg, e.WParam, e.LParam);
    }
  }
  return handed;
}
