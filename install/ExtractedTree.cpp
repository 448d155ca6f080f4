/*
 * Keeps one descriptor on the extraction root and reaches every entry through calls relative to a
 * descriptor, opening each folder on the way with O_NOFOLLOW so that no component can be a link.
 * Walk descends a path, making missing folders when asked, and tells a refusal (a link or a file
 * in the way) apart from a file-system failure. ParentOf caches the last parent folder's
 * descriptor, so entries in one folder skip the walk. ClearName removes what stands at the final
 * name before a file, link or hard link is made, and CreateFile's descriptor must go to
 * FinishFile, which closes it.
 */
#include "install/ExtractedTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "install/ArchiveEntryCheck.h"

namespace orvane {
namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Joins the first `count` parts: {"a","b","c"} with 2 gives "a/b", used both in messages and as
// the cache key.
std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

ExtractedTree::~ExtractedTree() {
  if (cachedFd_ >= 0) ::close(cachedFd_);
  if (rootFd_ >= 0) ::close(rootFd_);
}

bool ExtractedTree::Open(const std::string& folder) {
  rootFd_ = ::open(folder.c_str(), kFolderOpenFlags);
  return rootFd_ >= 0;
}

int ExtractedTree::Walk(const std::vector<std::string>& parts, std::size_t count, bool create, Outcome& outcome,
                        std::string& why) {
  // Starts from a duplicate so the root descriptor is never closed here; with count 0 the result
  // is that duplicate.
  int fd = ::dup(rootFd_);
  for (std::size_t i = 0; i < count && fd >= 0; ++i) {
    const char* name = parts[i].c_str();
    int next = ::openat(fd, name, kFolderOpenFlags);
    // Only a missing name is made; if mkdirat loses a race to another creator (EEXIST), the folder
    // is still opened.
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(fd, name, 0755) != 0 && errno != EEXIST) {
        outcome = Outcome::kFailed;
        why = SystemError("cannot create folder", Joined(parts, i + 1));
        ::close(fd);
        return -1;
      }
      next = ::openat(fd, name, kFolderOpenFlags);
    }
    if (next < 0) {
      struct stat info {};
      // The open failed, so the name is looked at without following it, to tell a link or a file
      // in the way (refused) from any other error (failed).
      const bool exists = ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
      outcome = exists ? Outcome::kRefused : Outcome::kFailed;
      if (exists && S_ISLNK(info.st_mode)) {
        why = "written through the link " + Joined(parts, i + 1);
      } else if (exists) {
        why = "a file stands where the archive has the folder " + Joined(parts, i + 1);
      } else {
        why = SystemError("cannot open folder", Joined(parts, i + 1));
      }
    }
    ::close(fd);
    fd = next;
  }
  return fd;
}

int ExtractedTree::ParentOf(const std::vector<std::string>& parts, bool create, Outcome& outcome,
                            std::string& why) {
  const std::string parent = Joined(parts, parts.size() - 1);
  // The returned descriptor stays owned by the cache; callers must not close it.
  if (cachedFd_ >= 0 && parent == cachedParent_) return cachedFd_;
  const int fd = Walk(parts, parts.size() - 1, create, outcome, why);
  if (fd < 0) return -1;
  // The old cached descriptor is closed only after a successful walk, so a failed walk leaves the
  // cache as it was.
  if (cachedFd_ >= 0) ::close(cachedFd_);
  cachedFd_ = fd;
  cachedParent_ = parent;
  return fd;
}

ExtractedTree::Outcome ExtractedTree::ClearName(int folderFd, const std::string& name, const std::string& path,
                                                std::string& why) {
  // unlinkat with no flags removes a file or the link itself, never what a link points to; a name
  // that is absent counts as cleared.
  if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) return Outcome::kDone;
  // Unlinking a folder fails with EISDIR or EPERM depending on the system; only a name confirmed
  // to be a folder becomes a refusal.
  if (errno == EISDIR || errno == EPERM) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
      why = "a folder stands where the archive has the file " + path;
      return Outcome::kRefused;
    }
  }
  why = SystemError("cannot replace", path);
  return Outcome::kFailed;
}

ExtractedTree::Outcome ExtractedTree::AddFolder(const std::string& path, mode_t mode, std::string& why) {
  std::vector<std::string> parts;
  if (!SplitEntryPath(path, parts)) {
    why = "the name leaves the folder";
    return Outcome::kRefused;
  }
  Outcome outcome = Outcome::kDone;
  const int fd = Walk(parts, parts.size(), true, outcome, why);
  if (fd < 0) return outcome;
  ::fchmod(fd, (mode & 0777) | 0700);
  ::close(fd);
  return Outcome::kDone;
}

ExtractedTree::Outcome ExtractedTree::CreateFile(const std::string& path, int& fd, std::string& why) {
  fd = -1;
  std::vector<std::string> parts;
  if (!SplitEntryPath(path, parts)) {
    why = "the name leaves the folder";
    return Outcome::kRefused;
  }
  Outcome outcome = Outcome::kDone;
  const int folderFd = ParentOf(parts, true, outcome, why);
  if (folderFd < 0) return outcome;
  outcome = ClearName(folderFd, parts.back(), path, why);
  if (outcome != Outcome::kDone) return outcome;
  // With O_EXCL and O_NOFOLLOW, a name that reappears after ClearName makes this fail instead of
  // being opened; 0600 holds until FinishFile sets the entry's mode.
  fd = ::openat(folderFd, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = SystemError("cannot create", path);
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

ExtractedTree::Outcome ExtractedTree::FinishFile(int fd, mode_t mode, bool mtimeSet, std::int64_t mtime,
                                                 long mtimeNanoseconds, std::string& why) {
  // Permission bits only: no set-user or set-group id, no sticky bit from an archive.
  bool ok = ::fchmod(fd, mode & 0777) == 0;
  if (mtimeSet) {
    // UTIME_OMIT leaves the access time as it is; only the modification time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtime), mtimeNanoseconds}};
    ::futimens(fd, times);  // a time that cannot be set loses nothing
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok) why = std::string("cannot finish a file: ") + std::strerror(errno);
  return ok ? Outcome::kDone : Outcome::kFailed;
}

ExtractedTree::Outcome ExtractedTree::AddLink(const std::string& path, const std::string& target, std::string& why) {
  std::vector<std::string> parts;
  if (!SplitEntryPath(path, parts)) {
    why = "the name leaves the folder";
    return Outcome::kRefused;
  }
  // The second argument is the number of folders above the link's name, for example 2 for
  // "a/b/link".
  if (!LinkTargetStaysInside(target, static_cast<int>(parts.size()) - 1)) {
    why = "its target " + target + " leaves the folder";
    return Outcome::kSkipped;
  }
  Outcome outcome = Outcome::kDone;
  const int folderFd = ParentOf(parts, true, outcome, why);
  if (folderFd < 0) return outcome;
  outcome = ClearName(folderFd, parts.back(), path, why);
  if (outcome != Outcome::kDone) return outcome;
  if (::symlinkat(target.c_str(), folderFd, parts.back().c_str()) != 0) {
    why = SystemError("cannot create link", path);
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

ExtractedTree::Outcome ExtractedTree::AddHardLink(const std::string& path, const std::string& target,
                                                  std::string& why) {
  std::vector<std::string> parts;
  std::vector<std::string> targetParts;
  if (!SplitEntryPath(path, parts) || !SplitEntryPath(target, targetParts)) {
    why = "the name or its target leaves the folder";
    return Outcome::kRefused;
  }
  Outcome outcome = Outcome::kDone;
  // The target's folders are walked without making any, so a target below a folder not yet
  // extracted is refused; this descriptor is new and is closed on every path below.
  const int targetFolderFd = Walk(targetParts, targetParts.size() - 1, false, outcome, why);
  if (targetFolderFd < 0) {
    // Any failure to reach the target's folder is a refusal, even one that Walk reported as
    // failed.
    if (why.empty()) why = "its target " + target + " is not in the folder";
    return Outcome::kRefused;
  }
  struct stat info {};
  // The last name is not followed, so a link or a folder at the target is refused, as a missing
  // one is.
  if (::fstatat(targetFolderFd, targetParts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    ::close(targetFolderFd);
    why = "its target " + target + " is no file written from the archive";
    return Outcome::kRefused;
  }
  const int folderFd = ParentOf(parts, true, outcome, why);
  // folderFd comes from the cache and is not closed here, unlike targetFolderFd.
  if (folderFd >= 0) outcome = ClearName(folderFd, parts.back(), path, why);
  if (folderFd >= 0 && outcome == Outcome::kDone &&
      ::linkat(targetFolderFd, targetParts.back().c_str(), folderFd, parts.back().c_str(), 0) != 0) {
    why = SystemError("cannot create hard link", path);
    outcome = Outcome::kFailed;
  }
  ::close(targetFolderFd);
  return outcome;
}

}  // namespace orvane
