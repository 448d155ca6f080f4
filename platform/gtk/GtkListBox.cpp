#include "platform/gtk/GtkListBox.h"

#include <atomic>
#include <mutex>

#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

struct GtkListBox::Model {
  std::mutex mutex;  // guards the fields up to `visible`
  std::vector<std::string> lines;
  std::uint64_t clears = 0;          // Clear calls so far
  std::uint64_t scrollRequests = 0;  // ScrollToLast calls so far
  Rect rect;
  bool visible = false;
  std::atomic<bool> syncQueued{false};
  // GTK thread only.
  GtkWidget* container = nullptr;
  GtkWidget* scroller = nullptr;
  GtkWidget* tree = nullptr;
  GtkListStore* store = nullptr;  // held by the tree view
  std::uint64_t shownClears = 0;
  std::uint64_t shownScrolls = 0;
  std::size_t shownLines = 0;
};

namespace {

using Model = GtkListBox::Model;

// Brings the widget in line with the model: only the lines added since the
// last catch-up are copied (GTK thread).
void Apply(const std::shared_ptr<Model>& m) {
  if (!m->scroller) return;
  std::unique_lock<std::mutex> lock(m->mutex);
  const Rect rect = m->rect;
  const bool visible = m->visible;
  const bool cleared = m->clears != m->shownClears;
  const std::size_t from = cleared ? 0 : std::min(m->shownLines, m->lines.size());
  std::vector<std::string> added(m->lines.begin() + static_cast<std::ptrdiff_t>(from), m->lines.end());
  const std::size_t total = m->lines.size();
  const std::uint64_t clears = m->clears;
  const std::uint64_t scrolls = m->scrollRequests;
  lock.unlock();
  if (cleared) gtk_list_store_clear(m->store);
  for (const std::string& line : added) {
    GtkTreeIter iter;
    gtk_list_store_append(m->store, &iter);
    gtk_list_store_set(m->store, &iter, 0, line.c_str(), -1);
  }
  m->shownClears = clears;
  m->shownLines = total;
  if (scrolls != m->shownScrolls && total > 0) {
    GtkTreePath* last = gtk_tree_path_new_from_indices(static_cast<gint>(total - 1), -1);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(m->tree), last, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(last);
  }
  m->shownScrolls = scrolls;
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

GtkListBox::GtkListBox(const Rect& rect) : m_model(std::make_shared<Model>()) { m_model->rect = rect; }

GtkListBox::~GtkListBox() {
  auto m = m_model;
  gtk_thread::Run([m] {
    if (!m->scroller) return;
    g_signal_handlers_disconnect_by_data(m->scroller, m.get());
    gtk_widget_destroy(m->scroller);
    OnDestroyed(nullptr, m.get());
  });
}

void GtkListBox::Attach(GtkWidget* container) {
  Model& m = *m_model;
  if (m.scroller) return;
  m.container = container;
  m.scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m.scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(m.scroller), GTK_SHADOW_IN);
  m.store = gtk_list_store_new(1, G_TYPE_STRING);
  m.tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m.store));
  g_object_unref(m.store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m.tree), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(m.tree), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                              nullptr);
  gtk_container_add(GTK_CONTAINER(m.scroller), m.tree);
  gtk_widget_show(m.tree);
  gtk_fixed_put(GTK_FIXED(container), m.scroller, m.rect.left, m.rect.top);
  g_signal_connect(m.scroller, "destroy", G_CALLBACK(OnDestroyed), &m);
  Apply(m_model);
}

int GtkListBox::AddLine(const std::string& text) {
  int index;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->lines.push_back(text);
    index = static_cast<int>(m_model->lines.size()) - 1;
  }
  Update(m_model);
  return index;
}

void GtkListBox::Clear() {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->lines.clear();
    m_model->clears++;
  }
  Update(m_model);
}

int GtkListBox::LineCount() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return static_cast<int>(m_model->lines.size());
}

std::vector<std::string> GtkListBox::Lines() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->lines;
}

void GtkListBox::ScrollToLast() {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->scrollRequests++;
  }
  Update(m_model);
}

void GtkListBox::SetVisible(bool visible) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->visible = visible;
  }
  Update(m_model);
}

bool GtkListBox::IsVisible() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->visible;
}

void GtkListBox::SetBounds(const Rect& rect) {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->rect = rect;
  }
  Update(m_model);
}

Rect GtkListBox::Bounds() const {
  std::lock_guard<std::mutex> lock(m_model->mutex);
  return m_model->rect;
}

}  // namespace orvane::platform
