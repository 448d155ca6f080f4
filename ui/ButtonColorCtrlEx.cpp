/*
 * Draws a button as up to two solid fills under its caption, both chosen by state. Draw takes the
 * base button's snapshot, reads this class's colour tables and border width under the control's
 * mutex, then paints the outer fill, the inset inner fill and the text. The setters only store
 * values, and nothing changes on screen until the owner next calls Draw.
 */
#include "ui/ButtonColorCtrlEx.h"

namespace orvane {

ButtonColorCtrlEx::ButtonColorCtrlEx(ControlParent* parent, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom)
    : ButtonCtrlEx(parent, left, top, right, bottom) {}

void ButtonColorCtrlEx::SetOuterColors(ColorRef normal, ColorRef hover, ColorRef pressed, ColorRef disabled) {
  std::lock_guard lock(m_mutex);
  m_outerColors = {normal, hover, pressed, disabled};
}

void ButtonColorCtrlEx::SetInnerColors(ColorRef normal, ColorRef hover, ColorRef pressed, ColorRef disabled) {
  std::lock_guard lock(m_mutex);
  m_innerColors = {normal, hover, pressed, disabled};
}

void ButtonColorCtrlEx::SetBorderWidth(std::int32_t width) {
  std::lock_guard lock(m_mutex);
  m_borderWidth = width;
}

int ButtonColorCtrlEx::Draw(platform::Canvas* canvas) {
  Look look;
  if (!TakeLook(look) || canvas == nullptr) return 0;
  ColorRef outer;
  ColorRef inner;
  std::int32_t border = 0;
  // For a state outside the four known ones, outer and inner are never read and both fills are
  // skipped.
  const bool known = look.state >= Normal && look.state <= Disabled;
  {
    std::lock_guard lock(m_mutex);
    if (known) {
      outer = m_outerColors[look.state];
      inner = m_innerColors[look.state];
    }
    border = m_borderWidth;
  }
  if (known && outer.value != 0) FillSolidRect(canvas, look.bounds, outer);
  if (known && inner.value != 0) {
    const CommonRect& b = look.bounds;
    // The inner fill is the bounds inset by the border on every side, painted over the outer fill
    // so the outer shows as a ring; bounds (10, 10, 110, 40) with border 2 give (12, 12, 108, 38).
    FillSolidRect(canvas, CommonRect(b.left + border, b.top + border, b.right - border, b.bottom - border), inner);
  }
  if (look.text.empty()) return 1;
  DrawCaption(*canvas, look.text, look.bounds, look.font, look.color, look.format);
  return 1;
}

}  // namespace orvane
