// What the engine refuses or reports whatever a mirror or the local disk does:
// a write the disk refuses, URLs of other schemes, links planted at the
// target, and the bookkeeping the report reads (CDN used, threads per URL).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/download/DownloaderTestSupport.h"
#include "tests/download/SegmentHarness.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// ---- a write the disk refuses ----

// Runs `body` in a child process after `setUp` (which returns 0, or an exit
// status that ends the child at once) and returns the child's exit status, or
// -1 when it did not end within `timeoutMs`.
template <typename SetUp, typename Body>
int RunInChild(int timeoutMs, SetUp setUp, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int status = setUp();
    ::_exit(status != 0 ? status : body());
  }
  if (pid < 0) return -2;
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// Same, in a child whose file size limit is `limitBytes` (with SIGXFSZ
// ignored, so writes past it fail with EFBIG).
template <typename Body>
int RunWithFileSizeLimit(rlim_t limitBytes, int timeoutMs, Body body) {
  return RunInChild(
      timeoutMs,
      [limitBytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 90;
      },
      body);
}

// The target is reserved at full size before the first transfer: a file size
// limit below the package fails the start with DownloadMallocError, and no
// package byte is asked of any mirror.
TEST(DownloadWriteTest, TargetThatCannotHoldThePackageFailsBeforeAnyTransfer) {
  LogCapture log;
  MirrorSet set(4 * 1048576 + 11);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* a = set.Add({});
  ASSERT_NE(a, nullptr);
  const int outcome = RunWithFileSizeLimit(1048576, 30000, [&] {
    ListedMirrorEngine engine;
    engine.mirrors = {a->Url("/download/pkg.exe")};
    if (engine.BeginDownload(set.Config(2)) != E_POINTER) return 1;
    if (engine.GetResultString() != "DownloadMallocError") return 2;
    if (engine.IsDownloading() || !engine.Segments().empty()) return 3;
    if (!LogCapture::Contains("Download_BeginDownload : the target cannot hold 4194315 bytes: File too large.")) {
      return 4;
    }
    return 0;
  });
  EXPECT_EQ(outcome, 0) << "-1: no end within 30 s; 1..4: the check that failed";
  for (const MirrorRequest& request : a->Requests()) EXPECT_NE(request.method, "GET") << request.path;
  EXPECT_EQ(ReadWholeFile(set.Target()), "");
}

// A full file system: the child mounts a 1 MiB tmpfs over a folder in a
// mount namespace of its own (as root), and the target is put there.
TEST(DownloadWriteTest, TargetOnAFullFileSystemFailsBeforeAnyTransfer) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs in a private mount namespace needs root";
  LogCapture log;
  MirrorSet set(4 * 1048576 + 11);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* a = set.Add({});
  ASSERT_NE(a, nullptr);
  const std::string small = set.Home().Path("small");
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  const int outcome = RunInChild(
      30000,
      [&] {
        if (::unshare(CLONE_NEWNS) != 0) return 90;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 91;
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) return 92;
        return 0;
      },
      [&] {
        ListedMirrorEngine engine;
        engine.mirrors = {a->Url("/download/pkg.exe")};
        DownloadConfig config = set.Config(2);
        config.targetPath = small + "/package.exe";
        if (engine.BeginDownload(config) != E_POINTER) return 1;
        if (engine.GetResultString() != "DownloadMallocError") return 2;
        if (engine.IsDownloading() || !engine.Segments().empty()) return 3;
        if (!LogCapture::Contains("the target cannot hold 4194315 bytes: No space left on device.")) return 4;
        struct stat info {};
        if (::stat(config.targetPath.c_str(), &info) != 0 || info.st_size != 0 || info.st_blocks != 0) return 5;
        return 0;
      });
  if (outcome >= 90 && outcome <= 92) {
    GTEST_SKIP() << "no private mount namespace with a tmpfs here (step " << outcome << ")";
  }
  EXPECT_EQ(outcome, 0) << "-1: no end within 30 s; 1..5: the check that failed";
  for (const MirrorRequest& request : a->Requests()) EXPECT_NE(request.method, "GET") << request.path;
}

// A write the file refuses halfway ends the download as failed. The target
// here is an earlier run's, of full size with its first chunk right, so the
// reservation has nothing to add and the writes past 1 MiB hit the limit.
TEST(DownloadWriteTest, TargetTheDiskRefusesEndsTheDownloadAsFailed) {
  LogCapture log;
  MirrorSet set(4 * 1048576 + 11);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* a = set.Add({});
  MirrorFixture* b = set.Add({});
  ASSERT_TRUE(a && b);
  std::string earlier = ReadWholeFile(set.Package().path);
  std::fill(earlier.begin() + 1048576, earlier.end(), '\0');
  WriteWholeFile(set.Target(), earlier);
  // Exit codes of the child: 0 all held, else the first check that did not.
  const int outcome = RunWithFileSizeLimit(1048576, 30000, [&] {
    TimingScope timing(FastTiming(100));
    Notifications notes;
    ListedMirrorEngine engine;
    engine.mirrors = {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe")};
    engine.SetCallback(notes.Function());
    if (engine.BeginDownload(set.Config(2)) != S_OK) return 1;
    if (notes.WaitEnd(20000) != 4) return 2;
    if (engine.GetDownloadState() != 4) return 3;
    if (engine.GetResultCode() != static_cast<int>(DownloadResult::DownloadExeError)) return 4;
    if (engine.GetResultString() != "DownloadExeError") return 5;
    if (engine.IsDownloading()) return 6;
    if (!LogCapture::Contains("Download_WriteData : writing") || !LogCapture::Contains("File too large")) return 7;
    if (notes.Count(4) != 1 || notes.Count(5) != 0) return 8;
    if (!LogCapture::Contains("Download_BeginDownload : kept 1 of 5 chunks of an earlier download.")) return 9;
    return 0;
  });
  EXPECT_EQ(outcome, 0) << "-1: no end within 30 s; 1..9: the check that failed";
}

// ---- schemes ----

struct SchemeCase {
  const char* name;
  std::string (*url)(const MirrorSet& set, const MirrorFixture& redirecting);
};

class DownloadSchemeTest : public ::testing::TestWithParam<SchemeCase> {};

// A CDN mirror is only asked for its size, so a CDN URL of another scheme
// would otherwise be the whole download's source. The local file here is the
// right package, so anything but a refusal would take it.
TEST_P(DownloadSchemeTest, OnlyHttpAndHttpsAreFetched) {
  const SchemeCase& row = GetParam();
  LogCapture log;
  MirrorSet set(300000);
  ASSERT_TRUE(set.Ok());
  MirrorOptions redirect;
  redirect.redirectTo = "file://" + set.Package().path;
  MirrorFixture* redirecting = set.Add(redirect);
  ASSERT_NE(redirecting, nullptr);
  const std::string url = row.url(set, *redirecting);

  Notifications notes;
  DownloaderCurl engine;
  engine.SetCallback(notes.Function());
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}}));
  const std::string xml = DescriptorXml(set.Package(), {url});
  ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 4);
  EXPECT_EQ(engine.GetResultString(), "DownloadCheckUrlError");
  EXPECT_EQ(ReadWholeFile(set.Target()), "");
  EXPECT_TRUE(LogCapture::Contains("refused, only http and https are allowed")) << url;
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadSchemeTest,
    ::testing::Values(
        SchemeCase{"FileUrl", [](const MirrorSet& set, const MirrorFixture&) {
                     // The CDN marker anywhere in the text makes it the CDN mirror.
                     return "file://" + set.Package().path + "?edgecdn.net";
                   }},
        SchemeCase{"FtpUrl", [](const MirrorSet&, const MirrorFixture&) {
                     return std::string("ftp://127.0.0.1:1/download/edgecdn.net/pkg.exe");
                   }},
        SchemeCase{"RedirectToAFile", [](const MirrorSet&, const MirrorFixture& redirecting) {
                     return redirecting.Url("/download/edgecdn.net/pkg.exe");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadSchemeTest, DescriptorUrlOfAnotherSchemeIsRefused) {
  LogCapture log;
  TempHome home;
  const std::string secret = home.Path("secret.xml");
  WriteWholeFile(secret, "<download version=\"1\"/>");
  WriteWholeFile(home.Path("out/other.txt"), "");
  Notifications notes;
  DownloaderCurl engine;
  engine.SetCallback(notes.Function());
  ASSERT_EQ(engine.BeginDownloadFromUrl("file://" + secret, home.Path("out/p.exe")), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 4);
  EXPECT_EQ(engine.GetResultString(), "ConfigDownloadError");
  EXPECT_EQ(ReadWholeFile(home.Path("out/p.exe.cfg")), "");
  EXPECT_TRUE(LogCapture::Contains("refused, only http and https are allowed"));
}

// ---- links planted at the target ----

TEST(DownloadLinkTest, LinkAtTheTargetIsRefusedAndItsFileKept) {
  LogCapture log;
  MirrorSet set(300000);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* mirror = set.Add({});
  ASSERT_NE(mirror, nullptr);
  const std::string victim = set.Home().Path("victim.txt");
  WriteWholeFile(victim, "precious");
  ::unlink(set.Target().c_str());
  ASSERT_EQ(::symlink(victim.c_str(), set.Target().c_str()), 0);

  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {mirror->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());
  EXPECT_NE(engine.BeginDownload(set.Config(2)), S_OK);
  EXPECT_EQ(notes.WaitEnd(1000), 4);
  EXPECT_EQ(engine.GetDownloadState(), 4);
  EXPECT_EQ(engine.GetResultString(), "DownloadExeError");
  EXPECT_FALSE(engine.IsDownloading());
  EXPECT_EQ(ReadWholeFile(victim), "precious");
  EXPECT_TRUE(LogCapture::Contains("the target is a symbolic link, refused"));
}

TEST(DownloadLinkTest, LinkAtTheDescriptorFileIsRefusedAndItsFileKept) {
  LogCapture log;
  MirrorSet set(300000);
  ASSERT_TRUE(set.Ok());
  WriteWholeFile(set.Home().Path("pkg/pkg.cfg"), DescriptorXml(set.Package(), {"http://127.0.0.1:1/download/p"}));
  MirrorFixture* server = set.Add({});
  ASSERT_NE(server, nullptr);
  const std::string victim = set.Home().Path("victim.txt");
  WriteWholeFile(victim, "precious");
  const std::string cfg = set.Target() + ".cfg";
  ASSERT_EQ(::symlink(victim.c_str(), cfg.c_str()), 0);

  DownloaderCurl engine;
  EXPECT_EQ(engine.BeginDownloadFromUrl(server->Url("/download/pkg.cfg"), set.Target()), E_INVALIDARG);
  EXPECT_EQ(engine.GetResultString(), "ConfigDownloadError");
  EXPECT_FALSE(engine.IsDownloading());
  EXPECT_EQ(ReadWholeFile(victim), "precious");
  EXPECT_TRUE(LogCapture::Contains("cannot open " + cfg + " for writing"));
}

// ---- threads per URL ----

// The plan and GetThreadsPerUrl read one value: the descriptor's (2 when out
// of range), or 5 when the CDN is alone. No sweep: a segment that completes at
// once would otherwise let the dispatcher split another before the count is read.
TEST(DownloadThreadsTest, ThePlanAndTheGetterShareOneValue) {
  TimingScope timing(NoSweepTiming());
  MirrorSet set(3000000);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* mirror = set.Add({});
  ASSERT_NE(mirror, nullptr);
  for (const auto& [configured, used] : {std::pair{3, 3}, std::pair{0, 2}, std::pair{11, 2}}) {
    SCOPED_TRACE(configured);
    std::remove(set.Target().c_str());  // the package left there by the last round would be taken as it is
    Notifications notes;
    ListedMirrorEngine engine;
    engine.mirrors = {mirror->Url("/download/a.exe"), mirror->Url("/download/b.exe")};
    engine.SetCallback(notes.Function());
    ASSERT_EQ(engine.BeginDownload(set.Config(configured)), S_OK);
    EXPECT_EQ(engine.GetThreadsPerUrl(), used);
    EXPECT_EQ(static_cast<int>(engine.Segments().size()), 2 * used);
    EXPECT_EQ(notes.WaitEnd(), 5);
  }
}

// ---- the CDN counts as used only when chosen as a replacement ----

struct CdnCase {
  const char* name;
  bool cdnInThePlan;   // the CDN is one of the mirrors in use (two or fewer regular ones)
  int regularStatus;   // the regular mirror answers package requests with this (0: the package)
  bool used;
};

class DownloadCdnTest : public ::testing::TestWithParam<CdnCase> {};

// As a mirror in use the CDN gets planned segments and, when it frees a
// transfer first, halves of the slower mirror's range: none of that is a
// replacement. A segment restarted on it after a failure is.
TEST_P(DownloadCdnTest, CdnCountsAsUsedOnlyWhenChosenAsAReplacement) {
  const CdnCase& row = GetParam();
  TimingScope timing(FastTiming(100));
  MirrorSet set(4 * 1048576);
  ASSERT_TRUE(set.Ok());
  MirrorOptions regular;
  regular.throttle = 1024 * 1024;  // the CDN frees its transfers first
  regular.status = row.regularStatus;
  MirrorFixture* mirror = set.Add(regular);
  MirrorFixture* cdn = set.Add({});
  ASSERT_TRUE(mirror && cdn);
  Notifications notes;
  ListedMirrorEngine engine;
  engine.cdnUrl = cdn->Url("/download/edgecdn.net/pkg.exe");
  engine.mirrors = {mirror->Url("/download/pkg.exe")};
  if (row.cdnInThePlan) engine.mirrors.push_back(engine.cdnUrl);
  engine.SetCallback(notes.Function());
  ASSERT_EQ(engine.BeginDownload(set.Config(2)), S_OK);
  ASSERT_EQ(notes.WaitEnd(), 5);
  EXPECT_TRUE(set.TargetMatches());
  const std::map<int, DownloadItem> items = engine.Segments();
  SCOPED_TRACE(Describe(items));
  int beyondThePlanOnCdn = 0;
  for (const auto& [id, item] : items) {
    if (id >= static_cast<int>(2 * engine.mirrors.size()) && item.url == engine.cdnUrl) ++beyondThePlanOnCdn;
  }
  EXPECT_GT(beyondThePlanOnCdn, 0) << "the CDN took on work beyond its plan";
  EXPECT_EQ(engine.IsCdnUsed(), row.used);
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadCdnTest,
    ::testing::Values(CdnCase{"SplitsToTheCdnInThePlan", true, 0, false},
                      CdnCase{"RestartOnTheCdnInReserve", false, 500, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::test
