// Writes into the home of the desktop user the installer acts for, and the
// folder settings it takes from that user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/PlatformLog.h"
#include "platform/UserFiles.h"
#include "tests/support/FakeDesktopUser.h"
#include "tests/support/TempHome.h"

namespace orvane::platform {
namespace {

// g_lines is shared by the log sink and Containing, so every access takes g_linesMutex.
std::mutex g_linesMutex;
std::vector<std::string> g_lines;

// Collects the platform layer's log lines while it lives.
class PlatformLines {
 public:
  // Only one sink is installed at a time. The constructor clears lines left by any earlier
  // instance and the destructor removes the sink, so each test counts only its own lines.
  PlatformLines() {
    std::lock_guard lock(g_linesMutex);
    g_lines.clear();
    SetPlatformLogSink([](const std::string& line) {
      std::lock_guard inner(g_linesMutex);
      g_lines.push_back(line);
    });
  }
  ~PlatformLines() { SetPlatformLogSink(nullptr); }
  int Containing(const std::string& text) const {
    std::lock_guard lock(g_linesMutex);
    int count = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const auto& line : g_lines) count += line.find(text) != std::string::npos;
    return count;
  }
};

// The owner of a file, or -1.
long long OwnerOf(const std::string& path) {
  struct stat info {};
  // lstat describes a symbolic link itself rather than its target, and -1 marks a path that could
  // not be read.
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_uid) : -1;
}

// Writes one setting that climbs out of the home through ".." and one absolute path outside it,
// the two shapes the desktop-user test expects to be refused.
void WriteUserDirs(const std::string& configFolder) {
  test::WriteWholeFile(configFolder + "/user-dirs.dirs",
                       "XDG_DOCUMENTS_DIR=\"$HOME/../../root-only\"\n"
                       "XDG_DESKTOP_DIR=\"/etc\"\n");
}

TEST(UserFilesTest, PathIsInsideComparesResolvedText) {
  struct Row {
    const char* path;
    bool inside;
  };
  // PathIsInside folds ".", ".." and repeated slashes before comparing, so /h/u/./a/../b counts as
  // inside while /h/u/a/../../u2 does not. The folder itself is not inside itself, a shared name
  // prefix such as /h/uv does not count, and relative or empty paths are never inside.
  const Row rows[] = {
      {"/h/u/a", true},          {"/h/u/./a/../b", true}, {"/h/u//a/", true},  {"/h/u", false},
      {"/h/u/", false},          {"/h/u/../x", false},    {"/h/uv/a", false},  {"/h/u/a/../../u2", false},
      {"relative/a", false},     {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(PathIsInside(row.path, "/h/u"), row.inside) << row.path;
  // With "/" as the folder, any absolute path below it counts as inside.
  EXPECT_TRUE(PathIsInside("/anything", "/"));
}

// An ordinary user's own folder settings are obeyed as they are.
TEST(UserFilesTest, AnOrdinaryUsersFolderSettingsAreObeyed) {
  test::TempHome home;
  WriteUserDirs(home.Home() + "/.config");
  PlatformLines lines;
  // For an ordinary user, values that leave the home come back unchanged and nothing is logged as
  // refused.
  EXPECT_EQ(DocumentsFolder(), home.Home() + "/../../root-only");
  EXPECT_EQ(DesktopFolder(), "/etc");
  EXPECT_EQ(lines.Containing("refused"), 0);
}

TEST(UserFilesTest, ActingForADesktopUserSettingsLeavingTheHomeAreRefused) {
  if (!test::FakeDesktopUser::CanRun()) GTEST_SKIP() << "needs root: acting for a desktop user happens only as root";
  test::TempHome home;
  test::FakeDesktopUser user(home);
  user.MakeFolder(".config");
  WriteUserDirs(user.Path(".config"));
  PlatformLines lines;
  // As root acting for the desktop user, both settings are refused and the defaults in that user's
  // home are used. Each refused setting is logged once, with $HOME already expanded.
  EXPECT_EQ(DocumentsFolder(), user.Path("Documents"));
  EXPECT_EQ(DownloadsFolder(), user.Path("Downloads"));
  EXPECT_EQ(DesktopFolder(), user.Path("Desktop"));
  EXPECT_EQ(lines.Containing("XDG_DOCUMENTS_DIR=\"" + user.Home() + "/../../root-only\""), 1);
  EXPECT_EQ(lines.Containing("XDG_DESKTOP_DIR=\"/etc\""), 1);
  // Settings inside the home stay in force.
  test::WriteWholeFile(user.Path(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers/Docs\"\n");
  EXPECT_EQ(DocumentsFolder(), user.Path("Papers/Docs"));
  // Downloads again follows the parent of Documents when Documents stays inside the home.
  EXPECT_EQ(DownloadsFolder(), user.Path("Papers/Downloads"));
  // XDG variables: kept inside the home, refused outside it.
  home.SetEnv("XDG_DATA_HOME", home.Path("root-only"));
  // An XDG_DATA_HOME outside the user's home falls back to the default applications folder, while
  // an XDG_CONFIG_HOME inside it is used below.
  EXPECT_EQ(UserStartMenuFolder(), user.Path(".local/share/applications"));
  EXPECT_EQ(lines.Containing("XDG_DATA_HOME=\"" + home.Path("root-only") + "\" leaves the home folder"), 1);
  home.SetEnv("XDG_CONFIG_HOME", user.Path("settings"));
  EXPECT_EQ(AppDataFolder(), user.Path("settings"));
  EXPECT_EQ(UserStoreFile(), user.Path("settings/lumtar-setup/user.reg"));
}

// The identity switch belongs to the writing thread alone, nests, and ends with its scope.
TEST(UserFilesTest, TheSwitchIsPerThreadAndNests) {
  if (!test::FakeDesktopUser::CanRun()) GTEST_SKIP() << "needs root: acting for a desktop user happens only as root";
  test::TempHome home;
  test::FakeDesktopUser user(home);
  const std::string outside = home.Path("outside");
  ::mkdir(outside.c_str(), 0755);
  // O_EXCL makes create fail on an existing file, so each name records exactly one creation and
  // its owner.
  auto create = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  };
  // A thread that is running already writes while the switch is in force on this one.
  std::atomic<int> step{0};
  // The other thread waits for step 1, set while the scope is in force here, and this thread waits
  // for step 2, so the other file is created inside the scope. It still ends up owned by root,
  // which shows the switch applies to one thread only.
  std::thread other([&] {
    while (step.load() != 1) std::this_thread::yield();
    create(user.Path("by-other-thread"));
    step.store(2);
  });
  {
    // A scope for a path inside the user's home switches this thread to that user, so files made
    // now belong to user.Uid().
    UserFileScope scope(user.Path("a"));
    EXPECT_TRUE(scope.Ok());
    create(user.Path("by-user"));
    step.store(1);
    while (step.load() != 2) std::this_thread::yield();
    {
      // A nested scope for a path outside the home switches back to root for its lifetime; when it
      // ends, the outer user identity returns.
      UserFileScope back(outside + "/x");
      EXPECT_TRUE(back.Ok());
      create(outside + "/by-root");
    }
    create(user.Path("by-user-again"));
  }
  other.join();
  // After the outer scope ends, new files are owned by root again.
  create(user.Path("after"));
  EXPECT_EQ(OwnerOf(user.Path("by-user")), user.Uid());
  EXPECT_EQ(OwnerOf(user.Path("by-other-thread")), 0);
  EXPECT_EQ(OwnerOf(outside + "/by-root"), 0);
  EXPECT_EQ(OwnerOf(user.Path("by-user-again")), user.Uid());
  EXPECT_EQ(OwnerOf(user.Path("after")), 0);
}

TEST(UserFilesTest, ReplaceUserFileLeavesOnlyTheNewFile) {
  test::TempHome home;
  const std::string folder = home.Path("place");
  ::mkdir(folder.c_str(), 0755);
  test::WriteWholeFile(folder + "/entry.desktop", "old");
  // ReplaceUserFile writes the new content and applies the mode given, here 0755.
  ASSERT_TRUE(ReplaceUserFile(folder + "/entry.desktop", "new text\n", 0755));
  EXPECT_EQ(test::ReadWholeFile(folder + "/entry.desktop"), "new text\n");
  struct stat info {};
  ASSERT_EQ(::stat((folder + "/entry.desktop").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // It fails when the parent folder is missing and does not create that folder.
  EXPECT_FALSE(ReplaceUserFile(home.Path("missing/entry.desktop"), "x", 0644));
  EXPECT_FALSE(PathFileExists(home.Path("missing")));
}

}  // namespace
}  // namespace orvane::platform
