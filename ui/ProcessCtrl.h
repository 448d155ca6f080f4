#pragma once
// A progress bar: a border, then a track and a bar, either as bitmaps (track
// bitmaps[0], bar bitmaps[1]) or as two solid colours. No mouse handling.
#include "ui/CommonCtrl.h"

namespace orvane {

class ProcessCtrl : public CommonCtrl {
 public:
  using CommonCtrl::CommonCtrl;

  // Without a canvas it draws straight onto the owner's window.
  int Draw(platform::Canvas* canvas) override;
  void SetRange(std::int32_t minimum, std::int32_t maximum);
  // Stores the position and repaints the bar on the window at once (any thread).
  void SetPos(std::int32_t position);
  std::int32_t GetPos() const;
  void SetBorder(std::int32_t width, ColorRef color);
  void SetBarColors(ColorRef filled, ColorRef empty);
  // Pixels of the inner width that the bar covers at the current position.
  std::int32_t FilledWidth() const;

 private:
  void DrawOn(platform::Canvas& canvas);
  std::int32_t FilledWidthLocked(const CommonRect& inner) const;

  std::int32_t m_minimum = 0;
  std::int32_t m_maximum = 100;
  std::int32_t m_position = 0;
  std::int32_t m_borderWidth = 0;
  ColorRef m_borderColor;
  ColorRef m_filledColor;
  ColorRef m_emptyColor;
};

}  // namespace orvane
