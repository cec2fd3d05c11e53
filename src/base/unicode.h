#pragma once
// Small Unicode tools for texts kept as UTF-8.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Decodes UTF-8, replacing every ill-formed sequence by U+FFFD (one per maximal bad
// subpart), and calls `fn` with each code point.
template <class Fn>
void for_each_code_point(std::string_view text, Fn&& fn);

// Text with ill-formed UTF-8 replaced by U+FFFD, one per maximal bad subpart:
// "a\xE2\x82z" gives "a\uFFFDz", "\xF0\x80" two, an overlong or surrogate one per byte.
std::string valid_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);
// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[i], or 0 when the
// bytes there are ill-formed (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF, nothing cut off by the end of the text).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);
// UTF-16 as UTF-8; every unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::vector<std::uint16_t>& units);
// A path as UTF-8 text; what is not valid Unicode (lone surrogates on Windows, bad
// bytes elsewhere) becomes U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);
// The path as UTF-8, or none when it is not valid Unicode.
std::optional<std::string> path_text_strict(const std::filesystem::path& path);
// UTF-16 units of the path's name, what is not valid Unicode counted as its U+FFFD.
std::size_t path_utf16_len(const std::filesystem::path& path);
// Lower-cases by the Unicode lower-case mapping (without the context rule of final sigma).
std::string unicode_lower(std::string_view text);
void append_utf8(std::string& out, char32_t cp);
// A letter or a number in the Unicode sense (general categories L and N).
bool is_letter_or_digit(char32_t cp);
// UTF-8 as UTF-16 units; every ill-formed sequence becomes U+FFFD.
std::vector<std::uint16_t> utf8_to_utf16(std::string_view text);

// The caseless matching key of a code point, appended to `out`: Unicode's compatibility
// caseless match, NFKD(casefold(NFKD(casefold(NFD(c))))), so that "SEÁN", "seán" and "sea"
// followed by U+0301 and "n" share a key, and a no-break space is a space. The marks of one
// code point's key come in canonical order; a text's key sorts them across code points too.
void append_match_key(char32_t cp, std::u32string& out);
// The canonical combining class of a code point: 0 for a starter.
int combining_class(char32_t cp);
// A text's matching key: each code point's key, every run of combining marks stably sorted by
// class (canonical order). Ill-formed UTF-8 counts as U+FFFD.
std::u32string match_key(std::string_view text);

// ---------------------------------------------------------------- implementation
namespace unicode_detail {
// Length of the well-formed sequence starting at text[i], or 0 when it is ill-formed;
// `cp` receives the code point. `bad_len` receives the maximal ill-formed subpart.
std::size_t decode_one(std::string_view text, std::size_t i, char32_t& cp, std::size_t& bad_len);
}  // namespace unicode_detail

template <class Fn>
void for_each_code_point(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t bad = 0;
    std::size_t n = unicode_detail::decode_one(text, i, cp, bad);
    if (n == 0) {
      fn(char32_t{0xFFFD});
      i += bad;
    } else {
      fn(cp);
      i += n;
    }
  }
}

}  // namespace orv
