// Mirror probing: ranking by round-trip time, the limit of five, the CDN in
// reserve, the size probe and the load check, against real mirrors on loopback
// with the ping probe replaced; and the ICMP echo itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/Administrator.h"
#include "platform/ChildProcess.h"
#include "platform/IcmpPinger.h"
#include "platform/ProgramPath.h"
#include "tests/download/DownloaderTestSupport.h"
#include "tests/support/MirrorFixture.h"
#include "tests/support/TempHome.h"

namespace orvane::test {
namespace {

// Test mirrors are on loopback addresses with ports; a CDN mirror is recognised
// by the marker in its URL's query text.
const char kCdnSuffix[] = "?cdnedge.test";

// A package and the mirrors serving it, each on its own loopback address.
class MirrorNet {
 public:
  // The package written here is what every mirror added later serves. Its length has to equal
  // kSize so that the default Config size matches each mirror's size probe. The proxy variables
  // are cleared in the test home so an inherited setting cannot carry the loopback requests
  // through a proxy.
  explicit MirrorNet(TempHome& home) : packagePath_(home.Path("package.bin")) {
    std::string bytes(200000, '\0');
    // Each byte depends on its position, so the served file is not one repeated byte value.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    WriteWholeFile(packagePath_, bytes);
    home.UnsetEnv("http_proxy");
    home.UnsetEnv("HTTP_PROXY");
  }
  // Must stay equal to the length written in the constructor. WithSize(kSize + 1) and similar
  // values make a mirror report a size that differs from it.
  static constexpr std::int32_t kSize = 200000;

  // A mirror that takes clients: its load check answers "10".
  static MirrorOptions Healthy() {
    MirrorOptions options;
    options.flag = "10";
    return options;
  }

  // Starts a mirror on `host`; returns its package URL ("" when it did not start).
  std::string Add(const std::string& host, MirrorOptions options = Healthy(), const std::string& suffix = "") {
    // The file and host are written over whatever the caller passed, so WithFlag and WithSize only
    // set the fields they change.
    options.file = packagePath_;
    options.host = host;
    // The fixture is stored before Start. Mirror(i) therefore follows the order of Add calls even
    // when a mirror failed to start.
    mirrors_.push_back(std::make_unique<MirrorFixture>(options));
    if (!mirrors_.back()->Start()) {
      ADD_FAILURE() << "mirror on " << host << " did not start";
      // The empty URL still goes into the caller's list, so the test carries on and fails again on
      // its own expectations.
      return "";
    }
    // The suffix follows the path, which puts kCdnSuffix in the query text where IsCdnUrl finds
    // it.
    return mirrors_.back()->Url("/download/p.exe" + suffix);
  }
  // at() throws for an index past the mirrors added so far.
  MirrorFixture& Mirror(std::size_t i) { return *mirrors_.at(i); }

  // Every given URL is marked ok. URLs past DownloadConfig::kMaxUrls are left out without any
  // message.
  static DownloadConfig Config(const std::vector<std::string>& urls, std::int32_t size = kSize) {
    DownloadConfig config;
    config.size = size;
    for (std::size_t i = 0; i < urls.size() && i < DownloadConfig::kMaxUrls; ++i) {
      config.urls[i].url = urls[i];
      config.urls[i].ok = true;
    }
    return config;
  }

 private:
  std::string packagePath_;
  std::vector<std::unique_ptr<MirrorFixture>> mirrors_;
};

// Reduces a UrlCfg list to its URLs, so a whole ordering is checked with one EXPECT_EQ.
std::vector<std::string> UrlsOf(const std::vector<UrlCfg>& list) {
  std::vector<std::string> urls;
  for (const UrlCfg& u : list) urls.push_back(u.url);
  return urls;
}

// Builds on default options and sets only the load-check answer. WithSize instead builds on
// Healthy, so its mirror still answers "10" and differs only in its reported size.
MirrorOptions WithFlag(const std::string& flag) {
  MirrorOptions options;
  options.flag = flag;
  return options;
}

MirrorOptions WithSize(long long size) {
  MirrorOptions options = MirrorNet::Healthy();
  options.reportedSize = size;
  return options;
}

// ---- URL classification ----

TEST(MirrorUrlTest, HostIsTheTextBetweenSchemeAndDownloadFolder) {
  struct Row {
    const char* url;
    const char* host;  // nullptr: the URL has none
    const char* scheme;
  };
  const Row rows[] = {
      {"http://dl1.lumtar.com/download/a.exe", "dl1.lumtar.com", "http://"},
      {"http://host:8080/download/a.exe", "host:8080", "http://"},
      {"http:///download/a.exe", "", "http://"},
      {"http://host/files/a.exe", nullptr, nullptr},
      {"/download/http://host", nullptr, nullptr},  // wrong order
      {"HTTP://host/download/a.exe", nullptr, nullptr},  // the scheme is matched as written
      {"https://dl1.lumtar.com/download/a.exe", "dl1.lumtar.com", "https://"},
      {"https://host:8443/download/a.exe", "host:8443", "https://"},
      {"https:///download/a.exe", "", "https://"},
      {"https://host/files/a.exe", nullptr, nullptr},
      {"/download/https://host", nullptr, nullptr},
      {"HTTPS://host/download/a.exe", nullptr, nullptr},
      {"https://host/download/a.exe?from=http://other", "host", "https://"},  // "http://" after the folder
      {"ftp://host/download/a.exe", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    // The "unchanged" values show that a URL which does not parse leaves the outputs as they were.
    // Only the host is checked in that case.
    std::string host = "unchanged";
    std::string scheme = "unchanged";
    // The three-argument overload, which also returns the scheme, and the host-only overload must
    // agree on every row.
    EXPECT_EQ(DownloaderCurl::HostOfUrl(row.url, host, scheme), row.host != nullptr) << row.url;
    std::string hostOnly = "unchanged";
    EXPECT_EQ(DownloaderCurl::HostOfUrl(row.url, hostOnly), row.host != nullptr) << row.url;
    if (row.host != nullptr) {
      EXPECT_EQ(host, row.host) << row.url;
      EXPECT_EQ(hostOnly, row.host) << row.url;
      EXPECT_EQ(scheme, row.scheme) << row.url;
    } else {
      EXPECT_EQ(host, "unchanged") << row.url;
    }
  }
}

TEST(MirrorUrlTest, PortIsLeftOutOfThePingedHost) {
  // A trailing colon with nothing after it is dropped. A non-numeric port such as "http" stays
  // part of the host. A bracketed IPv6 address loses its brackets as well as its port.
  const std::pair<const char*, const char*> rows[] = {
      {"host:8080", "host"},     {"127.0.0.2:41234", "127.0.0.2"}, {"host", "host"},
      {"host:", "host"},         {"host:http", "host:http"},       {"[::1]:80", "::1"},
  };
  for (const auto& [host, expected] : rows) EXPECT_EQ(DownloaderCurl::HostWithoutPort(host), expected) << host;
}

TEST(MirrorUrlTest, CdnUrlsCarryOneOfTheMarkers) {
  EXPECT_TRUE(DownloaderCurl::IsCdnUrl("http://lumtar.edgecdn.net/download/a.exe"));
  EXPECT_TRUE(DownloaderCurl::IsCdnUrl("http://cdnedge.lumtar.com/download/a.exe"));
  // This one is recognised only by the query marker that kCdnSuffix adds. A bare "cdnedge" host in
  // the last case is not enough.
  EXPECT_TRUE(DownloaderCurl::IsCdnUrl("http://127.0.0.9:80/download/a.exe?cdnedge.test"));
  EXPECT_FALSE(DownloaderCurl::IsCdnUrl("http://dl1.lumtar.com/download/a.exe"));
  EXPECT_FALSE(DownloaderCurl::IsCdnUrl("http://cdnedge/download/a.exe"));
}

// ---- ranking and the CDN ----

TEST(MirrorProbeTest, SixPassingMirrorsGiveTheFiveFastestAndKeepTheCdnInReserve) {
  TempHome home;
  LogCapture log;
  MirrorNet net(home);
  // Sorted by round-trip time: .3 (10), .5 (20), .7 (30), .4 (40), .2 (50), .6 (60). The five
  // fastest are urls[1], [3], [5], [2], [0], and .6 is cut by the limit of five.
  const std::vector<std::pair<std::string, std::uint32_t>> mirrors = {
      {"127.0.0.2", 50}, {"127.0.0.3", 10}, {"127.0.0.4", 40}, {"127.0.0.5", 20}, {"127.0.0.6", 60}, {"127.0.0.7", 30}};
  std::vector<std::string> urls;
  std::map<std::string, std::uint32_t> times;
  for (const auto& [host, rtt] : mirrors) {
    urls.push_back(net.Add(host));
    times[host] = rtt;
  }
  // The CDN URL goes last, at index 6, and gets no ping time because it is never pinged.
  urls.push_back(net.Add("127.0.0.9", MirrorNet::Healthy(), kCdnSuffix));
  auto pinger = std::make_shared<FakePinger>(times);
  RecordingDownloader engine;
  engine.SetPinger(pinger);

  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  std::vector<UrlCfg> used, all;
  engine.GetUsedUrlInfo(used);
  engine.GetAllUrlInfo(all);
  EXPECT_EQ(UrlsOf(used), (std::vector<std::string>{urls[1], urls[3], urls[5], urls[2], urls[0]}));
  for (const UrlCfg& u : used) {
    EXPECT_TRUE(u.ok);
    EXPECT_TRUE(u.networkNotFull);
  }
  EXPECT_EQ(used[0].pingTime, 10u);
  EXPECT_EQ(used[0].host, net.Mirror(1).HostPort());
  // GetAllUrlInfo keeps all seven entries in descriptor order, whatever the ranking did.
  EXPECT_EQ(UrlsOf(all), urls);
  // The CDN entry reports this host even though it is served from 127.0.0.9.
  EXPECT_EQ(all[6].host, "edgecdn.net");
  EXPECT_TRUE(engine.CdnEntry().ok);
  EXPECT_EQ(engine.CdnEntry().url, urls[6]);
  EXPECT_FALSE(engine.IsCdnUsed());
  // Five mirrors in use give two threads per URL. A CDN left alone gives five, as a later test
  // shows.
  EXPECT_EQ(engine.GetThreadsPerUrl(), 2);
  // The CDN is never pinged; the others are pinged without their port.
  EXPECT_EQ(pinger->Asked(), (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5",
                                                       "127.0.0.6", "127.0.0.7"}));
  EXPECT_TRUE(log.Contains("Download_CheckPing: ID(1), Invalid(true), time(10)."));
  EXPECT_TRUE(log.Contains("Download_CheckDownload: ID(5), FileSizeConsistent(true) NetworkNotFull(true)."));
  // With five mirrors passing, nothing about the CDN is logged.
  EXPECT_FALSE(log.Contains("Ama"));
}

TEST(MirrorProbeTest, TwoPassingMirrorsGetTheCdnAppended) {
  TempHome home;
  LogCapture log;
  MirrorNet net(home);
  const std::vector<std::string> urls = {
      net.Add("127.0.0.2", WithSize(MirrorNet::kSize + 1)),  // another size
      net.Add("127.0.0.3"),
      net.Add("127.0.0.4", WithFlag("0")),                   // full
      net.Add("127.0.0.5"),
      net.Add("127.0.0.6"),                                  // does not answer the ping
      net.Add("127.0.0.9", MirrorNet::Healthy(), kCdnSuffix),
  };
  RecordingDownloader engine;
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{
      {"127.0.0.2", 1}, {"127.0.0.3", 30}, {"127.0.0.4", 2}, {"127.0.0.5", 20}}));
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), (std::vector<std::string>{urls[3], urls[1], urls[5]}));
  EXPECT_EQ(used[2].host, "edgecdn.net");
  EXPECT_EQ(engine.GetThreadsPerUrl(), 2);
  EXPECT_FALSE(engine.IsCdnUsed());
  // A mirror of the wrong size is logged with NetworkNotFull false as well.
  EXPECT_TRUE(log.Contains("Download_CheckDownload: ID(0), FileSizeConsistent(false) NetworkNotFull(false)."));
  EXPECT_TRUE(log.Contains("Download_CheckDownload: ID(2), FileSizeConsistent(true) NetworkNotFull(false)."));
  // A host without an answer is logged with Invalid(false) and time 0.
  EXPECT_TRUE(log.Contains("Download_CheckPing: ID(4), Invalid(false), time(0)."));
  EXPECT_TRUE(log.Contains("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 2."));
  EXPECT_TRUE(log.Contains("Download_CheckDownload: Add Ama now."));
  // The mirror that did not answer the ping was asked nothing.
  EXPECT_TRUE(net.Mirror(4).Requests().empty());
}

TEST(MirrorProbeTest, NoPassingMirrorLeavesTheCdnAloneWithFiveThreads) {
  TempHome home;
  LogCapture log;
  MirrorNet net(home);
  // The only mirror reports "0", so none passes and the used list holds just the CDN.
  const std::vector<std::string> urls = {net.Add("127.0.0.2", WithFlag("0")), net.Add("127.0.0.3", MirrorNet::Healthy(), kCdnSuffix)};
  RecordingDownloader engine;
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.2", 3}}));
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), (std::vector<std::string>{urls[1]}));
  EXPECT_EQ(engine.GetThreadsPerUrl(), 5);
  EXPECT_TRUE(log.Contains("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 0."));
  EXPECT_TRUE(log.Contains("Download_CheckDownload: Using Ama now."));
  // The CDN gets no load check.
  for (const MirrorRequest& r : net.Mirror(1).Requests()) EXPECT_NE(r.path, "/flag.php");
}

TEST(MirrorProbeTest, CdnOfTheWrongSizeFailsTheProbeAndTheDownload) {
  TempHome home;
  LogCapture log;
  MirrorNet net(home);
  // The mirror answers the single character "1", which fails the load check. The CDN reports 5
  // bytes, so neither passes and CheckDownload gives E_FAIL.
  const std::vector<std::string> urls = {net.Add("127.0.0.2", WithFlag("1")),
                                         net.Add("127.0.0.3", WithSize(5), kCdnSuffix)};
  auto pinger = std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.2", 3}});
  {
    RecordingDownloader engine;
    engine.SetPinger(pinger);
    EXPECT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), E_FAIL);
    std::vector<UrlCfg> used, all;
    engine.GetUsedUrlInfo(used);
    engine.GetAllUrlInfo(all);
    EXPECT_TRUE(used.empty());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[1].ok);
    EXPECT_FALSE(engine.CdnEntry().ok);
    EXPECT_TRUE(log.Contains("Download_CheckDownload: ERROR : con't find Ama now."));
  }
  // Through the whole start: the load ends failed with the probe's result code.
  DownloaderCurl engine;
  engine.SetPinger(pinger);
  NotifyRecorder notes;
  engine.SetCallback(notes.Callback());
  // The descriptor names the same two URLs and the package size that kSize holds, so the start
  // reaches the same probe.
  std::string xml = "<download version=\"1\" size=\"200000\"><url size=\"2\">";
  xml += "<item_0 value=\"" + urls[0] + "\"/><item_1 value=\"" + urls[1] + "\"/></url>";
  xml += "<hash size=\"1\"><item_0 value=\"00000000000000000000000000000000\"/></hash></download>";
  ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), home.Path("out/p.exe")), S_OK);
  ASSERT_TRUE(notes.WaitForEnd());
  // Exactly one notification, with state 4, which GetDownloadState also reports below. No progress
  // arrives before it.
  EXPECT_EQ(notes.All(), (std::vector<Notification>{{4, 0, 0, {}}}));
  EXPECT_EQ(engine.GetResultString(), "DownloadCheckUrlError");
  EXPECT_EQ(engine.GetDownloadState(), 4);
  EXPECT_FALSE(engine.IsDownloading());
}

TEST(MirrorProbeTest, LoadCheckKeepsOnlyAnswersOfTwoOrMoreCharactersBeginningWithOne) {
  TempHome home;
  LogCapture log;
  MirrorNet net(home);
  MirrorOptions silent;
  silent.flagSilent = true;
  struct Row {
    MirrorOptions options;
    bool kept;
  };
  // Traced by the rule in the test name: "0", "" and "01" do not begin with 1. "1" is one
  // character long. "10" and "1 busy" pass. The silent mirror gives no answer and is logged as
  // Result(error).
  const Row rows[] = {{WithFlag("0"), false}, {WithFlag("1"), false}, {WithFlag("10"), true},
                      {WithFlag("1 busy"), true}, {WithFlag(""), false}, {WithFlag("01"), false}, {silent, false}};
  std::vector<std::string> urls;
  std::vector<std::string> kept;
  std::map<std::string, std::uint32_t> times;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string host = "127.0.0." + std::to_string(2 + i);
    urls.push_back(net.Add(host, rows[i].options));
    // Times rise with the row index, so the kept mirrors come out in row order.
    times[host] = static_cast<std::uint32_t>(10 + i);
    if (rows[i].kept) kept.push_back(urls.back());
  }
  RecordingDownloader engine;
  engine.SetPinger(std::make_shared<FakePinger>(times));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  // The silent mirror costs its 2-second limit, no more.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), kept);
  EXPECT_TRUE(log.Contains("Download : GetNetworkNotFull IP(" + net.Mirror(0).HostPort() + "), Result(0)."));
  EXPECT_TRUE(log.Contains("Download : GetNetworkNotFull IP(" + net.Mirror(6).HostPort() + "), Result(error)."));
  // Only two mirrors pass, so the engine tries to add the CDN. The list has no CDN URL, so that
  // attempt fails while CheckDownload still returns S_OK.
  EXPECT_TRUE(log.Contains("Download_CheckDownload: Add Ama fail."));
}

TEST(MirrorProbeTest, EqualPingTimesKeepDescriptorOrder) {
  TempHome home;
  MirrorNet net(home);
  const std::vector<std::string> urls = {net.Add("127.0.0.4"), net.Add("127.0.0.2"), net.Add("127.0.0.5"),
                                         net.Add("127.0.0.3")};
  RecordingDownloader engine;
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{
      {"127.0.0.2", 7}, {"127.0.0.3", 7}, {"127.0.0.4", 7}, {"127.0.0.5", 3}}));
  // Only .5 is faster. The three at 7 keep descriptor order (urls[0], urls[1], urls[3]), not
  // address order.
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), (std::vector<std::string>{urls[2], urls[0], urls[1], urls[3]}));
}

TEST(MirrorProbeTest, MirrorWithAPortIsPingedByAddressAndCheckedWithItsPort) {
  TempHome home;
  MirrorNet net(home);
  const std::vector<std::string> urls = {net.Add("127.0.0.2"), net.Add("127.0.0.3")};
  auto pinger = std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.2", 1}, {"127.0.0.3", 2}});
  RecordingDownloader engine;
  engine.SetPinger(pinger);
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), urls);
  // The stored host keeps its port, while the pinger is asked for the bare address.
  EXPECT_EQ(used[0].host, net.Mirror(0).HostPort());
  EXPECT_EQ(pinger->Asked(), (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
  bool sizeAsked = false, loadAsked = false;
  for (const MirrorRequest& r : net.Mirror(0).Requests()) {
    // The size probe is a HEAD on the package path. The load check is a GET of /flag.php on the
    // same host and port.
    sizeAsked |= r.method == "HEAD" && r.path == "/download/p.exe";
    loadAsked |= r.method == "GET" && r.path == "/flag.php";
  }
  EXPECT_TRUE(sizeAsked);
  EXPECT_TRUE(loadAsked);
}

TEST(MirrorProbeTest, SecondCdnUrlIsProbedLikeAMirrorButNeverUsed) {
  TempHome home;
  MirrorNet net(home);
  const std::vector<std::string> urls = {net.Add("127.0.0.2", WithSize(1), kCdnSuffix),  // wrong size
                                         net.Add("127.0.0.3", MirrorNet::Healthy(), kCdnSuffix),           // the CDN entry
                                         net.Add("127.0.0.4", MirrorNet::Healthy(), kCdnSuffix),           // a later CDN URL
                                         net.Add("127.0.0.5")};
  // Only the later CDN URL and the plain mirror are pinged. The later CDN URL has the fastest
  // time, yet it is left out of the used list.
  auto pinger = std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.4", 1}, {"127.0.0.5", 2}});
  RecordingDownloader engine;
  engine.SetPinger(pinger);
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  // The first CDN URL fails its size, so the next passing CDN URL, urls[1], becomes the CDN entry.
  // It is appended after the one passing mirror.
  EXPECT_EQ(UrlsOf(used), (std::vector<std::string>{urls[3], urls[1]}));
  EXPECT_EQ(engine.CdnEntry().url, urls[1]);
  EXPECT_EQ(pinger->Asked(), (std::vector<std::string>{"127.0.0.4", "127.0.0.5"}));
}

// ---- size probe and text requests ----

TEST(MirrorProbeTest, SizeProbeReportsContentLengthOrAnImpossibleValue) {
  TempHome home;
  LogCapture log;
  MirrorNet net(home);
  const std::string url = net.Add("127.0.0.2");
  MirrorOptions notFound;
  notFound.status = 404;
  DownloaderCurl engine;
  // Without a pinger or ranking, the probe returns the Content-Length the mirror sends for the
  // package.
  EXPECT_EQ(engine.GetDownloadFileLenth(url), 200000u);
  EXPECT_TRUE(log.Contains("Download_GetDownloadFileLenth : result(200000), url_err(0)."));
  // Nothing answers on port 1 here, so the probe returns 0xFFFFFFFF, a size that no package in
  // these tests has.
  EXPECT_EQ(engine.GetDownloadFileLenth("http://127.0.0.1:1/download/p.exe"), 0xFFFFFFFFu);
  // A failed text request returns the literal "error". That is the same text the load check logs
  // as Result(error).
  EXPECT_EQ(engine.HttpGetText("http://127.0.0.1:1/flag.php"), "error");
  EXPECT_EQ(engine.HttpGetText(net.Mirror(0).Url("/flag.php")), "10");
  // A proxy set on the engine carries every request: here one that does not exist.
  engine.SetProxy("http://127.0.0.1:1");
  EXPECT_EQ(engine.HttpGetText(net.Mirror(0).Url("/flag.php")), "error");
  EXPECT_EQ(engine.GetDownloadFileLenth(url), 0xFFFFFFFFu);
}

// A TCP port on 127.0.0.1 that takes connections (in the kernel's backlog) and never answers.
class SilentPort {
 public:
  // Binding with port 0 lets the kernel choose a free port, which getsockname reads back. If any
  // step fails, port_ stays 0, and the test asserts against that.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // listen without accept lets connections complete in the backlog while no byte is ever sent
    // back.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~SilentPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(MirrorProbeTest, MirrorThatNeverAnswersTheSizeProbeIsDroppedInBoundedTime) {
  TempHome home;
  MirrorNet net(home);
  SilentPort silent;
  ASSERT_NE(silent.Port(), 0);
  const std::vector<std::string> urls = {"http://127.0.0.1:" + std::to_string(silent.Port()) + "/download/p.exe",
                                         net.Add("127.0.0.2")};
  RecordingDownloader engine;
  // The silent port pings fastest, so it would rank first if it passed the size probe.
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}, {"127.0.0.2", 2}}));
  // Bounds the HEAD probe on the silent port, so the whole check fits under the 5-second limit
  // below.
  engine.SetSizeProbeTimeout(500);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(engine.CheckDownload(MirrorNet::Config(urls)), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  EXPECT_EQ(UrlsOf(used), (std::vector<std::string>{urls[1]}));
}

// ---- ICMP echo ----

TEST(MirrorIcmpTest, EchoRequestHasItsLayoutAndAValidChecksum) {
  unsigned char packet[platform::IcmpPinger::kRequestSize];
  // Identifier 0x1234, sequence 0xABCD, and a 32-bit value that goes into bytes 8 to 11.
  platform::IcmpPinger::BuildEchoRequest(packet, 0x1234, 0xABCD, 0x01020304);
  // Type 8 and code 0 mark an echo request. The identifier and sequence are laid out low byte
  // first, and so is the 32-bit value, from byte 8 up to byte 11.
  EXPECT_EQ(packet[0], 8);
  EXPECT_EQ(packet[1], 0);
  EXPECT_EQ(packet[4], 0x34);
  EXPECT_EQ(packet[5], 0x12);
  EXPECT_EQ(packet[6], 0xCD);
  EXPECT_EQ(packet[7], 0xAB);
  EXPECT_EQ(packet[8], 0x04);
  EXPECT_EQ(packet[11], 0x01);
  for (std::size_t i = 12; i < sizeof packet; ++i) EXPECT_EQ(packet[i], 0) << i;
  // A correct Internet checksum makes the sum over the whole packet come out as zero.
  EXPECT_EQ(platform::IcmpPinger::Checksum(packet, sizeof packet), 0);
  // The checksum field itself is not zero for this packet, so the zero sum above is not met by
  // leaving it blank.
  EXPECT_NE(packet[2] | packet[3], 0);
  // Known value: RFC 1071's example words 0001 f203 f4f5 f6f7 sum to ddf2, checksum 220d.
  const unsigned char words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(platform::IcmpPinger::Checksum(words, sizeof words), 0x220d);
}

TEST(MirrorIcmpTest, PingsLoopbackOrSaysWhyItCannot) {
  platform::IcmpPinger pinger;
  // Without a raw socket, both the setup error and each ping's error have to name the cause before
  // the test is skipped.
  if (!pinger.IsValid()) {
    EXPECT_NE(pinger.SetupError().find("raw ICMP socket"), std::string::npos);
    platform::PingResult result;
    EXPECT_FALSE(pinger.PingHost("127.0.0.1", &result, 100));
    EXPECT_NE(pinger.LastError().find("no ICMP socket"), std::string::npos);
    GTEST_SKIP() << "no ICMP socket here: " << pinger.SetupError();
  }
  platform::PingResult result;
  ASSERT_TRUE(pinger.PingHost("127.0.0.1", &result, 2000)) << pinger.LastError();
  EXPECT_LT(result.roundTripMs, 1000u);
  // The reply reports 32 bytes of data.
  EXPECT_EQ(result.dataLength, 32);
  platform::PingResult second;
  ASSERT_TRUE(pinger.PingHost("127.0.0.1", &second, 2000));
  // The cast keeps the check true when the sequence wraps from 0xFFFF to 0.
  EXPECT_EQ(static_cast<std::uint16_t>(result.sequence + 1), second.sequence);
  EXPECT_FALSE(pinger.PingHost("not-an-address", &result, 100));
  EXPECT_NE(pinger.LastError().find("not a dotted IPv4 address"), std::string::npos);

  IcmpHostPinger byName(2000);
  // Starts far above the bound, so an rtt left unwritten fails the check below.
  std::uint32_t rtt = 12345;
  // Unlike PingHost, this pinger takes a name and resolves it before pinging.
  EXPECT_TRUE(byName.Ping("localhost", rtt));
  EXPECT_LT(rtt, 1000u);
}

// 0: every failure explained; 1: not explained; 4: this system lets the user ping.
int PingWithoutPrivilege() {
  platform::IcmpPinger probe;
  // A process that can open the ICMP socket is not short of privilege, so it returns 4 before
  // pinging.
  if (probe.IsValid()) return 4;
  LogCapture log;
  IcmpHostPinger pinger(100);
  std::uint32_t rtt = 0;
  const bool answered = pinger.Ping("127.0.0.1", rtt);
  // All three texts must be in the log for the failure to count as explained.
  const bool explained = log.Contains("Download_CheckPing : no ICMP socket for 127.0.0.1") &&
                         log.Contains("needs root or CAP_NET_RAW") && log.Contains("ping_group_range");
  return !answered && explained ? 0 : 1;
}

// Run only as a child of the test below, as an unprivileged user: exits with
// the outcome of PingWithoutPrivilege.
TEST(MirrorIcmpChild, DISABLED_PingWithoutPrivilege) { std::exit(PingWithoutPrivilege()); }

TEST(MirrorIcmpTest, WithoutPrivilegeTheLogSaysWhyEveryPingFails) {
  int outcome = 0;
  // A process that is not administrator checks in place. Otherwise the check runs in a child
  // process under another user.
  if (!platform::IsAdministrator()) {
    outcome = PingWithoutPrivilege();
  } else {
    // Run the probe as "nobody" in another process.
    platform::ChildProcess child;
    platform::ChildOptions options;
    options.captureOutput = true;
    options.uid = 65534;
    options.gid = 65534;
    // The flag lets the disabled test run, and the filter selects only that test. Its std::exit
    // code becomes the child's exit status.
    if (!child.Start({platform::OwnExecutablePath(), "--gtest_also_run_disabled_tests",
                      "--gtest_filter=MirrorIcmpChild.DISABLED_PingWithoutPrivilege"},
                     options)) {
      GTEST_SKIP() << "this test program cannot be started as nobody (its folder is closed to that user)";
    }
    // Output is read and thrown away, so a child that writes a lot is not held up on a full pipe
    // before Wait.
    child.ReadOutput([](const char*, std::size_t) {});
    outcome = child.Wait();
  }
  if (outcome == 4) GTEST_SKIP() << "this system allows unprivileged ICMP echo";
  EXPECT_EQ(outcome, 0);
}

TEST(MirrorIcmpTest, ResolveHostGivesDottedAddressOrNothing) {
  EXPECT_EQ(platform::ResolveHost("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(platform::ResolveHost("localhost"), "127.0.0.1");
  // A name that does not resolve gives an empty string, not an error.
  EXPECT_EQ(platform::ResolveHost("no-such-host.invalid"), "");
}

}  // namespace
}  // namespace orvane::test
