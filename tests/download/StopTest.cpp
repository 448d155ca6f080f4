// Stopping the engine at every stage of a download: the descriptor fetch,
// mirror probing, planning, transfers, repairs and the final check. After
// StopDownload returns nothing starts, no end is notified, IsDownloading is
// false, and the engine goes away promptly.
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "tests/download/DownloaderTestSupport.h"
#include "tests/download/SegmentHarness.h"

namespace orvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Longest a stopped engine may take to end its threads and go away. Every
// wait inside the engine that a stop does not cut short (a probe's own time
// limit, libcurl's low-speed limit) is longer.
constexpr auto kPromptly = 1500ms;

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = 20000ms) {
  const auto until = Clock::now() + limit;
  while (!done() && Clock::now() < until) std::this_thread::sleep_for(5ms);
  return done();
}

// An engine that uses its listed mirrors and can stop itself at chosen points
// of its own descriptor thread, as an owner's stop arriving at that moment.
class StoppableEngine : public ListedMirrorEngine {
 public:
  bool stopBeforeBegin = false;   // between reading the descriptor and BeginDownload
  bool stopAfterProbing = false;  // between probing and planning

  HRESULT LoadCfg(std::shared_ptr<IXMLParse> parser, const std::string& targetPath) override {
    if (stopBeforeBegin) StopDownload();
    return ListedMirrorEngine::LoadCfg(std::move(parser), targetPath);
  }
  HRESULT CheckDownload(const DownloadConfig& config) override {
    const HRESULT hr = ListedMirrorEngine::CheckDownload(config);
    if (stopAfterProbing) StopDownload();
    return hr;
  }
};

// What must hold once StopDownload has returned at `stopLine` lines of the log.
void ExpectStoppedCleanly(std::unique_ptr<DownloaderCurl>& engine, const Notifications& notes,
                          std::size_t notesAtStop, std::size_t stopLine) {
  EXPECT_FALSE(engine->IsDownloading());
  const auto started = Clock::now();
  engine.reset();
  EXPECT_LT(Clock::now() - started, kPromptly) << "the destructor waited";
  const auto events = notes.Events();
  for (std::size_t i = notesAtStop; i < events.size(); ++i) {
    const int code = std::get<0>(events[i]);
    EXPECT_TRUE(code != 4 && code != 5) << "end notification " << code << " after the stop";
  }
  const std::vector<std::string> lines = LogCapture::Lines();
  for (std::size_t i = stopLine; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("Download_BeginDownloadItem", 0), std::string::npos) << "after the stop: " << lines[i];
    EXPECT_EQ(lines[i].rfind("Download_BeginDownload : OpenFile", 0), std::string::npos) << lines[i];
  }
}

enum class Stage { DescriptorFetch, Probing, BeforeBegin, Planning, Transfers, Repair, FinalCheck };

struct StopCase {
  const char* name;
  Stage stage;
  bool targetUntouched;  // the stop comes before the target is opened
};

class DownloadStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(DownloadStopTest, StopAtThisStageEndsEverythingPromptly) {
  const StopCase& row = GetParam();
  TimingScope timing(FastTiming(100, 60000));
  LogCapture log;
  MirrorSet set(3 * 1048576 + 5);
  ASSERT_TRUE(set.Ok());
  WriteWholeFile(set.Target(), "kept");

  MirrorOptions slow;
  slow.throttle = 512 * 1024;  // the transfers last long enough to be caught
  MirrorOptions flipping = slow;
  flipping.flipOffsets = {100};
  MirrorOptions silentFlag;
  silentFlag.flagSilent = true;
  MirrorFixture* mirror = set.Add(row.stage == Stage::Repair ? flipping : slow);
  MirrorFixture* clean = set.Add(slow);
  MirrorFixture* holding = set.Add(silentFlag);
  ASSERT_TRUE(mirror && clean && holding);

  auto owned = std::make_unique<StoppableEngine>();
  StoppableEngine& engine = *owned;
  Notifications notes;
  engine.SetCallback(notes.Function());
  engine.mirrors = {mirror->Url("/download/pkg.exe"), clean->Url("/download/pkg.exe")};
  engine.stopBeforeBegin = row.stage == Stage::BeforeBegin;
  engine.stopAfterProbing = row.stage == Stage::Planning;
  const std::string xml = DescriptorXml(set.Package(), engine.mirrors);

  std::unique_ptr<DownloaderCurl> plain;  // real probing, for the probing stage
  if (row.stage == Stage::DescriptorFetch) {
    // The descriptor server sends its headers and then nothing.
    WriteWholeFile(set.Home().Path("pkg/pkg.cfg"), xml);
    MirrorOptions stalling;
    stalling.stallAfter = 0;
    MirrorFixture* cfgServer = set.Add(stalling);
    ASSERT_NE(cfgServer, nullptr);
    engine.SetSizeProbeTimeout(300);
    ASSERT_EQ(engine.BeginDownloadFromUrl(cfgServer->Url("/download/pkg.cfg"), set.Target()), S_OK);
    std::this_thread::sleep_for(200ms);
  } else if (row.stage == Stage::Probing) {
    // The mirror's load check never answers; its own limit is 2 seconds.
    plain = std::make_unique<DownloaderCurl>();
    plain->SetCallback(notes.Function());
    plain->SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}}));
    const std::string probed = DescriptorXml(set.Package(), {holding->Url("/download/pkg.exe")});
    ASSERT_EQ(plain->BeginDownloadFromData(probed.c_str(), probed.size(), set.Target()), S_OK);
    ASSERT_TRUE(WaitUntil([] { return LogCapture::Contains("Download_GetDownloadFileLenth"); }));
    std::this_thread::sleep_for(100ms);  // the load check is under way
  } else if (row.stage == Stage::FinalCheck) {
    // The last segment's end notification comes just before the final check;
    // a stop sent from it must keep the check from finishing the download.
    TimingScope noSweep(NoSweepTiming());
    Notifications inner;
    std::atomic<int> ends{0};
    engine.SetCallback([&](int code, std::uint32_t value, long extra) {
      inner.Function()(code, value, extra);
      if (code == 7 && ++ends == 4) engine.StopDownload();
      return 0;
    });
    ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return ends.load() >= 4; }));
    EXPECT_FALSE(engine.IsDownloading());
    const std::size_t stopLine = LogCapture::Lines().size();
    std::unique_ptr<DownloaderCurl> base = std::move(owned);
    ExpectStoppedCleanly(base, inner, inner.Events().size(), stopLine);
    EXPECT_EQ(inner.Count(5), 0);
    return;
  } else {
    ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
    if (row.stage == Stage::Transfers) {
      ASSERT_TRUE(WaitUntil([&] { return notes.Count(3) > 0; }));
    } else if (row.stage == Stage::Repair) {
      ASSERT_TRUE(WaitUntil([] { return LogCapture::Contains("Download_RepairData : GetBestURL Info"); }));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !engine.IsDownloading(); }));
    }
  }

  DownloaderCurl& stopped = plain ? *plain : engine;
  const auto before = Clock::now();
  EXPECT_EQ(stopped.StopDownload(), S_OK);
  EXPECT_LT(Clock::now() - before, kPromptly);
  const std::size_t notesAtStop = notes.Events().size();
  const std::size_t stopLine = LogCapture::Lines().size();
  EXPECT_FALSE(stopped.IsDownloading());
  EXPECT_EQ(stopped.GetDownloadState(), 0);
  std::unique_ptr<DownloaderCurl> base = plain ? std::move(plain) : std::unique_ptr<DownloaderCurl>(std::move(owned));
  ExpectStoppedCleanly(base, notes, notesAtStop, stopLine);
  if (row.targetUntouched) {
    EXPECT_EQ(ReadWholeFile(set.Target()), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadStopTest,
    ::testing::Values(StopCase{"DescriptorFetch", Stage::DescriptorFetch, true},
                      StopCase{"Probing", Stage::Probing, true},
                      StopCase{"JustBeforeBeginDownload", Stage::BeforeBegin, true},
                      StopCase{"Planning", Stage::Planning, true},
                      StopCase{"Transfers", Stage::Transfers, false},
                      StopCase{"Repair", Stage::Repair, false},
                      StopCase{"FinalCheck", Stage::FinalCheck, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops at random moments of whole downloads (descriptor, probing, planning,
// transfers, checks) on loopback: each ends at once and cleanly. Small and
// quick enough to run under ThreadSanitizer.
TEST(DownloadStopTest, TwoHundredStopsAtRandomMoments) {
  TimingScope timing(FastTiming(20, 60000));
  MirrorSet set(2 * 1048576 + 3);
  ASSERT_TRUE(set.Ok());
  MirrorOptions open;
  open.flag = "10";  // the load check says: takes more clients
  MirrorFixture* a = set.Add(open);
  MirrorFixture* b = set.Add(open);
  ASSERT_TRUE(a && b);
  const std::string xml = DescriptorXml(set.Package(), {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe")});
  // One download left to run tells how long a whole one takes on this machine
  // (and under this build); the stops fall anywhere within that.
  auto measured = Clock::now();
  {
    LogCapture log;
    Notifications notes;
    DownloaderCurl engine;
    engine.SetCallback(notes.Function());
    engine.SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}}));
    ASSERT_EQ(engine.BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
    ASSERT_EQ(notes.WaitEnd(), 5) << engine.GetResultString() << ::testing::PrintToString(LogCapture::Lines());
  }
  const long long wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - measured).count();
  std::mt19937 random(20261212);
  std::uniform_int_distribution<long long> delayUs(0, wholeUs / 2);
  int endedBeforeStop = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::remove(set.Target().c_str());  // a whole package left there would be taken as it is
    LogCapture log;
    Notifications notes;
    auto engine = std::make_unique<DownloaderCurl>();
    engine->SetCallback(notes.Function());
    engine->SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}}));
    ASSERT_EQ(engine->BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    const bool ended = notes.Count(5) + notes.Count(4) > 0;
    engine->StopDownload();
    endedBeforeStop += ended;
    const std::size_t notesAtStop = notes.Events().size();
    const std::size_t stopLine = LogCapture::Lines().size();
    ExpectStoppedCleanly(engine, notes, notesAtStop, stopLine);
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("[ info     ] a whole download took %lld us; %d of 200 had ended before their stop\n", wholeUs,
              endedBeforeStop);
}

// The engine goes while its descriptor thread waits on a mirror's load check,
// which never answers: the destructor ends that thread at once, and no
// notification follows.
TEST(DownloadStopTest, DestroyingWhileTheDescriptorThreadProbesEndsItAtOnce) {
  LogCapture log;
  MirrorSet set(1000);
  ASSERT_TRUE(set.Ok());
  MirrorOptions silentFlag;
  silentFlag.flagSilent = true;
  MirrorFixture* holding = set.Add(silentFlag);
  ASSERT_NE(holding, nullptr);
  const std::string xml = DescriptorXml(set.Package(), {holding->Url("/download/pkg.exe")});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    LogCapture::Clear();
    Notifications notes;
    auto engine = std::make_unique<DownloaderCurl>();
    engine->SetCallback(notes.Function());
    engine->SetPinger(std::make_shared<FakePinger>(std::map<std::string, std::uint32_t>{{"127.0.0.1", 1}}));
    ASSERT_EQ(engine->BeginDownloadFromData(xml.c_str(), xml.size(), set.Target()), S_OK);
    ASSERT_TRUE(WaitUntil([] { return LogCapture::Contains("Download_GetDownloadFileLenth"); }));
    EXPECT_TRUE(engine->IsDownloading());
    const auto started = Clock::now();
    engine.reset();
    EXPECT_LT(Clock::now() - started, kPromptly);
    EXPECT_TRUE(notes.Events().empty());
  }
}

}  // namespace
}  // namespace orvane::test
