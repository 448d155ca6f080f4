// HTTPS mirrors: probing, the load check and whole downloads over TLS. The
// mirrors' certificates come from an authority made for each test and handed to
// the engine through ORVANE_CA_BUNDLE; a mirror whose certificate is refused is
// dropped with a log line naming it, and plain http mirrors work beside it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "download/Md5.h"
#include "tests/download/DownloaderTestSupport.h"
#include "tests/download/SegmentHarness.h"
#include "tests/support/MirrorFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

namespace orvane::test {
namespace {

// 3 * 1048576 + 4321 = 3150049 bytes, so the package does not end on a mebibyte edge; the value
// also fits the std::int32_t and std::uint32_t casts made from it below.
constexpr long long kPackageSize = 3 * 1024 * 1024 + 4321;
// SetUp unsets this variable, so a test trusts the test authority only after TrustTheAuthority or
// its own SetEnv call.
constexpr const char* kBundleVariable = "ORVANE_CA_BUNDLE";

// The refusal line of a probed mirror, up to libcurl's words.
std::string ProbeRefusalStart(const std::string& url) {
  // The prefix ends at the opening parenthesis, so RefusalWords can cut out whatever libcurl wrote
  // between it and the closing "), ".
  return "Download_CheckDownload : certificate of " + url + " refused (";
}

// libcurl's words in the one refusal line that starts with `start` ("" when
// there is no such line or it does not end as a refusal line does).
std::string RefusalWords(const std::string& start, const std::string& consequence) {
  // Exactly one matching line is required: none, or a repeated refusal for the same URL, both give
  // "".
  const std::vector<std::string> lines = LogCapture::StartingWith(start);
  if (lines.size() != 1) return "";
  const std::string end = "), " + consequence + ".";
  const std::string& line = lines.front();
  // The length test keeps the compare and substr below in range for lines too short to hold both
  // the start and the ending.
  if (line.size() < start.size() + end.size() || line.compare(line.size() - end.size(), end.size(), end) != 0) {
    return "";
  }
  // Example: start "…refused (" and consequence "mirror dropped" on the line "…refused (SSL
  // error), mirror dropped." give "SSL error".
  return line.substr(start.size(), line.size() - start.size() - end.size());
}

// Order is kept, so comparing the result with an expected vector also checks the order the engine
// reported.
std::vector<std::string> UrlsOf(const std::vector<UrlCfg>& list) {
  std::vector<std::string> urls;
  for (const UrlCfg& u : list) urls.push_back(u.url);
  return urls;
}

class MirrorHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing between the engine and the loopback mirrors, and no bundle unless a test gives one.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             kBundleVariable}) {
      home_.UnsetEnv(name);
    }
    // The authority has to exist before any certificate is issued from it; its Error() text
    // explains a failed setup.
    ASSERT_TRUE(authority_.Ok()) << authority_.Error();
    ASSERT_TRUE(authority_.Issue("loopback", "IP:127.0.0.1,DNS:localhost", &loopback_)) << authority_.Error();
    // This certificate names only a host no test mirror runs on, so every mirror given it fails
    // the name check even under a trusted authority.
    ASSERT_TRUE(authority_.Issue("elsewhere", "DNS:mirror.elsewhere.test", &elsewhere_)) << authority_.Error();
    // The package is built once per test with seed 11; its whole-file and chunk digests feed the
    // descriptors and configs below.
    ASSERT_TRUE(MakeTestPackage(home_.Path("served.bin"), kPackageSize, 11, &package_));
    WriteWholeFile(Target(), "");  // its folder exists, the file is replaced
  }

  // Takes effect for engines started after the call; the trust table below switches the variable
  // row by row instead.
  void TrustTheAuthority() { home_.SetEnv(kBundleVariable, authority_.BundlePath()); }

  // Starts a mirror of the package on `host`, over https with `certificate`,
  // over http without one.
  MirrorFixture* AddMirror(const std::string& host, const ServerCertificate* certificate,
                           const std::string& file = "") {
    // The flag "10" is what the mirror's load check answers; the log lines expecting Result(10)
    // depend on it.
    MirrorOptions options;
    // An empty `file` serves the package; a path serves that file instead, which is how a mirror
    // stands in as the descriptor server.
    options.file = file.empty() ? package_.path : file;
    options.host = host;
    options.flag = "10";
    if (certificate != nullptr) {
      options.tlsCert = certificate->certPath;
      options.tlsKey = certificate->keyPath;
    }
    // The log is named after the index the mirror will get, so each mirror keeps its own log.
    options.logPath = home_.Path("mirror" + std::to_string(mirrors_.size()) + ".log");
    // The fixture owns every mirror through mirrors_, so the returned pointer stays valid for the
    // whole test even after more mirrors are added.
    mirrors_.push_back(std::make_unique<MirrorFixture>(options));
    // A mirror that did not start stays in mirrors_, but nullptr is returned and the callers stop
    // at their ASSERT_NE.
    if (!mirrors_.back()->Start()) {
      ADD_FAILURE() << "mirror on " << host << " did not start";
      return nullptr;
    }
    return mirrors_.back().get();
  }

  // SetUp writes an empty file here so the folder exists before the engine replaces it.
  std::string Target() const { return home_.Path("Downloads/pkg.exe"); }

  // Only the whole-file digest is compared; a target that cannot be read counts as a mismatch.
  bool TargetIsThePackage() const {
    std::string digest;
    return Md5::OfFile(Target(), digest) && digest == package_.wholeMd5;
  }

  // home_ is declared before authority_ on purpose: authority_'s initializer calls home_.Path, and
  // members are built in declaration order.
  TempHome home_;
  TestCertificateAuthority authority_{home_.Path("tls")};
  ServerCertificate loopback_;   // made for 127.0.0.1 and localhost
  ServerCertificate elsewhere_;  // made for another name only
  TestPackage package_;
  std::vector<std::unique_ptr<MirrorFixture>> mirrors_;
};

// ---- a whole download over https ----

TEST_F(MirrorHttpsTest, DescriptorAndPackageComeOverHttpsWithTheRightDigest) {
  TrustTheAuthority();
  MirrorFixture* mirror = AddMirror("127.0.0.1", &loopback_);
  ASSERT_NE(mirror, nullptr);
  const std::string url = mirror->Url("/download/pkg.exe");
  ASSERT_EQ(url.rfind("https://", 0), 0u);
  const std::string descriptorPath = home_.Path("descriptor.xml");
  WriteWholeFile(descriptorPath, DescriptorXml(package_, {url}));
  MirrorFixture* descriptorServer = AddMirror("127.0.0.1", &loopback_, descriptorPath);
  ASSERT_NE(descriptorServer, nullptr);

  LogCapture log;
  DownloaderCurl engine;
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 3}}));
  NotifyRecorder notes;
  engine.SetCallback(notes.Callback());
  ASSERT_EQ(engine.BeginDownloadFromUrl(descriptorServer->Url("/download/pkg.xml"), Target()), S_OK);
  // WaitForEnd returns on either end code, 4 or 5, so the state and result checks below tell
  // success from failure.
  ASSERT_TRUE(notes.WaitForEnd(30000));
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_EQ(engine.GetResultString(), "NoError");
  const std::vector<Notification> seen = notes.All();
  ASSERT_FALSE(seen.empty());
  // Notification's operator== ignores the thread, so the default-constructed id does not matter;
  // value and extra both carry the package size.
  EXPECT_EQ(seen.back(), (Notification{5, static_cast<std::uint32_t>(kPackageSize), static_cast<long>(kPackageSize), {}}));
  EXPECT_TRUE(TargetIsThePackage());

  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), std::vector<std::string>{url});
  // HostPort includes the port, so the mirror's own listening port is checked, not just the
  // address.
  EXPECT_EQ(used.at(0).host, mirror->HostPort());
  // The mirror speaks nothing but TLS: every request in its log came over https.
  long long packageBytes = 0;
  bool sizeAsked = false, loadAsked = false;
  for (const MirrorRequest& r : mirror->Requests()) {
    sizeAsked |= r.method == "HEAD" && r.path == "/download/pkg.exe";
    loadAsked |= r.method == "GET" && r.path == "/flag.php" && r.status == 200;
    // Every GET of the package path is summed, so the total can exceed the package size when
    // ranges are asked more than once.
    if (r.method == "GET" && r.path == "/download/pkg.exe") packageBytes += r.bytesSent;
  }
  EXPECT_TRUE(sizeAsked);
  EXPECT_TRUE(loadAsked);
  EXPECT_GE(packageBytes, kPackageSize);
  EXPECT_TRUE(log.HasLine("Download : GetNetworkNotFull IP(" + mirror->HostPort() + "), Result(10)."));
  // No certificate line at all: a trusted authority with a matching name leaves no refusal.
  EXPECT_EQ(log.Count("certificate of"), 0);
}

TEST_F(MirrorHttpsTest, MirrorWithAnotherNamesCertificateIsDroppedAndThePlainMirrorServes) {
  TrustTheAuthority();
  MirrorFixture* wrongName = AddMirror("127.0.0.1", &elsewhere_);
  // The second mirror speaks plain http on another loopback address, so the two hosts ping
  // differently.
  MirrorFixture* plain = AddMirror("127.0.0.2", nullptr);
  ASSERT_NE(wrongName, nullptr);
  ASSERT_NE(plain, nullptr);
  const std::vector<std::string> urls = {wrongName->Url("/download/pkg.exe"), plain->Url("/download/pkg.exe")};
  const std::string xml = DescriptorXml(package_, urls);

  LogCapture log;
  DownloaderCurl engine;
  // The refused mirror answers its ping first: only its certificate keeps it out.
  engine.SetPinger(
      std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}, {"127.0.0.2", 9}}));
  NotifyRecorder notes;
  engine.SetCallback(notes.Callback());
  ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), Target()), S_OK);
  ASSERT_TRUE(notes.WaitForEnd(30000));
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_EQ(engine.GetResultString(), "NoError");
  EXPECT_TRUE(TargetIsThePackage());

  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  // The refused mirror drops out of the used list while GetAllUrlInfo still reports both URLs in
  // descriptor order.
  EXPECT_EQ(UrlsOf(used), std::vector<std::string>{urls[1]});
  std::vector<UrlCfg> all;
  engine.GetAllUrlInfo(all);
  EXPECT_EQ(UrlsOf(all), urls);
  EXPECT_NE(RefusalWords(ProbeRefusalStart(urls[0]), "mirror dropped"), "") << ::testing::PrintToString(log.Lines());
  // The dropped mirror gets neither the size check nor the load check through, so both flags are
  // false.
  EXPECT_TRUE(log.HasLine("Download_CheckDownload: ID(0), FileSizeConsistent(false) NetworkNotFull(false)."));
  EXPECT_TRUE(log.HasLine("Download_CheckDownload: ID(1), FileSizeConsistent(true) NetworkNotFull(true)."));
  // Nothing was ever asked of the refused mirror: the handshake ended first.
  EXPECT_TRUE(wrongName->Requests().empty());
}

TEST_F(MirrorHttpsTest, DescriptorFromAServerWhoseCertificateIsRefusedIsNotFetched) {
  TrustTheAuthority();
  const std::string descriptorPath = home_.Path("descriptor.xml");
  // The descriptor names a mirror that is never reached, because the descriptor itself is not
  // fetched.
  WriteWholeFile(descriptorPath, DescriptorXml(package_, {"http://127.0.0.2/download/pkg.exe"}));
  MirrorFixture* descriptorServer = AddMirror("127.0.0.1", &elsewhere_, descriptorPath);
  ASSERT_NE(descriptorServer, nullptr);
  const std::string url = descriptorServer->Url("/download/pkg.xml");

  LogCapture log;
  DownloaderCurl engine;
  NotifyRecorder notes;
  engine.SetCallback(notes.Callback());
  ASSERT_EQ(engine.BeginDownloadFromUrl(url, Target()), S_OK);
  ASSERT_TRUE(notes.WaitForEnd(30000));
  // A single end notification with zero value and extra: nothing was fetched before the failure.
  EXPECT_EQ(notes.All(), (std::vector<Notification>{{4, 0, 0, {}}}));
  EXPECT_EQ(engine.GetResultString(), "ConfigDownloadError");
  // One line for each attempt, each with libcurl's words.
  const std::string start = "Download_Thread_Download_Cfg : certificate of " + url + " refused (";
  // Three lines mean three attempts at the descriptor, each refused during the handshake.
  EXPECT_EQ(log.StartingWith(start).size(), 3u) << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(log.Count("), descriptor not fetched."), 3);
  EXPECT_TRUE(descriptorServer->Requests().empty());
}

// ---- whose certificates are trusted ----

TEST_F(MirrorHttpsTest, AMirrorIsTrustedOnlyThroughTheSystemStoreOrTheGivenBundle) {
  MirrorFixture* loopback = AddMirror("127.0.0.1", &loopback_);
  MirrorFixture* elsewhere = AddMirror("127.0.0.2", &elsewhere_);
  ASSERT_NE(loopback, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  struct Row {
    const char* name;
    std::string bundle;  // "" leaves ORVANE_CA_BUNDLE unset
    MirrorFixture* mirror;
    bool kept;
  };
  const Row rows[] = {
      {"the test authority is no system authority", "", loopback, false},
      {"the bundle makes the authority trusted", authority_.BundlePath(), loopback, true},
      {"a trusted authority, another name", authority_.BundlePath(), elsewhere, false},
      {"a bundle that cannot be read", home_.Path("tls/missing.pem"), loopback, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.bundle.empty()) {
      home_.UnsetEnv(kBundleVariable);
    } else {
      home_.SetEnv(kBundleVariable, row.bundle);
    }
    // The mirrors are shared by all rows, so only requests added after this count is taken belong
    // to the current row.
    const std::size_t askedBefore = row.mirror->Requests().size();
    const std::string url = row.mirror->Url("/download/pkg.exe");
    // A minimal config: the size and a single mirror marked ok are all CheckDownload is given
    // here.
    DownloadConfig config;
    config.size = static_cast<std::int32_t>(kPackageSize);
    config.urls[0].url = url;
    config.urls[0].ok = true;

    LogCapture log;
    // RecordingDownloader only records any BeginDownload call, so a kept mirror never starts a
    // real package transfer in this table.
    RecordingDownloader engine;
    engine.SetPinger(
        std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}, {"127.0.0.2", 1}}));
    // With its only mirror dropped, CheckDownload fails with E_FAIL; a kept mirror gives S_OK.
    EXPECT_EQ(engine.CheckDownload(config), row.kept ? S_OK : E_FAIL);
    std::vector<UrlCfg> used;
    engine.GetUsedUrlInfo(used);
    EXPECT_EQ(UrlsOf(used), row.kept ? std::vector<std::string>{url} : std::vector<std::string>{});
    const std::string words = RefusalWords(ProbeRefusalStart(url), "mirror dropped");
    // A refusal line exists exactly when the mirror is not kept.
    EXPECT_EQ(words.empty(), row.kept) << ::testing::PrintToString(log.Lines());
    const std::vector<MirrorRequest> asked = row.mirror->Requests();
    if (row.kept) {
      // The load check went to the mirror's https port: the only one it has.
      ASSERT_EQ(asked.size(), askedBefore + 2);
      EXPECT_EQ(asked[askedBefore].method, "HEAD");
      EXPECT_EQ(asked[askedBefore + 1].method, "GET");
      EXPECT_EQ(asked[askedBefore + 1].path, "/flag.php");
      EXPECT_EQ(asked[askedBefore + 1].status, 200);
      EXPECT_TRUE(log.HasLine("Download : GetNetworkNotFull IP(" + row.mirror->HostPort() + "), Result(10)."));
    } else {
      // A refused handshake leaves the mirror with no new request and no load check logged.
      EXPECT_EQ(asked.size(), askedBefore);
      EXPECT_EQ(log.Count("GetNetworkNotFull"), 0);
    }
  }
}

// ---- a segment's source refusing its certificate ----

TEST_F(MirrorHttpsTest, SegmentOnAMirrorWhoseCertificateIsRefusedFailsAndTheOtherMirrorServes) {
  TimingScope timing(FastTiming(100));
  TrustTheAuthority();
  MirrorFixture* wrongName = AddMirror("127.0.0.1", &elsewhere_);
  MirrorFixture* plain = AddMirror("127.0.0.2", nullptr);
  ASSERT_NE(wrongName, nullptr);
  ASSERT_NE(plain, nullptr);
  const std::string refused = wrongName->Url("/download/pkg.exe");

  LogCapture log;
  Notifications notes;
  ListedMirrorEngine engine;  // no probing: the segments meet the certificate first
  engine.mirrors = {refused, plain->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());
  DownloadConfig config;
  config.targetPath = Target();
  config.size = static_cast<std::int32_t>(kPackageSize);
  config.fileHash = package_.wholeMd5;
  config.chunkHashes = package_.chunkMd5;
  // Two threads per URL give each mirror several segments, so some of them start on the refused
  // mirror.
  config.threadsPerUrl = 2;
  ASSERT_EQ(engine.BeginDownload(config), S_OK);
  // The download still succeeds: the failed segments are taken over by the plain mirror.
  EXPECT_EQ(notes.WaitEnd(30000), 5);
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_TRUE(TargetIsThePackage());
  const std::string start = "Download_Internal : certificate of " + refused + " refused (";
  const std::vector<std::string> lines = log.StartingWith(start);
  EXPECT_FALSE(lines.empty()) << ::testing::PrintToString(log.Lines());
  for (const std::string& line : lines) {
    // Each refusal line has to end with this text; the lines all begin with `start`, which is
    // longer than the ending, so the substr stays in range.
    EXPECT_EQ(line.substr(line.size() - std::string("), source failed.").size()), "), source failed.");
  }
  // No HTTP request ever reached the refused mirror: every segment's handshake failed first.
  EXPECT_TRUE(wrongName->Requests().empty());
}

}  // namespace
}  // namespace orvane::test
