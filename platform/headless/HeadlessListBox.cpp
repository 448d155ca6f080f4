/*
 * Models a list box as a vector of lines plus a top index, all behind one mutex so any thread can
 * call it. ScrollToLast derives the top index from the bounds and a fixed 13-pixel line height.
 * Paint draws the lines from that index down inside a shared list frame.
 */
#include "platform/headless/HeadlessListBox.h"

#include <algorithm>

#include "platform/headless/HeadlessListControls.h"

namespace orvane::platform {

namespace {

constexpr int kLineHeight = 13;

}  // namespace

HeadlessListBox::HeadlessListBox(const Rect& rect) : m_rect(rect) {}

int HeadlessListBox::AddLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.push_back(text);
  // Returns the new line's index, counted from 0 for the first line.
  return static_cast<int>(m_lines.size()) - 1;
}

void HeadlessListBox::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
  // Resets the scroll position as well as the lines, so the next lines start at the top.
  m_topIndex = 0;
}

int HeadlessListBox::LineCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_lines.size());
}

std::vector<std::string> HeadlessListBox::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

void HeadlessListBox::ScrollToLast() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The 2 pixels are the frame's one-pixel border on each side. For example, a height of 80 gives
  // 78 / 13 = 6 lines shown. At least one line is always counted.
  const int shown = std::max(1, (m_rect.Height() - 2) / kLineHeight);
  // With 10 lines and 6 shown, the top index becomes 4. With 3 lines it stays 0.
  m_topIndex = std::max(0, static_cast<int>(m_lines.size()) - shown);
}

void HeadlessListBox::SetVisible(bool visible) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_visible = visible;
}

bool HeadlessListBox::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_visible;
}

void HeadlessListBox::SetBounds(const Rect& rect) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rect = rect;
}

Rect HeadlessListBox::Bounds() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rect;
}

int HeadlessListBox::TopIndex() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_topIndex;
}

void HeadlessListBox::Paint(Canvas& canvas) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_visible || m_rect.Empty()) return;
  const Rect inner = headless::PaintListFrame(canvas, m_rect);
  canvas.Save();
  canvas.ClipRect(inner);
  canvas.SetFont(headless::DialogFont());
  canvas.SetTextColor(ColorRef(0x000000));
  int y = inner.top;
  // Drawing stops when the lines run out or the next line would start below the frame. The last
  // line may be cut off by the clip.
  for (std::size_t i = static_cast<std::size_t>(m_topIndex); i < m_lines.size() && y < inner.bottom; ++i) {
    // Each line is indented 3 pixels from the frame's inside edge.
    Rect line{inner.left + 3, y, inner.right, y + kLineHeight};
    canvas.DrawText(m_lines[i], line, text_format::kSingleLine | text_format::kVCenter | text_format::kNoPrefix);
    y += kLineHeight;
  }
  canvas.Restore();
}

}  // namespace orvane::platform
