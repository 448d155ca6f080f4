// The working pages of the setup window: the download ring by quarters, the
// download page's texts and speed meter with a scripted downloader, the failed
// view, the install animation's reveal disc and ripples, the hand-over of
// frames through the back buffers, and the install percentage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/IDownloader.h"
#include "tests/ui/IdleDownloader.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "report/InstallReporter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/ui/OfflineSetup.h"
#include "ui/DownloadPageTexts.h"
#include "ui/InstallAnimation.h"
#include "core/LanguageService.h"
#include "ui/ProgressRing.h"
#include "ui/SetupDlg.h"
#include "ui/SpeedMeter.h"
#include "ui/WakeSignal.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::HeadlessWindowSystem;
constexpr int W = SetupDlg::kDesignWidth;
constexpr int H = SetupDlg::kDesignHeight;
namespace tf = platform::text_format;

// A downloader that reports what the test scripts.
class ScriptedDownloader : public test::IdleDownloader {
 public:
  std::atomic<std::uint32_t> done{0};
  std::atomic<std::uint32_t> total{0};
  std::atomic<std::uint32_t> segmentSpeed{0};

  HRESULT GetDownloadStatus(DownloadStatus& status) const override {
    status.downloadedBytes = done.load();
    status.totalBytes = total.load();
    for (int id = 1; id <= 3; ++id) {
      DownloadItem& item = status.items[id];
      item.id = id;
      item.speed = segmentSpeed.load();
      item.state = id == 3 ? kItemCompleted : kItemRunning;  // the finished one does not count
    }
    return S_OK;
  }
};

std::atomic<std::uint32_t> g_tick{0};
std::uint32_t PinnedTick() { return g_tick.load(); }

class SetupPaintTest : public ::testing::Test {
 protected:
  SetupPaintTest() {
    home.SetEnv("LC_ALL", "en_US.UTF-8");
    DownloadSpeedMeter().Reset();
  }
  ~SetupPaintTest() override {
    if (dialog) dialog->StopAnimationThread();  // ends the paint thread too (closing)
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    dialog.reset();
    platform::SetTickSource(nullptr);
  }

  void Open(bool paintThread = false) {
    dialog = std::make_unique<SetupDlg>();
    dialog->SetPaintThreadEnabled(paintThread);
    platform::DialogSpec spec;
    spec.clientSize = {W, H};
    window = static_cast<HeadlessWindow*>(system.CreateModeless(*dialog, spec));
    ASSERT_NE(window, nullptr);
    system.ProcessPending();
  }

  // The frame the window shows after one paint.
  platform::Canvas Paint() {
    dialog->OnPaint();
    return window->Snapshot();
  }

  // `text` drawn as the painter draws it, on `background`'s pixels.
  static platform::Canvas TextOn(const platform::Canvas& background, const std::string& text, platform::Rect rect,
                                 const platform::Font& font, platform::ColorRef color, unsigned format) {
    platform::Canvas out(background.Width(), background.Height());
    out.DrawCanvas(background, background.Bounds(), 0, 0);
    out.SetFont(font);
    out.SetTextColor(color);
    out.DrawText(text, rect, format);
    return out;
  }

  static int RegionDifferences(const platform::Canvas& a, const platform::Canvas& b, platform::Rect r) {
    int differences = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) differences += a.Pixel(x, y) != b.Pixel(x, y);
    }
    return differences;
  }

  test::TempHome home;
  test::OfflineSetup offline{home};
  test::LogCapture log;
  HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  std::unique_ptr<SetupDlg> dialog;
  HeadlessWindow* window = nullptr;
};

// --- the ring

struct RingFixture {
  BMData logo;
  BMData ring;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(W) * H);
  RingFixture() {
    logo.LoadFromResource(190);
    ring.LoadFromResource(183);
  }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * W + x]; }
  void Compose(int percent) { ComposeProgressRing({pixels.data(), W, H}, logo, ring, 184, 52, percent); }
};

struct RingCase {
  int percent;
  // Which quarters of the picture show the ring: lower-left, upper-left, upper-right, lower-right.
  bool lowerLeft, upperLeft, upperRight, lowerRight;
};

class ProgressRingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(ProgressRingTest, QuartersShowTheRingClockwiseFromTheBottom) {
  const RingCase c = GetParam();
  RingFixture f;
  ASSERT_EQ(f.logo.Width(), 255);
  ASSERT_EQ(f.ring.Width(), 255);
  f.Compose(c.percent);
  int ringPixels = 0;
  for (int y = 0; y < 255; ++y) {
    for (int x = 0; x < 255; ++x) {
      const bool left = x < 128;
      const bool lower = y >= 127;
      const bool reached = left ? (lower ? c.lowerLeft : c.upperLeft) : (lower ? c.lowerRight : c.upperRight);
      const std::uint32_t expected = (reached ? f.ring : f.logo).At(x, y);
      ASSERT_EQ(f.At(184 + x, 52 + y), expected) << "percent " << c.percent << " at " << x << "," << y;
      ringPixels += f.ring.At(x, y) != f.logo.At(x, y);
    }
  }
  EXPECT_GT(ringPixels, 1000);  // the pictures differ on the ring, so the check above sees it
  // Outside the logo the frame is white.
  EXPECT_EQ(f.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(f.At(W - 1, H - 1), 0xFFFFFFu);
  EXPECT_EQ(f.At(183, 100), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Quarters, ProgressRingTest,
                         ::testing::Values(RingCase{0, false, false, false, false},
                                           RingCase{25, true, false, false, false},
                                           RingCase{50, true, true, false, false},
                                           RingCase{75, true, true, true, false},
                                           RingCase{100, true, true, true, true}),
                         [](const ::testing::TestParamInfo<RingCase>& info) {
                           return "p" + std::to_string(info.param.percent);
                         });

TEST(ProgressRing, GrowsWithEveryPercent) {
  RingFixture f;
  int previous = -1;
  std::vector<int> shownAt;
  for (int p = 0; p <= 100; ++p) {
    f.Compose(p);
    int shown = 0;
    for (int y = 0; y < 255; ++y) {
      for (int x = 0; x < 255; ++x) {
        shown += f.ring.At(x, y) != f.logo.At(x, y) && f.At(184 + x, 52 + y) == f.ring.At(x, y);
      }
    }
    EXPECT_GE(shown, previous) << "at " << p << "%";
    previous = shown;
    shownAt.push_back(shown);
  }
  // Inside each quarter the ring is part-way.
  for (int q = 0; q < 4; ++q) {
    EXPECT_GT(shownAt[q * 25 + 12], shownAt[q * 25]) << "quarter " << q;
    EXPECT_LT(shownAt[q * 25 + 12], shownAt[q * 25 + 25]) << "quarter " << q;
  }
}

// On a scale-1 canvas the ring drawn from the bitmaps (what a HiDPI frame
// uses) is the composed ring, pixel for pixel, in every quarter.
TEST(ProgressRing, DrawnOnACanvasEqualsTheComposedPicture) {
  RingFixture f;
  for (int p : {0, 7, 25, 38, 50, 62, 75, 91, 100}) {
    f.Compose(p);
    platform::Canvas canvas(W, H);
    DrawProgressRing(canvas, f.logo, f.ring, 184, 52, p);
    int differences = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) differences += canvas.Pixel(x, y) != f.At(x, y);
    }
    EXPECT_EQ(differences, 0) << "at " << p << "%";
  }
}

// --- texts and speed

TEST(DownloadPageTexts, StatusTextsPercentagesAndReportProgress) {
  struct Row {
    std::uint32_t done, total;
    bool running;
    int textId;
    const char* percent;
    int reportProgress;
  };
  const Row rows[] = {
      {0, 0, false, 45, "", 0},            // nothing known yet
      {0, 20377688, false, 44, "", 0},     // total known, nothing done
      {20377688, 20377688, false, 44, "", 0},  // done: checking
      {996, 1000, true, 50, "100%", 99},   // 99.6 % rounds up in the text, truncates for the report
      {570, 1000, true, 50, "57%", 57},
      {1, 1000, true, 50, "0%", 0},
  };
  for (const Row& r : rows) {
    const DownloadPageTexts t = ComputeDownloadPageTexts(r.done, r.total, 2048);
    EXPECT_EQ(t.running, r.running) << r.done << "/" << r.total;
    EXPECT_EQ(t.statusTextId, r.textId) << r.done << "/" << r.total;
    EXPECT_EQ(t.percent, r.percent) << r.done << "/" << r.total;
    EXPECT_EQ(t.reportProgress, r.reportProgress) << r.done << "/" << r.total;
    EXPECT_EQ(t.speed, r.running ? "2.00KB/s" : "");
  }
}

TEST(DownloadPageTexts, SpeedTexts) {
  EXPECT_EQ(FormatSpeedText(1024), "1024Byte/s");
  EXPECT_EQ(FormatSpeedText(1025), "1.00KB/s");
  EXPECT_EQ(FormatSpeedText(1048576), "1024.00KB/s");
  EXPECT_EQ(FormatSpeedText(1048577), "1.00MB/s");
  EXPECT_EQ(FormatSpeedText(0), "0Byte/s");
}

TEST(SpeedMeter, MeasuresOverMoreThanASecond) {
  SpeedMeter meter;
  // Nothing measured yet: the first reading measures from tick 0.
  EXPECT_EQ(meter.Measure(4096, 2000, 2000), 2048u);
  // Within the second the speed holds.
  EXPECT_EQ(meter.Measure(9999, 2500, 2500), 2048u);
  EXPECT_EQ(meter.Measure(9999, 3000, 3000), 2048u);
  // Past it: (done − 4096) over 1.5 s.
  EXPECT_EQ(meter.Measure(4096 + 3072, 3500, 3500), 2048u);
  EXPECT_EQ(meter.Measure(4096 + 3072 + 1025, 4501, 4501), 1023u);
  // No time passed and no speed yet: nothing measured, nothing divided by zero.
  SpeedMeter fresh;
  EXPECT_EQ(fresh.Measure(100, 0, 0), 0u);
}

// --- the download page on the window

TEST_F(SetupPaintTest, DownloadPageShowsRingSpeedPercentageAndTellsTheReporter) {
  platform::SetTickSource(&PinnedTick);
  g_tick = 10000;
  Open();
  auto downloader = std::make_shared<ScriptedDownloader>();
  downloader->done = 3 * 1024 * 1024;
  downloader->total = 5 * 1024 * 1024;
  downloader->segmentSpeed = 1000;
  InstallReporter& reporter = *dialog->State().Reporter();
  dialog->SetDownloader(downloader);
  dialog->State().downloadStartTick = 10000 - 6000;
  dialog->State().downloadPercent = 60;
  dialog->UpdateCtrlStatus(kViewWorking);
  dialog->State().eInstall = 1;
  const platform::Canvas shown = Paint();

  RingFixture ring;
  ring.Compose(60);
  platform::Canvas expected(W, H);
  expected.LoadPixels(ring.pixels.data(), W, H);
  const platform::Rect logoArea{184, 52, 184 + 255, 52 + 255};
  EXPECT_EQ(RegionDifferences(shown, expected, logoArea), 0);

  // 3 MiB in 10 s since the meter's start: 314572 bytes per second.
  const platform::Font& font = dialog->Fonts().status;
  const platform::ColorRef color(0xE58C19);
  const struct {
    std::string text;
    platform::Rect rect;
    unsigned format;
  } texts[] = {
      {"307.20KB/s", {20, H - 47, 120, H - 27}, tf::kSingleLine | tf::kVCenter},
      {"60%", {W - 120, H - 47, W - 20, H - 27}, tf::kSingleLine | tf::kVCenter | tf::kRight},
      {GetText(50), {W / 2 - 150, H - 47, W / 2 + 150, H - 27}, tf::kSingleLine | tf::kVCenter | tf::kCenter},
  };
  for (const auto& t : texts) {
    const platform::Canvas withText = TextOn(expected, t.text, t.rect, font, color, t.format);
    EXPECT_GT(RegionDifferences(withText, expected, t.rect), 20) << t.text;
    EXPECT_EQ(RegionDifferences(shown, withText, t.rect), 0) << t.text;
  }
  // The report: progress 60, the two running segments' speeds, 3 MiB over 6 s.
  const std::string report = reporter.BuildFinalReport(FinalReportFlags{});
  EXPECT_NE(report.find("\"progress_rate\":60"), std::string::npos) << report;
  EXPECT_NE(report.find("\"speed\":2000"), std::string::npos) << report;
  EXPECT_NE(report.find("\"average_speed\":524288"), std::string::npos) << report;
}

TEST_F(SetupPaintTest, DownloadPageStatusTextBeforeAndAfterTheBytes) {
  platform::SetTickSource(&PinnedTick);
  g_tick = 5000;
  Open();
  dialog->UpdateCtrlStatus(kViewWorking);
  dialog->State().eInstall = 1;
  const platform::Rect band{40, H - 47, W - 40, H - 27};
  const platform::Font& font = dialog->Fonts().status;
  auto expectText = [&](int id, const char* when) {
    const platform::Canvas shown = Paint();
    platform::Canvas white(W, H);
    white.Clear(0xFFFFFF);
    const platform::Canvas withText =
        TextOn(white, GetText(id), band, font, platform::ColorRef(0xE58C19), tf::kSingleLine | tf::kVCenter | tf::kCenter);
    EXPECT_EQ(RegionDifferences(shown, withText, band), 0) << when;
  };
  expectText(45, "no downloader");
  auto downloader = std::make_shared<ScriptedDownloader>();
  dialog->SetDownloader(downloader);
  expectText(45, "total unknown");
  downloader->total = 1000;
  expectText(44, "done 0, total known");
  downloader->done = 1000;
  expectText(44, "done = total");
}

TEST_F(SetupPaintTest, FailedViewShowsTheGreyLogoTheTextAndTheButtons) {
  Open();
  dialog->UpdateCtrlStatus(kViewRetry);
  ASSERT_TRUE(dialog->Controls().mainButton->IsVisible());
  dialog->State().eInstall = 3;
  const platform::Canvas shown = Paint();
  const BMData& grey = dialog->Picture(kPictureLogoGrey);
  ASSERT_EQ(grey.Width(), 255);
  int differences = 0;
  for (int y = 0; y < 70; ++y) {  // above the failure text
    for (int x = 0; x < 255; ++x) differences += shown.Pixel(184 + x, 52 + y) != grey.At(x, y);
  }
  EXPECT_EQ(differences, 0);
  // The text's rectangle holds dark text; the bottom band is its own colour.
  int dark = 0;
  for (int y = 52 + 80; y < 52 + 160; ++y) {
    for (int x = 30; x < W - 30; ++x) dark += shown.Pixel(x, y) == 0x373737;
  }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(shown.Pixel(5, 400), 0xF7FBFDu);
  // The retry button is drawn in its place.
  const CommonRect b = dialog->Controls().mainButton->GetBounds();
  EXPECT_NE(shown.Pixel(b.left + 3, b.top + 3), 0xF7FBFDu);
}

// --- HiDPI

struct ScaledPage {
  const char* name;
  std::function<void(SetupDlg&)> show;
};

// How a W × H picture at scale 2 (`two`, device pixels, `stride` words a row)
// compares with the same picture at scale 1 (`one`, by logical pixel).
struct ScaleComparison {
  int differing = 0;  // logical pixels whose 2 × 2 mean is off the 1x pixel by more than 64 in a channel
  int detailed = 0;   // logical pixels whose four device pixels are not all alike
};

ScaleComparison CompareScales(const std::function<std::uint32_t(int, int)>& one, const std::uint32_t* two,
                              int stride) {
  ScaleComparison result;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const std::uint32_t square[4] = {two[2 * y * stride + 2 * x], two[2 * y * stride + 2 * x + 1],
                                       two[(2 * y + 1) * stride + 2 * x], two[(2 * y + 1) * stride + 2 * x + 1]};
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        int sum = 0;
        for (std::uint32_t q : square) sum += (q >> shift) & 0xFF;
        worst = std::max(worst, std::abs(sum / 4 - static_cast<int>((one(x, y) >> shift) & 0xFF)));
      }
      result.differing += worst > 64;
      result.detailed += ((square[0] ^ square[1]) | (square[0] ^ square[2]) | (square[0] ^ square[3])) & 0xFFFFFF ? 1 : 0;
    }
  }
  return result;
}

// The page `show` leads to, painted on a headless screen of `scale`.
platform::Canvas PaintAtScale(HeadlessWindowSystem& system, const ScaledPage& page, int scale) {
  system.SetScale(scale);
  SetupDlg dialog;
  dialog.SetPaintThreadEnabled(false);
  platform::DialogSpec spec;
  spec.clientSize = {W, H};
  auto* window = static_cast<HeadlessWindow*>(system.CreateModeless(dialog, spec));
  system.ProcessPending();
  page.show(dialog);
  dialog.OnPaint();
  platform::Canvas shown = window->Snapshot();
  dialog.StopAnimationThread();
  window->Destroy();
  system.ProcessPending();
  return shown;
}

// Each page on a screen of scale 2 is a frame of device pixels that, brought
// back to one pixel per logical pixel, is the 1x page but for the edges of
// texts and pictures; and it is not the 1x frame widened: texts and bitmaps
// have detail inside the logical pixels.
TEST_F(SetupPaintTest, PagesAtScaleTwoAreTheOneTimesPagesAtDevicePixels) {
  platform::SetTickSource(&PinnedTick);
  g_tick = 9000;
  const ScaledPage pages[] = {
      {"welcome", [](SetupDlg&) {}},
      {"download", [](SetupDlg& d) {
         d.Controls().customToggle->SetVisible(false);
         d.UpdateCtrlStatus(kViewWorking);
         d.State().downloadPercent = 62;
         d.State().eInstall = 1;
       }},
      {"finish", [](SetupDlg& d) {
         d.State().installOk = 1;
         d.UpdateCtrlStatus(kViewDone);
         d.SetInstallState(2);
       }},
  };
  for (const ScaledPage& page : pages) {
    SCOPED_TRACE(page.name);
    const platform::Canvas one = PaintAtScale(system, page, 1);
    const platform::Canvas two = PaintAtScale(system, page, 2);
    ASSERT_EQ(one.Scale(), 1);
    ASSERT_EQ(two.Scale(), 2);
    ASSERT_EQ(two.Bounds(), one.Bounds());
    const ScaleComparison c =
        CompareScales([&](int x, int y) { return one.Pixel(x, y); }, two.Pixels(), two.Stride());
    EXPECT_LT(c.differing, W * H / 500) << c.differing << " of " << W * H << " pixels differ";
    EXPECT_GT(c.detailed, 1000);
    RecordProperty(std::string(page.name) + "_differing", c.differing);
    RecordProperty(std::string(page.name) + "_detailed", c.detailed);
  }
}

// --- the install animation

struct AnimationFixture {
  BMData logo;
  BMData background;
  SetupGeometry geometry = SetupGeometry::Compute(W, H, 255, 255);
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(W) * H);
  std::unique_ptr<InstallAnimation> animation;
  AnimationFixture() {
    logo.LoadFromResource(132);
    background.LoadFromResource(185);
    animation = std::make_unique<InstallAnimation>(W, H, geometry, logo, background);
  }
  void Frame(std::uint32_t now, int progress) { animation->ComposeWorkingFrame({pixels.data(), W, H}, now, progress); }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * W + x]; }
};

// Composed at scale 2 for the same ticks and progress, the working frames are
// the 1x frames at device pixels: the same ripples and disc, the logo and the
// uncovered background from their 2x renderings.
TEST(InstallAnimation, ScaleTwoComposesTheSameFramesAtDevicePixels) {
  AnimationFixture f;
  const SetupGeometry geometry = SetupGeometry::Compute(W, H, 255, 255);
  InstallAnimation two(W, H, geometry, f.logo, f.background, 2);
  std::vector<std::uint32_t> device(static_cast<std::size_t>(W) * H * 4);
  for (int progress : {0, 300}) {
    SCOPED_TRACE("progress " + std::to_string(progress));
    for (std::uint32_t now = 1000; now < 1000 + 150 * 16; now += 16) {
      f.Frame(now, progress);
      two.ComposeWorkingFrame({device.data(), 2 * W, 2 * H}, now, progress);
    }
    EXPECT_EQ(two.RevealRadius(), f.animation->RevealRadius());
    const ScaleComparison c = CompareScales([&](int x, int y) { return f.At(x, y); }, device.data(), 2 * W);
    EXPECT_LT(c.differing, W * H / 500) << c.differing << " of " << W * H << " pixels differ";
    EXPECT_GT(c.detailed, 1000);
  }
}

TEST(InstallAnimation, GeometryOfTheWindow) {
  const SetupGeometry g = SetupGeometry::Compute(W, H, 255, 255);
  EXPECT_EQ(g.centerX, 311);
  EXPECT_EQ(g.centerY, 355);
  EXPECT_EQ(g.logoX, 184);
  EXPECT_EQ(g.logoY, 52);
  EXPECT_EQ(g.revealRadiusMax, 471);
  EXPECT_EQ(g.logoCornerRadius, 328);
}

TEST(InstallAnimation, RevealRadiusGrowsOnePixelPerFrameUpToTheProgressLimit) {
  struct Row {
    int progress;
    int frames;
    int radius;
  };
  for (const Row r : {Row{0, 5, 5}, Row{0, 40, 15}, Row{500, 100, 100}, Row{500, 400, 243}, Row{1000, 600, 471}}) {
    AnimationFixture f;
    for (int i = 0; i < r.frames; ++i) f.Frame(static_cast<std::uint32_t>(i * 10), r.progress);
    EXPECT_EQ(f.animation->RevealRadius(), r.radius) << r.progress << " after " << r.frames;
  }
  // A lower progress pulls the disc back to its limit; a reset starts from 0.
  AnimationFixture f;
  for (int i = 0; i < 300; ++i) f.Frame(0, 1000);
  f.Frame(0, 0);
  EXPECT_EQ(f.animation->RevealRadius(), 15);
  f.animation->ResetReveal();
  f.Frame(0, 1000);
  EXPECT_EQ(f.animation->RevealRadius(), 1);
}

TEST(InstallAnimation, RipplesShadeByDistanceAndAge) {
  AnimationFixture f;
  f.Frame(1000, 0);  // first ripple born at 1000
  f.Frame(2000, 0);  // a second one (the first is 1000 ms old, radius 178)
  ASSERT_EQ(f.animation->Ripples().size(), 2u);
  EXPECT_EQ(f.animation->Ripples()[0].radius, 178);
  EXPECT_EQ(f.animation->Ripples()[1].radius, 0);
  // Both at strength 0.05: white → 0xF9 → 0xF4 inside the older ring, white beyond.
  EXPECT_EQ(f.At(311 - 100, 355), 0xF4F4F4u);  // distance 100
  EXPECT_EQ(f.At(311 - 200, 355), 0xFFFFFFu);  // distance 200
  // The disc (radius 2) shows the background at the centre.
  EXPECT_EQ(f.At(311, 355), f.background.At(311, 355));
  // In their last two seconds ripples fade; at 5000 ms they are gone.
  f.Frame(5000, 0);
  ASSERT_EQ(f.animation->Ripples().size(), 3u);  // born 1000, 2000, 5000
  EXPECT_NEAR(f.animation->Ripples()[0].strength, 1000 * 0.000025, 1e-6);
  f.Frame(6000, 0);
  EXPECT_EQ(f.animation->Ripples().front().birth, 2000u);
  f.Frame(20000, 0);  // all old ones gone, a new one born
  ASSERT_EQ(f.animation->Ripples().size(), 1u);
  EXPECT_EQ(f.animation->Ripples()[0].birth, 20000u);
}

TEST(InstallAnimation, DiscUncoversTheBackgroundWithAnAntiAliasedEdge) {
  AnimationFixture f;
  for (int i = 0; i < 200; ++i) f.Frame(0, 1000);  // radius 200
  ASSERT_EQ(f.animation->RevealRadius(), 200);
  int inside = 0;
  int edge = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double d = f.animation->Distance(x, y);
      const int t = static_cast<int>(d);
      if (t < 199) {
        inside += f.At(x, y) == f.background.At(x, y);
        ASSERT_EQ(f.At(x, y), f.background.At(x, y)) << x << "," << y;
      } else if (t == 199 && f.background.At(x, y) != 0xFFFFFF) {
        // Under the edge: the logo where it has a pixel, else the ramp (white at time 0).
        const bool onLogo = x >= 184 && x < 184 + 255 && y >= 52 && y < 52 + 255;
        const std::uint32_t under = onLogo ? f.logo.At(x - 184, y - 52) : 0xFFFFFF;
        const std::uint32_t want = BlendPixel(under, f.background.At(x, y), d - t);
        ASSERT_EQ(f.At(x, y), want) << x << "," << y;
        ++edge;
      }
    }
  }
  EXPECT_GT(inside, 50000);
  EXPECT_GT(edge, 100);
  // The logo is drawn until the disc covers its corners (radius 328).
  int logoShown = 0;
  for (int y = 0; y < 255; ++y) {
    for (int x = 0; x < 255; ++x) {
      const std::uint32_t pixel = f.logo.At(x, y);
      if (pixel == 0xFFFFFF || f.animation->Distance(184 + x, 52 + y) < 201) continue;
      ASSERT_EQ(f.At(184 + x, 52 + y), pixel) << x << "," << y;
      ++logoShown;
    }
  }
  EXPECT_GT(logoShown, 1000);
}

TEST_F(SetupPaintTest, AnimationThreadWaitsWithBothBuffersFullAndResumes) {
  platform::ScaledClock fast(100);
  platform::ScopedProgramClock clock(fast);
  Open();
  dialog->State().animationMode = 1;
  dialog->State().eInstall = 2;  // the finish page takes no frames
  dialog->StartAnimationThread();
  auto waitFor = [](auto condition) {
    for (int i = 0; i < 20000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  };
  ASSERT_TRUE(waitFor([&] { return dialog->AnimationFramesHanded() >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(dialog->AnimationFramesHanded(), 2u);
  EXPECT_TRUE(dialog->GetBackBuffers()->Ready(0));
  EXPECT_TRUE(dialog->GetBackBuffers()->Ready(1));

  dialog->State().downloadFinished = true;
  dialog->State().eInstall = 1;
  const std::uint64_t before = window->FramesPresented();
  dialog->OnPaint();
  EXPECT_EQ(window->FramesPresented(), before + 1);
  ASSERT_TRUE(waitFor([&] { return dialog->AnimationFramesHanded() >= 3; }));
  dialog->OnPaint();
  dialog->OnPaint();
  ASSERT_TRUE(waitFor([&] { return dialog->AnimationFramesHanded() >= 5; }));
  dialog->StopAnimationThread();
}

// A wake-up given while nobody sleeps is kept for the next sleep, and taken once.
TEST(WakeSignal, KeepsAWakeUpGivenBeforeTheSleepAndTakesItOnce) {
  using std::chrono::milliseconds;
  WakeSignal wake;
  EXPECT_FALSE(wake.WaitFor(milliseconds(0)));
  wake.Notify();
  wake.Notify();
  EXPECT_TRUE(wake.WaitFor(milliseconds(0)));
  EXPECT_FALSE(wake.WaitFor(milliseconds(0)));
  EXPECT_EQ(wake.Notified(), 2u);
  std::thread giver([&] { wake.Notify(); });
  EXPECT_TRUE(wake.WaitFor(std::chrono::seconds(20)));  // an upper bound only: the giver ends it
  giver.join();
}

// On a page where nothing moves the paint thread composes nothing; a change
// (the pointer over the button, a progress value) brings one frame, which
// shows it.
TEST_F(SetupPaintTest, StillPageComposesOnlyWhenSomethingChanges) {
  platform::ScaledClock fast(100);
  platform::ScopedProgramClock clock(fast);
  Open(/*paintThread=*/true);
  window->KillTimer(kCountdownTimerId);
  dialog->State().installOk = 1;
  dialog->UpdateCtrlStatus(kViewDone);
  dialog->SetInstallState(kStageDone);
  auto waitFor = [](auto condition) {
    for (int i = 0; i < 20000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  };
  // Let the frames the set-up asked for come and go.
  std::uint64_t settled = dialog->FramesComposed();
  for (int quiet = 0; quiet < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t now = dialog->FramesComposed();
    quiet = now == settled ? quiet + 1 : 0;
    settled = now;
  }
  const platform::Canvas still = window->Snapshot();

  // 10 s of the program clock (at 50 ms a frame that was 200 frames before).
  platform::SleepMs(10000);
  EXPECT_EQ(dialog->FramesComposed(), settled);

  const CommonRect r = dialog->Controls().mainButton->GetBounds();
  const platform::Rect button{r.left, r.top, r.left + r.width, r.top + r.height};
  window->InjectMouseMove({r.left + r.width / 2, r.top + r.height / 2});
  system.ProcessPending();
  ASSERT_TRUE(waitFor([&] { return dialog->FramesComposed() >= settled + 1; }));
  platform::SleepMs(10000);
  EXPECT_EQ(dialog->FramesComposed(), settled + 1);
  EXPECT_GT(RegionDifferences(still, window->Snapshot(), button), 0) << "the hover colour is shown";

  dialog->State().installProgress = 500;
  dialog->OnProgress();
  ASSERT_TRUE(waitFor([&] { return dialog->FramesComposed() >= settled + 2; }));
  platform::SleepMs(10000);
  EXPECT_EQ(dialog->FramesComposed(), settled + 2);
}

TEST_F(SetupPaintTest, InstallPercentageShowsTenthsTruncated) {
  platform::ScaledClock fast(100);
  platform::ScopedProgramClock clock(fast);
  Open();
  dialog->State().animationMode = 3;  // the final picture: the same every frame
  dialog->UpdateCtrlStatus(kViewWorking);
  dialog->State().downloadFinished = true;
  dialog->State().eInstall = 1;
  dialog->StartAnimationThread();
  for (int i = 0; i < 20000 && dialog->AnimationFramesHanded() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(dialog->AnimationFramesHanded(), 2u);
  const platform::Canvas plain = Paint();  // no percentage outside working mode
  EXPECT_EQ(plain.Pixel(5, 200), 0x42237Eu);
  dialog->State().installProgress = 999;
  dialog->State().animationMode = 1;
  const platform::Canvas shown = Paint();  // the second final picture, with the percentage
  dialog->StopAnimationThread();
  const platform::Rect rect{W / 2 - 50, H - 80, W / 2 + 50, H - 20};
  const platform::Canvas want = TextOn(plain, "99%", rect, dialog->Fonts().big, platform::ColorRef(0xFFFFFF),
                                       tf::kSingleLine | tf::kVCenter | tf::kCenter);
  EXPECT_GT(RegionDifferences(want, plain, rect), 20);
  EXPECT_EQ(RegionDifferences(shown, want, rect), 0);
}

}  // namespace
}  // namespace orvane
