#include "reports/name_forms.h"

#include <algorithm>

#include "base/unicode.h"

namespace orv {

namespace {

constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// The value of the `digits` hex characters at text[i], or -1.
long hex_at(std::string_view text, std::size_t i, int digits) {
  if (i + static_cast<std::size_t>(digits) > text.size()) return -1;
  long v = 0;
  for (int k = 0; k < digits; ++k) {
    const int d = hex_value(text[i + static_cast<std::size_t>(k)]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// A JSON \uXXXX escape at text[i] (any case of hex digits).
bool is_u_escape(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && text[i] == '\\' && text[i + 1] == 'u' && hex_at(text, i + 2, 4) >= 0;
}

// What may stand between the words of a name: white space (after the key, every space is
// U+0020), and the joiners of user names in mail addresses and handles.
constexpr bool is_word_gap(char32_t c) { return c == ' ' || c == '\t' || c == '.' || c == '_' || c == '-' || c == '+'; }

}  // namespace

std::u32string name_key(std::string_view name) {
  const std::u32string key = match_key(name);
  std::u32string out;
  bool gap = false;
  for (char32_t c : key) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      gap = !out.empty();
      continue;
    }
    if (gap) out += U' ';
    gap = false;
    out += c;
  }
  return out;
}

NameFinder::NameFinder(std::vector<NameForm> names) : names_(std::move(names)) {
  for (unsigned char c : std::string_view("\n\r\t\"/:<>|?*=;,[]@\\")) ends_[c] = true;
  for (const NameForm& n : names_)
    for (char32_t c : n.key)
      if (c < 0x80) ends_[c] = false;
}

bool NameFinder::ends_names(std::string_view text, std::size_t i) const {
  const auto c = static_cast<unsigned char>(text[i]);
  if (!ends_[c]) return false;
  return c != '\\' || !is_u_escape(text, i);
}

void NameFinder::decode(std::string_view text, std::size_t from, std::size_t to) const {
  units_.clear();
  const std::string_view piece = text.substr(0, to);
  for (std::size_t i = from; i < to;) {
    const char c = piece[i];
    if (c == '\\' && is_u_escape(piece, i)) {
      auto u = static_cast<char32_t>(hex_at(piece, i + 2, 4));
      std::size_t n = 6;
      if (u >= 0xD800 && u <= 0xDBFF && i + 12 <= to && is_u_escape(piece, i + 6)) {
        const auto v = static_cast<char32_t>(hex_at(piece, i + 8, 4));
        if (v >= 0xDC00 && v <= 0xDFFF) {
          u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
          n = 12;
        }
      }
      if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
      units_.push_back({u, i, i + n});
      i += n;
      continue;
    }
    if (c == '%' && hex_at(piece, i + 1, 2) >= 0) {
      // Escaped bytes are read as UTF-8, a sequence being one escape per byte.
      std::string bytes;
      for (std::size_t k = i; bytes.size() < 4 && k + 3 <= to && piece[k] == '%'; k += 3) {
        const long b = hex_at(piece, k + 1, 2);
        if (b < 0) break;
        bytes += static_cast<char>(b);
      }
      char32_t cp = 0;
      std::size_t bad = 0;
      const std::size_t n = unicode_detail::decode_one(bytes, 0, cp, bad);
      if (n == 0) {
        units_.push_back({0xFFFD, i, i + 3});
        i += 3;
      } else {
        units_.push_back({cp, i, i + 3 * n});
        i += 3 * n;
      }
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      char32_t cp = 0;
      std::size_t bad = 0;
      const std::size_t n = unicode_detail::decode_one(piece, i, cp, bad);
      if (n == 0) {
        units_.push_back({0xFFFD, i, i + bad});
        i += bad;
      } else {
        units_.push_back({cp, i, i + n});
        i += n;
      }
      continue;
    }
    units_.push_back({static_cast<char32_t>(static_cast<unsigned char>(c)), i, i + 1});
    ++i;
  }
  keys_.clear();
  std::u32string key;
  for (std::size_t u = 0; u < units_.size(); ++u) {
    key.clear();
    append_match_key(units_[u].cp, key);
    for (char32_t k : key) keys_.push_back({k, u});
  }
  // Marks of several code points in canonical order, as in the names' keys.
  for (std::size_t i = 0; i < keys_.size();) {
    std::size_t j = i;
    while (j < keys_.size() && keys_[j].cp >= 0x300 && combining_class(keys_[j].cp) != 0) ++j;
    if (j - i > 1)
      std::stable_sort(keys_.begin() + static_cast<std::ptrdiff_t>(i), keys_.begin() + static_cast<std::ptrdiff_t>(j),
                       [](const Key& a, const Key& b) { return combining_class(a.cp) < combining_class(b.cp); });
    i = j == i ? i + 1 : j;
  }
}

// The end (in keys) of a match of the name starting at key k, or 0.
std::size_t NameFinder::match_at(std::size_t k, const NameForm& name) const {
  std::size_t p = k;
  for (char32_t c : name.key) {
    if (c == ' ') {
      const std::size_t gap = p;
      while (p < keys_.size() && is_word_gap(keys_[p].cp)) ++p;
      if (p == gap) return 0;
      continue;
    }
    if (p >= keys_.size() || keys_[p].cp != c) return 0;
    ++p;
  }
  return p;
}

void NameFinder::find(std::string_view text, std::size_t from, std::size_t to, std::vector<NameMatch>& out) const {
  decode(text, from, to);
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const std::size_t u = keys_[k].unit;
    if (k > 0 && keys_[k - 1].unit >= u) continue;  // inside a code point's key
    if (u > 0 && (is_ascii_letter(units_[u - 1].cp) || is_ascii_digit(units_[u - 1].cp))) continue;
    for (std::size_t n = 0; n < names_.size(); ++n) {
      const NameForm& name = names_[n];
      if (name.key.empty() || keys_[k].cp != name.key[0]) continue;
      const std::size_t e = match_at(k, name);
      if (e == 0) continue;
      std::size_t last = u;
      for (std::size_t i = k; i < e; ++i) last = std::max(last, keys_[i].unit);
      if (e < keys_.size() && keys_[e].unit <= last) continue;  // ends inside a code point's key
      if (last + 1 < units_.size()) {
        const char32_t after = units_[last + 1].cp;
        if (is_ascii_letter(after) || (is_ascii_digit(after) && !name.digits_may_follow)) continue;
      }
      out.push_back({units_[u].begin, units_[last].end, n});
      while (k + 1 < keys_.size() && keys_[k + 1].unit <= last) ++k;
      break;
    }
  }
}

}  // namespace orv
