#pragma once
// The base of the skinned controls: a rectangle in the owner's client area with
// a caption, a font, text colours and bitmaps by state, and a visual state.
// Controls are plain objects the owning window keeps in its paint and mouse
// lists; they draw themselves into the window's off-screen frame.
//
// Threads: Draw runs on the owner's paint thread while the mouse handlers and
// most setters run on the window's thread (and some setters on the install
// worker); every field is guarded by the control's own mutex, and Draw works on
// a snapshot so a frame drawn from a value one event old is fine.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "ui/CommonRect.h"
#include "ui/ControlParent.h"
#include "ui/ControlState.h"

namespace orvane {

using ColorRef = platform::ColorRef;
using StateColors = std::array<ColorRef, kControlStateCount>;
using StateBitmaps = std::array<const platform::Bitmap*, kControlStateCount>;

inline constexpr unsigned kDefaultTextFormat = 0x25;  // centred, vertically centred, one line

class CommonCtrl {
 public:
  CommonCtrl(ControlParent* parent, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  virtual ~CommonCtrl();
  CommonCtrl(const CommonCtrl&) = delete;
  CommonCtrl& operator=(const CommonCtrl&) = delete;

  // Draws the control into `canvas`; 1 when drawn, 0 when not (hidden, nothing to draw on).
  virtual int Draw(platform::Canvas* canvas) = 0;

  void SetId(std::int32_t id);
  std::int32_t GetId() const;
  void SetCaption(const std::string& text);
  std::string GetCaption() const;
  // The control does not own the font; nullptr = the canvas's current font.
  void SetFont(const platform::Font* font);
  // The colour the text is drawn in (labels use it directly; buttons take it from their state).
  void SetColor(ColorRef color);
  ColorRef GetColor() const;
  void SetTextFormat(unsigned format);
  unsigned GetTextFormat() const;
  static void FillSolidRect(platform::Canvas* canvas, const CommonRect& rect, ColorRef color);
  void SetVisible(bool visible);
  bool IsVisible() const;
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const;
  ControlParent* GetParentWindow() const;
  CommonRect GetBounds() const;
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // True for a point inside or on any edge of the bounds.
  bool HitTest(std::int32_t x, std::int32_t y) const;
  void SetBitmapMode(int mode);
  int GetBitmapMode() const;
  void SetTextColors(ColorRef normal, ColorRef hover, ColorRef pressed, ColorRef disabled);
  StateColors GetTextColors() const;
  // The control does not own its bitmaps; nullptr entries draw nothing.
  void SetBitmaps(const platform::Bitmap* normal, const platform::Bitmap* hover, const platform::Bitmap* pressed,
                  const platform::Bitmap* disabled = nullptr);
  StateBitmaps GetBitmaps() const;
  ControlState GetState() const;
  bool IsPressed() const;

  // BitBlt of the bitmap's top-left width × height pixels to (x, y); a smaller
  // bitmap leaves the rest as it was. Nothing without a canvas or a bitmap.
  static void DrawBitmapAt(platform::Canvas* canvas, const platform::Bitmap* bitmap, std::int32_t x, std::int32_t y,
                           std::int32_t width, std::int32_t height);
  // DrawBitmapAt at the control's top-left corner with its size.
  void DrawBitmap(platform::Canvas* canvas, const platform::Bitmap* bitmap) const;

 protected:
  // Draws `text` in `rect` with `font` (nullptr: the canvas's) and `color`, transparent background.
  static void DrawCaption(platform::Canvas& canvas, const std::string& text, const CommonRect& rect,
                          const platform::Font* font, ColorRef color, unsigned format);

  mutable std::mutex m_mutex;  // guards every field below and those of the subclasses
  ControlState m_state = Normal;
  bool m_pressed = false;
  StateColors m_textColors{};
  StateBitmaps m_bitmaps{};
  unsigned m_textFormat = kDefaultTextFormat;
  std::int32_t m_id = -1;
  ControlParent* const m_parent;
  CommonRect m_bounds;
  std::string m_text;
  bool m_visible = true;
  bool m_enabled = true;
  int m_bitmapMode = 0;
  const platform::Font* m_font = nullptr;
  ColorRef m_color{};
};

inline platform::Rect ToRect(const CommonRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace orvane
