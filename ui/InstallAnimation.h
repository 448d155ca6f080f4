#pragma once
// The install page's working picture: soft grey ripples spreading from the
// install button's spot while a disc of the full background picture, growing by
// one pixel per frame up to a radius that follows the install progress,
// uncovers the finished look. One frame per call; the square roots are taken
// once (distance map) and each frame's shading is reduced to a 1024-entry ramp,
// so a pixel costs one table lookup. On a HiDPI screen the frames are composed
// at device scale 2: geometry, radii and distances stay in logical pixels, the
// pictures come from their 2x renderings.
//
// Threads: owned by the setup window, used by its animation thread only (and
// by tests and the frame benchmark on their own thread).
#include <cstdint>
#include <deque>
#include <vector>

#include "ui/BMData.h"
#include "ui/ProgressRing.h"
#include "ui/SetupGeometry.h"

namespace orvane {

struct Ripple {
  int radius = 0;            // pixels
  std::uint32_t birth = 0;   // tick
  float strength = 0.0f;     // share of grey, 0 to 0.05
};

class InstallAnimation {
 public:
  static constexpr int kRampSize = 1024;
  static constexpr std::uint32_t kRippleLifeMs = 5000;
  static constexpr std::uint32_t kRippleFadeMs = 2000;   // the last part of the life, fading out
  static constexpr std::uint32_t kRippleEveryMs = 699;   // a new ripple once the newest is older
  static constexpr double kRipplePixelsPerMs = 0.178;
  static constexpr int kRevealStart = 15;                // the disc's radius at progress 0

  // `installLogo` is drawn over the ripples until the disc covers the logo;
  // `background` is what the disc uncovers. Both are kept by reference.
  // `width` and `height` are logical; frames have `scale` (1 or 2) device
  // pixels per logical pixel each way.
  InstallAnimation(int width, int height, const SetupGeometry& geometry, const BMData& installLogo,
                   const BMData& background, int scale = 1);

  // Composes one working frame (width × scale by height × scale pixels) at
  // tick `now` for `installProgress` (0 to 1000).
  void ComposeWorkingFrame(const PixelFrame& frame, std::uint32_t now, int installProgress);

  // The disc's radius of the last frame; ResetReveal starts it again from 0.
  int RevealRadius() const { return m_revealRadius; }
  void ResetReveal() { m_revealRadius = 0; }
  const std::deque<Ripple>& Ripples() const { return m_ripples; }
  const std::vector<std::uint32_t>& Ramp() const { return m_ramp; }
  // Distance of device pixel (x, y) from the centre, in logical pixels, as the map holds it.
  double Distance(int x, int y) const { return m_distanceMap[static_cast<std::size_t>(y) * m_width + x]; }

 private:
  void AgeRipples(std::uint32_t now);
  void BuildRamp();
  void ShadeRipples(const PixelFrame& frame) const;
  void DrawLogo(const PixelFrame& frame) const;
  void RevealBackground(const PixelFrame& frame);

  int m_scale;
  int m_width;   // device pixels
  int m_height;
  SetupGeometry m_geometry;
  const BMData& m_installLogo;
  const BMData& m_background;
  std::vector<double> m_distanceMap;        // sqrt((x − cx)² + (y − cy)²)
  std::vector<std::uint16_t> m_rampIndex;   // the same, truncated: the ramp entry of each pixel
  std::vector<std::uint32_t> m_ramp;        // grey by distance, rebuilt each frame
  std::vector<std::uint32_t> m_backgroundCopy;  // made on first use, frame-sized
  std::deque<Ripple> m_ripples;             // oldest first
  int m_revealRadius = 0;
};

// Copies the picture's pixels other than `skip` to logical (left, top) of a
// frame of `scale` device pixels per logical pixel: from the picture's 2x
// rendering at scale 2 where it has one, else each pixel widened.
void CopyPictureSkipping(const PixelFrame& frame, const BMData& picture, int left, int top, std::uint32_t skip,
                         int scale = 1);

// blend(a, b, t) = (1 − t) × b + t × a per channel, truncated.
std::uint32_t BlendPixel(std::uint32_t a, std::uint32_t b, double t);

}  // namespace orvane
