/*
 * Keeps the paint and mouse lists behind one mutex and routes mouse messages to the controls. Each
 * accessor copies a list under the lock and callers iterate the copy, so Draw and the mouse
 * handlers run with the lock released. Routing goes from the last control of the mouse list to the
 * first. The mouse-down flag is set when a control takes a press, and while it is set, moves are
 * delivered as presses until the release.
 */
#include "ui/ControlLists.h"

#include <algorithm>

namespace orvane {

void ControlLists::Clear() {
  std::lock_guard lock(m_mutex);
  m_paint.clear();
  m_mouse.clear();
  // The press flag and the focus are reset too, so no pointer to a removed control is kept.
  m_mouseDown = false;
  m_focused = nullptr;
}

void ControlLists::AddPaint(CommonCtrl* control) {
  std::lock_guard lock(m_mutex);
  m_paint.push_back(control);
}

void ControlLists::AddMouse(ButtonCtrlEx* control) {
  std::lock_guard lock(m_mutex);
  m_mouse.push_back(control);
}

void ControlLists::AppendMouseToPaint() {
  std::lock_guard lock(m_mutex);
  m_paint.insert(m_paint.end(), m_mouse.begin(), m_mouse.end());
}

std::vector<CommonCtrl*> ControlLists::PaintList() const {
  std::lock_guard lock(m_mutex);
  return m_paint;
}

std::vector<ButtonCtrlEx*> ControlLists::MouseList() const {
  std::lock_guard lock(m_mutex);
  return m_mouse;
}

void ControlLists::DrawAll(platform::Canvas* canvas) const {
  for (CommonCtrl* control : PaintList()) {
    if (control != nullptr) control->Draw(canvas);
  }
  DrawFocusRing(canvas);
}

void ControlLists::SetFocused(ButtonCtrlEx* control) {
  std::lock_guard lock(m_mutex);
  m_focused = control;
}

ButtonCtrlEx* ControlLists::Focused() const {
  std::lock_guard lock(m_mutex);
  return m_focused;
}

void ControlLists::DrawFocusRing(platform::Canvas* canvas) const {
  ButtonCtrlEx* focused = Focused();
  if (canvas == nullptr || focused == nullptr || !focused->IsVisible()) return;
  // A dotted line two pixels outside the control, in the blue of the main button.
  constexpr platform::ColorRef kRing(0xF4891B);
  const CommonRect b = focused->GetBounds();
  // Every other pixel is filled. With bounds (10,10,20,20), dots fall at x = 8,10,…,20 on rows 8
  // and 21, and at y = 8,…,20 on columns 8 and 21.
  const int left = b.left - 2;
  const int top = b.top - 2;
  const int right = b.right + 1;
  const int bottom = b.bottom + 1;
  for (int x = left; x <= right; x += 2) {
    canvas->FillSolidRect({x, top, x + 1, top + 1}, kRing);
    canvas->FillSolidRect({x, bottom, x + 1, bottom + 1}, kRing);
  }
  for (int y = top; y <= bottom; y += 2) {
    canvas->FillSolidRect({left, y, left + 1, y + 1}, kRing);
    canvas->FillSolidRect({right, y, right + 1, y + 1}, kRing);
  }
}

void ControlLists::ClearHover() {
  for (ButtonCtrlEx* control : MouseList()) {
    if (control != nullptr) control->ClearHover();
  }
  // The lock is taken only after the controls' ClearHover calls, which run over a copy.
  std::lock_guard lock(m_mutex);
  m_mouseDown = false;
}

std::vector<ButtonCtrlEx*> ControlLists::FocusOrder() const {
  std::vector<ButtonCtrlEx*> controls;
  for (ButtonCtrlEx* control : MouseList()) {
    if (control != nullptr && control->IsVisible() && control->IsEnabled()) controls.push_back(control);
  }
  auto middle = [](const ButtonCtrlEx* c) {
    const CommonRect b = c->GetBounds();
    return b.top + b.height / 2;
  };
  std::stable_sort(controls.begin(), controls.end(),
                   [&](const ButtonCtrlEx* a, const ButtonCtrlEx* b) { return middle(a) < middle(b); });
  constexpr int kRowSpan = 12;  // pixels between the middles of one row's controls
  // Each row starts at the first remaining control and takes every following one whose middle is
  // under 12 pixels below that first one. Middles 100, 105, 111 and 130 give the rows
  // {100,105,111} and {130}.
  for (auto row = controls.begin(); row != controls.end();) {
    const int first = middle(*row);
    auto end = std::find_if(row, controls.end(), [&](const ButtonCtrlEx* c) { return middle(c) - first >= kRowSpan; });
    std::stable_sort(row, end, [](const ButtonCtrlEx* a, const ButtonCtrlEx* b) {
      return a->GetBounds().left < b->GetBounds().left;
    });
    row = end;
  }
  return controls;
}

std::vector<ButtonCtrlEx*> ControlLists::MouseOrder() const {
  std::lock_guard lock(m_mutex);
  std::vector<ButtonCtrlEx*> order;
  // Reverse order: the last control added, which AppendMouseToPaint also places last in the paint
  // list, sees mouse events first.
  for (auto it = m_mouse.rbegin(); it != m_mouse.rend(); ++it) {
    if (*it != nullptr) order.push_back(*it);
  }
  return order;
}

bool ControlLists::MouseDown() const {
  std::lock_guard lock(m_mutex);
  return m_mouseDown;
}

void ControlLists::MouseMove(std::int32_t x, std::int32_t y, bool buttonDown) {
  const std::vector<ButtonCtrlEx*> order = MouseOrder();
  // A press is delivered while the button is down or a control took the earlier press, so during a
  // press each move reaches the controls as a repeated press at the new point.
  const bool pressing = buttonDown || MouseDown();
  for (ButtonCtrlEx* control : order) {
    if (pressing) {
      control->OnLButtonDown(x, y);
    } else {
      control->OnLButtonUp(x, y);
    }
  }
  for (ButtonCtrlEx* control : order) control->OnMouseMove(x, y);
}

int ControlLists::LButtonDown(std::int32_t x, std::int32_t y) {
  int sum = 0;
  for (ButtonCtrlEx* control : MouseOrder()) sum += control->OnLButtonDown(x, y);
  // The flag is set only when some control reported taking the press; a press on empty space
  // leaves moves routed as releases.
  if (sum != 0) {
    std::lock_guard lock(m_mutex);
    m_mouseDown = true;
  }
  return sum;
}

int ControlLists::LButtonUp(std::int32_t x, std::int32_t y) {
  {
    std::lock_guard lock(m_mutex);
    // The flag is cleared before the controls are called, so moves that arrive while they handle
    // the release are already routed as releases.
    m_mouseDown = false;
  }
  int sum = 0;
  for (ButtonCtrlEx* control : MouseOrder()) sum += control->OnLButtonUp(x, y);
  return sum;
}

}  // namespace orvane
