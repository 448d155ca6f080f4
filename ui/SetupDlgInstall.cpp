// SetupDlg: the install page. The animation thread composes the picture (the
// still logo, the working ripples with the growing disc, or the final picture)
// and hands each frame over through the two back buffers; the install painter
// (paint thread, under the paint lock) shows a handed frame with the
// percentage and the controls.
#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

constexpr int W = SetupDlg::kDesignWidth;
constexpr int H = SetupDlg::kDesignHeight;
constexpr std::size_t kFramePixels = static_cast<std::size_t>(W) * H;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFinalColor = 0x42237E;
constexpr std::uint32_t kStillPauseMs = 300;
// The animation thread sleeps until woken (a frame taken, a view or mode
// changed, closing); this long a sleep ends anyway, for a change nobody told.
constexpr std::chrono::milliseconds kSleepLook{1000};

}  // namespace

void SetupDlg::CreateFrameBuffers() {
  m_frameScale = m_window != nullptr ? m_window->Scale() : 1;
  m_backBuffers = std::make_unique<BackBuffers>(FramePixels());
  m_animation = std::make_unique<InstallAnimation>(W, H, m_geometry, m_pictures[kPictureInstallLogo],
                                                   m_pictures[kPictureBackground], m_frameScale);
}

std::size_t SetupDlg::FramePixels() const { return kFramePixels * m_frameScale * m_frameScale; }

void SetupDlg::PaintInstallPage() {
  if (m_backBuffers == nullptr || !m_backBuffers->HasFrame()) return;
  if (m_displayBuffer.empty()) m_displayBuffer.assign(FramePixels(), kWhite);
  const std::uint32_t* handed = m_backBuffers->Front();
  std::copy(handed, handed + FramePixels(), m_displayBuffer.begin());
  // At the scale the picture was composed at; the window adapts it to its own.
  platform::Canvas frame(W, H, m_frameScale);
  if (m_frameScale == 1) {
    frame.LoadPixels(m_displayBuffer.data(), W, H);
  } else {
    const int deviceWidth = W * m_frameScale;
    for (int y = 0; y < H * m_frameScale; ++y) {
      const std::uint32_t* row = m_displayBuffer.data() + static_cast<std::size_t>(y) * deviceWidth;
      std::copy(row, row + deviceWidth, frame.Pixels() + static_cast<std::size_t>(y) * frame.Stride());
    }
    frame.MarkDirty();
  }
  if (State().animationMode.load() == 1) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", State().installProgress.load() / 10);
    frame.SetTextColor(platform::ColorRef(0xFFFFFF));
    frame.SetFont(m_fonts.big);
    platform::Rect rect{W / 2 - 50, H - 80, W / 2 + 50, H - 20};
    namespace tf = platform::text_format;
    frame.DrawText(text, rect, tf::kSingleLine | tf::kVCenter | tf::kCenter);
  }
  m_lists.DrawAll(&frame);
  m_window->Present(frame);
  m_backBuffers->Release();
  m_animationWake.Notify();
}

void SetupDlg::StartAnimationThread() {
  if (m_animationThread.joinable() || m_backBuffers == nullptr) return;
  m_animationThread = std::thread([this] { AnimationThreadBody(); });
}

void SetupDlg::StopAnimationThread() {
  State().closing.store(true);
  m_animationWake.Notify();
  if (m_animationThread.joinable()) m_animationThread.join();
}

void SetupDlg::AnimationThreadBody() {
  if (m_animationFrame.empty()) m_animationFrame.assign(FramePixels(), kWhite);
  const PixelFrame frame{m_animationFrame.data(), W * m_frameScale, H * m_frameScale};
  int finalsHanded = 0;
  while (!State().closing.load()) {
    const int mode = State().animationMode.load();
    if (mode == 3 && finalsHanded >= 2) {
      // The final picture does not move: once both buffers have held it there
      // is nothing to compose until the mode changes.
      m_animationWake.WaitFor(kSleepLook);
      continue;
    }
    if (mode != 3) finalsHanded = 0;
    switch (mode) {
      case 1:
      case 2:
        m_animation->ComposeWorkingFrame(frame, platform::GetTickCount32(), State().installProgress.load());
        break;
      case 3:
        ComposeFinalPicture(frame);
        break;
      default:
        ComposeStillPicture(frame);
        break;
    }
    // The paint thread takes a frame every 10 ms and wakes this thread when
    // it does; on the other pages nobody takes one and this thread sleeps.
    while (!State().closing.load() && !m_backBuffers->CanWrite()) m_animationWake.WaitFor(kSleepLook);
    if (State().closing.load()) break;
    m_backBuffers->Put(m_animationFrame.data());
    m_framesHanded.fetch_add(1);
    if (mode == 3) ++finalsHanded;
  }
}

void SetupDlg::ComposeStillPicture(const PixelFrame& frame) {
  ShowWorkingView();
  std::fill(frame.pixels, frame.pixels + FramePixels(), kWhite);
  CopyPictureSkipping(frame, m_pictures[kPictureLogo], m_geometry.logoX, m_geometry.logoY, kWhite, m_frameScale);
  platform::SleepMs(kStillPauseMs);
  m_animation->ResetReveal();
  State().installProgress.store(0);
}

void SetupDlg::ComposeFinalPicture(const PixelFrame& frame) {
  std::fill(frame.pixels, frame.pixels + FramePixels(), kFinalColor);
  CopyPictureSkipping(frame, m_pictures[kPictureMascot], m_geometry.logoX + 50, m_geometry.logoY, kFinalColor,
                      m_frameScale);
}

}  // namespace orvane
