#pragma once
// What the headless list controls share: the dialog font they draw with and
// the look of their frame.
#include "platform/Canvas.h"

namespace orvane::platform::headless {

// "MS Shell Dlg" at 8 points (11 pixels at 96 DPI): a standard dialog's font.
Font DialogFont();
// A white field with a one-pixel grey border; returns the inside.
Rect PaintListFrame(Canvas& canvas, const Rect& rect);

}  // namespace orvane::platform::headless
