// The canvas over a cairo RGB24 image surface. Fills and copies work on the
// pixel words directly; text goes through pango (TextLayout.cpp).
#include "platform/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cairo/TextLayout.h"

namespace orvane::platform {

namespace {

// Only the low 24 bits carry colour on an RGB24 surface; every read and write masks with this, so
// whatever sits in the top byte never shows up in pixel values or comparisons.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

// The part of the drawing setup that Save pushes and Restore pops; pixels are not part of it.
struct DrawState {
  Rect clip;
  Font font;
  ColorRef color;
};

}  // namespace

// Owns the cairo surface; `data` points into that surface's memory and stays null when no surface
// could be made, which is what Empty() reports and every drawing call checks first.
struct Canvas::Impl {
  cairo_surface_t* surface = nullptr;
  int width = 0;   // logical pixels
  int height = 0;
  int scale = 1;   // device pixels per logical pixel, each way
  std::uint32_t* data = nullptr;
  int stride = 0;  // in pixels
  DrawState state;
  std::vector<DrawState> saved;

  // Any scale other than 2 becomes 1 (3 gives 1). A width or height below 1, or a surface cairo
  // cannot make, leaves surface and data null, so the canvas is empty and every call does nothing.
  Impl(int w, int h, int s) : scale(s == 2 ? 2 : 1) {
    if (w < 1 || h < 1) return;
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * scale, h * scale);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
      return;
    }
    // Cairo and pango draw in logical pixels onto the device pixels.
    cairo_surface_set_device_scale(surface, scale, scale);
    width = w;
    height = h;
    data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    stride = cairo_image_surface_get_stride(surface) / 4;
    // Clears all device rows, stride padding included (stride × height × scale words), then tells
    // cairo the memory was written behind its back.
    std::memset(data, 0, static_cast<std::size_t>(stride) * height * scale * 4);
    cairo_surface_mark_dirty(surface);
    // The clip starts as the whole canvas and only ever shrinks by intersection, so it never
    // reaches outside the canvas; Fill relies on that.
    state.clip = {0, 0, width, height};
  }
  ~Impl() {
    if (surface) cairo_surface_destroy(surface);
  }
  std::uint32_t* Row(int deviceY) const { return data + static_cast<std::size_t>(deviceY) * stride; }
  Rect Clip() const { return state.clip; }
  // A logical rectangle in device pixels.
  Rect Device(const Rect& r) const { return {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale}; }
  // Fills the logical rectangle `r` (already within the canvas) with `pixel`.
  void Fill(const Rect& r, std::uint32_t pixel) {
    // No bounds check here: callers pass rectangles already cut to the clip or the bounds. At
    // scale 2, logical {1,1,3,2} fills device {2,2,6,4}, two rows of four pixels.
    const Rect d = Device(r);
    for (int y = d.top; y < d.bottom; ++y) std::fill(Row(y) + d.left, Row(y) + d.right, pixel);
  }

  // Copies `source` (logical pixels) of a picture with `sourceScale` device
  // pixels per logical pixel, read through `at(deviceX, deviceY)`, to logical
  // (x, y), clipped, with source pixels outside `available` left out. Each
  // target device pixel takes the source pixel under it, so a 1× source is
  // widened and a source of the canvas's own scale is copied 1:1. Skips
  // pixels for which `skip` holds.
  template <typename At, typename Skip>
  void Blit(const Rect& source, const Rect& available, int x, int y, int sourceScale, At at, Skip skip) {
    if (!data) return;
    Rect valid = source.Intersect(available);
    if (valid.Empty()) return;
    int dx = x - source.left;
    int dy = y - source.top;
    Rect target = Device(valid.Offset(dx, dy).Intersect(Clip()));
    const int ox = dx * scale;
    const int oy = dy * scale;
    // Converts a target device offset into a source device offset. A 1× bitmap on a 2× canvas maps
    // device x 5 to 5 × 1 / 2 = 2, so each source pixel covers 2×2 target pixels; a 2× canvas
    // drawn onto a 1× one takes every second pixel.
    auto map = [&](int v) { return sourceScale == scale ? v : v * sourceScale / scale; };
    for (int ty = target.top; ty < target.bottom; ++ty) {
      std::uint32_t* row = Row(ty);
      const int sy = map(ty - oy);
      for (int tx = target.left; tx < target.right; ++tx) {
        std::uint32_t p = at(map(tx - ox), sy) & kRgbMask;
        if (!skip(p)) row[tx] = p;
      }
    }
  }

  // Draws the bitmap through Blit: from its 2× twin on a scale-2 canvas when
  // it has one, else its own pixels.
  template <typename Skip>
  void BlitBitmap(const Bitmap& bitmap, const Rect& source, int x, int y, Skip skip) {
    const Rect available{0, 0, bitmap.width, bitmap.height};
    // A twin is looked up only on a scaled canvas and for bitmaps loaded from a resource; without
    // one the 1× pixels are widened. `available` stays in logical pixels because Blit scales it.
    const Bitmap* twin = scale > 1 && bitmap.resourceId != 0 ? LoadBitmapTwin(bitmap.resourceId, scale) : nullptr;
    const Bitmap& picture = twin ? *twin : bitmap;
    Blit(source, available, x, y, twin ? scale : 1, [&](int sx, int sy) { return picture.At(sx, sy); }, skip);
  }
};

Canvas::Canvas(int width, int height, int scale) : m_impl(std::make_unique<Impl>(width, height, scale)) {}
Canvas::~Canvas() = default;
// A moved-from canvas is an empty one, on which every call does nothing.
Canvas::Canvas(Canvas&& other) noexcept : m_impl(std::make_unique<Impl>(0, 0, 1)) { std::swap(m_impl, other.m_impl); }
// Swapping hands this canvas's old picture to `other`, which frees it when it is destroyed.
Canvas& Canvas::operator=(Canvas&& other) noexcept {
  std::swap(m_impl, other.m_impl);
  return *this;
}

int Canvas::Width() const { return m_impl->width; }
int Canvas::Height() const { return m_impl->height; }
bool Canvas::Empty() const { return m_impl->data == nullptr; }
int Canvas::Scale() const { return m_impl->scale; }

std::uint32_t* Canvas::Pixels() { return m_impl->data; }
const std::uint32_t* Canvas::Pixels() const { return m_impl->data; }
int Canvas::Stride() const { return m_impl->stride; }

void Canvas::MarkDirty() {
  if (m_impl->surface) cairo_surface_mark_dirty(m_impl->surface);
}

// Reads the top-left device pixel of the logical pixel; outside the canvas it returns 0, the same
// value as black.
std::uint32_t Canvas::Pixel(int x, int y) const {
  if (!m_impl->data || x < 0 || y < 0 || x >= m_impl->width || y >= m_impl->height) return 0;
  return m_impl->Row(y * m_impl->scale)[x * m_impl->scale] & kRgbMask;
}

// Fill sets all scale × scale device pixels of the logical pixel.
void Canvas::SetPixel(int x, int y, std::uint32_t rgb) {
  if (!m_impl->data || x < 0 || y < 0 || x >= m_impl->width || y >= m_impl->height) return;
  m_impl->Fill({x, y, x + 1, y + 1}, rgb & kRgbMask);
}

// `pixels` is a width × height logical picture; only the part overlapping the canvas's top-left is
// copied. At scale 2, device row 5 reads source row 2 and device column 3 reads source column 1.
void Canvas::LoadPixels(const std::uint32_t* pixels, int width, int height) {
  if (!m_impl->data || !pixels || width < 1 || height < 1) return;
  const int s = m_impl->scale;
  int w = std::min(width, m_impl->width);
  int h = std::min(height, m_impl->height);
  for (int y = 0; y < h * s; ++y) {
    const std::uint32_t* src = pixels + static_cast<std::size_t>(y / s) * width;
    std::uint32_t* dst = m_impl->Row(y);
    if (s == 1) {
      for (int x = 0; x < w; ++x) dst[x] = src[x] & kRgbMask;
    } else {
      for (int x = 0; x < w * s; ++x) dst[x] = src[x / s] & kRgbMask;
    }
  }
}

void Canvas::Save() { m_impl->saved.push_back(m_impl->state); }

void Canvas::Restore() {
  // Restore without a matching Save leaves the state as it is.
  if (m_impl->saved.empty()) return;
  m_impl->state = std::move(m_impl->saved.back());
  m_impl->saved.pop_back();
}

void Canvas::ClipRect(const Rect& rect) { m_impl->state.clip = m_impl->state.clip.Intersect(rect); }
Rect Canvas::ClipBounds() const { return m_impl->state.clip; }
void Canvas::SetFont(const Font& font) { m_impl->state.font = font; }
const Font& Canvas::CurrentFont() const { return m_impl->state.font; }
void Canvas::SetTextColor(ColorRef color) { m_impl->state.color = color; }
ColorRef Canvas::TextColor() const { return m_impl->state.color; }

void Canvas::FillSolidRect(const Rect& rect, ColorRef color) {
  if (!m_impl->data) return;
  m_impl->Fill(rect.Intersect(m_impl->Clip()), color.ToPixel());
}

void Canvas::Clear(std::uint32_t rgb) {
  if (!m_impl->data) return;
  // Clear ignores the clip and fills the whole canvas.
  m_impl->Fill(Bounds(), rgb & kRgbMask);
}

void Canvas::DrawBitmap(const Bitmap& bitmap, int x, int y) {
  DrawBitmap(bitmap, {0, 0, bitmap.width, bitmap.height}, x, y);
}

void Canvas::DrawBitmap(const Bitmap& bitmap, const Rect& source, int x, int y) {
  if (bitmap.Empty()) return;
  m_impl->BlitBitmap(bitmap, source, x, y, [](std::uint32_t) { return false; });
}

void Canvas::DrawBitmapTransparent(const Bitmap& bitmap, int x, int y) {
  DrawBitmapTransparent(bitmap, {0, 0, bitmap.width, bitmap.height}, x, y);
}

void Canvas::DrawBitmapTransparent(const Bitmap& bitmap, const Rect& source, int x, int y) {
  if (bitmap.Empty()) return;
  // Pure white (0xFFFFFF after masking) is the transparent colour and is left out.
  m_impl->BlitBitmap(bitmap, source, x, y, [](std::uint32_t p) { return p == kRgbMask; });
}

// Nearest-neighbour scaling: each target device pixel takes the picture pixel at the same
// proportion. Source width 10 onto target width 20 at scale 1: target column 7 reads 7 × 10 / 20 =
// 3. The products are taken in long long so large sizes do not overflow int.
void Canvas::StretchBitmap(const Bitmap& bitmap, const Rect& source, const Rect& target) {
  if (bitmap.Empty() || !m_impl->data || source.Empty() || target.Empty()) return;
  const int s = m_impl->scale;
  const Bitmap* twin = s > 1 && bitmap.resourceId != 0 ? LoadBitmapTwin(bitmap.resourceId, s) : nullptr;
  const Bitmap& picture = twin ? *twin : bitmap;
  const int bs = twin ? s : 1;  // the picture's pixels per logical pixel
  // Only the clipped part is drawn, but positions are measured from the unclipped target, so
  // clipping does not shift the picture.
  const Rect area = m_impl->Device(target.Intersect(m_impl->Clip()));
  const Rect from{source.left * bs, source.top * bs, source.right * bs, source.bottom * bs};
  const Rect to = m_impl->Device(target);
  for (int ty = area.top; ty < area.bottom; ++ty) {
    int sy = from.top + static_cast<int>(static_cast<long long>(ty - to.top) * from.Height() / to.Height());
    if (sy < 0 || sy >= picture.height) continue;
    std::uint32_t* row = m_impl->Row(ty);
    for (int tx = area.left; tx < area.right; ++tx) {
      int sx = from.left + static_cast<int>(static_cast<long long>(tx - to.left) * from.Width() / to.Width());
      if (sx < 0 || sx >= picture.width) continue;
      row[tx] = picture.At(sx, sy) & kRgbMask;
    }
  }
}

void Canvas::DrawCanvas(const Canvas& other, const Rect& source, int x, int y) {
  if (other.Empty()) return;
  // Copying within one canvas could read pixels it has already overwritten, so the whole canvas is
  // copied first.
  if (&other == this) {  // overlapping copy within one canvas: go through a copy
    Canvas copy(Width(), Height(), Scale());
    copy.DrawCanvas(*this, Bounds(), 0, 0);
    DrawCanvas(copy, source, x, y);
    return;
  }
  const Impl& src = *other.m_impl;
  m_impl->Blit(source, {0, 0, src.width, src.height}, x, y, src.scale,
               [&](int sx, int sy) { return src.Row(sy)[sx]; }, [](std::uint32_t) { return false; });
}

// Smallest logical rectangle inside `area` where the two canvases differ; empty when they match.
// When `area` reaches outside either canvas or their scales differ, the whole `area` is returned.
Rect Canvas::ChangedArea(const Canvas& other, const Rect& area) const {
  const Rect common = area.Intersect(Bounds()).Intersect(other.Bounds());
  if (common.Empty()) return area.Empty() ? Rect{} : area;
  if (common != area || Scale() != other.Scale()) return area;
  const int s = Scale();
  const Rect device = m_impl->Device(area);
  int top = -1;
  int bottom = -1;
  int left = device.right;
  int right = device.left;
  for (int y = device.top; y < device.bottom; ++y) {
    const std::uint32_t* a = Pixels() + static_cast<std::size_t>(y) * Stride();
    const std::uint32_t* b = other.Pixels() + static_cast<std::size_t>(y) * other.Stride();
    int x = device.left;
    while (x < device.right && ((a[x] ^ b[x]) & 0xFFFFFF) == 0) ++x;
    if (x == device.right) continue;
    // The scan from the right stops because the scan from the left found a differing pixel at x.
    int last = device.right - 1;
    while (((a[last] ^ b[last]) & 0xFFFFFF) == 0) --last;
    if (top < 0) top = y;
    bottom = y + 1;
    left = std::min(left, x);
    right = std::max(right, last + 1);
  }
  // No row differed.
  if (top < 0) return {};
  // The logical pixels that hold the changed device pixels.
  return {left / s, top / s, (right + s - 1) / s, (bottom + s - 1) / s};
}

int Canvas::DrawText(std::string_view text, Rect& rect, unsigned format) {
  if (!m_impl->surface) return 0;
  // Flush and mark dirty before drawing so that cairo sees pixel words written directly since the
  // last cairo call; the flush after drawing makes pango's output visible in `data`.
  cairo_surface_flush(m_impl->surface);
  cairo_surface_mark_dirty(m_impl->surface);
  int height = text_layout::DrawText(m_impl->surface, text, rect, format, m_impl->state.font,
                                     m_impl->state.color, m_impl->state.clip);
  cairo_surface_flush(m_impl->surface);
  return height;
}

bool Canvas::WritePng(const std::string& path) const {
  if (!m_impl->surface) return false;
  // Finishes any pending cairo drawing so the file holds what the pixel words hold.
  cairo_surface_flush(m_impl->surface);
  return cairo_surface_write_to_png(m_impl->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace orvane::platform
