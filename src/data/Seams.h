// SPDX-License-Identifier: GPL-3.0-or-later
// The program's time and chance, each reached through one small interface so
// that tests can script them: GetMilliseconds (the millisecond clock, callable
// from any thread), GetMicroseconds (the same clock, finer: what timing
// decisions use) and Random(n) (uniform 0..n-1, Random(0) = 0).
#pragma once

#include <cstdint>

class IClock {
 public:
  virtual ~IClock() = default;
  virtual int64_t Milliseconds() = 0;
  // The same clock in microseconds.
  virtual int64_t Microseconds() = 0;
};

class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  // Uniform integer 0..n-1 for n > 0.
  virtual int Next(int n) = 0;
};

// Milliseconds since system start on the monotonic clock (or the test clock).
int64_t GetMilliseconds();
// Microseconds on the same clock: GetMicroseconds() / 1000 == GetMilliseconds().
int64_t GetMicroseconds();
// Uniform random integer 0..n-1; 0 when n <= 0.
int Random(int n);

// Replace the clock or random source; nullptr restores the real one.
// The caller keeps ownership and must restore before the object dies.
void SetClock(IClock* clock);
void SetRandomSource(IRandomSource* source);

// A clock that only moves when told (tests, virtual-time draining). Now is
// the time in milliseconds; SubMicros the microseconds past it (0..999).
class TManualClock final : public IClock {
 public:
  int64_t Milliseconds() override { return Now; }
  int64_t Microseconds() override { return Now * 1000 + SubMicros; }
  void Advance(int64_t ms) { Now += ms; }
  void AdvanceMicros(int64_t us) {
    const int64_t t = Now * 1000 + SubMicros + us;
    Now = t / 1000;
    SubMicros = t % 1000;
  }
  int64_t Now = 0;
  int64_t SubMicros = 0;
};
