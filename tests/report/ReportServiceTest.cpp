/*
 * Tests InstallReporter against a local stats stub. The fixture starts a StatsStub in a given
 * reply mode, points the report host at it through StatsHostOverride, and builds a reporter with
 * fixed settings. Time comes from a fake tick source set through SetSeconds, or, in the timeout
 * tests, from a program clock that runs 20 times faster than real time. The tests check the keys
 * and values of the start and final reports and which statuses upload the install log. They also
 * cover how the closing report retries within its bound, how stalled or absent services end a
 * post, and use of the reporter from several threads at once.
 */
#include "report/InstallReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/ProductConstants.h"
#include "platform/Clock.h"
#include "report/MachineIdentity.h"
#include "tests/report/StatsStub.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "core/LanguageService.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// Fake tick in milliseconds. It is atomic because the reporter may read it on threads other than
// the one that sets it.
std::atomic<std::uint32_t> g_tick{0};
std::uint32_t FakeTick() { return g_tick.load(); }
// The product is computed in 32 bits, so seconds above 4294967 would wrap; 86400 s gives 86400000
// ms and fits.
void SetSeconds(std::uint32_t seconds) { g_tick = seconds * 1000u; }

// Keys of the start report, in the order they must appear in its JSON.
const std::vector<std::string> kStartKeys = {"version",     "user_id",    "system_language", "language", "uuid",
                                             "app_id",      "option",     "source",          "app_type", "system_type",
                                             "localtime",   "app_version", "install_status"};

// The keys of a final report in order: a fixed list, then the download-failure keys, the list of
// all mirrors and the list of used mirrors, each appended only when asked for.
std::vector<std::string> FinalKeys(bool downloadFailed, bool allMirrors, bool usedMirrors) {
  std::vector<std::string> keys = {
      "version",          "user_id",          "system_language",   "language",
      "uuid",             "app_id",           "option",            "source",
      "app_type",         "system_type",      "install_status",    "localtime",
      "amazon_download",  "show_thankyou",    "download_last_error", "install_last_error",
      "download_second",  "download_time_string", "install_second", "install_time_string",
      "app_run_second",   "app_run_time_string", "progress_rate",   "speed_string",
      "average_speed_string", "speed",        "average_speed",     "auto_install",
      "run_app",          "change_install_path", "add_plan",        "create_desktop",
      "app_version"};
  if (downloadFailed) keys.insert(keys.end(), {"curl_error", "last_fail_link", "repair_link"});
  if (allMirrors) keys.insert(keys.end(), {"all_url_info", "all_url_info_str"});
  if (usedMirrors) keys.insert(keys.end(), {"used_url_info", "used_url_info_str"});
  return keys;
}

class ReportServiceTest : public ::testing::Test {
 protected:
  // Loaded once per suite, before any reporter is built. The start report's "language" field is
  // checked against it.
  static void SetUpTestSuite() { LoadLanguage(kProductFullName, 0x0407); }

  // Every test starts at 1000 s on the fake clock with a two-line log at the path the reporter
  // uploads. Uploads are compared byte for byte with this file.
  void SetUp() override {
    platform::SetTickSource(&FakeTick);
    SetSeconds(1000);
    logPath = home.Path("Documents/Lumtar/Orvane/Log/install.log");
    test::WriteWholeFile(logPath, "00:00:00 : Init Log OK.\n00:00:01 : zweite Zeile ü\n");
  }
  // Removing the fake tick source lets later suites read the real clock.
  void TearDown() override { platform::SetTickSource(nullptr); }

  // Starts a stub in `mode` and a reporter whose addresses point at it.
  void Start(const std::string& mode) {
    // The previous override goes first: it restores the host it found.
    host.reset();
    // The old reporter is destroyed before the stub it posted to is replaced.
    reporter.reset();
    stub = std::make_unique<test::StatsStub>(home.Root(), mode);
    ASSERT_TRUE(stub->Start());
    // Created once the stub is listening, so the override can take its port. The report URLs read
    // below then point at the stub.
    host = std::make_unique<test::StatsHostOverride>(stub->HostPort());
    ReporterSettings settings;
    settings.reportAddress = StartReportUrl();
    settings.uuid = NewUuidText();
    settings.appId = kProductFullName;
    settings.option = "orvane_x64";
    settings.source = "ab_cd";
    settings.logPath = logPath;
    settings.appVersion = "1.0.6.0";
    settings.logAddress = LogReportUrl();
    // These flags appear as "win64" for app_type and "win32" for system_type.
    settings.appIs64Bit = true;
    settings.systemIs64Bit = false;
    // Kept to compare with the report's uuid and the uploaded log's file name.
    uuid = settings.uuid;
    reporter = std::make_unique<InstallReporter>(settings);
  }

  // Copy of the requests the stub has received so far.
  std::vector<test::RecordedRequest> Requests() const { return stub->Requests(); }

  test::TempHome home;
  std::string logPath;
  std::string uuid;
  std::unique_ptr<test::StatsStub> stub;
  std::unique_ptr<test::StatsHostOverride> host;
  std::unique_ptr<InstallReporter> reporter;
};

// One POST to the report path, with fields json_data then app_id, and the JSON keys exactly as in
// kStartKeys.
TEST_F(ReportServiceTest, StartReportCarriesItsKeysInOrder) {
  Start("true");
  EXPECT_TRUE(reporter->SendStartReport());
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.path, "/api/install/online.php");
  EXPECT_EQ(request.order, (std::vector<std::string>{"json_data", "app_id"}));
  EXPECT_EQ(request.Field("app_id"), "Lumtar Orvane");
  const std::string json = request.Field("json_data");
  EXPECT_EQ(test::JsonKeys(json), kStartKeys);
  EXPECT_EQ(test::JsonValue(json, "version"), "1015");
  EXPECT_EQ(test::JsonValue(json, "uuid"), uuid);
  EXPECT_EQ(test::JsonValue(json, "user_id"), reporter->UserId());
  EXPECT_EQ(test::JsonValue(json, "language"), "German");
  EXPECT_EQ(test::JsonValue(json, "system_language"), reporter->SystemLanguage());
  EXPECT_EQ(test::JsonValue(json, "option"), "orvane_x64");
  EXPECT_EQ(test::JsonValue(json, "source"), "ab_cd");
  EXPECT_EQ(test::JsonValue(json, "app_type"), "win64");
  EXPECT_EQ(test::JsonValue(json, "system_type"), "win32");
  EXPECT_EQ(test::JsonValue(json, "app_version"), "1.0.6.0");
  EXPECT_EQ(test::JsonValue(json, "install_status"), "start");
}

// The user id is the first adapter address listed, or the uuid when no address is listed.
TEST_F(ReportServiceTest, UserIdIsTheLowestAddressOrTheUuid) {
  Start("true");
  const auto addresses = ListAdapterAddresses();
  EXPECT_EQ(reporter->UserId(), addresses.empty() ? uuid : addresses.front());
  EXPECT_FALSE(reporter->SystemLanguage().empty());
}

// status is the expected install_status and log_type. uploadsLog says whether a second request
// follows, and downloadKeys whether the download-failure keys appear.
struct FinalCase {
  const char* status;
  std::function<void(InstallReporter&)> run;  // the run up to the moment the window closes
  bool uploadsLog;
  bool downloadKeys;
};

// The download begins at 1010 s and is still open at 1050 s when the window closes.
void CancelledDuringDownload(InstallReporter& r) {
  r.MarkStarted();
  SetSeconds(1010);
  r.OnDownloadBegin();
  SetSeconds(1050);
}

// The download ends well. The install begins at 1100 s and is still open at 1125 s.
void CancelledDuringUnpacking(InstallReporter& r) {
  r.MarkStarted();
  r.OnDownloadBegin();
  r.OnDownloadEnd(true, 0, "NoError", 0, "", "");
  SetSeconds(1100);
  r.OnInstallBegin();
  SetSeconds(1125);
}

// An install ending in failure is one of the two statuses that upload the log.
void InstallFailed(InstallReporter& r) {
  r.MarkStarted();
  r.OnDownloadBegin();
  r.OnDownloadEnd(true, 0, "NoError", 0, "", "");
  r.OnInstallBegin();
  r.OnInstallEnd(false, 7, "UnzipFileError", false);
}

// The download ends in failure at 1200 s with error 28 and two links. These fill curl_error,
// last_fail_link and repair_link.
void DownloadFailed(InstallReporter& r) {
  r.MarkStarted();
  r.OnDownloadBegin();
  SetSeconds(1200);
  r.OnDownloadEnd(false, 12, "CheckHashError", 28, "http://m1.example/p.exe", "http://m2.example/p.exe");
}

void Succeeded(InstallReporter& r) {
  r.MarkStarted();
  r.OnDownloadBegin();
  r.OnDownloadEnd(true, 0, "NoError", 0, "", "");
  r.OnInstallBegin();
  r.OnInstallEnd(true, 0, "NoError", true);
}

// Names each parameterized case by its status in test output.
void PrintTo(const FinalCase& row, std::ostream* out) { *out << row.status; }

class ReportFinalStatusTest : public ReportServiceTest, public ::testing::WithParamInterface<FinalCase> {};

// The final report always comes first. For failing statuses the log upload follows, with fields
// app_id, log_type and install_log; the file is named by the uuid and holds the log's bytes.
TEST_P(ReportFinalStatusTest, StatusKeysAndLogUpload) {
  const FinalCase& row = GetParam();
  Start("true");
  row.run(*reporter);
  EXPECT_TRUE(reporter->SendFinalReport({}));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), row.uploadsLog ? 2u : 1u);
  const std::string json = requests[0].Field("json_data");
  EXPECT_EQ(requests[0].path, "/api/install/online.php");
  EXPECT_EQ(test::JsonValue(json, "install_status"), row.status);
  // No mirror lists appear because SetUrlInfo was never called.
  EXPECT_EQ(test::JsonKeys(json), FinalKeys(row.downloadKeys, false, false));
  if (row.uploadsLog) {
    const auto& upload = requests[1];
    EXPECT_EQ(upload.path, "/api/install/index_log.php");
    EXPECT_EQ(upload.order, (std::vector<std::string>{"app_id", "log_type", "install_log"}));
    EXPECT_EQ(upload.Field("app_id"), "Lumtar Orvane");
    EXPECT_EQ(upload.Field("log_type"), row.status);
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "install_log");
    EXPECT_EQ(upload.files[0].fileName, uuid);
    EXPECT_EQ(upload.files[0].content, test::ReadWholeFile(logPath));
  }
}

// With no phase begun the status is cancel. An open download, an open install, each failure and
// success give the other statuses, spelled as the service expects them.
INSTANTIATE_TEST_SUITE_P(
    ReportStatuses, ReportFinalStatusTest,
    ::testing::Values(FinalCase{"cancel", [](InstallReporter&) {}, false, false},
                      FinalCase{"donwload_cancel", &CancelledDuringDownload, false, false},
                      FinalCase{"install_cancel", &CancelledDuringUnpacking, false, false},
                      FinalCase{"install_fail", &InstallFailed, true, false},
                      FinalCase{"downLoad_fail", &DownloadFailed, true, true},
                      FinalCase{"success", &Succeeded, false, false}));

// A phase still open when the report is built is closed at that moment: 1050 - 1010 = 40 s for the
// download and 1125 - 1100 = 25 s for the install.
TEST_F(ReportServiceTest, CancelledRunsCloseTheirOpenPhaseAtReportTime) {
  Start("true");
  CancelledDuringDownload(*reporter);  // download began at 1010, window closes at 1050
  std::string json = reporter->BuildFinalReport({});
  EXPECT_EQ(test::JsonValue(json, "download_second"), "40");
  EXPECT_EQ(test::JsonValue(json, "download_time_string"), "00:00:40");

  Start("true");
  // The first run left the clock at 1050 s, so it is reset and the second run's download begins at
  // 1000 s.
  SetSeconds(1000);
  CancelledDuringUnpacking(*reporter);  // install began at 1100, window closes at 1125
  json = reporter->BuildFinalReport({});
  EXPECT_EQ(test::JsonValue(json, "install_second"), "25");
}

// Without MarkStarted or a download, all phase times are 0. The fake clock standing at 86400 s
// adds nothing.
TEST_F(ReportServiceTest, RunClosedBeforeTheDownloadHasNoDownloadTime) {
  Start("true");
  SetSeconds(86400);  // a day after the system started
  const std::string json = reporter->BuildFinalReport({});
  EXPECT_EQ(test::JsonValue(json, "install_status"), "cancel");
  EXPECT_EQ(test::JsonValue(json, "download_second"), "0");
  EXPECT_EQ(test::JsonValue(json, "download_time_string"), "00:00:00");
  EXPECT_EQ(test::JsonValue(json, "install_second"), "0");
}

// The download runs from 110 s to 3835 s, so 3725 s, shown as 01:02:05. The run time is 4000 - 100
// = 3900 s, shown as 01:05:00, counted from the start report rather than from MarkStarted. A speed
// of 1048577 prints as 1.00MB and an average of 2048 as 2.00KB. Requests()[1] is the final report
// because [0] is the start report.
TEST_F(ReportServiceTest, FinalReportValues) {
  Start("true");
  SetSeconds(100);
  ASSERT_TRUE(reporter->SendStartReport());
  SetSeconds(110);
  reporter->MarkStarted();
  reporter->OnDownloadBegin();
  reporter->SetDownloadProgress(100, 1048577, 2048, true);
  SetSeconds(110 + 3725);
  reporter->OnDownloadEnd(false, 12, "CheckHashError", 28, "http://m1.example/p.exe", "http://m2.example/p.exe");
  SetSeconds(4000);
  ASSERT_TRUE(reporter->SendFinalReport({true, false, true, false, true}));
  const std::string json = Requests()[1].Field("json_data");
  const std::pair<const char*, const char*> expected[] = {
      {"install_status", "downLoad_fail"}, {"amazon_download", "true"},   {"show_thankyou", "false"},
      {"download_last_error", "CheckHashError"}, {"install_last_error", ""}, {"download_second", "3725"},
      {"download_time_string", "01:02:05"}, {"install_second", "0"},    {"install_time_string", "00:00:00"},
      {"app_run_second", "3900"},          {"app_run_time_string", "01:05:00"}, {"progress_rate", "100"},
      {"speed_string", "1.00MB"},          {"average_speed_string", "2.00KB"}, {"speed", "1048577"},
      {"average_speed", "2048"},           {"auto_install", "true"},    {"run_app", "false"},
      {"change_install_path", "true"},     {"add_plan", "false"},       {"create_desktop", "true"},
      {"curl_error", "28"},                {"last_fail_link", "http://m1.example/p.exe"},
      {"repair_link", "http://m2.example/p.exe"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(test::JsonValue(json, key), value) << key;
}

// all_url_info comes from the first list and used_url_info from the second. Each key pair appears
// only when its list is non-empty. An entry gives invalid as 1 or 0, plus domain and ping_time;
// the URL itself is not reported.
TEST_F(ReportServiceTest, MirrorListsAppearOnlyWhenNotEmpty) {
  Start("true");
  InstallFailed(*reporter);
  reporter->SetUrlInfo({{"http://a.example/x", true, 12, "a.example"}, {"http://b.example/x", false, 300, "b.example"}},
                       {});
  std::string json = reporter->BuildFinalReport({});
  EXPECT_EQ(test::JsonKeys(json), FinalKeys(false, true, false));
  EXPECT_EQ(test::JsonValue(json, "all_url_info"),
            R"([{"invalid":1,"domain":"a.example","ping_time":12},{"invalid":0,"domain":"b.example","ping_time":300}])");
  EXPECT_EQ(test::JsonValue(json, "all_url_info_str"),
            "(domain-a.example,invalid-1,ping_time-12)(domain-b.example,invalid-0,ping_time-300)");

  // Each call replaces both lists, so the earlier all-mirrors list is gone.
  reporter->SetUrlInfo({}, {{"http://c.example/x", true, 7, "c.example"}});
  json = reporter->BuildFinalReport({});
  EXPECT_EQ(test::JsonKeys(json), FinalKeys(false, false, true));
  EXPECT_EQ(test::JsonValue(json, "used_url_info_str"), "(domain-c.example,invalid-1,ping_time-7)");

  reporter->SetUrlInfo({{"http://a.example/x", true, 12, "a.example"}}, {{"http://c.example/x", true, 7, "c.example"}});
  EXPECT_EQ(test::JsonKeys(reporter->BuildFinalReport({})), FinalKeys(false, true, true));
}

// mode is handed to the stub. confirmed is what both report calls should return.
struct ReplyCase {
  const char* mode;
  bool confirmed;
};

void PrintTo(const ReplyCase& row, std::ostream* out) { *out << "mode_" << row.mode; }

class ReportReplyModeTest : public ReportServiceTest, public ::testing::WithParamInterface<ReplyCase> {};

// Every mode still delivers both reports, but only the "true" mode makes them return true.
TEST_P(ReportReplyModeTest, OnlyATrueResultConfirms) {
  Start(GetParam().mode);
  EXPECT_EQ(reporter->SendStartReport(), GetParam().confirmed);
  EXPECT_EQ(reporter->SendFinalReport({}), GetParam().confirmed);
  EXPECT_EQ(Requests().size(), 2u);  // both reports reached the service
}

INSTANTIATE_TEST_SUITE_P(ReportReplies, ReportReplyModeTest,
                         ::testing::Values(ReplyCase{"true", true}, ReplyCase{"one", false},
                                           ReplyCase{"notjson", false}, ReplyCase{"500", false}));

// A post to a stalled service ends at its bound, a duration of the program
// clock (here 20 times faster than real time), and the log is then not
// uploaded: the upload would stall as well.
TEST_F(ReportServiceTest, StalledServiceHoldsAPostNoLongerThanItsBound) {
  // boundMs is the expected bound in program-clock milliseconds. setBound says whether the test
  // sets the bound itself or relies on kReportPostTimeout.
  struct Row {
    const char* name;
    std::uint32_t boundMs;
    bool setBound;
  };
  const Row rows[] = {{"default bound", static_cast<std::uint32_t>(kReportPostTimeout.count()), false},
                      {"bound set by SetPostTimeouts", 1000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without the fake tick source, GetTickCount32 follows the scaled program clock set up below.
    platform::SetTickSource(nullptr);
    platform::ScaledClock fast(20);
    platform::ScopedProgramClock scoped(fast);
    Start("silent");
    if (row.setBound) reporter->SetPostTimeouts(std::chrono::milliseconds(row.boundMs), std::chrono::milliseconds(row.boundMs));
    DownloadFailed(*reporter);  // a run whose final report would upload the log
    const std::uint32_t begin = platform::GetTickCount32();
    EXPECT_FALSE(reporter->SendFinalReport({}));
    const std::uint32_t elapsed = platform::GetTickCount32() - begin;
    // Elapsed program time is at least the bound, less 20 ms of slack, and under twice the bound.
    EXPECT_GE(elapsed, row.boundMs - 20);
    EXPECT_LT(elapsed, 2 * row.boundMs);
    const auto requests = Requests();
    // Only the final report arrived, so the log upload was skipped after the post ran out of time.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/install/online.php");
  }
}

// Attempts are the final reports sent, checked within minAttempts to maxAttempts. uploads counts
// log uploads at the stub.
struct ClosingCase {
  const char* name;
  const char* mode;
  std::function<void(InstallReporter&)> run;
  bool confirmed;
  int minAttempts;  // final reports sent
  int maxAttempts;
  std::size_t uploads;  // log uploads the service received
};

void PrintTo(const ClosingCase& row, std::ostream* out) { *out << row.name; }

class ClosingReportTest : public ReportServiceTest, public ::testing::WithParamInterface<ClosingCase> {};

// The closing report on a program clock 20 times faster than real time: up to
// ten attempts 500 ms apart, all within 30 s, and no log upload once a post or
// an upload has run out of time.
TEST_P(ClosingReportTest, AttemptsUploadsAndBound) {
  const ClosingCase& row = GetParam();
  platform::SetTickSource(nullptr);
  platform::ScaledClock fast(20);
  platform::ScopedProgramClock scoped(fast);
  Start(row.mode);
  row.run(*reporter);
  // The capture starts after the run, so it sees only the closing report's lines.
  test::LogCapture log;
  const std::uint32_t begin = platform::GetTickCount32();
  EXPECT_EQ(reporter->SendClosingReport({}), row.confirmed);
  const std::uint32_t elapsed = platform::GetTickCount32() - begin;
  // The closing report ends within its bound plus 2000 ms of slack.
  EXPECT_LE(elapsed, kClosingReportBoundMs + 2000);

  // A confirmed run counts as one attempt. Otherwise the count is read from the single "not
  // confirmed" log line.
  int attempts = 1;
  if (!row.confirmed) {
    const auto lines = log.StartingWith("Final report not confirmed after ");
    ASSERT_EQ(lines.size(), 1u);
    // atoi reads the digits that follow the message prefix.
    attempts = std::atoi(lines[0].c_str() + std::strlen("Final report not confirmed after "));
  }
  EXPECT_GE(attempts, row.minAttempts);
  EXPECT_LE(attempts, row.maxAttempts);
  std::size_t uploads = 0;
  // The bool comparison adds 1 for each upload request.
  for (const auto& request : Requests()) uploads += request.path == "/api/install/index_log.php";
  EXPECT_EQ(uploads, row.uploads);
  if (row.maxAttempts == row.minAttempts && !row.confirmed) {
    // Nothing stalled the reports: the pauses between them are all there is to wait.
    EXPECT_GE(elapsed, (kClosingReportAttempts - 1) * kClosingReportPauseMs);
  }
  // In silent mode every post waits out its timeout, so the total time reaches close to the bound.
  if (std::string(row.mode) == "silent") {
    EXPECT_GE(elapsed, kClosingReportBoundMs - 1000);  // it used the bound
  }
}

// Confirmed at once means one report and one upload. Each of ten unconfirmed reports of a failed
// run uploads the log, and a success never does. After a stalled upload no further uploads are
// made. A silent service allows 4 to 7 attempts and no uploads.
INSTANTIATE_TEST_SUITE_P(
    ClosingReports, ClosingReportTest,
    ::testing::Values(ClosingCase{"confirmed_at_once", "true", &InstallFailed, true, 1, 1, 1},
                      ClosingCase{"unconfirmed_failed_run", "one", &InstallFailed, false, 10, 10, 10},
                      ClosingCase{"unconfirmed_success", "one", &Succeeded, false, 10, 10, 0},
                      ClosingCase{"log_upload_stalls", "stalllog", &InstallFailed, false, 10, 10, 1},
                      ClosingCase{"service_stalls", "silent", &DownloadFailed, false, 4, 7, 0}));

// With the stub gone nothing listens on the port, so the post must fail in under 3 seconds of real
// time, measured with steady_clock rather than the program clock.
TEST_F(ReportServiceTest, UnreachableServiceFailsQuickly) {
  Start("true");
  const std::string address = StartReportUrl();
  stub.reset();  // nothing listens on the port any more
  const auto begin = Clock::now();
  EXPECT_FALSE(PostReport(address, "{}", "Lumtar Orvane"));
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3));
}

// Without the log file, the final report is still sent and confirmed but no upload follows. The
// direct calls below fail without sending anything for an empty uuid, an empty path, a missing
// file or a folder.
TEST_F(ReportServiceTest, MissingLogSkipsTheUpload) {
  Start("true");
  std::remove(logPath.c_str());
  DownloadFailed(*reporter);
  EXPECT_TRUE(reporter->SendFinalReport({}));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/install/online.php");
  EXPECT_FALSE(UploadInstallLog(LogReportUrl(), "", home.Path("other.log"), "Lumtar Orvane", "x"));
  EXPECT_FALSE(UploadInstallLog(LogReportUrl(), uuid, "", "Lumtar Orvane", "x"));
  EXPECT_FALSE(UploadInstallLog(LogReportUrl(), uuid, home.Root(), "Lumtar Orvane", "x"));  // a folder
  EXPECT_EQ(Requests().size(), 1u);
}

// Each unconfirmed SendFinalReport uploads the log again, so the stub sees report, upload, report,
// upload.
TEST_F(ReportServiceTest, RetriedFinalReportUploadsTheLogAgain) {
  Start("one");
  InstallFailed(*reporter);
  EXPECT_FALSE(reporter->SendFinalReport({}));
  EXPECT_FALSE(reporter->SendFinalReport({}));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].path, "/api/install/index_log.php");
  EXPECT_EQ(requests[3].path, "/api/install/index_log.php");
}

// One thread keeps setting progress, another repeatedly opens and closes the download and replaces
// the URL info, and the main thread builds 200 reports meanwhile. Every build must return a
// non-empty text.
TEST_F(ReportServiceTest, SettersAndReportsFromSeveralThreads) {
  Start("true");
  std::atomic<bool> stop{false};
  std::thread window([&] {
    for (std::int32_t i = 0; !stop.load(); ++i) reporter->SetDownloadProgress(i % 101, i, i / 2, (i & 1) != 0);
  });
  std::thread worker([&] {
    reporter->MarkStarted();
    for (int i = 0; i < 200; ++i) {
      reporter->OnDownloadBegin();
      reporter->SetUrlInfo({{"http://a.example/x", true, i, "a.example"}}, {});
      reporter->OnDownloadEnd(i % 2 == 0, i, "Name" + std::to_string(i), i, "l", "r");
    }
  });
  std::size_t built = 0;
  for (int i = 0; i < 200; ++i) built += reporter->BuildFinalReport({}).empty() ? 0 : 1;
  worker.join();
  // stop is set only after the worker finishes, so progress updates overlap the whole run.
  stop = true;
  window.join();
  EXPECT_EQ(built, 200u);
}

}  // namespace
}  // namespace orvane
