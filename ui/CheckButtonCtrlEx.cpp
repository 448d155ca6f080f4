/*
 * Places the check box's bitmap and its caption in two rectangles relative to the control. Draw
 * blits the checked or unchecked bitmap into the image rectangle and writes the caption into the
 * label rectangle.
 */
#include "ui/CheckButtonCtrlEx.h"

namespace orvane {

void CheckButtonCtrlEx::SetImageRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  std::lock_guard lock(m_mutex);
  m_imageRect = {x, y, width, height};
}

void CheckButtonCtrlEx::SetTextRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  std::lock_guard lock(m_mutex);
  m_textRect = {x, y, width, height};
}

CommonRect CheckButtonCtrlEx::GetTextBounds() const {
  std::lock_guard lock(m_mutex);
  const std::int32_t left = m_bounds.left + m_textRect.x;
  const std::int32_t top = m_bounds.top + m_textRect.y;
  // With bounds left 100 and a text rectangle at x 20, width 80, the label runs from 120 to 200.
  return CommonRect(left, top, left + m_textRect.width, top + m_textRect.height);
}

int CheckButtonCtrlEx::Draw(platform::Canvas* canvas) {
  Look look;
  if (!TakeCheckLook(look) || canvas == nullptr) return 0;
  RelativeRect image;
  {
    std::lock_guard lock(m_mutex);
    image = m_imageRect;
  }
  // The default zero-size image rectangle draws nothing, because DrawBitmapAt skips a width or
  // height of 0 or less.
  if (look.bitmapMode) DrawBitmapAt(canvas, look.bitmap, look.bounds.left + image.x, look.bounds.top + image.y,
                                    image.width, image.height);
  if (look.text.empty()) return 1;
  // GetTextBounds locks m_mutex itself, so it is called only after the block above has let the
  // lock go.
  DrawCaption(*canvas, look.text, GetTextBounds(), look.font, look.color, look.format);
  return 1;
}

}  // namespace orvane
