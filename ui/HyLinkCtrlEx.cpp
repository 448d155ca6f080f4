/*
 * Draws a link the way a button is drawn, but with the hover font while the state is Hover or
 * Pressed.
 */
#include "ui/HyLinkCtrlEx.h"

namespace orvane {

void HyLinkCtrlEx::SetHoverFont(const platform::Font* font) {
  std::lock_guard lock(m_mutex);
  m_hoverFont = font;
}

int HyLinkCtrlEx::Draw(platform::Canvas* canvas) {
  Look look;
  // Returns 0 when TakeLook fails or there is no canvas; otherwise returns 1, even when the text
  // is empty.
  if (!TakeLook(look) || canvas == nullptr) return 0;
  if (look.state == Hover || look.state == Pressed) {
    std::lock_guard lock(m_mutex);
    look.font = m_hoverFont;
  }
  if (look.bitmapMode) DrawBitmapAt(canvas, look.bitmap, look.bounds.left, look.bounds.top, look.bounds.width,
                                    look.bounds.height);
  if (look.text.empty()) return 1;
  DrawCaption(*canvas, look.text, look.bounds, look.font, look.color, look.format);
  return 1;
}

}  // namespace orvane
