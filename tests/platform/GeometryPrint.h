#pragma once
// Readable test failure output for the window layer's geometry.
#include <ostream>

#include "platform/Geometry.h"

namespace orvane::platform {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }

}  // namespace orvane::platform
