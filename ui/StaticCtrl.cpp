/*
 * Draws a label's bitmap and caption onto a given canvas, or else onto the owner's window, from a
 * snapshot of its state.
 */
#include "ui/StaticCtrl.h"

namespace orvane {

int StaticCtrl::Draw(platform::Canvas* canvas) {
  if (!IsVisible()) return 0;
  if (canvas != nullptr) {
    DrawOn(*canvas);
  } else if (m_parent != nullptr) {
    // With neither a canvas nor an owner, nothing is drawn, yet 1 is still returned.
    m_parent->PaintOnWindow([this](platform::Canvas& window) { DrawOn(window); });
  }
  return 1;
}

void StaticCtrl::DrawOn(platform::Canvas& canvas) {
  CommonRect bounds;
  const platform::Bitmap* bitmap = nullptr;
  std::string text;
  const platform::Font* font = nullptr;
  ColorRef color;
  unsigned format = 0;
  bool bitmapMode = false;
  {
    std::lock_guard lock(m_mutex);
    bounds = m_bounds;
    bitmap = m_bitmaps[0];
    text = m_text;
    font = m_font;
    color = m_color;
    format = m_textFormat;
    bitmapMode = m_bitmapMode == 1;
  }
  if (bitmapMode) DrawBitmapAt(&canvas, bitmap, bounds.left, bounds.top, bounds.width, bounds.height);
  CommonRect area = bounds;
  if ((format & platform::text_format::kEditControl) != 0) {
    // Measured first: a text shorter than the control is centred vertically.
    canvas.Save();
    if (font != nullptr) canvas.SetFont(*font);
    platform::Rect measured = ToRect(bounds);
    canvas.DrawText(text, measured, format | platform::text_format::kCalcRect);
    canvas.Restore();
    const std::int32_t textHeight = measured.Height();
    if (textHeight < bounds.height) {
      // Example: a 120-high control holding 40 px of text shifts down by 40. Text at least as tall
      // as the control is not moved.
      const std::int32_t shift = (bounds.height - textHeight) / 2;
      area.Set(bounds.left, bounds.top + shift, bounds.right, bounds.bottom + shift);
    }
  }
  DrawCaption(canvas, text, area, font, color, format);
}

}  // namespace orvane
