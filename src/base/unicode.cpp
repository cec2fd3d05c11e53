#include "base/unicode.h"

#include <algorithm>
#include <type_traits>

namespace orv {

namespace {

struct LowerPair {
  char32_t from, to;
};
struct LowerDouble {
  char32_t from, to1, to2;
};
#include "base/unicode_lower.inc"
struct CodeRange {
  char32_t first, last;
};
#include "base/unicode_alnum.inc"
struct MatchKeyRow {
  char32_t from;
  std::uint16_t at;
  std::uint8_t len;
};
struct CombiningRange {
  char32_t first, last;
  std::uint8_t ccc;
};
#include "base/unicode_match_key.inc"

}  // namespace

namespace unicode_detail {

std::size_t decode_one(std::string_view s, std::size_t i, char32_t& cp, std::size_t& bad_len) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  bad_len = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t value;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) {
      bad_len = k;
      return 0;
    }
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) {
      bad_len = k;
      return 0;
    }
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  return len;
}

}  // namespace unicode_detail

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) { append_utf8(out, cp); });
  return out;
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  char32_t cp = 0;
  std::size_t bad = 0;
  return unicode_detail::decode_one(text, i, cp, bad);
}

bool is_valid_utf8(std::string_view text) {
  char32_t cp = 0;
  std::size_t bad = 0;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n)
    if ((n = unicode_detail::decode_one(text, i, cp, bad)) == 0) return false;
  return true;
}

namespace {

constexpr bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Calls `fn` with each code point of UTF-16 units; an unpaired surrogate is U+FFFD.
template <class Units, class Fn>
void for_each_utf16_code_point(const Units& units, Fn&& fn) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = static_cast<char16_t>(units[i]);
    if (is_high_surrogate(u) && i + 1 < units.size()) {
      const char32_t v = static_cast<char16_t>(units[i + 1]);
      if (is_low_surrogate(v)) {
        fn(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), false);
        ++i;
        continue;
      }
    }
    const bool lone = is_high_surrogate(u) || is_low_surrogate(u);
    fn(lone ? char32_t{0xFFFD} : u, lone);
  }
}

template <class Units>
std::string utf16_text(const Units& units) {
  std::string out;
  out.reserve(units.size());
  for_each_utf16_code_point(units, [&](char32_t cp, bool) { append_utf8(out, cp); });
  return out;
}

constexpr bool NATIVE_UTF16 = sizeof(std::filesystem::path::value_type) == 2;

std::string_view native_bytes(const std::filesystem::path& path) {
  const auto& native = path.native();
  return std::string_view(reinterpret_cast<const char*>(native.data()), native.size() * sizeof(native[0]));
}

}  // namespace

std::string utf16_to_utf8(const std::vector<std::uint16_t>& units) { return utf16_text(units); }

std::string path_text_lossy(const std::filesystem::path& path) {
  if constexpr (NATIVE_UTF16) return utf16_text(path.native());
  else return valid_utf8(native_bytes(path));
}

std::optional<std::string> path_text_strict(const std::filesystem::path& path) {
  if constexpr (NATIVE_UTF16) {
    bool lone = false;
    std::string out;
    for_each_utf16_code_point(path.native(), [&](char32_t cp, bool unpaired) {
      lone = lone || unpaired;
      append_utf8(out, cp);
    });
    if (lone) return std::nullopt;
    return out;
  } else {
    if (!is_valid_utf8(native_bytes(path))) return std::nullopt;
    return std::string(native_bytes(path));
  }
}

std::size_t path_utf16_len(const std::filesystem::path& path) {
  if constexpr (NATIVE_UTF16) {
    return path.native().size();  // already UTF-16; an unpaired surrogate is one unit either way
  } else {
    std::size_t n = 0;
    for_each_code_point(native_bytes(path), [&](char32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
    return n;
  }
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
      return;
    }
    auto it = std::lower_bound(std::begin(LOWER_SINGLE), std::end(LOWER_SINGLE), cp,
                               [](const LowerPair& p, char32_t c) { return p.from < c; });
    if (it != std::end(LOWER_SINGLE) && it->from == cp) {
      append_utf8(out, it->to);
      return;
    }
    for (const LowerDouble& d : LOWER_DOUBLE) {
      if (d.from == cp) {
        append_utf8(out, d.to1);
        append_utf8(out, d.to2);
        return;
      }
    }
    append_utf8(out, cp);
  });
  return out;
}

bool is_letter_or_digit(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
  auto it = std::upper_bound(std::begin(ALNUM_RANGES), std::end(ALNUM_RANGES), cp,
                             [](char32_t c, const CodeRange& r) { return c < r.first; });
  if (it == std::begin(ALNUM_RANGES)) return false;
  --it;
  return cp <= it->last;
}

std::vector<std::uint16_t> utf8_to_utf16(std::string_view text) {
  std::vector<std::uint16_t> units;
  units.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) {
    if (cp < 0x10000) {
      units.push_back(static_cast<std::uint16_t>(cp));
    } else {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  });
  return units;
}

void append_match_key(char32_t cp, std::u32string& out) {
  if (cp < 0x80) {
    out += cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return;
  }
  // Hangul syllables decompose by arithmetic (Unicode's chapter 3.12), not by the table.
  constexpr char32_t S_BASE = 0xAC00, L_BASE = 0x1100, V_BASE = 0x1161, T_BASE = 0x11A7;
  constexpr char32_t V_COUNT = 21, T_COUNT = 28, S_COUNT = 11172;
  if (cp >= S_BASE && cp < S_BASE + S_COUNT) {
    const char32_t s = cp - S_BASE;
    out += L_BASE + s / (V_COUNT * T_COUNT);
    out += V_BASE + (s % (V_COUNT * T_COUNT)) / T_COUNT;
    if (s % T_COUNT) out += T_BASE + s % T_COUNT;
    return;
  }
  auto it = std::lower_bound(std::begin(MATCH_KEY_ROWS), std::end(MATCH_KEY_ROWS), cp,
                             [](const MatchKeyRow& r, char32_t c) { return r.from < c; });
  if (it == std::end(MATCH_KEY_ROWS) || it->from != cp) {
    out += cp;
    return;
  }
  out.append(MATCH_KEY_POOL + it->at, it->len);
}

int combining_class(char32_t cp) {
  if (cp < 0x300) return 0;
  auto it = std::upper_bound(std::begin(COMBINING_RANGES), std::end(COMBINING_RANGES), cp,
                             [](char32_t c, const CombiningRange& r) { return c < r.first; });
  if (it == std::begin(COMBINING_RANGES)) return 0;
  --it;
  return cp <= it->last ? it->ccc : 0;
}

std::u32string match_key(std::string_view text) {
  std::u32string key;
  for_each_code_point(text, [&](char32_t cp) { append_match_key(cp, key); });
  for (std::size_t i = 0; i < key.size();) {
    std::size_t j = i;
    while (j < key.size() && combining_class(key[j]) != 0) ++j;
    if (j - i > 1)
      std::stable_sort(key.begin() + static_cast<std::ptrdiff_t>(i), key.begin() + static_cast<std::ptrdiff_t>(j),
                       [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    i = j == i ? i + 1 : j;
  }
  return key;
}

}  // namespace orv
