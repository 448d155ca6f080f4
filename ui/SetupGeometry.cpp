/*
 * Derives the setup window's fixed points from its design size and the logo size, with no state
 * kept between calls.
 */
#include "ui/SetupGeometry.h"

#include <cmath>

namespace orvane {

SetupGeometry SetupGeometry::Compute(int designWidth, int designHeight, int logoWidth, int logoHeight) {
  SetupGeometry g;
  g.centerX = designWidth / 2;
  g.centerY = designHeight - 50;
  g.logoX = g.centerX - logoWidth / 2;
  g.logoY = (g.centerY - logoHeight) / 2 + 2;
  // This is the distance from the centre to the window's top corners, truncated. With a 600 × 400
  // design, the centre is (300, 350) and the radius is 460.
  g.revealRadiusMax = static_cast<int>(std::hypot(g.centerX, g.centerY));
  g.logoCornerRadius = static_cast<int>(std::hypot(g.centerX - g.logoX, g.centerY - g.logoY));
  return g;
}

}  // namespace orvane
