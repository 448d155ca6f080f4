/*
 * Keeps a list view's columns and rows in a ListViewRows under the shared mutex, and queues a
 * catch-up through GtkScrolledTree after each change the rows object accepts. On the GTK thread
 * SyncContents compares the two revision numbers with those last shown: a new column revision
 * rebuilds the store and tree columns, and a new row revision refills every row.
 */
#include "platform/gtk/GtkListView.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/ListViewRows.h"
#include "platform/gtk/GtkScrolledTree.h"
#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

struct GtkListView::Model : GtkScrolledTree {
  using GtkScrolledTree::GtkScrolledTree;

  ListViewRows rows;  // guarded by `mutex`
  // GTK thread only.
  GtkListStore* store = nullptr;  // held by the tree view
  // Both start at the largest value rather than zero, so a first revision of zero still counts as
  // not yet shown.
  std::uint64_t shownColumns = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t shownRevision = std::numeric_limits<std::uint64_t>::max();

 protected:
  void SyncContents() override {
    std::unique_lock<std::mutex> lock(mutex);
    const std::uint64_t columnRevision = rows.ColumnRevision();
    const std::uint64_t revision = rows.Revision();
    std::vector<ListView::Column> columns;
    std::vector<ListView::Row> rowTexts;
    // Columns and rows are copied under the lock only when the row revision changed; the GTK calls
    // below run after it is released.
    if (revision != shownRevision) {
      columns = rows.Columns();
      rowTexts = rows.Rows();
    }
    lock.unlock();
    if (columnRevision != shownColumns) {
      RebuildColumns(columns);
      shownColumns = columnRevision;
    }
    if (revision != shownRevision) {
      FillRows(rowTexts);
      shownRevision = revision;
    }
  }

  void OnWidgetsGone() override { store = nullptr; }

 private:
  // A new store with one text column per list column, and tree columns over it:
  // fixed widths, left-aligned, texts that do not fit end in "...".
  void RebuildColumns(const std::vector<ListView::Column>& columns) {
    GtkTreeView* tree = GTK_TREE_VIEW(Tree());
    while (GtkTreeViewColumn* column = gtk_tree_view_get_column(tree, 0)) gtk_tree_view_remove_column(tree, column);
    // At least one string column is made, so with no list columns yet the store still has a
    // column; store columns match list columns by index.
    std::vector<GType> types(std::max<std::size_t>(columns.size(), 1), G_TYPE_STRING);
    store = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
    gtk_tree_view_set_model(tree, GTK_TREE_MODEL(store));
    // The tree view now holds the store, so `store` stays a borrowed pointer.
    g_object_unref(store);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
      g_object_set(renderer, "ellipsize", PANGO_ELLIPSIZE_END, "xalign", 0.0, nullptr);
      GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(columns[i].title.c_str(), renderer,
                                                                           "text", static_cast<gint>(i), nullptr);
      gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
      // Widths of zero or less become 1 pixel.
      gtk_tree_view_column_set_fixed_width(column, std::max(columns[i].width, 1));
      gtk_tree_view_column_set_resizable(column, TRUE);
      gtk_tree_view_column_set_clickable(column, TRUE);  // drawn as header buttons, as a report list has them
      gtk_tree_view_append_column(tree, column);
    }
  }

  void FillRows(const std::vector<ListView::Row>& rowTexts) {
    // Every row is rewritten from scratch; cells a row does not have stay empty in the store.
    gtk_list_store_clear(store);
    for (const ListView::Row& row : rowTexts) {
      GtkTreeIter iter;
      gtk_list_store_append(store, &iter);
      for (std::size_t c = 0; c < row.size(); ++c) {
        gtk_list_store_set(store, &iter, static_cast<gint>(c), row[c].c_str(), -1);
      }
    }
  }
};

GtkListView::GtkListView(const Rect& rect) : m_model(std::make_shared<Model>(rect)) {}

GtkListView::~GtkListView() {
  gtk_thread::Run([m = m_model] { m->Detach(); });
}

void GtkListView::Attach(GtkWidget* container) {
  if (m_model->IsAttached()) return;
  GtkWidget* tree = gtk_tree_view_new();
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), TRUE);
  m_model->Attach(container, tree, GTK_POLICY_AUTOMATIC);
}

int GtkListView::InsertColumn(int index, const std::string& title, int width) {
  int at;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    at = m_model->rows.InsertColumn(index, title, width);
  }
  m_model->QueueSync();
  return at;
}

std::vector<ListView::Column> GtkListView::Columns() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->rows.Columns();
}

int GtkListView::InsertRow(int index, const std::string& text) {
  int at;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    at = m_model->rows.InsertRow(index, text);
  }
  // A negative index means the rows object refused the insert, so nothing is queued; SetText and
  // DeleteRow likewise queue only on success.
  if (at >= 0) m_model->QueueSync();
  return at;
}

bool GtkListView::SetText(int row, int column, const std::string& text) {
  bool set;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    set = m_model->rows.SetText(row, column, text);
  }
  if (set) m_model->QueueSync();
  return set;
}

bool GtkListView::DeleteRow(int row) {
  bool deleted;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    deleted = m_model->rows.DeleteRow(row);
  }
  if (deleted) m_model->QueueSync();
  return deleted;
}

void GtkListView::DeleteAllRows() {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->rows.DeleteAllRows();
  }
  m_model->QueueSync();
}

int GtkListView::RowCount() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return static_cast<int>(m_model->rows.Rows().size());
}

std::vector<ListView::Row> GtkListView::Rows() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->rows.Rows();
}

void GtkListView::SetVisible(bool visible) { m_model->SetVisible(visible); }
bool GtkListView::IsVisible() const { return m_model->IsVisible(); }
void GtkListView::SetBounds(const Rect& rect) { m_model->SetBounds(rect); }
Rect GtkListView::Bounds() const { return m_model->Bounds(); }

}  // namespace orvane::platform
