// The start and final reports as the service receives them, byte for byte,
// against texts recorded in tests/report/fixtures/. The machine's own values
// (user id, system language, uuid, local time) stand there as @NAME@.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "report/InstallReporter.h"
#include "report/MachineIdentity.h"
#include "tests/support/TempHome.h"
#include "core/LanguageService.h"

namespace orvane {
namespace {

// The reporter's clock reads this millisecond tick once SetUp installs FakeTick, so a test sets
// the time with SetSeconds instead of waiting; SetSeconds(1000) stores 1000000.
std::atomic<std::uint32_t> g_tick{0};
std::uint32_t FakeTick() { return g_tick.load(); }
void SetSeconds(std::uint32_t seconds) { g_tick = seconds * 1000u; }

// ORVANE_SOURCE_DIR is prefixed so the fixture is found whatever the working folder of the test
// run.
std::string RecordedText(const std::string& name) {
  return test::ReadWholeFile(std::string(ORVANE_SOURCE_DIR) + "/tests/report/fixtures/" + name);
}

// The search resumes just past the inserted text, so a replacement that itself contains `from` is
// not replaced again; e.g. "@A@" replaced by "x@A@" in "@A@" gives "x@A@" after one pass.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

class ReportTextTest : public ::testing::Test {
 protected:
  // Loaded once for the whole suite, before any test, with the same app id the reporter settings
  // carry.
  static void SetUpTestSuite() { LoadLanguage("Lumtar Orvane", 0x0407); }
  void SetUp() override {
    // TearDown clears the source again with nullptr, so the fake tick does not outlive the test.
    platform::SetTickSource(&FakeTick);
    SetSeconds(1000);
  }
  void TearDown() override { platform::SetTickSource(nullptr); }

  // A reporter whose given texts carry every character class the printer
  // treats apart: quotes, backslashes, slashes, control characters, UTF-8.
  InstallReporter MakeReporter() {
    ReporterSettings settings;
    settings.reportAddress = "http://127.0.0.1:9/api/install/online.php";
    settings.uuid = NewUuidText();
    settings.appId = "Lumtar Orvane";
    settings.option = "orvane_x64 \"quoted\"";
    settings.source = "ab\\cd/ef";
    settings.logPath = "/tmp/none/install.log";
    // The version carries non-ASCII UTF-8 bytes, a tab and the control byte 0x01.
    settings.appVersion = "1.0.6.0 \xC3\xBC\xE4\xB8\xAD\t\x01";
    settings.logAddress = "http://127.0.0.1:9/api/install/index_log.php";
    settings.appIs64Bit = true;
    settings.systemIs64Bit = false;
    // Kept because Expected must put the same uuid into the recorded text; MakeReporter has to run
    // before Expected.
    uuid_ = settings.uuid;
    return InstallReporter(settings);
  }

  // The recorded text with this machine's values put in; the local time is
  // taken from `actual` once its shape is checked.
  std::string Expected(const std::string& name, const InstallReporter& reporter, const std::string& actual) {
    std::string text = RecordedText(name);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // These values go into the text unescaped, which matches the printed JSON only while each has
    // no quote, backslash or control character, so that is checked first.
    for (const std::string& value : {reporter.UserId(), reporter.SystemLanguage(), uuid_}) {
      for (const char c : value) {
        EXPECT_TRUE(c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) << value;
      }
    }
    ReplaceAll(text, "@USER_ID@", reporter.UserId());
    ReplaceAll(text, "@SYSTEM_LANGUAGE@", reporter.SystemLanguage());
    ReplaceAll(text, "@UUID@", uuid_);
    // The local time is not driven by the fake tick, so it is copied from the report itself after
    // checking that each 'd' of the shape is a digit and every other character matches.
    const std::string key = "\"localtime\":\"";
    const std::size_t at = actual.find(key);
    const std::string shape = "dddd-dd-dd_dd:dd:dd";
    // Without the key or enough text, the placeholder stays in the expected text, so the EXPECT_EQ
    // that follows fails and shows the difference.
    if (at == std::string::npos || actual.size() < at + key.size() + shape.size()) return text;
    const std::string localTime = actual.substr(at + key.size(), shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const bool digit = std::isdigit(static_cast<unsigned char>(localTime[i])) != 0;
      EXPECT_TRUE(shape[i] == 'd' ? digit : localTime[i] == shape[i]) << localTime;
    }
    ReplaceAll(text, "@LOCALTIME@", localTime);
    return text;
  }

  std::string uuid_;
};

TEST_F(ReportTextTest, StartReport) {
  InstallReporter reporter = MakeReporter();
  const std::string actual = reporter.BuildStartReport();
  EXPECT_EQ(actual, Expected("start_report.json", reporter, actual));
}

// A failed download with every key the final report can carry: the download
// keys, both mirror lists, negative numbers and a negative duration.
TEST_F(ReportTextTest, FinalReportWithEveryKey) {
  InstallReporter reporter = MakeReporter();
  // The start report is built at 100 s, and MarkStarted and OnDownloadBegin both run at 110 s.
  SetSeconds(100);
  reporter.BuildStartReport();
  SetSeconds(110);
  reporter.MarkStarted();
  reporter.OnDownloadBegin();
  // The first list holds three mirrors, one host with a quote and backslash, one with UTF-8 and
  // one with the largest 32-bit int; the second list repeats the first entry.
  reporter.SetUrlInfo({{"http://a.example/x", true, 12, "a.example"},
                       {"http://b.example/x", false, -1, "b\"x\\y.example"},
                       {"http://c.example/x", true, 2147483647, "\xC3\xBC.example"}},
                      {{"http://a.example/x", true, 12, "a.example"}});
  // Negative counts and 1048577, one byte over 1 MiB.
  reporter.SetDownloadProgress(-3, -5, 1048577, true);
  SetSeconds(3000);
  reporter.OnInstallBegin();
  // The clock goes back from 3000 to 2990 s, so the install ends ten seconds before it began.
  SetSeconds(2990);
  // The literal is split after \x1f because a hex escape takes every hex digit that follows, and
  // the 'F' of "FileError" would be swallowed.
  reporter.OnInstallEnd(false, 7, "Unzip\x1f" "FileError\r\n", true);
  // 3835 s is 3725 s (1:02:05) after the tick of MarkStarted and OnDownloadBegin.
  SetSeconds(110 + 3725);
  reporter.OnDownloadEnd(false, 12, "CheckHash\bError\f", -28, "http://m1.example/p.exe?a=1&b=\"2\"",
                         "http://m2.example/\xC3\xBC/p.exe\\");
  SetSeconds(4000);
  std::string status;
  // The status is written through the pointer; this failed-download run must give "downLoad_fail".
  const std::string actual = reporter.BuildFinalReport({true, false, true, false, true}, &status);
  EXPECT_EQ(status, "downLoad_fail");
  EXPECT_EQ(actual, Expected("final_report_download_failed.json", reporter, actual));
}

TEST_F(ReportTextTest, FinalReportOfASuccessfulRun) {
  InstallReporter reporter = MakeReporter();
  reporter.BuildStartReport();
  reporter.MarkStarted();
  SetSeconds(1002);
  reporter.OnDownloadBegin();
  // The first mirror list is empty while the second holds one entry.
  reporter.SetUrlInfo({}, {{"http://c.example/x", true, 7, "c.example"}});
  reporter.SetDownloadProgress(100, 2048000, 1024, false);
  SetSeconds(1062);
  reporter.OnDownloadEnd(true, 0, "NoError", 0, "", "");
  reporter.OnInstallBegin();
  SetSeconds(1070);
  reporter.OnInstallEnd(true, 0, "NoError", true);
  SetSeconds(1080);
  const std::string actual = reporter.BuildFinalReport({false, true, false, true, false});
  EXPECT_EQ(actual, Expected("final_report_success.json", reporter, actual));
}

TEST_F(ReportTextTest, FinalReportOfARunClosedAtOnce) {
  InstallReporter reporter = MakeReporter();
  reporter.BuildStartReport();
  // A final report built straight after the start report, with no MarkStarted or download calls
  // and an empty option list.
  const std::string actual = reporter.BuildFinalReport({});
  EXPECT_EQ(actual, Expected("final_report_cancel.json", reporter, actual));
}

}  // namespace
}  // namespace orvane
