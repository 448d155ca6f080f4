// The descriptor from a URL: fetched on the descriptor thread into the
// ".cfg" file beside the target (a few tries, bounded in size, ended by a
// stop), then read as a descriptor file.
#include "download/DownloaderCurl.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "core/Log.h"
#include "download/TransferRules.h"
#include "platform/Clock.h"
#include "platform/PathUtil.h"
#include "platform/UserFiles.h"
#include "trust/TrustPolicy.h"

namespace orvane {

namespace {

// RunUrlThread makes up to this many fetch attempts, and a stop request ends the loop before the
// next one.
constexpr int kCfgAttempts = 3;
// OpenOutputFile returns this when it fails, and every path that closes the ".cfg" descriptor
// stores it back, so it also means "no file open".
constexpr int kNoFile = -1;
// Largest descriptor file fetched; a real one is a few kilobytes.
constexpr std::size_t kMaxCfgBytes = 1 << 20;

// A failed stat, such as a missing path, and a path that is not a regular file, such as a
// directory, both give false.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A small number that names a thread in the log.
int ThreadLogId(const std::thread& thread) {
  // The hash is masked to a non-negative int so it fits the log's %d; two threads may share a
  // number.
  return static_cast<int>(std::hash<std::thread::id>{}(thread.get_id()) & 0x7FFFFFFF);
}

// Appends received descriptor bytes to the ".cfg" file (descriptor thread).
std::size_t WriteCfgData(char* data, std::size_t size, std::size_t count, void* context) {
  auto* item = static_cast<DownloadItem*>(context);
  if (item == nullptr || item->owner == nullptr || item->outputFile == kNoFile) return 0;
  const std::size_t total = size * count;
  // position counts the bytes already written in this attempt. For example, at 1,048,000 bytes a
  // 1,000-byte block would pass 1,048,576, so 0 is returned.
  if (item->position.load() + total > kMaxCfgBytes) return 0;  // ends the transfer with a write error
  std::size_t written = 0;
  while (written < total) {
    const ssize_t n = ::write(item->outputFile, data + written, total - written);
    // Returning fewer bytes than total makes libcurl fail the transfer, and position is not
    // advanced.
    if (n <= 0) return written;
    written += static_cast<std::size_t>(n);
  }
  item->position += static_cast<std::uint32_t>(total);
  return total;
}

// Aborts the descriptor transfer once the engine is being stopped.
int CfgTransferProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* item = static_cast<DownloadItem*>(context);
  // JoinDescriptorThread and StopDownload set kItemDone, and returning 1 makes libcurl abort the
  // transfer.
  return item != nullptr && item->state.load() == kItemDone ? 1 : 0;
}

}  // namespace

// ---- descriptor from a URL ----

HRESULT DownloaderCurl::BeginDownloadFromUrl(const std::string& url, const std::string& targetPath) {
  // This check runs before any member or thread is touched, so a refused call leaves the engine as
  // it was.
  if (url.size() > kMaxCfgUrlBytes) {
    WriteLog("Download_BeginDownloadFromUrl : url of %zu bytes is longer than %zu, refused.", url.size(),
             kMaxCfgUrlBytes);
    SetResultCode(DownloadResult::ConfigDownloadError);
    return E_INVALIDARG;
  }
  const std::string cfgPath = targetPath + ".cfg";
  // The limit applies to the ".cfg" path, which is four characters longer than targetPath.
  if (platform::CharacterCount(cfgPath) > DownloadConfig::kMaxTargetPathChars) {
    WriteLog("Download_BeginDownloadFromUrl : target path of %zu characters is too long, refused.",
             platform::CharacterCount(targetPath));
    SetResultCode(DownloadResult::ConfigLoadError);
    return E_INVALIDARG;
  }
  // A previous descriptor thread must be joined first, because assigning to a joinable std::thread
  // calls std::terminate. The join also keeps m_cfgItem from being replaced while that thread
  // still uses it.
  if (m_cfgThread.joinable()) m_cfgThread.join();
  ClearStop();

  auto item = std::make_unique<DownloadItem>();
  item->id = 0;
  item->url = url;
  item->position = 0;
  // This is a blocking size probe made on the caller's thread before the descriptor thread exists.
  item->end = GetDownloadFileLenth(url);
  item->owner = this;
  item->startTime = platform::GetTickCount32();
  // The file is opened here so that an unopenable path fails this call synchronously instead of
  // failing inside the thread.
  item->outputFile = OpenCfgFile(cfgPath);
  if (item->outputFile == kNoFile) {
    SetResultCode(DownloadResult::ConfigDownloadError);
    return E_INVALIDARG;
  }

  // These members are stored before the thread starts, because FetchCfgOnce and OnCfgDownloaded
  // read them from that thread.
  m_cfgPath = cfgPath;
  m_targetPath = targetPath;
  m_cfgItem = std::move(item);
  m_running.store(true);
  // The lambda captures a raw pointer whose record is owned by m_cfgItem. That record is only
  // replaced after the join above.
  m_cfgThread = std::thread([this, record = m_cfgItem.get()] {
    MarkDescriptorThread();
    RunUrlThread(record);
  });
  WriteLog("Download_BeginDownload : Download link id(%d) thread(%d).", m_cfgItem->id, ThreadLogId(m_cfgThread));
  return S_OK;
}

HRESULT DownloaderCurl::FetchCfgOnce(DownloadItem* item) {
  // A failed attempt closed the file in RunUrlThread, so the next attempt reopens it.
  if (item->outputFile == kNoFile) item->outputFile = OpenCfgFile(m_cfgPath);
  if (item->outputFile == kNoFile) return E_FAIL;
  // The size bound in WriteCfgData counts from zero again for each attempt.
  item->position = 0;
  // Another attempt after a failed one (a stop, state 1, stays).
  int failed = kItemFailed;
  // kItemDone set by a stop is left as it is, so the progress callback aborts the new transfer at
  // once.
  item->state.compare_exchange_strong(failed, kItemRunning);
  CURLcode result = CURLE_FAILED_INIT;
  if (CURL* curl = curl_easy_init()) {
    const std::string proxy = GetProxy();
    curl_easy_setopt(curl, CURLOPT_URL, item->url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCfgData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, item);
    // The progress function only lets a stopping engine end the transfer early.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CfgTransferProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, item);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A transfer that moves under 1 byte per second for 5 seconds is aborted. CURLOPT_TIMEOUT is
    // in seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20000L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kProbeUserAgent);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // With this option an HTTP status of 400 or above fails the transfer instead of writing the
    // error body into the ".cfg" file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    AllowOnlyHttp(curl);
    VerifyCertificates(curl);
    // Registering the sockets lets AbortTransfer shut them down, so a stop does not wait for the
    // low-speed timeout.
    TrackSockets(curl, item);
    if (!proxy.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
    item->transfer = curl;
    result = PerformTransfer(curl, item->url, kCfgThreadLogName, "descriptor not fetched");
    item->transfer = nullptr;
    curl_easy_cleanup(curl);
  }
  LogIfSchemeRefused(result, item->url);
  LogIfTooManyRedirects(result, item->url, "descriptor not fetched");
  item->transferResult = static_cast<int>(result);
  item->endTime = platform::GetTickCount32();
  // A stop keeps kItemDone. Otherwise the curl result decides between kItemCompleted and
  // kItemFailed.
  if (item->state.load() != kItemDone) item->state = result == CURLE_OK ? kItemCompleted : kItemFailed;
  return result == CURLE_OK ? S_OK : E_FAIL;
}

void DownloaderCurl::RunUrlThread(DownloadItem* item) {
  if (item == nullptr) {
    WriteLog("%s Error : pItem == NULL.", kCfgThreadLogName);
    return;
  }
  for (int attempt = 0; attempt < kCfgAttempts && !StopRequested(); ++attempt) {
    if (FetchCfgOnce(item) != S_OK) {
      // A transfer that failed is fetched again; its partial file is never loaded.
      if (item->outputFile != kNoFile) ::close(item->outputFile);
      item->outputFile = kNoFile;
      WriteLog("%s : failed.", kCfgThreadLogName);
      continue;
    }
    // After one complete fetch no further attempt is made, even if loading fails; OnCfgDownloaded
    // calls EndFailedLoad itself in that case.
    if (OnCfgDownloaded(item) == S_OK) {
      WriteLog("%s : succeed.", kCfgThreadLogName);
    } else {
      WriteLog("%s : failed.", kCfgThreadLogName);
      WriteLog("%s : error.", kCfgThreadLogName);
    }
    return;
  }
  if (item->outputFile != kNoFile) ::close(item->outputFile);
  item->outputFile = kNoFile;
  // A stopped fetch only clears m_running. It sets no result code and does not call EndFailedLoad.
  if (StopRequested()) {
    m_running.store(false);
    return;
  }
  SetResultCode(DownloadResult::ConfigDownloadError);
  WriteLog("%s : error.", kCfgThreadLogName);
  EndFailedLoad();
}

HRESULT DownloaderCurl::OnCfgDownloaded(DownloadItem* item) {
  // This returns E_POINTER when there is no item or its file is already closed.
  if (item == nullptr || item->outputFile == kNoFile) return E_POINTER;
  ::close(item->outputFile);
  item->outputFile = kNoFile;
  HRESULT hr = E_FAIL;
  // If the trust policy has a key, the file is loaded with a signature. Otherwise it is loaded as
  // a plain descriptor file.
  if (IsRegularFile(m_cfgPath) && trust::TrustPolicy::Instance().HasKey()) {
    // The signature comes from beside the descriptor's URL, not beside the local copy.
    hr = LoadSignedFile(m_cfgPath, FetchSignature(item->url), m_targetPath);
  } else if (IsRegularFile(m_cfgPath)) {
    hr = BeginDownloadFromFile(m_cfgPath, m_targetPath);
  } else {
    // When the ".cfg" path is missing or not a regular file, hr stays E_FAIL, so EndFailedLoad
    // still runs below.
    SetResultCode(DownloadResult::ConfigLoadError);
  }
  if (Failed(hr)) EndFailedLoad();
  return hr;
}

int DownloaderCurl::OpenCfgFile(const std::string& path) {
  int error = 0;
  // OpenOutputFile fills error with the errno value that is used in the log line.
  const int file = OpenOutputFile(path, error);
  if (file == kNoFile) {
    WriteLog("%s : cannot open %s for writing: %s.", kCfgThreadLogName, path.c_str(), std::strerror(error));
  }
  return file;
}

void DownloaderCurl::JoinDescriptorThread() {
  // The order matters. The stop flag and kItemDone are set first, then the sockets are shut down,
  // and only then is the thread joined, so the join does not wait out a silent transfer.
  m_stopRequested.store(true);
  // m_probeKey is the socket key used by the size and text probes that CheckDownload runs on this
  // thread.
  m_probeKey.state = kItemDone;
  AbortTransfer(&m_probeKey);
  if (m_cfgItem) {
    m_cfgItem->state = kItemDone;
    AbortTransfer(m_cfgItem.get());
  }
  if (m_cfgThread.joinable()) m_cfgThread.join();
  // The thread may have ended with the file still open, for example after a stop during an
  // attempt, so it is closed here after the join.
  if (m_cfgItem && m_cfgItem->outputFile != kNoFile) {
    ::close(m_cfgItem->outputFile);
    m_cfgItem->outputFile = kNoFile;
  }
}

}  // namespace orvane
