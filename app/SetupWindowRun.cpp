#include "app/SetupWindowRun.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "flow/ConsoleReport.h"
#include "flow/ExitStatus.h"
#include "core/Log.h"
#include "app/SignalWatch.h"
#include "core/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "ui/InfoViewDlg.h"
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

// How long the end of the run waits for a worker that still runs (a stopped download ends at once).
constexpr std::uint32_t kWorkerEndWaitMs = 10000;

int SignalStatus(int signal) { return signal == SIGINT ? kExitInterrupted : kExitTerminated; }

// Waits, bounded, for the workers; true when one still runs.
bool WorkersLeft(SetupFlow& flow) {
  const std::uint32_t start = platform::GetTickCount32();
  while (flow.WorkerRunning() && platform::GetTickCount32() - start < kWorkerEndWaitMs) platform::SleepMs(50);
  return flow.WorkerRunning();
}

}  // namespace

int RunSetupWindow(bool headless, const std::function<void()>& startLog) {
  std::unique_ptr<platform::WindowSystem> windows = platform::CreateWindowSystem(
      headless ? platform::WindowSystemChoice::kHeadless : platform::WindowSystemChoice::kGtk);
  // The caller says why, once the log is open.
  if (!windows) return -1;
  platform::ScopedWindowSystem scope(*windows);
  ShowInfoViewIfEnabled();
  startLog();
  SetupDlgInstance() = std::make_unique<SetupDlg>();
  SetupDlg& dialog = *SetupDlgInstance();
  const bool silent = IsSilent() != 0;
  dialog.SetUnattended(headless && !silent);
  if (headless) dialog.SetConsoleReport(stderr);

  std::atomic<int> signalSeen{0};
  {
    SignalWatch signals([&dialog, &signalSeen](int signal) {
      if (const int first = signalSeen.exchange(signal); first != 0) {
        // A second signal while closing: the person insists; end at once.
        WriteLog("Signal %d again : exit now.", signal);
        ::_exit(SignalStatus(first));
      }
      WriteLog("Signal %d : closing the setup.", signal);
      dialog.RequestClose();
    });
    platform::DialogSpec spec;
    spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
    windows->RunModal(SetupDialogProcedure(), spec);
  }
  const bool threadsLeft = WorkersLeft(dialog.Flow());
  int status = signalSeen.load() != 0          ? SignalStatus(signalSeen.load())
               : (silent || headless) ? ExitStatusOf(dialog.State().Outcome())
                                      : kExitSuccess;
  if (ConsoleReport* console = dialog.Console()) console->Summary(status);
  CloseInfoView();
  WriteLog("Exit app.");
  if (threadsLeft) {
    // A worker that does not end would hold the window's objects: end the process now.
    std::fflush(nullptr);
    ::_exit(status);
  }
  SetupDlgInstance().reset();
  return status;
}

}  // namespace orvane
