/*
 * Keeps one registry root as a text file and serialises access with flock on a side file. Load
 * takes a shared lock, reads and parses. Update holds an exclusive lock across the read, the
 * caller's change and the write, so concurrent updaters cannot drop each other's edits. Writes go
 * to a uniquely named temporary file that is synced and renamed over the store, and then the
 * folder is synced. A damaged store parses as empty and is renamed to a fresh .damaged name before
 * the first write.
 */
#include "install/RegStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/FolderHelpers.h"
#include "core/Log.h"
#include "platform/FileWrite.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/UserFiles.h"

namespace orvane {
namespace {

// Read on every write; null means no call is made.
std::atomic<RegStore::WriteHook> g_writeHook{nullptr};
// Shared by all stores in the process, so two writes from one process never pick the same
// temporary name.
std::atomic<unsigned> g_tempCounter{0};
// Names tried for a damaged file kept aside before giving up.
constexpr int kDamagedNameAttempts = 100;

// flock on "<file>.lock" for the life of the object.
class StoreLock {
 public:
  StoreLock(const std::string& file, bool exclusive) {
    // Parent folders are created first, so the lock file can be created on a first run.
    CreateParentFolders(file);
    fd_ = platform::OpenUserFile(file + ".lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // If the lock file cannot be opened, fd_ stays -1: the object holds no lock and the destructor
    // closes nothing.
    if (fd_ < 0) return;
    int result;
    do {
      // Retries only when a signal interrupts the wait.
      result = ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    } while (result != 0 && errno == EINTR);
  }
  ~StoreLock() {
    // Closing the descriptor releases the flock.
    if (fd_ >= 0) ::close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

RegStore::RegStore(std::string file, std::string rootName) : file_(std::move(file)), rootName_(std::move(rootName)) {}

// Any root other than CurrentUser maps to the machine store.
RegStore RegStore::ForRoot(RegRoot root) {
  if (root == RegRoot::CurrentUser) return RegStore(platform::UserStoreFile(), "HKEY_CURRENT_USER");
  return RegStore(platform::MachineStoreFile(), "HKEY_LOCAL_MACHINE");
}

void RegStore::SetWriteHook(WriteHook hook) { g_writeHook.store(hook); }

bool RegStore::ReadText(std::string& text) const {
  text.clear();
  const int fd = platform::OpenUserFile(file_, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  // A missing file counts as an empty store and success. Any other open failure is a failure,
  // including a symbolic link refused by O_NOFOLLOW.
  if (fd < 0) return errno == ENOENT;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // Interrupted reads are retried. A real error stops reading and makes the result false, while
    // end of file stops with it true.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok;
}

std::vector<RegKeyRecord> RegStore::Load() const {
  StoreLock lock(file_, false);
  std::string text;
  std::vector<RegKeyRecord> keys;
  std::string error;
  if (!ReadText(text)) {
    WriteLog("Registry store %s cannot be read.\n", file_.c_str());
    // Unreadable and damaged files both return an empty vector, so only the log tells them apart
    // from an empty store.
    return {};
  }
  if (!ParseRegFile(text, rootName_, keys, error)) {
    WriteLog("Registry store %s is damaged (%s); read as empty.\n", file_.c_str(), error.c_str());
    return {};
  }
  return keys;
}

namespace {

// Moves `from` to `to` unless `to` exists (then false with EEXIST).
bool RenameNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing an existing target.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only a file system or kernel lacking the flag falls back; other errors, EEXIST included, go
  // straight to the caller.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a second name, then the first one goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) == 0) return true;
  // When the old name cannot be removed, the new one is dropped again and the unlink error is
  // restored for the caller's message.
  const int error = errno;
  ::unlink(to.c_str());
  errno = error;
  return false;
}

}  // namespace

bool RegStore::KeepDamagedFile() const {
  const long long now = static_cast<long long>(std::time(nullptr));
  const int pid = static_cast<int>(::getpid());
  const platform::UserFileScope scope(file_);  // in the desktop user's home: moved as that user
  // Without a usable scope, no rename is tried at all.
  if (!scope.Ok()) {
    WriteLog("Registry store %s is damaged and cannot be kept aside; it is not written.\n", file_.c_str());
    return false;
  }
  for (int attempt = 0; attempt < kDamagedNameAttempts; ++attempt) {
    char suffix[80];
    if (attempt == 0) {
      // For example, time 1000 and pid 42 give ".damaged-1000-42", then ".damaged-1000-42-1" and
      // so on up to "-99", as long as each name already exists.
      std::snprintf(suffix, sizeof suffix, ".damaged-%lld-%d", now, pid);
    } else {
      std::snprintf(suffix, sizeof suffix, ".damaged-%lld-%d-%d", now, pid, attempt);
    }
    const std::string aside = file_ + suffix;
    if (RenameNoReplace(file_, aside)) {
      WriteLog("Registry store %s was damaged; kept aside as %s.\n", file_.c_str(), aside.c_str());
      return true;
    }
    // Only a name clash moves on to the next attempt; any other error ends the search.
    if (errno != EEXIST) break;
  }
  WriteLog("Registry store %s is damaged and cannot be kept aside (%s); it is not written.\n", file_.c_str(),
           std::strerror(errno));
  return false;
}

bool RegStore::WriteText(const std::string& text) const {
  const platform::UserFileScope scope(file_);  // in the desktop user's home: written as that user
  if (!scope.Ok()) return false;
  const std::string temporary =
      file_ + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // Writing in two halves gives the test hook a point where the temporary file is half written.
  // The store itself is untouched until the rename.
  const std::size_t half = text.size() / 2;
  bool ok = platform::WriteAll(fd, text.data(), half);
  if (const WriteHook hook = g_writeHook.load()) hook(fd);
  ok = ok && platform::WriteAll(fd, text.data() + half, text.size() - half);
  ok = ok && ::fsync(fd) == 0;
  // close runs even after a failed write so the descriptor is not left open, and a close failure
  // also fails the write.
  ok = ::close(fd) == 0 && ok;
  // rename replaces the store in one step, so readers see either the old text or the new text.
  if (ok) ok = ::rename(temporary.c_str(), file_.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable. Failure here is ignored, since the new
  // text is already in place.
  const int folder = ::open(platform::PathRemoveFileSpec(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

long RegStore::Update(const std::function<long(std::vector<RegKeyRecord>&, bool&)>& change) const {
  // The exclusive lock is held from the read through the write, so two updaters cannot interleave.
  StoreLock lock(file_, true);
  std::string text;
  std::vector<RegKeyRecord> keys;
  std::string error;
  bool damaged = false;
  if (!ReadText(text)) {
    WriteLog("Registry store %s cannot be read.\n", file_.c_str());
    // An unreadable store is reported without calling change.
    return kRegAccessDenied;
  }
  if (!ParseRegFile(text, rootName_, keys, error)) {
    WriteLog("Registry store %s is damaged (%s); read as empty.\n", file_.c_str(), error.c_str());
    keys.clear();
    damaged = true;
  }
  bool changed = false;
  const long result = change(keys, changed);
  // Nothing is written when change fails or reports no change, and a damaged file then stays where
  // it is.
  if (result != kRegSuccess || !changed) return result;
  // The damaged file must be kept aside before the new text replaces it; if that fails, the write
  // is refused.
  if (damaged && !KeepDamagedFile()) return kRegWriteFault;
  return WriteText(FormatRegFile(rootName_, keys)) ? kRegSuccess : kRegWriteFault;
}

}  // namespace orvane
