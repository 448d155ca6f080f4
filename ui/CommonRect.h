#pragma once
// The rectangle of the skinned controls, in the owning window's client pixels.
// Width and height are kept in step with the four edges by every change.
#include <cstdint>

namespace orvane {

class CommonRect {
 public:
  CommonRect() = default;
  CommonRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

  void Set(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // Moves left and top inward by n (each kept at 0 or more) and right and bottom inward by n.
  void Deflate(std::int32_t n);
  // True when left <= x <= right and top <= y <= bottom: every edge belongs to the rectangle.
  bool Contains(std::int32_t x, std::int32_t y) const;

  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const CommonRect& other) const = default;
};

}  // namespace orvane
