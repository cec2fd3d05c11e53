#include "reports/scrubber.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/paths.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "platform/env.h"
#include "platform/identity.h"
#include "reports/name_forms.h"

namespace orv {

namespace {

// Byte classes of the scrub rules; only ASCII letters fold.
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_hex(unsigned char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
constexpr bool is_word(unsigned char c) { return is_letter(c) || is_digit(c); }
constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

constexpr std::size_t NONE = std::string_view::npos;

// text.substr without its range check, for positions the passes have already bounded.
constexpr std::string_view view_at(std::string_view text, std::size_t at, std::size_t n) {
  return {text.data() + at, n};
}

bool has_separator(std::string_view s) { return s.find_first_of("\\/") != std::string_view::npos; }
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool equal_ignore_case(const char* text, std::string_view needle_lower) {
  for (std::size_t i = 0; i < needle_lower.size(); ++i)
    if (ascii_lower(text[i]) != needle_lower[i]) return false;
  return true;
}

// The scrub is a handful of passes over texts of megabytes in which a replacement is rare.
// The needle and Users passes therefore look for a few anchor bytes with memchr (many
// times faster than touching every byte) and check the rules only around them, the id
// passes classify 64 bytes at a time, and a pass that finds nothing copies nothing. The
// passes run over blocks of the text that fit in the cache (see scrub), so a pass that
// does change something copies within the cache.
struct Buffers {
  std::string a, b;
};

// The text as the passes rewrite it: a view of the input until the first change, then
// the buffer that the last change was written to.
class Rewrite {
 public:
  Rewrite(std::string_view input, Buffers& buffers) : cur_(input), buffers_(buffers) {}
  std::string_view text() const { return cur_; }

  // Replacements of one pass, in increasing order of position, over text() as it was when
  // the pass began.
  class Pass {
   public:
    explicit Pass(Rewrite& r) : r_(r), text_(r.cur_) {}
    void replace(std::size_t at, std::size_t end, std::string_view with) {
      if (!out_) {
        out_ = r_.in_a_ ? &r_.buffers_.b : &r_.buffers_.a;
        out_->clear();
        out_->reserve(text_.size() + 64);
      }
      out_->append(view_at(text_, copy_, at - copy_));
      out_->append(with);
      copy_ = end;
    }
    ~Pass() {
      if (!out_) return;
      out_->append(view_at(text_, copy_, text_.size() - copy_));
      r_.in_a_ = out_ == &r_.buffers_.a;
      r_.cur_ = *out_;
    }

   private:
    Rewrite& r_;
    std::string_view text_;
    std::string* out_ = nullptr;
    std::size_t copy_ = 0;
  };

 private:
  std::string_view cur_;
  Buffers& buffers_;
  bool in_a_ = false;  // cur_ lies in buffers_.a (else in b, or still in the input)
};

// Positions of byte a or byte b (they may be the same) at or after a given one, in
// increasing order of the asked positions; the next hit of each byte is remembered so
// that a frequent byte does not make the search for the rare one start over.
class TwoBytes {
 public:
  TwoBytes(std::string_view text, char a, char b) : t_(text), c_{a, b} {}
  std::size_t next(std::size_t from) {
    std::size_t best = NONE;
    for (int i = 0; i < (c_[0] == c_[1] ? 1 : 2); ++i) {
      if (!known_[i] || (hit_[i] != NONE && hit_[i] < from)) {
        hit_[i] = NONE;
        if (from < t_.size())
          if (const void* p = std::memchr(t_.data() + from, c_[i], t_.size() - from))
            hit_[i] = static_cast<std::size_t>(static_cast<const char*>(p) - t_.data());
        known_[i] = true;
      }
      best = std::min(best, hit_[i]);
    }
    return best;
  }

 private:
  std::string_view t_;
  char c_[2];
  std::size_t hit_[2] = {NONE, NONE};
  bool known_[2] = {false, false};
};

// How often each byte turns up in a text, from every 61st byte of it: a needle is looked
// for through its rarest byte, whatever the log is made of.
struct ByteCounts {
  explicit ByteCounts(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i += 61) ++count[static_cast<unsigned char>(text[i])];
  }
  // A letter counts in both cases, as the search looks for both.
  std::uint32_t of(unsigned char c) const { return is_letter(c) ? count[c | 0x20] + count[c & ~0x20u] : count[c]; }
  std::uint32_t count[256] = {};
};

// Occurrences of a lower-cased needle in a text, ASCII case ignored, found through the
// needle's rarest byte in either case.
class NeedleScan {
 public:
  NeedleScan(std::string_view text, std::string_view needle_lower, const ByteCounts& counts)
      : t_(text),
        needle_(needle_lower),
        anchor_(pick_anchor(needle_lower, counts)),
        bytes_(text, needle_lower[anchor_], upper_of(needle_lower[anchor_])) {}
  // The first occurrence starting at or after `from`, or NONE.
  std::size_t find(std::size_t from) {
    const std::size_t m = needle_.size();
    for (std::size_t p = bytes_.next(from + anchor_); p != NONE; p = bytes_.next(p + 1)) {
      const std::size_t at = p - anchor_;
      if (at + m > t_.size()) return NONE;
      if (equal_ignore_case(t_.data() + at, needle_)) return at;
    }
    return NONE;
  }

 private:
  static std::size_t pick_anchor(std::string_view n, const ByteCounts& counts) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < n.size(); ++i)
      if (counts.of(static_cast<unsigned char>(n[i])) < counts.of(static_cast<unsigned char>(n[best]))) best = i;
    return best;
  }
  static char upper_of(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

  std::string_view t_;
  std::string_view needle_;
  std::size_t anchor_;
  TwoBytes bytes_;
};

std::string hex_text(std::uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return s;
}

// Which neighbours end an occurrence of a needle: anything (a path), no ASCII letter or
// digit on either side (a name), or no letter on either side and no digit before (a user name
// that may carry a number: ann2).
enum class Bounds { None, Word, WordDigitsAfter };

bool bounded(std::string_view text, std::size_t at, std::size_t end, Bounds bounds) {
  if (bounds == Bounds::None) return true;
  if (at > 0 && is_word(static_cast<unsigned char>(text[at - 1]))) return false;
  if (end >= text.size()) return true;
  const auto after = static_cast<unsigned char>(text[end]);
  return bounds == Bounds::Word ? !is_word(after) : !is_letter(after);
}

// replace_ignore_case as one pass of a rewrite.
void replace_needle(Rewrite& rw, std::string_view needle_lower, std::string_view replacement, Bounds bounds,
                    const ByteCounts& counts) {
  if (needle_lower.empty()) return;
  const std::string_view text = rw.text();
  Rewrite::Pass pass(rw);
  NeedleScan scan(text, needle_lower, counts);
  for (std::size_t at = scan.find(0); at != NONE; at = scan.find(at + needle_lower.size())) {
    const std::size_t end = at + needle_lower.size();
    if (!bounded(text, at, end, bounds)) continue;  // skipped whole: the search goes on from its end
    pass.replace(at, end, replacement);
  }
}

// The first byte at or after `from` where a name may stand in another form than its own
// bytes: a byte of a multi-byte character, and with `escapes` a '%' or a JSON escape.
std::size_t next_name_form(std::string_view text, std::size_t from, bool escapes) {
  const std::size_t n = text.size();
  auto hit = [&](std::size_t p) {
    const auto c = static_cast<unsigned char>(text[p]);
    if (c >= 0x80) return true;
    return escapes && (c == '%' || (c == '\\' && p + 1 < n && text[p + 1] == 'u'));
  };
  std::size_t i = from;
#if defined(__SSE2__)
  auto load = [&](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k)); };
  for (; i + 64 <= n; i += 64) {
    // Most texts hold none of these bytes: 64 at a time until some turn up.
    const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
    if (!escapes && _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    std::uint64_t m = 0;
    int k = 0;
    for (const __m128i v : {a, b, c, d}) {
      __m128i x = v;
      if (escapes)
        x = _mm_or_si128(x,
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('%')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
      m |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(x))) << k;
      k += 16;
    }
    for (; m != 0; m &= m - 1) {
      const std::size_t p = i + static_cast<std::size_t>(std::countr_zero(m));
      if (hit(p)) return p;
    }
  }
#endif
  for (; i < n; ++i)
    if (hit(i)) return i;
  return NONE;
}

// A name to find, as one of the passes has it.
struct Name {
  std::string needle;  // its bytes, ASCII lower-cased
  std::string_view placeholder;
  Bounds bounds;
};

// The names of one pass: each found in its own bytes, one after another as the rules say,
// then all of them at once in their other forms (name_forms.h) where a text may hold those.
struct NameGroup {
  std::vector<Name> names;
  NameFinder finder{{}};
  std::vector<std::string_view> form_placeholders;  // of the finder's names
  std::vector<std::string> anchors;                 // the longest word of each ASCII name of several words
  bool escapes = false;                             // some name would be escaped in a URL or JSON text
};

// The other forms of a group's names in one pass: each piece of the text between bytes that
// end names (NameFinder::ends_names) is looked at when it holds a multi-byte character or an
// escape, or a word of a name of several words (which may be joined otherwise than by a space).
void replace_name_forms(Rewrite& rw, const NameGroup& g, const ByteCounts& counts) {
  const std::string_view text = rw.text();
  Rewrite::Pass pass(rw);
  std::vector<NeedleScan> scans;
  std::vector<std::size_t> hits;
  for (const std::string& anchor : g.anchors) {
    scans.emplace_back(text, anchor, counts);
    hits.push_back(scans.back().find(0));
  }
  std::vector<NameMatch> found;
  for (std::size_t done = 0, at; done < text.size(); done = at + 1) {
    at = next_name_form(text, done, g.escapes);
    for (std::size_t i = 0; i < scans.size(); ++i) {
      if (hits[i] != NONE && hits[i] < done) hits[i] = scans[i].find(done);
      at = std::min(at, hits[i]);
    }
    if (at == NONE) return;
    std::size_t begin = at;
    while (begin > done && !g.finder.ends_names(text, begin - 1)) --begin;
    while (at < text.size() && !g.finder.ends_names(text, at)) ++at;
    found.clear();
    g.finder.find(text, begin, at, found);
    for (const NameMatch& m : found) pass.replace(m.begin, m.end, g.form_placeholders[m.name]);
  }
}

void replace_names(Rewrite& rw, const NameGroup& g, const ByteCounts& counts) {
  if (g.names.empty()) return;
  for (const Name& name : g.names) replace_needle(rw, name.needle, name.placeholder, name.bounds, counts);
  if (!g.form_placeholders.empty()) replace_name_forms(rw, g, counts);
}

// The forms of the known ids that Steam writes besides the bare numbers of the terms: STEAM_X:Y:Z
// (Z the account id halved, Y the bit halved away), and an account id too short for a term
// after U:1: (as in [U:1:n]), in a userdata folder, or in hex after 0x.
struct SteamForms {
  std::vector<std::uint64_t> accounts;     // account ids of 32 bits
  std::vector<std::string> short_decimal;  // account ids under 6 digits
  std::vector<std::string> short_hex;      // hex forms (account id, SteamID64) under 6 characters
};

bool is_one_of(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// After each occurrence of `lead` (ASCII case ignored), `tail` gives the part of the text to
// replace (its start and end, or nothing) from the occurrence's start and end.
template <class Tail>
void replace_after(Rewrite& rw, std::string_view lead_lower, const ByteCounts& counts, Tail tail) {
  const std::string_view text = rw.text();
  Rewrite::Pass pass(rw);
  NeedleScan scan(text, lead_lower, counts);
  std::size_t from = 0;
  for (std::size_t at = scan.find(0); at != NONE; at = scan.find(std::max(at + 1, from))) {
    if (at < from) continue;
    if (auto part = tail(text, at, at + lead_lower.size())) {
      pass.replace(part->first, part->second, STEAMID_PLACEHOLDER);
      from = part->second;
    }
  }
}

// The end of the run of digits (or hex characters) starting at i.
std::size_t digits_end(std::string_view t, std::size_t i) {
  while (i < t.size() && is_digit(static_cast<unsigned char>(t[i]))) ++i;
  return i;
}
std::size_t hex_end(std::string_view t, std::size_t i) {
  while (i < t.size() && is_hex(static_cast<unsigned char>(t[i]))) ++i;
  return i;
}

void replace_steam_forms(Rewrite& rw, const SteamForms& f, const ByteCounts& counts) {
  using Part = std::optional<std::pair<std::size_t, std::size_t>>;
  if (f.accounts.empty()) return;
  replace_after(rw, "steam_", counts, [&](std::string_view t, std::size_t at, std::size_t p) -> Part {
    if (p + 4 >= t.size() || !is_digit(static_cast<unsigned char>(t[p])) || t[p + 1] != ':' ||
        (t[p + 2] != '0' && t[p + 2] != '1') || t[p + 3] != ':')
      return std::nullopt;
    const std::size_t end = digits_end(t, p + 4);
    if (end == p + 4 || end - (p + 4) > 10) return std::nullopt;
    const std::uint64_t z = std::stoull(std::string(t.substr(p + 4, end - (p + 4))));
    const std::uint64_t account = z * 2 + static_cast<std::uint64_t>(t[p + 2] - '0');
    if (std::find(f.accounts.begin(), f.accounts.end(), account) == f.accounts.end()) return std::nullopt;
    return std::pair(at, end);
  });
  if (!f.short_decimal.empty()) {
    replace_after(rw, "u:", counts, [&](std::string_view t, std::size_t, std::size_t p) -> Part {
      if (p + 2 >= t.size() || !is_digit(static_cast<unsigned char>(t[p])) || t[p + 1] != ':') return std::nullopt;
      const std::size_t end = digits_end(t, p + 2);
      if (!is_one_of(f.short_decimal, t.substr(p + 2, end - (p + 2)))) return std::nullopt;
      return std::pair(p + 2, end);
    });
    replace_after(rw, "userdata", counts, [&](std::string_view t, std::size_t, std::size_t p) -> Part {
      std::size_t start = p;
      while (start < t.size() && is_separator(t[start])) ++start;
      if (start == p) return std::nullopt;
      const std::size_t end = digits_end(t, start);
      if (!is_one_of(f.short_decimal, t.substr(start, end - start))) return std::nullopt;
      return std::pair(start, end);
    });
  }
  if (!f.short_hex.empty()) {
    replace_after(rw, "0x", counts, [&](std::string_view t, std::size_t at, std::size_t p) -> Part {
      if (at > 0 && is_word(static_cast<unsigned char>(t[at - 1]))) return std::nullopt;
      const std::size_t end = hex_end(t, p);
      std::size_t first = p;
      while (first + 1 < end && t[first] == '0') ++first;
      if (!is_one_of(f.short_hex, ascii_lower(t.substr(first, end - first)))) return std::nullopt;
      return std::pair(p, end);
    });
  }
}

// The needles lower-cased once per scrub, split into their passes, and the Steam forms.
struct Needles {
  explicit Needles(const Scrubber& s) : terms(steam_id_scrub_terms(s.steam_ids)) {
    std::vector<NameForm> forms[2];
    for (const auto& [needle, placeholder] : s.pairs) {
      if (needle.find('\n') != std::string::npos) newline = true;
      if (has_separator(needle)) {
        paths.emplace_back(ascii_lower(needle), placeholder);
        continue;
      }
      // A Users folder's name ends at an apostrophe: a name holding one goes first.
      const int i = needle.find('\'') != std::string::npos ? 0 : 1;
      NameGroup& g = i == 0 ? early : late;
      // A name holding a control character is no name a system gives: its own bytes only.
      const bool control =
          std::any_of(needle.begin(), needle.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
      // A number after a user name of 4 bytes or more is its own (ann2 is more often a word).
      const bool digits = placeholder == USER_PLACEHOLDER && needle.size() >= 4 && !control;
      g.names.push_back({ascii_lower(needle), placeholder, digits ? Bounds::WordDigitsAfter : Bounds::Word});
      if (control) continue;
      std::u32string key = name_key(needle);
      const bool words = key.find(U' ') != std::u32string::npos;
      const bool ascii = std::all_of(key.begin(), key.end(), [](char32_t c) { return c < 0x80; });
      const bool plain = std::all_of(key.begin(), key.end(), [](char32_t c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
      });
      g.escapes = g.escapes || !plain;
      if (ascii && words) {
        std::string longest, word;
        for (char32_t c : key + U' ') {
          if (c != U' ') {
            word += static_cast<char>(c);
            continue;
          }
          if (word.size() > longest.size()) longest = word;
          word.clear();
        }
        g.anchors.push_back(longest);
      }
      forms[i].push_back({std::move(key), digits});
      g.form_placeholders.push_back(placeholder);
    }
    early.finder = NameFinder(std::move(forms[0]));
    late.finder = NameFinder(std::move(forms[1]));
    for (std::uint64_t id : s.steam_ids) {
      if (id <= STEAM_ID64_BASE || id - STEAM_ID64_BASE > UINT32_MAX) continue;
      const std::uint64_t account = id - STEAM_ID64_BASE;
      steam.accounts.push_back(account);
      if (std::to_string(account).size() < 6) steam.short_decimal.push_back(std::to_string(account));
      for (std::string h : {hex_text(account), hex_text(id)})
        if (h.size() < 6) steam.short_hex.push_back(std::move(h));
    }
  }
  std::vector<std::pair<std::string, std::string_view>> paths;
  NameGroup early, late;
  std::vector<std::string> terms;
  SteamForms steam;
  bool newline = false;  // some needle holds a line break
};

// Pass 2: the folder name after any Users folder. A usable "users" has a separator on
// both sides, so the walk goes from separator to separator. A JSON \u escape is part of the
// name (a Cyrillic name after C:\\Users\\ in JSON text), not a separator that ends it.
void replace_users_folders(Rewrite& rw) {
  const std::string_view text = rw.text();
  const std::size_t n = text.size();
  Rewrite::Pass pass(rw);
  TwoBytes seps(text, '\\', '/');
  auto stops = [](char c) {
    return c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '/' || c == ':' || c == '\\';
  };
  auto u_escape = [&](std::size_t i) {
    if (i + 6 > n || text[i] != '\\' || text[i + 1] != 'u') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k)
      if (!is_hex(static_cast<unsigned char>(text[k]))) return false;
    return true;
  };
  for (std::size_t p = seps.next(0); p != NONE;) {
    const std::size_t at = p + 1, after = at + 5;
    if (after >= n || !is_separator(text[after]) || !equal_ignore_case(text.data() + at, "users")) {
      p = seps.next(p + 1);
      continue;
    }
    std::size_t start = after;
    while (start < n && is_separator(text[start]) && !u_escape(start)) ++start;
    std::size_t end = start;
    while (end < n && (!stops(text[end]) || u_escape(end))) end += u_escape(end) ? 6 : 1;
    const std::string_view segment = view_at(text, start, end - start);
    if (!segment.empty() && segment != USER_PLACEHOLDER) pass.replace(start, end, USER_PLACEHOLDER);
    // The next occurrence starts at or after max(end, after), so its separator lies at or
    // after one byte before that.
    p = seps.next(std::max(end, after) - 1);
  }
}

// Bit k of `hex` (of `digit`): byte k of the 64 from `t` is a hex character (a digit).
// With SSE2 (every x86-64) sixteen bytes are classified at once: a byte lies in
// [lo, lo + span] when the unsigned min(byte - lo, span) equals byte - lo, and letters
// are folded to lower case by OR 0x20.
struct HexBits {
  std::uint64_t hex = 0, digit = 0;
};
HexBits hex_bits(const unsigned char* t) {
  HexBits bits;
#if defined(__SSE2__)
  for (int k = 0; k < 64; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    auto mask = [](__m128i m) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m))); };
    bits.hex |= mask(_mm_or_si128(is_digit, is_letter)) << k;
    bits.digit |= mask(is_digit) << k;
  }
#else
  for (int k = 0; k < 64; ++k) {
    bits.hex |= static_cast<std::uint64_t>(is_hex(t[k])) << k;
    bits.digit |= static_cast<std::uint64_t>(is_digit(t[k])) << k;
  }
#endif
  return bits;
}

// Bit k: bits k to k + 5 of `m` are all set.
constexpr std::uint64_t six_in_a_row(std::uint64_t m) { return m & m >> 1 & m >> 2 & m >> 3 & m >> 4 & m >> 5; }

// Passes 4 to 6 in one walk. Every replacement of those passes needs a run of at least 6
// hex characters (a digit is one), so the walk works only on such runs, found 64 bytes at
// a time (hex_bits). Within such a run the digit runs are those of passes 4 and 5; a digit
// run they replace splits the hex run, and pass 6 then sees the pieces, exactly as it
// would after the two passes had rewritten the text.
void replace_ids(Rewrite& rw, const std::vector<std::string>& terms) {
  const std::string_view text = rw.text();
  const std::size_t n = text.size();
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  Rewrite::Pass pass(rw);
  std::uint32_t term_lengths = 0;  // bit k: some term is k bytes long (terms are 6 to 16 bytes)
  for (const std::string& term : terms) term_lengths |= 1u << term.size();
  auto may_be_term = [&](std::size_t len) { return len < 32 && (term_lengths >> len & 1u); };
  auto is_term = [&](std::string_view run) { return std::find(terms.begin(), terms.end(), run) != terms.end(); };
  std::string low;
  // Pass 6 on the piece [from, to) of a hex run.
  auto hex_piece = [&](std::size_t from, std::size_t to) {
    if (to - from == 16 && view_at(text, from, 8) == "01100001") return pass.replace(from, to, STEAMID_PLACEHOLDER);
    if (!may_be_term(to - from)) return;
    low.assign(view_at(text, from, to - from));
    for (char& c : low) c = ascii_lower(c);
    if (is_term(low)) pass.replace(from, to, STEAMID_PLACEHOLDER);
  };
  // Passes 4 and 5 on the digit run [i, j) of a hex run whose current piece starts at `piece`.
  auto digit_run = [&](std::size_t i, std::size_t j, std::size_t& piece) {
    const std::string_view run = view_at(text, i, j - i);
    if ((run.size() == 17 && run.starts_with("7656")) || (may_be_term(run.size()) && is_term(run))) {
      hex_piece(piece, i);
      pass.replace(i, j, STEAMID_PLACEHOLDER);
      piece = j;
    }
  };
  // The 64 bytes from `at`, padded past the text's end with bytes that are no hex characters.
  auto bits_at = [&](std::size_t at) {
    if (n - at >= 64) return hex_bits(t + at);
    unsigned char last[64] = {};
    std::memcpy(last, t + at, n - at);
    return hex_bits(last);
  };
  // The hex run that starts at `s`, returning its end, given the bits of the bytes from s
  // of which the first `known` are known. A run under 64 bytes is walked through the bits,
  // where only digit runs of 6 or more need a look (terms have 6 bytes or more, ids 17);
  // a longer run byte by byte.
  auto hex_run = [&](std::size_t s, HexBits bits, int known) {
    std::uint64_t ends = ~bits.hex & (known == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << known) - 1);
    if (ends == 0 && known < 64) {
      bits = bits_at(s);
      ends = ~bits.hex;
    }
    std::size_t piece = s;
    if (ends != 0) {
      const int len = std::countr_zero(ends);
      const std::uint64_t digits = bits.digit & ((std::uint64_t{1} << len) - 1);
      for (std::uint64_t starts = six_in_a_row(digits); starts != 0;) {
        const int i = std::countr_zero(starts), j = i + std::countr_zero(~(digits >> i));
        digit_run(s + i, s + j, piece);
        starts &= ~std::uint64_t{0} << j;  // j <= len < 64
      }
      hex_piece(piece, s + len);
      return s + len;
    }
    std::size_t e = s + 64;
    while (e < n && is_hex(t[e])) ++e;
    for (std::size_t i = s; i < e;) {
      std::size_t j = i;
      while (j < e && is_digit(t[j])) ++j;
      if (j > i) digit_run(i, j, piece);
      i = j + 1;
    }
    hex_piece(piece, e);
    return e;
  };
  // Windows of 64 bytes step by 59, so that every position is one of some window's bits 0
  // to 58, whose six bytes lie inside it. Bit k of `starts` says the six bytes from window
  // position k are hex; its lowest bit past the runs already handled starts a run (the
  // byte before it is no hex character, or the bit below would be set or handled).
  std::size_t done = 0;  // every run before this has been handled
  for (std::size_t w = 0; w < n; w += 59) {
    const HexBits window = bits_at(w);
    std::uint64_t starts = six_in_a_row(window.hex) & ((std::uint64_t{1} << 59) - 1);
    auto drop_handled = [&] {
      if (done > w) starts &= done - w >= 64 ? 0 : ~std::uint64_t{0} << (done - w);
    };
    for (drop_handled(); starts != 0; drop_handled()) {
      const int k = std::countr_zero(starts);
      done = hex_run(w + k, HexBits{window.hex >> k, window.digit >> k}, 64 - k);
    }
  }
}

}  // namespace

std::string replace_ignore_case(std::string_view text, std::string_view needle, std::string_view replacement,
                                bool whole_word) {
  Buffers buffers;
  Rewrite rw(text, buffers);
  replace_needle(rw, ascii_lower(needle), replacement, whole_word ? Bounds::Word : Bounds::None, ByteCounts(text));
  return std::string(rw.text());
}

std::vector<std::string> steam_id_scrub_terms(const std::vector<std::uint64_t>& steam_ids) {
  std::vector<std::string> terms;
  for (std::uint64_t id : steam_ids) {
    if (id <= STEAM_ID64_BASE) continue;
    const std::uint64_t account = id - STEAM_ID64_BASE;
    for (std::string t : {std::to_string(account), hex_text(account), hex_text(id)})
      if (t.size() >= 6) terms.push_back(std::move(t));
  }
  return terms;
}

void sort_scrub_terms_longest_first(std::vector<std::pair<std::string, std::string>>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

Scrubber make_scrubber(const ScrubSources& src) {
  Scrubber s;
  s.steam_ids = src.steam_ids;
  std::vector<std::pair<std::filesystem::path, const char*>> paths{{src.install_dir, INSTALL_PLACEHOLDER}};
  if (src.profile_dir) paths.emplace_back(*src.profile_dir, PROFILE_PLACEHOLDER);
  for (const std::filesystem::path& home : src.home_dirs) paths.emplace_back(home, PROFILE_PLACEHOLDER);
  for (const auto& [path, placeholder] : paths) {
    const std::string text = trim_trailing_separators(path_text_lossy(path));
    if (text.size() < 4) continue;  // a bare drive such as C: names nothing of the player
    std::string backslash = text;
    std::replace(backslash.begin(), backslash.end(), '/', '\\');
    std::string forward = backslash;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    std::string doubled;
    for (char c : backslash) {
      doubled += c;
      if (c == '\\') doubled += c;
    }
    s.pairs.emplace_back(std::move(doubled), placeholder);
    s.pairs.emplace_back(std::move(forward), placeholder);
    s.pairs.emplace_back(std::move(backslash), placeholder);
  }
  sort_scrub_terms_longest_first(s.pairs);
  // The user's names, then the computer's, each longest first (a DNS host name that goes on
  // past the computer name is taken whole); a name already listed in another form is not
  // listed again.
  std::vector<std::u32string> keys;
  auto add_names = [&](const std::optional<std::string>& first, const std::vector<std::string>& more,
                       const char* placeholder) {
    std::vector<std::pair<std::string, std::string>> names;
    auto add = [&](const std::string& value) {
      if (!is_valid_utf8(value) || value.size() < 3) return;
      std::u32string key = name_key(value);
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
      keys.push_back(std::move(key));
      names.emplace_back(value, placeholder);
    };
    if (first) add(*first);
    for (const std::string& name : more) add(name);
    sort_scrub_terms_longest_first(names);
    for (auto& name : names) {
      if (src.code_page_forms)
        for (std::string& form : src.code_page_forms(name.first))
          if (form != name.first && form.size() >= 3 && !is_ascii(form))
            s.code_page_pairs.emplace_back(std::move(form), placeholder);
      s.pairs.push_back(std::move(name));
    }
  };
  add_names(src.user_name, src.user_names, USER_PLACEHOLDER);
  add_names(src.computer_name, src.computer_names, PC_PLACEHOLDER);
  return s;
}

Scrubber build_scrubber(const std::filesystem::path& install_dir) {
  ScrubSources src;
  src.install_dir = install_dir;
  for (const std::filesystem::path& dir : saves_dirs()) {
    if (auto name = path_text_strict(dir.filename())) {
      if (auto id = parse_steam_id(*name)) src.steam_ids.push_back(*id);
    }
  }
  if (auto active = active_steam_user()) src.steam_ids.push_back(*active);
  if (auto profile = platform::get_env("USERPROFILE")) src.profile_dir = u8path(*profile);
  src.user_name = platform::get_env("USERNAME");
  src.computer_name = platform::get_env("COMPUTERNAME");
  platform::SystemNames names = platform::system_names();
  src.home_dirs = std::move(names.homes);
  src.user_names = std::move(names.users);
  src.computer_names = std::move(names.computers);
  src.code_page_forms = platform::code_page_forms;
  return make_scrubber(src);
}

// No rule reaches across a line break: needles without one, Users folder names and hex
// runs all stop at it, and a word boundary sees it as it sees the text's edge. So the
// passes run block by block, each block ending in a line break, and a block's rewrites
// stay in the cache. A needle holding a line break takes the whole text as one block.
std::string scrub(const Scrubber& s, std::string_view input) {
  constexpr std::size_t BLOCK = 64 * 1024;
  const Needles needles(s);
  Buffers buffers;
  std::string out;
  out.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    std::size_t end = input.size();
    if (!needles.newline && input.size() - at > BLOCK) {
      const std::size_t nl = input.find('\n', at + BLOCK - 1);
      if (nl != std::string_view::npos) end = nl + 1;
    }
    const std::string_view block = input.substr(at, end - at);
    Rewrite rw(block, buffers);
    const ByteCounts counts(block);
    for (const auto& [needle, placeholder] : needles.paths)
      replace_needle(rw, needle, placeholder, Bounds::None, counts);
    replace_names(rw, needles.early, counts);
    replace_users_folders(rw);
    replace_names(rw, needles.late, counts);
    replace_steam_forms(rw, needles.steam, counts);
    replace_ids(rw, needles.terms);
    out.append(rw.text());
    at = end;
  }
  return out;
}

std::string scrub_bytes(const Scrubber& s, std::string_view bytes) {
  if (s.code_page_pairs.empty()) return scrub(s, valid_utf8(bytes));
  Buffers buffers;
  Rewrite rw(bytes, buffers);
  const ByteCounts counts(bytes);
  for (const auto& [form, placeholder] : s.code_page_pairs)
    replace_needle(rw, ascii_lower(form), placeholder, Bounds::Word, counts);
  return scrub(s, valid_utf8(rw.text()));
}

}  // namespace orv
