/*
 * Lets a process running as root, while acting for a desktop user, use that user's rights on files
 * in the user's home by switching the calling thread's filesystem uid, gid and supplementary
 * groups. UserFileScope switches on construction and restores on destruction; thread_local state
 * keeps the thread's original identity and nesting depth, so a scope for a path outside the home,
 * opened inside a user scope, switches back to the process's own identity.
 */
#include "platform/UserFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>


#include "platform/PathUtil.h"

namespace orvane::platform {
namespace {

// The identity the thread had before its first switch, and how many switched
// scopes are open on it.
struct ThreadState {
  // Counts open scopes that really switched; uid, gid and groups are captured whenever a scope is
  // built at depth zero.
  int depth = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::vector<std::uint32_t> groups;
};
thread_local ThreadState t_state;

std::atomic<unsigned> g_tempCounter{0};


std::vector<std::uint32_t> GroupsOf(const DesktopUser& user) {
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When 64 entries are too few, getgrouplist stores the needed size in count and the second call
  // uses it; a second failure leaves only the primary group.
  if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) count = 0;
  }
  groups.resize(static_cast<std::size_t>(count));
  if (groups.empty()) groups.push_back(user.gid);
  return {groups.begin(), groups.end()};
}

// The kernel keeps credentials per thread; glibc's setgroups would change
// every thread of the process, so the system call is made directly.
bool SetThreadGroups(const std::vector<std::uint32_t>& groups) {
  const std::vector<gid_t> list(groups.begin(), groups.end());
  return ::syscall(SYS_setgroups, list.size(), list.data()) == 0;
}

// setfsuid returns the previous value and -1 changes nothing, so this reads the current filesystem
// uid.
std::uint32_t CurrentFsUid() { return static_cast<std::uint32_t>(::setfsuid(static_cast<uid_t>(-1))); }
std::uint32_t CurrentFsGid() { return static_cast<std::uint32_t>(::setfsgid(static_cast<gid_t>(-1))); }

}  // namespace

bool PathIsInside(const std::string& path, const std::string& folder) {
  const std::string inner = NormalizedPath(path);
  std::string outer = NormalizedPath(folder);
  // A path equal to the folder is not inside it, and the added slash keeps "/srv/abc" from
  // matching "/srv/ab".
  if (inner.empty() || outer.empty() || inner == outer) return false;
  if (outer != "/") outer += '/';
  return inner.rfind(outer, 0) == 0;
}

std::optional<DesktopUser> ActingUserOwning(const std::string& path) {
  auto user = ActingDesktopUser();
  if (!user) return std::nullopt;
  const std::string home = NormalizedPath(user->home);
  // A user whose home is empty or "/" owns nothing, else every absolute path would qualify.
  if (home.empty() || home == "/") return std::nullopt;
  if (NormalizedPath(path) != home && !PathIsInside(path, home)) return std::nullopt;
  return user;
}

UserFileScope::Identity UserFileScope::CurrentIdentity() {
  Identity identity{CurrentFsUid(), CurrentFsGid(), {}};
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    groups.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    identity.groups.assign(groups.begin(), groups.end());
  }
  return identity;
}

bool UserFileScope::Apply(const Identity& identity) {
  // Back to root first when leaving a user's identity: the group list needs the rights.
  if (identity.uid == 0) ::setfsuid(0);
  if (!SetThreadGroups(identity.groups)) return false;
  ::setfsgid(static_cast<gid_t>(identity.gid));
  ::setfsuid(static_cast<uid_t>(identity.uid));
  // Success is checked by reading the values back, since setfsuid and setfsgid report no error.
  return CurrentFsUid() == identity.uid && CurrentFsGid() == identity.gid;
}

UserFileScope::UserFileScope(const std::string& path) {
  Identity wanted;
  if (const auto user = ActingUserOwning(path)) {
    wanted = Identity{user->uid, user->gid, GroupsOf(*user)};
  } else if (t_state.depth > 0) {
    wanted = Identity{t_state.uid, t_state.gid, t_state.groups};  // the process's own, inside a user's scope
  } else {
    return;  // nothing switched: ordinary user, plain root, or a path outside the home
  }
  previous_ = CurrentIdentity();
  if (t_state.depth == 0) {
    t_state.uid = previous_.uid;
    t_state.gid = previous_.gid;
    t_state.groups = previous_.groups;
  }
  // Already the wanted identity: switched_ stays false and the destructor does nothing.
  if (previous_.uid == wanted.uid && previous_.gid == wanted.gid && previous_.groups == wanted.groups) return;
  switched_ = true;
  ++t_state.depth;
  ok_ = Apply(wanted);
}

UserFileScope::~UserFileScope() {
  if (!switched_) return;
  Apply(previous_);
  --t_state.depth;
}

int OpenUserFile(const std::string& path, int flags, unsigned mode) {
  UserFileScope scope(path);
  if (!scope.Ok()) {
    errno = EACCES;
    return -1;
  }
  return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
}

bool ReplaceUserFile(const std::string& path, const std::string& content, unsigned mode) {
  UserFileScope scope(path);
  if (!scope.Ok()) return false;
  // Content goes to a uniquely named sibling that is renamed over the target, so readers see the
  // old file or the whole new one; pid and counter keep concurrent writers apart.
  const std::string temporary =
      path + ".part." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
    // An interrupted write is retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  ok = ok && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace orvane::platform
