/*
 * Helpers for '/'-separated paths and a few filesystem calls: joining and splitting names,
 * collapsing . and .. by text alone, counting UTF-8 characters, listing a folder in sorted order
 * and removing a folder tree. The string functions never touch the disk, so NormalizedPath works
 * on paths that need not exist.
 */
#include "platform/PathUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/FolderEntries.h"

namespace orvane::platform {

// Joins with exactly one slash at the seam: the tail's leading slashes are dropped and one is
// added only when base lacks it, so ("/opt", "/x") and ("/opt/", "x") both give "/opt/x". An empty
// side returns the other unchanged.
std::string PathAppend(const std::string& base, const std::string& tail) {
  if (tail.empty()) return base;
  if (base.empty()) return tail;
  std::string joined = base;
  std::size_t start = 0;
  while (start < tail.size() && tail[start] == '/') ++start;
  if (joined.back() != '/') joined += '/';
  joined.append(tail, start, std::string::npos);
  return joined;
}

// Trailing slashes are stripped first: "/a/b/" gives "/a", "/a" gives "/", and a bare name gives
// "".
std::string PathRemoveFileSpec(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

std::string PathFileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PathFileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool PathIsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Works on the text only, without following symbolic links; a .. at the top is dropped, so
// "/a/../../b/" becomes "/b". A relative or empty path gives "", which PathIsInside treats as no
// match.
std::string NormalizedPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return "";
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::vector<std::string> FolderEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A link at the top is unlinked, never followed; O_NOFOLLOW makes the open fail if the entry
// became a link after the lstat.
bool RemoveTreeNoFollow(const std::string& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return ::unlink(folder.c_str()) == 0;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  RemoveEntriesAt(fd);
  ::rmdir(folder.c_str());
  return true;
}

}  // namespace orvane::platform
