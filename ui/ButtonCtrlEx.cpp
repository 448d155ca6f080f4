/*
 * Runs the push button's state machine. The mouse handlers move m_state between Normal, Hover and
 * Pressed and track m_pressed under the control's mutex. A release inside that follows a press
 * inside sends the id through the parent. Draw paints from one TakeLook snapshot: the state's
 * bitmap in bitmap mode 1, then the caption. Commands are sent after the lock is released, so the
 * owner's handler can call back into the control.
 */
#include "ui/ButtonCtrlEx.h"

namespace orvane {

ButtonCtrlEx::ButtonCtrlEx(ControlParent* parent, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom)
    : CommonCtrl(parent, left, top, right, bottom) {
  // Default text colour per state, in Normal, Hover, Pressed, Disabled order.
  m_textColors = {ColorRef(0x333333), ColorRef(0x666666), ColorRef(0x111111), ColorRef(0x999999)};
}

bool ButtonCtrlEx::TakeLook(Look& look) {
  std::lock_guard lock(m_mutex);
  if (!m_visible) return false;
  look.state = m_state;
  if (m_state >= Normal && m_state <= Disabled) {
    look.bitmap = m_bitmaps[m_state];
    // Overwrites m_color on every frame in a known state, so a colour set with SetColor on a
    // button lasts only until the next draw.
    m_color = m_textColors[m_state];
  }
  look.color = m_color;
  look.bounds = m_bounds;
  look.text = m_text;
  look.font = m_font;
  look.format = m_textFormat;
  look.bitmapMode = m_bitmapMode == 1;
  return true;
}

int ButtonCtrlEx::Draw(platform::Canvas* canvas) {
  Look look;
  if (!TakeLook(look) || canvas == nullptr) return 0;
  if (look.bitmapMode) DrawBitmapAt(canvas, look.bitmap, look.bounds.left, look.bounds.top, look.bounds.width,
                                    look.bounds.height);
  if (look.text.empty()) return 1;
  DrawCaption(*canvas, look.text, look.bounds, look.font, look.color, look.format);
  return 1;
}

void ButtonCtrlEx::SetEnabled(bool enabled) {
  std::lock_guard lock(m_mutex);
  m_enabled = enabled;
  if (!enabled) m_state = Disabled;
}

int ButtonCtrlEx::OnMouseMove(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(m_mutex);
  if (!AcceptsMouseLocked()) return 0;
  if (m_bounds.Contains(x, y)) {
    // Moving back inside while the press is still held shows Pressed again; once the mouse has
    // left, m_pressed is false and only Hover shows.
    m_state = m_pressed ? Pressed : Hover;
    return 1;
  }
  m_state = Normal;
  // Leaving drops the press, so going out and back in before releasing sends no command.
  m_pressed = false;
  return 0;
}

int ButtonCtrlEx::OnLButtonDown(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(m_mutex);
  if (!AcceptsMouseLocked()) return 0;
  if (m_bounds.Contains(x, y)) {
    m_pressed = true;
    m_state = Pressed;
    return 1;
  }
  m_state = Normal;
  m_pressed = false;
  return 0;
}

int ButtonCtrlEx::OnLButtonUp(std::int32_t x, std::int32_t y) {
  std::int32_t id = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!AcceptsMouseLocked() || !m_pressed) return 0;
    m_pressed = false;
    if (!m_bounds.Contains(x, y)) {
      m_state = Normal;
      return 0;
    }
    // The click's command may change the control (caption, skin): it comes up
    // in its normal look, and the next mouse move shows the hover again.
    m_state = Normal;
    // The id is copied under the lock and used after it is released.
    id = m_id;
  }
  // Sent without the lock: the owner's command handler may change this control.
  if (m_parent != nullptr) m_parent->SendCommand(id);
  return 1;
}

void ButtonCtrlEx::ClearHover() {
  std::lock_guard lock(m_mutex);
  m_pressed = false;
  m_state = m_enabled ? Normal : Disabled;
}

int ButtonCtrlEx::PressByKey() {
  std::int32_t id = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!AcceptsMouseLocked()) return 0;
    id = m_id;
  }
  if (m_parent != nullptr) m_parent->SendCommand(id);
  return 1;
}

}  // namespace orvane
