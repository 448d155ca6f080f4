#pragma once
// Exit statuses of a run without a window (listed in --help and the README).
#include "flow/SetupState.h"

namespace orvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitIncomplete = 1;     // closed before its action ended
inline constexpr int kExitInstallChecks = 2;  // an install check refused the install
inline constexpr int kExitDownload = 3;       // the download failed (or could not start)
inline constexpr int kExitInstall = 4;        // the installation of the package failed
inline constexpr int kExitUninstall = 5;      // the folder or the uninstall entry stayed
inline constexpr int kExitNoDisplay = 6;      // no window could be shown and the run was not unattended
inline constexpr int kExitInterrupted = 130;  // SIGINT
inline constexpr int kExitTerminated = 143;   // SIGTERM

// The exit status of a run whose action ended with `outcome`.
int ExitStatusOf(RunOutcome outcome);

}  // namespace orvane
