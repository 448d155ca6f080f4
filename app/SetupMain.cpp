#include "app/SetupMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/CommandLine.h"
#include "app/ConsoleSetup.h"
#include "app/ExitStatus.h"
#include "app/Log.h"
#include "app/SignalWatch.h"
#include "app/Startup.h"
#include "app/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/ProgramPath.h"
#include "trust/StampedStartup.h"

namespace orvane {
namespace {

std::string ResolvedProgramPath(const std::vector<std::string>& args) {
  const std::string path = platform::OwnExecutablePath();
  if (!path.empty()) return path;
  return args.empty() ? std::string() : args[0];
}

bool HasDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void WriteStartupLines() {
  GetLog().Open(InstallLogPath());
  WriteLog("Setup Init. Version %s", kInstallerVersion);
  WriteLog("System Mode : %s", Is64BitSystem() ? "x64" : "x86");
  if (IsTestMode()) WriteLog("Test Mode : true\n");
}

// Test seam: ORVANE_TEST_CLOCK_SCALE=N runs the program's clock N times faster
// (the countdown, the worker's pauses, the report retries), so end-to-end tests
// of the real program do not wait real seconds. Not for production use.
void ApplyTestClock() {
  const char* value = std::getenv("ORVANE_TEST_CLOCK_SCALE");
  const long factor = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  if (factor > 1) {
    static platform::ScaledClock clock(static_cast<std::uint32_t>(factor));
    platform::SetProgramClock(&clock);
  }
}

// The silent run without a window; ends the process at once when a worker still runs.
int RunWithoutWindow() {
  auto console = std::make_unique<ConsoleSetup>();
  int status = 0;
  bool threadsLeft = false;
  {
    SignalWatch signals([&console](int signal) { console->CloseForSignal(signal); });
    status = console->Run(threadsLeft);
  }
  WriteLog("Exit app.");
  if (threadsLeft) {
    std::fflush(nullptr);
    ::_exit(status);
  }
  return status;
}

}  // namespace

int RunSetup(const std::vector<std::string>& args, const SetupWindowRunner& runWindow) {
  StartupSettings& settings = MutableStartupSettings();
  switch (ParseCommandLine(args, ResolvedProgramPath(args), settings)) {
    case CommandLineAction::ShowHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLineAction::ShowVersion:
      std::printf("%s\n", kInstallerVersion);
      return 0;
    case CommandLineAction::Run:
      break;
  }
  // A stamped installer's block stands in for what was compiled in; a damaged one is never half used.
  std::string stampError;
  if (!trust::ApplyStampedBlock("/proc/self/exe", settings, stampError)) {
    WriteStartupLines();
    WriteLog("Stamped block refused: %s.", stampError.c_str());
    std::fprintf(stderr, "orvane-setup: %s; this installer is damaged and does not run.\n", stampError.c_str());
    return kExitDownload;
  }
  if (!HasDisplay()) settings.headless = true;
  ApplyTestClock();
  // The setup window runs the flow: on the display, or on the headless window
  // as an unattended run. A silent run without a display needs no window.
  bool logStarted = false;
  const std::function<void()> startLog = [&logStarted] {
    WriteStartupLines();
    logStarted = true;
  };
  if (runWindow && !(settings.headless && settings.silent)) {
    const int status = runWindow(settings.headless, startLog);
    if (status >= 0) return status;
    // The display could not be opened: the same run without it.
    settings.headless = true;
    if (!settings.silent) return runWindow(true, startLog);
  }
  if (!logStarted) startLog();
  return RunWithoutWindow();
}

}  // namespace orvane
