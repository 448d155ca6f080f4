/*
 * Finds the desktop user behind a root process from SUDO_UID or PKEXEC_UID, taking uid, primary
 * group, name and home from the password database or from a lookup a caller installs.
 * ActingDesktopUser further requires HOME to be unset, empty or root's own home.
 */
#include "platform/DesktopUser.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

std::optional<DesktopUser> SystemUserOfUid(std::uint32_t uid) {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  // A missing entry returns zero but leaves found null, so both are checked.
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return DesktopUser{found->pw_uid, found->pw_gid, found->pw_name, found->pw_dir};
}

std::atomic<UserLookup> g_lookup{nullptr};

std::optional<DesktopUser> UserOfUid(std::uint32_t uid) {
  const UserLookup lookup = g_lookup.load(std::memory_order_acquire);
  return lookup != nullptr ? lookup(uid) : SystemUserOfUid(uid);
}

std::optional<std::uint32_t> UidFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // The whole text must be digits. Zero is refused, so the root account itself is never returned,
  // and so are values above 0xFFFFFFFE. Example: "1000" gives 1000, while "1000x" gives nothing.
  if (*end != '\0' || value == 0 || value > 0xFFFFFFFEul) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void SetUserLookup(UserLookup lookup) { g_lookup.store(lookup, std::memory_order_release); }

std::optional<DesktopUser> DesktopUserOfRoot() {
  if (::geteuid() != 0) return std::nullopt;
  auto uid = UidFromEnvironment("SUDO_UID");
  if (!uid) uid = UidFromEnvironment("PKEXEC_UID");
  if (!uid) return std::nullopt;
  return UserOfUid(*uid);
}

std::optional<DesktopUser> ActingDesktopUser() {
  auto user = DesktopUserOfRoot();
  if (!user) return std::nullopt;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return user;
  const auto root = UserOfUid(0);
  // A HOME set to anything other than root's home gives no user.
  if (root && root->home == home) return user;
  return std::nullopt;
}

bool ActsForDesktopUser() { return ActingDesktopUser().has_value(); }

}  // namespace orvane::platform
