#include "game/text.h"

#include "base/unicode.h"

namespace orv {

namespace {

// Decodes one UTF-8 sequence at i; gives its length (0 when invalid) and code point.
std::size_t decode_utf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto cont = [&](std::size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k])); };
  std::uint32_t c = at(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
    cp = ((c & 0x1F) << 6) | (at(i + 1) & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
    cp = ((c & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
    return (cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF)) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    cp = ((c & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) | ((at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
    return (cp >= 0x10000 && cp <= 0x10FFFF) ? 4 : 0;
  }
  return 0;
}

template <class S>
std::optional<std::string> native_text(const S& native, bool strict) {
  if constexpr (sizeof(typename S::value_type) == 2) {
    std::vector<std::uint16_t> units(native.begin(), native.end());
    if (strict) {
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
          ++i;
        } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF) {
          return std::nullopt;
        }
      }
    }
    return utf16_to_utf8(units);
  } else {
    std::string_view bytes(native.data(), native.size());
    if (strict && !is_valid_utf8(bytes)) return std::nullopt;
    return lossy_utf8(bytes);
  }
}

template <class S>
std::size_t native_utf16_len(const S& native) {
  if constexpr (sizeof(typename S::value_type) == 2) {
    return native.size();  // already UTF-16; an unpaired surrogate is one unit either way
  } else {
    return utf16_units_of_utf8(std::string_view(native.data(), native.size()));
  }
}

}  // namespace

std::string utf16_to_utf8(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t len = decode_utf8(s, i, cp);
    if (len == 0) {
      append_utf8(out, 0xFFFD);
      i += 1;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t len = decode_utf8(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::size_t utf16_units_of_utf8(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t len = decode_utf8(s, i, cp);
    if (len == 0) {
      n += 1;
      i += 1;
    } else {
      n += cp >= 0x10000 ? 2 : 1;
      i += len;
    }
  }
  return n;
}

std::string lossy_text(const std::filesystem::path& p) { return *native_text(p.native(), false); }

std::optional<std::string> strict_text(const std::filesystem::path& p) { return native_text(p.native(), true); }

std::size_t text_utf16_len(const std::filesystem::path& p) { return native_utf16_len(p.native()); }



}  // namespace orv
