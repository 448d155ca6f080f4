// The dialog base on the headless window system: placement by DPI, the keys
// that end a dialog, and what a press does (capture or window move).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CommonDlg.h"
#include "ui/ControlLists.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::HeadlessWindowSystem;

// A dialog with one button at (10, 10)-(60, 40), routing the mouse as the
// skinned windows do, and recording the commands that reach it.
class TestDialog : public CommonDlg {
 public:
  // Sets the protected CommonDlg fields before any window exists, so sizes and close flags are in
  // place when Open creates the window. The button gets id 500 and is the only entry in the mouse
  // list.
  TestDialog(int useDesign, int width, int height, std::uint32_t flags) {
    useDesignSize = useDesign;
    designWidth = width;
    designHeight = height;
    closeFlags = flags;
    button.SetId(500);
    lists.AddMouse(&button);
  }
  // Only left press and release go to the mouse list, with the client point unpacked from lParam.
  // The list's return says whether a control took the press; every other message yields 0.
  LResult OnMessage(std::uint32_t message, WParam, LParam lParam) override {
    const platform::Point p = platform::PointFromLParam(lParam);
    if (message == platform::msg::kLButtonDown) return lists.LButtonDown(p.x, p.y);
    if (message == platform::msg::kLButtonUp) return lists.LButtonUp(p.x, p.y);
    return 0;
  }
  // Keeps only the low word of wParam, the command id, so tests can compare it with 500, kIdOk or
  // kIdCancel.
  LResult OnCommand(WParam wParam, LParam) override {
    commands.push_back(platform::LowWord(wParam));
    return 1;
  }

  ButtonCtrlEx button{this, 10, 10, 60, 40};
  ControlLists lists;
  std::vector<int> commands;
};

class CommonDlgTest : public ::testing::Test {
 protected:
  // Creates the dialog modeless with the given template size and pumps pending messages once. This
  // way initialisation and placement have run before the test reads the window.
  HeadlessWindow& Open(TestDialog& dialog, platform::Size templateSize = {300, 200}) {
    platform::DialogSpec spec;
    spec.clientSize = templateSize;
    platform::Window* window = system.CreateModeless(dialog, spec);
    EXPECT_NE(window, nullptr);
    system.ProcessPending();
    return static_cast<HeadlessWindow&>(*window);
  }

  HeadlessWindowSystem system;
  // scope is declared after system, so it is built after it and destroyed before it, while the
  // system still exists.
  platform::ScopedWindowSystem scope{system};
};

struct PlacementCase {
  int dpi;
  int useDesign;
  platform::Rect expected;
};
// Gives gtest a readable form of a case in failure output, such as 144dpi_design1.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.dpi << "dpi_design" << c.useDesign; }

class PlacementTest : public CommonDlgTest, public ::testing::WithParamInterface<PlacementCase> {};

// With the design size in use, 622×405 is scaled by dpi/96 and centred on 1920×1080 with fractions
// dropped. At 144 dpi: 622×1.5 = 933 and 405×1.5 = 607.5 → 607, so left = (1920−933)/2 = 493 and
// top = (1080−607)/2 = 236. At 96 dpi: left 649, top 337.
TEST_P(PlacementTest, DesignSizeScaledAndCentred) {
  system.SetScreenSize({1920, 1080});
  system.SetDpi(GetParam().dpi);
  TestDialog dialog(GetParam().useDesign, 622, 405, 0);
  HeadlessWindow& window = Open(dialog);
  EXPECT_EQ(window.WindowRect(), GetParam().expected);
  EXPECT_EQ(dialog.GetDpi(), GetParam().dpi);
}

// The third case shows that with useDesign 0 the 300×200 template is not scaled even at 144 dpi,
// only centred: left (1920−300)/2 = 810, top (1080−200)/2 = 440.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(PlacementCase{96, 1, platform::Rect::FromSize(649, 337, 622, 405)},
                      PlacementCase{144, 1, platform::Rect::FromSize(493, 236, 933, 607)},
                      // Without the design size the template size is only centred.
                      PlacementCase{144, 0, platform::Rect::FromSize(810, 440, 300, 200)}));

// At 120 dpi the factor is 1.25 and the fraction is dropped: 405 → 506.25 → 506, and 1 → 1.25 → 1.
TEST_F(CommonDlgTest, ScaleByDpiTruncates) {
  system.SetDpi(120);
  TestDialog dialog(1, 10, 10, 0);
  Open(dialog);
  EXPECT_EQ(dialog.ScaleByDpi(405), 506);  // 506.25
  EXPECT_EQ(dialog.ScaleByDpi(1), 1);
}

// Points scale by dpi/72 and Pixels96 by dpi/96. At 144 dpi: 22 pt → 44, 11 pt → 22, 14 px → 21.
// MulDiv rounds instead, so 11×96/72 = 14.67 gives 15 and 20×96/72 = 26.67 gives 27.
TEST_F(CommonDlgTest, FontSizesFollowTheirUnit) {
  system.SetDpi(144);
  TestDialog dialog(1, 10, 10, 0);
  Open(dialog);
  EXPECT_EQ(dialog.CreateUiFont(22, FontUnit::Points, "X").pixelHeight, 44);
  EXPECT_EQ(dialog.CreateUiFont(14, FontUnit::Pixels96, "X").pixelHeight, 21);
  EXPECT_EQ(dialog.CreateUiFont(11, FontUnit::Points, "X").pixelHeight, 22);
  EXPECT_EQ(MulDiv(11, 96, 72), 15);  // 14.67 rounds up
  EXPECT_EQ(MulDiv(20, 96, 72), 27);
  const platform::Font underlined = dialog.CreateUiFont(14, FontUnit::Pixels96, "微软雅黑", true);
  EXPECT_EQ(underlined.face, "微软雅黑");
  EXPECT_TRUE(underlined.underline);
  // A face longer than 32 characters is cut to its first 32, so the 40 'a's come back as 32.
  EXPECT_EQ(dialog.CreateUiFont(1, FontUnit::Pixels96, std::string(40, 'a').c_str()).face, std::string(32, 'a'));
}

struct KeyCase {
  std::uint32_t flags;
  HeadlessWindow::Key key;
  bool ends;
};
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << "flags" << c.flags << (c.key == HeadlessWindow::Key::kEnter ? "_enter" : "_escape");
}

class CloseKeyTest : public CommonDlgTest, public ::testing::WithParamInterface<KeyCase> {};

// Flag value 1 lets Escape end the dialog, 2 lets Enter end it, and 3 allows both. A key whose
// flag is clear reaches OnCommand as kIdOk (Enter) or kIdCancel (Escape); a key that ends the
// dialog reaches OnCommand not at all.
TEST_P(CloseKeyTest, KeyEndsTheDialogOnlyWhenItsFlagIsSet) {
  const KeyCase& c = GetParam();
  TestDialog dialog(1, 100, 100, c.flags);
  HeadlessWindow& window = Open(dialog);
  window.InjectKey(c.key);
  // The injected key is only queued; pumping delivers it.
  system.ProcessPending();
  EXPECT_EQ(window.IsAlive(), !c.ends);
  const int id = c.key == HeadlessWindow::Key::kEnter ? platform::kIdOk : platform::kIdCancel;
  if (c.ends) {
    EXPECT_TRUE(dialog.commands.empty());
  } else {
    EXPECT_EQ(dialog.commands, std::vector<int>{id}) << "a key that does not end the dialog is a command";
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, CloseKeyTest,
                         ::testing::Values(KeyCase{0, HeadlessWindow::Key::kEnter, false},
                                           KeyCase{0, HeadlessWindow::Key::kEscape, false},
                                           KeyCase{3, HeadlessWindow::Key::kEnter, true},
                                           KeyCase{3, HeadlessWindow::Key::kEscape, true},
                                           KeyCase{1, HeadlessWindow::Key::kEnter, false},
                                           KeyCase{1, HeadlessWindow::Key::kEscape, true},
                                           KeyCase{2, HeadlessWindow::Key::kEnter, true},
                                           KeyCase{2, HeadlessWindow::Key::kEscape, false}));

// A modal run ended by Enter returns 0.
class EnterOnInit : public TestDialog {
 public:
  // Flags 3 let Enter end the run.
  EnterOnInit() : TestDialog(1, 100, 100, 3) {}
  LResult OnInitDialog(platform::Window& window) override {
    // Runs the base initialisation before queuing Enter, so the key reaches an initialised dialog
    // inside the modal loop.
    CommonDlg::OnInitDialog(window);
    static_cast<HeadlessWindow&>(window).InjectKey(HeadlessWindow::Key::kEnter);
    return 1;
  }
};

TEST_F(CommonDlgTest, EnterEndsAModalRunWithZero) {
  EnterOnInit dialog;
  platform::DialogSpec spec;
  spec.clientSize = {100, 100};
  EXPECT_EQ(system.RunModal(dialog, spec), 0);
}

// Even with both close flags set, ids other than OK and Cancel pass through to OnCommand in order
// and leave the window open.
TEST_F(CommonDlgTest, OtherCommandsAlwaysReachOnCommand) {
  TestDialog dialog(1, 100, 100, 3);
  HeadlessWindow& window = Open(dialog);
  window.InjectCommand(7);
  window.InjectCommand(1612);
  system.ProcessPending();
  EXPECT_TRUE(window.IsAlive());
  EXPECT_EQ(dialog.commands, (std::vector<int>{7, 1612}));
}

// (150, 80) lies outside the button at (10, 10)-(60, 40), so the mouse list returns 0 and the
// dialog starts a window move. The move starts at the press in screen terms: the window's top-left
// plus the client point. No capture is taken, and the release sends no command.
TEST_F(CommonDlgTest, PressOutsideControlsMovesTheWindow) {
  TestDialog dialog(1, 200, 100, 0);
  HeadlessWindow& window = Open(dialog);
  const platform::Rect placed = window.WindowRect();
  window.InjectMouseDown({150, 80});
  system.ProcessPending();
  EXPECT_EQ(window.MoveDragsStarted(), 1);
  EXPECT_EQ(window.LastMoveDragPoint(), (platform::Point{placed.left + 150, placed.top + 80}));
  EXPECT_FALSE(window.HasCapture());
  window.InjectMouseUp({150, 80});
  system.ProcessPending();
  EXPECT_TRUE(dialog.commands.empty());
}

// The corner (60, 40) still hits, because right and bottom edges are inside. The press captures
// the mouse, and the release frees it and sends id 500.
TEST_F(CommonDlgTest, PressOnAControlCapturesUntilRelease) {
  TestDialog dialog(1, 200, 100, 0);
  HeadlessWindow& window = Open(dialog);
  window.InjectMouseDown({60, 40});  // the bottom-right corner of the button
  system.ProcessPending();
  EXPECT_TRUE(window.HasCapture());
  EXPECT_EQ(window.MoveDragsStarted(), 0);
  window.InjectMouseUp({60, 40});
  system.ProcessPending();
  EXPECT_FALSE(window.HasCapture());
  EXPECT_EQ(dialog.commands, std::vector<int>{500});
}

// The button ignores the press first while hidden, then while disabled, so each of the two clicks
// starts a move drag: two in all, with no command.
TEST_F(CommonDlgTest, HiddenOrDisabledButtonLetsThePressMoveTheWindow) {
  TestDialog dialog(1, 200, 100, 0);
  HeadlessWindow& window = Open(dialog);
  dialog.button.SetVisible(false);
  window.InjectClick({30, 20});
  system.ProcessPending();
  dialog.button.SetVisible(true);
  dialog.button.SetEnabled(false);
  window.InjectClick({30, 20});
  system.ProcessPending();
  EXPECT_EQ(window.MoveDragsStarted(), 2);
  EXPECT_FALSE(window.HasCapture());
  EXPECT_TRUE(dialog.commands.empty());
}

}  // namespace
}  // namespace orvane
