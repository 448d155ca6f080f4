#pragma once
// A text link: a button drawn as text whose font changes (underlined) while the
// mouse is over it or presses it.
#include "ui/ButtonCtrlEx.h"

namespace orvane {

class HyLinkCtrlEx : public ButtonCtrlEx {
 public:
  using ButtonCtrlEx::ButtonCtrlEx;

  int Draw(platform::Canvas* canvas) override;
  void SetHoverFont(const platform::Font* font);

 private:
  const platform::Font* m_hoverFont = nullptr;
};

}  // namespace orvane
