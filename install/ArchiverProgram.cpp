/*
 * Picks the 7z program: a non-empty ORVANE_7Z value first, else a search of PATH for "7z".
 */
#include <cstdlib>

#include "install/ArchiverMain.h"
#include "platform/ChildProcess.h"

namespace orvane {

std::string ArchiverProgram() {
  const char* configured = std::getenv("ORVANE_7Z");
  if (configured != nullptr && *configured != '\0') return configured;
  return platform::FindProgramOnPath("7z");
}

}  // namespace orvane
