/*
 * Text-only checks of archive entry names, with no file system access. SplitEntryPath refuses any
 * path that could leave the output folder, and LinkTargetStaysInside allows a symbolic link's
 * target to climb only the link's own folders.
 */
#include "install/ArchiveEntryCheck.h"

namespace orvane {

bool SplitEntryPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // drive letter
  std::size_t start = 0;
  // `<=` also visits the text after a final separator, which comes out empty and is dropped.
  // "a/./b\\c" gives ["a","b","c"]; "a/../b" is refused though it would stay inside; "./" leaves
  // no parts and so returns false.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return !parts.empty();
}

// Only "/" separates here. For a link two folders deep ("x/y/l"), "../../f" reaches depth 0 and
// passes, "../../../f" reaches -1 and fails, and "a/../b" fails because ".." follows a name.
bool LinkTargetStaysInside(const std::string& target, int linkFolderDepth) {
  if (target.empty() || target[0] == '/') return false;
  int depth = linkFolderDepth;
  bool descended = false;
  std::size_t start = 0;
  while (start <= target.size()) {
    std::size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    const std::string part = target.substr(start, end - start);
    if (part == "..") {
      if (descended || --depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      descended = true;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace orvane
