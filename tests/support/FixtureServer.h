#pragma once
// Runs one of the Python fixture servers of tests/fixtures as a child process.
// The fixture prints "LISTENING <host> <port>" once it accepts connections;
// Start() waits for that line. The destructor stops the process by its id.
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace orvane::test {

class FixtureServer {
 public:
  // `script` is a file name below tests/fixtures; `args` are passed after it.
  FixtureServer(const std::string& script, std::vector<std::string> args);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // Starts the process and waits up to `timeoutMs` for it to listen. Returns false on failure.
  bool Start(int timeoutMs = 10000);
  // Asks the process to end and waits up to `graceMs` before ending it at once.
  void Stop(int graceMs = 1000);
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  // "http://host:port"
  std::string BaseUrl() const;

 private:
  std::string script_;
  std::vector<std::string> args_;
  platform::ChildProcess process_;
  bool running_ = false;
  std::string host_;
  int port_ = 0;
};

}  // namespace orvane::test
