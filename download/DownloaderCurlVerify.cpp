// The target file and its verification. The file is the image of the
// package: reserved at full size before the first transfer, written by the
// segments, and read back one chunk at a time against the descriptor's
// digests, so that no copy of the package is held in memory. Verification
// threads check each 1 MiB chunk as soon as its last byte is stored (a bad one
// is fetched again at once from another mirror) and advance the whole-file
// digest over the chunks in package order, checking the chunk it reaches on
// the same pass (both digests interleaved); the final check, once nothing
// runs, finishes what is left and lets the whole-file digest decide. The
// chunks of an earlier, interrupted run that match their digests are kept.
//
// Locks: the verification state lives under the file lock; the threads read
// and hash without it, then hand their results back under it, where a chunk
// written meanwhile (its write count moved) or a whole-file digest rewound
// meanwhile (its rewind count moved) makes the result void.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "download/DownloaderCurl.h"
#include "download/Md5.h"
#include "download/ProgressRecord.h"
#include "platform/Clock.h"
#include "download/TransferRules.h"
#include "platform/UserFiles.h"

namespace orvane {
namespace {

constexpr std::uint32_t kChunkSize = DownloadConfig::kChunkSize;
// Checks that may find bad chunks and start repairs; the next failing check
// ends the download.
constexpr int kMaxRepairRounds = 4;
// Repairs of one chunk started while the download runs; a chunk still bad
// after that waits for the final check and its rounds.
constexpr std::uint8_t kMaxEarlyRepairs = 1;
constexpr std::size_t kDigestChars = 32;
// How often a wait for the verification thread looks at the running flag.
constexpr auto kVerifyPoll = std::chrono::milliseconds(50);

int DuplicateFile(int file) { return file < 0 ? -1 : ::fcntl(file, F_DUPFD_CLOEXEC, 0); }

}  // namespace

bool DownloaderCurl::Md5Hex(const void* data, std::size_t length, char* out, std::size_t outSize) {
  if (out == nullptr || outSize < kDigestChars) return false;
  std::memset(out, 0, outSize);
  const std::string digest = Md5::OfBuffer(data, length);
  std::memcpy(out, digest.data(), std::min(digest.size(), kDigestChars));
  return true;
}

std::uint32_t DownloaderCurl::ChunkCount() const {
  const std::uint64_t total = m_totalSize.load();
  return static_cast<std::uint32_t>((total + kChunkSize - 1) / kChunkSize);
}

std::uint32_t DownloaderCurl::ChunkLength(std::uint32_t chunk) const {
  const std::uint64_t start = std::uint64_t{chunk} * kChunkSize;
  const std::uint64_t total = m_totalSize.load();
  return start >= total ? 0u : static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSize, total - start));
}

bool DownloaderCurl::ReadChunk(int file, std::uint32_t chunk, std::vector<std::uint8_t>& buffer,
                               std::uint32_t& length) const {
  length = ChunkLength(chunk);
  if (buffer.size() < length) buffer.resize(length);
  const off_t start = static_cast<off_t>(chunk) * kChunkSize;
  std::uint32_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(file, buffer.data() + done, length - done, start + done);
    if (got > 0) {
      done += static_cast<std::uint32_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    WriteLog("Download_CheckChunk : reading chunk(%u) back failed: %s.", chunk,
             got == 0 ? "the file is shorter" : std::strerror(errno));
    return false;
  }
  return true;
}

// ---- the target ----

HRESULT DownloaderCurl::PrepareTarget(const DownloadConfig& config) {
  const auto total = static_cast<std::uint32_t>(config.size);
  int earlierFile = -1;
  {
    // Under the file lock a stop either came before (nothing is opened) or
    // comes after the target is open, and closes it.
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    if (m_stopped.load() || m_closing.load()) return E_ABORT;
    m_totalSize.store(total);
    m_coverage.Reset(total, kChunkSize);
    m_earlyRepairs.assign(m_coverage.ChunkCount(), 0);
    m_badChunks.clear();
    ResetVerification(m_coverage.ChunkCount());
    m_keptBytes = 0;
    m_pending.clear();
    m_reservedTarget.clear();  // reserved below, once the reservation holds
    // Without chunk digests nothing of an earlier run is kept, so nothing is recorded.
    m_recordPath = config.chunkHashes.empty() ? std::string() : ProgressRecord::PathFor(config.targetPath);
    m_recordSavedAt = platform::GetTickCount32();
    int error = 0;
    m_file = OpenOutputFile(config.targetPath, error, true);
    WriteLog("Download_BeginDownload : OpenFile(%d), FileSize(%d), Mutex(%d), File(%s).", m_file.load(),
             static_cast<int>(total), 1, config.targetPath.c_str());
    if (m_file.load() < 0 && error == ELOOP) {
      // A link in the target's place is never written through.
      WriteLog("Download_BeginDownload : the target is a symbolic link, refused.");
      SetResultCode(DownloadResult::DownloadExeError);
      m_state.store(kDownloadFailed);
      m_running.store(false);
      Notify(kNotifyFailed, 0, 0);
      return E_FAIL;
    }
    if (m_file.load() < 0) {
      // The file is the image: without it the package has nowhere to go.
      WriteLog("Download_BeginDownload : the target cannot be created: %s.", std::strerror(error));
      SetResultCode(DownloadResult::DownloadMallocError);
      return E_POINTER;
    }
    // A file of the package's size may be an earlier, interrupted download
    // of it; only chunks with a digest can be kept.
    struct stat info {};
    if (::fstat(m_file.load(), &info) == 0 && info.st_size == static_cast<off_t>(total) &&
        !config.chunkHashes.empty()) {
      earlierFile = DuplicateFile(m_file.load());
    }
  }

  EarlierDownload earlier;
  std::string wholeDigest;  // read only when every chunk matches
  const bool resume = earlierFile >= 0;
  if (resume) {
    const bool read = ReadEarlierDownload(earlierFile, earlier);
    if (read && earlier.keptCount == ChunkCount()) wholeDigest = ReadWholeDigest(earlierFile);
    ::close(earlierFile);
    if (!read) return E_ABORT;
  }

  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  const int file = m_file.load();
  if (m_stopped.load() || m_closing.load() || file < 0) return E_ABORT;
  bool keep = resume;
  if (resume) {
    if (earlier.keptCount == ChunkCount()) {
      if (!wholeDigest.empty() && wholeDigest == config.fileHash) {
        WriteLog("Download_BeginDownload : kept %u of %u chunks of an earlier download.", earlier.keptCount,
                 ChunkCount());
        CloseFile();
        RemoveProgressRecord();
        m_totalSize.store(0);
        EndAlreadyPresent();
        return S_FALSE;
      }
      keep = false;  // every chunk matches its digest, the whole does not: nothing can be trusted
    }
    WriteLog("Download_BeginDownload : kept %u of %u chunks of an earlier download.", keep ? earlier.keptCount : 0u,
             ChunkCount());
  }
  // This replaces the allocation of the in-memory image: the whole package is
  // reserved on disk before the first transfer, so a disk too full for it (or
  // a file size limit) is reported now, as DownloadMallocError, and not as a
  // failed write halfway through the download.
  int reserved = keep || ::ftruncate(file, 0) == 0 ? 0 : errno;
  if (reserved == 0) reserved = ::posix_fallocate(file, 0, static_cast<off_t>(total));
  if (reserved != 0) {
    WriteLog("Download_BeginDownload : the target cannot hold %u bytes: %s.", total, std::strerror(reserved));
    if (!keep) (void)::ftruncate(file, 0);  // gives back what was reserved
    CloseFile();
    SetResultCode(DownloadResult::DownloadMallocError);
    return E_POINTER;
  }
  m_reservedTarget = config.targetPath;
  if (keep) {
    for (std::uint32_t chunk = 0; chunk < earlier.kept.size(); ++chunk) {
      if (!earlier.kept[chunk]) continue;
      m_coverage.MarkComplete(chunk);
      m_chunkStates[chunk] = ChunkState::kGood;
    }
    m_keptBytes = earlier.keptBytes + KeepRecordedRuns(config);
    // The verification threads add the kept chunks to the whole-file digest
    // while the rest arrives.
  } else if (!m_recordPath.empty()) {
    ProgressRecord::Remove(m_recordPath);  // a record of another file's bytes
  }
  return S_OK;
}

std::uint32_t DownloaderCurl::KeepRecordedRuns(const DownloadConfig& config) {
  if (m_recordPath.empty()) return 0;
  const auto total = static_cast<std::uint32_t>(config.size);
  for (const auto& [from, to] : ProgressRecord::Load(m_recordPath, total, config.fileHash)) {
    // A chunk the record says is whole did not match its digest: fetched again whole.
    for (const std::uint32_t chunk : m_coverage.Add(from, to - from)) m_coverage.Reopen(chunk);
  }
  std::uint32_t bytes = 0;
  for (const auto& [from, to] : m_coverage.PartialRuns()) bytes += to - from;
  if (bytes > 0) {
    WriteLog("Download_BeginDownload : kept %u bytes of an earlier download in partly written chunks.", bytes);
  }
  return bytes;
}

void DownloaderCurl::SaveProgressRecord() {
  if (m_recordPath.empty()) return;
  const std::uint32_t now = platform::GetTickCount32();
  if (now - m_recordSavedAt < kRecordPeriodMs) return;
  m_recordSavedAt = now;
  ProgressRecord::Save(m_recordPath, m_totalSize.load(), m_config.fileHash, m_coverage.PartialRuns());
}

void DownloaderCurl::RemoveProgressRecord() {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (!m_recordPath.empty()) ProgressRecord::Remove(m_recordPath);
}

bool DownloaderCurl::TargetResumable() const {
  if (m_config.chunkHashes.empty()) return false;  // nothing is ever kept without chunk digests
  const auto chunks = static_cast<std::uint32_t>(m_chunkStates.size());
  for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
    if (m_chunkStates[chunk] == ChunkState::kGood) return true;
    if (m_chunkStates[chunk] == ChunkState::kUnchecked && m_coverage.Complete(chunk)) return true;
  }
  // Bytes of partly written chunks (kept through the progress record) count
  // once they are worth a chunk: less is not worth a reserved package.
  std::uint64_t partial = 0;
  for (const auto& [from, to] : m_coverage.PartialRuns()) partial += to - from;
  return partial >= kChunkSize;
}

void DownloaderCurl::DiscardUnresumableTarget() {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  const std::string target = std::exchange(m_reservedTarget, std::string());
  if (target.empty() || m_state.load() == kDownloadFinished || TargetResumable()) return;
  // An open descriptor keeps writing into the removed file; its space goes with the close.
  const platform::UserFileScope scope(target);
  if (!scope.Ok() || ::unlink(target.c_str()) != 0) return;
  RemoveProgressRecord();
  WriteLog("Download_DiscardTarget : removed %s, no part of it can be resumed.", target.c_str());
}

bool DownloaderCurl::ReadEarlierDownload(int file, EarlierDownload& earlier) {
  const std::uint32_t chunks = ChunkCount();
  earlier.kept.assign(chunks, 0);
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> stopped{false};
  auto check = [&] {
    std::vector<std::uint8_t> buffer(kChunkSize);
    for (std::uint32_t chunk = next++; chunk < chunks; chunk = next++) {
      if (m_stopped.load() || m_closing.load()) {
        stopped.store(true);
        return;
      }
      if (!HasDigest(chunk)) continue;  // never trusted without its digest
      std::uint32_t length = 0;
      earlier.kept[chunk] = ReadChunk(file, chunk, buffer, length) &&
                            Md5::OfBuffer(buffer.data(), length) == m_config.chunkHashes[chunk];
    }
  };
  std::thread helper(check);
  check();
  helper.join();
  if (stopped.load()) return false;
  for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
    if (!earlier.kept[chunk]) continue;
    ++earlier.keptCount;
    earlier.keptBytes += ChunkLength(chunk);
  }
  return true;
}

std::string DownloaderCurl::ReadWholeDigest(int file) {
  Md5 whole;
  std::vector<std::uint8_t> buffer;
  for (std::uint32_t chunk = 0; chunk < ChunkCount(); ++chunk) {
    std::uint32_t length = 0;
    if (!ReadChunk(file, chunk, buffer, length)) return {};
    whole.Update(buffer.data(), length);
  }
  return whole.Hex();
}

std::vector<SegmentMap::Range> DownloaderCurl::MissingRanges() const {
  std::vector<SegmentMap::Range> ranges;
  for (const auto& [from, to] : m_coverage.MissingRuns()) ranges.emplace_back(from, to - 1);
  return ranges;
}

// ---- verification state ----

void DownloaderCurl::ResetVerification(std::uint32_t chunks) {
  m_chunkStates.assign(chunks, ChunkState::kUnchecked);
  m_generations.assign(chunks, 0);
  m_unchecked.clear();
  m_reading.clear();
  m_prefix = 0;
  m_prefixAt.assign(1, Md5Stream());
  ++m_prefixEpoch;
  m_completedAt.assign(chunks, 0);
  m_pairWaitMs = 0;
}

void DownloaderCurl::NoteStored(std::uint32_t offset, std::uint32_t length) {
  const auto chunks = static_cast<std::uint32_t>(m_chunkStates.size());
  if (length == 0 || chunks == 0) return;
  bool wake = false;
  const std::uint32_t first = offset / kChunkSize;
  const auto last = static_cast<std::uint32_t>((std::uint64_t{offset} + length - 1) / kChunkSize);
  for (std::uint32_t chunk = first; chunk <= last && chunk < chunks; ++chunk) {
    ++m_generations[chunk];
    RewindPrefix(chunk);
    if (m_coverage.Complete(chunk)) {
      // A complete chunk written again (overlapping transfers): checked again.
      m_badChunks.erase(chunk);
      ChunkCompleted(chunk);
      wake = true;
    } else {
      m_chunkStates[chunk] = ChunkState::kUnchecked;
    }
  }
  for (const std::uint32_t chunk : m_coverage.Add(offset, length)) {
    ChunkCompleted(chunk);
    wake = true;
  }
  if (wake) WakeVerifier();
}

void DownloaderCurl::ChunkCompleted(std::uint32_t chunk) {
  if (HasDigest(chunk)) {
    m_chunkStates[chunk] = ChunkState::kUnchecked;
    m_unchecked.insert(chunk);
    m_completedAt[chunk] = platform::GetTickCount32();
  } else {
    m_chunkStates[chunk] = ChunkState::kNoDigest;  // the whole-file digest alone judges it
  }
}

void DownloaderCurl::RewindPrefix(std::uint32_t chunk) {
  if (chunk >= m_prefix) return;
  m_prefix = chunk;
  m_prefixAt.resize(chunk + 1u);
  ++m_prefixEpoch;
}

void DownloaderCurl::ReopenChunk(std::uint32_t chunk) {
  if (chunk >= m_chunkStates.size()) return;
  ++m_generations[chunk];
  m_coverage.Reopen(chunk);
  m_chunkStates[chunk] = ChunkState::kUnchecked;
  m_unchecked.erase(chunk);
  m_badChunks.erase(chunk);
  RewindPrefix(chunk);
}

// ---- the verification thread ----

void DownloaderCurl::StartVerifier() {
  {
    std::lock_guard<std::mutex> lock(m_verifyMutex);
    m_verifyQuit.store(false);
    m_verifyAsked = 0;
    m_verifyAnswered = 0;
    m_verifyWorking = 0;
  }
  for (int i = 0; i < kVerifyThreads; ++i) m_verifyThreads.emplace_back(&DownloaderCurl::RunVerifier, this);
}

void DownloaderCurl::StopVerifier() {
  {
    std::lock_guard<std::mutex> lock(m_verifyMutex);
    m_verifyQuit.store(true);
  }
  m_verifyWake.notify_all();
  for (std::thread& thread : m_verifyThreads) {
    if (thread.joinable()) thread.join();
  }
  m_verifyThreads.clear();
}

void DownloaderCurl::WakeVerifier() {
  {
    std::lock_guard<std::mutex> lock(m_verifyMutex);
    ++m_verifyAsked;
  }
  m_verifyWake.notify_all();
}

void DownloaderCurl::RunVerifier() {
  std::vector<std::uint8_t> buffer(kChunkSize);
  std::uint64_t seen = 0;
  std::uint32_t retryMs = 0;  // a chunk waiting for the whole-file digest may be checked alone then
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m_verifyMutex);
      const auto woken = [&] { return m_verifyQuit.load() || m_verifyAsked != seen; };
      if (retryMs > 0) {
        m_verifyWake.wait_for(lock, platform::ProgramClock().RealDuration(retryMs), woken);
      } else {
        m_verifyWake.wait(lock, woken);
      }
      if (m_verifyQuit.load()) return;
      seen = m_verifyAsked;
      ++m_verifyWorking;
    }
    while (!m_verifyQuit.load() && VerifyStep(buffer, retryMs)) {
    }
    {
      // Nothing was left after announcement `seen`: when this thread is the
      // last one working and nothing came since, the verification is idle.
      std::lock_guard<std::mutex> lock(m_verifyMutex);
      --m_verifyWorking;
      m_verifyAnswered = seen;
    }
    m_verifyWake.notify_all();
  }
}

void DownloaderCurl::WaitForVerifier() {
  std::unique_lock<std::mutex> lock(m_verifyMutex);
  while ((m_verifyWorking > 0 || m_verifyAnswered != m_verifyAsked) && !m_verifyQuit.load() && m_running.load() &&
         !m_stopped.load() && !m_closing.load()) {
    m_verifyWake.wait_for(lock, kVerifyPoll);
  }
}

bool DownloaderCurl::CheckAndAdd(int file, std::uint32_t chunk, std::vector<std::uint8_t>& buffer,
                                 Md5Stream& prefix, bool& matches) const {
  matches = false;
  std::uint32_t length = 0;
  if (!ReadChunk(file, chunk, buffer, length)) return false;
  Md5Stream own;
  Md5Stream::UpdateBoth(own, prefix, buffer.data(), length);
  // m_config does not change while the verification threads run.
  matches = HasDigest(chunk) && own.Hex() == m_config.chunkHashes[chunk];
  return true;
}

bool DownloaderCurl::VerifyStep(std::vector<std::uint8_t>& buffer, std::uint32_t& retryMs) {
  VerifyWork work;
  {
    std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
    if (!TakeVerifyWork(work, retryMs)) return false;
  }
  bool read = false;
  bool matches = false;
  if (work.check && work.advance) {
    read = CheckAndAdd(work.file, work.chunk, buffer, work.prefix, matches);
  } else {
    std::uint32_t length = 0;
    read = ReadChunk(work.file, work.chunk, buffer, length);
    matches = read && work.check && HasDigest(work.chunk) &&
              Md5::OfBuffer(buffer.data(), length) == m_config.chunkHashes[work.chunk];
    if (read && work.advance) work.prefix.Update(buffer.data(), length);
  }
  ::close(work.file);
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  ApplyVerifyWork(work, read, matches);
  return true;
}

bool DownloaderCurl::TakeVerifyWork(VerifyWork& work, std::uint32_t& retryMs) {
  retryMs = 0;
  if (!m_running.load() || m_stopped.load() || m_file.load() < 0) return false;
  const auto chunks = static_cast<std::uint32_t>(m_chunkStates.size());
  if (m_prefix < chunks && m_reading.count(m_prefix) == 0 && m_coverage.Complete(m_prefix) &&
      m_chunkStates[m_prefix] != ChunkState::kBad) {
    // The next chunk of the whole-file digest: checked on the same read when it is not yet.
    work.chunk = m_prefix;
    work.advance = true;
    work.check = m_chunkStates[m_prefix] == ChunkState::kUnchecked;
    work.prefix = m_prefixAt.back();
    work.prefixEpoch = m_prefixEpoch;
  } else {
    const std::int64_t lone = PickLoneCheck(retryMs);
    if (lone < 0) return false;
    work.chunk = static_cast<std::uint32_t>(lone);
    work.check = true;
  }
  work.generation = m_generations[work.chunk];
  work.file = DuplicateFile(m_file.load());  // stays valid when the target is closed meanwhile
  if (work.file < 0) return false;
  m_reading.insert(work.chunk);
  return true;
}

std::int64_t DownloaderCurl::PickLoneCheck(std::uint32_t& retryMs) const {
  // The first chunk the whole-file digest waits for: not complete, or bad.
  // The chunks before it are checked as the digest reaches them.
  const auto chunks = static_cast<std::uint32_t>(m_chunkStates.size());
  std::uint32_t blocked = m_prefix;
  while (blocked < chunks && m_coverage.Complete(blocked) && m_chunkStates[blocked] != ChunkState::kBad) ++blocked;
  // The farthest check first: the whole-file digest comes from the front,
  // and the two meet halfway through what is left.
  const std::uint32_t now = platform::GetTickCount32();
  std::uint32_t soonest = 0;
  for (auto it = m_unchecked.rbegin(); it != m_unchecked.rend(); ++it) {
    const std::uint32_t chunk = *it;
    if (m_reading.count(chunk) != 0 || (m_pairWaitMs > 0 && chunk < blocked)) continue;
    const std::uint32_t waited = now - m_completedAt[chunk];
    if (waited >= m_pairWaitMs) return chunk;
    const std::uint32_t left = m_pairWaitMs - waited;
    soonest = soonest == 0 ? left : std::min(soonest, left);
  }
  retryMs = soonest;
  return -1;
}

void DownloaderCurl::ApplyVerifyWork(VerifyWork& work, bool read, bool matches) {
  const std::uint32_t chunk = work.chunk;
  m_reading.erase(chunk);
  if (!m_running.load() || chunk >= m_chunkStates.size() || work.generation != m_generations[chunk]) return;
  // A chunk that cannot be read back counts as bad (it is fetched again),
  // so that it is not read over and over.
  if ((work.check && m_chunkStates[chunk] == ChunkState::kUnchecked) ||
      (!read && m_chunkStates[chunk] != ChunkState::kBad)) {
    m_unchecked.erase(chunk);
    m_chunkStates[chunk] = matches ? ChunkState::kGood : ChunkState::kBad;
    if (!matches) ChunkFoundBad(chunk);
  }
  const ChunkState state = m_chunkStates[chunk];
  if (read && work.advance && work.prefixEpoch == m_prefixEpoch && m_prefix == chunk &&
      (state == ChunkState::kGood || state == ChunkState::kNoDigest) && (matches || !work.check)) {
    m_prefixAt.push_back(std::move(work.prefix));
    ++m_prefix;
  }
}

// ---- bad chunks while the download runs ----

void DownloaderCurl::ConvictMirror(const std::string& url) {
  const int bad = m_segments.MarkSuspect(url);
  if (bad < kMaxBadChunksPerMirror || !m_segments.Drop(url)) return;
  WriteLog("Download_CheckChunk : mirror(%s) dropped after %d bad chunks.", url.c_str(), bad);
}

void DownloaderCurl::ChunkFoundBad(std::uint32_t chunk) {
  if (!m_earlyChunkCheck.load()) return;  // the final check finds it
  const std::set<std::string> writers = m_segments.ChunkWriters(chunk);
  if (writers.size() == 1) ConvictMirror(*writers.begin());
  // After repeated bad copies the final check decides.
  if (m_earlyRepairs[chunk] < kMaxEarlyRepairs) m_badChunks.insert(chunk);
  StartEarlyRepairs();
}

void DownloaderCurl::StartEarlyRepairs() {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (!m_running.load() || m_stopped.load()) return;
  // A bad chunk waits until a good source is known and has shown some speed;
  // every later write tries again.
  for (auto it = m_badChunks.begin(); it != m_badChunks.end();) {
    const std::uint32_t chunk = *it;
    const std::uint32_t start = chunk * kChunkSize;
    const std::uint32_t last = start + ChunkLength(chunk) - 1;
    // Only a source known to be good: while every candidate wrote into the
    // chunk and none is convicted, later chunks or the final check decide.
    std::string url;
    bool sure = false;
    if (PickRepairSource(start, last, url, &sure) == nullptr || !sure) {
      ++it;
      continue;
    }
    it = m_badChunks.erase(it);
    ++m_earlyRepairs[chunk];
    WriteLog("Download_CheckChunk : chunk(%u) differs from its digest, fetching it again.", chunk);
    m_repaired.store(true);
    RepairData(start, last);
  }
}

// ---- the final check ----

void DownloaderCurl::FinishVerification() {
  const std::uint32_t chunks = ChunkCount();
  const int file = m_file.load();
  if (file < 0 || m_chunkStates.size() != chunks) return;
  std::vector<std::uint8_t> buffer;
  // From the whole-file digest's end on, each chunk is checked on the pass that adds it.
  while (m_prefix < chunks) {
    const std::uint32_t chunk = m_prefix;
    ChunkState& state = m_chunkStates[chunk];
    if (state == ChunkState::kUnchecked && !HasDigest(chunk)) state = ChunkState::kNoDigest;
    if (state == ChunkState::kBad) break;
    Md5Stream next = m_prefixAt.back();
    if (state == ChunkState::kUnchecked) {
      // Incomplete chunks too (a download the dispatcher gave up): their bytes are what they are.
      bool matches = false;
      const bool read = CheckAndAdd(file, chunk, buffer, next, matches);
      m_unchecked.erase(chunk);
      state = matches ? ChunkState::kGood : ChunkState::kBad;
      if (!read || !matches) break;
    } else {
      std::uint32_t length = 0;
      if (!ReadChunk(file, chunk, buffer, length)) break;
      next.Update(buffer.data(), length);
    }
    m_prefixAt.push_back(std::move(next));
    ++m_prefix;
  }
  // Past a bad chunk: each check alone.
  for (std::uint32_t chunk = m_prefix; chunk < chunks; ++chunk) {
    if (m_chunkStates[chunk] != ChunkState::kUnchecked) continue;
    m_unchecked.erase(chunk);
    if (!HasDigest(chunk)) {
      m_chunkStates[chunk] = ChunkState::kNoDigest;
      continue;
    }
    std::uint32_t length = 0;
    const bool good = ReadChunk(file, chunk, buffer, length) &&
                      Md5::OfBuffer(buffer.data(), length) == m_config.chunkHashes[chunk];
    m_chunkStates[chunk] = good ? ChunkState::kGood : ChunkState::kBad;
  }
}

std::string DownloaderCurl::WholeFileDigest() {
  const std::uint32_t chunks = ChunkCount();
  if (m_prefix >= chunks) return m_prefixAt.back().Hex();
  // A chunk differs from its digest: the whole-file digest still has the last
  // word, over the file as it is.
  Md5Stream whole = m_prefixAt.back();
  std::vector<std::uint8_t> buffer;
  for (std::uint32_t chunk = m_prefix; chunk < chunks; ++chunk) {
    std::uint32_t length = 0;
    if (!ReadChunk(m_file.load(), chunk, buffer, length)) return {};
    whole.Update(buffer.data(), length);
  }
  return whole.Hex();
}

bool DownloaderCurl::CheckHash() {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  if (m_file.load() < 0) return false;
  const std::uint32_t total = m_totalSize.load();
  FinishVerification();
  const std::string whole = WholeFileDigest();
  if (!whole.empty() && m_config.fileHash == whole) return true;
  // A download that already stopped is only judged, never repaired.
  if (!m_running.load()) return false;
  m_badChunks.clear();  // this check finds and repairs every bad chunk itself

  // Chunks whose listed digest differs, as [start, end] ranges in chunk order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bad;
  const std::uint32_t listed = std::min<std::uint32_t>(static_cast<std::uint32_t>(m_config.chunkHashes.size()),
                                                       ChunkCount());
  for (std::uint32_t i = 0; i < listed; ++i) {
    if (m_chunkStates[i] != ChunkState::kBad) continue;
    const std::uint32_t offset = i * kChunkSize;
    bad.emplace_back(offset, offset + ChunkLength(i) - 1);
    // A chunk that only one mirror wrote convicts that mirror.
    const std::set<std::string> writers = m_segments.ChunkWriters(i);
    if (writers.size() == 1) ConvictMirror(*writers.begin());
  }

  if (bad.empty()) {
    // Every listed chunk matches, yet the whole does not: the bytes no chunk
    // digest covers are wrong. Fetch those once more from another source.
    const std::uint32_t first = static_cast<std::uint32_t>(m_config.chunkHashes.size());
    if (m_undigestedRefetched || first >= ChunkCount()) {
      WriteLog("Download_CheckHash : file digest differs, every chunk digest matches.");
      EndFailed(DownloadResult::CheckHashError);
      return false;
    }
    m_undigestedRefetched = true;
    for (std::uint32_t c = first; c < ChunkCount(); ++c) {
      const std::uint64_t start = static_cast<std::uint64_t>(c) * kChunkSize;
      const std::uint64_t end = std::min<std::uint64_t>(start + kChunkSize, total) - 1;
      bad.emplace_back(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
    }
  } else if (m_failedChecks >= kMaxRepairRounds) {
    WriteLog("Download_CheckHash : chunks still differ after %d repair rounds.", m_failedChecks);
    EndFailed(DownloadResult::RepairFailError);
    return false;
  } else {
    ++m_failedChecks;
  }

  bool noSource = false;
  for (const auto& [start, end] : bad) {
    if (Failed(RepairData(start, end))) noSource = true;
    m_repaired.store(true);
  }
  if (noSource) EndFailed(DownloadResult::RepairFailError);
  return false;
}

// ---- repairs ----

DownloadItem* DownloaderCurl::PickRepairSource(std::uint32_t start, std::uint32_t end, std::string& url, bool* sure) {
  DownloadItem* model = m_segments.Covering(start, end);
  const std::string modelUrl = model != nullptr ? model->url : std::string();
  if (model == nullptr) model = m_segments.Find(0);

  // Prefer a mirror that neither wrote into this chunk nor delivered a bad
  // chunk before; then one that is no known bad source (a sure choice when a
  // known bad source wrote into the chunk); then the CDN; last any mirror but
  // the covering segment's.
  std::set<std::string> suspects = m_segments.Suspects();
  const std::set<std::string> writers = m_segments.ChunkWriters(start / kChunkSize);
  bool culpritKnown = false;
  for (const std::string& writer : writers) culpritKnown = culpritKnown || suspects.count(writer) != 0;
  if (!modelUrl.empty()) suspects.insert(modelUrl);
  std::set<std::string> excluded = writers;
  excluded.insert(suspects.begin(), suspects.end());
  bool confident = true;
  bool found = GetBestURL(excluded, url);
  if (!found) {
    found = GetBestURL(suspects, url);
    confident = culpritKnown;
  }
  if (!found && suspects.count(m_cdnUrl) == 0) {
    found = TakeCdn("", url);
    confident = true;
  }
  if (!found) {
    found = GetBestURL(modelUrl, url) || TakeCdn(modelUrl, url);
    confident = false;
  }
  if (sure != nullptr) *sure = found && confident;
  return found ? model : nullptr;
}

HRESULT DownloaderCurl::RepairData(std::uint32_t start, std::uint32_t end) {
  std::lock_guard<std::recursive_mutex> lock(m_fileMutex);
  std::string url;
  DownloadItem* model = PickRepairSource(start, end, url);
  if (model == nullptr) {
    WriteLog("Download_RepairData : GetBestURL error, start(%d), end(%d).", static_cast<int>(start),
             static_cast<int>(end));
    SetRepairLink("");
    return E_INVALIDARG;
  }
  SetRepairLink(url);
  // The repaired chunks are complete again, and checked again, once the repair has stored them.
  for (std::uint32_t chunk = start / kChunkSize; chunk <= end / kChunkSize; ++chunk) ReopenChunk(chunk);
  DownloadItem* item = AddSegment(*model, url, start, end, true);
  NoteReplacement(url);
  WriteLog("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).", static_cast<int>(start),
           static_cast<int>(end), item->id);
  return BeginDownloadItem(item);
}

}  // namespace orvane
