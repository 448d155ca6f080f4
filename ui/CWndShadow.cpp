/*
 * Builds and drives a shadow window behind a parent window. RenderShadow turns the parent's size
 * into a picture whose pixels hold alpha in the top byte and premultiplied red, green and blue
 * below it. It keeps the shape as one column span per row, stamps a round fading kernel along the
 * span edges, then fills the interior and clears what the parent covers. AttachShadow creates the
 * window once. ShadowParentProc then moves, rerenders, shows or hides it in step with the parent's
 * messages, with visibility tracked in m_status bits.
 */
#include "ui/CWndShadow.h"

#include <algorithm>
#include <cmath>

#include "platform/WindowSystem.h"

namespace orvane {

namespace msg = platform::msg;

namespace {

constexpr platform::WParam kSizeMaximized = 2;

// First and last column of a row of the shape; empty when first > last.
struct Span {
  int first;
  int last;
  bool Empty() const { return first > last; }
};

}  // namespace

// Red comes from the low byte of the COLORREF and lands in bits 16 to 23; each channel is scaled
// with integer division. For example, 0x323232 at alpha 30 gives 50 × 30 / 255 = 5 per channel.
std::uint32_t PremultiplyColor(std::uint32_t color, std::uint8_t alpha) {
  const std::uint32_t r = (color & 0xFF) * alpha / 255;
  const std::uint32_t g = ((color >> 8) & 0xFF) * alpha / 255;
  const std::uint32_t b = ((color >> 16) & 0xFF) * alpha / 255;
  return (r << 16) | (g << 8) | b;
}

std::vector<std::uint32_t> CWndShadow::RenderShadow(int width, int height) const {
  const int size = m_size;
  const int sharpness = m_sharpness;
  const int shadowWidth = width + 2 * size;
  const int shadowHeight = height + 2 * size;
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(shadowWidth) * shadowHeight, 0);
  if (width <= 0 || height <= 0) return bits;

  // Spans of the shape (a rectangle), shifted right by size; rows above and
  // below the parent are empty.
  const Span empty{shadowWidth, -1};
  std::vector<Span> spans(shadowHeight, empty);
  for (int y = 0; y < height; ++y) spans[y + size] = {size, width - 1 + size};
  // Each pass shrinks the shape by one pixel: a row's span becomes the overlap of its own span and
  // its two neighbours' spans, one column narrower at each end. With the defaults (size =
  // sharpness) no pass runs. The first and last rows are never changed.
  for (int pass = 0; pass < sharpness - size; ++pass) {
    std::vector<Span> shrunk = spans;
    for (int y = 1; y + 1 < shadowHeight; ++y) {
      shrunk[y].first = std::max({spans[y - 1].first, spans[y].first, spans[y + 1].first}) + 1;
      shrunk[y].last = std::min({spans[y - 1].last, spans[y].last, spans[y + 1].last}) - 1;
    }
    spans = std::move(shrunk);
  }

  // The kernel: solid inside the centre radius, fading linearly to 0 at k.
  const int k = std::max(size, sharpness);
  // With the defaults, k is 30 and centre is 0, so alpha falls from 30 at the kernel's middle,
  // through 15 at distance 15, to (1 − 30/31) × 30, which truncates to 0, at distance 30.
  const int centre = size > sharpness ? size - sharpness : 0;
  const int side = 2 * k + 1;
  std::vector<std::uint32_t> kernel(static_cast<std::size_t>(side) * side, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double d = std::hypot(x - k, y - k);
      int alpha = 0;
      if (d < centre) {
        alpha = m_darkness;
      } else if (d <= k) {
        alpha = static_cast<int>((1.0 - (d - centre) / (sharpness + 1)) * m_darkness);
      }
      kernel[static_cast<std::size_t>(y) * side + x] =
          (static_cast<std::uint32_t>(alpha) << 24) | PremultiplyColor(m_color, static_cast<std::uint8_t>(alpha));
    }
  }
  auto stamp = [&](int cx, int cy) {
    for (int ky = 0; ky < side; ++ky) {
      const int y = cy - k + ky;
      if (y < 0 || y >= shadowHeight) continue;
      for (int kx = 0; kx < side; ++kx) {
        const int x = cx - k + kx;
        if (x < 0 || x >= shadowWidth) continue;
        std::uint32_t& pixel = bits[static_cast<std::size_t>(y) * shadowWidth + x];
        // Alpha sits in the top byte and the colour is premultiplied by it, so the larger packed
        // value is the more opaque of two overlapping stamps.
        pixel = std::max(pixel, kernel[static_cast<std::size_t>(ky) * side + kx]);
      }
    }
  };
  // Soft border: stamps along each span's ends where its neighbours do not reach.
  for (int y = k; y < shadowHeight - k; ++y) {
    const Span s = spans[y];
    if (s.Empty()) continue;
    const Span above = y > 0 ? spans[y - 1] : empty;
    const Span below = y + 1 < shadowHeight ? spans[y + 1] : empty;
    // On inner rows only the two end columns are stamped. On the shape's top and bottom rows the
    // empty neighbour (first = shadowWidth, last = −1) clamps the range to the whole span.
    const int leftEnd = std::min(std::max(above.first, below.first) + 1, s.last);
    for (int x = s.first; x <= leftEnd; ++x) stamp(x, y);
    const int rightStart = std::max(std::min(above.last, below.last) - 1, s.first);
    for (int x = rightStart; x <= s.last; ++x) stamp(x, y);
  }
  // Solid part, cleared where the parent covers it.
  const std::uint32_t solid = (static_cast<std::uint32_t>(m_darkness) << 24) | PremultiplyColor(m_color, m_darkness);
  // With zero offsets, rowFrom and rowTo cover exactly the parent's rows, and every span pixel
  // there lies under the parent. The interior therefore ends up 0, and only the stamped border
  // outside the parent stays visible.
  const int rowFrom = std::min(k, std::max(size - m_yOffset, 0));
  const int rowTo = std::max(shadowHeight - k, std::min(height + size - m_yOffset, height + 2 * size));
  const int parentTop = size - m_yOffset;
  const int parentLeft = size - m_xOffset;
  for (int y = rowFrom; y < rowTo && y < shadowHeight; ++y) {
    const Span s = spans[y];
    if (s.Empty()) continue;
    const bool underParent = y >= parentTop && y < parentTop + height;
    for (int x = std::max(s.first, 0); x <= s.last && x < shadowWidth; ++x) {
      const bool covered = underParent && x >= parentLeft && x < parentLeft + width;
      bits[static_cast<std::size_t>(y) * shadowWidth + x] = covered ? 0u : solid;
    }
  }
  return bits;
}

platform::Point CWndShadow::ShadowOrigin(const platform::Rect& parentRect) const {
  // A parent at (100, 100) with the defaults puts the shadow at (70, 70), matching the size-pixel
  // margin that RenderShadow leaves.
  return {parentRect.left + m_xOffset - m_size, parentRect.top + m_yOffset - m_size};
}

void CWndShadow::AttachShadow(platform::Window& parent) {
  if (m_attached) return;
  // Set before creation, so after a nullptr window no later call tries again, and every other
  // method does nothing.
  m_attached = true;
  m_shadow = platform::Windows().CreateShadowWindow(&parent);
  if (m_shadow == nullptr) return;  // no compositor: no shadow
  m_status = kEnabled | kShown;
  ShowShadow(parent);
}

void CWndShadow::ShowShadow(platform::Window& parent) {
  if (m_shadow == nullptr) return;
  // Bits already set are not cleared here, and a minimized parent leaves kShown as it was.
  if ((m_status & kEnabled) != 0 && (m_status & kSwitchedOff) == 0 && parent.IsVisible()) {
    m_status |= kParentVisible;
    if (!parent.IsMinimized()) m_status |= kShown;
  }
  if ((m_status & kShown) != 0 && parent.IsVisible()) {
    m_shadow->Show();
    UpdateShadow(parent);
  } else {
    m_shadow->Hide();
  }
}

void CWndShadow::UpdateShadow(platform::Window& parent) {
  if (m_shadow == nullptr) return;
  const platform::Rect rect = parent.WindowRect();
  const platform::Point origin = ShadowOrigin(rect);
  const int width = rect.Width() + 2 * m_size;
  const int height = rect.Height() + 2 * m_size;
  m_shadow->Update(platform::Rect::FromSize(origin.x, origin.y, width, height),
                   RenderShadow(rect.Width(), rect.Height()));
}

void CWndShadow::ShadowParentProc(platform::Window& parent, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) {
  if (m_shadow == nullptr) return;
  const bool active = (m_status & kEnabled) != 0 && (m_status & kSwitchedOff) == 0;
  switch (message) {
    case msg::kMove:
      // A move only repositions the existing picture, even while the shadow is switched off.
      if ((m_status & kShown) != 0) m_shadow->Move(ShadowOrigin(parent.WindowRect()));
      break;
    case msg::kSize: {
      if (!active) break;
      if (wParam == kSizeMaximized || wParam == platform::kSizeMinimized) {
        m_shadow->Hide();
        m_status &= static_cast<std::uint8_t>(~kShown);
      } else if (parent.IsVisible()) {
        m_status |= kParentVisible;
        // Width is in the low word and height in the high word, compared word by word. Going from
        // 800×600 to 820×600 defers the new picture to the next paint, while shrinking rerenders
        // at once.
        const std::uint32_t size = static_cast<std::uint32_t>(lParam);
        if ((m_status & kShown) == 0) {
          m_status |= kShown;
          UpdateShadow(parent);
          m_shadow->Show();
          m_updatePending = true;
        } else if ((size & 0xFFFF) > (m_lastParentSize & 0xFFFF) || (size >> 16) > (m_lastParentSize >> 16)) {
          m_updatePending = true;
        } else {
          UpdateShadow(parent);
        }
      }
      // Recorded for every size message, including maximize and minimize.
      m_lastParentSize = static_cast<std::uint32_t>(lParam);
      break;
    }
    case msg::kPaint:
      if (m_updatePending) {
        UpdateShadow(parent);
        m_updatePending = false;
      }
      break;
    case msg::kShowWindow:
      if (!active) break;
      if (wParam != 0) {
        m_updatePending = true;
        ShowShadow(parent);
      } else {
        m_shadow->Hide();
        m_status &= static_cast<std::uint8_t>(~(kShown | kParentVisible));
      }
      break;
    case msg::kDestroy:
      m_shadow->Hide();
      break;
    default:
      break;
  }
}

CWndShadow& SetupWindowShadow() {
  // Constructed on the first call and kept until the process exits.
  static CWndShadow shadow;
  return shadow;
}

}  // namespace orvane
