// The engine's descriptor side and its interface: reading and validating a
// descriptor from text or a file, the "already downloaded" check, the
// descriptor thread, notifications and the getters. A descriptor from a URL is
// fetched in DownloaderCurlCfgFetch.cpp.
#include "download/DownloaderCurl.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/Log.h"
#include "download/Md5.h"
#include "platform/PathUtil.h"
#include "trust/TrustPolicy.h"

namespace orvane {

namespace {

// Looked up by position in GetResultString, so an entry's index is the code it names: inserting a
// name shifts the name of every later code.
constexpr const char* kResultNames[] = {
    "NoError",
    "NoNeedDownload",
    "NeedUpdateDownload",
    "ConfigDownloadError",
    "ConfigLoadError",
    "ConfigLoadVersionError",
    "ConfigLoadFileSizeError",
    "ConfigLoadUrlSizeError",
    "ConfigLoadUrlError",
    "ConfigLoadHashSizeError",
    "ConfigLoadHashError",
    "DownloadCheckUrlError",
    "DownloadMallocError",
    "DownloadUrlCountError",
    "DownloadExeError",
    "DispatchSuccessError",
    "DispatchFailError",
    "DispatchTimeoutError",
    "RepairSuccessError",
    "RepairFailError",
    "RepairTimeoutError",
    "CheckHashError",
};

// Shared by every engine in the process, so curl_global_init runs once however many engines are
// built.
std::once_flag g_curlInit;

// The engine whose descriptor thread this is (nullptr on every other thread):
// a BeginDownload made there continues the start the owner asked for, so a
// stop the owner sent meanwhile stands.
thread_local const DownloaderCurl* t_descriptorEngine = nullptr;

}  // namespace

std::string GetResultString(int resultCode) {
  // The count comes from the table itself (22 entries). Code 4 gives "ConfigLoadError", while -1
  // or 22 print as their numbers and are never read from the table.
  constexpr int kCount = static_cast<int>(sizeof kResultNames / sizeof kResultNames[0]);
  if (resultCode >= 0 && resultCode < kCount) return kResultNames[resultCode];
  return std::to_string(resultCode);
}

bool CreateDownloader(std::unique_ptr<IDownloader>* downloader) {
  // A null out-parameter is refused with false, and no engine is built.
  if (downloader == nullptr) return false;
  *downloader = std::make_unique<DownloaderCurl>();
  return *downloader != nullptr;
}

DownloaderCurl::DownloaderCurl() : m_pinger(std::make_shared<IcmpHostPinger>()) {
  m_probeKey.owner = this;
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---- descriptor from text ----

HRESULT DownloaderCurl::BeginDownloadFromData(const char* data, std::size_t length, const std::string& targetPath) {
  if (m_cfgThread.joinable()) m_cfgThread.join();  // one start per engine; never leave a thread behind
  std::optional<std::string> text;
  // strnlen stops at the first NUL or at `length`, whichever comes first, so data with no
  // terminator is never read past `length`. A null pointer leaves `text` empty, and the thread
  // then reports ConfigLoadError.
  if (data != nullptr) text.emplace(data, strnlen(data, length));
  m_targetPath = targetPath;
  // A stop left over from an earlier start is cleared before the running flag is raised, so it
  // cannot cancel this start.
  ClearStop();
  m_running.store(true);
  // The thread owns its own copy of the text: no record is shared between engines.
  m_cfgThread = std::thread([this, text = std::move(text)] {
    // This must be the first step, so that OnDescriptorThread is true for everything below and a
    // stop the owner sends meanwhile makes LoadCfg return E_ABORT.
    MarkDescriptorThread();
    // Only logging depends on hr: LoadCfgData has already ended a failed load and sent its
    // notification.
    const HRESULT hr = text ? LoadCfgData(text->c_str(), text->size()) : LoadCfgData(nullptr, 0);
    if (hr == S_OK) {
      WriteLog("%s : succeed.", kCfgThreadLogName);
    } else {
      WriteLog("%s : failed.", kCfgThreadLogName);
      WriteLog("%s : error.", kCfgThreadLogName);
    }
  });
  // Returns at once; the outcome arrives later through the callback and the result code.
  return S_OK;
}

HRESULT DownloaderCurl::LoadCfgData(const char* data, std::size_t length) {
  // Starts as E_FAIL so the null-data path counts as failed and reaches EndFailedLoad.
  HRESULT hr = E_FAIL;
  if (data == nullptr) {
    SetResultCode(DownloadResult::ConfigLoadError);
  } else {
    std::shared_ptr<IXMLParse> parser;
    std::string refusal;
    // The trust policy sees the raw bytes before any parsing. A refusal returns E_ABORT and a
    // parse failure returns E_INVALIDARG; both set ConfigLoadError.
    if (!trust::TrustPolicy::Instance().AcceptBuiltIn(std::string_view(data, length), refusal)) {
      trust::ReportRefusal("descriptor", refusal);
      SetResultCode(DownloadResult::ConfigLoadError);
      hr = E_ABORT;
    } else if (CreateXMLParse(&parser) != S_OK || !parser->LoadFromText(data, length)) {
      SetResultCode(DownloadResult::ConfigLoadError);
      hr = E_INVALIDARG;
    } else {
      hr = LoadCfg(parser, m_targetPath);
    }
  }
  // Failures from LoadCfg and BeginDownload also end here. After a stop, EndFailedLoad only clears
  // the running flag.
  if (Failed(hr)) EndFailedLoad();
  return hr;
}

// The thread_local pointer is compared with this engine, so another engine's descriptor thread, or
// the owner's thread, gets false.
bool DownloaderCurl::OnDescriptorThread() const { return t_descriptorEngine == this; }

void DownloaderCurl::MarkDescriptorThread() const { t_descriptorEngine = this; }

void DownloaderCurl::ClearStop() {
  m_stopped.store(false);
  m_stopRequested.store(false);
  // The probe key is reset as well, so probes made for the new start are not seen as stopped.
  m_probeKey.state = kItemRunning;
}

void DownloaderCurl::EndFailedLoad() {
  // A stopped download ends without a notification.
  if (StopRequested()) {
    m_running.store(false);
    return;
  }
  m_running.store(false);
  int expected = m_state.load();
  // Every state becomes failed except need-update, which ReadDescriptor set for a missing or
  // too-new version. If the state changes between the load and the exchange, compare_exchange_weak
  // reloads `expected`, so the new value is checked again.
  while (expected != kDownloadNeedUpdate && !m_state.compare_exchange_weak(expected, kDownloadFailed)) {
  }
  // Sent after the state is stored, so an owner woken by it reads the final state.
  Notify(kNotifyFailed, 0, 0);
}

// ---- reading and validation ----

HRESULT DownloaderCurl::LoadCfg(std::shared_ptr<IXMLParse> parser, const std::string& targetPath) {
  if (!parser) {
    SetResultCode(DownloadResult::ConfigLoadError);
    return E_INVALIDARG;
  }
  DownloadConfig config;
  const HRESULT hr = ReadDescriptor(*parser, targetPath, config);
  if (hr != S_OK) return hr;
  // A stop aborts only on the descriptor thread. A call from the owner's thread
  // (BeginDownloadFromFile) has just cleared the stop and goes on.
  if (StopRequested() && OnDescriptorThread()) return E_ABORT;
  // When the package is already present, the finished notification was sent inside
  // IsAlreadyDownloaded, unless a stop reached the descriptor thread first; in that case the
  // result is E_ABORT with no notification.
  if (IsAlreadyDownloaded(config)) return StopRequested() && OnDescriptorThread() ? E_ABORT : S_OK;
  return BeginDownload(config);
}

HRESULT DownloaderCurl::ReadDescriptor(IXMLParse& parser, const std::string& targetPath, DownloadConfig& config) {
  // The limit counts characters rather than bytes, so a path of multi-byte characters is measured
  // by its characters.
  if (platform::CharacterCount(targetPath) > DownloadConfig::kMaxTargetPathChars) {
    WriteLog("Download_LoadCfg : target path of %zu characters is longer than %zu, refused.", platform::CharacterCount(targetPath),
             DownloadConfig::kMaxTargetPathChars);
    SetResultCode(DownloadResult::ConfigLoadError);
    return E_INVALIDARG;
  }
  config.targetPath = targetPath;
  config.threadsPerUrl = DownloadConfig::kDefaultThreadsPerUrl;

  int version = 0;
  if (!parser.GetInt("download.version", version)) {
    // Need-update is stored here and survives EndFailedLoad. For example, version 2 gives
    // NeedUpdateDownload with state need-update and failed notification (4, 0, 0).
    m_state.store(kDownloadNeedUpdate);
    SetResultCode(DownloadResult::ConfigLoadVersionError);
    return E_ABORT;
  }
  if (version > 1) {
    m_state.store(kDownloadNeedUpdate);
    SetResultCode(DownloadResult::NeedUpdateDownload);
    return E_ABORT;
  }
  if (!parser.GetInt("download.size", config.size)) {
    SetResultCode(DownloadResult::ConfigLoadFileSizeError);
    return E_ABORT;
  }
  int urlCount = 0;
  if (!parser.GetInt("download.url.size", urlCount)) {
    SetResultCode(DownloadResult::ConfigLoadUrlSizeError);
    return E_ABORT;
  }
  // URLs past kMaxUrls are ignored without error, and a count of 0 or less reads none. Slot n of
  // config.urls is filled only while n is below kMaxUrls.
  for (int n = 0; n < urlCount && n < DownloadConfig::kMaxUrls; ++n) {
    char path[128];
    // 128 bytes hold the key for any int n.
    std::snprintf(path, sizeof path, "download.url.item_%d.value", n);
    std::string url;
    if (!parser.GetString(path, url)) {
      SetResultCode(DownloadResult::ConfigLoadUrlError);
      return E_ABORT;
    }
    if (url.size() > UrlCfg::kMaxUrlBytes) {
      WriteLog("Download_LoadCfg : url item_%d of %zu bytes is longer than %zu, refused.", n, url.size(),
               UrlCfg::kMaxUrlBytes);
      SetResultCode(DownloadResult::ConfigLoadUrlError);
      return E_ABORT;
    }
    config.urls[n].url = std::move(url);
    config.urls[n].ok = true;
  }
  int hashCount = 0;
  if (!parser.GetInt("download.hash.size", hashCount)) {
    SetResultCode(DownloadResult::ConfigLoadHashSizeError);
    return E_ABORT;
  }
  // Item 0 is the whole-file digest, and item k+1 is chunk k's digest. With 5 items, chunks 0 to 3
  // have digests and HasDigest is false from chunk 4 on.
  for (int n = 0; n < hashCount; ++n) {
    char path[128];
    std::snprintf(path, sizeof path, "download.hash.item_%d.value", n);
    std::string digest;
    if (!parser.GetString(path, digest)) {
      SetResultCode(DownloadResult::ConfigLoadHashError);
      return E_ABORT;
    }
    if (n == 0) {
      config.fileHash = std::move(digest);
    } else {
      config.chunkHashes.push_back(std::move(digest));
    }
  }
  return S_OK;
}

bool DownloaderCurl::IsAlreadyDownloaded(const DownloadConfig& config) {
  struct stat info {};
  // A missing target, or one that is not a regular file, counts as not downloaded.
  if (::stat(config.targetPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A file of another size cannot have the package's digest: it is not read.
  if (info.st_size != static_cast<off_t>(config.size)) return false;
  std::string digest;
  if (!Md5::OfFile(config.targetPath, digest) || digest != config.fileHash) return false;
  // Under the file lock against StopDownload: a stop that came first stands.
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  // Returns true after a stop, so LoadCfg gives E_ABORT and no finished notification is sent.
  if (StopRequested() && OnDescriptorThread()) return true;
  EndAlreadyPresent();
  return true;
}

void DownloaderCurl::EndAlreadyPresent() {
  // Outcome first, then the notification, so an owner woken by it reads the final values.
  SetResultCode(DownloadResult::NoNeedDownload);
  m_running.store(false);
  m_state.store(kDownloadFinished);
  Notify(kNotifyFinished, 0, 1);
}

// ---- descriptor from a file ----

HRESULT DownloaderCurl::BeginDownloadFromFile(const std::string& cfgPath, const std::string& targetPath) {
  // On the descriptor thread the owner's start already cleared the stop; clearing it again would
  // erase a stop sent since.
  if (!OnDescriptorThread()) ClearStop();
  if (trust::TrustPolicy::Instance().HasKey()) {
    // With a maker's key in force, the file is loaded only when the ".sig" file beside it proves
    // it.
    return LoadSignedFile(cfgPath, ReadSignatureFile(cfgPath + ".sig"), targetPath);
  }
  std::shared_ptr<IXMLParse> parser;
  if (CreateXMLParse(&parser) != S_OK || !parser->LoadFromFile(cfgPath)) {
    SetResultCode(DownloadResult::ConfigLoadError);
    return E_INVALIDARG;
  }
  // Failures on this path are returned to the caller; EndFailedLoad is not called here.
  return LoadCfg(parser, targetPath);
}

// ---- notifications and getters ----

void DownloaderCurl::Notify(int code, std::uint32_t value, long extra) {
  NotifyFunction callback;
  {
    std::lock_guard lock(m_callbackMutex);
    // The callback is copied under the lock and called outside it. A callback can then call
    // SetCallback without deadlock, and a concurrent replacement does not disturb a call already
    // made.
    callback = m_callback;
  }
  if (callback) callback(code, value, extra);
}

HRESULT DownloaderCurl::SetCallback(NotifyFunction callback) {
  // An empty function is refused with E_POINTER, and the installed callback stays.
  if (!callback) return E_POINTER;
  std::lock_guard lock(m_callbackMutex);
  m_callback = std::move(callback);
  return S_OK;
}

bool DownloaderCurl::IsDownloading() const { return m_running.load(); }

HRESULT DownloaderCurl::GetDownloadStatus(DownloadStatus& status) const {
  // Always S_OK; the snapshot is filled by FillSegmentStatus.
  FillSegmentStatus(status);
  return S_OK;
}

int DownloaderCurl::GetDownloadState() const { return m_state.load(); }

void DownloaderCurl::SetProxy(const std::string& proxy) {
  std::lock_guard lock(m_textMutex);
  m_proxy = proxy;
}

std::string DownloaderCurl::GetProxy() const {
  std::lock_guard lock(m_textMutex);
  return m_proxy;
}

bool DownloaderCurl::IsCdnUsed() const { return m_cdnUsed.load(); }

int DownloaderCurl::GetResultCode() const { return m_resultCode.load(); }

// Qualified with the namespace, so this calls the free function rather than this member.
std::string DownloaderCurl::GetResultString() const { return orvane::GetResultString(m_resultCode.load()); }

void DownloaderCurl::SetLastFailLink(const std::string& url) {
  std::lock_guard lock(m_textMutex);
  m_lastFailLink = url;
}

std::string DownloaderCurl::GetLastFailLink() const {
  std::lock_guard lock(m_textMutex);
  return m_lastFailLink;
}

void DownloaderCurl::SetRepairLink(const std::string& url) {
  std::lock_guard lock(m_textMutex);
  m_repairLink = url;
}

std::string DownloaderCurl::GetRepairLink() const {
  std::lock_guard lock(m_textMutex);
  return m_repairLink;
}

int DownloaderCurl::GetCurlError() const { return m_curlError.load(); }

void DownloaderCurl::GetAllUrlInfo(std::vector<UrlCfg>& urls) const {
  std::lock_guard lock(m_urlMutex);
  // The list is copied under the URL lock, so the caller gets a snapshot that later probing does
  // not change.
  urls = m_allUrlCfg;
}

void DownloaderCurl::GetUsedUrlInfo(std::vector<UrlCfg>& urls) const {
  std::lock_guard lock(m_urlMutex);
  // Only the mirrors in use, best first, as CheckDownload ranked them.
  urls = m_vecUrlCfg;
}

}  // namespace orvane
