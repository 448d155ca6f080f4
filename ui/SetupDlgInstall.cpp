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

// Copies the picture's pixels other than `skip` to (left, top) of the frame.
void CopyPictureSkipping(const PixelFrame& frame, const BMData& picture, int left, int top, std::uint32_t skip) {
  for (int y = 0; y < picture.Height(); ++y) {
    const int ty = top + y;
    if (ty < 0 || ty >= frame.height) continue;
    for (int x = 0; x < picture.Width(); ++x) {
      const int tx = left + x;
      const std::uint32_t pixel = picture.At(x, y) & 0x00FFFFFF;
      if (tx >= 0 && tx < frame.width && pixel != skip) frame.pixels[static_cast<std::size_t>(ty) * frame.width + tx] = pixel;
    }
  }
}

}  // namespace

void SetupDlg::CreateFrameBuffers() {
  m_backBuffers = std::make_unique<BackBuffers>(kFramePixels);
  m_animation = std::make_unique<InstallAnimation>(W, H, m_geometry, m_pictures[kPictureInstallLogo],
                                                   m_pictures[kPictureBackground]);
}

void SetupDlg::PaintInstallPage() {
  if (m_backBuffers == nullptr || !m_backBuffers->HasFrame()) return;
  if (m_displayBuffer.empty()) m_displayBuffer.assign(kFramePixels, kWhite);
  const std::uint32_t* handed = m_backBuffers->Front();
  std::copy(handed, handed + kFramePixels, m_displayBuffer.begin());
  platform::Canvas frame(W, H, m_window->Scale());
  frame.LoadPixels(m_displayBuffer.data(), W, H);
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
  if (m_animationFrame.empty()) m_animationFrame.assign(kFramePixels, kWhite);
  const PixelFrame frame{m_animationFrame.data(), W, H};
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
  UpdateCtrlStatus(kViewWorking);
  std::fill(frame.pixels, frame.pixels + kFramePixels, kWhite);
  CopyPictureSkipping(frame, m_pictures[kPictureLogo], m_geometry.logoX, m_geometry.logoY, kWhite);
  platform::SleepMs(kStillPauseMs);
  m_animation->ResetReveal();
  State().installProgress.store(0);
}

void SetupDlg::ComposeFinalPicture(const PixelFrame& frame) {
  std::fill(frame.pixels, frame.pixels + kFramePixels, kFinalColor);
  CopyPictureSkipping(frame, m_pictures[kPictureMascot], m_geometry.logoX + 50, m_geometry.logoY, kFinalColor);
}

}  // namespace orvane
