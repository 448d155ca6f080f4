/*
 * Records which thread is the GTK thread and hands work to it as one-shot idle sources on the
 * default main context.
 */
#include "platform/gtk/GtkThread.h"

#include <atomic>

namespace orvane::platform::gtk_thread {

namespace {

std::atomic<std::thread::id> g_thread{};

gboolean RunWork(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Returning G_SOURCE_REMOVE runs each work once; GLib then calls DeleteWork to free the heap
  // copy.
  return G_SOURCE_REMOVE;
}

void DeleteWork(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void SetCurrent() { g_thread = std::this_thread::get_id(); }

bool IsCurrent() { return g_thread.load() == std::this_thread::get_id(); }

void Run(std::function<void()> work, int priority) {
  if (IsCurrent()) {
    work();
    return;
  }
  Post(std::move(work), priority);
}

void Post(std::function<void()> work, int priority) {
  g_idle_add_full(priority, RunWork, new std::function<void()>(std::move(work)), DeleteWork);
}

}  // namespace orvane::platform::gtk_thread
