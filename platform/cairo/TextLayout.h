#pragma once
// DrawTextW over a cairo image surface with pango: line breaking, alignment,
// clipping and measuring by the Windows text format flags. Any thread.
#include <cairo.h>

#include <string_view>

#include "platform/Canvas.h"

namespace orvane::platform::text_layout {

// Draws (or with text_format::kCalcRect measures) `text` in `rect`, clipped to
// `clip` (and to `rect` unless kNoClip). Returns DrawTextW's result.
int DrawText(cairo_surface_t* surface, std::string_view text, Rect& rect, unsigned format, const Font& font,
             ColorRef color, const Rect& clip);

}  // namespace orvane::platform::text_layout
