#include "ui/theme/font_faces.h"

#include <algorithm>

// The toolkit's copy of stb_truetype is private to it; this file keeps one of its own.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace orv::ui {

namespace {

std::optional<stbtt_fontinfo> open_face(std::string_view bytes, int index) {
  if (bytes.size() < 12 || index < 0) return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(data, index);
  if (offset < 0 || std::size_t(offset) >= bytes.size()) return std::nullopt;
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data, offset)) return std::nullopt;
  return info;
}

}  // namespace

bool face_opens(std::string_view bytes, int index) { return open_face(bytes, index).has_value(); }

std::vector<char32_t> face_draws(std::string_view bytes, int index, const std::vector<char32_t>& wanted) {
  std::vector<char32_t> out;
  std::optional<stbtt_fontinfo> info = open_face(bytes, index);
  if (!info) return out;
  for (char32_t cp : wanted)
    if (stbtt_FindGlyphIndex(&*info, int(cp)) != 0) out.push_back(cp);
  return out;
}

std::optional<GlyphBitmap> notdef_glyph(std::string_view bytes, int index, float pixel_height) {
  std::optional<stbtt_fontinfo> info = open_face(bytes, index);
  if (!info) return std::nullopt;
  const float scale = stbtt_ScaleForPixelHeight(&*info, pixel_height);
  GlyphBitmap g;
  int x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&*info, 0, scale, scale, &g.x0, &g.y0, &x1, &y1);
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&*info, 0, &advance, &lsb);
  g.advance = float(advance) * scale;
  g.width = x1 - g.x0;
  g.height = y1 - g.y0;
  if (g.width > 0 && g.height > 0) {
    g.alpha.resize(std::size_t(g.width) * std::size_t(g.height));
    stbtt_MakeGlyphBitmap(&*info, g.alpha.data(), g.width, g.height, g.width, scale, scale, 0);
    return g;
  }
  // A face whose .notdef is blank: an outlined box of its own, half an em wide, from the
  // baseline up to seven tenths of the height, so the missing character still shows.
  g.width = std::max(3, int(pixel_height * 0.5f));
  g.height = std::max(3, int(pixel_height * 0.7f));
  g.x0 = std::max(1, int(pixel_height * 0.08f));
  g.y0 = -g.height;
  g.advance = std::max(g.advance, float(g.width + 2 * g.x0));
  g.alpha.assign(std::size_t(g.width) * std::size_t(g.height), 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1) g.alpha[std::size_t(y * g.width + x)] = 0xFF;
  return g;
}

}  // namespace orv::ui
