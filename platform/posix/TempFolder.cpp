/*
 * Creates private temporary folders under TMPDIR or /tmp and later removes those whose creators
 * have ended. MakePrivateTempFolder makes a 0700 folder with a hex name and puts in it an empty
 * marker file whose name carries its pid; SweepDeadTempFolders looks only at folders with that
 * name pattern, owned by the effective user, whose marker names a pid that no longer exists, and
 * empties and removes them.
 */
#include "platform/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/posix/FolderEntries.h"

namespace orvane::platform {
namespace {

// Longer folder paths are refused; CharacterCount counts UTF-8 characters, not bytes.
constexpr std::size_t kMaxNarrowPath = 259;
// Names tried with the bare tick before a counter is added to it.
constexpr int kTickOnlyAttempts = 64;
constexpr int kMaxAttempts = 4096;

std::atomic<unsigned> g_nameCounter{0};

constexpr const char* kOwnerPrefix = ".orvane-";

std::string TempBase() {
  std::string base = platform::TempFolder();
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

// "<hex>" or "<hex>_<hex>_<hex>": the names MakePrivateTempFolder gives.
bool IsPrivateTempName(const std::string& name) {
  int parts = 1;
  bool digit = false;
  for (const char c : name) {
    if (c == '_') {
      if (!digit) return false;
      ++parts;
      digit = false;
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      digit = true;
    } else {
      return false;
    }
  }
  // A digit must come before each underscore and at the end, so "1a2b" and "1a_2_3" pass while
  // "1a_", "_1" and a two-part "1a_2" do not.
  return digit && (parts == 1 || parts == 3);
}

// The pid named by the folder's owner file, or 0.
long OwnerOf(int folderFd) {
  // A description of its own: a dup would share (and move) the read position.
  DIR* listing = ::fdopendir(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing == nullptr) return 0;
  long pid = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.rfind(kOwnerPrefix, 0) != 0) continue;
    const std::string digits = name.substr(std::strlen(kOwnerPrefix));
    // At most nine digits keeps the value inside a long; the first entry with the prefix decides
    // even when its digits are malformed, giving 0.
    if (!digits.empty() && digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos) {
      pid = std::strtol(digits.c_str(), nullptr, 10);
    }
    break;
  }
  ::closedir(listing);
  return pid;
}

}  // namespace

int SweepDeadTempFolders() {
  const std::string base = TempBase();
  const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return 0;
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::dup(baseFd))) {
    while (const dirent* entry = ::readdir(listing)) {
      if (IsPrivateTempName(entry->d_name)) names.push_back(entry->d_name);
    }
    ::closedir(listing);
  }
  int removed = 0;
  for (const std::string& name : names) {
    const int fd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    const long pid = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() ? OwnerOf(fd) : 0;
    // Signal 0 only probes; ESRCH proves the pid is gone, while EPERM, a missing marker or this
    // process's own pid keeps the folder.
    const bool gone = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    if (!gone) {
      ::close(fd);
      continue;
    }
    RemoveEntriesAt(fd);
    if (::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
  }
  ::close(baseFd);
  return removed;
}

std::string MakePrivateTempFolder() {
  const std::string base = TempBase();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    char name[64];
    const unsigned tick = platform::GetTickCount32();
    // Later attempts add the pid and a shared counter, so processes or threads starting in the
    // same tick stop colliding.
    if (attempt < kTickOnlyAttempts) {
      std::snprintf(name, sizeof name, "%x/", tick);
    } else {
      std::snprintf(name, sizeof name, "%x_%x_%x/", tick, static_cast<unsigned>(::getpid()), g_nameCounter++);
    }
    const std::string folder = base + name;
    if (platform::CharacterCount(folder) > kMaxNarrowPath) return "";
    if (::mkdir(folder.c_str(), 0700) == 0) {
      const std::string owner = folder + kOwnerPrefix + std::to_string(::getpid());
      const int fd = ::open(owner.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
      return folder;
    }
    // Only a name clash is retried, after yielding so the tick can move on; any other mkdir
    // failure gives "".
    if (errno != EEXIST) return "";
    sched_yield();
  }
  return "";
}

}  // namespace orvane::platform
