#pragma once
// The segment map of one download: every segment record, keyed by id, at a
// fixed address for the life of the map, plus the threads that run them and
// what each mirror has delivered. One mutex guards the map itself; the
// records' changing fields are atomics. This is the one place that picks the
// best source for a new segment. Callable from any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "download/DownloadItem.h"

namespace orvane {

// Where this engine goes beyond the plain segmented scheme (every one of these
// is on in the installer; tests change only how long things take):
// - End game: when a mirror's segment completes and that mirror has nothing
//   left, it takes over the rest of a silent segment at once instead of
//   waiting out the stall limit, also after 90 % of the package has arrived.
//   A segment is silent only against what its own mirror has shown: longer
//   than twice the slowest first byte it has sent (a mirror that has not yet
//   sent a first byte is never silent; the stall limit and libcurl's low
//   speed limit judge it), or twice its longest gap between two blocks, and
//   never under `silenceMs`. A slow link is thus not mistaken for a dead one.
// - Splits go to the mirror whose segment completed (sweep on completion).
// - Each 1 MiB chunk is checked as soon as all its bytes are stored, and a bad
//   one is fetched again at once from a mirror known to be good.
// - A write the target file refuses (full disk, I/O error, size limit) ends
//   the download as failed with DownloadExeError.
// - StopDownload ends every stage (descriptor fetch, probing, planning,
//   transfers, repairs, final check); nothing starts after it.
// - Every transfer speaks only http and https, redirects included; the
//   target and the fetched descriptor are never written through a link.
// - A mirror's host is also found after "https://" when "http://" finds none;
//   its load check asks "/flag.php" with the mirror's own scheme, certificates
//   are verified, and a mirror whose certificate is refused is dropped with a
//   log line (download/DownloaderCurlProbe.cpp).
// - The target file is the image: no copy of the package is held in memory,
//   so memory stays bounded at any package size. The file is reserved at full
//   size before the first transfer (that reservation is the allocation that
//   can fail with DownloadMallocError, as can a target that cannot be
//   created), and the checks read it back one chunk at a time.
// - Checks overlap the download: a verification thread checks each chunk as
//   it completes and advances the whole-file digest over the complete chunks
//   in package order (only over chunks that match their digest, or have
//   none; a chunk written again rewinds it to that chunk), so the final check
//   has little left to read. When the whole-file digest has to judge past a
//   bad chunk, the final check reads the rest back.
// - A chunk the whole-file digest reaches unchecked is checked on the same
//   pass: the two MD5 digests run interleaved (download/Md5Stream.h), at
//   little more than the cost of one. While a large package comes front to
//   back, a complete chunk behind a missing one therefore waits up to 250 ms
//   for the whole-file digest before it is checked alone; smaller downloads
//   check each chunk at once. What is found, logged and repaired is the same.
// - Packages with at least 64 MiB to fetch are cut into pieces that end on
//   chunk boundaries (up to 8 MiB), more than there are transfers, taken front to back:
//   a transfer that completes takes the next piece on its mirror. The
//   complete bytes then grow from the front, where the whole-file digest can
//   follow them. Smaller downloads keep the plain plan, one share per transfer.
// - A target left by an interrupted run is resumed, not emptied: when it has
//   the package's size but not its digest, every chunk is read back and those
//   matching their digests are kept; only the others are fetched. A chunk is
//   never kept without its digest: a descriptor listing none, or a file of
//   another size, starts again from an empty file. The progress starts at the
//   share kept. (So the target is read back, and a file with the wrong digest
//   is not overwritten whole.)
// - Of a chunk the interrupted run had only partly written, the bytes its
//   progress record lists ("<target>.runs", saved every 250 ms while bytes
//   arrive, removed when the download ends well) are kept and only the rest
//   is fetched; the chunk's digest then judges it whole, and a chunk that
//   fails is fetched again like any bad chunk. Without the record a download
//   killed halfway keeps almost nothing when its transfers each hold part of
//   a chunk.
// - Bounded work whatever the mirrors do: a transfer follows at most five
//   redirects; a mirror that redirects in a loop is dropped at once, and one
//   whose transfers failed six times is dropped too (no source choice takes
//   it again), so mirrors that keep failing cannot keep a download going.
// - A download that fails or is stopped removes the target it reserved when
//   a later run could keep nothing worth a chunk of it, and keeps it otherwise.
//
// Timing of the dispatcher. The defaults are the production values; tests
// shorten them so that stalls are handed over without waiting seconds.
struct DispatchTiming {
  std::uint32_t periodMs = 2000;       // between two sweeps of the dispatcher
  std::uint32_t stallLimitMs = 6000;   // silence after which a segment is handed over
  std::uint32_t restartDelayMs = 20;   // wait before a restarted or handed-over segment starts
  std::uint32_t lowSpeedTimeSec = 5;   // a transfer below 1 byte/s for this long fails
  // Least quiet time after which a running segment can count as silent (its
  // mirror then gets no new work, and a mirror gone idle takes over its rest);
  // the mirror's own first-byte time and gaps raise it (see above).
  std::uint32_t silenceMs = 1000;
  // A segment that completes wakes the dispatcher at once, so that the idle
  // mirror gets work without waiting for the next sweep.
  bool sweepOnCompletion = true;
};
DispatchTiming GetDispatchTiming();
void SetDispatchTiming(const DispatchTiming& timing);

// The moment and the least quiet time (0: nothing is ever silent) by which
// the segment map judges silence; each mirror's own timing raises the limit.
struct Silence {
  std::uint32_t now = 0;
  std::uint32_t limitMs = 0;
};

class SegmentMap {
 public:
  SegmentMap() = default;
  SegmentMap(const SegmentMap&) = delete;
  SegmentMap& operator=(const SegmentMap&) = delete;

  // Gives the record the next id (the number of records so far), inserts it
  // and returns its fixed address.
  DownloadItem* Insert(std::unique_ptr<DownloadItem> item);
  // Drops every record. Only while no segment thread runs.
  void Clear();

  std::size_t Size() const;
  DownloadItem* Find(int id) const;
  // Every record in id order (addresses stay valid while the map lives).
  std::vector<DownloadItem*> Items() const;
  // A copy of every record, for status snapshots.
  std::map<int, DownloadItem> Snapshot() const;

  // Id of the first record (in id order) that still holds a transfer or is
  // about to start one, or of a failed record whose range is incomplete and
  // waits for a restart; -1 when none. Records in state 1 (done, stopped or
  // handed over) are never waited for.
  int FirstBusy() const;
  // Records in state 0 that are not repairs: the planned work in progress.
  int CountRunningWork() const;
  // Bytes the records in state 0 on `url` still have to fetch.
  std::uint64_t RemainingOn(const std::string& url) const;
  // The running record with the largest end - position (lowest id on ties,
  // never one where that is 0), or nullptr.
  DownloadItem* LargestRunning() const;
  // The first record whose range [rangeStart, end] covers [start, last].
  DownloadItem* Covering(std::uint32_t start, std::uint32_t last) const;
  // Sets every record's state.
  void SetAllStates(int state);

  // The url of the fastest record in state 0, 1 or 3 whose url is none of
  // `excluded`; only a positive speed counts, lowest id wins ties. Mirrors in
  // bad standing, and mirrors with a silent running record (whose last speed
  // is stale), are passed over while any other qualifies, and never taken
  // unless `allowPenalized`. Dropped mirrors are never taken.
  std::optional<std::string> BestUrl(const std::set<std::string>& excluded, bool allowPenalized = true,
                                     Silence silence = {}) const;
  // The running record silent longest, on any url but `spared`; nullptr when none is silent.
  DownloadItem* LongestSilent(Silence silence, const std::string& spared) const;
  // Notes a block arriving for `item` at tick `now` (write function, before the
  // record's last data time moves): `position` == rangeStart marks its first.
  void NoteArrival(const DownloadItem& item, std::uint32_t position, std::uint32_t now);
  // Whether `item` is silent by `silence` and its mirror's timing.
  bool IsSilent(const DownloadItem& item, Silence silence) const;
  // Puts a mirror in bad standing: it stalled, failed a transfer or sent bad data.
  void Penalize(const std::string& url);
  bool IsPenalized(const std::string& url) const;
  // Counts a failed transfer of a mirror; returns its failures so far.
  int NoteFailure(const std::string& url);
  // Gives a mirror up for the rest of the download: BestUrl never returns it
  // again. True when it was not dropped before.
  bool Drop(const std::string& url);
  bool IsDropped(const std::string& url) const;

  // Keeps the thread of record `id` until TakeThreads.
  void AttachThread(int id, std::thread thread);
  // Hands over every thread attached so far, for joining.
  std::vector<std::thread> TakeThreads();

  // Mirror bookkeeping for the chunk check: which mirrors stored bytes into
  // which chunk, and which mirrors delivered a chunk that failed its digest.
  void ResetChunks(std::size_t chunkCount);
  void NoteWrite(const std::string& url, std::uint32_t offset, std::uint32_t length);
  std::set<std::string> ChunkWriters(std::size_t chunk) const;
  // Convicts `url` of a bad chunk; returns how many it has delivered so far.
  int MarkSuspect(const std::string& url);
  std::set<std::string> Suspects() const;

  static constexpr std::uint32_t kChunkSize = 1048576;
  // A segment is silent after this many times what its mirror has shown.
  static constexpr std::uint32_t kSilenceFactor = 2;

  // Where a running segment at `position` ending at `end` is split: position +
  // half of end - position, when that length is at least `minLength`.
  static std::optional<std::uint32_t> SplitPoint(std::uint32_t position, std::uint32_t end,
                                                 std::uint32_t minLength);

  // Bytes [first, last] of the package, both inclusive.
  using Range = std::pair<std::uint32_t, std::uint32_t>;
  // When this much is missing, the package is fetched front to back in pieces.
  static constexpr std::uint32_t kFrontToBackBytes = 64 * kChunkSize;
  static constexpr std::uint32_t kMaxPieceBytes = 8 * kChunkSize;
  // The plan rule: the pieces in which `planned` transfers fetch the missing
  // ranges `runs` (ascending, disjoint), in package order. Transfers start on
  // the first `planned` pieces; each later piece waits for a transfer to end.
  // - Less than kFrontToBackBytes missing: the missing bytes are cut into
  //   `planned` even shares in order, the last taking the remainder; a share
  //   that spans two runs is one piece per run. For a single run this is the
  //   plain segmented plan: exactly `planned` pieces.
  // - Otherwise: pieces that end on chunk boundaries, about a quarter of an
  //   even share and at most kMaxPieceBytes, none spanning two runs (a run
  //   that starts inside a chunk has a shorter first piece).
  static std::vector<Range> PlanPieces(const std::vector<Range>& runs, std::uint32_t planned);

 private:
  // What a mirror has shown: its slowest first byte and its longest gap.
  struct MirrorTiming {
    bool answered = false;
    std::uint32_t firstByteMs = 0;
    std::uint32_t longestGapMs = 0;
  };
  int MirrorIndexLocked(const std::string& url);
  bool IsSilentLocked(const DownloadItem& item, Silence silence) const;

  mutable std::mutex mutex_;
  std::map<int, std::unique_ptr<DownloadItem>> items_;
  std::vector<std::pair<int, std::thread>> threads_;
  std::vector<std::string> mirrors_;          // index -> url, for the chunk masks
  std::vector<std::uint32_t> chunkWriters_;   // per chunk, a bit per mirror index
  std::set<std::string> suspects_;
  std::set<std::string> penalized_;
  std::set<std::string> dropped_;
  std::map<std::string, int> failures_;
  std::map<std::string, int> badChunks_;
  std::map<std::string, MirrorTiming> timing_;
};

}  // namespace orvane
