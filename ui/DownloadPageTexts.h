#pragma once
// What the download page's progress view writes under the ring, worked out
// from the bytes done and the total: the speed and percentage while the
// download runs, else the status text (gathering information, checking).
#include <cstdint>
#include <string>

namespace orvane {

struct DownloadPageTexts {
  bool running = false;     // 0 < done < total: speed, percentage and text 50
  std::string speed;        // "1.00KB/s" (running only)
  std::string percent;      // "57%" (running only)
  int statusTextId = 0;     // 50 while running, else 45 (total unknown) or 44
  int reportProgress = 0;   // the percentage truncated while running, else 0
};

DownloadPageTexts ComputeDownloadPageTexts(std::uint32_t done, std::uint32_t total, std::uint32_t measuredSpeed);

}  // namespace orvane
