/*
 * Turns the byte counts into the progress view's texts; a done of 0, or a done of total or more,
 * falls to the status-text branch.
 */
#include "ui/DownloadPageTexts.h"

#include <cstdio>

#include "ui/SpeedMeter.h"

namespace orvane {

DownloadPageTexts ComputeDownloadPageTexts(std::uint32_t done, std::uint32_t total, std::uint32_t measuredSpeed) {
  DownloadPageTexts texts;
  if (done > 0 && done < total) {
    texts.running = true;
    texts.speed = FormatSpeedText(measuredSpeed);
    // Computed in double, so done × 100 cannot wrap. With 996 of 1000, 99.6 shows as "100%"
    // because %.0f rounds, but the cast reports 99.
    float percent = static_cast<float>(done * 100.0 / total);
    if (percent < 0) percent = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%s", percent, "%");
    texts.percent = text;
    texts.statusTextId = 50;
    texts.reportProgress = static_cast<int>(percent);
  } else {
    texts.statusTextId = total == 0 ? 45 : 44;
  }
  return texts;
}

}  // namespace orvane
