#pragma once
// A check box with a separate box image and label, each placed by a rectangle
// relative to the control's top-left corner.
#include "ui/CheckButtonCtrl.h"

namespace orvane {

// x, y, width, height relative to the control's top-left corner.
struct RelativeRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class CheckButtonCtrlEx : public CheckButtonCtrl {
 public:
  using CheckButtonCtrl::CheckButtonCtrl;

  int Draw(platform::Canvas* canvas) override;
  void SetImageRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void SetTextRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // The label's rectangle in client coordinates.
  CommonRect GetTextBounds() const;

 private:
  RelativeRect m_imageRect;
  RelativeRect m_textRect;
};

}  // namespace orvane
