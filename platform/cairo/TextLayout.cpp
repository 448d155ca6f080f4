/*
 * Draws or measures text on a cairo surface by Windows-style format flags, with pango doing line
 * breaking and shaping. DrawText first turns the input into shown text with PrepareText. Then,
 * under the shared pango lock, it builds a layout on the one process-wide context, using a font
 * description from MakeDescription and the underline attributes. FitLayout may shrink or ellipsize
 * that layout. DrawText then places the text by the alignment flags and either writes the measured
 * size back into the rectangle or clips and paints it. Each painted text goes to the observer set
 * through SetTextObserver, whose state is read and written only under its own mutex.
 */
#include "platform/cairo/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace orvane::platform::text_layout {

namespace {

namespace tf = text_format;

// Used when a font gives no positive pixel height; SetPixelSize repeats the same fallback, so
// fitting scales from the same base size.
constexpr int kDefaultPixelHeight = 12;
// Used when the font's face is empty; it still goes through ResolveFontFace like any named face.
constexpr const char* kDefaultFace = "MS Shell Dlg";

// The text as it is shown: '&' prefixes taken out (the marked character's byte
// range kept for its underline), line ends made pango's.
struct ShownText {
  std::string text;
  // Byte offsets into text, not character indexes, because pango attributes index bytes; -1 in
  // both means no marked character.
  int underlineStart = -1;
  int underlineEnd = -1;
};

// Byte length of a UTF-8 sequence from its lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3,
// 11110xxx 4, and any other byte, such as a continuation byte, gives 1.
int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

ShownText PrepareText(std::string_view in, unsigned format) {
  ShownText out;
  bool prefix = (format & tf::kNoPrefix) == 0;
  bool single = (format & tf::kSingleLine) != 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (prefix && c == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out.text += '&';
        ++i;
      } else if (i + 1 < in.size()) {
        out.underlineStart = static_cast<int>(out.text.size());
        out.underlineEnd = out.underlineStart + Utf8Length(static_cast<unsigned char>(in[i + 1]));
      }
      // The prefix '&' itself is never copied to the output.
      continue;
    }
    // "\r\n" keeps only its '\n', a lone '\r' becomes '\n', and in single-line mode either one
    // then becomes a space.
    if (c == '\r') {
      if (i + 1 < in.size() && in[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '\n' && single) c = ' ';
    out.text += c;
  }
  // Drops the mark when the lead byte promised more bytes than the text holds, which would put the
  // range past the end.
  if (out.underlineEnd > static_cast<int>(out.text.size())) out.underlineStart = out.underlineEnd = -1;
  return out;
}

// The caller owns the returned description and must free it. Weight is clamped to 100..1000 only
// when positive, so 0 keeps pango's default weight.
PangoFontDescription* MakeDescription(const Font& font) {
  PangoFontDescription* desc = pango_font_description_new();
  std::string face = ResolveFontFace(font.face.empty() ? kDefaultFace : font.face);
  pango_font_description_set_family(desc, face.c_str());
  int px = font.pixelHeight > 0 ? font.pixelHeight : kDefaultPixelHeight;
  pango_font_description_set_absolute_size(desc, static_cast<double>(px) * PANGO_SCALE);
  if (font.weight > 0) {
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
  }
  return desc;
}

// One pango context over one font map for every canvas of the process, used
// under one lock: pango's font maps are not thread-safe, and a font map per
// drawing thread would load the fonts again for every short-lived thread. The
// font options are fixed, so a text renders the same on every machine setting.
std::mutex g_pangoMutex;

// Built once on first call; every caller must hold g_pangoMutex while using the context or layouts
// made from it.
PangoContext* SharedContext() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* made = pango_font_map_create_context(map);
    g_object_unref(map);  // the context keeps it
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(made, options);
    cairo_font_options_destroy(options);
    return made;
  }();
  return context;
}

// font.underline adds an underline with the default range, which covers all the text, and the
// mnemonic adds one over its byte range. The layout keeps its own reference, so the local list is
// released.
void ApplyAttributes(PangoLayout* layout, const ShownText& shown, const Font& font) {
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (shown.underlineStart >= 0) {
    PangoAttribute* mark = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    mark->start_index = static_cast<guint>(shown.underlineStart);
    mark->end_index = static_cast<guint>(shown.underlineEnd);
    pango_attr_list_insert(attrs, mark);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
}

PangoAlignment Alignment(unsigned format) {
  // Measuring ignores alignment so the reported width is not shifted; center wins over right when
  // both are set.
  if (format & tf::kCalcRect) return PANGO_ALIGN_LEFT;
  if (format & tf::kCenter) return PANGO_ALIGN_CENTER;
  if (format & tf::kRight) return PANGO_ALIGN_RIGHT;
  return PANGO_ALIGN_LEFT;
}

// The bottom (pixels from the layout's top) of the last line that is shown
// whole within `available` pixels; 0 when not even the first line fits.
int WholeLinesBottom(PangoLayout* layout, int available) {
  int bottom = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(iter, nullptr, &line);
    int lineBottom = PANGO_PIXELS(line.y + line.height);
    // Stops at the first line that crosses the limit, so a later line is not counted even if it
    // would fit; with 15 px lines and available 40, the result is 30.
    if (lineBottom > available) break;
    bottom = lineBottom;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return bottom;
}

// Whether the layout's logical extent fits the rectangle: one line by width,
// wrapped text by height (its width is the rectangle's already).
bool Fits(PangoLayout* layout, const Rect& rect, bool wrap) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return wrap ? logical.height <= rect.Height() : logical.width <= rect.Width();
}

// Rebuilds the description from the font so face and weight stay, then replaces only the size; 12
// px at scale 0.75 sets 9 px.
void SetPixelSize(PangoLayout* layout, const Font& font, double scale) {
  PangoFontDescription* desc = MakeDescription(font);
  int px = font.pixelHeight > 0 ? font.pixelHeight : kDefaultPixelHeight;
  pango_font_description_set_absolute_size(desc, px * scale * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
}

// Shrinks the layout's font in steps down to the smallest scale until the
// text fits, then ends it with an ellipsis. Returns the scale used.
double FitLayout(PangoLayout* layout, const Rect& rect, const Font& font, bool wrap, bool& ellipsized) {
  ellipsized = false;
  if (Fits(layout, rect, wrap)) return 1.0;
  constexpr int kSteps = 8;
  double scale = 1.0;
  for (int step = 1; step <= kSteps; ++step) {
    // The scale falls linearly from 1 toward kMinFitScale over eight steps: step 4 gives 1 - (1 -
    // kMinFitScale) / 2, and step 8 gives exactly kMinFitScale.
    scale = 1.0 - (1.0 - tf::kMinFitScale) * step / kSteps;
    SetPixelSize(layout, font, scale);
    if (Fits(layout, rect, wrap)) return scale;
  }
  // When even the smallest scale does not fit, the text stays at that scale and pango ends it with
  // an ellipsis, bounded by height for wrapped text and by width for one line.
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  if (wrap) {
    pango_layout_set_height(layout, std::max(1, rect.Height()) * PANGO_SCALE);
  } else {
    pango_layout_set_width(layout, std::max(1, rect.Width()) * PANGO_SCALE);
  }
  // True only if pango actually cut text; the observer receives it.
  ellipsized = pango_layout_is_ellipsized(layout);
  return scale;
}

// Written by SetTextObserver and read by Report, both under g_observerMutex, so the function and
// its context always change together.
std::mutex g_observerMutex;
TextObserver g_observer = nullptr;
void* g_observerContext = nullptr;

void Report(std::string_view text, const Rect& rect, unsigned format, const Font& font, const Rect& extent,
            double scale, bool ellipsized) {
  std::lock_guard<std::mutex> lock(g_observerMutex);
  if (g_observer == nullptr) return;
  // The observer runs while this lock and g_pangoMutex are both held, so it must not call
  // SetTextObserver or DrawText.
  DrawnText drawn{std::string(text), rect, format, font, extent, scale, ellipsized};
  g_observer(drawn, g_observerContext);
}

}  // namespace

int DrawText(cairo_surface_t* surface, std::string_view text, Rect& rect, unsigned format, const Font& font,
             ColorRef color, const Rect& clip) {
  ShownText shown = PrepareText(text, format);
  bool single = (format & tf::kSingleLine) != 0;
  bool wrap = !single && (format & tf::kWordBreak) != 0;
  // Fitting is skipped when measuring, so kCalcRect always reports the unshrunk size.
  bool fit = (format & tf::kFitText) != 0 && (format & tf::kCalcRect) == 0;

  // The lock covers the whole draw, observer call included, because the layout lives on the shared
  // context.
  std::lock_guard<std::mutex> lock(g_pangoMutex);
  cairo_t* cr = cairo_create(surface);
  PangoContext* context = SharedContext();
  // Brings the shared context's resolution and transform in line with this cairo context before
  // the layout is made.
  pango_cairo_update_context(cr, context);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = MakeDescription(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, shown.text.c_str(), static_cast<int>(shown.text.size()));
  ApplyAttributes(layout, shown, font);
  // A fitted line is placed by its measured width below, so pango aligns nothing.
  pango_layout_set_alignment(layout, fit && !wrap ? PANGO_ALIGN_LEFT : Alignment(format));
  if (wrap) {
    // At least one pixel wide, so an empty or inverted rectangle still gives pango a positive wrap
    // width.
    pango_layout_set_width(layout, std::max(1, rect.Width()) * PANGO_SCALE);
    // Edit controls may break inside a word longer than the line; other text breaks only between
    // words.
    pango_layout_set_wrap(layout, (format & tf::kEditControl) ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  }
  double scale = 1.0;
  bool ellipsized = false;
  // Empty text skips fitting and keeps scale 1.
  if (fit && !shown.text.empty()) scale = FitLayout(layout, rect, font, wrap, ellipsized);

  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  int textWidth = logical.width;
  int textHeight = logical.height;

  int x = rect.left;
  if (!wrap) {
    // Only unwrapped text is placed by hand; pango aligns wrapped text within its width. Wider
    // text gives a start left of the rectangle: width 100 with text 120 centered starts 10 px
    // before rect.left.
    if (format & tf::kCenter) x = rect.left + (rect.Width() - textWidth) / 2;
    else if (format & tf::kRight) x = rect.right - textWidth;
  }
  int y = rect.top;
  // Vertical placement applies to single-line text only; height 20 with text 14 centered gives y =
  // top + 3.
  if (single && (format & tf::kVCenter)) y = rect.top + (rect.Height() - textHeight) / 2;
  else if (single && (format & tf::kBottom)) y = rect.bottom - textHeight;
  // With vertical placement the result counts from rect.top to the text's bottom: 3 + 14 = 17 in
  // the example above. Otherwise it is the text height.
  int result = single && (format & (tf::kVCenter | tf::kBottom)) ? (y - rect.top) + textHeight : textHeight;

  if (format & tf::kCalcRect) {
    // Empty text measures zero wide but keeps the layout's line height.
    rect.right = rect.left + (shown.text.empty() ? 0 : textWidth);
    rect.bottom = rect.top + textHeight;
  } else if (!shown.text.empty()) {
    Rect area = (format & tf::kNoClip) ? clip : clip.Intersect(rect);
    if (!single && (format & tf::kEditControl)) {
      // Edit-control text is also clipped at its last whole line inside the rectangle, so a partly
      // visible line is not painted.
      area = area.Intersect({area.left, area.top, area.right, y + WholeLinesBottom(layout, rect.bottom - y)});
    }
    if (!area.Empty()) {
      cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
      cairo_clip(cr);
      cairo_set_source_rgb(cr, color.Red() / 255.0, color.Green() / 255.0, color.Blue() / 255.0);
      cairo_move_to(cr, x, y);
      pango_cairo_show_layout(cr, layout);
    }
    // The logical box in surface pixels, offset by pango's logical origin.
    Rect extent{x + logical.x, y + logical.y, x + logical.x + textWidth, y + logical.y + textHeight};
    // Reports the original text, '&' prefixes included, for every nonempty draw, even when the
    // clip area was empty.
    Report(text, rect, format, font, extent, scale, ellipsized);
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  return result;
}

}  // namespace orvane::platform::text_layout

namespace orvane::platform {

// Replaces any earlier observer; passing nullptr stops reporting.
void SetTextObserver(TextObserver observer, void* context) {
  std::lock_guard<std::mutex> lock(text_layout::g_observerMutex);
  text_layout::g_observer = observer;
  text_layout::g_observerContext = context;
}

}  // namespace orvane::platform
