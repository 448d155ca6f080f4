// Whatever the mirrors send, a download ends in bounded time and leaves no
// reserved target behind that a later run could not use: a mirror that
// redirects to itself, mirrors that fail every transfer, a descriptor and a
// mirror that claim far more than the package holds.
#include <sys/stat.h>

#include <string>

#include "tests/download/DownloaderTestSupport.h"
#include "tests/download/SegmentHarness.h"

namespace orvane::test {
namespace {

long long PackageRequests(const MirrorFixture& mirror) {
  long long count = 0;
  for (const MirrorRequest& request : mirror.Requests()) count += request.path.rfind("/download/", 0) == 0 ? 1 : 0;
  return count;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A mirror whose package URL redirects to itself: each transfer stops after
// five redirects, the mirror is dropped with a log line, and a good mirror
// (when there is one) fetches the whole package.
TEST(DownloadBoundsTest, MirrorThatRedirectsToItselfIsDropped) {
  for (const bool withGoodMirror : {false, true}) {
    SCOPED_TRACE(withGoodMirror ? "with a good mirror" : "alone");
    const TimingScope timing(FastTiming());
    LogCapture log;
    MirrorSet set(3 * 1048576 + 77);
    ASSERT_TRUE(set.Ok());
    MirrorOptions looping;
    looping.redirectTo = "/download/pkg.exe";  // relative: the same server, the same path
    MirrorFixture* loop = set.Add(looping);
    ASSERT_NE(loop, nullptr);
    MirrorFixture* good = withGoodMirror ? set.Add({}) : nullptr;
    if (withGoodMirror) {
      ASSERT_NE(good, nullptr);
    }

    Notifications notes;
    ListedMirrorEngine engine;
    engine.SetCallback(notes.Function());
    engine.mirrors = {loop->Url("/download/pkg.exe")};
    if (good != nullptr) engine.mirrors.push_back(good->Url("/download/pkg.exe"));
    ASSERT_EQ(engine.BeginDownload(set.Config(2)), S_OK);
    const int end = notes.WaitEnd();
    engine.StopDownload();

    EXPECT_TRUE(LogCapture::Contains("redirects more than 5 times, mirror dropped."));
    EXPECT_TRUE(LogCapture::Contains("Download_Dispatch : mirror(" + loop->Url("/download/pkg.exe") +
                                     ") dropped, it redirects in a loop."));
    // Two planned transfers, each one request and five redirects.
    EXPECT_LE(PackageRequests(*loop), 12) << Describe(engine.Segments());
    if (withGoodMirror) {
      EXPECT_EQ(end, 5) << engine.GetResultString();
      EXPECT_TRUE(set.TargetMatches());
    } else {
      EXPECT_EQ(end, 4);
      EXPECT_EQ(engine.GetResultString(), "DispatchFailError");
      // Nothing of it can be resumed: the reserved target is gone.
      EXPECT_FALSE(Exists(set.Target()));
    }
  }
}

// Two mirrors that send a little, then reset every connection: they may take
// over from each other only until each has failed six transfers, and the
// download ends as failed after a bounded number of requests.
TEST(DownloadBoundsTest, MirrorsThatKeepFailingEndTheDownload) {
  const TimingScope timing(FastTiming());
  LogCapture log;
  MirrorSet set(3 * 1048576 + 5);
  ASSERT_TRUE(set.Ok());
  MirrorOptions failing;
  failing.resetAfter = 100000;
  MirrorFixture* a = set.Add(failing);
  MirrorFixture* b = set.Add(failing);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  Notifications notes;
  ListedMirrorEngine engine;
  engine.SetCallback(notes.Function());
  engine.mirrors = {a->Url("/download/pkg.exe"), b->Url("/download/pkg.exe")};
  ASSERT_EQ(engine.BeginDownload(set.Config(2)), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 4) << Describe(engine.Segments());
  engine.StopDownload();
  EXPECT_EQ(engine.GetResultString(), "DispatchFailError");
  EXPECT_LE(PackageRequests(*a) + PackageRequests(*b), 2 * (6 + 2));
}

// A descriptor and a mirror that both claim far more than the package holds
// (the mirror reports the claimed length but has only the real bytes): the
// download fails, and the target reserved at the claimed size is removed,
// since no chunk of it matched its digest.
TEST(DownloadBoundsTest, ReservedTargetThatCannotBeResumedIsRemovedOnFailure) {
  const TimingScope timing(FastTiming());
  LogCapture log;
  MirrorSet set(300000);
  ASSERT_TRUE(set.Ok());
  const std::int32_t claimed = 40 * 1048576;
  MirrorOptions lying;
  lying.reportedSize = claimed;
  MirrorFixture* mirror = set.Add(lying);
  ASSERT_NE(mirror, nullptr);

  DownloadConfig config = set.Config(2);
  config.size = claimed;
  config.chunkHashes.assign(40, std::string(32, '0'));  // digests of a package nobody has
  Notifications notes;
  ListedMirrorEngine engine;
  engine.SetCallback(notes.Function());
  engine.mirrors = {mirror->Url("/download/pkg.exe")};
  ASSERT_EQ(engine.BeginDownload(config), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 4);
  engine.StopDownload();
  EXPECT_FALSE(Exists(set.Target()));
  EXPECT_FALSE(Exists(set.Target() + ".runs"));
  EXPECT_TRUE(LogCapture::Contains("Download_DiscardTarget : removed " + set.Target()));
}

// A failed download whose first chunk arrived and matched its digest stays:
// the next run resumes it.
TEST(DownloadBoundsTest, ReservedTargetThatCanBeResumedStaysOnFailure) {
  const TimingScope timing(FastTiming());
  LogCapture log;
  MirrorSet set(3 * 1048576 + 5);
  ASSERT_TRUE(set.Ok());
  // The mirror falls silent (a reset could drop bytes the client had not
  // read yet): everything it sent, the first chunk whole, reaches the file.
  MirrorOptions failing;
  failing.stallAfter = 1048576 + 200000;
  MirrorFixture* mirror = set.Add(failing);
  ASSERT_NE(mirror, nullptr);

  Notifications notes;
  ListedMirrorEngine engine;
  engine.SetCallback(notes.Function());
  engine.mirrors = {mirror->Url("/download/pkg.exe")};
  ASSERT_EQ(engine.BeginDownload(set.Config(1)), S_OK);
  EXPECT_EQ(notes.WaitEnd(), 4);
  engine.StopDownload();
  struct stat info {};
  ASSERT_EQ(::stat(set.Target().c_str(), &info), 0);
  EXPECT_EQ(info.st_size, set.Package().size);
  EXPECT_FALSE(LogCapture::Contains("Download_DiscardTarget"));
}

// A mirror that damages every chunk it sends: it is dropped at its third bad
// chunk. With a good mirror beside it the package arrives whole; alone, the
// download ends with RepairFailError once no good source remains.
TEST(DownloadBoundsTest, MirrorThatSendsBadChunksIsDroppedAfterThree) {
  for (const bool withGoodMirror : {true, false}) {
    SCOPED_TRACE(withGoodMirror ? "with a good mirror" : "alone");
    const TimingScope timing(NoSweepTiming());
    LogCapture log;
    const long long size = 8 * 1048576 + 5;
    MirrorSet set(size);
    ASSERT_TRUE(set.Ok());
    MirrorOptions lying;
    for (long long offset = 100; offset < size; offset += 1048576) lying.flipOffsets.push_back(offset);
    MirrorFixture* liar = set.Add(lying);
    ASSERT_NE(liar, nullptr);
    MirrorFixture* good = withGoodMirror ? set.Add({}) : nullptr;
    if (withGoodMirror) {
      ASSERT_NE(good, nullptr);
    }

    Notifications notes;
    ListedMirrorEngine engine;
    engine.SetCallback(notes.Function());
    engine.mirrors = {liar->Url("/download/pkg.exe")};
    if (good != nullptr) engine.mirrors.push_back(good->Url("/download/pkg.exe"));
    ASSERT_EQ(engine.BeginDownload(set.Config(2)), S_OK);
    const int end = notes.WaitEnd(60000);
    engine.StopDownload();
    EXPECT_TRUE(LogCapture::Contains("Download_CheckChunk : mirror(" + liar->Url("/download/pkg.exe") +
                                     ") dropped after 3 bad chunks."));
    if (withGoodMirror) {
      EXPECT_EQ(end, 5) << engine.GetResultString() << "\n" << Describe(engine.Segments());
      EXPECT_TRUE(set.TargetMatches());
      EXPECT_FALSE(LogCapture::Contains("Download_CheckChunk : mirror(" + good->Url("/download/pkg.exe")));
    } else {
      EXPECT_EQ(end, 4);
      EXPECT_EQ(engine.GetResultString(), "RepairFailError");
      // Each chunk was asked of the liar once, and at most once more as a repair.
      EXPECT_LE(liar->PackageBytesSent(), 2 * size);
    }
  }
}

}  // namespace
}  // namespace orvane::test
