/*
 * Holds one download's segment records under a single mutex, together with what the engine learns
 * about each mirror: the bad standings, drops, failure counts, chunk writer masks and silence
 * timing. The dispatch timing lives in a separate process-wide value behind its own mutex. Records
 * are only added by `Insert` and only removed all together by `Clear`, so the addresses handed out
 * stay valid until then. The locked queries read the records' atomics with `load`.
 * `IsSilentLocked` and `MirrorIndexLocked` expect `mutex_` already held, and `SplitPoint` and
 * `PlanPieces` are pure arithmetic with no shared state.
 */
#include "download/SegmentMap.h"

#include <algorithm>
#include <cstdint>

namespace orvane {
namespace {

std::mutex g_timingMutex;
DispatchTiming g_timing;

}  // namespace

// Returns a copy made under the lock, so a reader never sees half of a concurrent
// `SetDispatchTiming`.
DispatchTiming GetDispatchTiming() {
  std::lock_guard<std::mutex> lock(g_timingMutex);
  return g_timing;
}

void SetDispatchTiming(const DispatchTiming& timing) {
  std::lock_guard<std::mutex> lock(g_timingMutex);
  g_timing = timing;
}

DownloadItem* SegmentMap::Insert(std::unique_ptr<DownloadItem> item) {
  std::lock_guard<std::mutex> lock(mutex_);
  // No member removes a single record, so the current size is always an unused id, and ids run
  // 0..n-1. `item` must not be null.
  item->id = static_cast<int>(items_.size());
  DownloadItem* raw = item.get();
  items_[raw->id] = std::move(item);
  return raw;
}

void SegmentMap::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.clear();
}

std::size_t SegmentMap::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

DownloadItem* SegmentMap::Find(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

std::vector<DownloadItem*> SegmentMap::Items() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DownloadItem*> out;
  out.reserve(items_.size());
  for (const auto& [id, item] : items_) out.push_back(item.get());
  return out;
}

std::map<int, DownloadItem> SegmentMap::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<int, DownloadItem> out;
  for (const auto& [id, item] : items_) out.emplace(id, *item);
  return out;
}

int SegmentMap::FirstBusy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, item] : items_) {
    const int state = item->state.load();
    // A segment handed over is aborting: another segment holds its rest, so
    // its transfer (silent, perhaps, until its next progress call) is not
    // waited for.
    if (state == kItemDone) continue;
    // A record holding a transfer is waited for whatever its state.
    if (item->transfer.load() != nullptr) return id;
    if (state == kItemRunning) return id;  // made, its transfer about to start
    // A failed record with bytes left waits for a restart, so it still counts as busy.
    if (state == kItemFailed && item->Remaining() > 0) return id;
  }
  return -1;
}

int SegmentMap::CountRunningWork() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const auto& [id, item] : items_) {
    // Repair records are left out because they are not part of the planned work.
    if (item->state.load() == kItemRunning && !item->repair) ++count;
  }
  return count;
}

std::uint64_t SegmentMap::RemainingOn(const std::string& url) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint64_t left = 0;
  for (const auto& [id, item] : items_) {
    if (item->state.load() == kItemRunning && item->url == url) left += item->Remaining();
  }
  return left;
}

DownloadItem* SegmentMap::LargestRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  DownloadItem* best = nullptr;
  std::uint32_t bestLeft = 0;
  for (const auto& [id, item] : items_) {
    if (item->state.load() != kItemRunning) continue;
    const std::uint32_t position = item->position.load();
    const std::uint32_t last = item->end.load();
    // Guards against a position that has passed `end`; otherwise the unsigned subtraction would
    // wrap into a huge value.
    const std::uint32_t left = last > position ? last - position : 0u;
    // The strict comparison against a start of 0 skips records with nothing left and keeps the
    // lowest id on ties.
    if (left > bestLeft) {
      best = item.get();
      bestLeft = left;
    }
  }
  return best;
}

DownloadItem* SegmentMap::Covering(std::uint32_t start, std::uint32_t last) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, item] : items_) {
    // `end` is inclusive; the first match in id order wins.
    if (item->rangeStart <= start && item->end.load() >= last) return item.get();
  }
  return nullptr;
}

std::optional<std::uint32_t> SegmentMap::SplitPoint(std::uint32_t position, std::uint32_t end,
                                                    std::uint32_t minLength) {
  // For example, position 100 and end 300 with `minLength` 50 leave 200 bytes, so the split falls
  // at 200.
  if (end <= position) return std::nullopt;
  const std::uint32_t left = end - position;
  if (left < minLength) return std::nullopt;
  return position + left / 2;
}

std::vector<SegmentMap::Range> SegmentMap::PlanPieces(const std::vector<Range>& runs, std::uint32_t planned) {
  std::vector<Range> pieces;
  std::uint64_t missing = 0;
  // Ranges are inclusive, hence the + 1. The sum is 64-bit, so a single run covering all 2^32
  // bytes does not wrap.
  for (const auto& [first, last] : runs) missing += std::uint64_t{last} - first + 1;
  if (missing == 0) return pieces;
  // A `planned` of 0 still gets one share, and shares never outnumber the missing bytes, so no
  // share is empty.
  const std::uint64_t shares = std::clamp<std::uint64_t>(planned, 1, missing);
  if (missing >= kFrontToBackBytes) {
    // Front to back, so that the bytes before the earliest running piece are
    // complete: the whole-file digest follows them during the download.
    const std::uint64_t piece =
        std::clamp<std::uint64_t>(missing / (shares * 4) / kChunkSize * kChunkSize, kChunkSize, kMaxPieceBytes);
    // Pieces end on chunk boundaries, also in a run that starts inside a
    // chunk (a resumed download kept its first bytes): only its first piece is shorter.
    for (const auto& [first, last] : runs) {
      // `next` is the chunk start of `start` plus one piece, so only a run's first piece can be
      // short. With 200 MiB missing and 8 planned transfers, `piece` is 6 MiB; a run starting at
      // 1.5 MiB then yields [1.5 MiB, 7 MiB - 1], then [7 MiB, 13 MiB - 1], and so on. The 64-bit
      // counters let `next` pass 2^32.
      for (std::uint64_t start = first, next = 0; start <= last; start = next) {
        next = start / kChunkSize * kChunkSize + piece;
        pieces.emplace_back(static_cast<std::uint32_t>(start),
                            static_cast<std::uint32_t>(std::min<std::uint64_t>(next - 1, last)));
      }
    }
    return pieces;
  }
  // For example, runs [0,99] and [200,249] with 2 planned transfers give a share of 75 and the
  // pieces [0,74], [75,99] and [200,249]: the second share spans two runs and so becomes two
  // pieces.
  const std::uint64_t share = missing / shares;
  std::size_t run = 0;
  std::uint64_t position = runs.empty() ? 0 : runs[0].first;
  for (std::uint64_t i = 0; i < shares; ++i) {
    std::uint64_t length = i + 1 == shares ? missing - share * i : share;
    while (length > 0 && run < runs.size()) {
      const std::uint64_t inRun = std::uint64_t{runs[run].second} - position + 1;
      const std::uint64_t taken = std::min(length, inRun);
      pieces.emplace_back(static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(position + taken - 1));
      length -= taken;
      position += taken;
      // `position` moves to the next run only once the current run is used up.
      if (taken == inRun && ++run < runs.size()) position = runs[run].first;
    }
  }
  return pieces;
}

void SegmentMap::SetAllStates(int state) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, item] : items_) item->state = state;
}

void SegmentMap::NoteArrival(const DownloadItem& item, std::uint32_t position, std::uint32_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  MirrorTiming& timing = timing_[item.url];
  // `firstByteMs` keeps the slowest first byte this mirror has shown.
  if (position == item.rangeStart) {
    timing.answered = true;
    timing.firstByteMs = std::max(timing.firstByteMs, now - item.startTime);
  } else {
    // Measured against the previous block, because the caller moves `lastDataTime` only after this
    // call.
    timing.longestGapMs = std::max(timing.longestGapMs, now - item.lastDataTime.load());
  }
}

bool SegmentMap::IsSilent(const DownloadItem& item, Silence silence) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return IsSilentLocked(item, silence);
}

bool SegmentMap::IsSilentLocked(const DownloadItem& item, Silence silence) const {
  if (silence.limitMs == 0 || item.state.load() != kItemRunning) return false;
  const auto found = timing_.find(item.url);
  // A mirror with no entry counts as never having answered, with zero times.
  const MirrorTiming shown = found == timing_.end() ? MirrorTiming{} : found->second;
  const bool waitsForFirstByte = item.position.load() == item.rangeStart;
  // A mirror that has never sent a first byte has shown nothing to judge by.
  if (waitsForFirstByte && !shown.answered) return false;
  const std::uint32_t expected = waitsForFirstByte ? shown.firstByteMs : shown.longestGapMs;
  // With `limitMs` 1000 and a longest gap of 800 ms, the limit is max(1000, 1600) = 1600 ms. The
  // product is 64-bit, so it cannot overflow.
  const std::uint64_t limit = std::max<std::uint64_t>(silence.limitMs, std::uint64_t{kSilenceFactor} * expected);
  return silence.now - item.lastDataTime.load() >= limit;
}

std::optional<std::string> SegmentMap::BestUrl(const std::set<std::string>& excluded, bool allowPenalized,
                                               Silence silence) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Built first over all records, so one silent record marks its mirror for every record in the
  // first pass.
  std::set<std::string> silent;
  for (const auto& [id, item] : items_) {
    if (IsSilentLocked(*item, silence)) silent.insert(item->url);
  }
  for (const bool passOverPenalized : {true, false}) {
    // The second pass admits penalized and silent mirrors; excluded and dropped ones are skipped
    // in both passes.
    if (!passOverPenalized && !allowPenalized) break;
    const DownloadItem* best = nullptr;
    std::uint32_t bestSpeed = 0;
    for (const auto& [id, item] : items_) {
      const int state = item->state.load();
      if (state != kItemRunning && state != kItemDone && state != kItemCompleted) continue;
      if (excluded.count(item->url) != 0 || dropped_.count(item->url) != 0) continue;
      if (passOverPenalized && (penalized_.count(item->url) != 0 || silent.count(item->url) != 0)) continue;
      const std::uint32_t speed = item->speed.load();
      // A speed of 0 is never chosen, and the first record in id order wins ties.
      if (speed > bestSpeed) {
        best = item.get();
        bestSpeed = speed;
      }
    }
    if (best != nullptr) return best->url;
  }
  return std::nullopt;
}

DownloadItem* SegmentMap::LongestSilent(Silence silence, const std::string& spared) const {
  std::lock_guard<std::mutex> lock(mutex_);
  DownloadItem* longest = nullptr;
  std::uint32_t longestMs = 0;
  for (const auto& [id, item] : items_) {
    // A record with nothing remaining has no rest to take over.
    if (!IsSilentLocked(*item, silence) || item->url == spared || item->Remaining() == 0) continue;
    const std::uint32_t quietMs = silence.now - item->lastDataTime.load();
    if (longest == nullptr || quietMs > longestMs) {
      longest = item.get();
      longestMs = quietMs;
    }
  }
  return longest;
}

void SegmentMap::Penalize(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  penalized_.insert(url);
}

bool SegmentMap::IsPenalized(const std::string& url) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return penalized_.count(url) != 0;
}

int SegmentMap::NoteFailure(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A url's first failure returns 1.
  return ++failures_[url];
}

bool SegmentMap::Drop(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A dropped mirror is penalized too, so `IsPenalized` also holds for it.
  penalized_.insert(url);
  return dropped_.insert(url).second;
}

bool SegmentMap::IsDropped(const std::string& url) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_.count(url) != 0;
}

void SegmentMap::AttachThread(int id, std::thread thread) {
  std::lock_guard<std::mutex> lock(mutex_);
  threads_.emplace_back(id, std::move(thread));
}

std::vector<std::thread> SegmentMap::TakeThreads() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::thread> out;
  out.reserve(threads_.size());
  // The ids are discarded. The list is emptied, so a later call returns only threads attached
  // after this one.
  for (auto& [id, thread] : threads_) out.push_back(std::move(thread));
  threads_.clear();
  return out;
}

// Resets all per-mirror history and gives every chunk an empty writer mask; the records and their
// threads are left untouched.
void SegmentMap::ResetChunks(std::size_t chunkCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  chunkWriters_.assign(chunkCount, 0);
  mirrors_.clear();
  suspects_.clear();
  penalized_.clear();
  dropped_.clear();
  failures_.clear();
  badChunks_.clear();
  timing_.clear();
}

int SegmentMap::MirrorIndexLocked(const std::string& url) {
  for (std::size_t i = 0; i < mirrors_.size(); ++i) {
    if (mirrors_[i] == url) return static_cast<int>(i);
  }
  // Masks are 32-bit, so at most 32 mirrors get an index. A later mirror gets -1, and its writes
  // are not recorded in any chunk's mask.
  if (mirrors_.size() >= 32) return -1;
  mirrors_.push_back(url);
  return static_cast<int>(mirrors_.size() - 1);
}

void SegmentMap::NoteWrite(const std::string& url, std::uint32_t offset, std::uint32_t length) {
  if (length == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const int index = MirrorIndexLocked(url);
  if (index < 0) return;
  const std::size_t first = offset / kChunkSize;
  // Computed in 64 bits, so offset + length cannot wrap. Offset 1048000 with length 1000 ends at
  // byte 1048999, which marks chunks 0 and 1.
  const std::size_t last = (static_cast<std::uint64_t>(offset) + length - 1) / kChunkSize;
  // Chunks beyond the count given to `ResetChunks` are ignored.
  for (std::size_t c = first; c <= last && c < chunkWriters_.size(); ++c) {
    chunkWriters_[c] |= 1u << index;
  }
}

std::set<std::string> SegmentMap::ChunkWriters(std::size_t chunk) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<std::string> out;
  if (chunk >= chunkWriters_.size()) return out;
  for (std::size_t i = 0; i < mirrors_.size(); ++i) {
    if (chunkWriters_[chunk] & (1u << i)) out.insert(mirrors_[i]);
  }
  return out;
}

int SegmentMap::MarkSuspect(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  suspects_.insert(url);
  penalized_.insert(url);
  // A url's first bad chunk returns 1. Convicting a mirror also penalizes it.
  return ++badChunks_[url];
}

std::set<std::string> SegmentMap::Suspects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspects_;
}

}  // namespace orvane
