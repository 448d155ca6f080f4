#include "ui/ControlLists.h"

namespace orvane {

void ControlLists::Clear() {
  std::lock_guard lock(m_mutex);
  m_paint.clear();
  m_mouse.clear();
  m_mouseDown = false;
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
}

std::vector<ButtonCtrlEx*> ControlLists::MouseOrder() const {
  std::lock_guard lock(m_mutex);
  std::vector<ButtonCtrlEx*> order;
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
  if (sum != 0) {
    std::lock_guard lock(m_mutex);
    m_mouseDown = true;
  }
  return sum;
}

int ControlLists::LButtonUp(std::int32_t x, std::int32_t y) {
  {
    std::lock_guard lock(m_mutex);
    m_mouseDown = false;
  }
  int sum = 0;
  for (ButtonCtrlEx* control : MouseOrder()) sum += control->OnLButtonUp(x, y);
  return sum;
}

}  // namespace orvane
