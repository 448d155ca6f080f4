#pragma once
// The columns and rows of a list view as the Win32 messages change them, with
// no lock of its own: each list-view implementation keeps one under its mutex.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ListView.h"

namespace orvane::platform {

class ListViewRows {
 public:
  int InsertColumn(int index, const std::string& title, int width);
  int InsertRow(int index, const std::string& text);
  bool SetText(int row, int column, const std::string& text);
  bool DeleteRow(int row);
  void DeleteAllRows();

  const std::vector<ListView::Column>& Columns() const { return m_columns; }
  const std::vector<ListView::Row>& Rows() const { return m_rows; }
  // Counts the changes of the columns (a native control rebuilds its columns
  // when this moved) and of anything at all.
  std::uint64_t ColumnRevision() const { return m_columnRevision; }
  std::uint64_t Revision() const { return m_revision; }

 private:
  std::vector<ListView::Column> m_columns;
  std::vector<ListView::Row> m_rows;
  std::uint64_t m_columnRevision = 0;
  std::uint64_t m_revision = 0;
};

}  // namespace orvane::platform
