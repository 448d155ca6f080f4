/*
 * Maps a run outcome to the process exit status. Both successes share 0, and None, like any value
 * outside the listed cases, gives kExitIncomplete.
 */
#include "flow/ExitStatus.h"

namespace orvane {

int ExitStatusOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Installed:
    case RunOutcome::Uninstalled:
      return kExitSuccess;
    case RunOutcome::ChecksFailed:
      return kExitInstallChecks;
    case RunOutcome::DownloadFailed:
      return kExitDownload;
    case RunOutcome::InstallFailed:
      return kExitInstall;
    case RunOutcome::UninstallFailed:
      return kExitUninstall;
    case RunOutcome::None:
      break;
  }
  return kExitIncomplete;
}

}  // namespace orvane
