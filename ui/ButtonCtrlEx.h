#pragma once
// A bitmap push button: its look follows the mouse (normal, hover, pressed,
// disabled) and a press and release inside it sends its id as a command to the
// owner. The base of every control that takes mouse events.
#include "ui/CommonCtrl.h"

namespace orvane {

class ButtonCtrlEx : public CommonCtrl {
 public:
  ButtonCtrlEx(ControlParent* parent, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

  int Draw(platform::Canvas* canvas) override;
  // Disabling shows the disabled look; enabling keeps it until the next mouse move.
  void SetEnabled(bool enabled) override;

  // Mouse events in client coordinates, on the window's thread; each returns 1
  // when the event concerned this control, else 0. A hidden or disabled control
  // ignores them all.
  int OnMouseMove(std::int32_t x, std::int32_t y);
  int OnLButtonDown(std::int32_t x, std::int32_t y);
  int OnLButtonUp(std::int32_t x, std::int32_t y);
  // Back to the normal look (the disabled one when disabled), press dropped.
  void ClearHover();
  // Space or Return on the focused control: what a click does (its id as a
  // command to the owner). 1 when sent, 0 when hidden or disabled. Window thread.
  int PressByKey();

 protected:
  // What one frame of a button needs, taken under the lock.
  struct Look {
    CommonRect bounds;
    ControlState state = Normal;
    const platform::Bitmap* bitmap = nullptr;
    ColorRef color;
    std::string text;
    const platform::Font* font = nullptr;
    unsigned format = kDefaultTextFormat;
    bool bitmapMode = false;
  };
  // Picks the state's bitmap and colour (the colour becomes the current one);
  // false when the control is hidden.
  bool TakeLook(Look& look);
  // True while the control takes mouse events (caller holds the lock).
  bool AcceptsMouseLocked() const { return m_visible && m_enabled; }
};

}  // namespace orvane
