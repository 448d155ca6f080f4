#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/FolderHelpers.h"
#include "platform/ChildProcess.h"
#include "install/ProductProcesses.h"
#include "platform/WebPageOpener.h"
#include "platform/Administrator.h"
#include "platform/Clock.h"
#include "platform/PathUtil.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// A copy of the demo product under a name no other test uses (tests run in parallel
// and the process functions look for names system-wide).
std::string CopyDemo(const test::TempHome& home, const std::string& tag, std::string& name) {
  name = "Orvane " + tag + " " + std::to_string(::getpid()) + ".exe";
  const std::string folder = home.Path("product");
  CreateFolderPath(folder);
  const std::string path = folder + "/" + name;
  test::WriteWholeFile(path, test::ReadFileBytes(ORVANE_DEMO_EXE));
  ::chmod(path.c_str(), 0755);
  return folder;
}

// Where the demo product records its starts: the user's data folder.
std::string DemoRecord(const test::TempHome& home) {
  return home.Home() + "/.local/share/lumtar-orvane-demo/launches.txt";
}

// Waits up to 5 s for a file to hold `text`.
bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    if (test::ReadFileBytes(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProcessTest, InstallParametersTable) {
  struct Row {
    MainExeOptions options;
    bool isNew;
    const char* expected;
  };
  const Row rows[] = {
      {{}, false, "/install"},
      {{false, true, "ID1", "opt", "src", 42}, true, "/install /add_plan /ID:ID1 /new /option:opt /source:src /time:42"},
      {{false, false, "ID1", "", "", 0}, false, "/install /ID:ID1"},
      {{true, false, "ID1", "", "", 0}, false, "/install  /add_plan"},
      {{true, false, "ID1", "o", "", -5}, true, "/install  /add_plan /new /option:o"},
      {{false, false, "", "", "s", 1}, false, "/install /source:s /time:1"},
  };
  for (const Row& row : rows) EXPECT_EQ(BuildInstallParameters(row.options, row.isNew), row.expected);
}

// The demo product ends with 0 for "/install" and records how it was started.
TEST(ProcessTest, DemoProductFirstRun) {
  test::TempHome home;
  std::string name;
  const std::string folder = CopyDemo(home, "Demo", name);
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start({folder + "/" + name, "/install", "/new"}));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(test::ReadFileBytes(DemoRecord(home)), "/install|/new\n");
}

TEST(ProcessTest, RunMainExeWithoutTheExecutable) {
  test::TempHome home;
  test::LogCapture log;
  EXPECT_FALSE(RunMainExe(home.Path("nothing"), "Lumtar Orvane.exe", true, {}));
  EXPECT_TRUE(log.HasLine("Run MainExe.exe /install"));
  EXPECT_TRUE(log.HasLine("Run exe failed. main exe con't found\n."));
}

TEST(ProcessTest, RunMainExeWithAProductThatEndsAtOnce) {
  test::TempHome home;
  home.SetEnv("ORVANE_DEMO_EXIT_CODE", "7");
  std::string name;
  const std::string folder = CopyDemo(home, "Quick", name);
  test::LogCapture log;
  const MainExeOptions options{false, true, "abc", "o1", "s2", 42};
  SetRunMainExeStartGrace(5000);  // a loaded machine may take long to start it; it ends at once anyway
  EXPECT_TRUE(RunMainExe(folder, name, true, options));
  SetRunMainExeStartGrace(-1);
  EXPECT_TRUE(log.HasLine("Run Install Params: /install /add_plan /ID:abc /new /option:o1 /source:s2 /time:42.\n"));
  EXPECT_TRUE(log.HasLine("Run main exe install : ExitCode(7), nWaitCount(100).\n"));
  EXPECT_EQ(test::ReadFileBytes(DemoRecord(home)), "/install|/add_plan|/ID:abc|/new|/option:o1|/source:s2|/time:42\n");
}

// The product keeps running: the wait gives up after 102 steps of 100 ms of the
// program clock (about 10.2 s), run here on a clock 100 times faster.
TEST(ProcessTest, RunMainExeEndsAProductThatKeepsRunning) {
  test::TempHome home;
  home.SetEnv("ORVANE_DEMO_STAY", "1");
  std::string name;
  const std::string folder = CopyDemo(home, "Stay", name);
  test::LogCapture log;
  platform::ScaledClock fast(100);
  platform::ScopedProgramClock useFast(fast);
  const std::uint32_t start = platform::GetTickCount32();
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunMainExe(folder, name, false, {}));
  EXPECT_GE(platform::GetTickCount32() - start, 10100u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(8));
  EXPECT_TRUE(log.HasLine("Run main exe install : ExitCode(0), nWaitCount(-2).\n"));
  platform::ProcessId pid = 0;
  EXPECT_FALSE(platform::FindProcessByName(name, pid));  // ended
}

TEST(ProcessTest, KillProcessByNameEndsOneCopyPerCall) {
  test::TempHome home;
  std::string name;
  const std::string folder = CopyDemo(home, "Kill", name);
  platform::ChildProcess first, second;
  ASSERT_TRUE(first.Start({folder + "/" + name, "--run"}));
  ASSERT_TRUE(second.Start({folder + "/" + name, "--run"}));
  platform::ProcessId pid = 0;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(platform::FindProcessByName(upper, pid));  // without regard to case
  EXPECT_EQ(pid, std::min(first.Pid(), second.Pid()));

  ASSERT_TRUE(platform::KillProcessByName(name));
  platform::ChildProcess& lower = first.Pid() < second.Pid() ? first : second;
  platform::ChildProcess& higher = first.Pid() < second.Pid() ? second : first;
  EXPECT_EQ(lower.Wait(), 128 + 9);
  EXPECT_FALSE(higher.Poll().has_value());  // the other copy still runs
  ASSERT_TRUE(platform::FindProcessByName(name, pid));
  EXPECT_EQ(pid, higher.Pid());
  ASSERT_TRUE(platform::KillProcessByName(name));
  EXPECT_EQ(higher.Wait(), 128 + 9);
  EXPECT_FALSE(platform::KillProcessByName(name));
  EXPECT_FALSE(platform::FindProcessByName(name, pid));
  EXPECT_FALSE(platform::FindProcessByName("", pid));
}

bool Root() { return true; }
bool NotRoot() { return false; }
ShellUserToken NoDesktopUser() { return std::nullopt; }

// Restores the real "are we root / who is the desktop user" answers.
struct ShellUserLookupOverride {
  ShellUserLookupOverride(bool (*isAdministrator)(), ShellUserToken (*token)()) {
    SetShellUserLookup(isAdministrator, token);
  }
  ~ShellUserLookupOverride() { SetShellUserLookup(nullptr, nullptr); }
};

// As an ordinary user the product starts plainly (whoever runs the test).
TEST(ProcessTest, LaunchAsShellUserStartsTheProduct) {
  test::TempHome home;
  ShellUserLookupOverride lookup(&NotRoot, &NoDesktopUser);
  std::string name;
  const std::string folder = CopyDemo(home, "Launch", name);
  home.SetEnv("ORVANE_DEMO_RUN_SECONDS", "20");
  ASSERT_TRUE(LaunchAsShellUser(folder + "/" + name, " --installmode", "", 1));
  EXPECT_TRUE(WaitForText(DemoRecord(home), "--installmode\n"));
  platform::ProcessId pid = 0;
  EXPECT_TRUE(platform::FindProcessByName(name, pid));
  EXPECT_TRUE(platform::KillProcessByName(name));
  EXPECT_FALSE(LaunchAsShellUser(home.Path("missing.exe"), "", "", 1));
}

// As root for a desktop user (sudo), the program runs as that user with that user's home.
TEST(ProcessTest, LaunchAsShellUserDropsToTheDesktopUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  test::TempHome home;
  home.SetEnv("SUDO_UID", "65534");
  const ShellUserToken user = GetShellUserToken();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->uid, 65534u);
  char pattern[] = "/tmp/orvane-launch-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string shared = pattern;
  ::chmod(shared.c_str(), 0777);
  const std::string out = shared + "/who.txt";
  ASSERT_TRUE(LaunchAsShellUser("/bin/sh", "-c \"id -u > " + out + ".part; echo $HOME >> " + out + ".part; mv " + out +
                                               ".part " + out + "\"",
                                "", 1));
  EXPECT_TRUE(WaitForText(out, "\n"));
  EXPECT_EQ(test::ReadFileBytes(out), "65534\n" + user->home + "\n");
  RemoveFolderTree(shared);
}

// Run as root with no desktop user (a root session, su -c), neither the product
// nor the browser is started: there is no one to start them for, and they must
// not run as root. As an ordinary user both start plainly.
TEST(ProcessTest, AsRootWithoutADesktopUserNothingIsStartedForTheUser) {
  struct Row {
    const char* name;
    bool (*isAdministrator)();
    bool started;
  };
  const Row rows[] = {{"root without desktop user", &Root, false}, {"ordinary user", &NotRoot, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    // A product and an xdg-open that record their arguments.
    const std::string product = home.Path("product/start.sh");
    const std::string opener = home.Path("bin/xdg-open");
    test::WriteWholeFile(product, "#!/bin/sh\necho \"$@\" >> \"$0.txt\"\n");
    test::WriteWholeFile(opener, "#!/bin/sh\necho \"$@\" >> \"$0.txt\"\n");
    ::chmod(product.c_str(), 0755);
    ::chmod(opener.c_str(), 0755);
    home.SetEnv("PATH", home.Path("bin") + ":/usr/bin:/bin");
    ShellUserLookupOverride lookup(row.isAdministrator, &NoDesktopUser);
    test::LogCapture log;
    EXPECT_EQ(LaunchAsShellUser(product, " --installmode", "", 1), row.started);
    EXPECT_EQ(platform::OpenWebPage("https://www.lumtar.com/thankyou.htm?v=1"), row.started);
    if (row.started) {
      EXPECT_TRUE(WaitForText(product + ".txt", "--installmode\n"));
      EXPECT_TRUE(WaitForText(opener + ".txt", "https://www.lumtar.com/thankyou.htm?v=1\n"));
    } else {
      EXPECT_FALSE(platform::PathFileExists(product + ".txt"));
      EXPECT_FALSE(platform::PathFileExists(opener + ".txt"));
      EXPECT_TRUE(log.HasLine("No desktop user to start " + product + " for; running as root, it is not started.\n"));
      EXPECT_TRUE(log.HasLine("No desktop user to start xdg-open for; running as root, it is not started.\n"));
    }
  }
}

TEST(ProcessTest, WebPagesGoThroughTheReplaceableOpener) {
  std::vector<std::string> opened;
  platform::SetWebPageOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(platform::OpenWebPage("https://www.lumtar.com/thankyou.htm?v=1"));
  platform::SetWebPageOpener({});
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.lumtar.com/thankyou.htm?v=1"});
}

TEST(ProcessTest, RightsAndVersion) {
  EXPECT_EQ(platform::IsAdministrator(), ::geteuid() == 0);
  EXPECT_TRUE(IsVistaOrLater());
  const std::vector<std::string> split = platform::SplitCommandLine(" a  \"b c\" \"\" d");
  EXPECT_EQ(split, (std::vector<std::string>{"a", "b c", "", "d"}));
}

}  // namespace
}  // namespace orvane
