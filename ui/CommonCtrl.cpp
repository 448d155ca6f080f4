/*
 * Implements the shared control state. Every getter and setter takes m_mutex around one field, so
 * each call stands alone, but a series of calls can interleave with other threads. FillSolidRect,
 * DrawBitmapAt and DrawCaption are static, take no lock and use only their arguments. DrawBitmap
 * reads the bounds through the locking getter, so it must not be called while m_mutex is held.
 */
#include "ui/CommonCtrl.h"

namespace orvane {

CommonCtrl::CommonCtrl(ControlParent* parent, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom)
    : m_parent(parent), m_bounds(left, top, right, bottom) {}

CommonCtrl::~CommonCtrl() = default;

void CommonCtrl::SetId(std::int32_t id) {
  std::lock_guard lock(m_mutex);
  m_id = id;
}

std::int32_t CommonCtrl::GetId() const {
  std::lock_guard lock(m_mutex);
  return m_id;
}

void CommonCtrl::SetCaption(const std::string& text) {
  std::lock_guard lock(m_mutex);
  m_text = text;
}

std::string CommonCtrl::GetCaption() const {
  std::lock_guard lock(m_mutex);
  return m_text;
}

void CommonCtrl::SetFont(const platform::Font* font) {
  std::lock_guard lock(m_mutex);
  m_font = font;
}

void CommonCtrl::SetColor(ColorRef color) {
  std::lock_guard lock(m_mutex);
  m_color = color;
}

ColorRef CommonCtrl::GetColor() const {
  std::lock_guard lock(m_mutex);
  return m_color;
}

void CommonCtrl::SetTextFormat(unsigned format) {
  std::lock_guard lock(m_mutex);
  m_textFormat = format;
}

unsigned CommonCtrl::GetTextFormat() const {
  std::lock_guard lock(m_mutex);
  return m_textFormat;
}

void CommonCtrl::FillSolidRect(platform::Canvas* canvas, const CommonRect& rect, ColorRef color) {
  if (canvas != nullptr) canvas->FillSolidRect(ToRect(rect), color);
}

void CommonCtrl::SetVisible(bool visible) {
  std::lock_guard lock(m_mutex);
  m_visible = visible;
}

bool CommonCtrl::IsVisible() const {
  std::lock_guard lock(m_mutex);
  return m_visible;
}

// ButtonCtrlEx overrides this and also switches the state to Disabled.
void CommonCtrl::SetEnabled(bool enabled) {
  std::lock_guard lock(m_mutex);
  m_enabled = enabled;
}

bool CommonCtrl::IsEnabled() const {
  std::lock_guard lock(m_mutex);
  return m_enabled;
}

// No lock is needed, because m_parent is a const pointer fixed at construction.
ControlParent* CommonCtrl::GetParentWindow() const { return m_parent; }

CommonRect CommonCtrl::GetBounds() const {
  std::lock_guard lock(m_mutex);
  return m_bounds;
}

void CommonCtrl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  std::lock_guard lock(m_mutex);
  m_bounds.Set(left, top, right, bottom);
}

bool CommonCtrl::HitTest(std::int32_t x, std::int32_t y) const {
  std::lock_guard lock(m_mutex);
  return m_bounds.Contains(x, y);
}

void CommonCtrl::SetBitmapMode(int mode) {
  std::lock_guard lock(m_mutex);
  // ButtonCtrlEx and its subclasses draw bitmaps only when the mode is 1.
  m_bitmapMode = mode;
}

int CommonCtrl::GetBitmapMode() const {
  std::lock_guard lock(m_mutex);
  return m_bitmapMode;
}

void CommonCtrl::SetTextColors(ColorRef normal, ColorRef hover, ColorRef pressed, ColorRef disabled) {
  std::lock_guard lock(m_mutex);
  // Only buttons read this table; TakeLook copies the current state's entry into m_color on every
  // frame.
  m_textColors = {normal, hover, pressed, disabled};
}

StateColors CommonCtrl::GetTextColors() const {
  std::lock_guard lock(m_mutex);
  return m_textColors;
}

void CommonCtrl::SetBitmaps(const platform::Bitmap* normal, const platform::Bitmap* hover,
                            const platform::Bitmap* pressed, const platform::Bitmap* disabled) {
  std::lock_guard lock(m_mutex);
  m_bitmaps = {normal, hover, pressed, disabled};
}

StateBitmaps CommonCtrl::GetBitmaps() const {
  std::lock_guard lock(m_mutex);
  return m_bitmaps;
}

ControlState CommonCtrl::GetState() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

bool CommonCtrl::IsPressed() const {
  std::lock_guard lock(m_mutex);
  return m_pressed;
}

void CommonCtrl::DrawBitmapAt(platform::Canvas* canvas, const platform::Bitmap* bitmap, std::int32_t x,
                              std::int32_t y, std::int32_t width, std::int32_t height) {
  if (canvas == nullptr || bitmap == nullptr || width <= 0 || height <= 0) return;
  // Copies the bitmap's top-left width × height pixels unscaled to (x, y).
  canvas->DrawBitmap(*bitmap, platform::Rect{0, 0, width, height}, x, y);
}

void CommonCtrl::DrawBitmap(platform::Canvas* canvas, const platform::Bitmap* bitmap) const {
  CommonRect bounds = GetBounds();
  DrawBitmapAt(canvas, bitmap, bounds.left, bounds.top, bounds.width, bounds.height);
}

void CommonCtrl::DrawCaption(platform::Canvas& canvas, const std::string& text, const CommonRect& rect,
                             const platform::Font* font, ColorRef color, unsigned format) {
  // Save and Restore bracket the font and colour changes so they do not carry over to later
  // drawing on the same canvas.
  canvas.Save();
  if (font != nullptr) canvas.SetFont(*font);
  canvas.SetTextColor(color);
  platform::Rect area = ToRect(rect);
  // A caption longer than its control in some language is drawn smaller, then shortened.
  canvas.DrawText(text, area, format | platform::text_format::kFitText);
  canvas.Restore();
}

}  // namespace orvane
