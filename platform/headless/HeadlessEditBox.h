#pragma once
// The edit box of a headless window: its text, font and flags modelled, typed
// text injected by tests. Any thread.
#include <mutex>
#include <string>

#include "platform/Window.h"

namespace orvane::platform {

class HeadlessEditBox : public EditBox {
 public:
  HeadlessEditBox(Window& owner, const Rect& rect, int id);

  void SetFont(const Font& font) override;
  void SetText(const std::string& text) override;
  std::string Text() const override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetBounds(const Rect& rect) override;
  Rect Bounds() const override;
  void SetTextOffset(int left, int top) override;
  void Focus() override;
  void SetAccessibleName(const std::string& name) override;
  std::string AccessibleName() const;

  Font CurrentFont() const;
  bool HasFocus() const;
  // The focus went back to the window's client area.
  void Blur();
  // Draws the box as a user would see it: a bordered field with its text.
  void Paint(Canvas& canvas) const;

 private:
  Window& m_owner;
  const int m_id;
  mutable std::mutex m_mutex;
  Rect m_rect;
  std::string m_text;
  std::string m_accessibleName;
  Font m_font;
  bool m_visible = false;
  bool m_enabled = true;
  bool m_focused = false;
  Point m_textOffset;
};

}  // namespace orvane::platform
