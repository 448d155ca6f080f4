#pragma once
// The fixed geometry of the setup window's pictures: where the product logo
// sits and the centre and radii of the install animation, derived once from the
// window's design size and the logo bitmap's size.
namespace orvane {

struct SetupGeometry {
  int centerX = 0;           // the animation's centre: the spot of the install button
  int centerY = 0;
  int logoX = 0;             // top-left corner of the 255 × 255 logo pictures
  int logoY = 0;
  int revealRadiusMax = 0;   // the disc that covers the whole window
  int logoCornerRadius = 0;  // the disc that covers the whole logo

  static SetupGeometry Compute(int designWidth, int designHeight, int logoWidth, int logoHeight);
};

}  // namespace orvane
