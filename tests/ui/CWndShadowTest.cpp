// The drop shadow: its picture (kernel and spans) for the setup window's size,
// and how the shadow window follows its parent on the headless window system.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/TempHome.h"
#include "ui/CWndShadow.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::HeadlessWindowSystem;

TEST(CWndShadow, PremultiplyColor) {
  EXPECT_EQ(PremultiplyColor(0x323232, 255), 0x323232u);
  EXPECT_EQ(PremultiplyColor(0x323232, 30), 0x050505u);  // 50 × 30 / 255 = 5
  EXPECT_EQ(PremultiplyColor(0x0000FF, 128), 0x800000u);  // red of a COLORREF goes to bits 16-23
  EXPECT_EQ(PremultiplyColor(0xFF0000, 127), 0x00007Fu);
  EXPECT_EQ(PremultiplyColor(0xFFFFFF, 0), 0u);
}

TEST(CWndShadow, PictureIsASoftBorderAroundTheWindow) {
  CWndShadow shadow;
  const int w = 622;
  const int h = 405;
  const std::vector<std::uint32_t> bits = shadow.RenderShadow(w, h);
  const int sw = w + 60;
  const int sh = h + 60;
  ASSERT_EQ(bits.size(), static_cast<std::size_t>(sw) * sh);
  auto alpha = [&](int x, int y) { return static_cast<int>(bits[static_cast<std::size_t>(y) * sw + x] >> 24); };
  // Nothing shows through the window.
  for (int y = 30; y < 30 + h; y += 7) {
    for (int x = 30; x < 30 + w; x += 5) ASSERT_EQ(bits[static_cast<std::size_t>(y) * sw + x], 0u) << x << "," << y;
  }
  // Next to each side the shadow is at its darkest (30 less one step), and it
  // fades to nothing 30 pixels out: (1 − d / 31) × 30.
  const int middleX = 30 + w / 2;
  const int middleY = 30 + h / 2;
  for (int d = 1; d <= 30; ++d) {
    const int want = static_cast<int>((1.0 - d / 31.0) * 30);
    EXPECT_EQ(alpha(29 - d + 1, middleY), want) << "left, " << d << " out";
    EXPECT_EQ(alpha(30 + w - 1 + d, middleY), want) << "right, " << d << " out";
    EXPECT_EQ(alpha(middleX, 29 - d + 1), want) << "top, " << d << " out";
    EXPECT_EQ(alpha(middleX, 30 + h - 1 + d), want) << "bottom, " << d << " out";
  }
  // The corners are round: the diagonal fades faster than the sides.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_LT(alpha(10, 10), alpha(10, middleY));
  // Colour (50, 50, 50) premultiplied by the alpha.
  const std::uint32_t edge = bits[static_cast<std::size_t>(middleY) * sw + 29];
  EXPECT_EQ(edge & 0xFFFFFF, PremultiplyColor(0x323232, static_cast<std::uint8_t>(edge >> 24)));
}

class ShadowFollowTest : public ::testing::Test {
 protected:
  struct Parent : platform::DialogProcedure {
    CWndShadow* shadow = nullptr;
    platform::LResult HandleMessage(platform::Window& window, std::uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam) override {
      shadow->AttachShadow(window);
      shadow->ShadowParentProc(window, message, wParam, lParam);
      return 0;
    }
  };

  test::TempHome home;
  HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
};

TEST_F(ShadowFollowTest, FollowsMovesSizesAndVisibility) {
  CWndShadow shadow;
  Parent parent;
  parent.shadow = &shadow;
  platform::DialogSpec spec;
  spec.clientSize = {622, 405};
  HeadlessWindow* window = static_cast<HeadlessWindow*>(system.CreateModeless(parent, spec));
  ASSERT_NE(window, nullptr);
  system.ProcessPending();
  ASSERT_TRUE(shadow.Attached());
  platform::ShadowWindow* s = shadow.Window();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsVisible());
  const platform::Rect r = window->WindowRect();
  EXPECT_EQ(s->Bounds(), platform::Rect::FromSize(r.left - 30, r.top - 30, 622 + 60, 405 + 60));
  EXPECT_EQ(s->Pixels(), shadow.RenderShadow(622, 405));

  // A move moves the shadow without a new picture.
  const int updates = s->Updates();
  window->SetPosition({100, 80});
  system.ProcessPending();
  EXPECT_EQ(s->Bounds().left, 70);
  EXPECT_EQ(s->Bounds().top, 50);
  EXPECT_EQ(s->Updates(), updates);

  // Larger: a new picture at the next paint; smaller: at once.
  window->Resize({622, 580});
  system.ProcessPending();
  window->Invalidate();
  system.ProcessPending();
  EXPECT_EQ(s->Bounds().Height(), 580 + 60);
  window->Resize({622, 405});
  system.ProcessPending();
  EXPECT_EQ(s->Bounds().Height(), 405 + 60);

  // Minimised or hidden: no shadow; shown again: the shadow returns.
  window->Minimize();
  system.ProcessPending();
  EXPECT_FALSE(s->IsVisible());
  window->Hide();
  system.ProcessPending();
  EXPECT_FALSE(s->IsVisible());
  window->Show();
  system.ProcessPending();
  EXPECT_TRUE(s->IsVisible());
  window->Destroy();
  system.ProcessPending();
  EXPECT_FALSE(s->IsVisible());
}

}  // namespace
}  // namespace orvane
