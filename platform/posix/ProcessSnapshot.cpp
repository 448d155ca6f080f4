/*
 * Finds a process by executable file name by scanning the numeric /proc entries in ascending pid
 * order and comparing names case-insensitively; the first match wins, and KillProcessByName sends
 * it SIGKILL.
 */
#include "platform/ProcessSnapshot.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/PathUtil.h"

namespace orvane::platform {
namespace {

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The executable file name of a process: /proc/<pid>/exe, else argv[0]; "" for
// a process that has ended (a zombie has neither).
std::string ProcessExeName(const std::string& pid) {
  const std::string base = "/proc/" + pid;
  char target[4096];
  // readlink does not end the buffer with a zero, so its returned length builds the string; the "
  // (deleted)" the kernel appends for a removed executable is cut so the name still matches.
  const ssize_t size = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
  if (size > 0) {
    std::string path(target, static_cast<std::size_t>(size));
    static const std::string kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
      path.resize(path.size() - kDeleted.size());
    }
    return platform::PathFileName(path);
  }
  // Without a readable exe link, the first zero-terminated argument of cmdline is used; a kernel
  // thread's empty cmdline gives "".
  std::ifstream cmdline(base + "/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  return first.empty() ? std::string() : platform::PathFileName(first);
}

std::vector<pid_t> ProcessIds() {
  std::vector<pid_t> ids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return ids;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    // Only entries that are wholly a positive decimal number count as pids; ".", ".." and "self"
    // fail the end check.
    if (*end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
  }
  ::closedir(proc);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

bool FindProcessByName(const std::string& name, ProcessId& pid) {
  if (name.empty()) return false;  // ended processes and kernel threads have no name
  for (const pid_t id : ProcessIds()) {
    if (SameNameNoCase(ProcessExeName(std::to_string(id)), name)) {
      pid = id;
      return true;
    }
  }
  return false;
}

bool KillProcessByName(const std::string& name) {
  ProcessId pid = 0;
  if (!FindProcessByName(name, pid)) return false;
  ::kill(pid, SIGKILL);
  return true;
}

}  // namespace orvane::platform
