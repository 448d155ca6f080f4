#include "ui/ProgressRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Copies the picture's pixels (all, or only the non-white ones) from the
// source rectangle [x0, x1) × [y0, y1) to the same place relative to (ox, oy).
// Source pixels outside the picture and targets outside the frame are skipped.
void CopyPiece(const PixelFrame& frame, const BMData& picture, int ox, int oy, int x0, int x1, int y0, int y1,
               bool skipWhite) {
  x0 = std::max({x0, 0, -ox});
  y0 = std::max({y0, 0, -oy});
  x1 = std::min({x1, picture.Width(), frame.width - ox});
  y1 = std::min({y1, picture.Height(), frame.height - oy});
  if (x0 >= x1 || y0 >= y1) return;
  const std::uint32_t* source = picture.Pixels().data();
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* from = source + static_cast<std::size_t>(y) * picture.Width();
    std::uint32_t* to = frame.pixels + static_cast<std::size_t>(oy + y) * frame.width + ox;
    if (!skipWhite) {
      std::copy(from + x0, from + x1, to + x0);
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t pixel = from[x] & 0x00FFFFFF;
      if (pixel != kWhite) to[x] = pixel;
    }
  }
}

// Sine and cosine of the quarter's angle, in single precision as drawn.
struct Turn {
  float s;
  float c;
};
Turn TurnOf(int steps) {
  const float a = static_cast<float>(steps) * 2.0f * std::numbers::pi_v<float> / 100.0f;
  return {std::sin(a), std::cos(a)};
}

// One piece of the picture: the part [x0, x1) × [y0, y1) of the logo or of the
// ring picture, copied whole or without its white pixels.
struct Piece {
  bool ring = false;
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;
  bool skipWhite = false;
};

// The pieces that make the picture at `percent`, in drawing order.
std::vector<Piece> PiecesAt(int percent) {
  constexpr int half = 255 / 2 + 1;  // 128
  constexpr float halfF = static_cast<float>(half);
  constexpr int whole = 2 * half;
  const int p = percent;
  std::vector<Piece> pieces{{p >= 50, 0, whole, 0, whole, true}};
  const int quarter = p / 25;
  if (quarter == 0) {
    const Turn t = TurnOf(p);
    const int sw = static_cast<int>(t.s * halfF);
    const int ch = static_cast<int>(halfF - t.c * halfF);
    pieces.push_back({true, half - sw, half, 2 * half - 1 - ch, 2 * half - 1});
  } else if (quarter == 1) {
    pieces.push_back({true, 0, half, half - 1, 2 * half - 1});
    const Turn t = TurnOf(p - 25);
    const int sh = static_cast<int>(t.s * halfF);
    const int cw = static_cast<int>(halfF - t.c * halfF);
    pieces.push_back({true, 0, cw, half - 1 - sh, half - 1});
  } else if (quarter == 2) {
    pieces.push_back({false, half, 2 * half, half - 1, 2 * half - 1});
    const Turn t = TurnOf(75 - p);
    const int sh = static_cast<int>(t.s * halfF);
    const int cw = static_cast<int>(halfF - t.c * halfF);
    pieces.push_back({false, 2 * half - cw, 2 * half, half - sh, half});
  } else if (quarter == 3) {
    const Turn t = TurnOf(100 - p);
    const int sw = static_cast<int>(t.s * halfF);
    const int ch = static_cast<int>(halfF - t.c * halfF);
    pieces.push_back({false, half, half + sw, 2 * half - 1 - ch, 2 * half - 1});
  } else {
    pieces.push_back({true, 0, whole, 0, whole, true});
  }
  return pieces;
}

}  // namespace

void ComposeProgressRing(const PixelFrame& frame, const BMData& logo, const BMData& ring, int logoX, int logoY,
                         int percent) {
  std::fill(frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * frame.height, kWhite);
  for (const Piece& piece : PiecesAt(percent)) {
    CopyPiece(frame, piece.ring ? ring : logo, logoX, logoY, piece.x0, piece.x1, piece.y0, piece.y1, piece.skipWhite);
  }
}

void DrawProgressRing(platform::Canvas& canvas, const BMData& logo, const BMData& ring, int logoX, int logoY,
                      int percent) {
  canvas.Clear(kWhite);
  canvas.Save();
  canvas.ClipRect(canvas.Bounds());
  for (const Piece& piece : PiecesAt(percent)) {
    const platform::Bitmap* picture = (piece.ring ? ring : logo).Handle();
    if (picture == nullptr) continue;
    const platform::Rect source{piece.x0, piece.y0, piece.x1, piece.y1};
    if (piece.skipWhite) {
      canvas.DrawBitmapTransparent(*picture, source, logoX + piece.x0, logoY + piece.y0);
    } else {
      canvas.DrawBitmap(*picture, source, logoX + piece.x0, logoY + piece.y0);
    }
  }
  canvas.Restore();
}

}  // namespace orvane
