/*
 * Models an edit box with no real widget. It keeps the text, font, bounds, text offset,
 * visibility, enabled state, focus and accessible name behind one mutex, so any thread can call
 * it. SetText tells the owner window about each change by posting a command message. Paint draws
 * the modelled state into a canvas, which the window's screenshot uses.
 */
#include "platform/headless/HeadlessEditBox.h"

namespace orvane::platform {

HeadlessEditBox::HeadlessEditBox(Window& owner, const Rect& rect, int id) : m_owner(owner), m_id(id), m_rect(rect) {}

void HeadlessEditBox::SetFont(const Font& font) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_font = font;
}

void HeadlessEditBox::SetText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
  }
  // The notification is posted after the box's lock is released, so the box mutex is never held
  // while the owner's queue is used. It is sent on every call, even when the text is unchanged.
  m_owner.PostMessage(msg::kCommand, MakeWParam(m_id, kEditChange), 0);
}

std::string HeadlessEditBox::Text() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_text;
}

void HeadlessEditBox::SetVisible(bool visible) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_visible = visible;
}

bool HeadlessEditBox::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_visible;
}

void HeadlessEditBox::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_enabled = enabled;
}

bool HeadlessEditBox::IsEnabled() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_enabled;
}

void HeadlessEditBox::SetBounds(const Rect& rect) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rect = rect;
}

Rect HeadlessEditBox::Bounds() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rect;
}

void HeadlessEditBox::SetTextOffset(int left, int top) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_textOffset = {left, top};
}

void HeadlessEditBox::Focus() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_focused = true;
}

Font HeadlessEditBox::CurrentFont() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_font;
}

void HeadlessEditBox::Blur() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_focused = false;
}

bool HeadlessEditBox::HasFocus() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_focused;
}

void HeadlessEditBox::Paint(Canvas& canvas) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A new box is hidden until SetVisible(true). An empty rect draws nothing.
  if (!m_visible || m_rect.Empty()) return;
  // A one-pixel grey border round a white field (grey when disabled), the text
  // at the formatting rectangle's offset.
  canvas.FillSolidRect(m_rect, ColorRef(0x7A7A7A));
  // The inside is one pixel in on each side. For example, {10,10,110,30} gives {11,11,109,29}.
  Rect inner{m_rect.left + 1, m_rect.top + 1, m_rect.right - 1, m_rect.bottom - 1};
  canvas.FillSolidRect(inner, ColorRef(m_enabled ? 0xFFFFFF : 0xF0F0F0));
  canvas.Save();
  // Clipping to the inside keeps long or offset text from drawing over the border.
  canvas.ClipRect(inner);
  canvas.SetFont(m_font);
  canvas.SetTextColor(ColorRef(m_enabled ? 0x000000 : 0x6D6D6D));
  // The text offset shifts the whole text rect. An offset of (4,2) on the inner rect above starts
  // the text at x 15, y 13.
  Rect textRect = inner.Offset(m_textOffset.x, m_textOffset.y);
  canvas.DrawText(m_text, textRect, text_format::kSingleLine | text_format::kNoPrefix);
  // Restore undoes the clip, font and text colour set since Save, so the canvas is left as it was
  // given.
  canvas.Restore();
}

void HeadlessEditBox::SetAccessibleName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accessibleName = name;
}

std::string HeadlessEditBox::AccessibleName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_accessibleName;
}

}  // namespace orvane::platform
