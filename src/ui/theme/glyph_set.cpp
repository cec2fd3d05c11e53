#include "ui/theme/glyph_set.h"

#include <algorithm>
#include <utility>

#include "base/unicode.h"

namespace orv::ui {

namespace {

// Latin-1, the punctuation the texts use (dashes, bullet, ellipsis, angle quotes, arrows,
// minus, triangles) and the replacement character.
constexpr std::pair<char32_t, char32_t> BASE[] = {{0x0020, 0x00FF}, {0x2010, 0x2027}, {0x2030, 0x203A},
                                                  {0x2190, 0x2193}, {0x2212, 0x2212}, {0x25B2, 0x25BC},
                                                  {0xFFFD, 0xFFFD}};

}  // namespace

GlyphSet::GlyphSet() {
  for (const auto& [first, last] : BASE)
    for (char32_t c = first; c <= last; ++c) held_.set(c);
}

bool GlyphSet::holds(char32_t cp) const { return cp < held_.size() && held_.test(cp); }

bool GlyphSet::want(std::string_view text) {
  // Most texts are plain ASCII: they are passed over without decoding.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return false;
  bool any = false;
  for_each_code_point(text, [&](char32_t cp) {
    if (cp < 0x20 || cp >= held_.size() || held_.test(cp)) return;
    held_.set(cp);
    added_.insert(std::upper_bound(added_.begin(), added_.end(), cp), cp);
    any = true;
  });
  return any;
}

std::vector<ImWchar> GlyphSet::ranges() const {
  std::vector<ImWchar> out;
  for (char32_t c = 0x20; c < held_.size(); ++c) {
    if (!held_.test(c)) continue;
    char32_t last = c;
    while (last + 1 < held_.size() && held_.test(last + 1)) ++last;
    out.push_back(ImWchar(c));
    out.push_back(ImWchar(last));
    c = last;
  }
  out.push_back(0);
  return out;
}

}  // namespace orv::ui
