// Root acting for a desktop user writes into that user's home as that user:
// links the user planted lead nowhere the user could not write, and what is
// written belongs to the user.
#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <tuple>

#include "core/FolderHelpers.h"
#include "core/Log.h"
#include "core/Startup.h"
#include "download/TransferRules.h"
#include "install/CMyRegKey.h"
#include "install/ProductIcons.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "tests/support/FakeDesktopUser.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// Every entry below a folder (links not followed): path -> (mode, owner, size, change time).
using Snapshot = std::map<std::string, std::tuple<unsigned, unsigned, long long, long long>>;
Snapshot* g_walk = nullptr;

int Record(const char* path, const struct stat* info, int, FTW*) {
  (*g_walk)[path] = {info->st_mode, info->st_uid, static_cast<long long>(info->st_size),
                     static_cast<long long>(info->st_ctim.tv_sec) * 1000000000 + info->st_ctim.tv_nsec};
  return 0;
}

Snapshot Walk(const std::string& folder) {
  Snapshot entries;
  g_walk = &entries;
  ::nftw(folder.c_str(), Record, 16, FTW_PHYS);
  g_walk = nullptr;
  return entries;
}

// Everything the installer writes into a user's home: the log, the package
// download and its descriptor file, the shortcuts and the user store.
struct Written {
  std::string log;
  std::string target;
  int targetFd = -1;
  int cfgFd = -1;
  long storeResult = -1;
};

Written WriteEverything(const std::string& installFolder) {
  Written out;
  out.log = InstallLogPath();
  GetLog().Open(out.log);
  WriteLog("A line of the desktop user's log.");
  const std::string downloads = platform::PathAppend(platform::DownloadsFolder(), "Lumtar/Orvane");
  CreateFolderPath(downloads);
  out.target = platform::PathAppend(downloads, "LumtarOrvane_x64.exe");
  int error = 0;
  out.cfgFd = OpenOutputFile(out.target + ".cfg", error);
  out.targetFd = OpenOutputFile(out.target, error);
  for (const int fd : {out.cfgFd, out.targetFd}) {
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "x", 1), 1);
      ::close(fd);
    }
  }
  ShortcutRequest request{installFolder, "Lumtar Orvane.exe", "Lumtar Orvane", "https://www.lumtar.com/", true, true,
                          false};
  CreateIcons(request, nullptr);
  CMyRegKey key;
  out.storeResult = key.Create(RegRoot::CurrentUser, "Software\\Lumtar\\Orvane");
  if (out.storeResult == kRegSuccess) out.storeResult = key.WriteString("InstallFolder", installFolder);
  GetLog().Open("");
  return out;
}

// The owners of everything below the user's home that is not the user.
std::vector<std::string> NotOwnedByUser(const test::FakeDesktopUser& user) {
  std::vector<std::string> others;
  for (const auto& [path, entry] : Walk(user.Home())) {
    if (std::get<1>(entry) != user.Uid()) others.push_back(path + " (uid " + std::to_string(std::get<1>(entry)) + ")");
  }
  return others;
}

TEST(DesktopUserWritesTest, WhatIsWrittenInTheHomeBelongsToTheUser) {
  if (!test::FakeDesktopUser::CanRun()) GTEST_SKIP() << "needs root: acting for a desktop user happens only as root";
  test::TempHome home;
  test::FakeDesktopUser user(home);
  ASSERT_EQ(platform::HomeFolder(), user.Home());
  user.MakeFolder("Desktop");
  const Written written = WriteEverything(home.Path("sysroot/opt/Lumtar/Orvane"));

  EXPECT_NE(test::ReadWholeFile(written.log).find("A line of the desktop user's log."), std::string::npos);
  EXPECT_EQ(written.log.rfind(user.Home() + "/Documents/", 0), 0u) << written.log;
  EXPECT_GE(written.cfgFd, 0);
  EXPECT_GE(written.targetFd, 0);
  EXPECT_EQ(test::ReadWholeFile(written.target), "x");
  EXPECT_TRUE(platform::PathFileExists(user.Path("Desktop/Lumtar Orvane.desktop")));
  EXPECT_TRUE(platform::PathFileExists(user.Path(".local/share/applications/Lumtar Orvane/Lumtar Orvane.desktop")));
  EXPECT_EQ(written.storeResult, kRegSuccess);
  EXPECT_TRUE(platform::PathFileExists(user.Path(".config/lumtar-setup/user.reg")));
  EXPECT_EQ(NotOwnedByUser(user), std::vector<std::string>{});
}

TEST(DesktopUserWritesTest, LinksPlantedByTheUserLeadNowhere) {
  if (!test::FakeDesktopUser::CanRun()) GTEST_SKIP() << "needs root: acting for a desktop user happens only as root";
  test::TempHome home;
  test::FakeDesktopUser user(home);
  // A folder only root may write, with a place for each link to lead to.
  const std::string rootOnly = home.Path("root-only");
  for (const char* folder : {"", "/log", "/downloads", "/applications"}) {
    ASSERT_EQ(::mkdir((rootOnly + folder).c_str(), 0755), 0);
  }
  user.PlantLink("Documents/Lumtar/Orvane/Log", rootOnly + "/log");
  user.PlantLink("Downloads", rootOnly + "/downloads");
  user.PlantLink(".local/share/applications", rootOnly + "/applications");
  user.MakeFolder("Desktop");
  const Snapshot before = Walk(rootOnly);

  const Written written = WriteEverything(home.Path("sysroot/opt/Lumtar/Orvane"));

  EXPECT_EQ(Walk(rootOnly), before);
  EXPECT_LT(written.cfgFd, 0);
  EXPECT_LT(written.targetFd, 0);
  // What has a place of its own in the home is still written there, as the user's.
  EXPECT_TRUE(platform::PathFileExists(user.Path("Desktop/Lumtar Orvane.desktop")));
  EXPECT_EQ(written.storeResult, kRegSuccess);
  EXPECT_EQ(NotOwnedByUser(user), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvane
