// SetupDlg: the download page, painted by the paint thread (and the window
// thread) under the paint lock. Its progress view shows the ring with the speed
// and percentage and tells the reporter and the information view; its failed
// view shows the greyed logo with the failure text and the retry button.
#include <algorithm>

#include "core/ProductConstants.h"
#include "download/IDownloader.h"
#include "platform/Clock.h"
#include "report/InstallReporter.h"
#include "ui/DownloadPageTexts.h"
#include "ui/InfoViewDlg.h"
#include "core/LanguageService.h"
#include "ui/ProgressRing.h"
#include "ui/SetupDlg.h"
#include "ui/SpeedMeter.h"

namespace orvane {
namespace {

constexpr int W = SetupDlg::kDesignWidth;
constexpr int H = SetupDlg::kDesignHeight;
constexpr platform::ColorRef kStatusColor(0xE58C19);
constexpr platform::ColorRef kFailureColor(0x373737);
constexpr platform::ColorRef kBottomBand(0xFDFBF7);
constexpr int kTextDownloadFailed = 41;

// What the download page reads of a downloader, in one snapshot.
struct Progress {
  // Only items whose state loads as kItemRunning add their speed, so a finished or waiting item
  // adds nothing.
  std::uint32_t speedSum = 0;  // running segments
  std::uint32_t done = 0;
  std::uint32_t total = 0;
};

// A null downloader yields all zeros; otherwise the downloader fills a status snapshot, its
// segments are refreshed, running speeds are summed and the byte counts are copied as they stand.
Progress ReadProgress(IDownloader* downloader) {
  Progress progress;
  if (downloader == nullptr) return progress;
  DownloadStatus status;
  downloader->GetDownloadStatus(status);
  RefreshSegments(&status);
  for (const auto& [id, item] : status.items) {
    if (item.state.load() == kItemRunning) progress.speedSum += item.speed.load();
  }
  progress.done = status.downloadedBytes;
  progress.total = status.totalBytes;
  return progress;
}

}  // namespace

// The lock covers only the swap, and the frame is requested after it is released, so
// CurrentDownloader in the painter is not held up by it.
void SetupDlg::SetDownloader(std::shared_ptr<IDownloader> downloader) {
  {
    std::lock_guard lock(m_downloaderMutex);
    m_downloader = std::move(downloader);
  }
  RequestFrame();
}

// The worker's running downloader wins; the one stored by SetDownloader serves only when the
// worker has none. The returned shared_ptr keeps the object alive while the painter reads it.
std::shared_ptr<IDownloader> SetupDlg::CurrentDownloader() {
  if (std::shared_ptr<IDownloader> running = Flow().Worker().CurrentDownloader()) return running;
  std::lock_guard lock(m_downloaderMutex);
  return m_downloader;
}

// The frame buffer is filled white once, on first use. A visible main button means the failed
// view, since the working view hides that button while progress shows.
void SetupDlg::PaintDownloadPage() {
  if (m_downloadFrame.empty()) m_downloadFrame.assign(static_cast<std::size_t>(W) * H, 0xFFFFFF);
  if (m_controls.mainButton != nullptr && m_controls.mainButton->IsVisible()) {
    PaintDownloadFailed();
  } else {
    PaintDownloadProgress();
  }
}

void SetupDlg::PaintDownloadProgress() {
  const SetupGeometry& g = m_geometry;
  platform::Canvas frame(W, H, m_window->Scale());
  // Above scale 1 the ring is drawn straight onto the canvas; at scale 1 it is composed into
  // m_downloadFrame, which is then loaded whole.
  if (frame.Scale() > 1) {
    DrawProgressRing(frame, m_pictures[kPictureLogo], m_pictures[kPictureLogoRing], g.logoX, g.logoY,
                     State().downloadPercent.load());
  } else {
    ComposeProgressRing({m_downloadFrame.data(), W, H}, m_pictures[kPictureLogo], m_pictures[kPictureLogoRing],
                        g.logoX, g.logoY, State().downloadPercent.load());
    frame.LoadPixels(m_downloadFrame.data(), W, H);
  }

  const std::shared_ptr<IDownloader> downloader = CurrentDownloader();
  const Progress progress = ReadProgress(downloader.get());
  const std::uint32_t now = platform::GetTickCount32();
  const std::uint32_t speed = DownloadSpeedMeter().Measure(progress.done, now, platform::GetTickCount32());
  // Unsigned subtraction survives the tick counter's wrap: a start of 4294967000 and a now of 704
  // give 1000 ms, so 1.0 s.
  const double elapsed = (now - State().downloadStartTick.load()) / 1000.0;
  // Bytes per second since the start, e.g. 5000000 bytes over 2.5 s gives 2000000; zero while no
  // time has passed, so nothing is divided by zero.
  const double average = elapsed > 0.0 ? progress.done / elapsed : 0.0;
  // Clamped to the largest 32-bit value before the cast, because converting a larger double is
  // undefined.
  const std::uint32_t averageSpeed = average >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(average);

  const DownloadPageTexts texts = ComputeDownloadPageTexts(progress.done, progress.total, speed);
  frame.SetTextColor(kStatusColor);
  frame.SetFont(m_fonts.status);
  namespace tf = platform::text_format;
  m_statusText = GetText(texts.statusTextId);
  // While running, the band from H-47 to H-27 holds the speed at the left, the percentage at the
  // right and a 300-pixel status box in the middle; otherwise the status alone spans the width
  // less 40 pixels on each side.
  if (texts.running) {
    platform::Rect speedRect{20, H - 47, 120, H - 27};
    frame.DrawText(texts.speed, speedRect, tf::kSingleLine | tf::kVCenter);
    platform::Rect percentRect{W - 120, H - 47, W - 20, H - 27};
    frame.DrawText(texts.percent, percentRect, tf::kSingleLine | tf::kVCenter | tf::kRight);
    platform::Rect statusRect{W / 2 - 150, H - 47, W / 2 + 150, H - 27};
    frame.DrawText(GetText(texts.statusTextId), statusRect, tf::kSingleLine | tf::kVCenter | tf::kCenter | tf::kFitText);
  } else {
    platform::Rect statusRect{40, H - 47, W - 40, H - 27};
    frame.DrawText(GetText(texts.statusTextId), statusRect, tf::kSingleLine | tf::kVCenter | tf::kCenter | tf::kFitText);
  }
  // Called only when a reporter exists; it receives the summed running speeds and the average
  // since the start.
  if (InstallReporter* report = State().Reporter()) {
    report->SetDownloadProgress(texts.reportProgress, static_cast<std::int32_t>(progress.speedSum),
                                static_cast<std::int32_t>(averageSpeed), State().cdnUsed.load());
  }
  m_window->Present(frame);
}

void SetupDlg::PaintDownloadFailed() { PaintFailedView(kTextDownloadFailed); }

// The greyed logo over the failure text `textId`, the main button ("Try Again") and the close button.
void SetupDlg::PaintFailedView(int textId) {
  // Refilled white on every call, so a ring left by the progress view never shows under the grey
  // logo.
  m_downloadFrame.assign(static_cast<std::size_t>(W) * H, 0xFFFFFF);
  const BMData& grey = m_pictures[kPictureLogoGrey];
  const SetupGeometry& g = m_geometry;
  // The copy stops at the frame's right and bottom edges, so any part of the logo reaching past
  // them is cut off.
  for (int y = 0; y < grey.Height() && g.logoY + y < H; ++y) {
    for (int x = 0; x < grey.Width() && g.logoX + x < W; ++x) {
      m_downloadFrame[static_cast<std::size_t>(g.logoY + y) * W + g.logoX + x] = grey.At(x, y);
    }
  }
  platform::Canvas frame(W, H, m_window->Scale());
  frame.LoadPixels(m_downloadFrame.data(), W, H);
  if (frame.Scale() > 1 && grey.Handle() != nullptr) {
    // The same logo from its 2x rendering, for a HiDPI frame.
    frame.DrawBitmap(*grey.Handle(), g.logoX, g.logoY);
  }
  const platform::Size client = m_window->ClientSize();
  frame.FillSolidRect({0, kBottomBandTop, client.width, kDesignHeight}, kBottomBand);

  // The failure text names the maker's site; the product's own site stands in it.
  const std::string text = ReplaceAll(GetText(textId), ORVANE_WEB_HOST, kWebSiteHost);
  m_statusText = text;
  frame.SetTextColor(kFailureColor);
  frame.SetFont(m_fonts.status);
  // An 80-pixel-high box starting 80 pixels below the logo's top, 30 pixels in from each side;
  // word break and fit keep long failure text inside it.
  platform::Rect textRect{30, g.logoY + 80, W - 30, g.logoY + 160};
  namespace tf = platform::text_format;
  frame.DrawText(text, textRect, tf::kCenter | tf::kVCenter | tf::kWordBreak | tf::kFitText);
  // The buttons and the focus ring are drawn after the text, so they stay on top of it.
  if (m_controls.mainButton != nullptr) m_controls.mainButton->Draw(&frame);
  if (m_controls.closeButton != nullptr) m_controls.closeButton->Draw(&frame);
  m_lists.DrawFocusRing(&frame);
  m_window->Present(frame);
}

}  // namespace orvane
