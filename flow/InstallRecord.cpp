/*
 * Builds, stores and applies the install record that lets an uninstall remove only what the
 * install wrote. OfTree walks a staged tree into lists of relative folders and files. Write stores
 * those lists as a headed text file with one entry per line and renames it into place. Read parses
 * that text back and drops any path that would leave the folder. RemoveRecordedInstall deletes the
 * listed files, then the listed folders deepest first, then the install's own files, opening each
 * path by descriptor without following links; RemoveInstallRecord is the last step and drops the
 * record and perhaps the folder.
 */
#include "flow/InstallRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/FolderHelpers.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

// The first line of every record: Read refuses any file whose first line differs, so changing this
// text makes existing records unreadable.
constexpr const char* kRecordHeading = "Orvane install record 1";
// Read stops once its text already exceeds this 16 MiB limit, so it holds at most one 8192-byte
// buffer beyond it.
constexpr std::size_t kMaxRecordBytes = 16u << 20;

// Callers match these names only at the top of the folder, never deeper.
bool IsOwnFile(const std::string& name) {
  return name == kInstallRecordName || name == kUninstallerName || name == kInstallMarkerName;
}

// Appends depth first, each folder before what it holds; lstat means a link is listed as a file
// and never entered, and an entry that cannot be stat'ed is left out.
void ListTree(const std::string& folder, const std::string& prefix, InstallRecord& record) {
  const std::vector<std::string> names = platform::FolderEntryNames(folder);
  for (const std::string& name : names) {
    const std::string relative = prefix + name;
    if (prefix.empty() && IsOwnFile(name)) continue;
    // A name holding, say, a newline would break the one-entry-per-line format; a skipped folder's
    // contents are not listed either.
    if (!IsContainedRelativePath(relative)) continue;  // cannot be named in a line: stays
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      record.folders.push_back(relative);
      ListTree(path, relative + "/", record);
    } else {
      record.files.push_back(relative);
    }
  }
}

// Opens the folder that holds `relative` below `rootFd`, one element at a
// time and never through a link. Returns the descriptor (or -1) and the last
// element's name.
int OpenParent(int rootFd, const std::string& relative, std::string& name) {
  // Works on a duplicate, so the caller's rootFd is never closed here; each step closes the
  // previous descriptor. For "a/b/c" it opens a, then b, and returns b's descriptor with name set
  // to "c".
  int fd = ::dup(rootFd);
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) {
      name = relative.substr(start);
      return fd;
    }
    const std::string part = relative.substr(start, slash - start);
    // O_NOFOLLOW and O_DIRECTORY make a link or a non-folder in the path fail here instead of
    // leading out of the tree.
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    if (next < 0) return -1;
    fd = next;
    start = slash + 1;
  }
}

// Removes one entry below `rootFd`: true when it is gone (or was gone).
bool RemoveBelow(int rootFd, const std::string& relative, bool folder) {
  std::string name;
  const int parent = OpenParent(rootFd, relative, name);
  // Only a missing element counts as already gone; a link or file in the path, or any other error,
  // counts as not removed.
  if (parent < 0) return errno == ENOENT;
  struct stat info {};
  bool gone = true;
  // When the entry itself is absent, gone stays true; a folder that still holds anything makes the
  // AT_REMOVEDIR call fail and so reports not gone.
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    // A folder listed as a file (or the reverse) was put there by someone else: it stays.
    if (folder == S_ISDIR(info.st_mode)) gone = ::unlinkat(parent, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
    else gone = false;
  }
  ::close(parent);
  return gone;
}

// Collects everything that is not a folder, with paths relative to the first call's folder; out is
// sorted at the end of each call, so the top call returns the whole list sorted.
void CollectFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      CollectFiles(path, prefix + name + "/", out);
    } else {
      out.push_back(prefix + name);
    }
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
}

}  // namespace

bool IsContainedRelativePath(const std::string& path) {
  // Worked cases: "a/b" passes; "", "/a", "a/", "a//b", "./a" and "a/../b" fail, as does any byte
  // below 0x20 or 0x7f.
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  std::size_t start = 0;
  // After the last element start becomes size()+1 and the loop ends; the empty-element check is
  // what rejects doubled slashes.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

InstallRecord InstallRecord::OfTree(const std::string& folder, const std::string& keyName, bool madeFolder) {
  InstallRecord record;
  record.keyName = keyName;
  record.madeFolder = madeFolder;
  ListTree(folder, "", record);
  return record;
}

bool InstallRecord::Read(const std::string& folder, InstallRecord& record) {
  const std::string path = platform::PathAppend(folder, kInstallRecordName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried; end of file or another error ends the loop with what was
    // read so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || text.size() > kMaxRecordBytes) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kRecordHeading) return false;
  InstallRecord read;
  bool keyed = false;
  // Unknown lines are ignored, a later key line replaces an earlier one, "made-folder 0" leaves
  // madeFolder false, and a bad f or d path is dropped alone without failing the record.
  while (std::getline(lines, line)) {
    if (line.rfind("key ", 0) == 0) {
      read.keyName = line.substr(4);
      keyed = true;
    } else if (line == "made-folder 1") {
      read.madeFolder = true;
    } else if (line.rfind("f ", 0) == 0 && IsContainedRelativePath(line.substr(2))) {
      read.files.push_back(line.substr(2));
    } else if (line.rfind("d ", 0) == 0 && IsContainedRelativePath(line.substr(2))) {
      read.folders.push_back(line.substr(2));
    }
  }
  // On false, record is left untouched; only a read with a non-empty key replaces it.
  if (!keyed || read.keyName.empty()) return false;
  record = std::move(read);
  return true;
}

bool InstallRecord::Write(const std::string& folder) const {
  std::string text = std::string(kRecordHeading) + "\nkey " + keyName + "\nmade-folder " + (madeFolder ? "1" : "0") +
                     "\n";
  for (const std::string& entry : folders) text += "d " + entry + "\n";
  for (const std::string& entry : files) text += "f " + entry + "\n";
  const std::string path = platform::PathAppend(folder, kInstallRecordName);
  // The process id keeps two processes writing at once from sharing one temporary file.
  const std::string temporary = path + ".part." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  // fsync and close run even after a failed write, so the descriptor is always closed; rename is
  // tried only when every step succeeded, so the old record is replaced whole or not at all.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

RemovalResult RemoveRecordedInstall(const std::string& folder, const InstallRecord& record, bool keepRecord) {
  RemovalResult result;
  // A missing folder counts as fully removed; any other failure to open it, such as a link in its
  // place, reports ours false with nothing touched.
  const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) {
    result.ours = errno == ENOENT;
    return result;
  }
  for (const std::string& file : record.files) {
    // A failure marks the removal incomplete, but the remaining files are still tried.
    if (!RemoveBelow(root, file, false)) result.ours = false;
  }
  // Deepest first: a folder goes once what it held is gone; one the person
  // filled stays with what they put there.
  std::vector<std::string> folders = record.folders;
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    // Sorts by slash count, so "a/b" comes before "a"; the order among folders of equal depth does
    // not matter, since neither holds the other.
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  // Failures are ignored here and do not clear ours: a folder still holding the person's files
  // simply stays.
  for (const std::string& sub : folders) RemoveBelow(root, sub, true);
  // The uninstaller, then the marker, then (when not kept) the record: until
  // the last of them is gone the folder is still known as ours.
  for (const char* own : {kUninstallerName, kInstallMarkerName}) {
    if (!RemoveBelow(root, own, false)) result.ours = false;
  }
  ::close(root);
  // Paths are relative, so only the top-level record is taken out of this list.
  result.kept = ListFiles(folder);
  result.kept.erase(std::remove(result.kept.begin(), result.kept.end(), kInstallRecordName), result.kept.end());
  if (!keepRecord) RemoveInstallRecord(folder, record);
  return result;
}

void RemoveInstallRecord(const std::string& folder, const InstallRecord& record) {
  ::unlink(platform::PathAppend(folder, kInstallRecordName).c_str());
  // rmdir fails on a folder that still holds anything, so the person's files keep it.
  if (record.madeFolder) ::rmdir(folder.c_str());
}

bool RemoveUnrecordedInstall(const std::string& folder) {
  const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) return RemoveFolderTree(folder);  // a link in its place goes as a link
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && !IsOwnFile(name)) names.push_back(name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    struct stat info {};
    if (::fstatat(root, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      RemoveFolderTree(platform::PathAppend(folder, name));
    } else {
      ::unlinkat(root, name.c_str(), 0);
    }
  }
  for (const char* own : {kInstallRecordName, kUninstallerName, kInstallMarkerName}) {
    RemoveBelow(root, own, false);
  }
  ::close(root);
  // True only when the folder itself is gone; anything left inside keeps it.
  return ::rmdir(folder.c_str()) == 0;
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> files;
  CollectFiles(folder, "", files);
  return files;
}

}  // namespace orvane
