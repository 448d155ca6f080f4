/*
 * Creates nested folders one path segment at a time, and removes temporary trees after trimming
 * trailing slashes.
 */
#include "install/TempTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/FolderHelpers.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

constexpr std::size_t kMaxNarrowPath = 259;

}  // namespace

bool CreateFolderPathA(const std::string& path) {
  if (path.empty() || platform::CharacterCount(path) > kMaxNarrowPath) return false;
  // A path without "/" is split at backslashes instead.
  const char separator = path.find('/') != std::string::npos ? '/' : '\\';
  bool made = false;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(separator, start);
    if (end == std::string::npos) end = path.size();
    // Empty segments are skipped: for "/a//b" the prefixes made are "/a" and "/a//b", and `made`
    // reflects only the last.
    if (end > 0 && end > start) {
      const std::string prefix = path.substr(0, end);
      made = ::mkdir(prefix.c_str(), 0700) == 0 || (errno == EEXIST && platform::PathIsFolder(prefix));
    }
    start = end + 1;
  }
  return made;
}

bool RemoveTempTree(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return RemoveFolderTree(path);
}

}  // namespace orvane
