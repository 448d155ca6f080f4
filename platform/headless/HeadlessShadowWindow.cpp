/*
 * Keeps a shadow window's bounds, pixels and visibility behind one mutex, so tests can read them.
 * Update replaces both the bounds and the pixels and counts the call. Move keeps the size. The
 * headless system creates one for any owner.
 */
#include "platform/headless/HeadlessShadowWindow.h"

#include "platform/headless/HeadlessWindowSystem.h"

namespace orvane::platform {

void HeadlessShadowWindow::Update(const Rect& screenRect, std::vector<std::uint32_t> pixels) {
  std::lock_guard lock(m_mutex);
  m_bounds = screenRect;
  m_pixels = std::move(pixels);
  ++m_updates;
}

void HeadlessShadowWindow::Move(Point topLeft) {
  std::lock_guard lock(m_mutex);
  // Only the top-left corner moves. The width and height from the last Update stay.
  m_bounds = Rect::FromSize(topLeft.x, topLeft.y, m_bounds.Width(), m_bounds.Height());
}

void HeadlessShadowWindow::Show() {
  std::lock_guard lock(m_mutex);
  m_visible = true;
}

void HeadlessShadowWindow::Hide() {
  std::lock_guard lock(m_mutex);
  m_visible = false;
}

bool HeadlessShadowWindow::IsVisible() const {
  std::lock_guard lock(m_mutex);
  return m_visible;
}

Rect HeadlessShadowWindow::Bounds() const {
  std::lock_guard lock(m_mutex);
  return m_bounds;
}

std::vector<std::uint32_t> HeadlessShadowWindow::Pixels() const {
  std::lock_guard lock(m_mutex);
  return m_pixels;
}

int HeadlessShadowWindow::Updates() const {
  std::lock_guard lock(m_mutex);
  return m_updates;
}

// The owner is ignored, and a shadow window is made even without a compositor.
std::unique_ptr<ShadowWindow> HeadlessWindowSystem::CreateShadowWindow(Window*) {
  return std::make_unique<HeadlessShadowWindow>();
}

}  // namespace orvane::platform
