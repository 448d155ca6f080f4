#pragma once
// A text label or picture: no mouse handling; drawn in its current colour
// (SetColor), with its first bitmap when bitmap mode is on.
#include "ui/CommonCtrl.h"

namespace orvane {

class StaticCtrl : public CommonCtrl {
 public:
  using CommonCtrl::CommonCtrl;

  // Without a canvas it draws straight onto the owner's window.
  int Draw(platform::Canvas* canvas) override;

 private:
  void DrawOn(platform::Canvas& canvas);
};

}  // namespace orvane
