#pragma once
// The program's clock: the unsigned 32-bit millisecond tick and every wait of
// the installer (countdown, close waits, report retries, engine pauses) go
// through it, so tests can replace it and run those waits in milliseconds.
#include <chrono>
#include <cstdint>

namespace orvane::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of this clock, wrapping at 2^32.
  virtual std::uint32_t Tick() = 0;
  // The real time that `milliseconds` of this clock take; waits on condition
  // variables and event loops convert their time-outs with it.
  virtual std::chrono::nanoseconds RealDuration(std::uint32_t milliseconds) = 0;
};

// The monotonic system clock.
Clock& SystemClock();
// The clock in force (the system clock unless a test replaced it). Thread-safe.
Clock& ProgramClock();
// Replaces the program's clock; nullptr restores the system clock. The clock
// must outlive its use; tests set it before starting the code under test.
void SetProgramClock(Clock* clock);

// ProgramClock().Tick().
std::uint32_t GetTickCount32();
// Sleeps `milliseconds` of the program's clock on the calling thread.
void SleepMs(std::uint32_t milliseconds);

// A clock running `factor` times faster than the monotonic clock: 30 s of it
// pass in 30 ms at factor 1000. Its tick starts at `start`.
class ScaledClock : public Clock {
 public:
  explicit ScaledClock(std::uint32_t factor, std::uint32_t start = 0);
  std::uint32_t Tick() override;
  std::chrono::nanoseconds RealDuration(std::uint32_t milliseconds) override;

 private:
  std::uint32_t m_factor;
  std::uint32_t m_start;
  std::chrono::steady_clock::time_point m_origin;
};

// Installs a clock for a scope and restores the previous one when it ends.
class ScopedProgramClock {
 public:
  explicit ScopedProgramClock(Clock& clock);
  ~ScopedProgramClock();
  ScopedProgramClock(const ScopedProgramClock&) = delete;
  ScopedProgramClock& operator=(const ScopedProgramClock&) = delete;

 private:
  Clock* m_previous;
};

// Older seam kept for the tests that pin the tick to fixed values: a plain
// function as tick source (nullptr restores the program clock's tick).
using TickSource = std::uint32_t (*)();
void SetTickSource(TickSource source);

}  // namespace orvane::platform
