#include "core/paths.h"

#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/fs_ops.h"

namespace orv {

namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Windows drops trailing dots and spaces from every path component, so ".. " means
// ".." and ".orvandel." means ".orvandel" there; compare components the same way.
std::string_view without_trailing_dots_and_spaces(std::string_view s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

}  // namespace

namespace {

// Checks every part of `relative` and, when `joined` is given, joins the parts that count
// with the system's separator into it. No list of the parts is built: a routine check
// asks this of every file of a release, several times.
bool inside_parts(const fs::path& base, std::string_view relative, std::string* joined) {
  if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return false;
  std::string_view first;
  bool any = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    std::string_view part = relative.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    // A colon makes a drive prefix ("C:", "C:a") or an alternate data stream on
    // Windows; a NUL would cut the name short. Neither belongs in an install path.
    if (part.find(':') != std::string_view::npos || part.find('\0') != std::string_view::npos) return false;
    // "..", and anything Windows would read as it, or as the folder itself.
    if (without_trailing_dots_and_spaces(part).empty()) return false;
    if (!any) first = part;
    if (joined) {
      if (any) *joined += static_cast<char>(fs::path::preferred_separator);
      *joined += part;
    }
    any = true;
  }
  if (!any) return false;
  if (ascii_iequal(without_trailing_dots_and_spaces(first), ".orvandel")) return false;
  // Windows also reaches ".orvandel" through its generated short name ("ORVAND~1", or
  // "_ORV~S3M" under Wine); such names always hold a '~', so only those are looked up.
  if (first.find('~') != std::string_view::npos) {
    if (auto long_path = platform::long_path_of(base / u8path(first))) {
      const std::string name = path_text_lossy(long_path->filename());
      if (ascii_iequal(without_trailing_dots_and_spaces(name), ".orvandel")) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<fs::path> join_inside(const fs::path& base, std::string_view relative) {
  // One append of the parts joined by the system's separator makes the same path as one
  // append per part, without taking the path apart into components after each.
  std::string joined;
  joined.reserve(relative.size());
  if (!inside_parts(base, relative, &joined)) return std::nullopt;
  fs::path out = base;
  out /= u8path(joined);
  return out;
}

bool joins_inside(const fs::path& base, std::string_view relative) { return inside_parts(base, relative, nullptr); }

std::string path_key(const fs::path& path) {
  std::string text = path_text_lossy(path);
  for (char& c : text)
    if (c == '/') c = '\\';
  text = unicode_lower(text);
  if (text.size() > 3 && text.compare(0, 4, "\\\\?\\") == 0) text.erase(0, 4);
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

std::string install_path_key(std::string_view relative) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    std::string_view part = relative.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out += '\\';
    out += part;
  }
  return platform::file_names_ignore_case() ? path_key(u8path(out)) : out;
}

bool path_within(const fs::path& a, const fs::path& b) {
  const std::string ka = path_key(a);
  const std::string kb = path_key(b);
  if (ka == kb) return true;
  return ka.size() > kb.size() && ka.compare(0, kb.size(), kb) == 0 && ka[kb.size()] == '\\';
}

std::string trim_trailing_separators(std::string_view text) {
  while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace orv
