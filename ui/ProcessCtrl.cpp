/*
 * A progress bar control whose settings sit behind a mutex, so its setters and SetPos may run on
 * any thread. Drawing copies the settings under the lock and paints without it, either on a given
 * canvas or, with none, on the parent window through PaintOnWindow.
 */
#include "ui/ProcessCtrl.h"

namespace orvane {

void ProcessCtrl::SetRange(std::int32_t minimum, std::int32_t maximum) {
  std::lock_guard lock(m_mutex);
  m_minimum = minimum;
  m_maximum = maximum;
}

void ProcessCtrl::SetPos(std::int32_t position) {
  {
    std::lock_guard lock(m_mutex);
    m_position = position;
  }
  Draw(nullptr);
}

std::int32_t ProcessCtrl::GetPos() const {
  std::lock_guard lock(m_mutex);
  return m_position;
}

void ProcessCtrl::SetBorder(std::int32_t width, ColorRef color) {
  std::lock_guard lock(m_mutex);
  m_borderWidth = width;
  m_borderColor = color;
}

void ProcessCtrl::SetBarColors(ColorRef filled, ColorRef empty) {
  std::lock_guard lock(m_mutex);
  m_filledColor = filled;
  m_emptyColor = empty;
}

std::int32_t ProcessCtrl::FilledWidthLocked(const CommonRect& inner) const {
  // A range of zero width has no defined fill; callers keep 0 to 100.
  if (m_maximum == m_minimum) return 0;
  // The caller holds m_mutex. A range of 0 to 100, position 40 and inner width 250 give 40 × 250 /
  // 100 = 100 pixels, with any fraction truncated.
  const double filled = static_cast<double>(m_position - m_minimum) * inner.width / (m_maximum - m_minimum);
  return static_cast<std::int32_t>(filled);
}

std::int32_t ProcessCtrl::FilledWidth() const {
  std::lock_guard lock(m_mutex);
  CommonRect inner = m_bounds;
  inner.Deflate(m_borderWidth);
  return FilledWidthLocked(inner);
}

int ProcessCtrl::Draw(platform::Canvas* canvas) {
  // A hidden bar draws nothing and returns 0; otherwise Draw returns 1, even with neither a canvas
  // nor a parent.
  if (!IsVisible()) return 0;
  if (canvas != nullptr) {
    DrawOn(*canvas);
  } else if (m_parent != nullptr) {
    m_parent->PaintOnWindow([this](platform::Canvas& window) { DrawOn(window); });
  }
  return 1;
}

void ProcessCtrl::DrawOn(platform::Canvas& canvas) {
  std::unique_lock lock(m_mutex);
  const CommonRect bounds = m_bounds;
  CommonRect inner = bounds;
  inner.Deflate(m_borderWidth);
  const std::int32_t filled = FilledWidthLocked(inner);
  const std::int32_t border = m_borderWidth;
  const ColorRef borderColor = m_borderColor;
  const ColorRef filledColor = m_filledColor;
  const ColorRef emptyColor = m_emptyColor;
  const bool bitmapMode = m_bitmapMode == 1;
  const platform::Bitmap* track = m_bitmaps[0];
  const platform::Bitmap* bar = m_bitmaps[1];
  // The copies let the painting below run without holding the mutex.
  lock.unlock();

  // The whole bounds take the border colour; the inner fills then leave only a frame of border
  // width showing.
  if (border > 0) FillSolidRect(&canvas, bounds, borderColor);
  // Only bitmap mode 1 uses the bitmaps: the track spans the inner rectangle and the bar the
  // filled width.
  if (bitmapMode) {
    DrawBitmapAt(&canvas, track, inner.left, inner.top, inner.width, inner.height);
    DrawBitmapAt(&canvas, bar, inner.left, inner.top, filled, inner.height);
    return;
  }
  FillSolidRect(&canvas, CommonRect(inner.left, inner.top, inner.left + filled, inner.bottom), filledColor);
  FillSolidRect(&canvas, CommonRect(inner.left + filled, inner.top, inner.right, inner.bottom), emptyColor);
}

}  // namespace orvane
