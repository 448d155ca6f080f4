#pragma once
// What a skinned control needs from the window that owns it: a way to report a
// click as a command, and a way to draw straight onto the window when it is
// repainted outside a frame (a progress bar moved from a worker thread).
#include <functional>

#include "platform/Canvas.h"

namespace orvane {

class ControlParent {
 public:
  virtual ~ControlParent() = default;
  // Delivers WM_COMMAND with `id` in the low word of wParam and lParam 0, and
  // returns when the owner has handled it (SendMessage). Called on the window's thread.
  virtual void SendCommand(int id) = 0;
  // Runs `paint` on a canvas holding the window's shown frame and shows the
  // result (GetDC of the window). Any thread; does nothing while the window has no frame.
  virtual void PaintOnWindow(const std::function<void(platform::Canvas&)>& paint) = 0;
};

}  // namespace orvane
