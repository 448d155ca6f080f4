#pragma once
// The setup controller's shared fields: what the window thread, the install
// and uninstall workers, the downloader's and extractor's threads and the
// paint thread read and write during one run. Flags and numbers are atomics;
// the texts and the package header sit behind one mutex and are handed out
// as copies. One object per run, owned by the controller (SetupFlow).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "install/PackageHeader.h"
#include "report/InstallReporter.h"

namespace orvane {

// The install state (`eInstall`).
enum InstallStage : int {
  kStageReady = 0,
  kStageWorking = 1,
  kStageDone = 2,
  kStageDownloadFailed = 3,
  kStageInstallFailed = 4,  // the package did not install; the main button tries again
};

// The status views of the install page (UpdateCtrlStatus).
enum StatusView : int {
  kViewInitial = 0,
  kViewWorking = 1,
  kViewDone = 2,
  kViewRetry = 3,
  kViewInstallFailed = 4,  // the install failed: its text, "Try Again" and the close button
};

// The displays of the uninstall page.
enum UninstallDisplay : int {
  kUninstallConfirm = 0,
  kUninstallWorking = 1,
  kUninstallDone = 2,
  kUninstallFailed = 3,  // refused or incomplete: the page says so
};

// How the run's action ended; a run without a window turns it into its exit status.
enum class RunOutcome : int {
  None = 0,          // nothing ended yet (or the run was closed while working)
  Installed,
  ChecksFailed,
  DownloadFailed,
  InstallFailed,
  Uninstalled,
  UninstallFailed,
};

class SetupState {
 public:
  // ---- controller flow fields ----
  std::atomic<bool> closing{false};        // the closing sequence has begun
  std::atomic<int> installOk{1};           // 1 after a successful install notification, 0 after a failure
  std::atomic<int> eInstall{kStageReady};  // InstallStage
  std::atomic<int> animationMode{0};       // 0 still picture, 1 working, 3 final picture
  std::atomic<bool> downloadFinished{false};
  std::atomic<int> downloadPercent{0};
  std::atomic<int> installProgress{0};     // thousandths
  std::atomic<int> installPage{0};         // 1 install page, 0 uninstall page
  std::atomic<int> x64mode{0};
  std::atomic<std::uint32_t> cfgFlags{0xFFFFFFFFu};  // bit 0 desktop shortcut, bit 1 programme
  std::atomic<bool> installStarted{false};
  std::atomic<bool> downloadOk{false};
  std::atomic<bool> extractOk{false};
  std::atomic<bool> cdnUsed{false};
  std::atomic<bool> finishPageShown{false};
  std::atomic<int> downloadResultCode{0};

  // ---- values of the whole run ----
  std::atomic<int> countdownSeconds{30};
  std::atomic<bool> autoStarted{false};
  std::atomic<bool> launchClicked{false};
  std::atomic<bool> pathChanged{false};
  std::atomic<bool> desktopChoice{true};
  std::atomic<bool> joinChoice{true};
  std::atomic<bool> downloadEnded{false};
  std::atomic<bool> packagePresent{false};
  std::atomic<std::uint32_t> downloadStartTick{0};
  std::atomic<int> downloadSeconds{0};

  // ---- what the window's controls hold that the workers read ----
  std::atomic<bool> desktopBoxChecked{true};  // desktop-shortcut check box
  std::atomic<bool> joinBoxChecked{true};     // user-experience programme check box
  std::atomic<bool> keepConfigChecked{true};  // uninstall page: keep my personal configurations

  // ---- progress details for the views ----
  std::atomic<std::uint32_t> downloadedBytes{0};
  std::atomic<std::uint32_t> totalBytes{0};
  std::atomic<int> mirrorsInUse{0};
  std::atomic<int> uninstallProgress{0};  // 0..100
  std::atomic<int> outcome{static_cast<int>(RunOutcome::None)};

  // Nobody watches the run (the headless window): it takes the button it is
  // offered and ends when its action ends, as a silent run does.
  std::atomic<bool> unattended{false};
  // Whether the end of the action (finish, retry view, failed check, end of
  // the uninstall) closes the run: silent and unattended runs.
  bool EndsByItself() const;

  RunOutcome Outcome() const { return static_cast<RunOutcome>(outcome.load()); }
  void SetOutcome(RunOutcome value) { outcome.store(static_cast<int>(value)); }

  // ---- texts and the header (copies under the mutex) ----
  std::string VersionText() const;
  void SetVersionText(const std::string& text);
  std::string PackagePath() const;
  void SetPackagePath(const std::string& path);
  std::string InstallPath() const;
  void SetInstallPath(const std::string& path);
  std::string DownloadResultName() const;
  void SetDownloadResultName(const std::string& name);
  std::string InstallId() const;
  void SetInstallId(const std::string& id);
  std::string Option() const;
  std::string Source() const;
  void SetOptionAndSource(const std::string& option, const std::string& source);
  PackageHeader Header() const;
  void SetHeader(const PackageHeader& header);
  // What the person is told when the action is refused (an install check's text), "" otherwise.
  std::string FailureText() const;
  void SetFailureText(const std::string& text);

  // The statistics reporter: set once at initialisation, before any worker
  // starts, and kept until the state goes; null when none could be made.
  InstallReporter* Reporter() const { return reporter_.get(); }
  void SetReporter(std::unique_ptr<InstallReporter> reporter) { reporter_ = std::move(reporter); }

 private:
  mutable std::mutex mutex_;  // guards the texts and the header below
  std::string versionText_;
  std::string packagePath_;
  std::string installPath_;
  std::string downloadResultName_;
  std::string installId_;
  std::string option_;
  std::string source_;
  std::string failureText_;
  PackageHeader header_;
  std::unique_ptr<InstallReporter> reporter_;
};

}  // namespace orvane
