#pragma once
// A decoded bitmap: opaque 32-bit 0x00RRGGBB pixels, rows top-down. The skin's
// bitmaps are compiled-in PNG resources, decoded once on first use.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::platform {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row
  // The bitmap resource this picture was decoded from (0: none). A canvas at
  // scale 2 draws such a bitmap from its twin rendered at twice the size.
  int resourceId = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The bitmap resource `id` ("bitmap" resources, PNG), decoded on first use and
// kept for the life of the program; nullptr when there is none or it cannot be
// decoded. Thread-safe.
const Bitmap* LoadBitmapResource(int id);

// The twin of bitmap resource `id` rendered from the same vector source at
// `scale` times its size ("bitmap2x" resources for scale 2), decoded on first
// use and kept; nullptr when there is none or its size is not exactly `scale`
// times the bitmap's. Thread-safe.
const Bitmap* LoadBitmapTwin(int id, int scale);

// Decodes PNG bytes; a picture with an alpha channel is flattened onto white.
// nullopt when the bytes are not a PNG cairo can read.
std::optional<Bitmap> DecodePngBitmap(std::string_view png);

}  // namespace orvane::platform
