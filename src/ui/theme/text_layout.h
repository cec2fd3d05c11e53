#pragma once
// One run of text laid out by hand, so painters can place it and add letter spacing.
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/theme/theme.h"

namespace orv::ui {

struct LaidOutText {
  ImFont* font = nullptr;
  float size = 0.f;  // the font size the glyphs are drawn at
  Color32 colour;
  std::string text;      // what was laid out (UTF-8)
  std::vector<float> x;  // left edge of each code point, from the run's left
  // The glyph each code point is drawn with: its own, or the font's replacement glyph where
  // no face of the font has one.
  std::vector<const ImFontGlyph*> glyphs;
  ImVec2 dims{0.f, 0.f};  // width (with the spacing after every glyph, the last too) and row height
  float width() const { return dims.x; }
  float height() const { return dims.y; }
  bool empty() const { return text.empty(); }
};

// One run, no wrapping: every glyph advances by its own width plus `letter_spacing`.
LaidOutText layout_text(std::string_view text, FontId font_id, Color32 colour, float letter_spacing = 0.f);
// Paints a laid-out run with its top-left corner at `pos`.
void paint_text(ImDrawList* dl, const LaidOutText& t, ImVec2 pos);
// Same run in another colour (hover states) without laying it out again.
void paint_text(ImDrawList* dl, const LaidOutText& t, ImVec2 pos, Color32 colour);

// The width of a text in a font, no wrapping, no spacing (for right-aligning plain text).
float text_width(std::string_view text, FontId font_id);

// The text broken into lines at most `width` wide: at spaces, and a word wider than a line
// after its last '\' or '/' that fits, else between characters. A "·" standing alone
// between spaces is never left at a line's end: the break comes before it. Line breaks in
// the text are kept (an empty line stays).
std::vector<std::string> break_lines(std::string_view text, FontId font_id, float width);

// The text on one line, cut at the end and closed with "…" when wider than `width`.
std::string cut_to_width(std::string_view text, FontId font_id, float width);

// Wraps `text` to `width` and keeps at most `max_rows` rows; a cut text ends with "…".
// Returns the rows (each without its line break).
std::vector<std::string> wrap_rows(std::string_view text, FontId font_id, float width, int max_rows);

}  // namespace orv::ui
