#pragma once
// What the setup flow asks of whatever shows it: the skinned window's
// controller, or the console of a run without a window. The flow and its
// workers call these; the implementation decides how to show them. Each call
// says on which thread it comes.
#include <string>

namespace orvane {

class SetupView {
 public:
  virtual ~SetupView() = default;

  // Switches the install page's status view (StatusView). Window or worker thread.
  virtual void UpdateCtrlStatus(int view) = 0;
  // A progress field of the state changed (download bytes and percent, install
  // thousandths, uninstall percent). Downloader, extractor or worker threads;
  // must return quickly and never block on the window thread.
  virtual void OnProgress() = 0;
  // The uninstall page's display (UninstallDisplay). Window or worker thread.
  virtual void UpdateUninstallStatus(int display) = 0;
  // A system message box owned by the window with one OK button; returns when
  // it is answered. Worker or extractor thread.
  virtual void ShowSystemMessage(const std::string& caption, const std::string& text) = 0;
  // The skinned message box of the install checks; returns when answered. Window thread.
  virtual void ShowSkinMessage(const std::string& title, const std::string& text, const std::string& button) = 0;
  // The install checks passed and an attempt is about to start: the window
  // closes its options panel, hides the "Custom" toggle and the version label,
  // and brings its check boxes' states into the state (desktopBoxChecked,
  // joinBoxChecked). Window thread.
  virtual void OnInstallAccepted() {}
  // Asks the window to close (as WM_CLOSE posted to it): the closing sequence
  // then runs on the window thread. Any thread; returns at once.
  virtual void RequestClose() = 0;
  // True when the run ends by printing how it ended (a console): the workers'
  // failure boxes then go to the log only, so each failure is printed once.
  virtual bool PrintsOutcome() const { return false; }
};

}  // namespace orvane
