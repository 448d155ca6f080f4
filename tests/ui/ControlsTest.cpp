// The skinned controls: hit testing, the mouse table of the buttons, and what
// each control class draws for its state.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "ui/ButtonColorCtrlEx.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CheckButtonCtrlEx.h"
#include "ui/CommonRect.h"
#include "ui/ControlLists.h"
#include "ui/HyLinkCtrlEx.h"
#include "ui/ProcessCtrl.h"
#include "ui/StaticCtrl.h"

namespace orvane {
namespace {

// Records the commands the controls send.
class RecordingParent : public ControlParent {
 public:
  // Collects each id sent, in order.
  void SendCommand(int id) override { commands.push_back(id); }
  // Counts every paint request but runs the paint only when a window canvas is set. Controls whose
  // parent has no canvas therefore draw nothing and fail nothing.
  void PaintOnWindow(const std::function<void(platform::Canvas&)>& paint) override {
    ++windowPaints;
    if (window != nullptr) paint(*window);
  }
  std::vector<int> commands;
  int windowPaints = 0;
  platform::Canvas* window = nullptr;
};

platform::Bitmap Solid(int width, int height, std::uint32_t rgb) {
  platform::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  // The width is widened to size_t before the multiply, so the pixel count is not computed in int.
  bitmap.pixels.assign(static_cast<std::size_t>(width) * height, rgb);
  return bitmap;
}

// Pixels of `rgb` in row `y` between x0 and x1 (half-open).
int CountInRow(const platform::Canvas& canvas, int y, int x0, int x1, std::uint32_t rgb) {
  int count = 0;
  // The comparison yields 0 or 1, which is added to the count.
  for (int x = x0; x < x1; ++x) count += canvas.Pixel(x, y) == rgb;
  return count;
}

// CommonRect takes left, top, right, bottom and derives the size: 110−10 = 100 and 60−20 = 40.
// Deflate moves each side inward by the amount. A negative amount grows the rect, with left and
// top clamped at 0: 0−3 → 0, 1−3 → 0, while right and bottom become 10+3 = 13.
TEST(CommonRectTest, KeepsSizeAndDeflatesWithClamp) {
  CommonRect r(10, 20, 110, 60);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 40);
  r.Deflate(2);
  EXPECT_EQ(r, CommonRect(12, 22, 108, 58));
  CommonRect edge(0, 1, 10, 10);
  edge.Deflate(-3);  // grows outward, left and top stop at 0
  EXPECT_EQ(edge, CommonRect(0, 0, 13, 13));
}

// Hit testing includes all four edges: (10, 20) and (30, 40) hit, and one pixel past any edge
// misses.
TEST(CommonRectTest, EveryEdgeHits) {
  RecordingParent parent;
  ButtonCtrlEx button(&parent, 10, 20, 30, 40);
  EXPECT_TRUE(button.HitTest(10, 20));
  EXPECT_TRUE(button.HitTest(30, 40));  // right and bottom edges belong to the control
  EXPECT_TRUE(button.HitTest(30, 20));
  EXPECT_FALSE(button.HitTest(31, 30));
  EXPECT_FALSE(button.HitTest(20, 41));
  EXPECT_FALSE(button.HitTest(9, 30));
}

// One mouse event and what the button shows after it.
enum class Event { Move, Down, Up };
// result is the handler's return value; pressed is what IsPressed reports after the event.
struct Step {
  Event event;
  int x;
  int y;
  int result;
  ControlState state;
  bool pressed;
  int commands;  // commands sent so far
};
struct MouseCase {
  const char* name;
  bool visible;
  bool enabled;
  // visible and enabled are applied to the button before any step runs.
  std::vector<Step> steps;
};
void PrintTo(const MouseCase& c, std::ostream* out) { *out << c.name; }

class MouseTableTest : public ::testing::TestWithParam<MouseCase> {};

// Drives a button at (10, 10)-(50, 30) with id 77 through the steps. After each step it checks the
// return value, the state, the pressed flag and the running count of commands.
TEST_P(MouseTableTest, FollowsTheTable) {
  const MouseCase& c = GetParam();
  RecordingParent parent;
  ButtonCtrlEx button(&parent, 10, 10, 50, 30);
  button.SetId(77);
  button.SetVisible(c.visible);
  if (!c.enabled) button.SetEnabled(false);
  // A hidden or disabled button is checked against the state it had before the first event: Normal
  // for the hidden one, Disabled for the disabled one.
  const ControlState startState = button.GetState();
  int index = 0;
  for (const Step& step : c.steps) {
    int result = 0;
    switch (step.event) {
      case Event::Move: result = button.OnMouseMove(step.x, step.y); break;
      case Event::Down: result = button.OnLButtonDown(step.x, step.y); break;
      case Event::Up: result = button.OnLButtonUp(step.x, step.y); break;
    }
    const std::string where = std::string(c.name) + " step " + std::to_string(index++);
    EXPECT_EQ(result, step.result) << where;
    if (c.visible && c.enabled) {
      EXPECT_EQ(button.GetState(), step.state) << where;
    } else {
      EXPECT_EQ(button.GetState(), startState) << where << ": an ignoring button never changes";
    }
    EXPECT_EQ(button.IsPressed(), step.pressed) << where;
    EXPECT_EQ(static_cast<int>(parent.commands.size()), step.commands) << where;
  }
  // Every command sent carries the button's id.
  for (int id : parent.commands) EXPECT_EQ(id, 77);
}

// A second press outside, as the window sends while dragging, clears the press and returns 0; a
// later press inside takes it back. Only a release inside while pressed sends a command, so a
// release without a press returns 0 and keeps Hover. The edges case presses at (50, 30) and
// releases at (10, 10), both inside, and clicks. The last argument names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MouseTableTest,
    ::testing::Values(
        MouseCase{"hover_then_leave", true, true,
                  {{Event::Move, 20, 20, 1, Hover, false, 0}, {Event::Move, 60, 20, 0, Normal, false, 0}}},
        MouseCase{"click_inside", true, true,
                  {{Event::Down, 20, 20, 1, Pressed, true, 0},
                   {Event::Move, 21, 21, 1, Pressed, true, 0},
                   {Event::Up, 21, 21, 1, Normal, false, 1}}},
        MouseCase{"press_drag_off_release", true, true,
                  {{Event::Down, 20, 20, 1, Pressed, true, 0},
                   {Event::Down, 80, 20, 0, Normal, false, 0},  // the window routes drags as presses
                   {Event::Move, 80, 20, 0, Normal, false, 0},
                   {Event::Up, 80, 20, 0, Normal, false, 0}}},
        MouseCase{"press_drag_off_and_back_release", true, true,
                  {{Event::Down, 20, 20, 1, Pressed, true, 0},
                   {Event::Down, 80, 20, 0, Normal, false, 0},
                   {Event::Down, 25, 25, 1, Pressed, true, 0},
                   {Event::Move, 25, 25, 1, Pressed, true, 0},
                   {Event::Up, 25, 25, 1, Normal, false, 1}}},
        MouseCase{"release_without_press", true, true,
                  {{Event::Move, 20, 20, 1, Hover, false, 0}, {Event::Up, 20, 20, 0, Hover, false, 0}}},
        MouseCase{"release_outside_after_press", true, true,
                  {{Event::Down, 20, 20, 1, Pressed, true, 0}, {Event::Up, 5, 5, 0, Normal, false, 0}}},
        MouseCase{"press_on_edges", true, true,
                  {{Event::Down, 50, 30, 1, Pressed, true, 0}, {Event::Up, 10, 10, 1, Normal, false, 1}}},
        MouseCase{"hidden_ignores_click", false, true,
                  {{Event::Move, 20, 20, 0, Normal, false, 0},
                   {Event::Down, 20, 20, 0, Normal, false, 0},
                   {Event::Up, 20, 20, 0, Normal, false, 0}}},
        MouseCase{"disabled_ignores_click", true, false,
                  {{Event::Move, 20, 20, 0, Disabled, false, 0},
                   {Event::Down, 20, 20, 0, Disabled, false, 0},
                   {Event::Up, 20, 20, 0, Disabled, false, 0}}}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// SetEnabled(true) leaves the Disabled state in place. The next move, here outside at (50, 50),
// sets it to Normal.
TEST(ButtonCtrlExTest, ReEnabledKeepsDisabledLookUntilNextMove) {
  RecordingParent parent;
  ButtonCtrlEx button(&parent, 0, 0, 10, 10);
  button.SetEnabled(false);
  EXPECT_EQ(button.GetState(), Disabled);
  button.SetEnabled(true);
  EXPECT_EQ(button.GetState(), Disabled);
  button.OnMouseMove(50, 50);
  EXPECT_EQ(button.GetState(), Normal);
}

// A new button has id −1, is visible and enabled, and carries four preset text colours, one per
// state. A StaticCtrl starts with default-built colours instead.
TEST(ButtonCtrlExTest, DefaultsOfAButtonAndOfALabel) {
  RecordingParent parent;
  ButtonCtrlEx button(&parent, 0, 0, 10, 10);
  EXPECT_EQ(button.GetId(), -1);
  EXPECT_EQ(button.GetTextFormat(), 0x25u);
  EXPECT_TRUE(button.IsVisible());
  EXPECT_TRUE(button.IsEnabled());
  const StateColors expected{ColorRef(0x333333), ColorRef(0x666666), ColorRef(0x111111), ColorRef(0x999999)};
  EXPECT_EQ(button.GetTextColors(), expected);
  StaticCtrl label(&parent, 0, 0, 10, 10);
  EXPECT_EQ(label.GetTextColors(), StateColors{});
}

// The routing of the owning window over a mouse list of two adjacent buttons.
TEST(ControlListsTest, PressMovesToTheControlUnderTheMouse) {
  RecordingParent parent;
  ButtonCtrlEx left(&parent, 0, 0, 20, 20);
  ButtonCtrlEx right(&parent, 30, 0, 50, 20);
  left.SetId(1);
  right.SetId(2);
  ControlLists lists;
  lists.AddMouse(&left);
  lists.AddMouse(&right);
  EXPECT_EQ(lists.LButtonDown(10, 10), 1);
  EXPECT_TRUE(lists.MouseDown());
  // A move with the mouse button held carries the press from the left control to the right one
  // under the mouse.
  lists.MouseMove(40, 10, true);
  EXPECT_FALSE(left.IsPressed());
  EXPECT_TRUE(right.IsPressed());
  EXPECT_EQ(right.GetState(), Pressed);
  // The release over the right control ends the press and sends only its id 2.
  EXPECT_EQ(lists.LButtonUp(40, 10), 1);
  EXPECT_FALSE(lists.MouseDown());
  EXPECT_EQ(parent.commands, std::vector<int>{2});
}

TEST(ControlListsTest, PressOutsideEveryControlIsNotTaken) {
  RecordingParent parent;
  ButtonCtrlEx button(&parent, 0, 0, 20, 20);
  ControlLists lists;
  lists.AddMouse(nullptr);  // empty entries are skipped
  lists.AddMouse(&button);
  // A press on no control returns 0 and leaves no press recorded.
  EXPECT_EQ(lists.LButtonDown(100, 100), 0);
  EXPECT_FALSE(lists.MouseDown());
}

TEST(ControlListsTest, MouseListAppendsToThePaintListInOrder) {
  RecordingParent parent;
  StaticCtrl label(&parent, 0, 0, 1, 1);
  ButtonCtrlEx a(&parent, 0, 0, 1, 1);
  ButtonCtrlEx b(&parent, 0, 0, 1, 1);
  ControlLists lists;
  lists.AddMouse(&a);
  lists.AddPaint(&label);
  lists.AddMouse(&b);
  // The mouse entries go after the existing paint entries, in their add order. So label comes
  // first even though it was added between a and b.
  lists.AppendMouseToPaint();
  EXPECT_EQ(lists.PaintList(), (std::vector<CommonCtrl*>{&label, &a, &b}));
}

// --- drawing

TEST(ButtonCtrlExDrawTest, DrawsTheBitmapOfItsState) {
  RecordingParent parent;
  const platform::Bitmap normal = Solid(10, 10, 0x101010);
  const platform::Bitmap hover = Solid(10, 10, 0x202020);
  const platform::Bitmap pressed = Solid(10, 10, 0x303030);
  ButtonCtrlEx button(&parent, 2, 2, 12, 12);
  // Bitmap mode 1 draws the bitmap of the current state: normal, hover or pressed.
  button.SetBitmapMode(1);
  button.SetBitmaps(&normal, &hover, &pressed);
  platform::Canvas canvas(16, 16);
  canvas.Clear(0xFFFFFF);
  // Draw returns 1 when it drew. The bitmap covers only the bounds from (2, 2), so (1, 1) stays
  // white.
  EXPECT_EQ(button.Draw(&canvas), 1);
  EXPECT_EQ(canvas.Pixel(5, 5), 0x101010u);
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
  button.OnMouseMove(5, 5);
  button.Draw(&canvas);
  EXPECT_EQ(canvas.Pixel(5, 5), 0x202020u);
  button.OnLButtonDown(5, 5);
  button.Draw(&canvas);
  EXPECT_EQ(canvas.Pixel(5, 5), 0x303030u);
  button.SetEnabled(false);  // no disabled bitmap: nothing drawn over the last one
  canvas.Clear(0xFFFFFF);
  button.Draw(&canvas);
  EXPECT_EQ(canvas.Pixel(5, 5), 0xFFFFFFu);
  button.SetVisible(false);
  // The button is still hidden for both calls, and each returns 0.
  EXPECT_EQ(button.Draw(&canvas), 0);
  EXPECT_EQ(button.Draw(nullptr), 0);
}

TEST(ButtonColorCtrlExDrawTest, OuterBorderAndInnerFillByState) {
  RecordingParent parent;
  ButtonColorCtrlEx button(&parent, 0, 0, 20, 10);
  // Outer colours paint the border and inner colours the fill, each chosen by state; only the
  // normal and hover slots are non-zero here.
  button.SetOuterColors(ColorRef(0x0000FF), ColorRef(0x00FF00), ColorRef(0), ColorRef(0));
  button.SetInnerColors(ColorRef(0xFF0000), ColorRef(0x00FF00), ColorRef(0), ColorRef(0));
  // With a border of 2, (1, 1) lies in the border and (10, 5) in the fill; (21, 5) is past the
  // right edge at 20.
  button.SetBorderWidth(2);
  platform::Canvas canvas(24, 12);
  canvas.Clear(0xFFFFFF);
  button.Draw(&canvas);
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFF0000u);   // COLORREF 0x0000FF is red
  EXPECT_EQ(canvas.Pixel(10, 5), 0x0000FFu);  // COLORREF 0xFF0000 is blue
  EXPECT_EQ(canvas.Pixel(21, 5), 0xFFFFFFu);
}

// With no colours set nothing is filled, so with no caption the middle row stays white. Once a
// caption and black text are set, more than 20 pixels change while the corners stay white.
TEST(ButtonColorCtrlExDrawTest, WithoutFillsOnlyTheTextIsDrawn) {
  RecordingParent parent;
  ButtonColorCtrlEx button(&parent, 0, 0, 120, 30);
  platform::Canvas canvas(120, 30);
  canvas.Clear(0xFFFFFF);
  button.Draw(&canvas);
  EXPECT_EQ(CountInRow(canvas, 15, 0, 120, 0xFFFFFF), 120) << "no fill without caption";
  button.SetCaption("Start");
  button.SetTextColors(ColorRef(0x000000), ColorRef(0), ColorRef(0), ColorRef(0));
  button.Draw(&canvas);
  int dark = 0;
  for (int y = 0; y < 30; ++y) dark += 120 - CountInRow(canvas, y, 0, 120, 0xFFFFFF);
  EXPECT_GT(dark, 20) << "the caption is drawn";
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(118, 28), 0xFFFFFFu);
}

// The image rect is an offset and size inside the control, so the bitmap lands at (10+0, 10+3) and
// (23, 26) is its last pixel. Checked with Hover picks the checked hover bitmap; unchecked with
// Hover picks the plain hover one.
TEST(CheckButtonCtrlExDrawTest, CheckedAndHoveredShowsCheckedHoverBitmapAtImageRect) {
  RecordingParent parent;
  const platform::Bitmap plain = Solid(14, 14, 0x111111);
  const platform::Bitmap plainHover = Solid(14, 14, 0x222222);
  const platform::Bitmap checked = Solid(14, 14, 0x333333);
  const platform::Bitmap checkedHover = Solid(14, 14, 0x444444);
  CheckButtonCtrlEx check(&parent, 10, 10, 100, 30);
  check.SetBitmapMode(1);
  check.SetBitmaps(&plain, &plainHover, &plain);
  check.SetCheckedBitmaps(&checked, &checkedHover, &checked);
  check.SetImageRect(0, 3, 14, 14);
  platform::Canvas canvas(120, 40);
  canvas.Clear(0xFFFFFF);
  check.SetCheck(true);
  // (50, 20) is inside, so the check becomes Hover. The ASSERT stops the test otherwise, since
  // every pixel check below depends on that state.
  check.OnMouseMove(50, 20);
  ASSERT_EQ(check.GetState(), Hover);
  check.Draw(&canvas);
  EXPECT_EQ(canvas.Pixel(10, 13), 0x444444u);
  EXPECT_EQ(canvas.Pixel(23, 26), 0x444444u);
  EXPECT_EQ(canvas.Pixel(10, 12), 0xFFFFFFu) << "the image sits 3 pixels down";
  EXPECT_EQ(canvas.Pixel(24, 13), 0xFFFFFFu) << "the image is 14 wide";
  check.SetCheck(false);
  check.Draw(&canvas);
  EXPECT_EQ(canvas.Pixel(10, 13), 0x222222u);
}

// A click sends the id 5 but leaves GetCheck false.
TEST(CheckButtonCtrlExTest, DoesNotToggleItself) {
  RecordingParent parent;
  CheckButtonCtrlEx check(&parent, 0, 0, 20, 20);
  check.SetId(5);
  check.OnLButtonDown(5, 5);
  check.OnLButtonUp(5, 5);
  EXPECT_FALSE(check.GetCheck());
  EXPECT_EQ(parent.commands, std::vector<int>{5});
}

// Mode 1 draws the first bitmap at its own 4×4 size from the control's top-left, leaving the rest
// of the 8×8 bounds untouched.
TEST(StaticCtrlDrawTest, UsesItsCurrentColourAndFirstBitmap) {
  RecordingParent parent;
  const platform::Bitmap picture = Solid(4, 4, 0x123456);
  StaticCtrl label(&parent, 0, 0, 8, 8);
  label.SetBitmapMode(1);
  label.SetBitmaps(&picture, nullptr, nullptr);
  platform::Canvas canvas(10, 10);
  canvas.Clear(0xFFFFFF);
  EXPECT_EQ(label.Draw(&canvas), 1);
  EXPECT_EQ(canvas.Pixel(3, 3), 0x123456u);
  EXPECT_EQ(canvas.Pixel(5, 5), 0xFFFFFFu) << "a smaller bitmap leaves the rest";
}

// With a null canvas the label asks its parent to paint on the window. That counts as one paint
// and, since window is set, puts the bitmap there.
TEST(StaticCtrlDrawTest, WithoutCanvasDrawsOnTheWindow) {
  RecordingParent parent;
  platform::Canvas window(10, 10);
  window.Clear(0xFFFFFF);
  parent.window = &window;
  const platform::Bitmap picture = Solid(4, 4, 0x654321);
  StaticCtrl label(&parent, 0, 0, 4, 4);
  label.SetBitmapMode(1);
  label.SetBitmaps(&picture, nullptr, nullptr);
  EXPECT_EQ(label.Draw(nullptr), 1);
  EXPECT_EQ(parent.windowPaints, 1);
  EXPECT_EQ(window.Pixel(1, 1), 0x654321u);
}

// Hover switches to the underlined hover font. The lambda counts non-white pixels on a fresh
// canvas each time, so the hovered count exceeds the plain one by the underline.
TEST(HyLinkCtrlExDrawTest, HoverFontUnderlinesTheText) {
  RecordingParent parent;
  platform::Font plain{"DejaVu Sans", 14, 0, false};
  platform::Font underlined{"DejaVu Sans", 14, 0, true};
  HyLinkCtrlEx link(&parent, 0, 0, 100, 20);
  link.SetCaption("licence");
  link.SetTextFormat(0x24);
  link.SetFont(&plain);
  link.SetHoverFont(&underlined);
  link.SetTextColors(ColorRef(0), ColorRef(0), ColorRef(0), ColorRef(0));
  auto darkPixels = [&link]() {
    platform::Canvas canvas(100, 20);
    canvas.Clear(0xFFFFFF);
    link.Draw(&canvas);
    int dark = 0;
    for (int y = 0; y < 20; ++y) dark += 100 - CountInRow(canvas, y, 0, 100, 0xFFFFFF);
    return dark;
  };
  const int normal = darkPixels();
  // (10, 10) is inside the link, so it becomes Hover.
  link.OnMouseMove(10, 10);
  const int hovered = darkPixels();
  EXPECT_GT(normal, 0);
  EXPECT_GT(hovered, normal) << "the underline adds pixels";
}

// --- the progress bar

struct FillCase {
  int position;
  int filled;
};
class ProcessCtrlFillTest : public ::testing::TestWithParam<FillCase> {};

// The fill is position × 602 / 100 with the fraction dropped: 50 → 301, 33 → 198.66 → 198, 0 → 0,
// 100 → 602. The rest of the inner width shows the second colour, and x 0 and 603 are the grey
// border.
TEST_P(ProcessCtrlFillTest, FillsTruncatedShareOfTheInnerWidth) {
  RecordingParent parent;
  // Inner width 602 inside a border of 1: bounds 604 wide.
  ProcessCtrl bar(&parent, 0, 0, 604, 6);
  bar.SetBorder(1, ColorRef(0x808080));
  // The first colour paints the filled part and the second the rest. As a COLORREF, 0x0000FF shows
  // on the canvas as 0xFF0000, which row 3 counts.
  bar.SetBarColors(ColorRef(0x0000FF), ColorRef(0x00FF00));
  platform::Canvas window(610, 8);
  parent.window = &window;
  bar.SetPos(GetParam().position);  // repaints on the window at once
  EXPECT_EQ(parent.windowPaints, 1);
  EXPECT_EQ(bar.FilledWidth(), GetParam().filled);
  EXPECT_EQ(CountInRow(window, 3, 0, 610, 0xFF0000), GetParam().filled);
  EXPECT_EQ(CountInRow(window, 3, 0, 610, 0x00FF00), 602 - GetParam().filled);
  EXPECT_EQ(window.Pixel(0, 3), 0x808080u);
  EXPECT_EQ(window.Pixel(603, 3), 0x808080u);
}

INSTANTIATE_TEST_SUITE_P(Positions, ProcessCtrlFillTest,
                         ::testing::Values(FillCase{50, 301}, FillCase{33, 198}, FillCase{0, 0},
                                           FillCase{100, 602}));

// The control spans x 10 to 612, 602 wide with no border, so 50 of 0-100 gives 301 bar pixels. The
// 602-wide track is drawn first and the bar over it, leaving 301 track pixels visible.
TEST(ProcessCtrlTest, BitmapModeDrawsTrackThenBar) {
  RecordingParent parent;
  const platform::Bitmap track = Solid(602, 10, 0x222222);
  const platform::Bitmap barPicture = Solid(602, 10, 0x999999);
  ProcessCtrl bar(&parent, 10, 0, 612, 10);
  bar.SetBitmapMode(1);
  bar.SetBitmaps(&track, &barPicture, nullptr);
  bar.SetRange(0, 100);
  platform::Canvas canvas(620, 10);
  canvas.Clear(0xFFFFFF);
  bar.SetPos(50);  // no window frame: nothing drawn, nothing fails
  EXPECT_EQ(bar.Draw(&canvas), 1);
  EXPECT_EQ(CountInRow(canvas, 5, 0, 620, 0x999999), 301);
  EXPECT_EQ(CountInRow(canvas, 5, 0, 620, 0x222222), 301);
  // Once hidden, Draw returns 0.
  bar.SetVisible(false);
  EXPECT_EQ(bar.Draw(&canvas), 0);
}

}  // namespace
}  // namespace orvane
