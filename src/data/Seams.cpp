// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/Seams.h"

#include <atomic>
#include <chrono>
#include <random>

namespace {
// Reads steady_clock, so both units share one epoch and never run backwards when the wall clock is
// changed.
class TSteadyClock final : public IClock {
 public:
  int64_t Milliseconds() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  int64_t Microseconds() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

class TDefaultRandom final : public IRandomSource {
 public:
  // A uniform_int_distribution needs n - 1 >= 0; Random() filters n <= 0, so Next sees only n >= 1
  // through it.
  int Next(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

 private:
  // Seeded once from random_device, so each run draws a different sequence.
  std::mt19937 engine_{std::random_device{}()};
};

TSteadyClock g_steady;
TDefaultRandom g_defaultRandom;
// Atomic with release on store and acquire on load, so a thread calling GetMilliseconds sees a
// clock installed by SetClock; g_random has no such pairing.
std::atomic<IClock*> g_clock{&g_steady};
IRandomSource* g_random = &g_defaultRandom;  // main thread only
}  // namespace

int64_t GetMilliseconds() { return g_clock.load(std::memory_order_acquire)->Milliseconds(); }

int64_t GetMicroseconds() { return g_clock.load(std::memory_order_acquire)->Microseconds(); }

// Example: Random(3) yields 0, 1 or 2; Random(0) and Random(-4) yield 0 without touching the
// source.
int Random(int n) { return n <= 0 ? 0 : g_random->Next(n); }

void SetClock(IClock* clock) { g_clock.store(clock ? clock : &g_steady, std::memory_order_release); }

void SetRandomSource(IRandomSource* source) { g_random = source ? source : &g_defaultRandom; }
