#include "platform/gtk/GtkListView.h"

#include <atomic>
#include <limits>
#include <mutex>

#include "platform/ListViewRows.h"
#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

struct GtkListView::Model {
  std::mutex mutex;  // guards rows, rect and visible
  ListViewRows rows;
  Rect rect;
  bool visible = false;
  std::atomic<bool> syncQueued{false};
  // GTK thread only.
  GtkWidget* container = nullptr;
  GtkWidget* scroller = nullptr;
  GtkWidget* tree = nullptr;
  GtkListStore* store = nullptr;  // held by the tree view
  std::uint64_t shownColumns = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t shownRevision = std::numeric_limits<std::uint64_t>::max();
};

namespace {

using Model = GtkListView::Model;

// A new store with one text column per list column, and tree columns over it:
// fixed widths, left-aligned, texts that do not fit end in "..." (GTK thread).
void RebuildColumns(Model& m, const std::vector<ListView::Column>& columns) {
  GtkTreeView* tree = GTK_TREE_VIEW(m.tree);
  while (GtkTreeViewColumn* column = gtk_tree_view_get_column(tree, 0)) gtk_tree_view_remove_column(tree, column);
  std::vector<GType> types(std::max<std::size_t>(columns.size(), 1), G_TYPE_STRING);
  m.store = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
  gtk_tree_view_set_model(tree, GTK_TREE_MODEL(m.store));
  g_object_unref(m.store);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    g_object_set(renderer, "ellipsize", PANGO_ELLIPSIZE_END, "xalign", 0.0, nullptr);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(columns[i].title.c_str(), renderer, "text",
                                                                         static_cast<gint>(i), nullptr);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, std::max(columns[i].width, 1));
    gtk_tree_view_column_set_resizable(column, TRUE);
    gtk_tree_view_column_set_clickable(column, TRUE);  // drawn as header buttons, as a report list has them
    gtk_tree_view_append_column(tree, column);
  }
}

void FillRows(Model& m, const std::vector<ListView::Row>& rows) {
  gtk_list_store_clear(m.store);
  for (const ListView::Row& row : rows) {
    GtkTreeIter iter;
    gtk_list_store_append(m.store, &iter);
    for (std::size_t c = 0; c < row.size(); ++c) {
      gtk_list_store_set(m.store, &iter, static_cast<gint>(c), row[c].c_str(), -1);
    }
  }
}

// Brings the widgets in line with the model (GTK thread).
void Apply(const std::shared_ptr<Model>& m) {
  if (!m->scroller) return;
  std::unique_lock<std::mutex> lock(m->mutex);
  const Rect rect = m->rect;
  const bool visible = m->visible;
  const std::uint64_t columnRevision = m->rows.ColumnRevision();
  const std::uint64_t revision = m->rows.Revision();
  std::vector<ListView::Column> columns;
  std::vector<ListView::Row> rows;
  if (revision != m->shownRevision) {
    columns = m->rows.Columns();
    rows = m->rows.Rows();
  }
  lock.unlock();
  if (columnRevision != m->shownColumns) {
    RebuildColumns(*m, columns);
    m->shownColumns = columnRevision;
  }
  if (revision != m->shownRevision) {
    FillRows(*m, rows);
    m->shownRevision = revision;
  }
  gtk_fixed_move(GTK_FIXED(m->container), m->scroller, rect.left, rect.top);
  gtk_widget_set_size_request(m->scroller, rect.Width(), rect.Height());
  gtk_widget_set_visible(m->scroller, visible);
}

// Queues one catch-up for all changes made until it runs.
void Update(const std::shared_ptr<Model>& m) {
  if (m->syncQueued.exchange(true)) return;
  gtk_thread::Post([m] {
    m->syncQueued = false;
    Apply(m);
  });
}

void OnDestroyed(GtkWidget*, gpointer data) {
  auto* m = static_cast<Model*>(data);
  m->scroller = m->tree = m->container = nullptr;
  m->store = nullptr;
}

}  // namespace

GtkListView::GtkListView(const Rect& rect) : m_model(std::make_shared<Model>()) { m_model->rect = rect; }

GtkListView::~GtkListView() {
  auto m = m_model;
  gtk_thread::Run([m] {
    if (!m->scroller) return;
    g_signal_handlers_disconnect_by_data(m->scroller, m.get());
    gtk_widget_destroy(m->scroller);
    OnDestroyed(nullptr, m.get());
  });
}

void GtkListView::Attach(GtkWidget* container) {
  Model& m = *m_model;
  if (m.scroller) return;
  m.container = container;
  m.scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m.scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(m.scroller), GTK_SHADOW_IN);
  m.tree = gtk_tree_view_new();
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m.tree), TRUE);
  gtk_container_add(GTK_CONTAINER(m.scroller), m.tree);
  gtk_widget_show(m.tree);
  gtk_fixed_put(GTK_FIXED(container), m.scroller, m.rect.left, m.rect.top);
  g_signal_connect(m.scroller, "destroy", G_CALLBACK(OnDestroyed), &m);
  Apply(m_model);
}

int GtkListView::InsertColumn(int index, const std::string& title, int width) {
  int at;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    at = m_model->rows.InsertColumn(index, title, width);
  }
  Update(m_model);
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
  if (at >= 0) Update(m_model);
  return at;
}

bool GtkListView::SetText(int row, int column, const std::string& text) {
  bool set;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    set = m_model->rows.SetText(row, column, text);
  }
  if (set) Update(m_model);
  return set;
}

bool GtkListView::DeleteRow(int row) {
  bool deleted;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    deleted = m_model->rows.DeleteRow(row);
  }
  if (deleted) Update(m_model);
  return deleted;
}

void GtkListView::DeleteAllRows() {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->rows.DeleteAllRows();
  }
  Update(m_model);
}

int GtkListView::RowCount() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return static_cast<int>(m_model->rows.Rows().size());
}

std::vector<ListView::Row> GtkListView::Rows() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->rows.Rows();
}

void GtkListView::SetVisible(bool visible) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->visible = visible;
  }
  Update(m_model);
}

bool GtkListView::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->visible;
}

void GtkListView::SetBounds(const Rect& rect) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->rect = rect;
  }
  Update(m_model);
}

Rect GtkListView::Bounds() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->rect;
}

}  // namespace orvane::platform
