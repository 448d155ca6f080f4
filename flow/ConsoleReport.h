#pragma once
// What a run without a visible window tells the person at the terminal about
// one setup run, on stderr: the countdown, the download (percentage, bytes,
// speed, mirrors in use), the install and uninstall progress, messages, and a
// summary with the exit status at the end. Both such runs use it: the silent
// console run and the setup window on the headless window system. Any thread.
#include <cstdio>
#include <string>

#include "flow/ConsoleProgress.h"
#include "flow/SetupState.h"

namespace orvane {

class ConsoleReport {
 public:
  ConsoleReport(std::FILE* out, const SetupState& state);

  // The countdown label's text for `seconds` left (30 down to 0).
  void Countdown(int seconds);
  // The progress of the phase running now (download, install or uninstall).
  void Progress();
  // A line of its own: a message, a view that ends a phase.
  void Line(const std::string& text);
  // How the run ended, and its exit status.
  void Summary(int status);

 private:
  std::string DownloadText() const;
  // The line that says why the download failed.
  std::string DownloadFailure() const;

  const SetupState& state_;
  ConsoleProgress progress_;
};

}  // namespace orvane
