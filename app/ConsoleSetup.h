#pragma once
// The silent run without any window (--silent without a display, or with
// --headless): the setup flow shown on stderr. The action starts at once, and
// every end closes the run: the finish, a failed check, the retry view, the
// end of the uninstall, SIGINT or SIGTERM (the download is stopped and the
// cancel reported). Runs that are not silent use the setup window, on the
// headless window system where no display is wanted. Run() is called on the
// main thread, which plays the window thread.
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "flow/ConsoleReport.h"
#include "flow/SetupFlow.h"
#include "flow/SetupView.h"

namespace orvane {

class ConsoleSetup : public SetupView {
 public:
  explicit ConsoleSetup(std::FILE* out = stderr, InstallCheckSystem system = InstallCheckSystem::Real());
  ~ConsoleSetup() override;

  // Runs the action chosen by the start-up settings to its end and closes;
  // returns the exit status. `threadsLeft` is set when a worker still ran
  // after the closing wait (the caller must then end the process at once).
  int Run(bool& threadsLeft);
  // Closes the run as the window's close would, with the exit status of `signal`. Any thread.
  void CloseForSignal(int signal);

  SetupFlow& Flow() { return *flow_; }

  // SetupView
  void UpdateCtrlStatus(int view) override;
  void OnProgress() override;
  void UpdateUninstallStatus(int display) override;
  void ShowSystemMessage(const std::string& caption, const std::string& text) override;
  void ShowSkinMessage(const std::string& title, const std::string& text, const std::string& button) override;
  void RequestClose() override;
  bool PrintsOutcome() const override { return true; }

 private:
  // Waits until the run is asked to close or its action has ended.
  void WaitForEnd();
  bool ActionEnded();

  std::mutex mutex_;  // with changed_: close requests
  std::condition_variable changed_;
  bool closeRequested_ = false;
  int signal_ = 0;
  std::unique_ptr<SetupFlow> flow_;  // its workers call back into this view
  std::unique_ptr<ConsoleReport> report_;
};

}  // namespace orvane
