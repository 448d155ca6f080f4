#pragma once
// The list box of a headless window: its lines kept as a plain model that
// tests read, drawn into screenshots. Any thread.
#include <mutex>

#include "platform/Canvas.h"
#include "platform/ListBox.h"

namespace orvane::platform {

class HeadlessListBox : public ListBox {
 public:
  explicit HeadlessListBox(const Rect& rect);

  int AddLine(const std::string& text) override;
  void Clear() override;
  int LineCount() const override;
  std::vector<std::string> Lines() const override;
  void ScrollToLast() override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetBounds(const Rect& rect) override;
  Rect Bounds() const override;

  // The first line shown (moved by ScrollToLast).
  int TopIndex() const;
  // Draws the box as a user would see it: the lines from the top index down.
  void Paint(Canvas& canvas) const;

 private:
  mutable std::mutex m_mutex;  // guards everything below
  std::vector<std::string> m_lines;
  Rect m_rect;
  bool m_visible = false;
  int m_topIndex = 0;
};

}  // namespace orvane::platform
