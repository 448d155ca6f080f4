/*
 * Makes folder paths one prefix at a time and removes folder trees. Each operation runs under a
 * platform::UserFileScope for its target path, which acts as the desktop user inside that user's
 * home. CreateParentFolders cuts a file path down to its folder and passes it to CreateFolderPath.
 */
#include "core/FolderHelpers.h"

#include <sys/stat.h>

#include "platform/UserFiles.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

void MakeFolder(const std::string& path) {
  if (path.empty()) return;
  ::mkdir(path.c_str(), 0755);
}

}  // namespace

int CreateFolderPath(const std::string& path) {
  if (platform::CharacterCount(path) > kMaxFolderPathChars) return 0;
  const platform::UserFileScope scope(path);  // in the desktop user's home: made as that user
  if (!scope.Ok()) return 1;
  // Starting the search at index 1 skips a leading "/", so "/a/b/c" makes "/a" and "/a/b" here,
  // and the whole path is made below.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    MakeFolder(path.substr(0, slash));
  }
  if (!path.empty() && path.back() != '/') MakeFolder(path);
  return 1;
}

int CreateParentFolders(const std::string& filePath) {
  const auto slash = filePath.rfind('/');
  if (slash == std::string::npos) return 1;
  return CreateFolderPath(filePath.substr(0, slash + 1));
}

bool RemoveFolderTree(const std::string& folder) {
  const platform::UserFileScope scope(folder);  // in the desktop user's home: removed as that user
  if (!scope.Ok()) return false;
  return platform::RemoveTreeNoFollow(folder);
}

}  // namespace orvane
