#pragma once
// The characters the window's font atlas holds. Every script of every face at every baked size
// would make an atlas of 4096 x 4096 that takes a second to build, so the atlas holds a fixed
// base (Latin-1 and the punctuation of the launcher's own texts) and each other character that
// a text drawn since has held; a text with new characters asks for the atlas to be built again.
#include <bitset>
#include <cstddef>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace orv::ui {

// The character drawn where no face has one.
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

class GlyphSet {
 public:
  GlyphSet();
  // Takes in the characters of a UTF-8 text; true when any of them was not held yet. A
  // character beyond the toolkit's 16-bit range (and ill-formed UTF-8) is drawn as the
  // replacement character, which the base holds.
  bool want(std::string_view text);
  bool holds(char32_t cp) const;
  // The characters taken in beyond the base, ascending.
  const std::vector<char32_t>& added() const { return added_; }
  // The toolkit's glyph ranges: pairs of first and last character, closed by a 0.
  std::vector<ImWchar> ranges() const;

 private:
  std::bitset<0x10000> held_;
  std::vector<char32_t> added_;
};

}  // namespace orv::ui
