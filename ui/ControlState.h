#pragma once
// The visual state of a skinned control; it indexes every four-entry table of
// a control (bitmaps, text colours, fill colours).
#include <cstdint>

namespace orvane {

enum ControlState : std::int32_t {
  Normal = 0,
  Hover = 1,
  Pressed = 2,
  Disabled = 3,
};

inline constexpr int kControlStateCount = 4;

}  // namespace orvane
