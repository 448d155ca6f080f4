/*
 * Starts a fixture script as a child under python3, reads its output until the first newline and
 * takes host and port from a "LISTENING" line; Stop terminates the child, waits for a grace
 * period, then kills and reaps it.
 */
#include "tests/support/FixtureServer.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/TempHome.h"

namespace orvane::test {

FixtureServer::FixtureServer(const std::string& script, std::vector<std::string> args)
    : script_(script), args_(std::move(args)) {}

FixtureServer::~FixtureServer() { Stop(); }

bool FixtureServer::Start(int timeoutMs) {
  // Python's -u turns off output buffering, so the LISTENING line arrives as soon as it is
  // printed.
  std::vector<std::string> argv = {"/usr/bin/python3", "-u", FixturePath(script_)};
  argv.insert(argv.end(), args_.begin(), args_.end());
  platform::ChildOptions options;
  options.captureOutput = true;
  options.keepErrorOutput = true;
  if (!process_.Start(argv, options)) return false;
  running_ = true;
  std::string line;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Output is read in 100 ms slices until a newline arrives, the output ends or the deadline
  // passes.
  while (line.find('\n') == std::string::npos && !ended && std::chrono::steady_clock::now() < deadline) {
    line += process_.ReadOutputFor(100, ended);
  }
  process_.CloseOutput();
  char host[128] = {};
  // %127s keeps the host within the 128-byte buffer; any other line counts as failure and stops
  // the child.
  if (std::sscanf(line.c_str(), "LISTENING %127s %d", host, &port_) != 2) {
    Stop();
    return false;
  }
  host_ = host;
  return true;
}

void FixtureServer::Stop(int graceMs) {
  if (!running_) return;
  running_ = false;
  process_.Terminate();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (!process_.Poll() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Kill runs even after a clean exit within the grace period; Wait then reaps the child.
  process_.Kill();
  process_.Wait();
}

std::string FixtureServer::BaseUrl() const { return "http://" + host_ + ":" + std::to_string(port_); }

}  // namespace orvane::test
