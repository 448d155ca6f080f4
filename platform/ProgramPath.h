#pragma once
// Where the running program's own file is. Callable from any thread.
#include <string>

namespace orvane::platform {

// Full path of the running program ("" when it cannot be read).
std::string OwnExecutablePath();

}  // namespace orvane::platform
