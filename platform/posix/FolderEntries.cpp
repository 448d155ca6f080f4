/*
 * Empties a folder through directory descriptors, recursing into subfolders and unlinking
 * everything else. A failure on a single entry is skipped and the walk goes on.
 */
#include "platform/posix/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace orvane::platform {

void RemoveEntriesAt(int folderFd) {
  // fdopendir takes over the descriptor and closedir closes it; if fdopendir fails, the descriptor
  // is closed here.
  DIR* listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat info {};
    // Links are examined, not their targets, so a link to a folder is unlinked like a file.
    if (::fstatat(::dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      const int child = ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A subfolder is removed after its contents; if anything was left behind, the removal fails
      // and is ignored.
      if (child >= 0) RemoveEntriesAt(child);
      ::unlinkat(::dirfd(listing), name, AT_REMOVEDIR);
    } else {
      ::unlinkat(::dirfd(listing), name, 0);
    }
  }
  ::closedir(listing);
}

}  // namespace orvane::platform
