/*
 * Composes the install page's working frames. The constructor takes each device pixel's distance
 * from the centre once, both exact and truncated to a ramp index. ComposeWorkingFrame then runs a
 * fixed sequence: it ages the ripples, rebuilds the 1024-entry grey ramp from them, and shades
 * every pixel by lookup. It then copies the logo over the shading while the disc is small and
 * paints the background inside the disc. The ripples, the ramp and the disc radius carry over from
 * frame to frame, and the background copy is built on first use.
 */
#include "ui/InstallAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/Bitmap.h"

namespace orvane {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
// The grey each ripple blends toward, by its strength as the share.
constexpr std::uint32_t kRippleGrey = 0x999999;
constexpr double kInnerBlend = 0.95;  // the last blend, inside the youngest ripple

// A picture read by device pixel at a scale: its 2x twin 1:1, or its own
// pixels widened.
struct ScaledPicture {
  const BMData& base;
  const platform::Bitmap* twin;
  int scale;
  // The 2x twin is only looked for above scale 1, for a picture with a handle and a non-zero
  // resource id. Without a twin, At reads base pixel (x / scale, y / scale), so at scale 2 each
  // picture pixel fills a 2×2 block.
  ScaledPicture(const BMData& picture, int s)
      : base(picture),
        twin(s > 1 && picture.Handle() != nullptr && picture.Handle()->resourceId != 0
                 ? platform::LoadBitmapTwin(picture.Handle()->resourceId, s)
                 : nullptr),
        scale(s) {}
  int Width() const { return base.Width() * scale; }
  int Height() const { return base.Height() * scale; }
  std::uint32_t At(int x, int y) const { return twin ? twin->At(x, y) : base.At(x / scale, y / scale); }
};

}  // namespace

void CopyPictureSkipping(const PixelFrame& frame, const BMData& picture, int left, int top, std::uint32_t skip,
                         int scale) {
  const ScaledPicture scaled(picture, scale);
  // The logical placement becomes device pixels here. Rows and columns outside the frame are
  // skipped one by one, and the top byte is dropped before the comparison with `skip`.
  left *= scale;
  top *= scale;
  for (int y = 0; y < scaled.Height(); ++y) {
    const int ty = top + y;
    if (ty < 0 || ty >= frame.height) continue;
    for (int x = 0; x < scaled.Width(); ++x) {
      const int tx = left + x;
      const std::uint32_t pixel = scaled.At(x, y) & 0x00FFFFFF;
      if (tx >= 0 && tx < frame.width && pixel != skip) frame.pixels[static_cast<std::size_t>(ty) * frame.width + tx] = pixel;
    }
  }
}

std::uint32_t BlendPixel(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  // Channels sit at shifts 0, 8 and 16, and the result's top byte stays 0. For example, a =
  // 0xFFFFFF, b = 0x999999 and t = 0.95 give 0.95 × 255 + 0.05 × 153 = 249.9, which truncates to
  // 0xF9 in each channel.
  for (int shift = 0; shift <= 16; shift += 8) {
    const double ca = (a >> shift) & 0xFF;
    const double cb = (b >> shift) & 0xFF;
    out |= static_cast<std::uint32_t>((1.0 - t) * cb + t * ca) << shift;
  }
  return out;
}

InstallAnimation::InstallAnimation(int width, int height, const SetupGeometry& geometry, const BMData& installLogo,
                                   const BMData& background, int scale)
    : m_scale(scale == 2 ? 2 : 1),
      m_width(width * m_scale),
      m_height(height * m_scale),
      m_geometry(geometry),
      m_installLogo(installLogo),
      m_background(background),
      m_distanceMap(static_cast<std::size_t>(m_width) * m_height),
      m_rampIndex(m_distanceMap.size()),
      m_ramp(kRampSize, kWhite) {
  // Distances are in logical pixels: at scale 2 with centreX 100, device column 210 is (210 − 200)
  // / 2 = 5 away. Indices are clamped to 1023, so every pixel that far or farther shares the
  // ramp's last entry.
  const double s = m_scale;
  for (int y = 0; y < m_height; ++y) {
    for (int x = 0; x < m_width; ++x) {
      const double dx = (x - geometry.centerX * m_scale) / s;
      const double dy = (y - geometry.centerY * m_scale) / s;
      const double d = std::sqrt(dx * dx + dy * dy);
      const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
      m_distanceMap[i] = d;
      m_rampIndex[i] = static_cast<std::uint16_t>(std::min(static_cast<int>(d), kRampSize - 1));
    }
  }
}

void InstallAnimation::ComposeWorkingFrame(const PixelFrame& frame, std::uint32_t now, int installProgress) {
  // The target radius runs from 15 at progress 0 to revealRadiusMax at 1000. With a maximum of 115
  // and progress 500 it is 100 × 500 / 1000 + 15 = 65. The radius climbs at most 1 per frame but
  // drops to the target at once if the target falls.
  const int limit = (m_geometry.revealRadiusMax - kRevealStart) * installProgress / 1000 + kRevealStart;
  m_revealRadius = std::min(m_revealRadius + 1, limit);
  AgeRipples(now);
  BuildRamp();
  // Order matters here: the shading writes every pixel, then the logo and the disc paint over it.
  ShadeRipples(frame);
  if (m_revealRadius < m_geometry.logoCornerRadius) DrawLogo(frame);
  if (m_revealRadius > 0) RevealBackground(frame);
}

void InstallAnimation::AgeRipples(std::uint32_t now) {
  // Unsigned tick differences stay correct across a counter wrap. A newborn ripple gets its
  // strength and radius in the loop below, in the same call.
  if (m_ripples.empty() || now - m_ripples.back().birth > kRippleEveryMs) m_ripples.push_back({0, now, 0.0f});
  for (auto it = m_ripples.begin(); it != m_ripples.end();) {
    const std::uint32_t age = now - it->birth;
    if (age >= kRippleLifeMs) {
      it = m_ripples.erase(it);
      continue;
    }
    const std::uint32_t left = kRippleLifeMs - age;
    // A ripple keeps its full strength of 0.05 until its last 2000 ms, then fades linearly: with
    // 1000 ms left it is 0.025. Its radius at age 1000 ms is 178 pixels.
    it->strength = left >= kRippleFadeMs ? 0.05f : static_cast<float>(left * 0.000025);
    it->radius = static_cast<int>(age * kRipplePixelsPerMs);
    ++it;
  }
}

void InstallAnimation::BuildRamp() {
  std::fill(m_ramp.begin(), m_ramp.end(), kWhite);
  auto fill = [this](int from, int to, std::uint32_t grey) {
    from = std::clamp(from, 0, kRampSize);
    to = std::clamp(to, 0, kRampSize);
    if (from < to) std::fill(m_ramp.begin() + from, m_ramp.begin() + to, grey);
  };
  std::uint32_t running = kWhite;
  int previous = -1;
  // Ripples go oldest and widest first. Each one darkens the running colour by its strength's
  // share of grey. The band from its radius out to the older ripple's radius takes that colour,
  // and everything beyond the oldest ripple stays white.
  for (const Ripple& ripple : m_ripples) {
    running = BlendPixel(running, kRippleGrey, 1.0 - ripple.strength);
    fill(ripple.radius, previous < 0 ? 0 : previous, running);
    if (previous < 0) fill(0, ripple.radius, running);
    previous = ripple.radius;
  }
  // Inside the youngest ripple, a last 5 % of grey is blended into the running colour.
  if (previous >= 0) fill(0, previous, BlendPixel(running, kRippleGrey, kInnerBlend));
}

void InstallAnimation::ShadeRipples(const PixelFrame& frame) const {
  // Only the overlap of frame and map is shaded. Map rows are m_width long while frame rows are
  // frame.width long.
  const int rows = std::min(frame.height, m_height);
  const int columns = std::min(frame.width, m_width);
  const std::uint32_t* ramp = m_ramp.data();
  for (int y = 0; y < rows; ++y) {
    const std::uint16_t* index = m_rampIndex.data() + static_cast<std::size_t>(y) * m_width;
    std::uint32_t* out = frame.pixels + static_cast<std::size_t>(y) * frame.width;
    for (int x = 0; x < columns; ++x) out[x] = ramp[index[x]];
  }
}

void InstallAnimation::DrawLogo(const PixelFrame& frame) const {
  CopyPictureSkipping(frame, m_installLogo, m_geometry.logoX, m_geometry.logoY, kWhite, m_scale);
}

void InstallAnimation::RevealBackground(const PixelFrame& frame) {
  // The background is copied once at device size, with pixels beyond the picture left white. Later
  // changes to the picture are not seen.
  if (m_backgroundCopy.empty()) {
    m_backgroundCopy.assign(static_cast<std::size_t>(m_width) * m_height, kWhite);
    const ScaledPicture background(m_background, m_scale);
    const int rows = std::min(m_height, background.Height());
    const int columns = std::min(m_width, background.Width());
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        m_backgroundCopy[static_cast<std::size_t>(y) * m_width + x] = background.At(x, y) & 0x00FFFFFF;
      }
    }
  }
  // The disc's square in device pixels (radius and centre are logical).
  const int s = m_scale;
  const int r = m_revealRadius;
  const int cx = m_geometry.centerX;
  const int cy = m_geometry.centerY;
  const int y0 = std::max((cy - r) * s, 0);
  // The + s − 1 reaches the last device row of logical row cy + r.
  const int y1 = std::min({(cy + r) * s + s - 1, m_height - 1, frame.height - 1});
  const int x0 = std::max((cx - r) * s, 0);
  const int x1 = std::min({(cx + r) * s + s - 1, m_width - 1, frame.width - 1});
  for (int y = y0; y <= y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * m_width;
    std::uint32_t* out = frame.pixels + static_cast<std::size_t>(y) * frame.width;
    const std::uint16_t* index = m_rampIndex.data() + row;
    const std::uint32_t* background = m_backgroundCopy.data() + row;
    for (int x = x0; x <= x1; ++x) {
      const int d = index[x];
      // Pixels whose truncated distance is below r − 1 show the background. The ring at r − 1
      // blends by the fractional distance: at 64.3 with r = 65 the pixel is 70 % background and 30
      // % what was there. Pixels farther out keep the ripples.
      if (d < r - 1) {
        out[x] = background[x];
      } else if (d == r - 1) {
        const double distance = m_distanceMap[row + x];
        out[x] = BlendPixel(out[x], background[x], distance - std::floor(distance));
      }
    }
  }
}

}  // namespace orvane
