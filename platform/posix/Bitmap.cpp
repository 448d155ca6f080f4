/*
 * Decodes PNG bytes through cairo into opaque 0x00RRGGBB bitmaps, laying any transparency over
 * white. Bitmap resources are decoded once under a mutex and kept for the life of the process in a
 * map keyed by scale and id, so the pointers handed out stay valid. A double-scale twin is
 * returned only when its size is exactly twice its base picture's.
 */
#include "platform/Bitmap.h"

#include <cairo.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Resources.h"

namespace orvane::platform {
namespace {

struct PngReader {
  std::string_view bytes;
  std::size_t offset = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // The offset never passes the size, so the subtraction cannot wrap. A request past the end fails
  // the read, and with it the whole decode.
  if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// One cairo pixel as an opaque 0x00RRGGBB word. ARGB32 pixels are
// premultiplied, so laying them over white adds the uncovered share of white.
std::uint32_t OpaquePixel(std::uint32_t pixel, bool hasAlpha) {
  // RGB24 leaves the top byte undefined, so it is masked off.
  if (!hasAlpha) return pixel & 0x00FFFFFFu;
  // Worked example: half-covered black is 0x80000000, so uncovered is 0x7F and each channel
  // becomes 0x7F, a mid grey. A premultiplied channel never exceeds alpha, so each sum stays
  // within 255.
  const std::uint32_t uncovered = 255u - (pixel >> 24);
  const std::uint32_t r = ((pixel >> 16) & 0xFFu) + uncovered;
  const std::uint32_t g = ((pixel >> 8) & 0xFFu) + uncovered;
  const std::uint32_t b = (pixel & 0xFFu) + uncovered;
  return (r << 16) | (g << 8) | b;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

}  // namespace

std::optional<Bitmap> DecodePngBitmap(std::string_view png) {
  PngReader reader{png};
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create_from_png_stream(&ReadPngBytes, &reader));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return std::nullopt;
  // Cairo must finish any pending drawing before its raw pixel data is read.
  cairo_surface_flush(surface.get());

  Bitmap bitmap;
  bitmap.width = cairo_image_surface_get_width(surface.get());
  bitmap.height = cairo_image_surface_get_height(surface.get());
  if (bitmap.Empty()) return std::nullopt;
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
  const bool hasAlpha = format == CAIRO_FORMAT_ARGB32;
  for (int y = 0; y < bitmap.height; ++y) {
    // Rows are stride bytes apart, and the stride can exceed width times four, so each row start
    // comes from the stride rather than from the width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint32_t* out = bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width;
    for (int x = 0; x < bitmap.width; ++x) out[x] = OpaquePixel(row[x], hasAlpha);
  }
  return bitmap;
}

namespace {

// Decoded pictures live until the process ends; a failed decode is
// remembered too, so it is not retried on every frame.
std::mutex g_decodedMutex;
std::map<std::pair<int, int>, std::unique_ptr<Bitmap>> g_decoded;  // by (scale, id)

// The resource (type, id) decoded, looked up under g_decodedMutex.
const Bitmap* DecodedResource(std::string_view type, int scale, int id) {
  auto found = g_decoded.find({scale, id});
  if (found != g_decoded.end()) return found->second.get();
  std::unique_ptr<Bitmap> bitmap;
  if (std::optional<std::string_view> bytes = FindResource(type, id)) {
    if (std::optional<Bitmap> picture = DecodePngBitmap(*bytes)) {
      bitmap = std::make_unique<Bitmap>(std::move(*picture));
      bitmap->resourceId = id;
    }
  }
  // Map nodes never move and the Bitmap is held by pointer, so the returned address stays valid as
  // the map grows.
  return g_decoded.emplace(std::pair{scale, id}, std::move(bitmap)).first->second.get();
}

}  // namespace

const Bitmap* LoadBitmapResource(int id) {
  std::lock_guard<std::mutex> lock(g_decodedMutex);
  // Plain resources are cached under scale 1, which keeps them apart from twins cached under their
  // own scale.
  return DecodedResource("bitmap", 1, id);
}

const Bitmap* LoadBitmapTwin(int id, int scale) {
  if (scale != 2) return nullptr;
  std::lock_guard<std::mutex> lock(g_decodedMutex);
  const Bitmap* base = DecodedResource("bitmap", 1, id);
  const Bitmap* twin = DecodedResource("bitmap2x", scale, id);
  if (base == nullptr || twin == nullptr) return nullptr;
  // Example: a 16 × 24 base needs a 32 × 48 twin. Any other size, or a missing base or twin, gives
  // nullptr.
  if (twin->width != base->width * scale || twin->height != base->height * scale) return nullptr;
  return twin;
}

}  // namespace orvane::platform
