#include "platform/ProgramPath.h"

#include <unistd.h>

namespace orvane::platform {

// Reads the /proc/self/exe link; "" means it could not be read.
std::string OwnExecutablePath() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "";
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace orvane::platform
