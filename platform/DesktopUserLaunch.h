#pragma once
// Starting a program for the desktop user: when the installer runs as root for
// a desktop user (sudo, pkexec) the program runs as that user with that user's
// environment; otherwise it is a plain start. The program is not waited for.
#include <string>
#include <vector>

namespace orvane::platform {

// Starts args[0] (a path, or a name found on PATH) with `args` in `folder`
// (empty: the user's home when dropping to a desktop user, else ours). True
// when the program was started.
bool StartAsDesktopUser(const std::vector<std::string>& args, const std::string& folder);

}  // namespace orvane::platform
