#pragma once
// A bitmap resource together with its own copy of the pixels, for the windows
// that compose pictures pixel by pixel. Loaded on the window's thread at
// initialisation, read-only afterwards (safe to read from any thread then).
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace orvane {

class BMData {
 public:
  // Loads bitmap resource `id` and copies its pixels (0x00RRGGBB, rows top-down).
  // False on a missing or undecodable resource; nothing is kept then.
  bool LoadFromResource(int id);

  const platform::Bitmap* Handle() const { return m_bitmap; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }
  // The pixel at (x, y); the caller keeps inside the bitmap.
  std::uint32_t At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }

 private:
  const platform::Bitmap* m_bitmap = nullptr;  // the shared decoded resource (not owned)
  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
};

}  // namespace orvane
