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

void ascii_lower_into(std::string_view text, std::string& out) {
  out.resize(text.size());
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  for (std::size_t i = 0; i < text.size(); ++i) o[i] = lower(in[i]);
}

std::string ascii_lower_copy(std::string_view text) {
  std::string out;
  ascii_lower_into(text, out);
  return out;
}

bool has_separator(std::string_view s) { return s.find_first_of("\\/") != std::string_view::npos; }

// Substring search on the lower-cased copy: Boyer-Moore-Horspool with a 256-entry skip
// table for the longer path needles (the library's searcher hashes every byte, which is
// many times slower); short names use the library's first-byte scan.
class Finder {
 public:
  explicit Finder(std::string_view needle) : needle_(needle) {
    skip_.fill(needle.size());
    for (std::size_t i = 0; i + 1 < needle.size(); ++i) skip_[static_cast<unsigned char>(needle[i])] = needle.size() - 1 - i;
  }
  std::size_t find(std::string_view hay, std::size_t from) const {
    const std::size_t m = needle_.size();
    if (from > hay.size()) return std::string_view::npos;
    if (m < 6) return hay.find(needle_, from);
    const char* h = hay.data();
    const char last = needle_[m - 1];
    for (std::size_t at = from; at + m <= hay.size();) {
      const char c = h[at + m - 1];
      if (c == last && std::memcmp(h + at, needle_.data(), m - 1) == 0) return at;
      at += skip_[static_cast<unsigned char>(c)];
    }
    return std::string_view::npos;
  }

 private:
  std::string_view needle_;
  std::array<std::size_t, 256> skip_{};
};

// replace_ignore_case on a text whose lower-cased copy is already at hand; gives whether
// anything was replaced (then `out` holds the new text).
bool replace_lowered(std::string_view text, std::string_view lowered, std::string_view needle_lower,
                     std::string_view replacement, bool whole_word, std::string& out) {
  if (needle_lower.empty()) return false;
  Finder finder(needle_lower);
  std::size_t search = 0, copy = 0;
  bool changed = false;
  for (;;) {
    const std::size_t at = finder.find(lowered, search);
    if (at == std::string_view::npos) break;
    const std::size_t end = at + needle_lower.size();
    bool match = true;
    if (whole_word) {
      auto word = [](unsigned char c) { return is_letter(c) || is_digit(c); };
      if (at > 0 && word(static_cast<unsigned char>(text[at - 1]))) match = false;
      if (end < text.size() && word(static_cast<unsigned char>(text[end]))) match = false;
    }
    if (match) {
      if (!changed) {
        out.clear();
        out.reserve(text.size());
        changed = true;
      }
      out.append(text.substr(copy, at - copy));
      out.append(replacement);
      copy = end;
    }
    search = end;
  }
  if (changed) out.append(text.substr(copy));
  return changed;
}

// Passes 1 and 3: the needles of one kind, each applied to the result of the one before.
// Scratch texts of one thread, kept between calls: fresh multi-megabyte buffers cost a page
// fault per page, which is most of the time a scrub would otherwise take.
struct Scratch {
  std::string lowered, next;
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

void replace_pairs(std::string& text, const Scrubber& s, bool paths) {
  std::string& lowered = scratch().lowered;
  std::string& next = scratch().next;
  ascii_lower_into(text, lowered);
  for (const auto& [needle, placeholder] : s.pairs) {
    if (has_separator(needle) != paths) continue;
    const std::string needle_lower = ascii_lower_copy(needle);
    if (replace_lowered(text, lowered, needle_lower, placeholder, !paths, next)) {
      text.swap(next);
      ascii_lower_into(text, lowered);
    }
  }
}

// Pass 2: the folder name after any Users folder.
void replace_users_folders(std::string& text) {
  std::string& lowered = scratch().lowered;
  ascii_lower_into(text, lowered);
  const std::string_view lv = lowered;
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  std::string& out = scratch().next;
  out.clear();
  bool changed = false;
  std::size_t search = 0, copy = 0;
  for (;;) {
    const std::size_t at = lv.find("users", search);
    if (at == std::string_view::npos) break;
    const std::size_t after = at + 5;
    if (at == 0 || !sep(text[at - 1]) || after >= text.size() || !sep(text[after])) {
      search = after;
      continue;
    }
    std::size_t start = after;
    while (start < text.size() && sep(text[start])) ++start;
    std::size_t end = start;
    auto stops = [](char c) {
      return c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '/' || c == ':' || c == '\\';
    };
    while (end < text.size() && !stops(text[end])) ++end;
    const std::string_view segment = std::string_view(text).substr(start, end - start);
    if (!segment.empty() && segment != USER_PLACEHOLDER) {
      if (!changed) {
        out.reserve(text.size());
        changed = true;
      }
      out.append(text, copy, start - copy);
      out.append(USER_PLACEHOLDER);
      copy = end;
    }
    search = end > after ? end : after;
  }
  if (!changed) return;
  out.append(text, copy, std::string::npos);
  text.swap(out);
}

// Passes 4 to 6: every maximal run of a byte class, replaced whole when `replace_run` says.
template <class InClass, class Replace>
void replace_runs(std::string& text, InClass in_class, Replace replace_run) {
  std::string& out = scratch().next;
  out.clear();
  bool changed = false;
  std::size_t copy = 0, i = 0;
  const std::size_t n = text.size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  while (i < n) {
    if (!in_class(p[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && in_class(p[j])) ++j;
    if (replace_run(std::string_view(text).substr(i, j - i))) {
      if (!changed) {
        out.reserve(n);
        changed = true;
      }
      out.append(text, copy, i - copy);
      out.append(STEAMID_PLACEHOLDER);
      copy = j;
    }
    i = j;
  }
  if (!changed) return;
  out.append(text, copy, std::string::npos);
  text.swap(out);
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
  std::string out;
  const std::string lowered = ascii_lower_copy(text);
  const std::string needle_lower = ascii_lower_copy(needle);
  if (replace_lowered(text, lowered, needle_lower, replacement, whole_word, out)) return out;
  return std::string(text);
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
  thread_local std::string text;
  text.assign(input.data(), input.size());
  replace_pairs(text, s, true);
  replace_users_folders(text);
  replace_pairs(text, s, false);
  replace_runs(text, [](unsigned char c) { return is_digit(c); },
               [](std::string_view run) { return run.size() == 17 && run.starts_with("7656"); });
  const std::vector<std::string> terms = steam_id_scrub_terms(s.steam_ids);
  auto is_term = [&](std::string_view run) { return std::find(terms.begin(), terms.end(), run) != terms.end(); };
  if (!terms.empty()) replace_runs(text, [](unsigned char c) { return is_digit(c); }, is_term);
  std::string low;
  replace_runs(text, [](unsigned char c) { return is_hex(c); }, [&](std::string_view run) {
    if (run.size() < 6) return false;  // shorter than any id form
    ascii_lower_into(run, low);
    if (run.size() == 16 && low.starts_with("01100001")) return true;
    return is_term(low);
  });
  return std::string(text);
}

}  // namespace orv
