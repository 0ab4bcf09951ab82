// The program's time and chance, each reached through one small interface so
// that tests can script them: GetMilliseconds (the millisecond clock, callable
// from any thread) and Random(n) (uniform 0..n-1, Random(0) = 0).
#pragma once

#include <cstdint>

class IClock {
 public:
  virtual ~IClock() = default;
  virtual int64_t Milliseconds() = 0;
};

class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  // Uniform integer 0..n-1 for n > 0.
  virtual int Next(int n) = 0;
};

// Milliseconds since system start on the monotonic clock (or the test clock).
int64_t GetMilliseconds();
// Uniform random integer 0..n-1; 0 when n <= 0.
int Random(int n);

// Replace the clock or random source; nullptr restores the real one.
// The caller keeps ownership and must restore before the object dies.
void SetClock(IClock* clock);
void SetRandomSource(IRandomSource* source);

// A clock that only moves when told (tests, virtual-time draining).
class TManualClock final : public IClock {
 public:
  int64_t Milliseconds() override { return Now; }
  void Advance(int64_t ms) { Now += ms; }
  int64_t Now = 0;
};
