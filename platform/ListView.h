#pragma once
// The list-view control of a dialog in report mode (a SysListView32 with
// LVS_REPORT): a table of left-aligned text columns, each with a title and a
// width in pixels, and rows of texts, one per column. Made by
// Window::CreateListView.
//
// Threads: any. The model below changes at once; the native control follows on
// the UI thread. Frames presented to the window never cover a visible list.
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace orvane::platform {

class ListView {
 public:
  struct Column {
    std::string title;
    int width = 0;  // pixels
    bool operator==(const Column&) const = default;
  };
  using Row = std::vector<std::string>;  // one text per column

  virtual ~ListView() = default;

  // LVM_INSERTCOLUMN: a column at `index` (past the end: appended), empty in
  // every row. Returns its index.
  virtual int InsertColumn(int index, const std::string& title, int width) = 0;
  virtual std::vector<Column> Columns() const = 0;

  // LVM_INSERTITEM: a row at `index` (past the end: appended) whose first
  // column is `text`, the others empty. Returns its index, -1 without columns.
  virtual int InsertRow(int index, const std::string& text) = 0;
  // LVM_SETITEMTEXT: false when the row or the column does not exist.
  virtual bool SetText(int row, int column, const std::string& text) = 0;
  // LVM_DELETEITEM: false when the row does not exist.
  virtual bool DeleteRow(int row) = 0;
  // LVM_DELETEALLITEMS.
  virtual void DeleteAllRows() = 0;
  virtual int RowCount() const = 0;
  // Every row's texts, top to bottom (each as many as there are columns).
  virtual std::vector<Row> Rows() const = 0;

  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  // Client rectangle of the control.
  virtual void SetBounds(const Rect& rect) = 0;
  virtual Rect Bounds() const = 0;
};

}  // namespace orvane::platform
