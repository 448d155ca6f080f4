#pragma once
// SIGINT and SIGTERM for a run without a window: the handlers only write the
// signal's number into a pipe; a thread of this object reads it and hands it
// to the owner's function, outside the handler. One object per process.
#include <csignal>
#include <functional>
#include <thread>

namespace orvane {

class SignalWatch {
 public:
  // `onSignal` runs on the watch thread with SIGINT or SIGTERM.
  explicit SignalWatch(std::function<void(int signal)> onSignal);
  // Restores the previous handlers and ends the watch thread.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  void Watch();

  std::function<void(int)> onSignal_;
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  std::thread thread_;
};

}  // namespace orvane
