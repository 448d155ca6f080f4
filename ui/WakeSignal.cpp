// WakeSignal: a pending flag under a mutex and the condition variable that
// tells its sleeper.
#include "ui/WakeSignal.h"

namespace orvane {

void WakeSignal::Notify() {
  {
    std::lock_guard lock(m_mutex);
    m_pending = true;
    ++m_notified;
  }
  m_wake.notify_all();
}

bool WakeSignal::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  m_wake.wait_for(lock, timeout, [this] { return m_pending; });
  const bool woken = m_pending;
  m_pending = false;
  return woken;
}

std::uint64_t WakeSignal::Notified() const {
  std::lock_guard lock(m_mutex);
  return m_notified;
}

}  // namespace orvane
