/*
 * Measures download speed from the byte counts at two ticks more than a second apart, and formats
 * it as text.
 */
#include "ui/SpeedMeter.h"

#include <cstdio>

#include "report/ReportFormat.h"

namespace orvane {

std::uint32_t SpeedMeter::Measure(std::uint32_t done, std::uint32_t now, std::uint32_t restartTick) {
  const std::uint32_t lastTick = m_lastTick.load();
  // Unsigned subtraction keeps the interval correct when the tick wraps. Example: last reading (0
  // bytes, tick 1000) and now (300000, 2500) give 1.5 s and 200000 B/s.
  if (now - lastTick > 1000u || m_speed.load() == 0) {
    const std::uint32_t bytes = done - m_lastBytes.load();
    const double seconds = (now - lastTick) / 1000.0;
    // No time passed: nothing to measure yet (the quotient would be infinite).
    if (seconds <= 0.0) return m_speed.load();
    const double speed = static_cast<double>(bytes) / seconds;
    m_speed.store(speed >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(speed));
    m_lastBytes.store(done);
    // The next interval starts at the caller's restartTick, which need not equal `now`.
    m_lastTick.store(restartTick);
  }
  return m_speed.load();
}

void SpeedMeter::Reset() {
  m_lastBytes.store(0);
  m_lastTick.store(0);
  m_speed.store(0);
}

SpeedMeter& DownloadSpeedMeter() {
  static SpeedMeter meter;
  return meter;
}

std::string FormatSpeedText(std::uint32_t bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%s/s", FormatByteSize(bytesPerSecond).c_str());
  return text;
}

}  // namespace orvane
