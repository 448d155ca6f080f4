#pragma once
// The download engine over libcurl: reads a descriptor, probes and ranks the
// mirrors, then fetches the package by byte ranges from several mirrors at
// once and verifies it chunk by chunk. One engine serves one download.
//
// Threads: the owner's thread calls the public operations and getters; the
// descriptor thread reads the descriptor, probes the mirrors and plans the
// segments; segment threads and the dispatcher thread run the transfers, and
// two verification threads read the target back as its chunks complete.
// Notifications arrive on those worker threads, never on the owner's.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "download/ChunkCoverage.h"
#include "download/DownloadConfig.h"
#include "download/DownloadItem.h"
#include "download/HostPinger.h"
#include "download/IDownloader.h"
#include "download/Md5.h"
#include "download/Md5Stream.h"
#include "download/SegmentMap.h"
#include "download/XMLParse.h"

namespace orvane {

class DownloaderCurl : public IDownloader {
 public:
  // A descriptor URL is the CDN's when its text holds one of these.
  static constexpr const char* kCdnDomainMarker = "edgecdn.net";
  static constexpr const char* kCdnLabelMarker = "cdnedge.";
  // Host recorded for the CDN entry.
  static constexpr const char* kCdnHost = "edgecdn.net";
  // At most this many mirrors are used at once.
  static constexpr std::size_t kMaxUsedMirrors = 5;
  // Longest descriptor URL for BeginDownloadFromUrl, in bytes (520-byte buffer).
  static constexpr std::size_t kMaxCfgUrlBytes = 519;
  // User agent of the descriptor transfer and the size probe.
  static constexpr const char* kProbeUserAgent = "Lavf/55.13.102";

  DownloaderCurl();
  // Stops the engine and joins every thread it started before releasing anything.
  ~DownloaderCurl() override;
  DownloaderCurl(const DownloaderCurl&) = delete;
  DownloaderCurl& operator=(const DownloaderCurl&) = delete;

  // ---- IDownloader, in declared order ----
  HRESULT BeginDownloadFromData(const char* data, std::size_t length, const std::string& targetPath) override;
  HRESULT BeginDownloadFromUrl(const std::string& url, const std::string& targetPath) override;
  HRESULT BeginDownloadFromFile(const std::string& cfgPath, const std::string& targetPath) override;
  HRESULT BeginDownload(const DownloadConfig& config) override;
  HRESULT StopDownload() override;
  bool IsDownloading() const override;
  HRESULT SetCallback(NotifyFunction callback) override;
  HRESULT GetDownloadStatus(DownloadStatus& status) const override;
  int GetDownloadState() const override;
  void SetProxy(const std::string& proxy) override;
  bool IsCdnUsed() const override;
  int GetResultCode() const override;
  std::string GetResultString() const override;
  std::string GetLastFailLink() const override;
  std::string GetRepairLink() const override;
  int GetCurlError() const override;
  void GetAllUrlInfo(std::vector<UrlCfg>& urls) const override;
  void GetUsedUrlInfo(std::vector<UrlCfg>& urls) const override;

  // ---- engine steps, called by the engine itself ----
  // Loads the descriptor file fetched by BeginDownloadFromUrl (descriptor thread).
  virtual HRESULT OnCfgDownloaded(DownloadItem* item);
  // Parses descriptor text and reads it; on failure ends the load (state 4 or 3,
  // notification (4, 0, 0)). Safe on any text: the entry point for fuzzing.
  virtual HRESULT LoadCfgData(const char* data, std::size_t length);
  // Reads and validates the descriptor held by `parser`, then starts the download.
  virtual HRESULT LoadCfg(std::shared_ptr<IXMLParse> parser, const std::string& targetPath);
  // Probes every mirror of `config` and fills the mirror lists; S_OK when one is usable.
  virtual HRESULT CheckDownload(const DownloadConfig& config);
  // Cuts the package into segments and starts them and the dispatcher.
  virtual HRESULT InitDownload();
  // Starts one segment transfer on its own thread.
  virtual HRESULT BeginDownloadItem(DownloadItem* item);

  // ---- mirror probing ----
  // Round-trip time to the URL's host (without its port); false without a host or answer.
  bool CheckPing(const std::string& url, std::uint32_t& rttMs);
  // Content length the server reports for `url` (HEAD); 0xFFFFFFFF when unknown or on error.
  std::uint32_t GetDownloadFileLenth(const std::string& url);
  // The mirror's "/flag.php" says it takes more clients; always true for the CDN.
  bool GetNetworkNotFull(const std::string& url);
  // Body of a GET limited to 2 seconds, or "error".
  std::string HttpGetText(const std::string& url);

  // Replaces the ping probe (tests give each mirror its round-trip time).
  void SetPinger(std::shared_ptr<IHostPinger> pinger);
  // Bound of one size probe, connection included (10000 ms unless set).
  void SetSizeProbeTimeout(std::uint32_t ms) { m_sizeProbeTimeoutMs.store(ms); }
  // Fetch a chunk again at once when it differs from its digest (each chunk is
  // checked as soon as all its bytes are stored, either way); on unless turned
  // off: then the final check of the whole file finds it.
  void SetEarlyChunkCheck(bool on) { m_earlyChunkCheck.store(on); }
  // Threads per mirror: the one value the plan uses, set by BeginDownload from
  // the descriptor (2 when out of range) and raised to 5 when the CDN is alone.
  int GetThreadsPerUrl() const { return m_threadsPerUrl.load(); }

  // "host[:port]" between "http://" and "/download/", or else between "https://"
  // and "/download/"; false when the URL has neither.
  static bool HostOfUrl(const std::string& url, std::string& host);
  // The same, with the scheme it follows ("http://" or "https://").
  static bool HostOfUrl(const std::string& url, std::string& host, std::string& scheme);
  // The host without a ":port" suffix.
  static std::string HostWithoutPort(const std::string& host);
  static bool IsCdnUrl(const std::string& url);

 protected:
  // Sends a notification to the owner's callback, if one is installed (any worker thread).
  void Notify(int code, std::uint32_t value, long extra);
  void SetResultCode(DownloadResult code) { m_resultCode.store(static_cast<int>(code)); }
  void SetLastFailLink(const std::string& url);
  void SetRepairLink(const std::string& url);
  std::string GetProxy() const;
  // Ends a failed descriptor load: running cleared, state 4 (unless 3), notification (4, 0, 0).
  void EndFailedLoad();
  // Asks probing to stop and waits for the descriptor thread. The destructor calls
  // this before anything else.
  void JoinDescriptorThread();
  // Waits for the descriptor thread to end on its own (tests; owner's thread).
  void WaitForDescriptorThread() {
    if (m_cfgThread.joinable()) m_cfgThread.join();
  }
  bool StopRequested() const { return m_stopRequested.load(); }
  // True on this engine's descriptor thread.
  bool OnDescriptorThread() const;
  // Marks the calling thread as this engine's descriptor thread (the thread's first step).
  void MarkDescriptorThread() const;
  // The descriptor thread's name in the log.
  static constexpr const char* kCfgThreadLogName = "Download_Thread_Download_Cfg";
  // A new start by the owner: an earlier stop no longer applies.
  void ClearStop();
  // Whether the dispatcher has put a mirror in bad standing (tests of the schedule).
  bool IsMirrorPenalized(const std::string& url) const { return m_segments.IsPenalized(url); }
  // Sweeps the dispatcher has made so far (tests order themselves by it).
  int SweepCount() const { return m_sweeps.load(); }
  // Chunks the whole-file digest covers so far (tests of the verification).
  std::uint32_t WholeDigestChunks() {
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    return m_prefix;
  }

  // The descriptor the download runs on; written on the descriptor thread
  // before any segment starts, read-only afterwards.
  DownloadConfig m_config;
  std::string m_targetPath;  // set before the descriptor thread starts
  std::atomic<int> m_threadsPerUrl{DownloadConfig::kDefaultThreadsPerUrl};
  std::atomic<std::uint32_t> m_sizeProbeTimeoutMs{10000};

  std::atomic<bool> m_running{false};
  std::atomic<int> m_state{kDownloadNotFinished};
  std::atomic<int> m_resultCode{0};
  std::atomic<int> m_curlError{0};
  std::atomic<bool> m_cdnUsed{false};
  std::atomic<bool> m_stopRequested{false};

  // Counters the status snapshot reports.
  std::atomic<std::uint32_t> m_totalSize{0};
  std::atomic<std::uint32_t> m_downloadedSize{0};
  std::atomic<int> m_segmentCount{0};
  std::atomic<int> m_mirrorsInUse{0};  // mirrors the plan dealt segments to

  // Mirror lists. Filled by CheckDownload on the descriptor thread before any
  // segment starts; the entries do not change while segments use their URLs.
  mutable std::mutex m_urlMutex;
  std::vector<UrlCfg> m_vecUrlCfg;   // mirrors in use, best first
  std::vector<UrlCfg> m_allUrlCfg;   // every mirror probed, descriptor order
  UrlCfg m_cdnCfg;                   // the CDN in reserve; ok = available

 private:
  HRESULT ReadDescriptor(IXMLParse& parser, const std::string& targetPath, DownloadConfig& config);
  bool IsAlreadyDownloaded(const DownloadConfig& config);
  // Ends the start with the package already in place: state 5, NoNeedDownload, notification (5, 0, 1).
  void EndAlreadyPresent();
  void RunDataThread(std::string data);
  void RunUrlThread(DownloadItem* item);
  HRESULT FetchCfgOnce(DownloadItem* item);
  // Opens the fetched descriptor's file (a link is refused); -1 on failure, logged.
  int OpenCfgFile(const std::string& path);
  // GetDownloadFileLenth and HttpGetText; with a log context, a refused
  // certificate is logged as the probed mirror's drop.
  std::uint32_t ProbeFileLength(const std::string& url, const char* refusalContext);
  std::string ProbeText(const std::string& url, const char* refusalContext);

  // ---- signed descriptors (DownloaderCurlTrust.cpp) ----
  // With a maker's key in force: loads the descriptor file at `path` only when
  // `signatureText` proves it (else state 4, ConfigLoadError, the refusal
  // logged), parsing exactly the bytes that were checked.
  HRESULT LoadSignedFile(const std::string& path, const std::string& signatureText, const std::string& targetPath);
  // The text of a signature file beside a descriptor file ("" when absent).
  static std::string ReadSignatureFile(const std::string& path);
  // GET of a descriptor URL's signature ("<url>.sig"), bounded in size and
  // time; "" when it cannot be fetched.
  std::string FetchSignature(const std::string& url);

  mutable std::mutex m_textMutex;  // guards the texts below
  std::string m_lastFailLink;
  std::string m_repairLink;
  std::string m_proxy;

  mutable std::mutex m_callbackMutex;
  NotifyFunction m_callback;

  std::mutex m_pingerMutex;
  std::shared_ptr<IHostPinger> m_pinger;

  // The descriptor thread and the transfer record of a descriptor fetched by URL
  // (kept apart from the segment map, which planning clears).
  std::thread m_cfgThread;
  std::unique_ptr<DownloadItem> m_cfgItem;
  std::string m_cfgPath;

  // ---- segment scheduling and verification (DownloaderCurlSegments.cpp, DownloaderCurlVerify.cpp) ----
  // Fills the segment part of a status snapshot (count, totals, copy of the map).
  void FillSegmentStatus(DownloadStatus& status) const;

  // The libcurl write and progress functions of a segment.
  friend struct SegmentTransfer;

  // Segment thread: performs one transfer, then checks whether the download is done.
  void RunSegment(DownloadItem* item);
  // Write function body (segment thread, under the file lock): cuts the block at the
  // segment's end, stores it and updates position and speed.
  std::size_t OnSegmentData(DownloadItem* item, const char* data, std::size_t length);
  // Stores a block at `offset` in the target file; 0 once the download stopped.
  std::size_t WriteData(const char* data, std::size_t length, std::uint32_t offset);
  // After every transfer (segment thread): once nothing runs, waits for the
  // verification threads and judges the file.
  void CheckFinish(DownloadItem* item);
  // Dispatcher thread: restarts, hand-overs and splits every period until the end.
  void RunDispatcher();
  void Dispatch();
  // Handles one segment in a sweep; false ends the sweep and the dispatcher.
  bool DispatchFailed(DownloadItem* item);
  // Counts the failed transfer of `item` against its mirror and drops the
  // mirror (with a log line) after a redirect loop or kMaxTransferFailures
  // failures, so that mirrors that keep failing cannot keep a download busy.
  void NoteFailedTransfer(const DownloadItem& item);
  static constexpr int kMaxTransferFailures = 6;
  // A chunk that only `url` wrote failed its digest: the mirror becomes a
  // suspect, and is dropped (with a log line) at its kMaxBadChunksPerMirror-th
  // such chunk, so that a mirror that keeps lying stops getting work and
  // repairs. File lock held.
  void ConvictMirror(const std::string& url);
  static constexpr int kMaxBadChunksPerMirror = 3;
  void DispatchRunning(DownloadItem* item, std::uint32_t stallLimitMs);
  void DispatchCompleted(DownloadItem* item);
  // Gives the rest of a running segment to the best other mirror (or the CDN),
  // continuing at its position; the old transfer aborts. False when no source is left.
  bool HandOver(DownloadItem* item);
  // Same, to `url`; the segment's mirror is put in bad standing.
  void MoveRest(DownloadItem* item, const std::string& url);
  // Sockets of the segment transfers (libcurl's open and close callbacks), and
  // shutting them down to end a stopped transfer at once.
  void TrackSocket(DownloadItem* item, int socket);
  void ForgetSocket(DownloadItem* item, int socket);
  void AbortTransfer(DownloadItem* item);
  // Gives a transfer tracked sockets under `key` (a segment, the descriptor
  // record or the probe key), so that a stop shuts them down at once.
  void TrackSockets(void* curl, DownloadItem* key);
  // Starts the next planned piece on `url`, modelled on `model` (file lock);
  // nullptr when no piece waits or the download has ended.
  DownloadItem* StartPendingPiece(const DownloadItem& model, const std::string& url);
  // The source that takes a waiting piece when nothing else would: the
  // fastest mirror, then the CDN, then `fallback`.
  std::string AnySource(const std::string& fallback);
  // Inserts a new segment on `url` for [start, end] modelled on `model`.
  DownloadItem* AddSegment(const DownloadItem& model, const std::string& url, std::uint32_t start,
                           std::uint32_t end, bool repair = false);
  // The url of the fastest segment not on `excluded` ("" excludes none); a
  // mirror that stalled, failed or sent bad data only when `allowPenalized`
  // and no other is left.
  bool GetBestURL(const std::string& excluded, std::string& url, bool allowPenalized = true);
  // Same, excluding every url of the set.
  bool GetBestURL(const std::set<std::string>& excluded, std::string& url, bool allowPenalized = true);
  // The CDN url when the CDN is in reserve and not `excluded`. Looking does not
  // mark the CDN used: NoteReplacement does, once the choice is acted on.
  bool TakeCdn(const std::string& excluded, std::string& url);
  // A segment is about to start on `url` in place of another source: when that
  // is the CDN, the CDN counts as used.
  void NoteReplacement(const std::string& url);
  // Stores [data, data + length) at `offset` in the target file; false (with the
  // error logged and the download ended as failed) when the file refuses it.
  bool WriteToFile(int file, const char* data, std::size_t length, std::uint32_t offset);
  // Closes the target file (takes the file lock).
  void CloseFile();
  void StopDispatcher();
  // Wakes the dispatcher so that it sees the running flag cleared.
  void StopDispatcherWait();
  // Wakes the dispatcher for a sweep now (a segment completed).
  void RequestSweep();
  void JoinSegmentThreads();
  // Ends what an earlier download on this engine left running (descriptor thread).
  void RetireSegments();
  // Ends the download as failed: result code, state 4, running cleared, notification 4.
  void EndFailed(DownloadResult code);

  // ---- the target file and its verification (DownloaderCurlVerify.cpp) ----
  // The target file is the image: it is reserved at full size before the
  // first transfer, segments write into it, and it is read back (one chunk at
  // a time) to be verified. Each chunk's digest is checked on the
  // verification thread as soon as the chunk is complete; the whole-file
  // digest advances over the complete chunks in package order, skipping none,
  // so that little of it is left once the last byte has arrived.
  enum class ChunkState : std::uint8_t {
    kUnchecked,  // incomplete, or complete and waiting for its check
    kGood,       // matches its digest
    kBad,        // differs from its digest (or could not be read back)
    kNoDigest,   // complete, and the descriptor lists no digest for it
  };
  // A chunk read back for the verification thread, taken and handed back under the file lock.
  struct VerifyWork {
    std::uint32_t chunk = 0;
    std::uint32_t generation = 0;   // the chunk's write count when taken
    bool check = false;             // compare with its digest
    bool advance = false;           // add to the whole-file digest
    std::uint64_t prefixEpoch = 0;  // the whole-file digest's rewind count when taken
    Md5Stream prefix;               // the whole-file digest before this chunk (advance)
    int file = -1;                  // a duplicate of the target's descriptor, closed after the read
  };
  // What an earlier run left in the target, read back before planning.
  struct EarlierDownload {
    std::vector<std::uint8_t> kept;  // per chunk: 1 when it matches its digest
    std::uint32_t keptCount = 0;
    std::uint32_t keptBytes = 0;
  };

  // Opens and reserves the target, keeping the chunks of an earlier run that
  // match (descriptor thread). S_OK to plan; E_ABORT on a stop; another status
  // with the outcome set when the start ends here.
  HRESULT PrepareTarget(const DownloadConfig& config);
  // Reads every chunk of the target back against its digest, on the
  // descriptor thread and one more (without the file lock; a stop ends it).
  // The whole-file digest is left to the verification threads. False when stopped.
  bool ReadEarlierDownload(int file, EarlierDownload& earlier);
  // Digest text of the whole target, read back ("" when it cannot be read).
  std::string ReadWholeDigest(int file);
  // Byte ranges not yet stored, merged, ascending (file lock).
  std::vector<SegmentMap::Range> MissingRanges() const;
  // The progress record (download/ProgressRecord.h) of the partly written
  // chunks: read at resume (the bytes it gives back), saved at most every
  // kRecordPeriodMs while bytes arrive, removed once the download ended well.
  static constexpr std::uint32_t kRecordPeriodMs = 250;
  std::uint32_t KeepRecordedRuns(const DownloadConfig& config);
  void SaveProgressRecord();
  void RemoveProgressRecord();
  // After a failed or stopped download (file lock): removes the target this
  // download reserved, and its progress record, when a later run could keep
  // nothing worth a chunk of it: the descriptor lists no chunk digests, or no
  // chunk matched its digest, none is complete and waiting for its check, and
  // the partly written chunks hold less than a chunk's bytes between them.
  // A target that can be resumed stays. Logs
  // "Download_DiscardTarget : removed ..." when it removes one.
  void DiscardUnresumableTarget();
  bool TargetResumable() const;

  // The verification threads: take chunks to read back until told to quit.
  // Two, so that the whole-file digest (one chunk after the other, from the
  // front) and the chunk checks (from the far end) run side by side.
  static constexpr int kVerifyThreads = 2;
  // A chunk the whole-file digest is about to reach is checked on the same
  // pass (both digests interleaved, at little more than the cost of one). So
  // while a large package is fetched front to back, a complete chunk behind
  // a missing one waits this long for the whole-file digest before it is
  // checked alone (which costs a second pass over it later); smaller
  // downloads check every chunk at once, where an early repair counts more.
  static constexpr std::uint32_t kPairWaitMs = 250;
  void StartVerifier();
  void StopVerifier();  // joins them; never on a thread they may wait for
  void WakeVerifier();  // new work, or the download ended (any thread)
  void RunVerifier();
  // Takes one piece of work, reads and hashes without the lock, hands the
  // result back; false when there is none. `retryMs` (0: none) says when a
  // chunk that waits for the whole-file digest may be checked alone.
  bool VerifyStep(std::vector<std::uint8_t>& buffer, std::uint32_t& retryMs);
  bool TakeVerifyWork(VerifyWork& work, std::uint32_t& retryMs);
  // The complete chunk with a pending check that is farthest from the
  // whole-file digest and may be checked alone now; -1 when none (file lock).
  std::int64_t PickLoneCheck(std::uint32_t& retryMs) const;
  // Reads chunk `chunk` and checks it against its digest while adding it to
  // `prefix` (file lock not needed); false when it cannot be read.
  bool CheckAndAdd(int file, std::uint32_t chunk, std::vector<std::uint8_t>& buffer, Md5Stream& prefix,
                   bool& matches) const;
  void ApplyVerifyWork(VerifyWork& work, bool read, bool matches);
  // Waits until the verification threads have nothing left they can do (without the file lock).
  void WaitForVerifier();
  // Starts over for a package of `chunks` chunks (file lock).
  void ResetVerification(std::uint32_t chunks);
  // After bytes [offset, offset + length) were stored (file lock): chunks they
  // complete go to the verification thread; bytes that changed a checked
  // chunk, or one inside the whole-file digest, make it unchecked again and
  // rewind the digest to it.
  void NoteStored(std::uint32_t offset, std::uint32_t length);
  void ChunkCompleted(std::uint32_t chunk);
  void RewindPrefix(std::uint32_t chunk);
  // A chunk is fetched again: incomplete and unchecked (file lock).
  void ReopenChunk(std::uint32_t chunk);
  // A chunk was found to differ while the download runs (file lock).
  void ChunkFoundBad(std::uint32_t chunk);
  // Checks on this thread every chunk not yet checked and advances the
  // whole-file digest as far as it goes (file lock; the final check).
  void FinishVerification();
  // Digest text of the whole file: the digest of the chunks in order,
  // completed by reading the rest back (file lock).
  std::string WholeFileDigest();
  // Reads chunk `chunk` into `buffer`; false (logged) when the file refuses.
  bool ReadChunk(int file, std::uint32_t chunk, std::vector<std::uint8_t>& buffer, std::uint32_t& length) const;
  std::uint32_t ChunkLength(std::uint32_t chunk) const;
  bool HasDigest(std::uint32_t chunk) const { return chunk < m_config.chunkHashes.size(); }

  static bool Md5Hex(const void* data, std::size_t length, char* out, std::size_t outSize);
  // True when the file matches; otherwise may start repair segments, or end the
  // download when repairs are exhausted.
  bool CheckHash();
  // Starts one repair segment for bytes [start, end] from another source; the
  // chunks it covers are fetched again.
  HRESULT RepairData(std::uint32_t start, std::uint32_t end);
  // The source a repair of [start, end] would use and the segment it is modelled
  // on; nullptr when there is none. `sure` (optional) tells whether the source
  // is known to be good rather than a guess among the chunk's writers.
  DownloadItem* PickRepairSource(std::uint32_t start, std::uint32_t end, std::string& url, bool* sure = nullptr);
  // Fetches again, at once, each chunk found bad whose repair source is known to be good (file lock).
  void StartEarlyRepairs();
  std::uint32_t ChunkCount() const;

  std::recursive_mutex m_fileMutex;      // the file lock: writes, verification state, checks
  std::atomic<int> m_file{-1};           // target file descriptor (changed under the file lock)
  int m_failedChecks = 0;                // checks that started repairs (file lock)
  // Verification state (file lock).
  std::vector<ChunkState> m_chunkStates;
  std::vector<std::uint32_t> m_generations;  // per chunk, writes into it
  std::set<std::uint32_t> m_unchecked;   // complete chunks with a digest waiting for their check
  std::set<std::uint32_t> m_reading;     // chunks a verification thread is reading back
  // The whole-file digest so far covers chunks [0, m_prefix): it is
  // m_prefixAt.back(); m_prefixAt[k] is the digest of chunks [0, k), kept so
  // that a chunk written again rewinds the digest to it, not to the start.
  std::uint32_t m_prefix = 0;
  std::vector<Md5Stream> m_prefixAt;
  std::uint64_t m_prefixEpoch = 0;       // rewinds of the whole-file digest
  std::vector<std::uint32_t> m_completedAt;  // per chunk, the tick its last byte was stored
  std::uint32_t m_pairWaitMs = 0;        // kPairWaitMs while fetched front to back, else 0
  std::uint32_t m_keptBytes = 0;         // bytes kept from an earlier download
  std::string m_recordPath;              // the progress record; "" when none is kept
  std::string m_reservedTarget;          // the target this download reserved, until it ends well (file lock)
  std::uint32_t m_recordSavedAt = 0;     // tick of its last save
  std::deque<SegmentMap::Range> m_pending;  // planned pieces no transfer has taken yet, in order
  // The verification threads and their wake-ups (m_verifyMutex; taken after
  // the file lock, never before).
  std::vector<std::thread> m_verifyThreads;
  std::mutex m_verifyMutex;
  std::condition_variable m_verifyWake;
  std::uint64_t m_verifyAsked = 0;       // work announced
  int m_verifyWorking = 0;               // threads between a wake-up and finding nothing to do
  std::uint64_t m_verifyAnswered = 0;    // the announcement the last thread to find nothing had seen
  std::atomic<bool> m_verifyQuit{false};
  ChunkCoverage m_coverage;              // stored bytes per chunk (file lock)
  std::vector<std::uint8_t> m_earlyRepairs;  // per chunk, repairs started before the end (file lock)
  std::set<std::uint32_t> m_badChunks;   // found bad, waiting for a source to repair from (file lock)
  std::atomic<bool> m_earlyChunkCheck{true};
  bool m_undigestedRefetched = false;    // chunks without digest fetched again (file lock)
  std::atomic<bool> m_repaired{false};
  std::atomic<bool> m_closing{false};    // the engine is being destroyed
  std::atomic<bool> m_stopped{false};    // StopDownload was called: no end notification follows
  std::atomic<int> m_sweeps{0};          // dispatcher sweeps made
  std::string m_cdnUrl;                  // set before segments start, read-only afterwards
  bool m_cdnAvailable = false;
  SegmentMap m_segments;
  std::thread m_dispatchThread;
  std::mutex m_dispatchMutex;
  std::condition_variable m_dispatchWake;
  bool m_sweepRequested = false;  // m_dispatchMutex
  std::mutex m_socketMutex;
  std::multimap<DownloadItem*, int> m_sockets;  // open sockets per segment (m_socketMutex)
  // Key of the probes' sockets; its state is 1 once a stop was asked for.
  DownloadItem m_probeKey;
};

}  // namespace orvane
