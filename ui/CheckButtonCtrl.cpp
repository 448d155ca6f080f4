/*
 * Adds a checked flag to the push button. Draw uses TakeCheckLook, which takes the base snapshot
 * and then, when the button is checked, swaps in the checked set's bitmap for the same state. A
 * nullptr entry in the checked set draws no bitmap. SetCheck only stores the flag; the owner must
 * redraw.
 */
#include "ui/CheckButtonCtrl.h"

namespace orvane {

void CheckButtonCtrl::SetCheck(bool checked) {
  std::lock_guard lock(m_mutex);
  m_checked = checked;
}

bool CheckButtonCtrl::GetCheck() const {
  std::lock_guard lock(m_mutex);
  return m_checked;
}

void CheckButtonCtrl::SetCheckedBitmaps(const platform::Bitmap* normal, const platform::Bitmap* hover,
                                        const platform::Bitmap* pressed, const platform::Bitmap* disabled) {
  std::lock_guard lock(m_mutex);
  m_checkedBitmaps = {normal, hover, pressed, disabled};
}

bool CheckButtonCtrl::TakeCheckLook(Look& look) {
  // TakeLook locks m_mutex itself, and std::mutex is not recursive, so the second lock is taken
  // only after TakeLook returns.
  if (!TakeLook(look)) return false;
  std::lock_guard lock(m_mutex);
  if (m_checked && look.state >= Normal && look.state <= Disabled) look.bitmap = m_checkedBitmaps[look.state];
  return true;
}

int CheckButtonCtrl::Draw(platform::Canvas* canvas) {
  Look look;
  if (!TakeCheckLook(look) || canvas == nullptr) return 0;
  if (look.bitmapMode) DrawBitmapAt(canvas, look.bitmap, look.bounds.left, look.bounds.top, look.bounds.width,
                                    look.bounds.height);
  if (look.text.empty()) return 1;
  DrawCaption(*canvas, look.text, look.bounds, look.font, look.color, look.format);
  return 1;
}

}  // namespace orvane
