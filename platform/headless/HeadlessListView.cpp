/*
 * Models a report-style list view. The columns and rows live in a ListViewRows, and each public
 * method forwards to it under one mutex, so any thread can call it. Paint draws a fixed-height
 * header of column titles and then fixed-height rows, each cell clipped to its column. The frame
 * and font come from the shared list helpers.
 */
#include "platform/headless/HeadlessListView.h"

#include "platform/headless/HeadlessListControls.h"

namespace orvane::platform {

namespace {

constexpr int kHeaderHeight = 24;
constexpr int kRowHeight = 17;
constexpr int kTextPadding = 6;

// One line of text in `cell`, cut at its right edge.
void DrawCell(Canvas& canvas, const std::string& text, const Rect& cell) {
  canvas.Save();
  canvas.ClipRect(cell);
  // The text is inset 6 pixels on the left and 3 on the right. For example, a cell from x 0 to 100
  // puts its text between 6 and 97.
  Rect textRect{cell.left + kTextPadding, cell.top, cell.right - kTextPadding / 2, cell.bottom};
  canvas.DrawText(text, textRect,
                  text_format::kSingleLine | text_format::kVCenter | text_format::kNoPrefix | text_format::kLeft);
  canvas.Restore();
}

}  // namespace

HeadlessListView::HeadlessListView(const Rect& rect) : m_rect(rect) {}

int HeadlessListView::InsertColumn(int index, const std::string& title, int width) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.InsertColumn(index, title, width);
}

std::vector<ListView::Column> HeadlessListView::Columns() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.Columns();
}

int HeadlessListView::InsertRow(int index, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.InsertRow(index, text);
}

bool HeadlessListView::SetText(int row, int column, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.SetText(row, column, text);
}

bool HeadlessListView::DeleteRow(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.DeleteRow(row);
}

void HeadlessListView::DeleteAllRows() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rows.DeleteAllRows();
}

int HeadlessListView::RowCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_rows.Rows().size());
}

std::vector<ListView::Row> HeadlessListView::Rows() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.Rows();
}

void HeadlessListView::SetVisible(bool visible) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_visible = visible;
}

bool HeadlessListView::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_visible;
}

void HeadlessListView::SetBounds(const Rect& rect) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rect = rect;
}

Rect HeadlessListView::Bounds() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rect;
}

std::uint64_t HeadlessListView::Revision() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_rows.Revision();
}

void HeadlessListView::Paint(Canvas& canvas) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_visible || m_rect.Empty()) return;
  const Rect inner = headless::PaintListFrame(canvas, m_rect);
  canvas.Save();
  canvas.ClipRect(inner);
  canvas.SetFont(headless::DialogFont());
  canvas.SetTextColor(ColorRef(0x000000));
  // The header: titles with a thin divider after each column.
  int x = inner.left;
  // Columns are laid out left to right from the frame's inside edge, each as wide as its stored
  // width. Columns that extend past the frame are clipped.
  for (const ListView::Column& column : m_rows.Columns()) {
    const Rect cell{x, inner.top, x + column.width, inner.top + kHeaderHeight};
    DrawCell(canvas, column.title, cell);
    // The divider is the column's last pixel column, inset 2 pixels at the top and bottom of the
    // header.
    canvas.FillSolidRect({cell.right - 1, cell.top + 2, cell.right, cell.bottom - 2}, ColorRef(0xE5E5E5));
    x += column.width;
  }
  // A one-pixel line across the header's bottom row separates it from the rows.
  canvas.FillSolidRect({inner.left, inner.top + kHeaderHeight - 1, inner.right, inner.top + kHeaderHeight},
                       ColorRef(0xE5E5E5));
  // With an inner top of 1, the header covers y 1 to 25, and the first row covers 25 to 42.
  int y = inner.top + kHeaderHeight;
  for (const ListView::Row& row : m_rows.Rows()) {
    // Rows that would start at or below the frame's inner bottom are not drawn.
    if (y >= inner.bottom) break;
    x = inner.left;
    // Only cells with a matching column are drawn. A row with fewer texts than columns leaves the
    // rest blank.
    for (std::size_t c = 0; c < row.size() && c < m_rows.Columns().size(); ++c) {
      const int width = m_rows.Columns()[c].width;
      DrawCell(canvas, row[c], {x, y, x + width, y + kRowHeight});
      x += width;
    }
    y += kRowHeight;
  }
  canvas.Restore();
}

}  // namespace orvane::platform
