/*
 * Tests for Canvas, a pixel buffer drawn on in logical pixels. The areas covered are colour order,
 * clipping with a save and restore stack, copies from bitmaps and canvases, text placed by
 * DrawText's format flags, fitted text, changed-area comparison, PNG output and device scale 2.
 * Most checks draw on a fresh canvas and compare pixels, or the bounds InkBounds finds, with
 * expected values. Fitted-text tests read results through the process-wide observer set by
 * SetTextObserver, and they clear it before they return.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Canvas.h"
#include "tests/platform/GeometryPrint.h"
#include "tests/support/TempHome.h"

namespace orvane::platform {
namespace {

namespace tf = text_format;

// Background of most canvases here, and the colour InkBounds treats as blank by default.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Pixels are given row after row. Every call here passes exactly width × height words.
Bitmap MakeBitmap(int width, int height, std::vector<std::uint32_t> pixels) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels = std::move(pixels);
  return b;
}

// The rectangle holding every pixel that differs from `background`; empty when none does.
Rect InkBounds(const Canvas& canvas, std::uint32_t background = kWhite) {
  // Starts inverted, at the far corner with right and bottom at 0, so the first inked pixel pulls
  // each side in. With ink only at (3, 4) the result is {3, 4, 4, 5}. With no ink the rectangle
  // stays inverted and becomes Rect{}.
  Rect ink{canvas.Width(), canvas.Height(), 0, 0};
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      if (canvas.Pixel(x, y) == background) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      // Plus one because rectangles are half-open: a pixel at x ends the ink at x + 1.
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  return ink.Empty() ? Rect{} : ink;
}

// A new canvas starts black (see the first test), so it is cleared to match InkBounds' default
// background.
Canvas WhiteCanvas(int width, int height) {
  Canvas canvas(width, height);
  canvas.Clear(kWhite);
  return canvas;
}

// Only face and pixel height are set; any other Font field keeps its default.
Font Face(const std::string& face, int px) {
  Font font;
  font.face = face;
  font.pixelHeight = px;
  return font;
}

TEST(CanvasTest, NewCanvasIsBlackAndEmptySizesDoNothing) {
  Canvas canvas(3, 2);
  EXPECT_EQ(canvas.Width(), 3);
  EXPECT_EQ(canvas.Height(), 2);
  EXPECT_EQ(canvas.Pixel(2, 1), 0u);
  EXPECT_EQ(canvas.Pixel(3, 0), 0u);  // outside
  // A zero width makes the canvas empty even though its height is 5. Drawing on it does nothing
  // and text reports a height of 0.
  Canvas empty(0, 5);
  EXPECT_TRUE(empty.Empty());
  empty.FillSolidRect({0, 0, 5, 5}, ColorRef(0xFF));
  Rect r{0, 0, 10, 10};
  EXPECT_EQ(empty.DrawText("x", r, 0), 0);
  Canvas moved = std::move(canvas);
  EXPECT_EQ(moved.Width(), 3);
  EXPECT_TRUE(canvas.Empty());  // NOLINT(bugprone-use-after-move): a moved-from canvas stays usable
  canvas.FillSolidRect({0, 0, 1, 1}, ColorRef(0xFF));
}

// ColorRef holds 0x00BBGGRR and pixels hold 0x00RRGGBB. For 0xF4891B, red 0x1B, green 0x89 and
// blue 0xF4 give pixel 0x1B89F4. The top byte of a ColorRef is dropped.
TEST(CanvasTest, ColorRefIsBlueGreenRedAndPixelsRedGreenBlue) {
  EXPECT_EQ(ColorRef(0xF4891B).ToPixel(), 0x1B89F4u);
  EXPECT_EQ(ColorRef::FromPixel(0x1B89F4), ColorRef(0xF4891B));
  EXPECT_EQ(ColorRef(0xFF123456).value, 0x123456u);
}

// {2, 3, 5, 7} fills x 2 to 4 and y 3 to 6. The ColorRef 0x0000FF becomes pixel 0xFF0000.
TEST(CanvasTest, FillSolidRectCoversTheHalfOpenRectangleOnly) {
  Canvas canvas(10, 10);
  canvas.FillSolidRect({2, 3, 5, 7}, ColorRef(0x0000FF));  // red
  EXPECT_EQ(canvas.Pixel(2, 3), 0xFF0000u);
  EXPECT_EQ(canvas.Pixel(4, 6), 0xFF0000u);
  EXPECT_EQ(canvas.Pixel(5, 6), 0u);
  EXPECT_EQ(canvas.Pixel(4, 7), 0u);
  EXPECT_EQ(canvas.Pixel(1, 3), 0u);
  EXPECT_EQ(InkBounds(canvas, 0), (Rect{2, 3, 5, 7}));
  canvas.FillSolidRect({-5, -5, 100, 1}, ColorRef(0x00FF00));  // beyond the canvas: clipped
  // The green band covers all of row 0 across the 10 columns. Together with the red block, the ink
  // spans {0, 0, 10, 7}.
  EXPECT_EQ(InkBounds(canvas, 0), (Rect{0, 0, 10, 7}));
}

// Save records the clip and the text colour, and ClipRect intersects with the current clip rather
// than replacing it.
TEST(CanvasTest, ClipNarrowsAndRestoreReturnsTheStateBefore) {
  Canvas canvas(10, 10);
  canvas.SetTextColor(ColorRef(0x111111));
  canvas.Save();
  canvas.ClipRect({0, 0, 6, 6});
  canvas.Save();
  canvas.ClipRect({4, 4, 10, 10});  // narrows to (4, 4, 6, 6)
  canvas.SetTextColor(ColorRef(0x222222));
  EXPECT_EQ(canvas.ClipBounds(), (Rect{4, 4, 6, 6}));
  // A fill of the whole canvas reaches only the clip, so only the 2 × 2 square at (4, 4) turns
  // white.
  canvas.FillSolidRect(canvas.Bounds(), ColorRef(0xFFFFFF));
  EXPECT_EQ(InkBounds(canvas, 0), (Rect{4, 4, 6, 6}));
  canvas.Restore();
  EXPECT_EQ(canvas.ClipBounds(), (Rect{0, 0, 6, 6}));
  EXPECT_EQ(canvas.TextColor(), ColorRef(0x111111));
  canvas.Restore();
  canvas.Restore();  // one too many: harmless
  // After the matching restores, and the extra one, the clip is back to the whole canvas.
  EXPECT_EQ(canvas.ClipBounds(), canvas.Bounds());
  canvas.FillSolidRect(canvas.Bounds(), ColorRef(0xFFFFFF));
  // With the full clip, white covers every pixel, so nothing differs from kWhite.
  EXPECT_EQ(InkBounds(canvas, kWhite), Rect{});
}

TEST(CanvasTest, BitmapCopies) {
  // 3 × 2 bitmap; 0xFFFFFF is the see-through colour of transparent copies and
  // the top byte of a source word never reaches the canvas.
  const Bitmap bitmap = MakeBitmap(3, 2, {0x01000001, kWhite, 0x000003, 0xFFFFFE, 0x000005, kWhite});
  // Each case draws on a fresh 4 × 3 canvas. Its expected pixels are listed row after row, four
  // per row.
  struct Case {
    const char* name;
    void (*draw)(Canvas&, const Bitmap&);
    std::vector<std::uint32_t> expected;  // 4 × 3 canvas, background 0x777777
  };
  // Grey background, so untouched pixels differ from both the bitmap's white and its dark pixels.
  constexpr std::uint32_t g = 0x777777;
  // Take "whole at (1, 1)": bitmap row 0 lands on canvas row 1 at x 1 to 3 as 0x000001, white and
  // 0x000003. The 0x01 top byte is gone, and white is kept because plain copies are opaque. In
  // "transparent" only exact white is skipped, so 0xFFFFFE shows. With source {-1, 0, 4, 3},
  // bitmap column 0 lands at x 1. At (2, -1) only bitmap row 1 shows, at x 2 and 3.
  const Case cases[] = {
      {"whole at (1, 1)", [](Canvas& c, const Bitmap& b) { c.DrawBitmap(b, 1, 1); },
       {g, g, g, g, g, 0x000001, kWhite, 0x000003, g, 0xFFFFFE, 0x000005, kWhite}},
      {"part (1, 0)-(3, 1) at (0, 2)", [](Canvas& c, const Bitmap& b) { c.DrawBitmap(b, {1, 0, 3, 1}, 0, 2); },
       {g, g, g, g, g, g, g, g, kWhite, 0x000003, g, g}},
      {"transparent at (0, 0)", [](Canvas& c, const Bitmap& b) { c.DrawBitmapTransparent(b, 0, 0); },
       {0x000001, g, 0x000003, g, 0xFFFFFE, 0x000005, g, g, g, g, g, g}},
      {"source larger than the bitmap leaves the rest",
       [](Canvas& c, const Bitmap& b) { c.DrawBitmap(b, {-1, 0, 4, 3}, 0, 0); },
       {g, 0x000001, kWhite, 0x000003, g, 0xFFFFFE, 0x000005, kWhite, g, g, g, g}},
      {"partly off the canvas", [](Canvas& c, const Bitmap& b) { c.DrawBitmap(b, 2, -1); },
       {g, g, 0xFFFFFE, 0x000005, g, g, g, g, g, g, g, g}},
      {"clipped", [](Canvas& c, const Bitmap& b) { c.ClipRect({1, 0, 2, 3}); c.DrawBitmap(b, 0, 0); },
       {g, kWhite, g, g, g, 0x000005, g, g, g, g, g, g}},
  };
  // A new canvas for each case, so the clip set by "clipped" reaches no other case.
  for (const Case& c : cases) {
    Canvas canvas(4, 3);
    canvas.Clear(g);
    c.draw(canvas, bitmap);
    std::vector<std::uint32_t> got;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) got.push_back(canvas.Pixel(x, y));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Source 2 × 1 into destination 4 × 2: each source pixel covers a 2 × 2 block. Column 4 is outside
// the destination and stays black.
TEST(CanvasTest, StretchTakesTheNearestSourcePixel) {
  const Bitmap bitmap = MakeBitmap(2, 1, {0x0000AA, 0x00BB00});
  Canvas canvas(5, 2);
  canvas.StretchBitmap(bitmap, {0, 0, 2, 1}, {0, 0, 4, 2});
  EXPECT_EQ(canvas.Pixel(0, 0), 0x0000AAu);
  EXPECT_EQ(canvas.Pixel(1, 1), 0x0000AAu);
  EXPECT_EQ(canvas.Pixel(2, 0), 0x00BB00u);
  EXPECT_EQ(canvas.Pixel(3, 1), 0x00BB00u);
  EXPECT_EQ(canvas.Pixel(4, 0), 0u);
}

TEST(CanvasTest, CanvasToCanvasCopiesIncludingOverlappingSelfCopies) {
  Canvas source(3, 1);
  // Source row holds 0x10, 0x11 and 0x12.
  for (int x = 0; x < 3; ++x) source.SetPixel(x, 0, 0x10 + x);
  Canvas target(4, 1);
  // Source columns 1 and 2 land at target x 2 and 3.
  target.DrawCanvas(source, {1, 0, 3, 1}, 2, 0);
  EXPECT_EQ(target.Pixel(2, 0), 0x11u);
  EXPECT_EQ(target.Pixel(3, 0), 0x12u);
  // Shift right by one within one canvas: every pixel comes from before the copy.
  source.DrawCanvas(source, {0, 0, 2, 1}, 1, 0);
  // Before the copy the row is 10, 11, 12 and after it 10, 10, 11. A left-to-right copy in place
  // would read its own output and give 10, 10, 10.
  EXPECT_EQ(source.Pixel(0, 0), 0x10u);
  EXPECT_EQ(source.Pixel(1, 0), 0x10u);
  EXPECT_EQ(source.Pixel(2, 0), 0x11u);
}

// A 3 × 2 source on a 2 × 3 canvas: each row is cut to 2 columns and row 2 keeps its black. Stride
// counts pixels, not bytes, here equal to the width.
TEST(CanvasTest, LoadPixelsTakesRowsIntoTheCorner) {
  const std::uint32_t pixels[] = {1, 2, 3, 4, 5, 6};  // 3 × 2
  Canvas canvas(2, 3);
  canvas.LoadPixels(pixels, 3, 2);
  EXPECT_EQ(canvas.Pixel(0, 0), 1u);
  EXPECT_EQ(canvas.Pixel(1, 0), 2u);
  EXPECT_EQ(canvas.Pixel(0, 1), 4u);
  EXPECT_EQ(canvas.Pixel(1, 1), 5u);
  EXPECT_EQ(canvas.Pixel(0, 2), 0u);
  EXPECT_EQ(canvas.Stride(), 2);
  canvas.Pixels()[canvas.Stride() * 2] = 0x42;  // direct access
  // Writes through Pixels() skip the drawing calls, and the tests here follow each such write with
  // MarkDirty before reading back.
  canvas.MarkDirty();
  EXPECT_EQ(canvas.Pixel(0, 2), 0x42u);
}

TEST(CanvasTest, TextIsDrawnInsideItsRectangleWhereTheFormatPutsIt) {
  struct Case {
    const char* name;
    unsigned format;
    // What the ink's bounds must satisfy against the rectangle (20, 10, 220, 70).
    bool (*placed)(const Rect& ink);
  };
  // Each predicate checks loosely, because glyph ink varies. The centre case wants the ink's
  // midpoint within 3 of x 120 and within 4 of y 40, the rectangle's centre. The last case shows
  // that kVCenter without kSingleLine leaves the text at the top.
  const Case cases[] = {
      {"left top", tf::kLeft | tf::kTop, [](const Rect& i) { return i.left < 24 && i.top < 20; }},
      {"centre", tf::kCenter | tf::kVCenter | tf::kSingleLine,
       [](const Rect& i) { return std::abs((i.left + i.right) / 2 - 120) <= 3 && std::abs((i.top + i.bottom) / 2 - 40) <= 4; }},
      {"right", tf::kRight | tf::kSingleLine, [](const Rect& i) { return i.right > 215 && i.top < 20; }},
      {"bottom", tf::kBottom | tf::kSingleLine, [](const Rect& i) { return i.bottom > 60 && i.left < 24; }},
      {"vcentre without single line stays at the top", tf::kVCenter, [](const Rect& i) { return i.top < 20; }},
  };
  for (const Case& c : cases) {
    Canvas canvas = WhiteCanvas(240, 80);
    canvas.SetFont(Face("DejaVu Sans", 16));
    canvas.SetTextColor(ColorRef(0x000000));
    Rect rect{20, 10, 220, 70};
    // DrawText returns the text's height, which here must exceed 10 for a 16-pixel font.
    int height = canvas.DrawText("Hxllo", rect, c.format);
    EXPECT_GT(height, 10) << c.name;
    Rect ink = InkBounds(canvas);
    ASSERT_FALSE(ink.Empty()) << c.name;
    // Ink that equals its intersection with the rectangle lies wholly inside it.
    EXPECT_EQ(ink.Intersect(rect), ink) << c.name << ": ink outside the rectangle";
    EXPECT_TRUE(c.placed(ink)) << c.name << ": ink at " << ink.left << "," << ink.top << "-" << ink.right << ","
                               << ink.bottom;
  }
}

TEST(CanvasTest, TextIsClippedToItsRectangleUnlessNoClip) {
  // Runs once without and once with kNoClip.
  for (unsigned noclip : {0u, tf::kNoClip}) {
    Canvas canvas = WhiteCanvas(200, 40);
    canvas.SetFont(Face("DejaVu Sans", 20));
    // Eight W at 20 pixels run well past x 60. Clipped, the ink must end by the rectangle's right
    // edge at 40.
    Rect rect{10, 5, 40, 35};
    canvas.DrawText("WWWWWWWW", rect, tf::kSingleLine | noclip);
    Rect ink = InkBounds(canvas);
    if (noclip) EXPECT_GT(ink.right, 60);
    else EXPECT_LE(ink.right, 40);
  }
}

TEST(CanvasTest, CalcRectMeasuresWithoutDrawing) {
  Canvas canvas = WhiteCanvas(100, 100);
  canvas.SetFont(Face("DejaVu Sans", 14));
  // Zero height on input. kCalcRect keeps left and top, writes the measured size and draws
  // nothing.
  Rect one{5, 7, 95, 7};
  int h = canvas.DrawText("Hello", one, tf::kCalcRect | tf::kSingleLine);
  EXPECT_EQ(InkBounds(canvas), Rect{});
  EXPECT_EQ(one.left, 5);
  EXPECT_EQ(one.top, 7);
  EXPECT_EQ(one.Height(), h);
  EXPECT_GT(one.Width(), 20);
  EXPECT_LT(one.Width(), 60);
  Rect longer{5, 7, 95, 7};
  canvas.DrawText("Hello Hello", longer, tf::kCalcRect | tf::kSingleLine);
  // Two words and a space must measure more than one and a half times one word.
  EXPECT_GT(longer.Width(), one.Width() * 3 / 2);
  // Word breaks in a narrow box stack lines: three words, three lines.
  Rect narrow{0, 0, 50, 0};
  int wrapped = canvas.DrawText("Hello Hello Hello", narrow, tf::kCalcRect | tf::kWordBreak);
  // Three words in a 50-pixel box wrap to three lines; the check allows 2 pixels less than three
  // line heights.
  EXPECT_GE(wrapped, 3 * h - 2);
  EXPECT_LE(narrow.Width(), 50);
  // Without a word break only line ends break; a single line ignores them.
  Rect lines{0, 0, 90, 0};
  EXPECT_GE(canvas.DrawText("a\nb", lines, tf::kCalcRect), 2 * h - 2);
  Rect single{0, 0, 90, 0};
  // With kSingleLine the newline does not break, so the height is one line.
  EXPECT_EQ(canvas.DrawText("a\nb", single, tf::kCalcRect | tf::kSingleLine), h);
}

// A single & is hidden and && shows one &. kNoPrefix draws the & itself, which widens the text.
TEST(CanvasTest, AmpersandMarksTheNextCharacterUnlessNoPrefix) {
  Canvas canvas(10, 10);
  canvas.SetFont(Face("DejaVu Sans", 14));
  auto width = [&](const char* text, unsigned format) {
    Rect r{0, 0, 200, 0};
    canvas.DrawText(text, r, format | tf::kCalcRect | tf::kSingleLine);
    return r.Width();
  };
  EXPECT_EQ(width("&Save", 0), width("Save", 0));
  EXPECT_EQ(width("A&&B", 0), width("A&B", tf::kNoPrefix));
  EXPECT_GT(width("&Save", tf::kNoPrefix), width("Save", 0));
}

TEST(CanvasTest, EditControlLeavesOutAPartlyVisibleLastLine) {
  Font font = Face("DejaVu Sans", 14);
  Canvas probe(10, 10);
  probe.SetFont(font);
  Rect measure{0, 0, 300, 0};
  // One line's height, measured with a rising and a descending glyph.
  int line = probe.DrawText("Hg", measure, tf::kCalcRect);
  // Room for one and a half lines: the second line shows only without the edit-control format.
  for (unsigned edit : {0u, tf::kEditControl}) {
    Canvas canvas = WhiteCanvas(120, 100);
    canvas.SetFont(font);
    // One and a half lines tall, so the second line only partly fits.
    Rect rect{0, 0, 120, line + line / 2};
    canvas.DrawText("Hg\nHg", rect, edit);
    Rect ink = InkBounds(canvas);
    // With kEditControl the ink must end within the first line.
    if (edit) EXPECT_LE(ink.bottom, line) << "second line drawn in part";
    else EXPECT_GT(ink.bottom, line);
  }
}

TEST(CanvasTest, WindowsChineseFaceResolvesToACjkFaceAndDrawsChinese) {
  // Both names of the Chinese face map to a CJK face, while other names pass through unchanged.
  EXPECT_EQ(ResolveFontFace("微软雅黑"), "WenQuanYi Micro Hei");
  EXPECT_EQ(ResolveFontFace("Microsoft YaHei"), "WenQuanYi Micro Hei");
  EXPECT_EQ(ResolveFontFace("DejaVu Sans"), "DejaVu Sans");
  Canvas canvas = WhiteCanvas(120, 40);
  canvas.SetFont(Face("微软雅黑", 20));
  canvas.SetTextColor(ColorRef(0x0000FF));
  Rect rect{0, 0, 120, 40};
  canvas.DrawText("中文安装", rect, tf::kCenter | tf::kVCenter | tf::kSingleLine);
  Rect ink = InkBounds(canvas);
  EXPECT_GT(ink.Width(), 60);  // four full-width glyphs, not boxes of a missing face
  EXPECT_GT(ink.Height(), 12);
  // ColorRef 0x0000FF is red, pixel 0xFF0000. The search stops at the first exact match, since
  // other inked pixels may be blended with the background.
  bool red = false;
  for (int y = ink.top; y < ink.bottom && !red; ++y)
    for (int x = ink.left; x < ink.right && !red; ++x) red = canvas.Pixel(x, y) == 0xFF0000;
  EXPECT_TRUE(red) << "text colour is a COLORREF";
}

TEST(CanvasTest, BoldAndUnderlineChangeTheText) {
  auto inkOf = [](Font font) {
    Canvas canvas = WhiteCanvas(120, 40);
    canvas.SetFont(font);
    Rect rect{0, 0, 120, 40};
    canvas.DrawText("Link", rect, tf::kSingleLine);
    return InkBounds(canvas);
  };
  Font plain = Face("DejaVu Sans", 16);
  // Copies of plain, so each font differs from it in one field only.
  Font underlined = plain;
  underlined.underline = true;
  Font bold = plain;
  bold.weight = 700;
  EXPECT_GT(inkOf(underlined).bottom, inkOf(plain).bottom);
  EXPECT_GT(inkOf(bold).Width(), inkOf(plain).Width());
}

// Three threads render the same text 20 times each. Every pixel is compared with a reference
// rendered on the main thread.
TEST(CanvasTest, CanvasesOnDifferentThreadsDrawTheSameText) {
  auto render = [] {
    Canvas canvas = WhiteCanvas(160, 30);
    canvas.SetFont(Face("微软雅黑", 14));
    Rect rect{0, 0, 160, 30};
    canvas.DrawText("Install 安装 Установить", rect, tf::kCenter | tf::kVCenter | tf::kSingleLine);
    return canvas;
  };
  Canvas reference = render();
  // Atomic because all three threads add to it at once.
  std::atomic<int> differing{0};
  std::vector<std::thread> painters;
  for (int t = 0; t < 3; ++t) {
    painters.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        Canvas canvas = render();
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 160; ++x) differing += canvas.Pixel(x, y) != reference.Pixel(x, y);
      }
    });
  }
  // Joined before differing is read, so every thread's counts are in.
  for (std::thread& t : painters) t.join();
  EXPECT_EQ(differing, 0);
}

// What the text observer was told of the last text drawn.
struct LastDrawn {
  DrawnText drawn;
  int count = 0;
  static void Record(const DrawnText& d, void* self) {
    auto* last = static_cast<LastDrawn*>(self);
    last->drawn = d;
    ++last->count;
  }
};

struct FitCase {
  const char* name;
  // Derived from the measured natural width.
  int width;          // of the rectangle, against the text's natural width
  bool shrunk;        // drawn below its size
  bool ellipsized;
};

// A fitted line keeps its size when it fits, shrinks (not below 80 %) when it
// is a little too wide, and ends with an ellipsis inside the rectangle only
// when even 80 % is too wide; measuring and unfitted drawing change nothing.
TEST(CanvasTest, FittedTextShrinksThenEndsWithAnEllipsis) {
  Font font;
  font.face = "DejaVu Sans";
  font.pixelHeight = 20;
  const std::string text = "Installation will start automatically";
  Canvas canvas(800, 60);
  canvas.SetFont(font);
  Rect natural{0, 0, 800, 60};
  // Natural width, measured on one line without fitting.
  canvas.DrawText(text, natural, tf::kSingleLine | tf::kCalcRect);
  const int full = natural.Width();
  ASSERT_GT(full, 200);
  // Suppose full is 300. Then full + 4 fits at scale 1, 92 % gives 276 and needs a scale near
  // 0.92, which is allowed. Half gives 150 and needs 0.5, below the minimum, so the line also ends
  // in an ellipsis.
  const FitCase cases[] = {{"fits", full + 4, false, false},
                           {"a little too wide", full * 92 / 100, true, false},
                           {"far too wide", full / 2, true, true}};
  LastDrawn last;
  // The observer is process-wide and points at a local, so it is cleared again at the end of the
  // test.
  SetTextObserver(&LastDrawn::Record, &last);
  for (const FitCase& c : cases) {
    canvas.Clear(kWhite);
    Rect rect{10, 10, 10 + c.width, 50};
    canvas.DrawText(text, rect, tf::kSingleLine | tf::kVCenter | tf::kCenter | tf::kFitText);
    const DrawnText& d = last.drawn;
    EXPECT_EQ(d.scale < 1.0, c.shrunk) << c.name;
    // The small margin allows for floating-point error at exactly the minimum scale.
    EXPECT_GE(d.scale, tf::kMinFitScale - 1e-9) << c.name;
    EXPECT_EQ(d.ellipsized, c.ellipsized) << c.name;
    EXPECT_GE(d.extent.left, rect.left) << c.name;
    EXPECT_LE(d.extent.right, rect.right) << c.name;
    const Rect ink = InkBounds(canvas);
    EXPECT_GE(ink.left, rect.left) << c.name;
    EXPECT_LE(ink.right, rect.right) << c.name;
  }
  // Without the flag a too-wide line is only clipped, as before.
  canvas.Clear(kWhite);
  Rect rect{10, 10, 10 + full / 2, 50};
  // Without kFitText, the extent reported runs past the rectangle's right edge.
  canvas.DrawText(text, rect, tf::kSingleLine | tf::kVCenter);
  EXPECT_EQ(last.drawn.scale, 1.0);
  EXPECT_FALSE(last.drawn.ellipsized);
  EXPECT_GT(last.drawn.extent.right, rect.right);
  // Call count before measuring, to show that kCalcRect reports no draw.
  const int drawn = last.count;
  Rect measured{0, 0, 10, 10};
  canvas.DrawText(text, measured, tf::kSingleLine | tf::kCalcRect | tf::kFitText);
  EXPECT_EQ(measured.Width(), full) << "measuring ignores fitting";
  EXPECT_EQ(last.count, drawn) << "measuring draws nothing";
  // Cleared so no later drawing writes to this test's LastDrawn once it is gone.
  SetTextObserver(nullptr, nullptr);
}

// Wrapped text that is too tall shrinks, then ends with an ellipsis on its last line.
TEST(CanvasTest, FittedWrappedTextKeepsToTheRectangleHeight) {
  Font font;
  font.face = "DejaVu Sans";
  font.pixelHeight = 16;
  const std::string text =
      "Download failed, please retry or download the offline installer from the maker's web site, "
      "which holds the whole package for a computer without a connection.";
  LastDrawn last;
  SetTextObserver(&LastDrawn::Record, &last);
  Canvas canvas(300, 200);
  canvas.SetFont(font);
  // At 300 × 200 the text fits; at a height of 40 it must shrink and then end in an ellipsis.
  for (int height : {200, 40}) {
    Rect rect{0, 0, 300, height};
    canvas.DrawText(text, rect, tf::kWordBreak | tf::kCenter | tf::kFitText);
    EXPECT_LE(last.drawn.extent.bottom, height) << height;
    EXPECT_EQ(last.drawn.ellipsized, height == 40) << height;
  }
  SetTextObserver(nullptr, nullptr);
}

// The changed area of two frames: the bounds of the differing pixels only.
TEST(CanvasTest, ChangedAreaBoundsTheDifferingPixels) {
  Canvas a(50, 40);
  Canvas b(50, 40);
  a.Clear(kWhite);
  b.Clear(kWhite);
  EXPECT_TRUE(a.ChangedArea(b, a.Bounds()).Empty());
  b.SetPixel(7, 5, 0x123456);
  b.SetPixel(30, 20, 0x000001);
  // Two changed pixels, (7, 5) and (30, 20), bound {7, 5, 31, 21}.
  EXPECT_EQ(a.ChangedArea(b, a.Bounds()), (Rect{7, 5, 31, 21}));
  // The area asked stops at x 20, so only (7, 5) is in it.
  EXPECT_EQ(a.ChangedArea(b, {0, 0, 20, 40}), (Rect{7, 5, 8, 6})) << "only within the area asked";
  EXPECT_TRUE(a.ChangedArea(b, {31, 0, 50, 40}).Empty());
  Canvas small(20, 20);
  // The other canvas is 20 × 20, so the whole area asked is reported.
  EXPECT_EQ(a.ChangedArea(small, a.Bounds()), a.Bounds()) << "outside the other canvas counts as changed";
}

TEST(CanvasTest, WritesAPngThatReadsBackPixelForPixel) {
  // TempHome provides the folder that Path builds file names in.
  test::TempHome home;
  Canvas canvas(7, 5);
  canvas.Clear(0x123456);
  canvas.FillSolidRect({1, 1, 3, 4}, ColorRef(0x0000FF));
  std::string path = home.Path("frame.png");
  ASSERT_TRUE(canvas.WritePng(path));
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(read), 7);
  EXPECT_EQ(cairo_image_surface_get_height(read), 5);
  // Cairo's image data holds one 32-bit word per pixel with alpha in the top byte, hence the
  // masks. Its stride is in bytes, so it is divided by 4.
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(read));
  int stride = cairo_image_surface_get_stride(read) / 4;
  EXPECT_EQ(data[0] & 0xFFFFFF, 0x123456u);
  // Word stride + 1 is pixel (1, 1), inside the red fill.
  EXPECT_EQ(data[stride + 1] & 0xFFFFFF, 0xFF0000u);
  cairo_surface_destroy(read);
  // A missing folder makes WritePng return false.
  EXPECT_FALSE(canvas.WritePng(home.Path("no/such/folder/frame.png")));
}

// --- a canvas at device scale 2

// The canvas's device pixels, row after row.
std::vector<std::uint32_t> DevicePixels(const Canvas& canvas) {
  // Reads the raw buffer, Width × Scale by Height × Scale words with Stride in device pixels, and
  // masks off the top byte.
  const int s = canvas.Scale();
  std::vector<std::uint32_t> out;
  for (int y = 0; y < canvas.Height() * s; ++y) {
    for (int x = 0; x < canvas.Width() * s; ++x) out.push_back(canvas.Pixels()[y * canvas.Stride() + x] & 0xFFFFFF);
  }
  return out;
}

// The pixels of a scale-1 canvas with each one widened to a 2 × 2 square.
std::vector<std::uint32_t> Widened(const Canvas& canvas) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < canvas.Height() * 2; ++y) {
    // Device pixel (x, y) takes logical pixel (x / 2, y / 2); device (3, 1) takes logical (1, 0).
    for (int x = 0; x < canvas.Width() * 2; ++x) out.push_back(canvas.Pixel(x / 2, y / 2));
  }
  return out;
}

struct ScaledCase {
  const char* name;
  std::function<void(Canvas&)> draw;
};

// Whatever is drawn without text in logical pixels lands on the device pixels
// under them: the scale-2 buffer is the scale-1 picture widened, pixel for pixel.
TEST(CanvasTest, ScaleTwoDrawsEachLogicalPixelAsATwoByTwoSquare) {
  // Static so the lambdas, which capture nothing, can use them.
  static const Bitmap kBitmap = MakeBitmap(3, 2, {0x010203, kWhite, 0x0A0B0C, 0x111111, 0x222222, kWhite});
  static const std::vector<std::uint32_t> kLoaded = {0xAA0000, 0x00BB00, 0x0000CC, 0x123456, 0x654321, 0xABCDEF};
  const ScaledCase cases[] = {
      {"fill", [](Canvas& c) { c.FillSolidRect({1, 1, 4, 3}, ColorRef(0x0000FF)); }},
      {"fill clipped", [](Canvas& c) { c.ClipRect({2, 0, 9, 2}); c.FillSolidRect({0, 0, 9, 9}, ColorRef(0xFF00)); }},
      {"set pixel", [](Canvas& c) { c.SetPixel(5, 3, 0x445566); }},
      {"load pixels", [](Canvas& c) { c.LoadPixels(kLoaded.data(), 3, 2); }},
      {"load pixels larger", [](Canvas& c) { c.LoadPixels(kLoaded.data(), 2, 3); }},
      {"bitmap", [](Canvas& c) { c.DrawBitmap(kBitmap, 4, 2); }},
      {"bitmap part", [](Canvas& c) { c.DrawBitmap(kBitmap, {1, 0, 3, 2}, -1, 1); }},
      {"bitmap transparent", [](Canvas& c) { c.Clear(0x777777); c.DrawBitmapTransparent(kBitmap, 1, 1); }},
      {"stretch", [](Canvas& c) { c.StretchBitmap(kBitmap, {0, 0, 3, 2}, {1, 0, 7, 4}); }},
      {"canvas 1x", [](Canvas& c) {
         Canvas other(3, 3);
         other.LoadPixels(kLoaded.data(), 3, 2);
         c.DrawCanvas(other, {1, 0, 3, 2}, 4, 1);
       }},
      {"canvas same scale", [](Canvas& c) {
         // Same scale as the target, 1 or 2 depending on the canvas passed in.
         Canvas other(3, 3, c.Scale());
         other.LoadPixels(kLoaded.data(), 3, 2);
         c.DrawCanvas(other, {1, 0, 3, 2}, 4, 1);
       }},
      {"self copy", [](Canvas& c) { c.LoadPixels(kLoaded.data(), 3, 2); c.DrawCanvas(c, {0, 0, 3, 2}, 1, 1); }},
  };
  for (const ScaledCase& test : cases) {
    SCOPED_TRACE(test.name);
    Canvas one(8, 5);
    Canvas two(8, 5, 2);
    EXPECT_EQ(two.Scale(), 2);
    // Width, height and bounds stay in logical pixels at any scale.
    EXPECT_EQ(two.Bounds(), (Rect{0, 0, 8, 5})) << "sizes stay logical";
    for (Canvas* c : {&one, &two}) {
      c->Clear(kWhite);
      test.draw(*c);
    }
    EXPECT_EQ(DevicePixels(two), Widened(one));
    // Pixel takes logical coordinates at scale 2 as well.
    EXPECT_EQ(two.Pixel(5, 3), one.Pixel(5, 3));
  }
}

TEST(CanvasTest, ScaleTwoCanvasesCopyDevicePixelsAndCompareThem) {
  Canvas two(6, 4, 2);
  two.Clear(kWhite);
  // Device column 5 and row 3 halve to logical (2, 1).
  two.Pixels()[3 * two.Stride() + 5] = 0x123456;  // one device pixel, in logical pixel (2, 1)
  two.MarkDirty();
  Canvas copy(6, 4, 2);
  copy.DrawCanvas(two, two.Bounds(), 0, 0);
  EXPECT_EQ(DevicePixels(copy), DevicePixels(two)) << "1:1 between canvases of one scale";
  Canvas white(6, 4, 2);
  white.Clear(kWhite);
  // Reported in logical pixels: the one logical pixel holding the changed device pixel.
  EXPECT_EQ(white.ChangedArea(two, white.Bounds()), (Rect{2, 1, 3, 2})) << "the logical pixel holding it";
  Canvas one(6, 4);
  one.Clear(kWhite);
  EXPECT_EQ(one.ChangedArea(white, one.Bounds()), one.Bounds()) << "different scales count as changed";
  one.DrawCanvas(two, two.Bounds(), 0, 0);
  // The changed device pixel is (5, 3), not a square's top-left (4, 2), so logical (2, 1) stays
  // white.
  EXPECT_EQ(one.Pixel(2, 1), kWhite) << "a 2x canvas drawn on a 1x one gives each square's top-left pixel";
  // Asking for scale 3 gives scale 1.
  EXPECT_EQ(Canvas(6, 4, 3).Scale(), 1) << "only 1 and 2 are scales";
}

// Text on a scale-2 canvas is laid out in logical pixels but rendered at the
// device pixels: it sits where the 1x text sits, and its edges fall inside the
// logical pixels (a widened 1x text has none there).
TEST(CanvasTest, ScaleTwoTextIsRenderedAtDevicePixels) {
  Canvas one = WhiteCanvas(160, 30);
  Canvas two(160, 30, 2);
  two.Clear(kWhite);
  for (Canvas* c : {&one, &two}) {
    c->SetFont(Face("DejaVu Sans", 14));
    c->SetTextColor(ColorRef(0));
    Rect r{4, 4, 156, 26};
    c->DrawText("Click to Install", r, tf::kSingleLine | tf::kVCenter);
  }
  const Rect inkOne = InkBounds(one);
  const Rect inkTwo = InkBounds(two);
  ASSERT_FALSE(inkOne.Empty());
  // The ink edges of the two canvases must agree within a pixel, two on the right.
  EXPECT_LE(std::abs(inkTwo.left - inkOne.left), 1);
  EXPECT_LE(std::abs(inkTwo.right - inkOne.right), 2);
  EXPECT_LE(std::abs(inkTwo.top - inkOne.top), 1);
  EXPECT_LE(std::abs(inkTwo.bottom - inkOne.bottom), 1);
  int inked = 0;
  int split = 0;  // logical pixels whose four device pixels are not all alike
  const std::uint32_t* p = two.Pixels();
  const int stride = two.Stride();
  for (int y = 0; y < two.Height(); ++y) {
    for (int x = 0; x < two.Width(); ++x) {
      // Logical (x, y) covers device rows 2y and 2y + 1 and columns 2x and 2x + 1.
      const std::uint32_t a = p[2 * y * stride + 2 * x] & 0xFFFFFF;
      const std::uint32_t b = p[2 * y * stride + 2 * x + 1] & 0xFFFFFF;
      const std::uint32_t c = p[(2 * y + 1) * stride + 2 * x] & 0xFFFFFF;
      const std::uint32_t d = p[(2 * y + 1) * stride + 2 * x + 1] & 0xFFFFFF;
      if (a == kWhite && b == kWhite && c == kWhite && d == kWhite) continue;
      ++inked;
      split += !(a == b && b == c && c == d);
    }
  }
  EXPECT_GT(inked, 100);
  // More than half of the inked logical pixels must have device pixels that differ among
  // themselves.
  EXPECT_GT(split * 2, inked) << split << " of " << inked << " inked pixels have device detail";
}

TEST(CanvasTest, ScaleTwoWritesADeviceSizedPng) {
  test::TempHome home;
  Canvas canvas(7, 5, 2);
  canvas.Clear(0x123456);
  std::string path = home.Path("frame@2x.png");
  ASSERT_TRUE(canvas.WritePng(path));
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  // Written at device size: 7 × 5 at scale 2 gives 14 × 10.
  EXPECT_EQ(cairo_image_surface_get_width(read), 14);
  EXPECT_EQ(cairo_image_surface_get_height(read), 10);
  cairo_surface_destroy(read);
}

}  // namespace
}  // namespace orvane::platform
