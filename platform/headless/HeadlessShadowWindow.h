#pragma once
// The headless drop-shadow window: keeps its placement, visibility and picture.
#include <mutex>

#include "platform/ShadowWindow.h"

namespace orvane::platform {

class HeadlessShadowWindow : public ShadowWindow {
 public:
  void Update(const Rect& screenRect, std::vector<std::uint32_t> pixels) override;
  void Move(Point topLeft) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  Rect Bounds() const override;
  std::vector<std::uint32_t> Pixels() const override;
  int Updates() const override;

 private:
  mutable std::mutex m_mutex;  // guards everything below
  Rect m_bounds;
  std::vector<std::uint32_t> m_pixels;
  bool m_visible = false;
  int m_updates = 0;
};

}  // namespace orvane::platform
