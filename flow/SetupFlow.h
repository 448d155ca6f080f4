#pragma once
// The setup controller's flow without its window: initialisation of the
// state, the reporter and the start report; the install button with its
// checks; the launch of the installed product; the start of the uninstall;
// the closing report. The skinned window's controller and the windowless
// console run both drive one SetupFlow and show it through a SetupView.
// Every public call but the constructor's is made on the window thread (the
// main thread of a run without a window).
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "flow/InstallChecks.h"
#include "flow/InstallWorker.h"
#include "flow/SetupState.h"
#include "flow/SetupView.h"
#include "flow/UninstallWorker.h"

namespace orvane {

inline constexpr int kTextCheckButton = 11;

// The installation folder a person typed (path box, --dir), as the absolute
// path to use and store: "~" and "~/..." lead to the home folder, "." and ".."
// steps and doubled or trailing slashes are resolved. Nothing for an empty or
// a relative path: a folder is only ever recorded as an absolute path.
std::optional<std::string> AbsoluteInstallFolder(const std::string& typed);

// What a press of the install button led to.
enum class InstallAction { Launched, Ignored, ChecksFailed, Started };

class SetupFlow {
 public:
  SetupFlow(SetupView& view, InstallCheckSystem system = InstallCheckSystem::Real());
  // Joins the workers and the flow's threads.
  ~SetupFlow();
  SetupFlow(const SetupFlow&) = delete;
  SetupFlow& operator=(const SetupFlow&) = delete;

  SetupState& State() { return state_; }
  InstallWorker& Worker() { return installWorker_; }
  UninstallWorker& Uninstaller() { return uninstallWorker_; }

  // The window-independent steps of the window's initialisation: package path
  // and page from the start-up settings, language, header from the product
  // profile, the stored cfg_flag, the proposed folder (--dir, else the
  // registered InstallLocation of an earlier install, else the default), the version text, the installer name's tags, the reporter and
  // the start-report thread.
  void Initialise();
  // The install button. `boxPath` is the path box's text (a silent run uses
  // installPath instead). Starts a worker when the checks pass.
  InstallAction OnBtnInstall(const std::string& boxPath);
  // Starts the uninstall work (the page's working display comes from the worker's first notification).
  void StartUninstall();
  // Posts the final report: up to 10 tries, 500 ms apart, all within the
  // reporter's closing bound (kClosingReportBoundMs of the program clock).
  bool SendExitReport();
  // The closing sequence without the window: `closing` set, the download
  // stopped, the final report sent, the start-report thread joined.
  void Close();
  // True while an install or uninstall worker runs.
  bool WorkerRunning() const { return installWorker_.Running() || uninstallWorker_.Running(); }

 private:
  std::string ProposedFolder(const std::string& keyName, bool x64);
  void LoadVersionText();
  void SendStartReports();
  void CreateReporter();
  // Shows a message of the install checks (the log and stderr when silent).
  void CheckMessage(int textId);
  void LaunchInstalledProduct();

  SetupView& view_;
  const InstallCheckSystem system_;
  SetupState state_;
  std::thread versionLoader_;
  std::thread startReporter_;
  // Workers last: they are joined before the state they use goes.
  InstallWorker installWorker_;
  UninstallWorker uninstallWorker_;
};

}  // namespace orvane
