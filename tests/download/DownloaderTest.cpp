// The downloader interface: factory, result code names, the fresh engine,
// the notification callback.
#include <gtest/gtest.h>

#include "download/Md5.h"
#include "tests/download/DownloaderTestSupport.h"
#include "tests/support/MirrorFixture.h"
#include "tests/support/TempHome.h"

namespace orvane::test {
namespace {

TEST(DownloaderResultTest, NamesFollowTheTableAndOtherValuesAreDecimal) {
  // Codes 0 to 21 have names. 22, negative values and larger values come back as their decimal
  // text.
  const std::pair<int, const char*> rows[] = {
      {0, "NoError"},
      {1, "NoNeedDownload"},
      {2, "NeedUpdateDownload"},
      {3, "ConfigDownloadError"},
      {4, "ConfigLoadError"},
      {5, "ConfigLoadVersionError"},
      {6, "ConfigLoadFileSizeError"},
      {7, "ConfigLoadUrlSizeError"},
      {8, "ConfigLoadUrlError"},
      {9, "ConfigLoadHashSizeError"},
      {10, "ConfigLoadHashError"},
      {11, "DownloadCheckUrlError"},
      {12, "DownloadMallocError"},
      {13, "DownloadUrlCountError"},
      {14, "DownloadExeError"},
      {15, "DispatchSuccessError"},
      {16, "DispatchFailError"},
      {17, "DispatchTimeoutError"},
      {18, "RepairSuccessError"},
      {19, "RepairFailError"},
      {20, "RepairTimeoutError"},
      {21, "CheckHashError"},
      {22, "22"},
      {-1, "-1"},
      {1000, "1000"},
  };
  for (const auto& [code, name] : rows) EXPECT_EQ(GetResultString(code), name) << code;
  // CheckHashError, the last named row of the table, has the value 21.
  EXPECT_EQ(static_cast<int>(DownloadResult::CheckHashError), 21);
}

TEST(DownloaderEngineTest, FactoryMakesAFreshEngine) {
  // A null out-pointer is refused.
  EXPECT_FALSE(CreateDownloader(nullptr));
  std::unique_ptr<IDownloader> engine;
  ASSERT_TRUE(CreateDownloader(&engine));
  ASSERT_NE(engine, nullptr);
  // A fresh engine reports state 0, NoError, no CDN use, curl error 0, and no failing link or
  // repair link.
  EXPECT_EQ(engine->GetDownloadState(), 0);
  EXPECT_EQ(engine->GetResultCode(), 0);
  EXPECT_EQ(engine->GetResultString(), "NoError");
  EXPECT_FALSE(engine->IsDownloading());
  EXPECT_FALSE(engine->IsCdnUsed());
  EXPECT_EQ(engine->GetCurlError(), 0);
  EXPECT_EQ(engine->GetLastFailLink(), "");
  EXPECT_EQ(engine->GetRepairLink(), "");
  std::vector<UrlCfg> urls(3);
  // The URL getters replace the vector's contents: three and two prefilled entries both come back
  // empty when no descriptor is loaded.
  engine->GetAllUrlInfo(urls);
  EXPECT_TRUE(urls.empty());
  urls.resize(2);
  engine->GetUsedUrlInfo(urls);
  EXPECT_TRUE(urls.empty());
  DownloadStatus status;
  // Status can be read before any download and shows zero totals and no items. StopDownload on an
  // idle engine still returns S_OK.
  EXPECT_EQ(engine->GetDownloadStatus(status), S_OK);
  EXPECT_EQ(status.totalBytes, 0u);
  EXPECT_EQ(status.downloadedBytes, 0u);
  EXPECT_TRUE(status.items.empty());
  EXPECT_EQ(engine->StopDownload(), S_OK);
}

TEST(DownloaderEngineTest, EmptyCallbackIsRefusedAndNotificationsAreDropped) {
  TempHome home;
  RecordingDownloader engine;
  // An empty NotifyFunction is refused with E_POINTER, so the engine has no callback to call.
  EXPECT_EQ(engine.SetCallback(NotifyFunction()), E_POINTER);
  const char bad[] = "not xml";
  EXPECT_EQ(engine.BeginDownloadFromData(bad, sizeof bad - 1, home.Path("p.exe")), S_OK);
  engine.Finish();  // the failure notification has nowhere to go, and nothing breaks
  EXPECT_EQ(engine.GetDownloadState(), 4);
  EXPECT_EQ(engine.GetResultString(), "ConfigLoadError");
}

TEST(DownloaderEngineTest, NewerCallbackReplacesTheOlder) {
  TempHome home;
  RecordingDownloader engine;
  NotifyRecorder first, second;
  ASSERT_EQ(engine.SetCallback(first.Callback()), S_OK);
  // The second SetCallback replaces the first, so only second receives the failure notification.
  ASSERT_EQ(engine.SetCallback(second.Callback()), S_OK);
  const char bad[] = "<download";
  engine.BeginDownloadFromData(bad, sizeof bad - 1, home.Path("p.exe"));
  ASSERT_TRUE(second.WaitForEnd());
  engine.Finish();
  EXPECT_TRUE(first.All().empty());
  EXPECT_EQ(second.All(), (std::vector<Notification>{{4, 0, 0, {}}}));
}

TEST(DownloaderEndToEndTest, EmbeddedStyleStartDownloadsAndVerifiesThePackage) {
  TempHome home;
  home.UnsetEnv("http_proxy");
  TestPackage package;
  ASSERT_TRUE(MakeTestPackage(home.Path("served.bin"), 3500000, 7, &package));
  std::vector<std::unique_ptr<MirrorFixture>> mirrors;
  std::vector<std::string> urls;
  std::map<std::string, std::uint32_t> times;
  for (int i = 0; i < 3; ++i) {
    MirrorOptions options;
    options.file = package.path;
    options.host = "127.0.0." + std::to_string(2 + i);
    options.flag = "10";
    mirrors.push_back(std::make_unique<MirrorFixture>(options));
    ASSERT_TRUE(mirrors.back()->Start());
    urls.push_back(mirrors.back()->Url("/download/pkg.exe"));
    // Ping times of 30 - 10 * i give 30, 20 and 10 for .2, .3 and .4, so the mirror behind urls[2]
    // answers fastest.
    times[options.host] = static_cast<std::uint32_t>(30 - 10 * i);
  }
  // DescriptorXml builds the descriptor from the package digests and the three URLs.
  const std::string xml = DescriptorXml(package, urls);

  DownloaderCurl engine;
  engine.SetPinger(std::make_shared<FakePinger>(times));
  NotifyRecorder notes;
  engine.SetCallback(notes.Callback());
  const std::string target = home.Path("Downloads/pkg.exe");
  // The target already holds different bytes, so the digest check fails and the real download has
  // to overwrite the file.
  WriteWholeFile(target, "an older, wrong file");
  ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), target), S_OK);
  ASSERT_TRUE(notes.WaitForEnd(30000));
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_FALSE(engine.IsDownloading());
  const std::vector<Notification> seen = notes.All();
  ASSERT_FALSE(seen.empty());
  // The last notification carries state 5 and the package size in both numeric fields.
  EXPECT_EQ(seen.back(), (Notification{5, 3500000u, 3500000L, {}}));
  std::string digest;
  // The file on disk must hash to the package's whole-file digest.
  ASSERT_TRUE(Md5::OfFile(target, digest));
  EXPECT_EQ(digest, package.wholeMd5);
  std::vector<UrlCfg> used;
  engine.GetUsedUrlInfo(used);
  ASSERT_EQ(used.size(), 3u);
  EXPECT_EQ(used[0].url, urls[2]);  // the fastest echo first
  EXPECT_EQ(engine.GetResultString(), "NoError");
}

}  // namespace
}  // namespace orvane::test
