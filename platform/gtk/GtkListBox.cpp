/*
 * Keeps a list box's lines and two request counters under the shared mutex on any thread, and
 * queues a catch-up through GtkScrolledTree on each change. On the GTK thread SyncContents
 * compares them with what it last showed: it empties the store after a Clear, appends only the
 * newer lines, and scrolls once for any number of pending ScrollToLast calls.
 */
#include "platform/gtk/GtkListBox.h"

#include <algorithm>

#include "platform/gtk/GtkScrolledTree.h"
#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

struct GtkListBox::Model : GtkScrolledTree {
  using GtkScrolledTree::GtkScrolledTree;

  // Guarded by `mutex`.
  std::vector<std::string> lines;
  // Compared with shownClears: any difference, however many Clear calls it spans, means the store
  // is emptied before lines are appended.
  std::uint64_t clears = 0;          // Clear calls so far
  std::uint64_t scrollRequests = 0;  // ScrollToLast calls so far
  // GTK thread only.
  GtkListStore* store = nullptr;  // held by the tree view
  std::uint64_t shownClears = 0;
  std::uint64_t shownScrolls = 0;
  std::size_t shownLines = 0;

 protected:
  // Only the lines added since the last catch-up are copied.
  void SyncContents() override {
    std::unique_lock<std::mutex> lock(mutex);
    const bool cleared = clears != shownClears;
    const std::size_t from = cleared ? 0 : std::min(shownLines, lines.size());
    std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    const std::size_t total = lines.size();
    const std::uint64_t clearCount = clears;
    const std::uint64_t scrolls = scrollRequests;
    // GTK calls are made after unlocking, so other threads can keep adding lines meanwhile; the
    // copies fix what this pass shows.
    lock.unlock();
    if (cleared) gtk_list_store_clear(store);
    for (const std::string& line : added) {
      GtkTreeIter iter;
      gtk_list_store_append(store, &iter);
      gtk_list_store_set(store, &iter, 0, line.c_str(), -1);
    }
    shownClears = clearCount;
    shownLines = total;
    // The total check avoids asking for row -1; shownScrolls is still updated, so a request made
    // while the list was empty is dropped.
    if (scrolls != shownScrolls && total > 0) {
      GtkTreePath* last = gtk_tree_path_new_from_indices(static_cast<gint>(total - 1), -1);
      gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(Tree()), last, nullptr, FALSE, 0, 0);
      gtk_tree_path_free(last);
    }
    shownScrolls = scrolls;
  }

  void OnWidgetsGone() override { store = nullptr; }
};

GtkListBox::GtkListBox(const Rect& rect) : m_model(std::make_shared<Model>(rect)) {}

GtkListBox::~GtkListBox() {
  // The lambda's copy of the shared pointer keeps the model alive until Detach has run on the GTK
  // thread.
  gtk_thread::Run([m = m_model] { m->Detach(); });
}

void GtkListBox::Attach(GtkWidget* container) {
  Model& m = *m_model;
  if (m.IsAttached()) return;
  m.store = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m.store));
  // The tree view holds its own reference, so the store lives as long as the tree and `store` is
  // only a borrowed pointer.
  g_object_unref(m.store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(tree), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                              nullptr);
  m.Attach(container, tree, GTK_POLICY_ALWAYS);
}

int GtkListBox::AddLine(const std::string& text) {
  int index;
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->lines.push_back(text);
    index = static_cast<int>(m_model->lines.size()) - 1;
  }
  m_model->QueueSync();
  return index;
}

void GtkListBox::Clear() {
  {
    std::lock_guard<std::mutex> lock(m_model->mutex);
    m_model->lines.clear();
    m_model->clears++;
  }
  m_model->QueueSync();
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
  m_model->QueueSync();
}

void GtkListBox::SetVisible(bool visible) { m_model->SetVisible(visible); }
bool GtkListBox::IsVisible() const { return m_model->IsVisible(); }
void GtkListBox::SetBounds(const Rect& rect) { m_model->SetBounds(rect); }
Rect GtkListBox::Bounds() const { return m_model->Bounds(); }

}  // namespace orvane::platform
