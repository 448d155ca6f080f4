// An interrupted download run again: the chunks of the target that match
// their digests are kept and only the others are fetched, as the mirror's
// request log shows; a target of another size, or a descriptor without chunk
// digests, starts again. Also the front-to-back plan of a large package.
#include <algorithm>
#include <functional>
#include <mutex>
#include <ostream>

#include <unistd.h>

#include "download/Md5.h"
#include "tests/download/DownloaderTestSupport.h"
#include "tests/download/SegmentHarness.h"

namespace orvane::test {
namespace {

constexpr long long kChunk = 1048576;
// Six chunks, the last one short.
constexpr long long kSize = 5 * kChunk + 12345;

using Ranges = std::vector<std::pair<long long, long long>>;

// Package bytes a mirror was asked for, as merged inclusive ranges; false in
// `complete` when a package request did not end complete.
Ranges FetchedRanges(const MirrorFixture& mirror, bool& complete) {
  Ranges ranges;
  complete = true;
  for (const MirrorRequest& request : mirror.Requests()) {
    if (request.method != "GET" || request.path.rfind("/download/", 0) != 0) continue;
    complete = complete && request.outcome == "complete";
    ranges.emplace_back(request.rangeStart, request.rangeEnd);
  }
  std::sort(ranges.begin(), ranges.end());
  Ranges merged;
  for (const auto& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, range.second);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

struct ResumeCase {
  const char* name;
  // What the earlier run left at the target, made from the package's bytes.
  std::function<void(std::string&)> leave;
  bool chunkDigests;     // the descriptor lists them
  Ranges fetched;        // what the mirror serves this time
  int kept;              // chunks the log says were kept; -1: no such line (started again)
  // The progress record the earlier run left beside the target ("" none), and
  // the bytes of partly written chunks the log then says were kept.
  std::string record = "";
  long long partlyKept = 0;
};

// The test log names the row instead of dumping its bytes.
void PrintTo(const ResumeCase& row, std::ostream* out) { *out << row.name; }

// A progress record for the test package listing `runs`.
std::string RecordOf(const TestPackage& package, const std::vector<std::pair<long long, long long>>& runs) {
  std::string text = "orvane-runs 1 " + std::to_string(kSize) + " " + package.wholeMd5 + "\n";
  for (const auto& [from, to] : runs) text += std::to_string(from) + " " + std::to_string(to) + "\n";
  return text;
}

void Flip(std::string& bytes, long long offset) { bytes[offset] = static_cast<char>(~bytes[offset]); }

std::vector<ResumeCase> ResumeCases() {
  return {
      {"NoneMissing", [](std::string&) {}, true, {}, -1},
      {"OneBadChunk", [](std::string& b) { Flip(b, 2 * kChunk + 100); }, true, {{2 * kChunk, 3 * kChunk - 1}}, 5},
      {"LastShortChunkBad", [](std::string& b) { Flip(b, kSize - 1); }, true, {{5 * kChunk, kSize - 1}}, 5},
      {"TwoBadChunks", [](std::string& b) { Flip(b, kChunk + 7), Flip(b, 4 * kChunk); }, true,
       {{kChunk, 2 * kChunk - 1}, {4 * kChunk, 5 * kChunk - 1}}, 4},
      // Interrupted in chunk 3: the reserved rest of the file is zeros.
      {"RestNeverArrived", [](std::string& b) { std::fill(b.begin() + 3 * kChunk + 4096, b.end(), '\0'); }, true,
       {{3 * kChunk, kSize - 1}}, 3},
      {"NothingMatches", [](std::string& b) { std::fill(b.begin(), b.end(), '\0'); }, true, {{0, kSize - 1}}, 0},
      {"WrongSize", [](std::string& b) { b.pop_back(); }, true, {{0, kSize - 1}}, -1},
      {"NoChunkDigests", [](std::string& b) { Flip(b, 2 * kChunk + 100); }, false, {{0, kSize - 1}}, -1},
      // Interrupted in chunk 3 with its first 4096 bytes in the record: only
      // the bytes after them are fetched, and chunk 3's digest judges it whole.
      {"PartlyWrittenChunkInTheRecord",
       [](std::string& b) { std::fill(b.begin() + 3 * kChunk + 4096, b.end(), '\0'); }, true,
       {{3 * kChunk + 4096, kSize - 1}}, 3, "runs:0-3c+4096", 4096},
      // A record of another package (another digest) is not read.
      {"RecordOfAnotherPackage",
       [](std::string& b) { std::fill(b.begin() + 3 * kChunk + 4096, b.end(), '\0'); }, true,
       {{3 * kChunk, kSize - 1}}, 3, "other", 0},
  };
}

class DownloadResumeTest : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(DownloadResumeTest, KeepsTheChunksThatMatchAndFetchesTheRest) {
  const ResumeCase& row = GetParam();
  TimingScope timing(NoSweepTiming());  // every transfer is one planned piece, never split
  LogCapture log;
  MirrorSet set(kSize);
  ASSERT_TRUE(set.Ok());
  MirrorOptions options;
  options.flag = "10";
  MirrorFixture* mirror = set.Add(options);
  ASSERT_NE(mirror, nullptr);
  const std::string package = ReadWholeFile(set.Package().path);
  std::string earlier = package;
  row.leave(earlier);
  WriteWholeFile(set.Target(), earlier);
  if (row.record == "runs:0-3c+4096") WriteWholeFile(set.Target() + ".runs", RecordOf(set.Package(), {{0, 3 * kChunk + 4096}}));
  if (row.record == "other") {
    TestPackage other = set.Package();
    other.wholeMd5 = "0123456789ABCDEF0123456789ABCDEF";
    WriteWholeFile(set.Target() + ".runs", RecordOf(other, {{0, 3 * kChunk + 4096}}));
  }

  TestPackage described = set.Package();
  if (!row.chunkDigests) described.chunkMd5.clear();
  const std::string xml = DescriptorXml(described, {mirror->Url("/download/pkg.exe")});
  Notifications notes;
  DownloaderCurl engine;
  engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}}));
  engine.SetCallback(notes.Function());
  ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
  ASSERT_EQ(notes.WaitEnd(), 5) << engine.GetResultString();
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_TRUE(ReadWholeFile(set.Target()) == package) << "the target is not the package";

  bool complete = false;
  EXPECT_EQ(FetchedRanges(*mirror, complete), row.fetched);
  EXPECT_TRUE(complete);
  long long expectedBytes = 0;
  for (const auto& [first, last] : row.fetched) expectedBytes += last - first + 1;
  EXPECT_EQ(mirror->PackageBytesSent(), expectedBytes);

  std::vector<std::string> keptLines = log.StartingWith("Download_BeginDownload : kept");
  const std::string partlyLine = "Download_BeginDownload : kept " + std::to_string(row.partlyKept) +
                                 " bytes of an earlier download in partly written chunks.";
  const auto partly = std::find(keptLines.begin(), keptLines.end(), partlyLine);
  EXPECT_EQ(partly != keptLines.end(), row.partlyKept > 0) << ::testing::PrintToString(keptLines);
  if (partly != keptLines.end()) keptLines.erase(partly);
  EXPECT_NE(::access((set.Target() + ".runs").c_str(), F_OK), 0);  // the record goes with a download that ended well
  if (row.kept < 0) {
    EXPECT_TRUE(keptLines.empty()) << keptLines.front();
  } else {
    EXPECT_EQ(keptLines, std::vector<std::string>{"Download_BeginDownload : kept " + std::to_string(row.kept) +
                                                  " of 6 chunks of an earlier download."});
  }
  if (row.fetched.empty()) {
    // The existing "already downloaded" check: nothing is probed or fetched.
    EXPECT_EQ(engine.GetResultString(), "NoNeedDownload");
    EXPECT_EQ(notes.Events(), (std::vector<std::tuple<int, std::uint32_t, long>>{{5, 0, 1}}));
    EXPECT_TRUE(mirror->Requests().empty());
    return;
  }
  EXPECT_EQ(engine.GetResultString(), "NoError");
  // The progress starts at the share kept and ends at the whole.
  const auto events = notes.Events();
  const auto first = std::find_if(events.begin(), events.end(), [](const auto& e) { return std::get<0>(e) == 3; });
  ASSERT_NE(first, events.end());
  const long long keptBytes = kSize - expectedBytes;
  if (row.kept > 0) {
    EXPECT_EQ(std::get<1>(*first), static_cast<std::uint32_t>(keptBytes));
  } else {
    EXPECT_GT(std::get<1>(*first), 0u);
    EXPECT_LT(std::get<1>(*first), static_cast<std::uint32_t>(kSize));
  }
  const auto last = std::find_if(events.rbegin(), events.rend(), [](const auto& e) { return std::get<0>(e) == 5; });
  ASSERT_NE(last, events.rend());
  EXPECT_EQ(std::get<1>(*last), static_cast<std::uint32_t>(kSize));
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadResumeTest, ::testing::ValuesIn(ResumeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A record whose bytes are wrong (the machine went off before the file's
// pages reached the disk): the chunk they are in fails its digest once the
// rest has arrived, and is fetched again whole from the other mirror.
TEST(DownloadResumeTest, RecordOfBytesThatAreWrongCostsAFetchNotThePackage) {
  LogCapture log;
  MirrorSet set(kSize);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* a = set.Add({});
  MirrorFixture* b = set.Add({});
  ASSERT_TRUE(a && b);
  const std::string package = ReadWholeFile(set.Package().path);
  std::string earlier = package;
  std::fill(earlier.begin() + 3 * kChunk, earlier.begin() + 3 * kChunk + 4096, 'x');
  std::fill(earlier.begin() + 3 * kChunk + 4096, earlier.end(), '\0');
  WriteWholeFile(set.Target(), earlier);
  WriteWholeFile(set.Target() + ".runs", RecordOf(set.Package(), {{0, 3 * kChunk + 4096}}));
  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());

  ASSERT_EQ(engine.BeginDownload(set.Config(1)), S_OK);
  ASSERT_EQ(notes.WaitEnd(), 5) << engine.GetResultString();
  EXPECT_TRUE(ReadWholeFile(set.Target()) == package) << "the target is not the package";
  EXPECT_TRUE(log.HasLine("Download_BeginDownload : kept 4096 bytes of an earlier download in partly written chunks."));
  long long sent = a->PackageBytesSent() + b->PackageBytesSent();
  EXPECT_GE(sent, kSize - 3 * kChunk - 4096 + kChunk);  // the rest, and chunk 3 once more
  EXPECT_NE(::access((set.Target() + ".runs").c_str(), F_OK), 0);
}

// A complete target that reaches BeginDownload itself (the descriptor's check
// comes first in the installer) is taken as it is: every chunk is kept and
// the whole-file digest matches, so nothing is fetched.
TEST(DownloadResumeTest, CompleteTargetGivenToBeginDownloadIsTakenAsItIs) {
  LogCapture log;
  MirrorSet set(kSize);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* mirror = set.Add({});
  ASSERT_NE(mirror, nullptr);
  WriteWholeFile(set.Target(), ReadWholeFile(set.Package().path));
  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {mirror->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());

  ASSERT_EQ(engine.BeginDownload(set.Config(2)), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 5);
  EXPECT_EQ(engine.GetDownloadState(), 5);
  EXPECT_EQ(engine.GetResultString(), "NoNeedDownload");
  EXPECT_FALSE(engine.IsDownloading());
  EXPECT_EQ(notes.Events(), (std::vector<std::tuple<int, std::uint32_t, long>>{{5, 0, 1}}));
  EXPECT_TRUE(log.HasLine("Download_BeginDownload : kept 6 of 6 chunks of an earlier download."));
  EXPECT_TRUE(engine.Segments().empty());
  EXPECT_TRUE(mirror->Requests().empty());
  EXPECT_TRUE(set.TargetMatches());
}

// Every chunk matches its digest but the whole file does not (the descriptor's
// whole-file digest is wrong): nothing can be trusted, so the download starts
// again, and ends as a download whose chunks all match would.
TEST(DownloadResumeTest, EveryChunkMatchingWithoutTheWholeStartsAgain) {
  TimingScope timing(NoSweepTiming());
  LogCapture log;
  MirrorSet set(kSize);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* mirror = set.Add({});
  ASSERT_NE(mirror, nullptr);
  WriteWholeFile(set.Target(), ReadWholeFile(set.Package().path));
  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {mirror->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());
  DownloadConfig config = set.Config(1);
  config.fileHash = "00000000000000000000000000000000";

  ASSERT_EQ(engine.BeginDownload(config), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 4);
  EXPECT_EQ(engine.GetResultString(), "CheckHashError");
  EXPECT_TRUE(log.HasLine("Download_BeginDownload : kept 0 of 6 chunks of an earlier download."));
  bool complete = false;
  EXPECT_EQ(FetchedRanges(*mirror, complete), (Ranges{{0, kSize - 1}}));
  EXPECT_TRUE(set.TargetMatches());
}

// A package of 64 MiB is fetched in pieces of whole chunks, front to back:
// each transfer that completes takes the next piece on its mirror.
TEST(DownloadPlanTest, LargePackageIsFetchedFrontToBackInPieces) {
  TimingScope timing(FastTiming(60000));
  MirrorSet set(64 * kChunk);
  ASSERT_TRUE(set.Ok());
  MirrorFixture* a = set.Add({});
  MirrorFixture* b = set.Add({});
  ASSERT_TRUE(a && b);
  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());

  ASSERT_EQ(engine.BeginDownload(set.Config(1)), S_OK);
  ASSERT_EQ(notes.WaitEnd(60000), 5);
  EXPECT_TRUE(set.TargetMatches());
  const std::map<int, DownloadItem> items = engine.Segments();
  SCOPED_TRACE(Describe(items));
  // Two transfers, a quarter of an even share each: eight pieces of 8 MiB,
  // taken in package order, the last pieces perhaps split at the end.
  std::uint32_t nextStart = 0;
  std::set<std::string> urls;
  for (const auto& [id, item] : items) {
    if (id >= 8) break;
    EXPECT_EQ(item.rangeStart, nextStart) << id;
    nextStart += 8 * kChunk;
    urls.insert(item.url);
    if (id < 6) {
      EXPECT_EQ(item.end.load(), nextStart - 1) << id;
    }
  }
  EXPECT_EQ(nextStart, 64 * kChunk);
  EXPECT_EQ(urls.size(), 2u);
  EXPECT_EQ(engine.GetResultCode(), 0);
  DownloadStatus status;
  engine.GetDownloadStatus(status);
  EXPECT_EQ(status.segmentCount, 2);
  EXPECT_EQ(status.downloadedBytes, 64 * kChunk);
}

// The whole-file digest follows the complete chunks from the front while the
// package arrives: when the last transfer ends, about the last two pieces (one
// per transfer, 8 chunks each) are left for the final check to add; with the
// plain plan of two shares it would be half the package (32 chunks). The bound
// sits between the two, so that verification threads starved of the processor
// on a loaded machine do not fail it while the plain plan still would.
TEST(DownloadPlanTest, WholeFileDigestKeepsUpWithTheDownload) {
  TimingScope timing(FastTiming(60000));
  MirrorSet set(64 * kChunk);
  ASSERT_TRUE(set.Ok());
  MirrorOptions slow;
  slow.throttle = 16000000;  // about two seconds in all
  MirrorFixture* a = set.Add(slow);
  MirrorFixture* b = set.Add(slow);
  ASSERT_TRUE(a && b);
  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe")};
  std::mutex mutex;
  std::vector<std::uint32_t> atSegmentEnds;  // chunks in the digest at each segment's end
  NotifyFunction record = notes.Function();
  engine.SetCallback([&](int code, std::uint32_t value, long extra) {
    if (code == 7) {
      std::lock_guard<std::mutex> lock(mutex);
      atSegmentEnds.push_back(engine.WholeDigestChunks());
    }
    return record(code, value, extra);
  });

  ASSERT_EQ(engine.BeginDownload(set.Config(1)), S_OK);
  ASSERT_EQ(notes.WaitEnd(60000), 5);
  EXPECT_TRUE(set.TargetMatches());
  EXPECT_EQ(engine.WholeDigestChunks(), 64u);  // before the test's lock: the callback takes it under the engine's
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(atSegmentEnds.empty());
  EXPECT_GE(atSegmentEnds.back(), 40u) << ::testing::PrintToString(atSegmentEnds);
}

// While a large package comes front to back, a complete chunk waits for the
// whole-file digest to check it on the same pass; but not for long: behind a
// piece that stalls, a bad chunk is still found and fetched again at once,
// not only when the stalled piece has been handed over.
TEST(DownloadPlanTest, BadChunkBehindAStalledPieceIsFetchedAgainAtOnce) {
  TimingScope timing(FastTiming(100, 3000));
  LogCapture log;
  MirrorSet set(64 * kChunk);
  ASSERT_TRUE(set.Ok());
  MirrorOptions stalling;
  stalling.stallAfter = kChunk + 4096;  // its first piece: chunk 1 never completes
  stalling.faultTimes = 1;
  MirrorOptions flipping;
  flipping.flipOffsets = {7 * kChunk + 17};  // in the second piece
  MirrorFixture* a = set.Add(stalling);
  MirrorFixture* b = set.Add(flipping);
  MirrorFixture* c = set.Add({});
  ASSERT_TRUE(a && b && c);
  Notifications notes;
  ListedMirrorEngine engine;
  engine.mirrors = {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe"), c->Url("/download/pkg.exe")};
  engine.SetCallback(notes.Function());

  ASSERT_EQ(engine.BeginDownload(set.Config(1)), S_OK);
  ASSERT_EQ(notes.WaitEnd(60000), 5);
  EXPECT_TRUE(set.TargetMatches());
  EXPECT_TRUE(log.HasLine("Download_CheckChunk : chunk(7) differs from its digest, fetching it again."));
  const std::map<int, DownloadItem> items = engine.Segments();
  SCOPED_TRACE(Describe(items));
  const DownloadItem& stalled = items.at(0);
  ASSERT_EQ(stalled.url, engine.mirrors[0]);
  const auto repair = std::find_if(items.begin(), items.end(), [](const auto& entry) {
    return entry.second.repair && entry.second.rangeStart == 7 * kChunk;
  });
  ASSERT_NE(repair, items.end());
  EXPECT_LT(static_cast<std::int32_t>(repair->second.startTime - stalled.endTime.load()), 0)
      << "the repair waited for the stalled piece";
}

}  // namespace
}  // namespace orvane::test
