// The segment map's bookkeeping: ids, the choice of the best source, the
// largest running segment, and which mirrors wrote into which chunk.
#include <gtest/gtest.h>

#include "download/SegmentMap.h"

namespace orvane {
namespace {

struct Seed {
  const char* url;
  int state;
  std::uint32_t speed;
  std::uint32_t position = 0;
  std::uint32_t end = 0;
};

void Fill(SegmentMap& map, const std::vector<Seed>& seeds) {
  for (const Seed& seed : seeds) {
    auto item = std::make_unique<DownloadItem>();
    item->url = seed.url;
    item->state = seed.state;
    item->speed = seed.speed;
    item->position = seed.position;
    item->end = seed.end;
    map.Insert(std::move(item));
  }
}

TEST(SegmentMapTest, IdsFollowInsertionAndRecordsKeepTheirAddress) {
  SegmentMap map;
  DownloadItem* first = map.Insert(std::make_unique<DownloadItem>());
  DownloadItem* second = map.Insert(std::make_unique<DownloadItem>());
  for (int i = 0; i < 50; ++i) map.Insert(std::make_unique<DownloadItem>());
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(second->id, 1);
  EXPECT_EQ(map.Find(1), second);
  EXPECT_EQ(map.Size(), 52u);
  EXPECT_EQ(map.Snapshot().at(51).id, 51);
}

struct BestCase {
  const char* name;
  std::vector<Seed> seeds;
  std::set<std::string> excluded;
  std::vector<std::string> penalized;
  std::optional<std::string> best;
  bool allowPenalized = true;
};

TEST(SegmentMapTest, BestUrlIsTheFastestEligibleSegment) {
  const BestCase rows[] = {
      {"fastest wins", {{"a", 0, 10}, {"b", 3, 30}, {"c", 1, 20}}, {}, {}, "b"},
      {"failed and superseded never count", {{"a", 2, 90}, {"b", 4, 80}, {"c", 0, 5}}, {}, {}, "c"},
      {"zero speed never counts", {{"a", 0, 0}, {"b", 3, 0}}, {}, {}, std::nullopt},
      {"lowest id on a tie", {{"a", 0, 7}, {"b", 0, 7}}, {}, {}, "a"},
      {"excluded url", {{"a", 0, 50}, {"b", 0, 7}}, {"a"}, {}, "b"},
      {"only the excluded url", {{"a", 0, 50}, {"a", 3, 70}}, {"a"}, {}, std::nullopt},
      {"penalized passed over", {{"a", 1, 50}, {"b", 0, 7}}, {}, {"a"}, "b"},
      {"penalized when alone", {{"a", 1, 50}, {"b", 0, 7}}, {"b"}, {"a"}, "a"},
      {"penalized refused", {{"a", 1, 50}, {"b", 0, 7}}, {"b"}, {"a"}, std::nullopt, false},
  };
  for (const BestCase& row : rows) {
    SegmentMap map;
    Fill(map, row.seeds);
    for (const std::string& url : row.penalized) map.Penalize(url);
    EXPECT_EQ(map.BestUrl(row.excluded, row.allowPenalized), row.best) << row.name;
  }
}

// A running segment silent for the limit makes its mirror's last speed stale:
// the mirror is passed over like one in bad standing.
TEST(SegmentMapTest, SilentMirrorsArePassedOverAndTheLongestSilentIsFound) {
  SegmentMap map;
  Fill(map, {{"dead", 0, 9000, 0, 100}, {"dead", 3, 9500}, {"alive", 0, 100, 0, 100},
             {"slow", 0, 50, 0, 100}, {"cdn", 0, 10, 0, 100}});
  // Every mirror sent its first byte at once, so the least quiet time judges.
  for (DownloadItem* item : map.Items()) map.NoteArrival(*item, item->rangeStart, item->startTime);
  map.Find(0)->lastDataTime = 1000;   // silent for 3000 ms at tick 4000
  map.Find(2)->lastDataTime = 3900;
  map.Find(3)->lastDataTime = 2500;   // silent for 1500 ms
  map.Find(4)->lastDataTime = 0;      // silent longest, but spared
  const Silence silence{4000, 1000};

  EXPECT_EQ(map.BestUrl({}, true, silence), "alive");
  EXPECT_EQ(map.BestUrl({"alive"}, false, silence), std::nullopt);
  EXPECT_EQ(map.BestUrl({"alive"}, true, silence), "dead");  // a last resort only
  EXPECT_EQ(map.BestUrl({}, true, Silence{4000, 0}), "dead");  // no limit: speed alone

  ASSERT_NE(map.LongestSilent(silence, "cdn"), nullptr);
  EXPECT_EQ(map.LongestSilent(silence, "cdn")->id, 0);
  EXPECT_EQ(map.LongestSilent(Silence{4000, 5000}, "cdn"), nullptr);
  map.Find(0)->position = 101;  // nothing left to fetch
  EXPECT_EQ(map.LongestSilent(silence, "cdn")->id, 3);
  EXPECT_EQ(map.RemainingOn("slow"), 101u);
  EXPECT_EQ(map.RemainingOn("dead"), 0u);   // the completed record does not count
  EXPECT_EQ(map.RemainingOn("gone"), 0u);
}

// Silence is judged against what the segment's own mirror has shown: its
// slowest first byte while a transfer waits for one, its longest gap between
// blocks once data flows; never below the least quiet time.
TEST(SegmentMapTest, SilenceIsJudgedAgainstWhatEachMirrorHasShown) {
  struct Row {
    const char* name;
    std::uint32_t firstByteMs;  // shown by an earlier transfer of the mirror (0: none answered)
    std::uint32_t gapMs;        // longest gap shown by that transfer
    bool receiving;             // the judged transfer has had its first byte
    std::uint32_t quietMs;      // since its last block (or its start)
    bool silent;
  };
  const Row rows[] = {
      {"never answered, long wait", 0, 0, false, 20000, false},
      {"slow first byte, waits less than twice it", 1500, 0, false, 2900, false},
      {"slow first byte, waits twice it", 1500, 0, false, 3000, true},
      {"fast first byte, the floor judges", 20, 0, false, 1000, true},
      {"fast first byte, under the floor", 20, 0, false, 999, false},
      {"steady stream, quiet past the floor", 20, 10, true, 1000, true},
      {"gappy stream, quiet less than twice its gap", 20, 800, true, 1500, false},
      {"gappy stream, quiet twice its gap", 20, 800, true, 1600, true},
  };
  for (const Row& row : rows) {
    SegmentMap map;
    Fill(map, {{"m", 3, 100, 0, 999999}, {"m", 0, 0, 5000, 999999}});
    DownloadItem* earlier = map.Find(0);
    if (row.firstByteMs != 0) {
      map.NoteArrival(*earlier, earlier->rangeStart, earlier->startTime + row.firstByteMs);
      earlier->lastDataTime = earlier->startTime + row.firstByteMs;
      map.NoteArrival(*earlier, 4096, earlier->lastDataTime + row.gapMs);
    }
    DownloadItem* judged = map.Find(1);
    judged->rangeStart = row.receiving ? 0 : 5000;
    judged->startTime = 100000;
    judged->lastDataTime = 100000;
    EXPECT_EQ(map.IsSilent(*judged, Silence{100000 + row.quietMs, 1000}), row.silent) << row.name;
    EXPECT_FALSE(map.IsSilent(*judged, Silence{100000 + row.quietMs, 0})) << row.name << ": no limit";
  }
}

TEST(SegmentMapTest, LargestRunningSkipsOtherStatesAndEmptyRanges) {
  SegmentMap map;
  Fill(map, {{"a", 3, 1, 0, 900000},
             {"b", 0, 1, 100, 600100},
             {"c", 0, 1, 200, 600200},  // same length: the lower id wins
             {"d", 2, 1, 0, 999999},
             {"e", 0, 1, 500, 500}});
  ASSERT_NE(map.LargestRunning(), nullptr);
  EXPECT_EQ(map.LargestRunning()->id, 1);

  SegmentMap empty;
  Fill(empty, {{"a", 0, 1, 500, 500}, {"b", 0, 1, 9, 3}});
  EXPECT_EQ(empty.LargestRunning(), nullptr);
}

TEST(SegmentMapTest, FirstBusyWaitsForTransfersStartsAndRestarts) {
  SegmentMap map;
  Fill(map, {{"a", 3, 1, 10, 9}, {"b", 1, 1, 5, 9}, {"c", 2, 1, 10, 9}});
  EXPECT_EQ(map.FirstBusy(), -1);  // failed with its range complete: nothing to wait for
  Fill(map, {{"d", 2, 1, 4, 9}});
  EXPECT_EQ(map.FirstBusy(), 3);   // failed mid-range: a restart will follow
  Fill(map, {{"e", 0, 1, 0, 9}});
  map.Find(3)->state = kItemSuperseded;
  EXPECT_EQ(map.FirstBusy(), 4);   // made, not started yet
  map.Find(4)->state = kItemCompleted;
  map.Find(0)->transfer = map.Find(0);
  EXPECT_EQ(map.FirstBusy(), 0);
  map.Find(0)->state = kItemDone;  // handed over: its transfer is aborting
  EXPECT_EQ(map.FirstBusy(), -1);
}

TEST(SegmentMapTest, ChunkWritersRecordEveryMirrorThatStoredBytes) {
  SegmentMap map;
  map.ResetChunks(4);
  map.NoteWrite("a", 0, 100);
  map.NoteWrite("b", SegmentMap::kChunkSize - 10, 20);  // straddles chunks 0 and 1
  map.NoteWrite("c", 3 * SegmentMap::kChunkSize, 0);    // nothing stored
  map.NoteWrite("c", 5 * SegmentMap::kChunkSize, 10);   // past the last chunk
  EXPECT_EQ(map.ChunkWriters(0), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(map.ChunkWriters(1), (std::set<std::string>{"b"}));
  EXPECT_TRUE(map.ChunkWriters(3).empty());
  EXPECT_TRUE(map.ChunkWriters(9).empty());
}

// ---- the plan rule ----

constexpr std::uint32_t kMiB = 1048576;

struct PieceCase {
  const char* name;
  std::vector<SegmentMap::Range> runs;
  std::uint32_t planned;
  std::vector<SegmentMap::Range> pieces;
};

TEST(SegmentPlanPiecesTest, CutsTheMissingRangesInPackageOrder) {
  const std::uint32_t embedded = 20377688;
  const std::uint32_t large = 256 * kMiB;
  std::vector<SegmentMap::Range> tenEven;
  for (std::uint32_t i = 0; i < 10; ++i) {
    tenEven.emplace_back(i * 2037768, i == 9 ? embedded - 1 : i * 2037768 + 2037767);
  }
  std::vector<SegmentMap::Range> sixMiB;
  for (std::uint32_t start = 0; start < large; start += 6 * kMiB) {
    sixMiB.emplace_back(start, std::min(start + 6 * kMiB, large) - 1);
  }
  std::vector<SegmentMap::Range> aroundAHole = {{0, kMiB - 1}};
  for (std::uint32_t start = 5 * kMiB; start < 100 * kMiB; start += 8 * kMiB) {
    aroundAHole.emplace_back(start, std::min(start + 8 * kMiB, 100 * kMiB) - 1);
  }
  // A resumed download kept the first 4096 bytes of chunk 3: the first piece
  // ends with chunk 8, the others are whole chunks again.
  std::vector<SegmentMap::Range> fromInsideAChunk = {{3 * kMiB + 4096, 9 * kMiB - 1}};
  for (std::uint32_t start = 9 * kMiB; start < 100 * kMiB; start += 6 * kMiB) {
    fromInsideAChunk.emplace_back(start, std::min(start + 6 * kMiB, 100 * kMiB) - 1);
  }
  const PieceCase rows[] = {
      {"the whole embedded package, ten shares", {{0, embedded - 1}}, 10, tenEven},
      {"three bytes, one-byte shares", {{0, 2}}, 5, {{0, 0}, {1, 1}, {2, 2}}},
      {"one missing chunk, one transfer", {{7 * kMiB, 8 * kMiB - 1}}, 1, {{7 * kMiB, 8 * kMiB - 1}}},
      {"two runs, one transfer: one piece each",
       {{kMiB, 2 * kMiB - 1}, {19 * kMiB, embedded - 1}},
       1,
       {{kMiB, 2 * kMiB - 1}, {19 * kMiB, embedded - 1}}},
      {"two runs, two shares cut across them",
       {{0, 2 * kMiB - 1}, {5 * kMiB, 6 * kMiB - 1}},
       2,
       {{0, 3 * kMiB / 2 - 1}, {3 * kMiB / 2, 2 * kMiB - 1}, {5 * kMiB, 6 * kMiB - 1}}},
      {"large: pieces of six chunks, front to back", {{0, large - 1}}, 10, sixMiB},
      {"large with a hole: pieces of at most eight chunks", {{0, kMiB - 1}, {5 * kMiB, 100 * kMiB - 1}}, 2,
       aroundAHole},
      {"large, from inside a chunk: the first piece ends on a chunk boundary", {{3 * kMiB + 4096, 100 * kMiB - 1}},
       4, fromInsideAChunk},
      {"nothing missing", {}, 4, {}},
  };
  for (const PieceCase& row : rows) {
    EXPECT_EQ(SegmentMap::PlanPieces(row.runs, row.planned), row.pieces) << row.name;
  }
}

}  // namespace
}  // namespace orvane
