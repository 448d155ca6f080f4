/*
 * Holds a list view's columns and rows as plain vectors, each row keeping one text per column: a
 * column insert widens every row, and a row needs at least one column. Every change bumps the
 * revision; column inserts also bump the column revision.
 */
#include "platform/ListViewRows.h"

#include <algorithm>

namespace orvane::platform {

namespace {

// `index` as an insert position in a list of `size`: negative or past the end appends.
std::size_t InsertPosition(int index, std::size_t size) {
  // Clamps instead of failing: with 3 entries, index 7 or -1 gives 3 (append), index 1 gives 1.
  return index < 0 ? size : std::min(static_cast<std::size_t>(index), size);
}

}  // namespace

int ListViewRows::InsertColumn(int index, const std::string& title, int width) {
  const std::size_t at = InsertPosition(index, m_columns.size());
  m_columns.insert(m_columns.begin() + static_cast<std::ptrdiff_t>(at), ListView::Column{title, width});
  // Without this, rows would be shorter than the column list and SetText could index past a row's
  // end.
  for (ListView::Row& row : m_rows) row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), std::string());
  ++m_columnRevision;
  ++m_revision;
  return static_cast<int>(at);
}

int ListViewRows::InsertRow(int index, const std::string& text) {
  // The new row's text goes into column 0, which must exist.
  if (m_columns.empty()) return -1;
  const std::size_t at = InsertPosition(index, m_rows.size());
  ListView::Row row(m_columns.size());
  row[0] = text;
  m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  ++m_revision;
  return static_cast<int>(at);
}

bool ListViewRows::SetText(int row, int column, const std::string& text) {
  // Both indexes are checked against the current sizes; since every row is as long as the column
  // list, the column check covers the row's own length.
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= m_rows.size() ||
      static_cast<std::size_t>(column) >= m_columns.size()) {
    return false;
  }
  m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
  ++m_revision;
  return true;
}

bool ListViewRows::DeleteRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) return false;
  m_rows.erase(m_rows.begin() + row);
  ++m_revision;
  return true;
}

void ListViewRows::DeleteAllRows() {
  m_rows.clear();
  ++m_revision;
}

}  // namespace orvane::platform
