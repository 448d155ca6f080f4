#include "app/SetupMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/CommandLine.h"
#include "app/ConsoleSetup.h"
#include "flow/ExitStatus.h"
#include "core/Log.h"
#include "app/SignalWatch.h"
#include "core/Startup.h"
#include "core/StartupSettings.h"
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

// The display the environment names ("DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"), "" when none.
std::string NamedDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return std::string(variable) + "=" + value;
  }
  return "";
}

void WriteStartupLines() {
  GetLog().Open(InstallLogPath());
  WriteLog("Setup Init. Version %s", kInstallerVersion);
  WriteLog("System Mode : %s", Is64BitSystem() ? "x64" : "x86");
  if (IsTestMode()) WriteLog("Test Mode : true\n");
}

// Without a window nobody can answer the window's questions: only --headless
// and --silent may run unattended. The run ends before anything is changed,
// saying why on stderr and in the install log.
int RefuseWithoutWindow(const std::string& display, bool logStarted) {
  if (!logStarted) WriteStartupLines();
  const std::string reason = display.empty()
                                 ? std::string("No display to show the setup window")
                                 : "The display (" + display + ") cannot be opened";
  WriteLog("%s; nothing was changed. Exit status %d.", reason.c_str(), kExitNoDisplay);
  std::fprintf(stderr,
               "orvane-setup: %s; nothing was changed.\n"
               "orvane-setup: run it with %s to go on without a window.\n",
               reason.c_str(), display.empty() ? "--headless (or --silent)" : "--headless");
  WriteLog("Exit app.");
  return kExitNoDisplay;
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
  ApplyTestClock();
  bool logStarted = false;
  const std::function<void()> startLog = [&logStarted] {
    WriteStartupLines();
    logStarted = true;
  };
  const std::string display = NamedDisplay();
  if (!settings.headless && display.empty()) {
    // No display: a silent run needs no window; any other run would go on unattended.
    if (!settings.silent) return RefuseWithoutWindow(display, logStarted);
    settings.headless = true;
  }
  // The setup window runs the flow: on the display, or on the headless window
  // as an unattended run (--headless). A silent run without a display needs no window.
  if (runWindow && !(settings.headless && settings.silent)) {
    const int status = runWindow(settings.headless, startLog);
    if (status >= 0) return status;
    // The named display could not be opened: never an unattended run in its place.
    return RefuseWithoutWindow(display, logStarted);
  }
  if (!logStarted) startLog();
  return RunWithoutWindow();
}

}  // namespace orvane
