// build/bench-frames: how long the setup window takes to compose one frame of
// its working pages (622 × 405 pixels), on one thread: the install animation's
// working frame and the download page's progress ring, each against a plain
// memcpy of a frame. Prints the medians in milliseconds and the ratios.
//
//   bench-frames [ITERATIONS]   (default 400)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "ui/BMData.h"
#include "ui/InstallAnimation.h"
#include "ui/ProgressRing.h"
#include "ui/SetupGeometry.h"

namespace {

constexpr int W = 622;
constexpr int H = 405;

double MedianMs(int iterations, const std::function<void(int)>& body) {
  std::vector<double> times;
  times.reserve(iterations);
  for (int i = 0; i < iterations; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body(i);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Keeps the benchmark on the core it starts on, so the figures are one core's.
void StayOnOneCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
  StayOnOneCore();
  using orvane::BMData;
  BMData logo, ring, installLogo, background;
  if (!logo.LoadFromResource(190) || !ring.LoadFromResource(183) || !installLogo.LoadFromResource(132) ||
      !background.LoadFromResource(185)) {
    std::fprintf(stderr, "bench-frames: the bitmaps are missing\n");
    return 1;
  }
  const orvane::SetupGeometry geometry = orvane::SetupGeometry::Compute(W, H, logo.Width(), logo.Height());
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(W) * H, 0xFFFFFF);
  std::vector<std::uint32_t> copy(frame.size());
  const orvane::PixelFrame target{frame.data(), W, H};

  const double memcpyMs = MedianMs(iterations, [&](int) {
    std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(std::uint32_t));
    asm volatile("" : : "r"(copy.data()) : "memory");
  });

  // Working frames as the animation runs them: 10 ms apart, ripples every
  // 0.7 s, the disc growing with a progress that rises over the run.
  orvane::InstallAnimation animation(W, H, geometry, installLogo, background);
  const double workingMs = MedianMs(iterations, [&](int i) {
    animation.ComposeWorkingFrame(target, static_cast<std::uint32_t>(i) * 10u, i * 1000 / iterations);
  });

  const double ringMs = MedianMs(iterations, [&](int i) {
    orvane::ComposeProgressRing(target, logo, ring, geometry.logoX, geometry.logoY, i * 100 / iterations);
  });

  std::printf("frame %d x %d, %d iterations, one core\n", W, H, iterations);
  std::printf("memcpy of a frame     median %.3f ms\n", memcpyMs);
  std::printf("ComposeWorkingFrame   median %.3f ms  (%.1f x memcpy)  target <= 1 ms\n", workingMs,
              workingMs / memcpyMs);
  std::printf("ComposeProgressRing   median %.3f ms  (%.1f x memcpy)  target <= 0.5 ms\n", ringMs, ringMs / memcpyMs);
  return 0;
}
