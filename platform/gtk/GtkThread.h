#pragma once
// The GTK thread: every GTK call of the window layer runs there. Work from
// other threads reaches it through idle sources of the default main context.
#include <glib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::platform::gtk_thread {

// Makes the calling thread the GTK thread (the window system's start).
void SetCurrent();
bool IsCurrent();

// Runs `work` on the GTK thread: at once when called there, else queued.
// `priority` orders it against GTK's own sources (G_PRIORITY_HIGH for sent
// messages, G_PRIORITY_DEFAULT for posted ones).
void Run(std::function<void()> work, int priority = G_PRIORITY_DEFAULT);
// Always queues `work`, even on the GTK thread (for work that must not run
// inside the current handler).
void Post(std::function<void()> work, int priority = G_PRIORITY_DEFAULT);

// Runs `work` on the GTK thread and waits for its result.
template <typename T>
T Call(const std::function<T()>& work) {
  if (IsCurrent()) return work();
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  T result{};
  Post([&] {
    T value = work();
    std::lock_guard<std::mutex> lock(mutex);
    result = std::move(value);
    finished = true;
    done.notify_all();
  }, G_PRIORITY_HIGH);
  std::unique_lock<std::mutex> lock(mutex);
  done.wait(lock, [&] { return finished; });
  return result;
}

}  // namespace orvane::platform::gtk_thread
