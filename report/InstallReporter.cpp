/*
 * Collects the timing, result, progress and mirror facts of one install run under a single mutex
 * and turns them into the start and final JSON reports. The On and Set methods record facts.
 * StatusLocked derives the run's status from them, and BuildFinalReport turns that status and the
 * stored times into durations and keys. AttemptFinalReport posts one final report and, for a
 * failed download or install, uploads the log. SendFinalReport makes one such attempt, and
 * SendClosingReport repeats attempts within a program-clock bound. Report texts are built under
 * the lock; posts and uploads run after it is released.
 */
#include "report/InstallReporter.h"

#include <boost/format.hpp>

#include <algorithm>
#include <utility>

#include "core/Log.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "report/MachineIdentity.h"
#include "report/ReportFormat.h"
#include "core/LanguageService.h"

namespace orvane {
namespace {

// Used only when CJsonObject yields empty text: a minimal report whose five placeholders Fallback
// fills in this order.
constexpr const char* kFallbackFormat =
    "{\"version\":%1%,\"user_id\":\"%2%\",\"uuid\":\"%3%\",\"app_id\":\"%4%\",\"install_status\":\"%5%\"}";

// The first adapter address identifies the user; with no address the run's uuid is used instead.
std::string UserIdFor(const std::string& uuid) {
  const std::vector<std::string> addresses = ListAdapterAddresses();
  return addresses.empty() ? uuid : addresses.front();
}

const char* Bits(bool is64) { return is64 ? "win64" : "win32"; }
const char* Flag(bool value) { return value ? "true" : "false"; }

// The url array and its text form of one mirror list.
void AddMirrors(CJsonObject& json, const char* arrayKey, const char* textKey, const std::vector<UrlInfoEntry>& list) {
  // An empty list adds neither the array key nor the text key.
  if (list.empty()) return;
  CJsonObject array;
  std::string text;
  for (const UrlInfoEntry& entry : list) {
    CJsonObject item;
    item.Add("invalid", entry.ok ? 1 : 0);
    item.Add("domain", entry.host);
    item.Add("ping_time", entry.pingTime);
    array.AddArrayItem(item);
    // The text form carries the same three facts as each array item, with invalid written as 1
    // when entry.ok is true, e.g. (domain-host,invalid-1,ping_time-40).
    text += (boost::format("(domain-%1%,invalid-%2%,ping_time-%3%)") % entry.host % (entry.ok ? 1 : 0) %
             entry.pingTime)
                .str();
  }
  json.Add(arrayKey, array);
  json.Add(textKey, text);
}

}  // namespace

// userId_ is computed from settings_.uuid, so it relies on settings_ being declared before
// userId_, which makes it initialised first.
InstallReporter::InstallReporter(ReporterSettings settings)
    : settings_(std::move(settings)),
      userId_(UserIdFor(settings_.uuid)),
      systemLanguage_(platform::UserLanguageEnglishName()) {}

// Whole seconds of the 32-bit tick count. Every stored time uses this clock, so durations are
// plain differences of these values.
std::int32_t InstallReporter::Now() { return static_cast<std::int32_t>(platform::GetTickCount32() / 1000u); }

void InstallReporter::MarkStarted() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

void InstallReporter::OnDownloadBegin() {
  std::lock_guard lock(mutex_);
  downloadBegin_ = Now();
  // Clearing the flag makes a download restarted after an earlier end report as cancelled until
  // OnDownloadEnd runs again.
  downloadFinished_ = false;
}

void InstallReporter::SetUrlInfo(std::vector<UrlInfoEntry> allMirrors, std::vector<UrlInfoEntry> usedMirrors) {
  std::lock_guard lock(mutex_);
  allMirrors_ = std::move(allMirrors);
  usedMirrors_ = std::move(usedMirrors);
}

void InstallReporter::OnDownloadEnd(bool succeeded, std::int32_t resultCode, const std::string& resultName,
                                    std::int32_t curlError, const std::string& lastFailLink,
                                    const std::string& repairLink) {
  std::lock_guard lock(mutex_);
  downloadEnd_ = Now();
  downloadErrorCode_ = resultCode;
  downloadErrorText_ = resultName;
  curlError_ = curlError;
  lastFailLink_ = lastFailLink;
  repairLink_ = repairLink;
  downloadSucceeded_ = succeeded;
  downloadFinished_ = true;
}

void InstallReporter::OnInstallBegin() {
  std::lock_guard lock(mutex_);
  installBegin_ = Now();
  installing_ = true;
}

void InstallReporter::OnInstallEnd(bool succeeded, std::int32_t resultCode, const std::string& resultName,
                                   bool thankYouShown) {
  std::lock_guard lock(mutex_);
  installEnd_ = Now();
  installSucceeded_ = succeeded;
  installErrorCode_ = resultCode;
  installErrorText_ = resultName;
  thankYouShown_ = thankYouShown;
  installing_ = false;
}

void InstallReporter::SetDownloadProgress(std::int32_t progress, std::int32_t speed, std::int32_t averageSpeed,
                                          bool cdnUsed) {
  std::lock_guard lock(mutex_);
  progress_ = progress;
  speed_ = speed;
  averageSpeed_ = averageSpeed;
  cdnUsed_ = cdnUsed;
}

void InstallReporter::SetPostTimeouts(std::chrono::milliseconds post, std::chrono::milliseconds upload) {
  std::lock_guard lock(mutex_);
  postTimeout_ = post;
  uploadTimeout_ = upload;
}

std::string InstallReporter::ComputeInstallStatus() {
  std::lock_guard lock(mutex_);
  return StatusLocked();
}

// Must run with mutex_ held. For donwload_cancel it stamps downloadEnd_ with the current time, and
// for install_cancel it stamps installEnd_, so the final report's durations end when the status
// was taken. Past a succeeded or running install, the download result alone picks install_fail or
// downLoad_fail.
std::string InstallReporter::StatusLocked() {
  if (!started_) return "cancel";
  if (!downloadFinished_) {
    downloadEnd_ = Now();
    return "donwload_cancel";
  }
  if (installSucceeded_) return "success";
  if (installing_) {
    installEnd_ = Now();
    return "install_cancel";
  }
  if (downloadSucceeded_) return "install_fail";
  return "downLoad_fail";
}

// The ten keys both reports open with, always in this order.
void InstallReporter::AddCommonKeys(CJsonObject& json) const {
  json.Add("version", kReportVersion);
  json.Add("user_id", userId_);
  json.Add("system_language", systemLanguage_);
  json.Add("language", GetLanguageName());
  json.Add("uuid", settings_.uuid);
  json.Add("app_id", settings_.appId);
  json.Add("option", settings_.option);
  json.Add("source", settings_.source);
  json.Add("app_type", Bits(settings_.appIs64Bit));
  json.Add("system_type", Bits(settings_.systemIs64Bit));
}

std::string InstallReporter::Fallback(const std::string& status) const {
  return (boost::format(kFallbackFormat) % kReportVersion % userId_ % settings_.uuid % settings_.appId % status)
      .str();
}

std::string InstallReporter::BuildStartReport() {
  std::lock_guard lock(mutex_);
  // runStart_ is reset on every build of the start report, so app_run_second measures from the
  // latest one.
  runStart_ = Now();
  CJsonObject json;
  AddCommonKeys(json);
  json.Add("localtime", FormatLocalTime());
  json.Add("app_version", settings_.appVersion);
  json.Add("install_status", "start");
  const std::string text = json.ToString();
  return text.empty() ? Fallback("start") : text;
}

std::string InstallReporter::BuildFinalReport(const FinalReportFlags& flags, std::string* statusOut) {
  std::lock_guard lock(mutex_);
  const std::string status = StatusLocked();
  if (statusOut != nullptr) *statusOut = status;
  // Zero means no end was stamped yet, either by OnDownloadEnd or by StatusLocked; stamping it now
  // measures the download up to this report.
  if (downloadEnd_ == 0) downloadEnd_ = Now();
  runEnd_ = Now();
  // With no install both times stay 0 and give 0 seconds; for install_cancel StatusLocked has just
  // stamped installEnd_.
  const std::int32_t installSeconds = installEnd_ - installBegin_;
  // A run closed before its download began has no download time (not the
  // seconds since the system started).
  const std::int32_t downloadSeconds = downloadBegin_ == 0 ? 0 : downloadEnd_ - downloadBegin_;
  // When BuildStartReport never ran, runStart_ is 0 and this is the tick clock's whole count in
  // seconds.
  const std::int32_t runSeconds = runEnd_ - runStart_;

  CJsonObject json;
  AddCommonKeys(json);
  json.Add("install_status", status);
  json.Add("localtime", FormatLocalTime());
  json.Add("amazon_download", Flag(cdnUsed_));
  json.Add("show_thankyou", Flag(thankYouShown_));
  json.Add("download_last_error", downloadErrorText_);
  json.Add("install_last_error", installErrorText_);
  json.Add("download_second", downloadSeconds);
  json.Add("download_time_string", FormatDuration(downloadSeconds));
  json.Add("install_second", installSeconds);
  json.Add("install_time_string", FormatDuration(installSeconds));
  json.Add("app_run_second", runSeconds);
  json.Add("app_run_time_string", FormatDuration(runSeconds));
  json.Add("progress_rate", progress_);
  json.Add("speed_string", FormatByteSize(speed_));
  json.Add("average_speed_string", FormatByteSize(averageSpeed_));
  json.Add("speed", speed_);
  json.Add("average_speed", averageSpeed_);
  json.Add("auto_install", Flag(flags.autoInstall));
  json.Add("run_app", Flag(flags.runApp));
  json.Add("change_install_path", Flag(flags.changeInstallPath));
  json.Add("add_plan", Flag(flags.addPlan));
  json.Add("create_desktop", Flag(flags.createDesktop));
  json.Add("app_version", settings_.appVersion);
  // The curl error and the two links are sent only with a download-failure status.
  if (status == "downLoad_fail") {
    json.Add("curl_error", curlError_);
    json.Add("last_fail_link", lastFailLink_);
    json.Add("repair_link", repairLink_);
  }
  AddMirrors(json, "all_url_info", "all_url_info_str", allMirrors_);
  AddMirrors(json, "used_url_info", "used_url_info_str", usedMirrors_);
  const std::string text = json.ToString();
  return text.empty() ? Fallback(status) : text;
}

bool InstallReporter::SendStartReport() {
  const std::string text = BuildStartReport();
  std::chrono::milliseconds timeout;
  {
    std::lock_guard lock(mutex_);
    timeout = postTimeout_;
  }
  // The post runs after the lock is released; settings_ is const and is read without it.
  return PostReport(settings_.reportAddress, text, settings_.appId, timeout);
}

InstallReporter::FinalAttempt InstallReporter::AttemptFinalReport(
    const FinalReportFlags& flags, std::chrono::milliseconds postLimit,
    const std::function<std::chrono::milliseconds()>& uploadLimit) {
  std::string status;
  const std::string text = BuildFinalReport(flags, &status);
  FinalAttempt attempt;
  attempt.post = PostReportOutcome(settings_.reportAddress, text, settings_.appId, postLimit);
  // Only the two failure statuses go on to the log upload; any other status returns with upload
  // left as kUnconfirmed.
  if (status != "install_fail" && status != "downLoad_fail") return attempt;
  // A stalled service would hold the upload for its whole bound as well.
  if (attempt.post == PostOutcome::kTimedOut) return attempt;
  // The limit is asked for only after the post, so in a closing report it reflects the time the
  // post has already taken.
  const std::chrono::milliseconds limit = uploadLimit();
  if (limit.count() <= 0) return attempt;
  attempt.upload = UploadInstallLogOutcome(settings_.logAddress, settings_.uuid, settings_.logPath, settings_.appId,
                                           status, limit);
  return attempt;
}

bool InstallReporter::SendFinalReport(const FinalReportFlags& flags) {
  std::chrono::milliseconds timeout;
  std::chrono::milliseconds uploadTimeout;
  {
    std::lock_guard lock(mutex_);
    timeout = postTimeout_;
    uploadTimeout = uploadTimeout_;
  }
  // The upload bound is captured by value from the locked read. Only the post outcome decides the
  // result, and the upload outcome is dropped.
  return AttemptFinalReport(flags, timeout, [uploadTimeout] { return uploadTimeout; }).post ==
         PostOutcome::kConfirmed;
}

bool InstallReporter::SendClosingReport(const FinalReportFlags& flags) {
  std::chrono::milliseconds postTimeout;
  std::chrono::milliseconds uploadTimeout;
  {
    std::lock_guard lock(mutex_);
    postTimeout = postTimeout_;
    uploadTimeout = uploadTimeout_;
  }
  // Elapsed time is taken by unsigned 32-bit subtraction, so it stays correct across a wrap of the
  // tick counter.
  const std::uint32_t start = platform::GetTickCount32();
  // Program-clock milliseconds left of the bound (0 once it is spent).
  const auto left = [start]() -> std::chrono::milliseconds {
    const std::uint32_t spent = platform::GetTickCount32() - start;
    return std::chrono::milliseconds(spent >= kClosingReportBoundMs ? 0 : kClosingReportBoundMs - spent);
  };
  bool uploads = true;
  int attempts = 0;
  // With the defaults, if every post fails quickly there are 10 attempts with 9 pauses of 500 ms.
  // Once 30000 ms are spent, left() is 0 and no further attempt starts.
  while (attempts < kClosingReportAttempts && left().count() > 0) {
    ++attempts;
    const auto uploadLimit = [&]() {
      // Read at the moment the upload would start: the smaller of the configured bound and the
      // time left, or 0 to skip the upload once uploads are off.
      return uploads ? std::min(uploadTimeout, left()) : std::chrono::milliseconds(0);
    };
    const FinalAttempt attempt = AttemptFinalReport(flags, std::min(postTimeout, left()), uploadLimit);
    if (attempt.post == PostOutcome::kConfirmed) return true;
    // After any timeout, later attempts post only, so the remaining bound is not spent waiting on
    // another log upload.
    if (attempt.post == PostOutcome::kTimedOut || attempt.upload == PostOutcome::kTimedOut) uploads = false;
    // No pause follows the last attempt.
    if (attempts == kClosingReportAttempts) break;
    // The pause is cut to the time left, so sleeping never runs past the bound.
    const std::chrono::milliseconds pause = std::min(std::chrono::milliseconds(kClosingReportPauseMs), left());
    if (pause.count() > 0) platform::SleepMs(static_cast<std::uint32_t>(pause.count()));
  }
  WriteLog("Final report not confirmed after %d attempts in %u ms.\n", attempts, platform::GetTickCount32() - start);
  return false;
}

}  // namespace orvane
