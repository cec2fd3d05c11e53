#pragma once
// What a font face holds, read from its bytes before the toolkit bakes it: which characters
// it draws, and its .notdef glyph (the box a face draws for a character it lacks).
#include <optional>
#include <string_view>
#include <vector>

namespace orv::ui {

// Whether the bytes hold a face at `index` (of a collection) that the atlas can bake.
bool face_opens(std::string_view bytes, int index);
// The characters of `wanted` that the face draws (its glyph for them is not .notdef).
std::vector<char32_t> face_draws(std::string_view bytes, int index, const std::vector<char32_t>& wanted);

struct GlyphBitmap {
  int width = 0, height = 0;
  int x0 = 0, y0 = 0;  // the bitmap's top-left corner from the pen on the baseline
  float advance = 0.f;
  std::vector<unsigned char> alpha;  // width x height coverage, rows top first
};
// The face's .notdef glyph at a pixel height (the toolkit's size: ascent minus descent).
std::optional<GlyphBitmap> notdef_glyph(std::string_view bytes, int index, float pixel_height);

}  // namespace orv::ui
