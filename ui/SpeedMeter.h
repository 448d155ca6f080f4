#pragma once
// The download page's speed meter: bytes per second measured over at least a
// second between two readings. One meter serves the whole process and keeps
// its values across download attempts. Read and updated by the painters, which
// run one at a time (the paint lock); its fields are atomics all the same.
#include <atomic>
#include <cstdint>
#include <string>

namespace orvane {

class SpeedMeter {
 public:
  // Takes a reading of `done` bytes at tick `now`: when more than a second has
  // passed since the last measurement, or nothing was measured yet, measures
  // the speed over the interval and starts a new one at (done, `restartTick`).
  // Returns the measured speed in bytes per second.
  std::uint32_t Measure(std::uint32_t done, std::uint32_t now, std::uint32_t restartTick);
  std::uint32_t Speed() const { return m_speed.load(); }
  // Back to the start values (tests).
  void Reset();

 private:
  std::atomic<std::uint32_t> m_lastBytes{0};
  std::atomic<std::uint32_t> m_lastTick{0};
  std::atomic<std::uint32_t> m_speed{0};
};

// The process-wide meter of the download page.
SpeedMeter& DownloadSpeedMeter();

// The speed text of the download page: FormatByteSize of `bytesPerSecond`
// followed by "/s" (1024Byte/s, 1.00KB/s, 1.00MB/s), at most 31 characters.
std::string FormatSpeedText(std::uint32_t bytesPerSecond);

}  // namespace orvane
