/*
 * Sends the statistics service's two multipart form POSTs through libcurl. Each call builds its
 * own easy handle, form and header list, so calls share no state beyond libcurl's one-time global
 * setup. The reply body is collected into a string capped at 1 MiB. A report counts as confirmed
 * only when the status is 2xx and the reply JSON confirms it, while a log upload needs only the
 * 2xx status. Time limits come in program-clock time and are converted to real milliseconds before
 * being handed to libcurl.
 */
#include "report/ReportPoster.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "platform/PathUtil.h"
#include "report/CJsonObject.h"

namespace orvane {
namespace {

// Replies longer than this are not a statistics reply; the transfer is ended.
constexpr std::size_t kMaxReplyBytes = 1 << 20;

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using MimeHandle = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// std::call_once makes the global init run a single time, even when the first posts start on
// several threads at once.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl write callback, on the posting thread: appends the reply up to its limit.
std::size_t AppendReply(char* data, std::size_t size, std::size_t count, void* target) {
  // `target` is the reply string passed as CURLOPT_WRITEDATA in SetCommonOptions.
  auto* reply = static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  // Returning fewer bytes than were given makes libcurl end the transfer with a write error, which
  // Perform reports as kUnconfirmed. The cap is 1048576 bytes in total across all calls.
  if (reply->size() + bytes > kMaxReplyBytes) return 0;
  reply->append(data, bytes);
  return bytes;
}

bool AddField(curl_mime* mime, const char* name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(mime);
  return part != nullptr && curl_mime_name(part, name) == CURLE_OK &&
         curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
}

// The real milliseconds a program-clock duration takes, at least 1 (0 would mean no limit).
long RealMilliseconds(std::chrono::milliseconds duration) {
  // Negative durations clamp to 0 and very large ones to 2147483647, so the cast to 32 bits cannot
  // wrap.
  const auto programMs = static_cast<std::uint32_t>(std::clamp<long long>(duration.count(), 0, 0x7FFFFFFF));
  const std::chrono::nanoseconds real = platform::ProgramClock().RealDuration(programMs);
  // Rounds up, so a real duration of 2.3 ms becomes 3 ms and a short limit never shrinks to zero.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(real).count();
  return static_cast<long>(std::max<long long>(1, ms));
}

bool ReadLogSnapshot(const std::string& path, std::string& content) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened fails here, and `content` keeps its old value on every failure.
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return false;
  content = text.str();
  return true;
}

// Sends the form at once instead of waiting for "100 Continue".
HeaderList NoExpectHeader() { return HeaderList(curl_slist_append(nullptr, "Expect:"), &curl_slist_free_all); }

// Runs the transfer: kConfirmed when it completed with a success status.
PostOutcome Perform(CURL* curl) {
  const CURLcode result = curl_easy_perform(curl);
  // A timeout is kept apart from other failures so the caller can tell a stalled service from a
  // refusal.
  if (result == CURLE_OPERATION_TIMEDOUT) return PostOutcome::kTimedOut;
  if (result != CURLE_OK) return PostOutcome::kUnconfirmed;
  long status = 0;
  // The status is only read after a completed transfer. Any status outside 200 to 299, including a
  // 3xx that is not followed, gives kUnconfirmed.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status >= 200 && status < 300 ? PostOutcome::kConfirmed : PostOutcome::kUnconfirmed;
}

void SetCommonOptions(CURL* curl, const std::string& address, curl_mime* form, std::string* reply,
                      curl_slist* headers) {
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
  // Keeps libcurl from using signals for its timeouts, since posts run on worker threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The form goes to the service asked and nowhere else: no redirect is
  // followed (a redirected post would carry the report to another host).
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 0L);
  // Restricts the transfer to these two schemes.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
}

}  // namespace

// Example: {"result":{"res":true}} confirms, while {"result":{"res":false}}, a reply without
// "result" and a text that fails to parse do not.
bool IsConfirmingReply(const std::string& reply) {
  CJsonObject json;
  if (!json.Parse(reply)) return false;
  CJsonObject result;
  bool confirmed = false;
  return json.Get("result", result) && result.Get("res", confirmed) && confirmed;
}

bool PostReport(const std::string& address, const std::string& json, const std::string& appId,
                std::chrono::milliseconds timeout) {
  return PostReportOutcome(address, json, appId, timeout) == PostOutcome::kConfirmed;
}

PostOutcome PostReportOutcome(const std::string& address, const std::string& json, const std::string& appId,
                              std::chrono::milliseconds timeout) {
  InitCurlOnce();
  EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return PostOutcome::kUnconfirmed;
  MimeHandle form(curl_mime_init(curl.get()), &curl_mime_free);
  // Field order on the wire is json_data, then app_id.
  if (!form || !AddField(form.get(), "json_data", json) || !AddField(form.get(), "app_id", appId)) {
    return PostOutcome::kUnconfirmed;
  }
  std::string reply;
  // The header list is declared in this scope so it stays alive through the perform that uses it.
  const HeaderList headers = NoExpectHeader();
  SetCommonOptions(curl.get(), address, form.get(), &reply, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, RealMilliseconds(timeout));
  const PostOutcome outcome = Perform(curl.get());
  // A timeout or failed transfer passes through as it is. Only a 2xx reply goes on to the content
  // check.
  if (outcome != PostOutcome::kConfirmed) return outcome;
  return IsConfirmingReply(reply) ? PostOutcome::kConfirmed : PostOutcome::kUnconfirmed;
}

bool UploadInstallLog(const std::string& address, const std::string& fileName, const std::string& logPath,
                      const std::string& appId, const std::string& logType, std::chrono::milliseconds timeout) {
  return UploadInstallLogOutcome(address, fileName, logPath, appId, logType, timeout) == PostOutcome::kConfirmed;
}

PostOutcome UploadInstallLogOutcome(const std::string& address, const std::string& fileName,
                                    const std::string& logPath, const std::string& appId, const std::string& logType,
                                    std::chrono::milliseconds timeout) {
  // Folders and missing files are turned away before any network work starts.
  if (fileName.empty() || logPath.empty() || !platform::PathFileExists(logPath) || platform::PathIsFolder(logPath)) {
    return PostOutcome::kUnconfirmed;
  }
  InitCurlOnce();
  EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return PostOutcome::kUnconfirmed;
  MimeHandle form(curl_mime_init(curl.get()), &curl_mime_free);
  if (!form || !AddField(form.get(), "app_id", appId) || !AddField(form.get(), "log_type", logType)) {
    return PostOutcome::kUnconfirmed;
  }
  // The log keeps growing while other threads write to it: send one snapshot.
  std::string content;
  if (!ReadLogSnapshot(logPath, content)) return PostOutcome::kUnconfirmed;
  // The log part follows app_id and log_type, and carries `fileName` as its file name, separate
  // from `logPath`.
  curl_mimepart* file = curl_mime_addpart(form.get());
  if (file == nullptr || curl_mime_name(file, "install_log") != CURLE_OK ||
      curl_mime_data(file, content.data(), content.size()) != CURLE_OK ||
      curl_mime_filename(file, fileName.c_str()) != CURLE_OK) {
    return PostOutcome::kUnconfirmed;
  }
  std::string reply;
  const HeaderList headers = NoExpectHeader();
  SetCommonOptions(curl.get(), address, form.get(), &reply, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, RealMilliseconds(timeout));
  // Returns the transfer outcome directly: the reply body is collected but never examined.
  return Perform(curl.get());
}

}  // namespace orvane
