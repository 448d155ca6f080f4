#pragma once
// Root acting for a made-up desktop user, as under sudo: the user has the real
// unprivileged identity of the "nobody" account and a home inside the test's
// TempHome; HOME is set to the made-up root home, so the installer takes the
// per-user places from the desktop user. The password-database lookup is
// replaced for the life of the object; nothing of the real system is touched.
// Only for a test that runs as root (CanRun).
#include <cstdint>
#include <string>

#include "tests/support/TempHome.h"

namespace orvane::test {

class FakeDesktopUser {
 public:
  static bool CanRun();

  explicit FakeDesktopUser(TempHome& home);
  ~FakeDesktopUser();
  FakeDesktopUser(const FakeDesktopUser&) = delete;
  FakeDesktopUser& operator=(const FakeDesktopUser&) = delete;

  std::uint32_t Uid() const { return uid_; }
  std::uint32_t Gid() const { return gid_; }
  const std::string& Home() const { return home_; }
  std::string Path(const std::string& relative) const { return home_ + "/" + relative; }

  // Creates the folders of `relative` below the home, owned by the user, as the user would.
  void MakeFolder(const std::string& relative) const;
  // Puts a link owned by the user at `relative` (its folder made first) pointing to `target`.
  void PlantLink(const std::string& relative, const std::string& target) const;

 private:
  std::uint32_t uid_ = 65534;
  std::uint32_t gid_ = 65534;
  std::string home_;
};

}  // namespace orvane::test
