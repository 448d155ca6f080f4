#include "install/StagedTreeMove.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "install/ArchiveEntryCheck.h"

namespace orvane {
namespace {

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A real folder (not a link to one) at `name` in `folderFd`.
bool IsFolderAt(int folderFd, const char* name) {
  struct stat info {};
  return ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderInTheWay(const std::string& relative) {
  return "a folder stands where the package has the file " + relative;
}

std::string FileInTheWay(const std::string& relative) {
  return "a file stands where the package has the folder " + relative;
}

// Looks, before anything is moved, for a place where the package and the
// installation folder disagree about what a name is: a file (or link) of the
// package where the folder holds a folder, or a folder of the package where it
// holds a file. Such a name is never resolved by deleting what is there.
class ConflictFinder {
 public:
  // The first conflict below the two folders ("" when none).
  std::string Find(int fromFd, int toFd, const std::string& relative, int depth) {
    // A descriptor of its own: a dup would share (and use up) the listing position.
    const int listFd = ::openat(fromFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DirHandle listing(listFd >= 0 ? ::fdopendir(listFd) : nullptr);
    if (!listing) {
      if (listFd >= 0) ::close(listFd);
      return "cannot list " + relative;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      std::string conflict = Check(fromFd, toFd, name, relative.empty() ? name : relative + "/" + name, depth);
      if (!conflict.empty()) return conflict;
    }
    return "";
  }

 private:
  std::string Check(int fromFd, int toFd, const char* name, const std::string& relative, int depth) {
    struct stat staged {};
    struct stat existing {};
    if (::fstatat(fromFd, name, &staged, AT_SYMLINK_NOFOLLOW) != 0) return "cannot read " + relative;
    if (::fstatat(toFd, name, &existing, AT_SYMLINK_NOFOLLOW) != 0) return "";  // nothing there yet
    if (S_ISDIR(staged.st_mode)) {
      if (S_ISLNK(existing.st_mode)) return "";  // the link is replaced by the folder
      if (!S_ISDIR(existing.st_mode)) return FileInTheWay(relative);
      FdCloser from{::openat(fromFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
      FdCloser to{::openat(toFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
      if (from.fd < 0 || to.fd < 0) return "cannot open folder " + relative;
      return Find(from.fd, to.fd, relative, depth + 1);
    }
    if (!S_ISDIR(existing.st_mode)) return "";
    if (S_ISREG(staged.st_mode)) return FolderInTheWay(relative);
    if (S_ISLNK(staged.st_mode) && LinkStaysInside(fromFd, name, depth)) return FolderInTheWay(relative);
    return "";  // left out anyway
  }

  static bool LinkStaysInside(int folderFd, const char* name, int depth) {
    char target[4096];
    const ssize_t size = ::readlinkat(folderFd, name, target, sizeof target - 1);
    if (size < 0) return false;
    target[size] = '\0';
    return LinkTargetStaysInside(target, depth);
  }
};

class Mover {
 public:
  Mover(TreeMoveResult& result, bool checked) : result_(result), checked_(checked) {}

  void MoveFolder(int fromFd, int toFd, const std::string& relative, int depth) {
    const int listFd = ::dup(fromFd);
    DirHandle listing(listFd >= 0 ? ::fdopendir(listFd) : nullptr);
    if (!listing) {
      if (listFd >= 0) ::close(listFd);
      return Fail("cannot list " + relative);
    }
    while (const dirent* entry = ::readdir(listing.get())) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      MoveEntry(fromFd, toFd, name, relative.empty() ? name : relative + "/" + name, depth);
      if (!result_.ok) return;
    }
  }

 private:
  void Fail(const std::string& error) {
    if (result_.ok) result_.error = error;
    result_.ok = false;
  }

  void MoveEntry(int fromFd, int toFd, const char* name, const std::string& relative, int depth) {
    struct stat info {};
    if (::fstatat(fromFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return Fail("cannot read " + relative);
    if (S_ISDIR(info.st_mode)) return MoveSubFolder(fromFd, toFd, name, relative, depth, info.st_mode);
    if (S_ISLNK(info.st_mode)) return MoveLink(fromFd, toFd, name, relative, depth);
    if (S_ISREG(info.st_mode)) return MoveFile(fromFd, toFd, name, relative, info);
    result_.dropped.push_back(relative);  // devices, pipes, sockets
  }

  void MoveSubFolder(int fromFd, int toFd, const char* name, const std::string& relative, int depth, mode_t mode) {
    struct stat existing {};
    const bool found = ::fstatat(toFd, name, &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // A checked folder whose name is free moves whole (same file system).
    if (!found && errno == ENOENT && checked_ && ::renameat(fromFd, name, toFd, name) == 0) return;
    if (found && !S_ISDIR(existing.st_mode)) {
      if (!S_ISLNK(existing.st_mode)) return Fail(FileInTheWay(relative));
      ::unlinkat(toFd, name, 0);  // a link is replaced, never followed
    }
    if (::mkdirat(toFd, name, (mode & 0777) | 0700) != 0 && errno != EEXIST) {
      return Fail("cannot create folder " + relative + ": " + std::strerror(errno));
    }
    FdCloser to{::openat(toFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    FdCloser from{::openat(fromFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (to.fd < 0 || from.fd < 0) return Fail("cannot open folder " + relative);
    MoveFolder(from.fd, to.fd, relative, depth + 1);
  }

  void MoveLink(int fromFd, int toFd, const char* name, const std::string& relative, int depth) {
    char target[4096];
    const ssize_t size = ::readlinkat(fromFd, name, target, sizeof target - 1);
    if (size < 0) return Fail("cannot read link " + relative);
    target[size] = '\0';
    if (!LinkTargetStaysInside(target, depth)) {
      result_.dropped.push_back(relative);
      return;
    }
    if (IsFolderAt(toFd, name)) return Fail(FolderInTheWay(relative));
    ::unlinkat(toFd, name, 0);
    if (::renameat(fromFd, name, toFd, name) == 0) return;
    if (::symlinkat(target, toFd, name) != 0) Fail("cannot create link " + relative + ": " + std::strerror(errno));
  }

  void MoveFile(int fromFd, int toFd, const char* name, const std::string& relative, const struct stat& info) {
    if (IsFolderAt(toFd, name)) return Fail(FolderInTheWay(relative));
    // A file with other names (a hard link, maybe to a file outside) is copied, so
    // the installed file is a file of its own.
    if (info.st_nlink > 1) return CopyFile(fromFd, toFd, name, relative, info.st_mode);
    // No set-user or set-group id bits from an archive.
    if ((info.st_mode & (S_ISUID | S_ISGID)) != 0) ::fchmodat(fromFd, name, info.st_mode & 0777, 0);
    if (::renameat(fromFd, name, toFd, name) == 0) return;
    if (errno != EXDEV) return Fail("cannot move " + relative + ": " + std::strerror(errno));
    CopyFile(fromFd, toFd, name, relative, info.st_mode);
  }

  // Across file systems: copy into a fresh hidden name beside the target, then rename over it.
  void CopyFile(int fromFd, int toFd, const char* name, const std::string& relative, mode_t mode) {
    FdCloser in{::openat(fromFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) return Fail("cannot open " + relative);
    std::string temporary;
    FdCloser out{-1};
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
      temporary = std::string(".") + name + ".part" + std::to_string(attempt);
      out.fd = ::openat(toFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    }
    if (out.fd < 0) return Fail("cannot write " + relative + ": " + std::strerror(errno));
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) break;
      if (got < 0 || ::write(out.fd, buffer, static_cast<std::size_t>(got)) != got) {
        ::unlinkat(toFd, temporary.c_str(), 0);
        return Fail("cannot copy " + relative);
      }
    }
    if (::renameat(toFd, temporary.c_str(), toFd, name) != 0) {
      ::unlinkat(toFd, temporary.c_str(), 0);
      Fail("cannot replace " + relative + ": " + std::strerror(errno));
    }
  }

  TreeMoveResult& result_;
  bool checked_;  // every entry of the staged tree passed ExtractedTree's checks
};

}  // namespace

TreeMoveResult MoveTreeInto(const std::string& stagingFolder, const std::string& destinationFolder,
                            TreeOrigin origin) {
  TreeMoveResult result;
  FdCloser from{::open(stagingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  FdCloser to{::open(destinationFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (from.fd < 0 || to.fd < 0) {
    result.ok = false;
    result.error = "cannot open " + std::string(from.fd < 0 ? stagingFolder : destinationFolder);
    return result;
  }
  result.error = ConflictFinder().Find(from.fd, to.fd, "", 0);
  if (!result.error.empty()) {
    result.ok = false;
    return result;
  }
  Mover(result, origin == TreeOrigin::kCheckedWhenWritten).MoveFolder(from.fd, to.fd, "", 0);
  return result;
}

}  // namespace orvane
