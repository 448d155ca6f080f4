#pragma once
// Start-up of a stamped installer: reads the block appended to the program and
// puts what it carries in place of what was compiled in (main thread, before
// the window or the log starts).
#include <string>

#include "core/StartupSettings.h"

namespace orvane::trust {

// Applies the block of the program at `programPath` (normally /proc/self/exe):
// the public key, the descriptor (with its signature) or descriptor URL unless
// --descriptor was given, and the profile texts. True when there is no block or
// it was applied; false, with `error` set and nothing applied, for a damaged one.
bool ApplyStampedBlock(const std::string& programPath, StartupSettings& settings, std::string& error);

}  // namespace orvane::trust
