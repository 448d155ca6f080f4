#pragma once
// Starting a program for the desktop user: when the installer runs as root for
// a desktop user (sudo, pkexec) the program runs as that user with that user's
// environment; as root with no desktop user found (a root session, su -c)
// nothing is started, since the program must not run with root's rights;
// otherwise it is a plain start. The program is not waited for.
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopUser.h"

namespace orvane::platform {

// Starts args[0] (a path, or a name found on PATH) with `args` in `folder`
// (empty: the user's home when dropping to a desktop user, else ours). True
// when the program was started.
bool StartAsDesktopUser(const std::vector<std::string>& args, const std::string& folder);

// Test seam: replaces the answers to "are we root" and "who is the desktop
// user" that StartAsDesktopUser acts on (nullptr restores the system's).
using AdministratorQuery = bool (*)();
using DesktopUserQuery = std::optional<DesktopUser> (*)();
void SetDesktopUserLaunchLookup(AdministratorQuery isAdministrator, DesktopUserQuery desktopUser);

}  // namespace orvane::platform
