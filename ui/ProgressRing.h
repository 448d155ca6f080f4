#pragma once
// The download page's picture: the product logo with a ring that closes
// clockwise around it, from the bottom (6 o'clock) through the left, the top
// and the right, as the download advances. Composed pixel by pixel into a
// frame buffer on the paint thread (and by the frame benchmark).
#include <cstdint>

#include "platform/Canvas.h"

#include "ui/BMData.h"

namespace orvane {

// A frame of 0x00RRGGBB pixels, rows top-down, `width` pixels per row.
struct PixelFrame {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Fills `frame` with white and draws the logo (`logo`, no ring) with the part
// of the ring (`ring`, the same logo inside a full circle) that `percent`
// (0 to 100) has reached, both pictures placed at (logoX, logoY).
// Up to 50 % growing pieces of the ring picture are copied over the logo;
// from 50 % on, shrinking pieces of the logo cover the part of the ring not yet
// reached. A missing picture (size 0) contributes nothing.
void ComposeProgressRing(const PixelFrame& frame, const BMData& logo, const BMData& ring, int logoX, int logoY,
                         int percent);

// The same picture drawn on `canvas` (which it first fills with white) from
// the pictures' bitmaps, so that a canvas at scale 2 takes them from their 2x
// renderings. At scale 1 the pixels are those ComposeProgressRing writes.
void DrawProgressRing(platform::Canvas& canvas, const BMData& logo, const BMData& ring, int logoX, int logoY,
                      int percent);

}  // namespace orvane
