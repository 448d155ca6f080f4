#pragma once
// The install statistics reporter: collects the facts of one run and posts a
// start report and a final report (and, after a failure, the install log) to
// the statistics service. The setters are called from the install worker and
// the window threads, the reports from the start-report thread and the window
// thread; every field is guarded by one mutex, and no post runs under it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "report/CJsonObject.h"
#include "report/ReportPoster.h"

namespace orvane {

inline constexpr std::int32_t kReportVersion = 1015;

// The closing report: at most this many final-report attempts, this pause
// (program-clock milliseconds) after each unconfirmed one, and the whole of it,
// posts, log uploads and pauses, within this bound.
inline constexpr int kClosingReportAttempts = 10;
inline constexpr std::uint32_t kClosingReportPauseMs = 500;
inline constexpr std::uint32_t kClosingReportBoundMs = 30000;

// One mirror as the final report lists it.
struct UrlInfoEntry {
  std::string url;  // not reported
  bool ok = false;  // the mirror passed its probe
  std::int32_t pingTime = 0;  // milliseconds
  std::string host;
};

// What the reporter is given when it is made.
struct ReporterSettings {
  std::string reportAddress;  // start and final reports
  std::string uuid;           // NewUuidText, made for this reporter
  std::string appId;          // the product's full name
  std::string option;
  std::string source;
  std::string logPath;
  std::string appVersion;
  std::string logAddress;  // log uploads
  bool appIs64Bit = false;
  bool systemIs64Bit = false;
};

// The five choices of the run the final report carries.
struct FinalReportFlags {
  bool autoInstall = false;
  bool runApp = false;
  bool changeInstallPath = false;
  bool addPlan = false;
  bool createDesktop = false;
};

class InstallReporter {
 public:
  explicit InstallReporter(ReporterSettings settings);

  void MarkStarted();
  void OnDownloadBegin();
  void SetUrlInfo(std::vector<UrlInfoEntry> allMirrors, std::vector<UrlInfoEntry> usedMirrors);
  void OnDownloadEnd(bool succeeded, std::int32_t resultCode, const std::string& resultName, std::int32_t curlError,
                     const std::string& lastFailLink, const std::string& repairLink);
  void OnInstallBegin();
  void OnInstallEnd(bool succeeded, std::int32_t resultCode, const std::string& resultName, bool thankYouShown);
  void SetDownloadProgress(std::int32_t progress, std::int32_t speed, std::int32_t averageSpeed, bool cdnUsed);

  // Posts the start report; true when the service confirmed it.
  bool SendStartReport();
  // Posts the final report (uploading the log after a failed download or
  // install, unless the post ran out of time); true when the service
  // confirmed the report.
  bool SendFinalReport(const FinalReportFlags& flags);
  // What the window sends when it closes: SendFinalReport up to
  // kClosingReportAttempts times, kClosingReportPauseMs after each unconfirmed
  // attempt, all within kClosingReportBoundMs of the program clock. Once a post
  // or an upload has run out of time, the log is not uploaded again. True when
  // the service confirmed the report. Runs on the calling (window) thread.
  bool SendClosingReport(const FinalReportFlags& flags);

  // The status the final report would carry now; may set the download or install end.
  std::string ComputeInstallStatus();
  // The report texts, as they would be posted now.
  std::string BuildStartReport();
  std::string BuildFinalReport(const FinalReportFlags& flags, std::string* status = nullptr);

  const std::string& UserId() const { return userId_; }
  const std::string& SystemLanguage() const { return systemLanguage_; }
  // Bounds of each post and log upload, in program-clock milliseconds; tests shorten them.
  void SetPostTimeouts(std::chrono::milliseconds post, std::chrono::milliseconds upload);

 private:
  static std::int32_t Now();
  std::string StatusLocked();
  void AddCommonKeys(CJsonObject& json) const;
  std::string Fallback(const std::string& status) const;
  // One final report: the post within `postLimit`, then the log upload within
  // what `uploadLimit` gives at that moment (0: no upload) when the status asks
  // for it and the post did not run out of time.
  struct FinalAttempt {
    PostOutcome post = PostOutcome::kUnconfirmed;
    PostOutcome upload = PostOutcome::kUnconfirmed;
  };
  FinalAttempt AttemptFinalReport(const FinalReportFlags& flags, std::chrono::milliseconds postLimit,
                                  const std::function<std::chrono::milliseconds()>& uploadLimit);

  const ReporterSettings settings_;
  const std::string userId_;
  const std::string systemLanguage_;

  mutable std::mutex mutex_;  // guards everything below
  std::string lastFailLink_;
  std::string repairLink_;
  std::string downloadErrorText_;
  std::string installErrorText_;
  std::int32_t installErrorCode_ = 0;
  std::int32_t downloadErrorCode_ = 0;
  std::int32_t curlError_ = 0;
  bool cdnUsed_ = false;
  bool thankYouShown_ = false;
  bool downloadSucceeded_ = false;
  bool installSucceeded_ = false;
  bool started_ = false;
  bool installing_ = false;
  bool downloadFinished_ = false;
  std::int32_t progress_ = 0;
  std::int32_t speed_ = 0;
  std::int32_t averageSpeed_ = 0;
  std::int32_t runStart_ = 0;
  std::int32_t runEnd_ = 0;
  std::int32_t downloadBegin_ = 0;
  std::int32_t downloadEnd_ = 0;
  std::int32_t installBegin_ = 0;
  std::int32_t installEnd_ = 0;
  std::vector<UrlInfoEntry> allMirrors_;
  std::vector<UrlInfoEntry> usedMirrors_;
  std::chrono::milliseconds postTimeout_ = kReportPostTimeout;
  std::chrono::milliseconds uploadTimeout_ = kLogUploadTimeout;
};

}  // namespace orvane
