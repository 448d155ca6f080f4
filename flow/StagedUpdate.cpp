/*
 * Puts a finished installation in place of a folder in one step and clears up after it. Prepare
 * makes an empty staging folder named after this process beside the folder, the caller fills it
 * through Staging(), and Commit swaps it with the folder, by an atomic exchange or, failing that,
 * by two renames. RetireOldInstall then removes the old installation's recorded files and moves
 * what remains into the new folder. An uncommitted staging folder goes with the object.
 * SweepLeftovers handles the side folders of runs whose process has ended.
 */
#include "flow/StagedUpdate.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/FolderHelpers.h"
#include "flow/InstallRecord.h"
#include "core/Log.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

// Builds the hidden side name in the folder's parent: folder "/opt/app", kind "new", pid 123 gives
// "/opt/.app.new.123", so a rename between the two stays on one file system.
std::string SideName(const std::string& folder, const char* kind, long pid) {
  return platform::PathAppend(platform::PathRemoveFileSpec(folder),
                              "." + platform::PathFileName(folder) + "." + kind + "." + std::to_string(pid));
}

// Signal 0 only tests for the process: ESRCH means no such process, while EPERM (alive but not
// ours) counts as still running. Pids of zero or below, which kill reads as process groups, and
// this process's own pid never count as gone.
bool ProcessIsGone(long pid) { return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Moves `from` to `to` only when nothing stands at `to`.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  // The existence test and the move are one call, failing with EEXIST when something is at `to`,
  // so nothing created in between is overwritten.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Moves the entries of `old` (below `prefix`) to the same places in `folder`
// where those are free; folders present on both sides are merged.
void CarryOver(const std::string& old, const std::string& folder) {
  const std::vector<std::string> names = platform::FolderEntryNames(old);
  for (const std::string& name : names) {
    const std::string from = old + "/" + name;
    const std::string to = folder + "/" + name;
    struct stat source {}, target {};
    // An entry that vanished since the listing is passed over.
    if (::lstat(from.c_str(), &source) != 0) continue;
    if (::lstat(to.c_str(), &target) != 0) {
      // A failed move leaves the entry in `old`, where RetireOldInstall later finds and logs it.
      MoveNoReplace(from, to);
    } else if (S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode)) {
      // The emptied source folder is removed; rmdir fails, and the folder stays, while anything in
      // it could not move. A file clashing with a file, or a folder with a file, stays in `old`.
      CarryOver(from, to);
      ::rmdir(from.c_str());
    }
  }
}

}  // namespace

// Trailing slashes are trimmed so "/opt/app/" gives the name "app" for the side names; a lone "/"
// is kept.
StagedUpdate::StagedUpdate(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

StagedUpdate::~StagedUpdate() {
  if (!committed_) Discard();
}

bool StagedUpdate::Prepare() {
  staging_ = SideName(folder_, "new", ::getpid());
  RemoveFolderTree(staging_);  // only this process makes this name
  CreateFolderPath(staging_);
  struct stat info {};
  // CreateFolderPath reports nothing, so the result is checked here; lstat also refuses a link
  // standing at the staging name.
  if (::lstat(staging_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    WriteLog("Staging folder %s cannot be made.", staging_.c_str());
    return false;
  }
  return true;
}

bool StagedUpdate::Commit() {
  struct stat info {};
  // No folder yet: a first install, where a plain rename of the staging folder is enough. On
  // failure staging_ is kept, so the destructor removes it.
  if (::lstat(folder_.c_str(), &info) != 0) {
    CreateParentFolders(folder_);
    committed_ = ::rename(staging_.c_str(), folder_.c_str()) == 0;
    if (!committed_) WriteLog("The new installation cannot be put in place (%s).", std::strerror(errno));
    return committed_;
  }
  ::chmod(staging_.c_str(), info.st_mode & 07777);
  // After a successful exchange the old installation sits under the staging name, so that is what
  // gets retired.
  std::string retired = staging_;
  // RENAME_EXCHANGE swaps both names atomically, so the folder path never stands empty.
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, folder_.c_str(), RENAME_EXCHANGE) != 0) {
    // A file system without the exchange: the old folder goes aside first.
    retired = SideName(folder_, "old", ::getpid());
    // Clears a side folder that an earlier process with the same pid may have left.
    RemoveFolderTree(retired);
    if (::rename(folder_.c_str(), retired.c_str()) != 0) {
      WriteLog("The old installation cannot be put aside (%s).", std::strerror(errno));
      return false;
    }
    if (::rename(staging_.c_str(), folder_.c_str()) != 0) {
      WriteLog("The new installation cannot be put in place (%s).", std::strerror(errno));
      ::rename(retired.c_str(), folder_.c_str());
      return false;
    }
  }
  // Set before retiring, so the destructor does not remove the staging name, which now holds the
  // old installation.
  committed_ = true;
  RetireOldInstall(retired, folder_);
  return true;
}

void StagedUpdate::Discard() {
  // Empty when Prepare never ran or Discard already did, so repeated calls do nothing.
  if (staging_.empty()) return;
  RemoveFolderTree(staging_);
  staging_.clear();
}

void StagedUpdate::SweepLeftovers(const std::string& folder) {
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::string parent = platform::PathRemoveFileSpec(name);
  const std::string prefix = "." + platform::PathFileName(name) + ".";
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return;
  // Names are collected first and acted on after closedir, so the renames and removals in the
  // parent do not disturb the listing.
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entryName.rfind(prefix, 0) == 0) leftovers.push_back(entryName.substr(prefix.size()));
  }
  ::closedir(dir);
  for (const std::string& rest : leftovers) {
    const bool staged = rest.rfind("new.", 0) == 0;
    if (!staged && rest.rfind("old.", 0) != 0) continue;
    // "new." and "old." are both four characters: ".app.old.4321" gives rest "old.4321" and digits
    // "4321".
    const std::string digits = rest.substr(4);
    // Only plain digits, nine at most, so strtol cannot overflow a long.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (!ProcessIsGone(pid)) continue;
    const std::string path = platform::PathAppend(parent, prefix + rest);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    WriteLog("Left by an interrupted run (%ld) : %s.", pid, path.c_str());
    // An old installation goes back under the folder's name only while that name is free; when the
    // move fails, and for every staging folder, it goes through RetireOldInstall.
    if (!staged && !platform::PathFileExists(name) && MoveNoReplace(path, name)) continue;
    RetireOldInstall(path, name);
  }
}

// With a record, the recorded files go but not the folder itself, which holds the person's files.
// Those are carried into `folder`, and `old` is removed only when no file is left in it.
void RetireOldInstall(const std::string& old, const std::string& folder) {
  InstallRecord record;
  if (InstallRecord::Read(old, record)) {
    record.madeFolder = false;  // the folder itself goes below, once the person's files have moved
    RemoveRecordedInstall(old, record);
  } else {
    RemoveFolderTree(old);  // an installation of an earlier version: all of it was ours
    return;
  }
  // With no folder to move into, everything left stays in `old` and each file is logged as kept.
  if (platform::PathIsFolder(folder)) CarryOver(old, folder);
  const std::vector<std::string> kept = ListFiles(old);
  for (const std::string& file : kept) WriteLog("Kept, not moved into the new installation : %s/%s", old.c_str(), file.c_str());
  if (kept.empty()) RemoveFolderTree(old);
}

}  // namespace orvane
