/*
 * Supplies the program clock: a 32-bit millisecond tick and a conversion from tick milliseconds to
 * real time. By default both follow the monotonic system clock. A ScaledClock installed through
 * SetProgramClock or ScopedProgramClock speeds ticks up and shortens real sleeps by its factor. A
 * tick source, when set, overrides only the tick.
 */
#include "platform/Clock.h"

#include <atomic>
#include <thread>
#include <time.h>

namespace orvane::platform {
namespace {

std::uint64_t MonotonicMilliseconds() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

class MonotonicClock final : public Clock {
 public:
  // Truncation wraps the tick about every 49.7 days, so ticks are compared by unsigned difference.
  std::uint32_t Tick() override { return static_cast<std::uint32_t>(MonotonicMilliseconds()); }
  std::chrono::nanoseconds RealDuration(std::uint32_t milliseconds) override {
    return std::chrono::milliseconds(milliseconds);
  }
};

std::atomic<Clock*> g_clock{nullptr};
std::atomic<TickSource> g_tickSource{nullptr};

}  // namespace

Clock& SystemClock() {
  static MonotonicClock clock;
  return clock;
}

Clock& ProgramClock() {
  Clock* clock = g_clock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : SystemClock();
}

void SetProgramClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

std::uint32_t GetTickCount32() {
  const TickSource source = g_tickSource.load(std::memory_order_acquire);
  return source != nullptr ? source() : ProgramClock().Tick();
}

void SleepMs(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(ProgramClock().RealDuration(milliseconds));
}

void SetTickSource(TickSource source) { g_tickSource.store(source, std::memory_order_release); }

ScaledClock::ScaledClock(std::uint32_t factor, std::uint32_t start)
    : m_factor(factor == 0 ? 1 : factor), m_start(start), m_origin(std::chrono::steady_clock::now()) {}

std::uint32_t ScaledClock::Tick() {
  const auto real = std::chrono::steady_clock::now() - m_origin;
  // Example: at factor 1000, 30 ms of real time gives 30000 ticks after start; counting in
  // microseconds keeps the fraction of a millisecond before scaling.
  const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(real).count() * m_factor / 1000;
  return m_start + static_cast<std::uint32_t>(ms);
}

std::chrono::nanoseconds ScaledClock::RealDuration(std::uint32_t milliseconds) {
  // The inverse of Tick: 30000 tick milliseconds at factor 1000 last 30 real ms.
  return std::chrono::nanoseconds(std::chrono::milliseconds(milliseconds)) / m_factor;
}

// The previous clock, null when it was the system clock, comes back on destruction, so nested
// scopes must end in reverse order.
ScopedProgramClock::ScopedProgramClock(Clock& clock) : m_previous(g_clock.load(std::memory_order_acquire)) {
  SetProgramClock(&clock);
}

ScopedProgramClock::~ScopedProgramClock() { SetProgramClock(m_previous); }

}  // namespace orvane::platform
