// Segmented download: the package is cut into byte ranges fetched at once from
// several mirrors, one libcurl transfer per segment on its own thread. Every
// block goes to the target file, which is the package's only copy. A large
// package is cut into more pieces than transfers, taken front to back: a
// transfer that completes takes the next piece on its mirror. A dispatcher
// thread restarts failed segments, hands stalled ones over and, whenever a
// segment completes with no piece left, gives the freed mirror half of the
// largest range left, or the rest of a segment that has fallen silent.
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/Log.h"
#include "download/DownloaderCurl.h"
#include "download/TransferRules.h"
#include "platform/Clock.h"

namespace orvane {
namespace {

constexpr const char* kSegmentUserAgent = "Downloader";
constexpr long kTransferTimeoutSec = 20000;
constexpr long kReceiveBufferBytes = 256 * 1024;
// A running segment is split only when it has at least this many bytes left.
constexpr std::uint32_t kMinSplitBytes = 512000;
// Stalls are not handed over once this share of the package has arrived.
constexpr double kNoHandOverRatio = 0.9;

std::uint32_t Now() { return platform::GetTickCount32(); }

int ThreadNumber(const std::thread& thread) {
  return static_cast<int>(std::hash<std::thread::id>{}(thread.get_id()) & 0x7fffffff);
}

void LogMirrorHost(const std::string& url) {
  std::string host;
  if (DownloaderCurl::HostOfUrl(url, host)) WriteLog("Download_Dispatch link :(%s).", host.c_str());
}

}  // namespace

// libcurl entry points of a segment transfer (segment thread).
struct SegmentTransfer {
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* item = static_cast<DownloadItem*>(user);
    if (item == nullptr || item->owner == nullptr) return 0;
    return item->owner->OnSegmentData(item, data, size * count);
  }

  // The segment's sockets are known to the engine, so that a transfer stopped
  // or handed over ends at once rather than at its next progress call, which a
  // silent connection only gets once a second.
  static curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* item = static_cast<DownloadItem*>(user);
    // A segment stopped or handed over before it connected makes no connection.
    const int state = item->state.load();
    if (state == kItemDone || state == kItemFailed) return CURL_SOCKET_BAD;
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD && item->owner != nullptr) item->owner->TrackSocket(item, socket);
    return socket;
  }
  static int CloseSocket(void* user, curl_socket_t socket) {
    auto* item = static_cast<DownloadItem*>(user);
    if (item->owner != nullptr) item->owner->ForgetSocket(item, socket);
    return ::close(socket);
  }

  // Nonzero aborts the transfer: the segment was stopped, handed over or failed,
  // the download has ended, or the engine is going away.
  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* item = static_cast<DownloadItem*>(user);
    if (item == nullptr) return 1;
    const int state = item->state.load();
    if (state == kItemDone || state == kItemFailed) return 1;
    const DownloaderCurl* owner = item->owner;
    return (owner != nullptr && (owner->m_closing.load() || !owner->m_running.load())) ? 1 : 0;
  }
};

DownloaderCurl::~DownloaderCurl() {
  m_closing.store(true);
  JoinDescriptorThread();
  StopDownload();
  StopVerifier();  // after the stop it starts no repair
  StopDispatcher();
  JoinSegmentThreads();
  CloseFile();
}

void DownloaderCurl::StopDispatcher() {
  {
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    m_dispatchWake.notify_all();
  }
  if (m_dispatchThread.joinable()) m_dispatchThread.join();
}

// Joins segment threads until none is left; a segment ending may have started
// repair segments, which are joined in the next round.
void DownloaderCurl::JoinSegmentThreads() {
  for (;;) {
    std::vector<std::thread> threads = m_segments.TakeThreads();
    if (threads.empty()) return;
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }
}

void DownloaderCurl::RetireSegments() {
  if (!m_dispatchThread.joinable() && m_segments.Size() == 0 && m_verifyThreads.empty()) return;
  m_running.store(false);
  m_segments.SetAllStates(kItemDone);
  WakeVerifier();
  StopDispatcher();
  JoinSegmentThreads();
  StopVerifier();
}

HRESULT DownloaderCurl::BeginDownload(const DownloadConfig& config) {
  // Called by the owner, this is a new start; on the descriptor thread it
  // continues the owner's start, and a stop sent meanwhile stands.
  if (!OnDescriptorThread()) ClearStop();
  RetireSegments();
  if (StopRequested()) return E_ABORT;
  m_config = config;
  const int perUrl = config.threadsPerUrl;
  m_threadsPerUrl.store(perUrl >= 1 && perUrl <= 10 ? perUrl : DownloadConfig::kDefaultThreadsPerUrl);
  m_totalSize.store(static_cast<std::uint32_t>(config.size));
  const HRESULT probed = CheckDownload(config);
  if (StopRequested()) return E_ABORT;
  if (probed != S_OK) {
    WriteLog("Error : BeginDownload (CheckDownload(siItem) != S_OK).");
    SetResultCode(DownloadResult::DownloadCheckUrlError);
    return E_FAIL;
  }
  CloseFile();
  m_totalSize.store(0);
  m_downloadedSize.store(0);

  if (config.size <= 0) {
    // No file can be reserved for an empty package, and no range cut from it.
    SetResultCode(DownloadResult::DownloadMallocError);
    return E_INVALIDARG;
  }
  const HRESULT prepared = PrepareTarget(config);
  if (prepared == S_FALSE) return S_OK;  // the package was already there
  if (prepared != S_OK) return prepared;
  return InitDownload();
}

HRESULT DownloaderCurl::StopDownload() {
  {
    // Under the file lock: no segment starts once this is set (BeginDownloadItem
    // and InitDownload look under the same lock), and no check is half done.
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    m_stopped.store(true);
    m_stopRequested.store(true);
    m_running.store(false);
    m_segments.SetAllStates(kItemDone);
  }
  WakeVerifier();  // a final check waiting for it goes on, and sees the stop
  // A descriptor transfer or a probe ends at once too.
  if (m_cfgItem) {
    m_cfgItem->state = kItemDone;
    AbortTransfer(m_cfgItem.get());
  }
  m_probeKey.state = kItemDone;
  AbortTransfer(&m_probeKey);
  {
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    m_dispatchWake.notify_all();
  }
  for (DownloadItem* item : m_segments.Items()) AbortTransfer(item);
  CloseFile();
  DiscardUnresumableTarget();
  m_totalSize.store(0);
  m_downloadedSize.store(0);
  return S_OK;
}

HRESULT DownloaderCurl::InitDownload() {
  std::vector<UrlCfg> mirrors;
  {
    std::lock_guard<std::mutex> lock(m_urlMutex);
    mirrors = m_vecUrlCfg;
    m_cdnAvailable = m_cdnCfg.ok;
    m_cdnUrl = m_cdnCfg.url;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(mirrors.size());
  if (n == 0) {
    SetResultCode(DownloadResult::DownloadUrlCountError);
    return E_INVALIDARG;
  }
  // The plan is made under the file lock: a stop comes before it (nothing is
  // planned) or after (every planned segment is in the map and is stopped;
  // BeginDownloadItem then starts none).
  std::vector<DownloadItem*> plan;
  std::uint32_t kept = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    if (m_closing.load() || m_stopped.load()) return E_ABORT;
    // The progress starts at the share an earlier download left.
    kept = m_keptBytes;
    m_downloadedSize.store(kept);
    const auto perUrl = static_cast<std::uint32_t>(m_threadsPerUrl.load());
    std::vector<SegmentMap::Range> missing = MissingRanges();
    if (missing.empty()) missing.emplace_back(0, m_totalSize.load() - 1);  // nothing planned is never a plan
    std::uint64_t missingBytes = 0;
    for (const auto& [first, last] : missing) missingBytes += std::uint64_t{last} - first + 1;
    // A package smaller than the plan gets one-byte segments, never empty ones.
    const auto planned =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(std::uint64_t{n} * perUrl, 1, missingBytes));
    m_segmentCount.store(static_cast<int>(planned));
    m_mirrorsInUse.store(static_cast<int>(n));
    m_segments.Clear();
    m_segments.ResetChunks(ChunkCount());
    m_running.store(true);

    // Every planned segment is in the map before the first transfer starts, so
    // that an early finish never sees a partial plan as the whole download;
    // pieces beyond the planned count wait for a transfer to end.
    const std::vector<SegmentMap::Range> pieces = SegmentMap::PlanPieces(missing, planned);
    m_pairWaitMs = missingBytes >= SegmentMap::kFrontToBackBytes ? kPairWaitMs : 0;
    const std::uint32_t now = Now();
    m_pending.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i >= planned) {
        m_pending.push_back(pieces[i]);
        continue;
      }
      auto item = std::make_unique<DownloadItem>();
      item->url = mirrors[i % n].url;
      item->outputFile = m_file.load();
      item->owner = this;
      item->rangeStart = pieces[i].first;
      item->position = pieces[i].first;
      item->end = pieces[i].second;
      item->lastDataTime = now;
      item->startTime = now;
      plan.push_back(m_segments.Insert(std::move(item)));
    }
  }
  StartVerifier();
  if (kept > 0) Notify(kNotifyProgress, kept, static_cast<long>(m_totalSize.load()));
  for (DownloadItem* item : plan) BeginDownloadItem(item);
  m_dispatchThread = std::thread(&DownloaderCurl::RunDispatcher, this);
  WriteLog("Download_InitDownload : start download dispatch, thread(%d).", ThreadNumber(m_dispatchThread));
  return S_OK;
}

HRESULT DownloaderCurl::BeginDownloadItem(DownloadItem* item) {
  if (item == nullptr) return E_POINTER;
  // Output file and owner were set when the record was made, before other
  // threads could see it.
  item->transferResult = 0;
  // Under the file lock, against StopDownload: after a stop nothing starts.
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (m_closing.load() || m_stopped.load()) {
    item->state = kItemDone;
    return E_ABORT;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    item->transferResult = CURLE_FAILED_INIT;
    item->state = kItemFailed;
    return E_FAIL;
  }
  const DispatchTiming timing = GetDispatchTiming();
  curl_easy_setopt(curl, CURLOPT_URL, item->url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &SegmentTransfer::Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, item);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &SegmentTransfer::Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, item);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timing.lowSpeedTimeSec));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSec);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kSegmentUserAgent);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  TrackSockets(curl, item);
  AllowOnlyHttp(curl);
  VerifyCertificates(curl);
  const std::uint32_t end = item->end.load();
  if (end <= m_totalSize.load()) {
    char range[64];
    std::snprintf(range, sizeof(range), "%u-%u", item->rangeStart, end);
    curl_easy_setopt(curl, CURLOPT_RANGE, range);  // libcurl copies the text
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  }
  const std::string proxy = GetProxy();
  if (!proxy.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  }
  item->transfer = curl;
  std::thread thread(&DownloaderCurl::RunSegment, this, item);
  WriteLog("Download_BeginDownloadItem : id(%d) thread(%d).", item->id, ThreadNumber(thread));
  m_segments.AttachThread(item->id, std::move(thread));
  return S_OK;
}

void DownloaderCurl::RunSegment(DownloadItem* item) {
  if (item == nullptr) {
    WriteLog("Download_Internal Error : pItem == NULL.");
    return;
  }
  CURL* curl = static_cast<CURL*>(item->transfer.load());
  if (curl == nullptr) {
    WriteLog("Download_Internal Error : pItem curl == NULL.");
    return;
  }
  const CURLcode result = PerformTransfer(curl, item->url, "Download_Internal", "source failed");
  LogIfSchemeRefused(result, item->url);
  LogIfTooManyRedirects(result, item->url, "mirror dropped");
  item->transferResult = static_cast<int>(result);
  item->endTime = Now();
  {
    // Under the file lock, so that the dispatcher never sees the completed
    // segment without the piece its mirror takes next.
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    // A segment stopped or handed over meanwhile keeps its state.
    int running = kItemRunning;
    const bool completed =
        item->state.compare_exchange_strong(running, result == CURLE_OK ? kItemCompleted : kItemFailed) &&
        result == CURLE_OK;
    // A mirror in bad standing gets no new piece: the dispatcher gives it to another.
    if (completed && !item->repair && !m_segments.IsPenalized(item->url)) StartPendingPiece(*item, item->url);
  }
  curl_easy_cleanup(curl);
  // CheckFinish clears the handle under the file lock: until this segment has
  // reported its end, a final check on another thread still waits for it.
  if (item->owner != nullptr) {
    CheckFinish(item);
  } else {
    item->transfer = nullptr;
  }
  if (item->state.load() == kItemCompleted && GetDispatchTiming().sweepOnCompletion) RequestSweep();
  if (result == CURLE_OK || item->state.load() == kItemDone) {
    WriteLog("Download_Internal Finish (%d).", item->id);
  } else {
    WriteLog("Download_Internal ERROR ID(%d), Result(%d).", item->id, static_cast<int>(result));
  }
}

std::size_t DownloaderCurl::OnSegmentData(DownloadItem* item, const char* data, std::size_t length) {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  const std::uint64_t position = item->position.load();
  const std::uint64_t end = item->end.load();
  std::uint64_t n = length;
  if (position > end) {
    n = 0;
  } else if (position + n > end + 1) {
    n = end + 1 - position;  // cut at the segment's end
  }
  const std::size_t written = WriteData(data, static_cast<std::size_t>(n), static_cast<std::uint32_t>(position));
  item->position = static_cast<std::uint32_t>(position + n);
  m_segments.NoteWrite(item->url, static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(n));
  if (n > 0 && written == n && m_running.load()) {
    NoteStored(static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(n));
    SaveProgressRecord();
    if (!m_badChunks.empty()) StartEarlyRepairs();
  }

  const std::uint32_t now = Now();
  if (n > 0) m_segments.NoteArrival(*item, position, now);
  const std::uint32_t elapsed = now - item->lastDataTime.load();
  if (elapsed != 0) item->speed = static_cast<std::uint32_t>(n * 1000 / elapsed);
  item->lastDataTime = now;
  return position + n > end + 1 ? 0 : written;
}

std::size_t DownloaderCurl::WriteData(const char* data, std::size_t length, std::uint32_t offset) {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (!m_running.load()) return 0;
  const std::uint32_t total = m_totalSize.load();
  if (static_cast<std::uint64_t>(offset) + length > total) return 0;
  const int file = m_file.load();
  if (file < 0 || !WriteToFile(file, data, length, offset)) return 0;
  const std::size_t written = length;
  std::uint64_t downloaded = static_cast<std::uint64_t>(m_downloadedSize.load()) + length;
  if (downloaded > total) downloaded = total;
  m_downloadedSize.store(static_cast<std::uint32_t>(downloaded));
  Notify(kNotifyProgress, static_cast<std::uint32_t>(downloaded), static_cast<long>(total));
  return written;
}

bool DownloaderCurl::WriteToFile(int file, const char* data, std::size_t length, std::uint32_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t result = ::pwrite(file, data + done, length - done, static_cast<off_t>(offset) + done);
    if (result > 0) {
      done += static_cast<std::size_t>(result);
      continue;
    }
    if (result < 0 && errno == EINTR) continue;
    const int error = result < 0 ? errno : ENOSPC;  // a write of nothing: the disk is full
    WriteLog("Download_WriteData : writing %zu bytes at offset(%u) failed: %s.", length - done,
             static_cast<unsigned>(offset + done), std::strerror(error));
    EndFailed(DownloadResult::DownloadExeError);
    return false;
  }
  return true;
}

void DownloaderCurl::CheckFinish(DownloadItem* item) {
  WriteLog("Download_CheckFinish.");
  {
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    if (item != nullptr) item->transfer = nullptr;  // released by its thread just before
    // Once the download has ended, its end notification stays the last one: a
    // segment that ends later (its transfer was aborting) is not reported.
    const bool ended = m_state.load() == kDownloadFinished || m_state.load() == kDownloadFailed;
    if (item != nullptr && !ended) {
      Notify(kNotifySegmentEnd, static_cast<std::uint32_t>(item->id), reinterpret_cast<long>(item));
    }
    int busy = m_segments.FirstBusy();
    if (busy < 0 && !m_pending.empty() && m_running.load() && item != nullptr) {
      // Pieces wait and no transfer would take them (their mirrors are in bad
      // standing): the best source left takes the next one.
      StartPendingPiece(*item, AnySource(item->url));
      busy = m_segments.FirstBusy();
    }
    if (busy >= 0) {
      WriteLog("Download_CheckFinish : continue. now wait (%d).", busy);
      return;
    }
    if (m_file.load() < 0 || !m_running.load()) return;
  }
  // Nothing runs: what the verification thread still has to read back is
  // left to it, without the file lock, so that a stop is not held up.
  WaitForVerifier();
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  // A repair the verification thread started meanwhile ends with a check of its own.
  if (m_segments.FirstBusy() >= 0) return;
  if (m_file.load() >= 0 && m_running.load() && CheckHash() && !m_stopped.load()) {
    WriteLog("Download_CheckFinish : Finish download.");
    CloseFile();
    RemoveProgressRecord();
    m_state.store(kDownloadFinished);
    m_running.store(false);
    StopDispatcherWait();
    Notify(kNotifyFinished, m_downloadedSize.load(), static_cast<long>(m_totalSize.load()));
  }
}

void DownloaderCurl::EndFailed(DownloadResult code) {
  if (m_stopped.load()) return;
  SetResultCode(code);
  m_state.store(kDownloadFailed);
  m_running.store(false);
  StopDispatcherWait();
  WakeVerifier();
  DiscardUnresumableTarget();
  Notify(kNotifyFailed, m_downloadedSize.load(), static_cast<long>(m_totalSize.load()));
}

void DownloaderCurl::StopDispatcherWait() {
  std::lock_guard<std::mutex> lock(m_dispatchMutex);
  m_dispatchWake.notify_all();
}

void DownloaderCurl::RequestSweep() {
  std::lock_guard<std::mutex> lock(m_dispatchMutex);
  m_sweepRequested = true;
  m_dispatchWake.notify_all();
}

void DownloaderCurl::RunDispatcher() {
  WriteLog("Download_Dispatch Begining.");
  Dispatch();
  WriteLog("Download_Dispatch Endding.");
}

void DownloaderCurl::Dispatch() {
  while (m_running.load()) {
    const DispatchTiming timing = GetDispatchTiming();
    {
      std::unique_lock<std::mutex> lock(m_dispatchMutex);
      m_dispatchWake.wait_for(lock, platform::ProgramClock().RealDuration(timing.periodMs),
                              [this] { return !m_running.load() || m_sweepRequested; });
      m_sweepRequested = false;
    }
    if (!m_running.load()) break;
    const int count = static_cast<int>(m_segments.Size());
    bool keepGoing = true;
    for (DownloadItem* item : m_segments.Items()) {
      if (!m_running.load() || item->id >= count) break;
      switch (item->state.load()) {
        case kItemFailed: keepGoing = DispatchFailed(item); break;
        case kItemRunning: DispatchRunning(item, timing.stallLimitMs); break;
        case kItemCompleted: DispatchCompleted(item); break;
        default: break;
      }
      if (!keepGoing) break;
    }
    m_sweeps.fetch_add(1);
    if (!keepGoing) break;
  }
  // The download ended without a verdict (a segment failed for good): the file as it is decides.
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (m_state.load() != kDownloadNotFinished || m_file.load() < 0 || m_stopped.load() || m_closing.load()) return;
  if (CheckHash()) {
    WriteLog("Download_Dispatch : CheckHash download succeeded.");
    CloseFile();
    RemoveProgressRecord();
    m_state.store(kDownloadFinished);
    m_running.store(false);
    Notify(kNotifyFinished, m_downloadedSize.load(), static_cast<long>(m_totalSize.load()));
    return;
  }
  WriteLog("Download_Dispatch : CheckHash download failed.");
  m_state.store(kDownloadFailed);
  m_running.store(false);
  DiscardUnresumableTarget();
  Notify(kNotifyFailed, m_downloadedSize.load(), static_cast<long>(m_totalSize.load()));
}

bool DownloaderCurl::DispatchFailed(DownloadItem* item) {
  const std::uint32_t position = item->position.load();
  if (static_cast<std::uint64_t>(position) >= static_cast<std::uint64_t>(item->end.load()) + 1) {
    // Its range is complete (a cut transfer ends with a write error). Until its
    // thread has reported the end, the final check still waits for it.
    if (item->transfer.load() == nullptr) item->state = kItemDone;
    return true;
  }
  m_segments.Penalize(item->url);
  NoteFailedTransfer(*item);
  std::string url;
  if (!GetBestURL(item->url, url) && !TakeCdn(item->url, url)) {
    WriteLog("Download_Dispatch : download error fail , ID(%d).", item->id);
    m_running.store(false);
    LogMirrorHost(item->url);
    SetResultCode(m_repaired.load() ? DownloadResult::RepairFailError : DownloadResult::DispatchFailError);
    m_curlError.store(item->transferResult.load());
    SetLastFailLink(item->url);
    return false;
  }
  DownloadItem* fresh = AddSegment(*item, url, position, item->end.load());
  platform::SleepMs(GetDispatchTiming().restartDelayMs);
  item->state = kItemSuperseded;
  NoteReplacement(url);
  BeginDownloadItem(fresh);
  return true;
}

void DownloaderCurl::NoteFailedTransfer(const DownloadItem& item) {
  // A redirect loop never ends by itself; other failures may be passing
  // faults, so a mirror is given up only after several of them.
  const bool loop = item.transferResult.load() == CURLE_TOO_MANY_REDIRECTS;
  const int failures = m_segments.NoteFailure(item.url);
  if (!loop && failures < kMaxTransferFailures) return;
  if (!m_segments.Drop(item.url)) return;
  if (loop) {
    WriteLog("Download_Dispatch : mirror(%s) dropped, it redirects in a loop.", item.url.c_str());
  } else {
    WriteLog("Download_Dispatch : mirror(%s) dropped after %d failed transfers.", item.url.c_str(), failures);
  }
}

void DownloaderCurl::DispatchRunning(DownloadItem* item, std::uint32_t stallLimitMs) {
  const std::uint32_t total = m_totalSize.load();
  if (total > 0 && static_cast<double>(m_downloadedSize.load()) / total > kNoHandOverRatio) return;
  if (m_cdnAvailable && item->url == m_cdnUrl) return;  // the CDN is never handed over
  if (Now() - item->lastDataTime.load() < stallLimitMs) return;
  HandOver(item);
}

void DownloaderCurl::DispatchCompleted(DownloadItem* item) {
  // Under the file lock no write moves a position while a range is cut, so no
  // byte is fetched by both halves.
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (!m_running.load()) return;
  // Repairs are work beyond the plan: they do not hold back a split.
  const int running = m_segments.CountRunningWork();
  if (running >= m_segmentCount.load()) return;
  if (!m_pending.empty()) {
    // Pieces wait: a transfer fewer than planned runs (a mirror in bad
    // standing took none). The fastest mirror in good standing takes the
    // next one; any source when nothing runs at all.
    std::string url = item->url;
    if (m_segments.IsPenalized(url) && !GetBestURL("", url, false)) {
      if (running > 0) return;
      url = AnySource(item->url);
    }
    StartPendingPiece(*item, url);
    return;
  }
  // New work goes to the mirror of the completed segment. A mirror's bandwidth
  // is shared by its transfers, so a range is only worth moving to a mirror
  // with less left to fetch than the one it comes from. A mirror that stalled,
  // failed or sent bad data gets nothing new.
  const std::string& freed = item->url;
  if (m_segments.IsPenalized(freed)) return;
  const std::uint64_t freedLeft = m_segments.RemainingOn(freed);
  // End game: a segment receives nothing while this mirror is idle. Its rest
  // moves here now instead of waiting out the stall limit, which does not
  // apply in the last tenth of the download at all.
  const Silence silence{Now(), GetDispatchTiming().silenceMs};
  DownloadItem* silent = m_segments.LongestSilent(silence, m_cdnAvailable ? m_cdnUrl : std::string());
  if (silent != nullptr && freedLeft == 0) {
    MoveRest(silent, freed);
    return;
  }
  DownloadItem* picked = m_segments.LargestRunning();
  if (picked == nullptr) return;
  const std::uint32_t position = picked->position.load();
  const std::uint32_t end = picked->end.load();
  const std::optional<std::uint32_t> start = SegmentMap::SplitPoint(position, end, kMinSplitBytes);
  if (!start) return;
  if (picked->url == freed) {
    // Within one mirror a split only restores the number of transfers; worth
    // it when that mirror is the only one, not at the price of a cut transfer.
    if (m_mirrorsInUse.load() > 1) return;
  } else if (freedLeft + (end - *start + 1) >= m_segments.RemainingOn(picked->url)) {
    return;
  }
  BeginDownloadItem(AddSegment(*picked, freed, *start, end));
  picked->end = *start - 1;  // the picked transfer is cut there by the write function
}

bool DownloaderCurl::HandOver(DownloadItem* item) {
  std::string url;
  if (!GetBestURL(item->url, url, false) && !TakeCdn("", url)) {
    m_segments.Penalize(item->url);
    return false;
  }
  MoveRest(item, url);
  return true;
}

void DownloaderCurl::MoveRest(DownloadItem* item, const std::string& url) {
  m_segments.Penalize(item->url);
  DownloadItem* fresh = nullptr;
  {
    // Under the file lock the old transfer stores nothing past the cut.
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    const std::uint32_t position = item->position.load();
    fresh = AddSegment(*item, url, position, item->end.load());
    item->end = position;
    item->state = kItemDone;  // its transfer aborts at the next progress call
  }
  platform::SleepMs(GetDispatchTiming().restartDelayMs);
  AbortTransfer(item);      // or at once, when it waits on a silent socket
  NoteReplacement(url);
  BeginDownloadItem(fresh);
}

void DownloaderCurl::TrackSocket(DownloadItem* item, int socket) {
  std::lock_guard<std::mutex> lock(m_socketMutex);
  m_sockets.emplace(item, socket);
  // Stopped between the check in OpenSocket and now: AbortTransfer has run.
  if (item->state.load() == kItemDone) ::shutdown(socket, SHUT_RDWR);
}

void DownloaderCurl::TrackSockets(void* curl, DownloadItem* key) {
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &SegmentTransfer::OpenSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, key);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &SegmentTransfer::CloseSocket);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, key);
}

void DownloaderCurl::ForgetSocket(DownloadItem* item, int socket) {
  std::lock_guard<std::mutex> lock(m_socketMutex);
  for (auto [it, last] = m_sockets.equal_range(item); it != last; ++it) {
    if (it->second == socket) {
      m_sockets.erase(it);
      return;
    }
  }
}

void DownloaderCurl::AbortTransfer(DownloadItem* item) {
  // Under the lock the socket cannot be closed (and its number reused) meanwhile.
  std::lock_guard<std::mutex> lock(m_socketMutex);
  for (auto [it, last] = m_sockets.equal_range(item); it != last; ++it) ::shutdown(it->second, SHUT_RDWR);
}

DownloadItem* DownloaderCurl::StartPendingPiece(const DownloadItem& model, const std::string& url) {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (m_pending.empty() || !m_running.load() || m_stopped.load() || m_closing.load()) return nullptr;
  const auto [start, end] = m_pending.front();
  m_pending.pop_front();
  DownloadItem* piece = AddSegment(model, url, start, end);
  if (url != model.url) NoteReplacement(url);
  BeginDownloadItem(piece);
  return piece;
}

std::string DownloaderCurl::AnySource(const std::string& fallback) {
  std::string url;
  if (GetBestURL("", url, false) || GetBestURL("", url) || TakeCdn("", url)) return url;
  return fallback;
}

DownloadItem* DownloaderCurl::AddSegment(const DownloadItem& model, const std::string& url, std::uint32_t start,
                                         std::uint32_t end, bool repair) {
  auto item = std::make_unique<DownloadItem>();
  const std::uint32_t now = Now();
  item->url = url;
  item->rangeStart = start;
  item->position = start;
  item->end = end;
  item->outputFile = model.outputFile;
  item->owner = this;
  item->lastDataTime = now;
  item->startTime = now;
  item->state = kItemRunning;
  item->repair = repair;
  return m_segments.Insert(std::move(item));
}

bool DownloaderCurl::GetBestURL(const std::string& excluded, std::string& url, bool allowPenalized) {
  std::set<std::string> set;
  if (!excluded.empty()) set.insert(excluded);
  return GetBestURL(set, url, allowPenalized);
}

bool DownloaderCurl::GetBestURL(const std::set<std::string>& excluded, std::string& url, bool allowPenalized) {
  const Silence silence{Now(), GetDispatchTiming().silenceMs};
  const std::optional<std::string> best = m_segments.BestUrl(excluded, allowPenalized, silence);
  if (!best) return false;
  url = *best;
  return true;
}

bool DownloaderCurl::TakeCdn(const std::string& excluded, std::string& url) {
  if (!m_cdnAvailable || m_cdnUrl == excluded || m_segments.IsDropped(m_cdnUrl)) return false;
  url = m_cdnUrl;
  return true;
}

void DownloaderCurl::NoteReplacement(const std::string& url) {
  if (IsCdnUrl(url)) m_cdnUsed.store(true);
}

void DownloaderCurl::CloseFile() {
  WriteLog("Download_CloseFile.");
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  const int file = m_file.exchange(-1);
  if (file >= 0) {
    const int result = ::close(file);
    WriteLog("CloseFile %d.", result == 0 ? 1 : 0);
  }
}

void DownloaderCurl::FillSegmentStatus(DownloadStatus& status) const {
  status.segmentCount = m_segmentCount.load();
  status.totalBytes = m_totalSize.load();
  status.downloadedBytes = m_downloadedSize.load();
  status.items = m_segments.Snapshot();
}

}  // namespace orvane
