#pragma once
// The list view of a headless window: its columns and rows kept as a plain
// model that tests read, drawn into screenshots as a report list. Any thread.
#include <mutex>

#include "platform/Canvas.h"
#include "platform/ListView.h"
#include "platform/ListViewRows.h"

namespace orvane::platform {

class HeadlessListView : public ListView {
 public:
  explicit HeadlessListView(const Rect& rect);

  int InsertColumn(int index, const std::string& title, int width) override;
  std::vector<Column> Columns() const override;
  int InsertRow(int index, const std::string& text) override;
  bool SetText(int row, int column, const std::string& text) override;
  bool DeleteRow(int row) override;
  void DeleteAllRows() override;
  int RowCount() const override;
  std::vector<Row> Rows() const override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;
  void SetBounds(const Rect& rect) override;
  Rect Bounds() const override;

  // Changes made so far (every insert, text, delete).
  std::uint64_t Revision() const;
  // Draws the list as a user would see it: a header of column titles over the
  // rows, each text cut at its column's right edge.
  void Paint(Canvas& canvas) const;

 private:
  mutable std::mutex m_mutex;  // guards everything below
  ListViewRows m_rows;
  Rect m_rect;
  bool m_visible = false;
};

}  // namespace orvane::platform
