#pragma once
// What the GTK list controls share: a GtkTreeView inside a scrolled window
// placed on a dialog's GtkFixed over the frames. Place and visibility are kept
// here for any thread under `mutex`, which also guards the contents a derived
// model keeps; the widgets follow on the GTK thread, one catch-up queued for
// all the changes made until it runs.
#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/Geometry.h"

namespace orvane::platform {

class GtkScrolledTree : public std::enable_shared_from_this<GtkScrolledTree> {
 public:
  explicit GtkScrolledTree(const Rect& rect) : m_rect(rect) {}
  virtual ~GtkScrolledTree() = default;
  GtkScrolledTree(const GtkScrolledTree&) = delete;
  GtkScrolledTree& operator=(const GtkScrolledTree&) = delete;

  // Puts `tree` in a new scrolled window inside `container` and shows the
  // contents (GTK thread). `vertical` is the vertical scroll bar policy.
  void Attach(GtkWidget* container, GtkWidget* tree, GtkPolicyType vertical);
  bool IsAttached() const { return m_scroller != nullptr; }
  // Destroys the widgets (GTK thread).
  void Detach();
  // Queues one catch-up of the widgets (any thread).
  void QueueSync();

  void SetVisible(bool visible);
  bool IsVisible() const;
  void SetBounds(const Rect& rect);
  Rect Bounds() const;

  mutable std::mutex mutex;

 protected:
  // Brings the tree's contents in line with the model; called on the GTK
  // thread without `mutex` held.
  virtual void SyncContents() = 0;
  // Forgets the derived model's widget state when the widgets go (GTK thread).
  virtual void OnWidgetsGone() {}

  GtkWidget* Tree() const { return m_tree; }

 private:
  void Sync();
  static void OnDestroyed(GtkWidget*, gpointer data);

  Rect m_rect;            // mutex
  bool m_visible = false;  // mutex
  std::atomic<bool> m_syncQueued{false};
  // GTK thread only.
  GtkWidget* m_container = nullptr;
  GtkWidget* m_scroller = nullptr;
  GtkWidget* m_tree = nullptr;
};

}  // namespace orvane::platform
