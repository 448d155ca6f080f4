
// The skinned message box on the headless window system: every way of ending
// it returns 1628, the message wraps and is centred in its rectangle, the
// frames have the box's colours, and without a display the box only reports
// its text on stderr.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/TempHome.h"
#include "tests/ui/PaintedMessageBox.h"
#include "ui/SkinMessageBox.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::HeadlessWindowSystem;

class SkinMessageBoxTest : public ::testing::Test {
 protected:
  // Runs a box on this thread while `drive` acts on it from another, once the
  // box has painted a frame. Returns the box's answer.
  int RunDriven(const std::string& message, const std::function<void(HeadlessWindow&, SkinMessageBox&)>& drive) {
    const std::size_t before = system.WindowsCreated();
    std::thread driver([&] {
      HeadlessWindow* window = system.WaitForWindow(before, 10000);
      ASSERT_NE(window, nullptr);
      SkinMessageBox* box = test::WaitForPaintedMessageBox();
      ASSERT_NE(box, nullptr);
      drive(*window, *box);
    });
    const int result = RunSkinMessageBox(nullptr, "Lumtar Orvane (x64)", message, "OK");
    driver.join();
    return result;
  }

  static void Click(HeadlessWindow& window, const CommonCtrl* control) {
    const CommonRect r = control->GetBounds();
    const platform::Point p{r.left + r.width / 2, r.top + r.height / 2};
    window.InjectMouseMove(p);
    window.InjectClick(p);
  }

  // First and last rows of the message rectangle holding dark text pixels.
  static std::pair<int, int> TextRows(const platform::Canvas& frame) {
    int first = -1;
    int last = -1;
    for (int y = 36; y < 156; ++y) {
      for (int x = 72; x < 388; ++x) {
        const std::uint32_t p = frame.Pixel(x, y);
        if (((p >> 16) & 0xFF) < 0x90 && (p & 0xFF) < 0x90) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    return {first, last};
  }

  test::TempHome home;
  HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
};

TEST_F(SkinMessageBoxTest, EveryWayOfEndingReturns1628) {
  const struct {
    const char* how;
    std::function<void(HeadlessWindow&, SkinMessageBox&)> drive;
  } ways[] = {
      {"close request", [](HeadlessWindow& w, SkinMessageBox&) { w.InjectClose(); }},
      {"close button", [](HeadlessWindow& w, SkinMessageBox& b) { Click(w, b.CloseButton()); }},
      {"OK button", [](HeadlessWindow& w, SkinMessageBox& b) { Click(w, b.FirstButton()); }},
      {"Enter", [](HeadlessWindow& w, SkinMessageBox&) { w.InjectKey(HeadlessWindow::Key::kEnter); }},
      {"Escape", [](HeadlessWindow& w, SkinMessageBox&) { w.InjectKey(HeadlessWindow::Key::kEscape); }},
  };
  for (const auto& way : ways) {
    EXPECT_EQ(RunDriven("The installation folder is not valid.", way.drive), 1628) << way.how;
    EXPECT_EQ(CurrentSkinMessageBox(), nullptr) << way.how;
  }
}

TEST_F(SkinMessageBoxTest, FrameColoursControlsAndPlacement) {
  platform::Canvas frame(1, 1);
  platform::Rect placed;
  RunDriven("Short.", [&](HeadlessWindow& w, SkinMessageBox& box) {
    frame = w.Snapshot();
    placed = w.WindowRect();
    EXPECT_EQ(box.FirstButton()->GetBounds().left, 160);
    EXPECT_EQ(box.FirstButton()->GetBounds().right, 260);
    EXPECT_TRUE(box.FirstButton()->IsVisible());
    w.InjectKey(HeadlessWindow::Key::kEscape);
  });
  EXPECT_EQ(placed.Width(), 420);
  EXPECT_EQ(placed.Height(), 210);
  EXPECT_EQ(placed.left, (1920 - 420) / 2);
  EXPECT_EQ(frame.Pixel(200, 2), platform::ColorRef(0xB5474A).ToPixel());  // title bar
  EXPECT_EQ(frame.Pixel(200, 60), 0xFFFFFFu);                               // body
  EXPECT_EQ(frame.Pixel(5, 205), platform::ColorRef(0xFDFBF7).ToPixel());  // bottom band
  int icon = 0;  // the warning icon
  for (int y = 90; y < 120; ++y) {
    for (int x = 32; x < 62; ++x) icon += frame.Pixel(x, y) != 0xFFFFFFu;
  }
  EXPECT_GT(icon, 100);
}

TEST_F(SkinMessageBoxTest, MessageWrapsAndIsCentredVertically) {
  struct Case {
    std::string message;
    int minLines;
  };
  const std::string word = "Installation needs more free space on the chosen drive. ";
  const std::string longText = word + word + word;
  std::string tooLong;
  for (int i = 0; i < 12; ++i) tooLong += word;
  std::pair<int, int> shortRows, longRows, tallRows;
  RunDriven("Short.", [&](HeadlessWindow& w, SkinMessageBox&) {
    shortRows = TextRows(w.Snapshot());
    w.InjectKey(HeadlessWindow::Key::kEnter);
  });
  RunDriven(longText, [&](HeadlessWindow& w, SkinMessageBox&) {
    longRows = TextRows(w.Snapshot());
    w.InjectKey(HeadlessWindow::Key::kEnter);
  });
  RunDriven(tooLong, [&](HeadlessWindow& w, SkinMessageBox&) {
    tallRows = TextRows(w.Snapshot());
    w.InjectKey(HeadlessWindow::Key::kEnter);
  });
  const int middle = (36 + 156) / 2;
  // One line, centred.
  EXPECT_LT(shortRows.second - shortRows.first, 20);
  EXPECT_NEAR((shortRows.first + shortRows.second) / 2, middle, 6);
  // Several lines (wrapped inside the rectangle), centred as a block.
  EXPECT_GT(longRows.second - longRows.first, 40);
  EXPECT_NEAR((longRows.first + longRows.second) / 2, middle, 6);
  // Taller than the rectangle: starts at its top.
  EXPECT_LT(tallRows.first, 36 + 6);
}

TEST_F(SkinMessageBoxTest, WithoutADisplayTheTextGoesToStderr) {
  testing::internal::CaptureStderr();
  const std::size_t windows = system.WindowsCreated();
  EXPECT_EQ(ShowSkinMessageBox(nullptr, "Lumtar Orvane (x64)", "Not enough free space.", "OK"), 1628);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Lumtar Orvane (x64)"), std::string::npos);
  EXPECT_NE(printed.find("Not enough free space."), std::string::npos);
  EXPECT_EQ(system.WindowsCreated(), windows);
}

}  // namespace
}  // namespace orvane
