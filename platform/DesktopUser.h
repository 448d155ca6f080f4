#pragma once
// Running as root on behalf of a desktop user (sudo, pkexec): who that user is.
// Files written into that user's home go through platform/UserFiles.h.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::platform {

struct DesktopUser {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::string name;
  std::string home;
};

// The user behind SUDO_UID / PKEXEC_UID when the process runs as root, else nothing.
std::optional<DesktopUser> DesktopUserOfRoot();
// True when per-user places must be taken from the desktop user's home: root acting
// for a desktop user while HOME is still root's own.
bool ActsForDesktopUser();
// The user whose home the per-user places are in when acting for a desktop user.
std::optional<DesktopUser> ActingDesktopUser();

// The password-database lookup of a user id (nothing when unknown). Tests replace
// it to act for a made-up user; nullptr restores the system's database.
using UserLookup = std::optional<DesktopUser> (*)(std::uint32_t uid);
void SetUserLookup(UserLookup lookup);

}  // namespace orvane::platform
