#pragma once
// Lines the platform layer adds to the installer's log (a refused folder
// setting, for instance). The log registers itself as the sink; without one
// the lines go to the developer trace. Callable from any thread.
#include <string>

namespace orvane::platform {

using PlatformLogSink = void (*)(const std::string& line);

void SetPlatformLogSink(PlatformLogSink sink);
void PlatformLog(const std::string& line);

}  // namespace orvane::platform
