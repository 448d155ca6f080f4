#pragma once
// The list-box control of a dialog (unsorted, one text per line, a vertical
// scroll bar): lines are appended and cleared. Made by Window::CreateListBox.
//
// Threads: any. The model below changes at once; the native control follows on
// the UI thread. Frames presented to the window never cover a visible list.
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace orvane::platform {

class ListBox {
 public:
  virtual ~ListBox() = default;

  // LB_ADDSTRING: appends a line; returns its index.
  virtual int AddLine(const std::string& text) = 0;
  // LB_RESETCONTENT.
  virtual void Clear() = 0;
  virtual int LineCount() const = 0;
  virtual std::vector<std::string> Lines() const = 0;
  // Scrolls the list so that its last line shows.
  virtual void ScrollToLast() = 0;

  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  // Client rectangle of the control.
  virtual void SetBounds(const Rect& rect) = 0;
  virtual Rect Bounds() const = 0;
};

}  // namespace orvane::platform
