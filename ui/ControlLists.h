#pragma once
// The two lists a skinned window keeps of its controls: the paint list (every
// control, in drawing order; later ones are drawn over earlier ones) and the
// mouse list (the controls that take mouse events), with the routing of mouse
// messages to them. The lists hold pointers; the window owns the controls.
//
// Threads: built and routed on the window's thread; DrawAll runs on the paint
// thread. The lists are guarded by a mutex, so the paint thread may draw while
// the window thread routes.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Canvas.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CommonCtrl.h"

namespace orvane {

class ControlLists {
 public:
  void Clear();
  void AddPaint(CommonCtrl* control);
  void AddMouse(ButtonCtrlEx* control);
  // Appends every control of the mouse list, in order, to the end of the paint list.
  void AppendMouseToPaint();

  std::vector<CommonCtrl*> PaintList() const;
  std::vector<ButtonCtrlEx*> MouseList() const;

  // Draws every control of the paint list in order, then the focus ring.
  void DrawAll(platform::Canvas* canvas) const;

  // Keyboard focus (window thread sets it; painters read it): the control of
  // the mouse list that Space and Return press, nullptr for none. The focused
  // control, while visible, is drawn with a ring in the skin's colour.
  void SetFocused(ButtonCtrlEx* control);
  ButtonCtrlEx* Focused() const;
  void DrawFocusRing(platform::Canvas* canvas) const;
  // The visible and enabled controls of the mouse list in reading order: by
  // rows from top to bottom (controls whose middles are less than a row
  // apart share one), each row from left to right.
  std::vector<ButtonCtrlEx*> FocusOrder() const;

  // WM_MOUSEMOVE: with the button down (or a press in progress) every control
  // gets the press, else the release; then every control gets the move.
  void MouseMove(std::int32_t x, std::int32_t y, bool buttonDown);
  // WM_LBUTTONDOWN: the sum of the controls' answers; non-zero sets the
  // mouse-down flag (a control took the press).
  int LButtonDown(std::int32_t x, std::int32_t y);
  // WM_LBUTTONUP: clears the mouse-down flag; the sum of the controls' answers.
  int LButtonUp(std::int32_t x, std::int32_t y);
  bool MouseDown() const;
  // The pointer left the window, or a modal box took it: no control keeps its
  // hover or pressed look; the next mouse move sets it again.
  void ClearHover();

 private:
  // The mouse list from its last control to its first, empty entries skipped.
  std::vector<ButtonCtrlEx*> MouseOrder() const;

  mutable std::mutex m_mutex;  // guards both lists and the flag
  std::vector<CommonCtrl*> m_paint;
  std::vector<ButtonCtrlEx*> m_mouse;
  bool m_mouseDown = false;
  ButtonCtrlEx* m_focused = nullptr;
};

}  // namespace orvane
