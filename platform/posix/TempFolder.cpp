#include "platform/TempFolder.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"

namespace orvane::platform {
namespace {

constexpr std::size_t kMaxNarrowPath = 259;
// Names tried with the bare tick before a counter is added to it.
constexpr int kTickOnlyAttempts = 64;
constexpr int kMaxAttempts = 4096;

std::atomic<unsigned> g_nameCounter{0};

}  // namespace

std::string MakePrivateTempFolder() {
  std::string base = platform::TempFolder();
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  if (base.empty() || base.back() != '/') base += '/';
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    char name[64];
    const unsigned tick = platform::GetTickCount32();
    if (attempt < kTickOnlyAttempts) {
      std::snprintf(name, sizeof name, "%x/", tick);
    } else {
      std::snprintf(name, sizeof name, "%x_%x_%x/", tick, static_cast<unsigned>(::getpid()), g_nameCounter++);
    }
    const std::string folder = base + name;
    if (platform::CharacterCount(folder) > kMaxNarrowPath) return "";
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return "";
    sched_yield();
  }
  return "";
}

}  // namespace orvane::platform
