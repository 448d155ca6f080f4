/*
 * Runs the installed product's first-run step and starts programs for the desktop user. RunMainExe
 * checks that the executable exists, builds its parameters with BuildInstallParameters, splits
 * them into arguments and starts the child. It then waits a grace period and polls for a process
 * of that name. The shell-user launch functions split a command line and hand the argument vector
 * to the platform's desktop-user start. The grace atomic and the lookup setter serve as test
 * seams, and the grace value is read on each run.
 */
#include "install/ProductProcesses.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/Log.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/DesktopUserLaunch.h"
#include "platform/PathUtil.h"
#include "platform/SystemInfo.h"

namespace orvane {
namespace {

// What GetExitCodeProcess gives for a process that has not ended.
constexpr int kStillActive = 259;
constexpr int kWaitStepMs = 100;
constexpr int kWaitCount = 100;
// A started product that ends at once gets this long to do so before the wait
// loop looks for it by name (the start returns as soon as the program runs).
constexpr int kDefaultStartGraceMs = 200;

// Read once per RunMainExe call. SetRunMainExeStartGrace maps negative values back to 200.
std::atomic<int> g_startGraceMs{kDefaultStartGraceMs};

}  // namespace

// Compares only the major kernel number, so any kernel from 4.0 up gives true.
bool IsVistaOrLater() { return platform::RunningKernelVersion().major >= 4; }

ShellUserToken GetShellUserToken() { return platform::DesktopUserOfRoot(); }

bool LaunchAsShellUser(const std::string& path, const std::string& parameters, const std::string& folder,
                       int /*showCommand*/) {
  // showCommand is accepted and ignored. The parameter text is split into separate arguments
  // placed after path.
  std::vector<std::string> args = {path};
  for (auto& argument : platform::SplitCommandLine(parameters)) args.push_back(std::move(argument));
  return LaunchArgumentsAsShellUser(args, folder);
}

bool LaunchArgumentsAsShellUser(const std::vector<std::string>& args, const std::string& folder) {
  return platform::StartAsDesktopUser(args, folder);
}

void SetShellUserLookup(bool (*isAdministrator)(), ShellUserToken (*shellUserToken)()) {
  platform::SetDesktopUserLaunchLookup(isAdministrator, shellUserToken);
}

// Silent mode always adds the plan flag and ignores joinChoice and installId; the remaining flags
// apply in both modes. For example, non-silent with joinChoice, installId "x" and a new install
// gives "/install /add_plan /ID:x /new".
std::string BuildInstallParameters(const MainExeOptions& options, bool isNewInstall) {
  std::string parameters;
  if (options.silent) {
    parameters = "/install  /add_plan";
  } else {
    parameters = "/install";
    if (options.joinChoice) parameters += " /add_plan";
    if (!options.installId.empty()) parameters += " /ID:" + options.installId;
  }
  if (isNewInstall) parameters += " /new";
  if (!options.option.empty()) parameters += " /option:" + options.option;
  if (!options.source.empty()) parameters += " /source:" + options.source;
  // A zero or negative download time adds nothing.
  if (options.downloadSeconds > 0) parameters += " /time:" + std::to_string(options.downloadSeconds);
  return parameters;
}

void SetRunMainExeStartGrace(int milliseconds) {
  g_startGraceMs.store(milliseconds >= 0 ? milliseconds : kDefaultStartGraceMs);
}

bool RunMainExe(const std::string& folder, const std::string& name, bool isNewInstall,
                const MainExeOptions& options) {
  const std::string path = platform::PathAppend(folder, name);
  WriteLog("Run MainExe.exe /install");
  if (!platform::PathFileExists(path)) {
    WriteLog("Run exe failed. main exe con't found\n.");
    return false;
  }
  const std::string parameters = BuildInstallParameters(options, isNewInstall);
  WriteLog("Run Install Params: %s.\n", parameters.c_str());

  std::vector<std::string> args = {path};
  for (auto& argument : platform::SplitCommandLine(parameters)) args.push_back(std::move(argument));
  platform::ChildProcess child;
  if (!child.Start(args)) return true;  // a failed start skips the wait; the install still counts

  // Returns early when the child ends within the grace period. Either way, the name lookup
  // follows.
  child.WaitFor(static_cast<std::uint32_t>(g_startGraceMs.load()));
  int counter = kWaitCount;
  int exitCode = 0;
  bool timedOut = false;
  for (;;) {
    platform::ProcessId found = 0;
    if (platform::FindProcessByName(name, found) && found != 0) {
      platform::SleepMs(kWaitStepMs);
      // counter starts at 100 and is tested before it drops, so the values 100 down to 0 continue.
      // Each pass sleeps first, which gives at most 102 sleeps (about 10.2 s), and a timeout logs
      // a counter of -2.
      if (counter-- >= 0) continue;
      timedOut = true;
      break;
    }
    // Once no process of that name is found, the child's exit code is taken. A child that has not
    // ended reports 259.
    exitCode = child.Poll().value_or(kStillActive);
    break;
  }
  WriteLog("Run main exe install : ExitCode(%d), nWaitCount(%d).\n", exitCode, counter);
  // A timed-out child is killed and reaped. The result is true in every case after the existence
  // check, so callers learn only whether the executable was there.
  if (timedOut) {
    child.Kill();
    child.Wait();
  } else if (!child.Poll()) {
    child.Release();  // still running under another name: leave it, as its handle is closed
  }
  return true;
}

}  // namespace orvane
