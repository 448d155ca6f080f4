#pragma once
// A drop-shadow window of the window layer: a translucent, click-through
// window without a frame that sits behind an owner window and shows a picture
// of premultiplied alpha pixels. Made by WindowSystem::CreateShadowWindow only
// where translucent windows can be shown (a compositing window manager on
// GTK; always on the headless system, which keeps the pixels for tests).
//
// Threads: the owner's UI thread.
#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

namespace orvane::platform {

class ShadowWindow {
 public:
  virtual ~ShadowWindow() = default;
  // Places the window at `screenRect` and gives it `pixels` (premultiplied
  // 0xAARRGGBB, rows top-down, screenRect's size).
  virtual void Update(const Rect& screenRect, std::vector<std::uint32_t> pixels) = 0;
  // Moves the window without changing its picture.
  virtual void Move(Point topLeft) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual Rect Bounds() const = 0;
  // The picture last given (tests and screenshots).
  virtual std::vector<std::uint32_t> Pixels() const = 0;
  // Pictures given so far.
  virtual int Updates() const = 0;
};

}  // namespace orvane::platform
