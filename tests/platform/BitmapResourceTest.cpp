#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Resources.h"

namespace orvane::platform {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFinishPurple = 0x42237E;  // fill of the final install frame

struct BitmapSize {
  int id;
  int width;
  int height;
};

// Every bitmap the windows use, at the size their controls and painters expect.
const BitmapSize kBitmaps[] = {
    {132, 255, 255}, {133, 255, 255}, {182, 255, 255}, {183, 255, 255}, {190, 255, 255},  // pictures
    {184, 9, 9},     {185, 622, 405},                                                       // dot, background
    {187, 187, 44},  {188, 187, 44},  {138, 187, 44},  {139, 187, 44},                      // header logos
    {140, 17, 21},   {142, 17, 21},   {143, 17, 21},   {148, 17, 21},                       // close
    {144, 17, 21},   {146, 17, 21},   {147, 17, 21},   {149, 17, 21},  {150, 17, 21}, {151, 17, 21},  // minimise
    {154, 342, 228}, {155, 602, 10},  {156, 602, 10},                                       // uninstall page
    {157, 14, 14},   {158, 14, 14},   {159, 14, 14},   {160, 14, 14},                       // check boxes
    {161, 100, 32},  {162, 100, 32},  {163, 100, 32},                                       // page buttons
    {165, 14, 8},    {166, 14, 8},    {167, 14, 8},    {168, 14, 8},                        // toggle arrows
    {169, 29, 26},   {170, 29, 26},   {171, 29, 26},                                        // browse
    {174, 100, 32},  {176, 100, 32},  {177, 100, 32},  {175, 30, 30},                       // message box
    {178, 17, 21},   {179, 17, 21},   {180, 17, 21},
};

const Bitmap& Load(int id) {
  const Bitmap* bitmap = LoadBitmapResource(id);
  if (bitmap == nullptr) throw std::runtime_error("bitmap " + std::to_string(id) + " missing");
  return *bitmap;
}

double DistanceFromCentre(const Bitmap& b, int x, int y) {
  return std::hypot(x + 0.5 - b.width / 2.0, y + 0.5 - b.height / 2.0);
}

// Pixels of `b` inside the rectangle [x0, x1) x [y0, y1) that are not `colour`.
int CountOther(const Bitmap& b, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  int other = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) other += b.At(x, y) != colour;
  return other;
}

TEST(BitmapResourceTest, EveryBitmapExistsAtItsSizeAndIsOpaque) {
  for (const BitmapSize& expected : kBitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(expected.id));
    const Bitmap* bitmap = LoadBitmapResource(expected.id);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, expected.width);
    EXPECT_EQ(bitmap->height, expected.height);
    ASSERT_EQ(bitmap->pixels.size(), static_cast<std::size_t>(expected.width) * expected.height);
    int withTopByte = 0;
    for (std::uint32_t pixel : bitmap->pixels) withTopByte += (pixel >> 24) != 0;
    EXPECT_EQ(withTopByte, 0);
    EXPECT_EQ(LoadBitmapResource(expected.id), bitmap) << "decoded once and kept";
  }
}

// Every bitmap has a twin rendered from its vector source at twice the size,
// and a canvas at scale 2 draws that twin's pixels 1:1 in place of the bitmap's.
TEST(BitmapResourceTest, EveryBitmapHasATwinAtTwiceTheSizeThatScaleTwoCanvasesDraw) {
  for (const BitmapSize& expected : kBitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(expected.id));
    const Bitmap* twin = LoadBitmapTwin(expected.id, 2);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->width, 2 * expected.width);
    EXPECT_EQ(twin->height, 2 * expected.height);
    EXPECT_EQ(LoadBitmapTwin(expected.id, 2), twin) << "decoded once and kept";
    EXPECT_EQ(Load(expected.id).resourceId, expected.id);
  }
  EXPECT_EQ(LoadBitmapTwin(157, 1), nullptr);
  EXPECT_EQ(LoadBitmapTwin(157, 3), nullptr);
  EXPECT_EQ(LoadBitmapTwin(134, 2), nullptr) << "no bitmap, no twin";

  const Bitmap& check = Load(157);
  const Bitmap& twin = *LoadBitmapTwin(157, 2);
  Canvas canvas(20, 20, 2);
  canvas.Clear(kWhite);
  canvas.DrawBitmap(check, 3, 2);
  int differences = 0;
  for (int y = 0; y < twin.height; ++y) {
    for (int x = 0; x < twin.width; ++x) {
      differences += (canvas.Pixels()[(4 + y) * canvas.Stride() + 6 + x] & 0xFFFFFF) != twin.At(x, y);
    }
  }
  EXPECT_EQ(differences, 0);
  // A copy that is not the resource (no id) is widened instead.
  Bitmap plain = check;
  plain.resourceId = 0;
  canvas.DrawBitmap(plain, 3, 2);
  EXPECT_EQ(canvas.Pixels()[5 * canvas.Stride() + 7] & 0xFFFFFF, check.At(0, 0));
}

TEST(BitmapResourceTest, MissingBitmapsAreNull) {
  for (int id : {0, 134, 141, 164, 186, 189, 503, -1}) EXPECT_EQ(LoadBitmapResource(id), nullptr) << id;
}

TEST(BitmapResourceTest, WindowIconIsEmbedded) {
  std::optional<std::string_view> icon = FindResource("icon", 107);
  ASSERT_TRUE(icon.has_value());
  std::optional<Bitmap> decoded = DecodePngBitmap(*icon);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 256);
  EXPECT_EQ(decoded->height, 256);
}

// The painters copy only the non-white pixels of these pictures: around the
// drawing they must be exactly white, not a near-white left by smoothing.
TEST(BitmapResourceTest, WhiteKeyedPicturesAreExactlyWhiteAroundTheirDrawing) {
  struct Case {
    int id;
    double drawingRadius;  // everything farther from the centre is background
  };
  for (const Case& c : {Case{190, 111}, Case{132, 107}, Case{183, 123}, Case{182, 123}, Case{184, 4.6}}) {
    SCOPED_TRACE("bitmap " + std::to_string(c.id));
    const Bitmap& b = Load(c.id);
    int outside = 0, notWhite = 0;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (DistanceFromCentre(b, x, y) > c.drawingRadius) {
          ++outside;
          notWhite += b.At(x, y) != kWhite;
        }
    EXPECT_GT(outside, 0);
    EXPECT_EQ(notWhite, 0);
    EXPECT_NE(b.At(b.width / 2, b.height / 2), kWhite) << "the drawing itself is not white";
  }
}

// The logo of the install animation is copied without its white pixels over
// grey ripples: inside the tile nothing may be white, or the ripples show
// through the letter.
TEST(BitmapResourceTest, AnimationLogoHasNoWhiteInsideItsTile) {
  const Bitmap& logo = Load(132);
  int inside = 0, white = 0;
  for (int y = 0; y < logo.height; ++y)
    for (int x = 0; x < logo.width; ++x)
      if (DistanceFromCentre(logo, x, y) < 74) {
        ++inside;
        white += logo.At(x, y) == kWhite;
      }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(white, 0);
}

// The download ring copies pieces of the ringed logo over the plain one, so the
// two may differ only on the ring; the ring is drawn all the way round.
TEST(BitmapResourceTest, RingedLogoDiffersFromPlainLogoOnlyOnTheRing) {
  const Bitmap& plain = Load(190);
  const Bitmap& ringed = Load(183);
  int offRing = 0, differOffRing = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      const double d = DistanceFromCentre(plain, x, y);
      if (d >= 112 && d <= 124) continue;
      ++offRing;
      differOffRing += plain.At(x, y) != ringed.At(x, y);
    }
  EXPECT_GT(offRing, 0);
  EXPECT_EQ(differOffRing, 0);
  // Points on the ring at 6, 9, 12 and 3 o'clock: coloured in the ringed logo, white in the plain one.
  for (auto [x, y] : {std::pair{127, 245}, std::pair{9, 127}, std::pair{127, 9}, std::pair{245, 127}}) {
    EXPECT_NE(ringed.At(x, y), kWhite) << x << "," << y;
    EXPECT_EQ(plain.At(x, y), kWhite) << x << "," << y;
  }
}

// The final frame is filled with 0x42237E and the mascot's pixels of any other
// colour are copied over it; the finish page then shows the background, on
// which the light window buttons sit.
TEST(BitmapResourceTest, PurpleKeyedPicturesMatchTheFinishFrame) {
  const Bitmap& mascot = Load(133);
  EXPECT_EQ(CountOther(mascot, 0, 0, 20, 20, kFinishPurple), 0);
  EXPECT_EQ(CountOther(mascot, 235, 0, 255, 20, kFinishPurple), 0);
  EXPECT_EQ(CountOther(mascot, 0, 235, 20, 255, kFinishPurple), 0);
  EXPECT_EQ(CountOther(mascot, 235, 235, 255, 255, kFinishPurple), 0);
  EXPECT_GT(CountOther(mascot, 0, 0, 255, 255, kFinishPurple), 255 * 255 / 5) << "the mascot is drawn";

  const Bitmap& background = Load(185);
  EXPECT_EQ(CountOther(background, 570, 0, 622, 30, kFinishPurple), 0) << "plain under the window buttons";
  for (int id : {148, 149}) {
    const Bitmap& button = Load(id);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{16, 0}, std::pair{0, 20}, std::pair{16, 20}})
      EXPECT_EQ(button.At(x, y), kFinishPurple) << id;
  }
}

// PNG bytes of a cairo surface, made in the test so the decoder's handling of
// each pixel format can be checked against known pixels.
std::string EncodePng(cairo_format_t format, const std::vector<std::uint32_t>& pixels, int width) {
  const int height = static_cast<int>(pixels.size()) / width;
  cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = pixels[static_cast<std::size_t>(y) * width + x];
  cairo_surface_mark_dirty(surface);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* bytes, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

TEST(BitmapResourceTest, DecodingFlattensAlphaOntoWhite) {
  // Premultiplied ARGB: clear, half-covered red, opaque blue, half-covered black.
  const std::string png = EncodePng(CAIRO_FORMAT_ARGB32, {0x00000000, 0x80800000, 0xFF0000FF, 0x80000000}, 2);
  std::optional<Bitmap> decoded = DecodePngBitmap(png);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->width, 2);
  ASSERT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(decoded->At(1, 0), 0xFF7F7Fu);
  EXPECT_EQ(decoded->At(0, 1), 0x0000FFu);
  EXPECT_EQ(decoded->At(1, 1), 0x7F7F7Fu);
}

TEST(BitmapResourceTest, DecodingKeepsOpaquePixels) {
  const std::string png = EncodePng(CAIRO_FORMAT_RGB24, {0x00123456, 0x00FFFFFF, 0x00000000}, 3);
  std::optional<Bitmap> decoded = DecodePngBitmap(png);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint32_t>{0x123456, 0xFFFFFF, 0x000000}));
}

TEST(BitmapResourceTest, DecodingRefusesWhatIsNotAPng) {
  const std::string png = EncodePng(CAIRO_FORMAT_RGB24, {0x00123456, 0x00654321}, 2);
  for (const std::string& bytes : {std::string(), std::string("not a picture"), png.substr(0, png.size() / 2),
                                   png.substr(8)}) {
    EXPECT_FALSE(DecodePngBitmap(bytes).has_value()) << bytes.size() << " bytes";
  }
}

TEST(BitmapResourceTest, ThreadsLoadingTogetherShareOneDecode) {
  const int ids[] = {185, 190, 183, 133, 140, 157};
  std::vector<std::vector<const Bitmap*>> seen(6);
  std::vector<std::thread> threads;
  for (auto& mine : seen) {
    threads.emplace_back([&mine, &ids] {
      for (int id : ids) mine.push_back(LoadBitmapResource(id));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& mine : seen) {
    ASSERT_EQ(mine.size(), std::size(ids));
    for (std::size_t i = 0; i < mine.size(); ++i) {
      EXPECT_NE(mine[i], nullptr);
      EXPECT_EQ(mine[i], seen[0][i]) << "bitmap " << ids[i];
    }
  }
}

}  // namespace
}  // namespace orvane::platform
