/*
 * Places a tree view in a scrolled window on a GtkFixed and keeps its place, size and visibility
 * in line with a model changed from any thread. Setters store under `mutex` and call QueueSync,
 * which posts at most one pending Sync to the GTK thread.
 */
#include "platform/gtk/GtkScrolledTree.h"

#include "platform/gtk/GtkThread.h"

namespace orvane::platform {

void GtkScrolledTree::Attach(GtkWidget* container, GtkWidget* tree, GtkPolicyType vertical) {
  if (m_scroller) return;
  m_container = container;
  m_tree = tree;
  m_scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_scroller), GTK_POLICY_AUTOMATIC, vertical);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(m_scroller), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(m_scroller), m_tree);
  gtk_widget_show(m_tree);
  const Rect rect = Bounds();
  gtk_fixed_put(GTK_FIXED(container), m_scroller, rect.left, rect.top);
  g_signal_connect(m_scroller, "destroy", G_CALLBACK(OnDestroyed), this);
  Sync();
}

void GtkScrolledTree::Detach() {
  if (!m_scroller) return;
  // Disconnecting first keeps the destroy signal from also calling OnDestroyed, so the pointers
  // are cleared and OnWidgetsGone runs once.
  g_signal_handlers_disconnect_by_data(m_scroller, this);
  gtk_widget_destroy(m_scroller);
  OnDestroyed(nullptr, this);
}

void GtkScrolledTree::OnDestroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkScrolledTree*>(data);
  self->m_scroller = self->m_tree = self->m_container = nullptr;
  self->OnWidgetsGone();
}

void GtkScrolledTree::QueueSync() {
  // exchange returns the previous flag: when a catch-up is already pending it will see this change
  // too.
  if (m_syncQueued.exchange(true)) return;
  gtk_thread::Post([self = shared_from_this()] {
    // Clearing before Sync means a change made while Sync runs queues another catch-up.
    self->m_syncQueued = false;
    self->Sync();
  });
}

void GtkScrolledTree::Sync() {
  if (!m_scroller) return;
  Rect rect;
  bool visible;
  {
    std::lock_guard<std::mutex> lock(mutex);
    rect = m_rect;
    visible = m_visible;
  }
  // Called after unlocking, since SyncContents takes `mutex` itself and std::mutex is not
  // recursive.
  SyncContents();
  gtk_fixed_move(GTK_FIXED(m_container), m_scroller, rect.left, rect.top);
  gtk_widget_set_size_request(m_scroller, rect.Width(), rect.Height());
  gtk_widget_set_visible(m_scroller, visible);
}

void GtkScrolledTree::SetVisible(bool visible) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    m_visible = visible;
  }
  QueueSync();
}

bool GtkScrolledTree::IsVisible() const {
  std::lock_guard<std::mutex> lock(mutex);
  return m_visible;
}

void GtkScrolledTree::SetBounds(const Rect& rect) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    m_rect = rect;
  }
  QueueSync();
}

Rect GtkScrolledTree::Bounds() const {
  std::lock_guard<std::mutex> lock(mutex);
  return m_rect;
}

}  // namespace orvane::platform
