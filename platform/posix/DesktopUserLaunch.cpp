/*
 * Starts a program detached: as the desktop user when this process runs as administrator,
 * otherwise as the current user with the inherited environment. Both checks go through atomic
 * function pointers that SetDesktopUserLaunchLookup can replace; passing null restores the
 * defaults.
 */
#include "platform/DesktopUserLaunch.h"

#include <atomic>
#include <cstdlib>

#include "platform/Administrator.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopUser.h"
#include "platform/PathUtil.h"
#include "platform/PlatformLog.h"

namespace orvane::platform {
namespace {

// The environment of a program started for the desktop user: that user's
// identity and home, the display of the session, the language.
std::vector<std::string> DesktopUserEnvironment(const DesktopUser& user) {
  // The environment is built from scratch; uid 1000, for instance, gives
  // XDG_RUNTIME_DIR=/run/user/1000.
  std::vector<std::string> environment = {"HOME=" + user.home, "USER=" + user.name, "LOGNAME=" + user.name,
                                          "XDG_RUNTIME_DIR=/run/user/" + std::to_string(user.uid)};
  static const char* kKept[] = {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG", "LANGUAGE",
                                "LC_ALL", "LC_MESSAGES", "DBUS_SESSION_BUS_ADDRESS"};
  for (const char* name : kKept) {
    // Only the listed variables that are set in this process are copied; unset ones are left out.
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

std::atomic<AdministratorQuery> g_isAdministrator{&IsAdministrator};
std::atomic<DesktopUserQuery> g_desktopUser{&DesktopUserOfRoot};

}  // namespace

void SetDesktopUserLaunchLookup(AdministratorQuery isAdministrator, DesktopUserQuery desktopUser) {
  g_isAdministrator.store(isAdministrator != nullptr ? isAdministrator : &IsAdministrator);
  g_desktopUser.store(desktopUser != nullptr ? desktopUser : &DesktopUserOfRoot);
}

bool StartAsDesktopUser(const std::vector<std::string>& args, const std::string& folder) {
  ChildOptions options;
  options.workingFolder = folder;
  if (g_isAdministrator.load()()) {
    const auto user = g_desktopUser.load()();
    if (!user) {
      // With no user to run as, nothing is started while running as root.
      PlatformLog("No desktop user to start " + (args.empty() ? std::string() : args.front()) +
                  " for; running as root, it is not started.\n");
      return false;
    }
    options.uid = user->uid;
    options.gid = user->gid;
    options.userName = user->name;
    options.environment = DesktopUserEnvironment(*user);
    // Without a given folder, the program starts in the user's home if that is a folder, else in
    // the root folder.
    if (options.workingFolder.empty()) options.workingFolder = PathIsFolder(user->home) ? user->home : "/";
  }
  options.detached = true;
  ChildProcess child;
  // A detached Start returns once the intermediate is reaped and leaves the object holding no
  // process, so its destructor does not wait.
  return child.Start(args, options);
}

}  // namespace orvane::platform
