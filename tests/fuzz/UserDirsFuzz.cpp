// libFuzzer target: arbitrary bytes as $XDG_CONFIG_HOME/user-dirs.dirs, read
// for the folders the installer takes from it. A folder taken from the file
// is absolute, as every path the installer builds on it assumes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/KnownFolders.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
std::string g_userDirs;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string home = orvane::fuzz::MakeFuzzHome();
  ::mkdir((home + "/.config").c_str(), 0700);
  g_userDirs = home + "/.config/user-dirs.dirs";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvane::fuzz::WriteInput(g_userDirs, data, size);
  for (const std::string& folder : {orvane::platform::DocumentsFolder(), orvane::platform::DesktopFolder(),
                                    orvane::platform::DownloadsFolder()}) {
    orvane::fuzz::Require(!folder.empty() && folder.front() == '/', "a known folder is an absolute path");
  }
  return 0;
}
