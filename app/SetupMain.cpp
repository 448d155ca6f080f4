#include "app/SetupMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/CommandLine.h"
#include "app/ConsoleSetup.h"
#include "app/Log.h"
#include "app/SignalWatch.h"
#include "app/Startup.h"
#include "app/StartupSettings.h"
#include "install/ProcessCtrl.h"
#include "install/ProductIcons.h"
#include "platform/Clock.h"

namespace orvane {
namespace {

std::string ResolvedProgramPath(const std::vector<std::string>& args) {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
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

void ProgramClockSleep(int milliseconds) { platform::SleepMs(static_cast<std::uint32_t>(milliseconds)); }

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
  // The engines' own pauses follow the program's clock.
  SetRunMainExeSleep(&ProgramClockSleep);
  SetRefreshIconsSleep(&ProgramClockSleep);
}

// The run without a window; ends the process at once when a worker still runs.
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

int RunSetup(const std::vector<std::string>& args) {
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
  if (!HasDisplay()) settings.headless = true;
  ApplyTestClock();
  WriteStartupLines();
  // The skinned window takes the runs with a display once it is wired in;
  // until then every run goes the windowless way.
  return RunWithoutWindow();
}

}  // namespace orvane
