#pragma once
// Writing into the home of the desktop user the installer acts for.
//
// Run as root for a desktop user (sudo, pkexec), everything the installer
// creates under that user's home is created with the user's file-system
// identity: the calling thread's file-system uid and gid and its group list
// are switched to the user's for the time of the operation (they belong to
// the thread, not the process, so other threads keep root's rights). The
// kernel then checks every step of the path, links included, as it would for
// the user, and what is created belongs to the user from the start. A link the
// user planted therefore leads nowhere the user could not write anyway, while
// a link the user set up on purpose (a Downloads folder on another disk) keeps
// working. This was chosen over descriptor walks with O_NOFOLLOW and fchown:
// those refuse legitimate links, need extra checks for hard links and files of
// other users, and still create as root first.
//
// For an ordinary user, for plain root, and for paths outside the acting
// user's home, nothing is switched: the process's own identity applies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopUser.h"

namespace orvane::platform {

// The acting desktop user when `path` lies inside that user's home (compared
// as text after "." and ".." are resolved), else nothing.
std::optional<DesktopUser> ActingUserOwning(const std::string& path);

// True when `path` lies strictly inside `folder`, compared as text after "."
// and ".." are resolved; both must be absolute.
bool PathIsInside(const std::string& path, const std::string& folder);

// Switches the calling thread to the file-system identity that writes `path`
// for the life of the object: the acting desktop user's for a path in that
// user's home, the process's own for any other path. Scopes nest; each one
// restores what was in force before it. Only the calling thread is affected;
// a thread started inside a scope would inherit the identity, so start none there.
class UserFileScope {
 public:
  explicit UserFileScope(const std::string& path);
  ~UserFileScope();
  UserFileScope(const UserFileScope&) = delete;
  UserFileScope& operator=(const UserFileScope&) = delete;

  // False when a needed switch failed; nothing may be written then.
  bool Ok() const { return ok_; }

 private:
  struct Identity {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::vector<std::uint32_t> groups;
  };
  static Identity CurrentIdentity();
  static bool Apply(const Identity& identity);

  bool ok_ = true;
  bool switched_ = false;
  Identity previous_;
};

// Opens `path` with the given open(2) flags and creation mode under the
// identity UserFileScope gives it. A file descriptor, or -1 (errno set).
int OpenUserFile(const std::string& path, int flags, unsigned mode);

// Replaces `path` with `content` atomically (a new file beside it, written,
// given `mode`, flushed and renamed over the old one) under the identity
// UserFileScope gives it. False, with nothing left behind, on failure.
bool ReplaceUserFile(const std::string& path, const std::string& content, unsigned mode);

}  // namespace orvane::platform
