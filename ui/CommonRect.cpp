/*
 * Implements the control rectangle; every edge change goes through Set, which recomputes width and
 * height from the edges.
 */
#include "ui/CommonRect.h"

#include <algorithm>

namespace orvane {

CommonRect::CommonRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { Set(l, t, r, b); }

void CommonRect::Set(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
  width = right - left;
  height = bottom - top;
}

void CommonRect::Deflate(std::int32_t n) {
  // Example: (1,1,10,10) deflated by 2 gives (3,3,8,8), width 5; deflated by -2, left becomes
  // max(-1,0) = 0.
  Set(std::max(left + n, 0), std::max(top + n, 0), right - n, bottom - n);
}

bool CommonRect::Contains(std::int32_t x, std::int32_t y) const {
  return left <= x && x <= right && top <= y && y <= bottom;
}

}  // namespace orvane
