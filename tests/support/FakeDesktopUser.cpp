/*
 * Sets up, as root, a made-up desktop user: the constructor takes the uid and gid of the "nobody"
 * account when that exists, builds the user's home and a root-only home inside the TempHome,
 * stores both users in globals and points the platform's user lookup at Lookup, which answers only
 * uid 0 and that user's uid. The destructor unhooks the lookup. MakeFolder and PlantLink make
 * entries below the home owned by the user.
 */
#include "tests/support/FakeDesktopUser.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>

#include "platform/Administrator.h"
#include "platform/DesktopUser.h"

namespace orvane::test {
namespace {

// Lookup reads g_root and g_user under the same lock the constructor writes them with.
std::mutex g_mutex;
platform::DesktopUser g_root;
platform::DesktopUser g_user;

std::optional<platform::DesktopUser> Lookup(std::uint32_t uid) {
  std::lock_guard lock(g_mutex);
  if (uid == 0) return g_root;
  if (uid == g_user.uid) return g_user;
  return std::nullopt;
}

void Require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("FakeDesktopUser: " + what);
}

}  // namespace

bool FakeDesktopUser::CanRun() { return platform::IsAdministrator(); }

FakeDesktopUser::FakeDesktopUser(TempHome& home) {
  // When "nobody" is unknown, uid and gid keep their 65534 defaults.
  if (const passwd* nobody = ::getpwnam("nobody")) {
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
  }
  const std::string rootHome = home.Path("root-home");
  home_ = home.Path("users/desktop");
  // The user must reach its home through the test's folders.
  Require(::chmod(home.Root().c_str(), 0755) == 0, "chmod root");
  Require(::mkdir(home.Path("users").c_str(), 0755) == 0, "mkdir users");
  // mkdir fails on an existing folder and Require then throws, so each TempHome can hold one
  // FakeDesktopUser.
  Require(::mkdir(home_.c_str(), 0755) == 0 && ::chown(home_.c_str(), uid_, gid_) == 0, "make home");
  Require(::mkdir(rootHome.c_str(), 0700) == 0, "make root home");
  {
    std::lock_guard lock(g_mutex);
    g_root = platform::DesktopUser{0, 0, "root", rootHome};
    g_user = platform::DesktopUser{uid_, gid_, "orvane-desktop-user", home_};
  }
  platform::SetUserLookup(&Lookup);
  home.SetEnv("HOME", rootHome);
  home.SetEnv("SUDO_UID", std::to_string(uid_));
}

FakeDesktopUser::~FakeDesktopUser() { platform::SetUserLookup(nullptr); }

void FakeDesktopUser::MakeFolder(const std::string& relative) const {
  std::string path = home_;
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    path += "/" + relative.substr(start, end - start);
    // Only folders this call creates are chowned; an existing one keeps its owner and its failed
    // mkdir is not an error. E.g. "a/b" makes home/a, then home/a/b.
    if (::mkdir(path.c_str(), 0755) == 0) Require(::chown(path.c_str(), uid_, gid_) == 0, "chown " + path);
    start = end + 1;
  }
}

void FakeDesktopUser::PlantLink(const std::string& relative, const std::string& target) const {
  const auto slash = relative.rfind('/');
  if (slash != std::string::npos) MakeFolder(relative.substr(0, slash));
  const std::string path = Path(relative);
  // A link already at `path` makes symlink fail and Require throw; lchown changes the link itself,
  // not its target.
  Require(::symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
  Require(::lchown(path.c_str(), uid_, gid_) == 0, "lchown " + path);
}

}  // namespace orvane::test
