#pragma once
// A check box drawn as one bitmap over the whole control, with a second set of
// bitmaps for the checked look. It does not toggle itself: the owner's command
// handler flips it.
#include "ui/ButtonCtrlEx.h"

namespace orvane {

class CheckButtonCtrl : public ButtonCtrlEx {
 public:
  using ButtonCtrlEx::ButtonCtrlEx;

  int Draw(platform::Canvas* canvas) override;
  void SetCheck(bool checked);
  bool GetCheck() const;
  void SetCheckedBitmaps(const platform::Bitmap* normal, const platform::Bitmap* hover,
                         const platform::Bitmap* pressed, const platform::Bitmap* disabled = nullptr);

 protected:
  // The button look with the bitmap taken from the checked set when checked.
  bool TakeCheckLook(Look& look);

  StateBitmaps m_checkedBitmaps{};
  bool m_checked = false;
};

}  // namespace orvane
