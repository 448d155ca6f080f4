#pragma once
// A wake-up that one thread sleeps on and any other thread gives: the setup
// window's paint thread sleeps on one while nothing on the page changes, the
// animation thread on another while it has nothing to compose or nowhere to
// put a frame. Wake-ups given while nobody waits are kept (one pending flag),
// so none is lost between a sleeper's last look and its wait.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvane {

class WakeSignal {
 public:
  // Marks a wake-up pending and wakes the sleeper (any thread).
  void Notify();
  // Sleeps until a wake-up is pending or `timeout` has passed; takes the
  // pending wake-up. Returns whether there was one (the sleeper's thread).
  bool WaitFor(std::chrono::milliseconds timeout);
  // Wake-ups given so far (tests).
  std::uint64_t Notified() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_pending = false;
  std::uint64_t m_notified = 0;
};

}  // namespace orvane
