/*
 * Tracks which byte ranges of each fixed-size chunk have been written, and reports a chunk once
 * its ranges cover it end to end. Reset lays out the chunks; until it runs, Add finds no chunks
 * and reports nothing. Add clips each write to the chunks it spans and passes each piece to Merge,
 * which keeps a chunk's runs coalesced. PartialRuns and MissingRuns read those runs back.
 */
#include "download/ChunkCoverage.h"

#include <algorithm>

namespace orvane {

void ChunkCoverage::Reset(std::uint32_t total, std::uint32_t chunkSize) {
  // A chunk size of zero becomes 1, so Add's division and Reset's loop step stay nonzero.
  chunkSize_ = chunkSize == 0 ? 1 : chunkSize;
  chunks_.clear();
  // A 64-bit counter keeps start + chunkSize_ from wrapping near 2^32. For example, a total of
  // 2500000 with 1048576-byte chunks ends with the short chunk [2097152,2500000).
  for (std::uint64_t start = 0; start < total; start += chunkSize_) {
    Chunk chunk;
    chunk.start = static_cast<std::uint32_t>(start);
    chunk.end = static_cast<std::uint32_t>(std::min<std::uint64_t>(start + chunkSize_, total));
    chunks_.push_back(std::move(chunk));
  }
}

std::vector<std::uint32_t> ChunkCoverage::Add(std::uint32_t offset, std::uint32_t length) {
  std::vector<std::uint32_t> completed;
  if (length == 0 || chunks_.empty()) return completed;
  const std::uint64_t last = static_cast<std::uint64_t>(offset) + length;  // one past
  const std::uint32_t first = offset / chunkSize_;
  // A write at offset 1048000 with length 1000 splits into [1048000,1048576) for chunk 0 and
  // [1048576,1049000) for chunk 1.
  for (std::uint64_t index = first; index < chunks_.size() && index * chunkSize_ < last; ++index) {
    Chunk& chunk = chunks_[index];
    // Complete chunks ignore rewrites, so each chunk is reported at most once until it is
    // reopened.
    if (chunk.complete) continue;
    const std::uint32_t from = std::max(offset, chunk.start);
    const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(last, chunk.end));
    if (from < to && Merge(chunk, from, to)) {
      chunk.complete = true;
      chunk.stored.clear();
      completed.push_back(static_cast<std::uint32_t>(index));
    }
  }
  return completed;
}

bool ChunkCoverage::Merge(Chunk& chunk, std::uint32_t from, std::uint32_t to) {
  auto& runs = chunk.stored;
  // The first run that ends at or after `from` may touch or overlap the new one.
  auto it = runs.upper_bound(from);
  if (it != runs.begin()) {
    auto before = std::prev(it);
    if (before->second >= from) it = before;
  }
  // Overlapping or touching runs are absorbed: with runs [0,10) and [20,30), adding [10,20) leaves
  // the single run [0,30).
  while (it != runs.end() && it->first <= to) {
    from = std::min(from, it->first);
    to = std::max(to, it->second);
    it = runs.erase(it);
  }
  runs.emplace(from, to);
  return from <= chunk.start && to >= chunk.end;
}

void ChunkCoverage::Reopen(std::uint32_t chunk) {
  if (chunk >= chunks_.size()) return;
  chunks_[chunk].complete = false;
  chunks_[chunk].stored.clear();
}

void ChunkCoverage::MarkComplete(std::uint32_t chunk) {
  if (chunk >= chunks_.size()) return;
  chunks_[chunk].complete = true;
  chunks_[chunk].stored.clear();
}

bool ChunkCoverage::Complete(std::uint32_t chunk) const {
  return chunk < chunks_.size() && chunks_[chunk].complete;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ChunkCoverage::PartialRuns() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (const Chunk& chunk : chunks_) {
    if (chunk.complete) continue;
    for (const auto& run : chunk.stored) runs.push_back(run);
  }
  return runs;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ChunkCoverage::MissingRuns() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps;
  auto addGap = [&gaps](std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    // Gaps that meet at a chunk boundary are joined into one; a complete chunk between them keeps
    // them apart.
    if (!gaps.empty() && gaps.back().second == from) {
      gaps.back().second = to;
    } else {
      gaps.emplace_back(from, to);
    }
  };
  for (const Chunk& chunk : chunks_) {
    if (chunk.complete) continue;
    std::uint32_t at = chunk.start;
    for (const auto& [from, to] : chunk.stored) {
      addGap(at, from);
      at = to;
    }
    addGap(at, chunk.end);
  }
  return gaps;
}

}  // namespace orvane
