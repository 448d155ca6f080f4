/*
 * Holds the one StartupSettings object, created on first use, writable for start-up parsing and
 * read-only for every other caller.
 */
#include "core/StartupSettings.h"

namespace orvane {

StartupSettings& MutableStartupSettings() {
  static StartupSettings settings;
  return settings;
}

const StartupSettings& GetStartupSettings() { return MutableStartupSettings(); }

int IsSilent() { return GetStartupSettings().silent; }
int GetRunMode() { return GetStartupSettings().runMode; }
const std::string& GetStartPath() { return GetStartupSettings().startPath; }

}  // namespace orvane
