#pragma once
// A flat coloured button: an outer fill, an inner fill inside a border, and its
// caption, all by state. A fill colour of 0 is not drawn, so a button with no
// fills looks like a link.
#include "ui/ButtonCtrlEx.h"

namespace orvane {

class ButtonColorCtrlEx : public ButtonCtrlEx {
 public:
  ButtonColorCtrlEx(ControlParent* parent, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom);

  int Draw(platform::Canvas* canvas) override;
  void SetOuterColors(ColorRef normal, ColorRef hover, ColorRef pressed, ColorRef disabled);
  void SetInnerColors(ColorRef normal, ColorRef hover, ColorRef pressed, ColorRef disabled);
  void SetBorderWidth(std::int32_t width);

 private:
  StateColors m_innerColors{};
  StateColors m_outerColors{};
  std::int32_t m_borderWidth = 0;
};

}  // namespace orvane
