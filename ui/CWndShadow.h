#pragma once
// The setup window's drop shadow: a translucent, click-through window behind
// it whose picture (a soft 30-pixel border of colour (50, 50, 50), at most
// 30/255 opaque next to the window) is computed from the window's shape, and
// which follows the window when it moves, resizes, shows or hides.
//
// Deviation from the Windows behaviour: there the shadow is drawn only when
// desktop composition is off, because the system then draws none of its own.
// On Linux the window manager gives an undecorated window no shadow, and a
// translucent window needs a compositor: so the shadow window is made only
// where a compositor runs and left out where none runs (the window layer's
// CreateShadowWindow answers nullptr there). The headless window system always
// makes one and keeps its pixels for tests.
//
// Threads: the setup window's UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ShadowWindow.h"
#include "platform/Window.h"

namespace orvane {

class CWndShadow {
 public:
  // Status bits.
  static constexpr std::uint8_t kEnabled = 0x1;
  static constexpr std::uint8_t kShown = 0x2;
  static constexpr std::uint8_t kParentVisible = 0x4;
  static constexpr std::uint8_t kSwitchedOff = 0x8;

  // Makes the shadow window for `parent` on the first call (later calls do
  // nothing) and shows it when the parent shows.
  void AttachShadow(platform::Window& parent);
  // The parent's message, seen before the parent's own procedure: keeps the
  // shadow placed, sized and shown with the parent.
  void ShadowParentProc(platform::Window& parent, std::uint32_t message, platform::WParam wParam,
                        platform::LParam lParam);

  std::uint8_t Status() const { return m_status; }
  bool Attached() const { return m_attached; }
  // The shadow window (nullptr without a compositor or before AttachShadow).
  platform::ShadowWindow* Window() const { return m_shadow.get(); }

  // The shadow picture for a parent of width × height with the rectangle as
  // its shape: (width + 2 × size) × (height + 2 × size) premultiplied pixels,
  // rows top-down.
  std::vector<std::uint32_t> RenderShadow(int width, int height) const;

 private:
  void ShowShadow(platform::Window& parent);
  void UpdateShadow(platform::Window& parent);
  platform::Point ShadowOrigin(const platform::Rect& parentRect) const;

  std::unique_ptr<platform::ShadowWindow> m_shadow;
  std::uint8_t m_status = 0;
  std::uint8_t m_darkness = 30;
  std::uint8_t m_sharpness = 30;
  std::int8_t m_size = 30;
  std::int8_t m_xOffset = 0;
  std::int8_t m_yOffset = 0;
  std::uint32_t m_lastParentSize = 50;  // low word width, high word height
  bool m_updatePending = false;
  std::uint32_t m_color = 0x323232;  // COLORREF
  bool m_attached = false;
};

// The pixel of COLORREF `color` at alpha `alpha`, each channel × alpha / 255.
std::uint32_t PremultiplyColor(std::uint32_t color, std::uint8_t alpha);

// The setup window's shadow (process-wide).
CWndShadow& SetupWindowShadow();

}  // namespace orvane
