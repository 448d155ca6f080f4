/*
 * Moves SIGINT and SIGTERM out of the signal handler: the handler writes the signal number as one
 * byte into a process-wide pipe, and each object's thread reads those bytes and calls the owner's
 * function. The destructor restores the earlier handlers and writes a 0 byte, which the reader
 * treats as its stop mark.
 */
#include "app/SignalWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvane {
namespace {

// The pipe stays open until the process ends: a handler may run at any time.
int g_pipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

SignalWatch::SignalWatch(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  // When the pipe cannot be made, no handler or thread is installed, and the destructor returns
  // early because the thread is not joinable.
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC) != 0) return;
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previousInt_);
  ::sigaction(SIGTERM, &action, &previousTerm_);
  thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  if (!thread_.joinable()) return;
  ::sigaction(SIGINT, &previousInt_, nullptr);
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
  const unsigned char stop = 0;
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &stop, 1);
  thread_.join();
}

void SignalWatch::Watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t got = ::read(g_pipe[0], &number, 1);
    if (got < 0 && errno == EINTR) continue;
    // A read error, end of file or the 0 stop byte ends the thread.
    if (got <= 0 || number == 0) return;
    onSignal_(number);
  }
}

}  // namespace orvane
