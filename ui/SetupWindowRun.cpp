/*
 * Runs the setup dialog once on a GTK window system, blocking until the dialog closes.
 */
#include "ui/SetupWindowRun.h"

#include "app/Log.h"
#include "platform/WindowSystem.h"
#include "ui/SetupDlg.h"

namespace orvane {

bool RunSetupWindow() {
  std::unique_ptr<platform::WindowSystem> windows = platform::CreateWindowSystem(platform::WindowSystemChoice::kGtk);
  if (!windows) {
    WriteLog("No display could be opened; no window is shown.");
    return false;
  }
  platform::ScopedWindowSystem scope(*windows);
  SetupDlgInstance() = std::make_unique<SetupDlg>();
  platform::DialogSpec spec;
  spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
  windows->RunModal(SetupDialogProcedure(), spec);
  // The dialog is freed here, while `scope` and `windows` still exist, because both are destroyed
  // only when the function returns.
  SetupDlgInstance().reset();
  return true;
}

}  // namespace orvane
