/*
 * Shared look for the headless list controls: a fixed dialog font, and a frame painted grey with
 * its inside painted white.
 */
#include "platform/headless/HeadlessListControls.h"

namespace orvane::platform::headless {

Font DialogFont() {
  Font font;
  font.face = "MS Shell Dlg";
  font.pixelHeight = 11;
  return font;
}

Rect PaintListFrame(Canvas& canvas, const Rect& rect) {
  canvas.FillSolidRect(rect, ColorRef(0x908782));
  const Rect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  canvas.FillSolidRect(inner, ColorRef(0xFFFFFF));
  return inner;
}

}  // namespace orvane::platform::headless
