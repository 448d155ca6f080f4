// SetupDlg: the page painters. Each call renders one whole frame off-screen
// and presents it to the window in one step.
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

constexpr ColorRef kWhite(0xFFFFFF);
constexpr ColorRef kPanelBackground(0xFFFEFC);
constexpr ColorRef kBottomBand(0xFDFBF7);
constexpr int kTextInstallFailed = 53;

}  // namespace

// The base class paints first; every page painter below then runs under the paint lock, and a dead
// or missing window ends the call.
void SetupDlg::OnPaint() {
  CommonDlg::OnPaint();
  std::lock_guard lock(m_paintMutex);
  if (m_window == nullptr || !m_window->IsAlive()) return;
  m_framesComposed.fetch_add(1);
  // Cleared every frame, so a page that sets no status text leaves it empty.
  m_statusText.clear();
  switch (State().eInstall.load()) {
    case 0:
      PaintWelcomePage();
      break;
    case 1:
      // Stage 1 shows the download page until downloadFinished, then the install page; the
      // countdown is hidden in both cases.
      if (m_controls.countdownLabel != nullptr) m_controls.countdownLabel->SetVisible(false);
      if (State().downloadFinished.load()) {
        PaintInstallPage();
      } else {
        PaintDownloadPage();
      }
      break;
    case 2:
      PaintFinishPage();
      break;
    case kStageDownloadFailed:
      // PaintDownloadPage picks the failed view by itself, from the main button's visibility.
      PaintDownloadPage();
      break;
    case kStageInstallFailed:
      PaintFailedView(kTextInstallFailed);
      break;
    // Any other stage paints nothing, though PublishAccessible still runs.
    default:
      break;
  }
  PublishAccessible();
}

// A client area of zero width or height paints nothing. The canvas takes the client height, so an
// open panel below the design height is painted too.
void SetupDlg::PaintWelcomePage() {
  const platform::Size client = m_window->ClientSize();
  if (client.width <= 0 || client.height <= 0) return;
  platform::Canvas frame(kDesignWidth, client.height, m_window->Scale());
  const bool open = OptionsOpen();
  if (open) {
    frame.FillSolidRect({0, 0, client.width, kDesignHeight}, kWhite);
    frame.FillSolidRect({0, kDesignHeight, client.width, client.height}, kPanelBackground);
  } else {
    frame.FillSolidRect({0, 0, client.width, client.height}, kWhite);
  }
  frame.FillSolidRect({0, kBottomBandTop, client.width, kDesignHeight}, kBottomBand);
  m_lists.DrawAll(&frame);
  PresentFrame(frame, open);
}

// The background bitmap is preferred; raw pixels serve when it has no handle, and with neither the
// canvas is left as it starts.
void SetupDlg::PaintFinishPage() {
  platform::Canvas frame(kDesignWidth, kDesignHeight, m_window->Scale());
  const BMData& background = m_pictures[kPictureBackground];
  if (background.Handle() != nullptr) {
    // Drawn as a bitmap, so that a HiDPI frame takes it from its 2x rendering.
    frame.DrawBitmap(*background.Handle(), 0, 0);
  } else if (background.Width() > 0) {
    frame.LoadPixels(background.Pixels().data(), background.Width(), background.Height());
  }
  const platform::Size client = m_window->ClientSize();
  frame.FillSolidRect({0, kBottomBandTop, client.width, kDesignHeight}, kBottomBand);
  m_lists.DrawAll(&frame);
  PresentFrame(frame, false);
}

// With the panel closed or no path box, the frame goes up in one piece. Otherwise the four
// rectangles are a full-width top strip, the areas left and right of the box, and a full-width
// bottom strip.
void SetupDlg::PresentFrame(const platform::Canvas& frame, bool panelOpen) {
  if (!panelOpen || m_controls.pathEdit == nullptr) {
    m_window->Present(frame);
    return;
  }
  // Four pieces around the path box, so a frame never covers it.
  const platform::Rect e = m_controls.pathEditRect;
  const int right = m_window->ClientSize().width;
  const int bottom = frame.Height();
  m_window->PresentRect(frame, {0, 0, frame.Width(), e.top});
  m_window->PresentRect(frame, {0, e.top, e.left, e.bottom});
  m_window->PresentRect(frame, {e.right, e.top, right, e.bottom});
  m_window->PresentRect(frame, {0, e.bottom, frame.Width(), bottom});
}

}  // namespace orvane
