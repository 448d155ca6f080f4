#pragma once
// The canvas stands for a GDI device context over a 32-bit bitmap: a buffer of
// 0x00RRGGBB pixels, rows top-down, with a clip, font and text colour state that
// Save/Restore push and pop. Frames are composed into a canvas on any thread and
// handed to a window (Window::Present). One canvas is used by one thread at a
// time; different canvases may be drawn on different threads at once.
//
// A canvas has a device scale (1, or 2 for a HiDPI screen): its sizes, rectangles
// and drawing calls are in logical pixels, while its buffer holds scale × scale
// device pixels for each of them. Text is laid out in logical pixels and
// rendered at device pixels; bitmaps with a 2× twin (platform/Bitmap.h) are
// drawn from the twin; other pictures have each pixel widened to a square.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"

namespace orvane::platform {

// A GDI colour value, 0x00BBGGRR (red in the low byte), as the dialogs state
// their colours. Pixels of the buffer are 0x00RRGGBB; the two convert below.
struct ColorRef {
  std::uint32_t value = 0;
  constexpr ColorRef() = default;
  constexpr explicit ColorRef(std::uint32_t bgr) : value(bgr & 0xFFFFFF) {}
  constexpr std::uint8_t Red() const { return value & 0xFF; }
  constexpr std::uint8_t Green() const { return (value >> 8) & 0xFF; }
  constexpr std::uint8_t Blue() const { return (value >> 16) & 0xFF; }
  // The 0x00RRGGBB pixel of this colour.
  constexpr std::uint32_t ToPixel() const {
    return (std::uint32_t{Red()} << 16) | (std::uint32_t{Green()} << 8) | Blue();
  }
  static constexpr ColorRef FromPixel(std::uint32_t rgb) {
    return ColorRef(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  }
  friend constexpr bool operator==(ColorRef, ColorRef) = default;
};

// A font as a LOGFONT describes it. The face is resolved through fontconfig;
// faces a Windows system would have and this one lacks ("微软雅黑", "Microsoft
// YaHei", "MS Shell Dlg", "Arial", ...) are mapped to installed faces that cover
// the same scripts.
struct Font {
  std::string face;     // UTF-8 family name
  int pixelHeight = 0;  // character (em) height in pixels, as -lfHeight; 0 = 12
  int weight = 0;       // lfWeight: 0 or 400 normal, 700 bold
  bool underline = false;
  friend bool operator==(const Font&, const Font&) = default;
};

// DrawText formats: the values of the Windows DT_ flags they stand for.
namespace text_format {
inline constexpr unsigned kTop = 0x0;
inline constexpr unsigned kLeft = 0x0;
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kVCenter = 0x4;      // only with kSingleLine
inline constexpr unsigned kBottom = 0x8;       // only with kSingleLine
inline constexpr unsigned kWordBreak = 0x10;
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kNoClip = 0x100;
inline constexpr unsigned kCalcRect = 0x400;
inline constexpr unsigned kNoPrefix = 0x800;
inline constexpr unsigned kEditControl = 0x2000;  // no partly visible last line
// A text too wide (one line) or too tall (word-wrapped) for its rectangle is
// drawn smaller, down to kMinFitScale of its font size, and only when it still
// does not fit is it ended with an ellipsis. Measuring (kCalcRect) ignores it.
inline constexpr unsigned kFitText = 0x8000;
inline constexpr double kMinFitScale = 0.8;
}  // namespace text_format

// How one text was drawn: what the canvas was asked, and the extent (pango's
// logical rectangle, relative to the canvas) that it took after fitting.
struct DrawnText {
  std::string text;
  Rect rect;
  unsigned format = 0;
  Font font;
  Rect extent;
  double scale = 1.0;  // the font size used, as a share of the font's
  bool ellipsized = false;
};

// Sets a function that is told of every text drawn (not measured) on any
// canvas, on the drawing thread; nullptr removes it. For tests and tools that
// check the layout of the painted texts.
using TextObserver = void (*)(const DrawnText& drawn, void* context);
void SetTextObserver(TextObserver observer, void* context);

class Canvas {
 public:
  // A canvas of width × height pixels, all 0 (black), as a new bitmap is.
  // Sizes below 1 make an empty canvas on which every operation does nothing.
  // `scale` is the device scale, 1 or 2 (other values are taken as 1).
  Canvas(int width, int height, int scale = 1);
  ~Canvas();
  // Moving leaves the source a valid canvas (empty after construction, the
  // target's old pixels after assignment).
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const;
  int Height() const;
  bool Empty() const;
  Rect Bounds() const { return {0, 0, Width(), Height()}; }
  int Scale() const;

  // Direct pixel access for picture composition: the buffer of device pixels,
  // Width() × Scale() by Height() × Scale(), Stride() words per row.
  // The top byte of a word is not defined after cairo drew into it; Pixel()
  // and the copies below clear it. Call MarkDirty() after writing pixels
  // directly, before the next drawing call or copy.
  std::uint32_t* Pixels();
  const std::uint32_t* Pixels() const;
  int Stride() const;
  void MarkDirty();
  // The pixel at logical (x, y) as 0x00RRGGBB (the top-left device pixel of
  // its square); 0 outside the canvas.
  std::uint32_t Pixel(int x, int y) const;
  // Sets one logical pixel, not clipped by the clip state (direct access).
  void SetPixel(int x, int y, std::uint32_t rgb);
  // Takes width × height pixels (0x00RRGGBB, rows top-down, one per logical
  // pixel) into the top-left corner, as SetBitmapBits; the part outside the
  // canvas is dropped.
  void LoadPixels(const std::uint32_t* pixels, int width, int height);

  // State: clip rectangle, font, text colour. Save pushes a copy; Restore pops.
  void Save();
  void Restore();
  // Narrows the clip to its common part with `rect`.
  void ClipRect(const Rect& rect);
  Rect ClipBounds() const;
  void SetFont(const Font& font);
  const Font& CurrentFont() const;
  void SetTextColor(ColorRef color);
  ColorRef TextColor() const;

  // Fills the rectangle (clipped) with a solid colour.
  void FillSolidRect(const Rect& rect, ColorRef color);
  // Fills the whole canvas (ignoring the clip) with a pixel value.
  void Clear(std::uint32_t rgb);

  // BitBlt SRCCOPY of the bitmap's part `source` (in bitmap coordinates) to
  // (x, y). Source pixels outside the bitmap are not copied, so a bitmap smaller
  // than the target leaves the rest as it was.
  void DrawBitmap(const Bitmap& bitmap, int x, int y);
  void DrawBitmap(const Bitmap& bitmap, const Rect& source, int x, int y);
  // As DrawBitmap, but source pixels of exactly 0xFFFFFF are not copied.
  void DrawBitmapTransparent(const Bitmap& bitmap, int x, int y);
  void DrawBitmapTransparent(const Bitmap& bitmap, const Rect& source, int x, int y);
  // StretchBlt (nearest pixel, chosen for each device pixel) of the bitmap's
  // part `source` onto `target`.
  void StretchBitmap(const Bitmap& bitmap, const Rect& source, const Rect& target);
  // Copies the part `source` of another canvas to (x, y); between canvases of
  // different scales the pixels are widened or sampled.
  void DrawCanvas(const Canvas& other, const Rect& source, int x, int y);
  // The smallest rectangle within `area` (both canvases' coordinates) that
  // holds every pixel in which this canvas and `other` differ; empty when
  // they agree there. Parts outside either canvas count as differing, and so
  // does all of `area` when the two scales differ.
  Rect ChangedArea(const Canvas& other, const Rect& area) const;

  // DrawTextW with the current font and text colour, background transparent:
  // `text` is UTF-8, `format` a set of text_format flags. Returns the height of
  // the text. With kCalcRect nothing is drawn and `rect` becomes the text's
  // rectangle (left and top kept; right and bottom bound the text), as DrawTextW
  // does. A '&' marks the next character unless kNoPrefix is set ("&&" is '&').
  int DrawText(std::string_view text, Rect& rect, unsigned format);

  // Writes the canvas as an RGB PNG file of its device pixels; false on any error.
  bool WritePng(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The face a font name resolves to on this system (after the Windows face
// mapping and fontconfig's choice), e.g. "WenQuanYi Micro Hei" for "微软雅黑".
std::string ResolveFontFace(const std::string& face);

}  // namespace orvane::platform
