#include "reports/scrubber.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/paths.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "game/text.h"
#include "platform/env.h"

namespace orv {

namespace {

// Byte classes of the scrub rules; only ASCII letters fold.
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_hex(unsigned char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
constexpr unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
constexpr bool is_word(unsigned char c) { return is_letter(c) || is_digit(c); }
constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

constexpr std::size_t NONE = std::string_view::npos;

std::string ascii_lower_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
  return out;
}

bool has_separator(std::string_view s) { return s.find_first_of("\\/") != std::string_view::npos; }

bool equal_ignore_case(const char* text, std::string_view needle_lower) {
  for (std::size_t i = 0; i < needle_lower.size(); ++i)
    if (lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(needle_lower[i])) return false;
  return true;
}

// The scrub is a handful of passes over texts of megabytes in which a replacement is rare.
// Each pass therefore looks for a few anchor bytes with memchr (many times faster than
// touching every byte) and checks the rules only around them, and a pass that finds
// nothing copies nothing. Two scratch buffers per thread are kept between calls: fresh
// multi-megabyte buffers cost a page fault per page.
struct Scratch {
  std::string a, b;
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// The text as the passes rewrite it: a view of the input until the first change, then
// the scratch buffer that the last change was written to.
class Rewrite {
 public:
  explicit Rewrite(std::string_view input) : cur_(input) {}
  std::string_view text() const { return cur_; }

  // Replacements of one pass, in increasing order of position, over text() as it was when
  // the pass began.
  class Pass {
   public:
    explicit Pass(Rewrite& r) : r_(r), text_(r.cur_) {}
    void replace(std::size_t at, std::size_t end, std::string_view with) {
      if (!out_) {
        out_ = r_.in_a_ ? &scratch().b : &scratch().a;
        out_->clear();
        out_->reserve(text_.size() + 64);
      }
      out_->append(text_.substr(copy_, at - copy_));
      out_->append(with);
      copy_ = end;
    }
    ~Pass() {
      if (!out_) return;
      out_->append(text_.substr(copy_));
      r_.in_a_ = out_ == &scratch().a;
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
  bool in_a_ = false;  // cur_ lies in scratch().a (else in b, or still in the input)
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
  std::uint32_t of(unsigned char c) const {
    return is_letter(c) ? count[c | 0x20] + count[c & ~0x20u] : count[c];
  }
  std::uint32_t count[256] = {};
};

// Occurrences of a lower-cased needle in a text, ASCII case ignored, found through the
// needle's rarest byte in either case.
class NeedleScan {
 public:
  NeedleScan(std::string_view text, std::string_view needle_lower, const ByteCounts& counts)
      : t_(text), needle_(needle_lower), anchor_(pick_anchor(needle_lower, counts)),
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

// replace_ignore_case as one pass of a rewrite.
void replace_needle(Rewrite& rw, std::string_view needle_lower, std::string_view replacement, bool whole_word,
                    const ByteCounts& counts) {
  if (needle_lower.empty()) return;
  const std::string_view text = rw.text();
  Rewrite::Pass pass(rw);
  NeedleScan scan(text, needle_lower, counts);
  for (std::size_t at = scan.find(0); at != NONE; at = scan.find(at + needle_lower.size())) {
    const std::size_t end = at + needle_lower.size();
    if (whole_word && ((at > 0 && is_word(static_cast<unsigned char>(text[at - 1]))) ||
                       (end < text.size() && is_word(static_cast<unsigned char>(text[end])))))
      continue;  // skipped whole: the search goes on from its end
    pass.replace(at, end, replacement);
  }
}

// Passes 1 and 3: the needles of one kind, each applied to the result of the one before.
void replace_pairs(Rewrite& rw, const Scrubber& s, bool paths, const ByteCounts& counts) {
  for (const auto& [needle, placeholder] : s.pairs) {
    if (has_separator(needle) != paths) continue;
    replace_needle(rw, ascii_lower_copy(needle), placeholder, !paths, counts);
  }
}

// Pass 2: the folder name after any Users folder. A usable "users" has a separator on
// both sides, so the walk goes from separator to separator.
void replace_users_folders(Rewrite& rw) {
  const std::string_view text = rw.text();
  const std::size_t n = text.size();
  Rewrite::Pass pass(rw);
  TwoBytes seps(text, '\\', '/');
  auto stops = [](char c) {
    return c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '/' || c == ':' || c == '\\';
  };
  for (std::size_t p = seps.next(0); p != NONE;) {
    const std::size_t at = p + 1, after = at + 5;
    if (after >= n || !is_separator(text[after]) || !equal_ignore_case(text.data() + at, "users")) {
      p = seps.next(p + 1);
      continue;
    }
    std::size_t start = after;
    while (start < n && is_separator(text[start])) ++start;
    std::size_t end = start;
    while (end < n && !stops(text[end])) ++end;
    const std::string_view segment = text.substr(start, end - start);
    if (!segment.empty() && segment != USER_PLACEHOLDER) pass.replace(start, end, USER_PLACEHOLDER);
    // The next occurrence starts at or after max(end, after), so its separator lies at or
    // after one byte before that.
    p = seps.next(std::max(end, after) - 1);
  }
}

// Passes 4 to 6 in one walk. Every replacement of those passes needs a run of at least 6
// hex characters (a digit is one), so the walk looks at every sixth byte and works only
// on the hex runs it lands in. Within such a run the digit runs are those of passes 4 and
// 5; a digit run they replace splits the hex run, and pass 6 then sees the pieces, exactly
// as it would after the two passes had rewritten the text.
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
  auto hex_piece = [&](std::size_t from, std::size_t to) {
    if (to - from != 16 && !may_be_term(to - from)) return;
    low.assign(text.substr(from, to - from));
    for (char& c : low) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    if ((low.size() == 16 && low.starts_with("01100001")) || is_term(low)) pass.replace(from, to, STEAMID_PLACEHOLDER);
  };
  auto hex_run = [&](std::size_t s, std::size_t e) {
    std::size_t piece = s;
    for (std::size_t i = s; i < e;) {
      if (!is_digit(t[i])) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < e && is_digit(t[j])) ++j;
      const std::string_view run = text.substr(i, j - i);
      if ((run.size() == 17 && run.starts_with("7656")) || (may_be_term(run.size()) && is_term(run))) {
        hex_piece(piece, i);
        pass.replace(i, j, STEAMID_PLACEHOLDER);
        piece = j;
      }
      i = j;
    }
    hex_piece(piece, e);
  };
  std::size_t done = 0;  // every run before this has been handled
  for (std::size_t i = 5; i < n;) {
    if (!is_hex(t[i])) {
      i += 6;
      continue;
    }
    std::size_t s = i, e = i + 1;
    while (s > done && is_hex(t[s - 1])) --s;
    while (e < n && is_hex(t[e])) ++e;
    if (e - s >= 6) hex_run(s, e);
    done = e;
    i = e + 6;  // t[e] is no hex character: a later run of 6 or more covers e + 6 or beyond
  }
}

std::string hex_text(std::uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return s;
}

}  // namespace

std::string replace_ignore_case(std::string_view text, std::string_view needle, std::string_view replacement,
                                bool whole_word) {
  Rewrite rw(text);
  replace_needle(rw, ascii_lower_copy(needle), replacement, whole_word, ByteCounts(text));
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
  auto add_name = [&](const std::optional<std::string>& value, const char* placeholder) {
    if (value && valid_utf8(*value) == *value && value->size() >= 3) s.pairs.emplace_back(*value, placeholder);
  };
  add_name(src.user_name, USER_PLACEHOLDER);
  add_name(src.computer_name, PC_PLACEHOLDER);
  return s;
}

Scrubber build_scrubber(const std::filesystem::path& install_dir) {
  ScrubSources src;
  src.install_dir = install_dir;
  for (const std::filesystem::path& dir : saves_dirs()) {
    if (auto name = strict_text(dir.filename())) {
      if (auto id = parse_steam_id(*name)) src.steam_ids.push_back(*id);
    }
  }
  if (auto active = active_steam_user()) src.steam_ids.push_back(*active);
  if (auto profile = platform::get_env("USERPROFILE")) src.profile_dir = u8path(*profile);
  src.user_name = platform::get_env("USERNAME");
  src.computer_name = platform::get_env("COMPUTERNAME");
  return make_scrubber(src);
}

std::string scrub(const Scrubber& s, std::string_view input) {
  Rewrite rw(input);
  const ByteCounts counts(input);
  replace_pairs(rw, s, true, counts);
  replace_users_folders(rw);
  replace_pairs(rw, s, false, counts);
  replace_ids(rw, steam_id_scrub_terms(s.steam_ids));
  return std::string(rw.text());
}

}  // namespace orv
