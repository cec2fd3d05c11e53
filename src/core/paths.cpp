#include "core/paths.h"

#include <functional>
#include <type_traits>
#include <vector>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/own_names.h"
#include "platform/file_names.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/resolve.h"

namespace orv {

namespace {

// Windows drops trailing dots and spaces from every path component, so ".. " means
// ".." and ".orvandel." means ".orvandel" there; compare components the same way.
std::string_view without_trailing_dots_and_spaces(std::string_view s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

// Whether Windows reads `part` as a device rather than a file, in every folder: CON, PRN,
// AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (with the superscript digits one, two and three too,
// which it counts as digits there), CONIN$ and CONOUT$, in any case, with any extension, and
// with spaces before the extension or dots and spaces after the name. Opening one reaches
// the device (CON reads the console a launcher started from one shares): such a name is
// no file of a release on either system.
bool names_a_device(std::string_view part) {
  part = without_trailing_dots_and_spaces(part);
  part = part.substr(0, part.find('.'));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (ascii_iequals(part, device)) return true;
  if (part.size() < 4) return false;
  const std::string_view stem = part.substr(0, 3), number = part.substr(3);
  if (!ascii_iequals(stem, "COM") && !ascii_iequals(stem, "LPT")) return false;
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xc2\xb9" || number == "\xc2\xb2" || number == "\xc2\xb3";  // superscripts, UTF-8
}

// The parts of a relative path as join_inside appends them: each in the form the system
// reads it, joined by the system's separator (UTF-8). None when the text alone refuses it.
struct JoinedParts {
  std::string text;
  bool read_otherwise = false;  // a part reads otherwise on this system
};

// UTF-8 text in the system's own form of names: as it stands where that is UTF-8 already.
template <class Char>
void append_native(std::basic_string<Char>& text, const std::string& utf8) {
  if constexpr (std::is_same_v<Char, char>) {
    text += utf8;
  } else {
    text += u8path(utf8).native();
  }
}

// Calls `each` with every part of a relative path (separators '/' and '\\'), leaving out
// empty and "." parts, until it returns false; false then.
template <class Each>
bool for_each_part(std::string_view relative, Each&& each) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    const std::string_view part = relative.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (!each(part)) return false;
  }
  return true;
}

// `base` with `joined` appended as one append of it would (a separator between them unless
// the base ends in one or is empty). The text is built once and taken apart once: copying
// the base's parts and appending a parsed path was most of what a check of each file of a
// release cost.
fs::path appended(const fs::path& base, const std::string& joined) {
  fs::path::string_type text;
  text.reserve(base.native().size() + 1 + joined.size());
  text = base.native();
  if (base.has_filename() || (!base.has_root_directory() && base.is_absolute())) text += fs::path::preferred_separator;
  append_native(text, joined);
  return fs::path(std::move(text));
}

std::optional<JoinedParts> joined_parts(const fs::path& base, std::string_view relative) {
  if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return std::nullopt;
  JoinedParts out;
  std::string& joined = out.text;
  joined.reserve(relative.size());
  std::size_t first_end = 0;  // the first part is joined[0, first_end)
  std::size_t depth = 0;
  const bool joined_all = for_each_part(relative, [&](std::string_view part) {
    // A colon makes a drive prefix ("C:", "C:a") or an alternate data stream on
    // Windows; a NUL would cut the name short. Neither belongs in an install path.
    if (part.find(':') != std::string_view::npos || part.find('\0') != std::string_view::npos) return false;
    // "..", and anything Windows would read as it, or as the folder itself.
    if (without_trailing_dots_and_spaces(part).empty()) return false;
    if (names_a_device(part)) return false;
    if (++depth > MAX_JOINED_PARTS) return false;
    const bool first = joined.empty();
    if (!first) joined += static_cast<char>(fs::path::preferred_separator);
    // Each part in the form the system reads it (Windows: "mod." is mod, and a short name
    // such as "_ORV~S3M" is the entry it belongs to).
    if (platform::name_may_read_otherwise(part)) {
      const std::string folder(joined, 0, first ? 0 : joined.size() - 1);
      joined += platform::name_as_read(first ? base : appended(base, folder), part);
      out.read_otherwise = true;
    } else {
      joined += part;
    }
    if (first) first_end = joined.size();
    return true;
  });
  if (!joined_all || joined.empty()) return std::nullopt;
  // Counted in UTF-8 bytes, never fewer than a Windows path's UTF-16 units.
  if (base.native().size() + 1 + joined.size() + JOINED_PATH_ROOM > platform::longest_path()) return std::nullopt;
  const std::string_view first(joined.data(), first_end);
  if (ascii_iequals(without_trailing_dots_and_spaces(first), own::STATE_FOLDER)) return std::nullopt;
  return out;
}

// A name that the system reads otherwise is checked once more on where the folder it
// lands in really is.
bool lands_in_state_folder(const fs::path& base, const fs::path& joined) {
  return lies_within(joined.parent_path(), base / own::STATE_FOLDER);
}

}  // namespace

std::optional<fs::path> join_inside(const fs::path& base, std::string_view relative) {
  std::optional<JoinedParts> parts = joined_parts(base, relative);
  if (!parts) return std::nullopt;
  fs::path out = appended(base, parts->text);
  if (parts->read_otherwise && lands_in_state_folder(base, out)) return std::nullopt;
  return out;
}

std::optional<std::string> relative_inside(const fs::path& base, std::string_view relative) {
  std::optional<JoinedParts> parts = joined_parts(base, relative);
  if (!parts || (parts->read_otherwise && lands_in_state_folder(base, appended(base, parts->text))))
    return std::nullopt;
  return std::move(parts->text);
}

bool joins_inside(const fs::path& base, std::string_view relative) {
  return relative_inside(base, relative).has_value();
}

std::string path_key(const fs::path& path) {
  std::string text = path_text_lossy(path);
  for (char& c : text)
    if (c == '/') c = '\\';
  text = unicode_lower(text);
  if (text.size() > 3 && text.compare(0, 4, "\\\\?\\") == 0) text.erase(0, 4);
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

std::string install_path_key(const fs::path& install_dir, std::string_view relative) {
  std::string out;
  out.reserve(relative.size());
  for_each_part(relative, [&](std::string_view part) {
    // Only a name the system may read otherwise (Windows: trailing dots or spaces, a '~' of
    // a short name) is looked up: most names are taken as they stand, without a call.
    std::string name;
    if (platform::name_may_read_otherwise(part)) {
      name = platform::name_as_read(out.empty() ? install_dir : install_dir / u8path(out), part);
      if (!name.empty()) part = name;
    }
    if (!out.empty()) out += '\\';
    out += part;
    return true;
  });
  return platform::file_name_case_key(out);
}

bool path_within(const fs::path& a, const fs::path& b) {
  const std::string ka = path_key(a);
  const std::string kb = path_key(b);
  if (ka == kb) return true;
  return ka.size() > kb.size() && ka.compare(0, kb.size(), kb) == 0 && ka[kb.size()] == '\\';
}

namespace {

// Walks `path` name by name the way the system does, each existing step resolved before
// the next name is added; `step` sees every existing entry on the way as it is reached,
// before a link there is followed. The path where the walk ends.
fs::path walk(const fs::path& path, const std::function<void(const fs::path&)>& step) {
  fs::path at = path.root_path();
  if (std::optional<fs::path> real = platform::final_path(at)) at = *real;
  std::size_t missing = 0;  // names at the end of `at` that do not exist
  for (const fs::path& piece : path.relative_path()) {
    const std::string text = path_text_lossy(piece);
    if (text.empty() || text == ".") continue;
    if (text == "..") {
      // `at` is resolved up to its missing names, so its parent is the real one.
      if (at.has_relative_path()) at = at.parent_path();
      if (missing > 0) --missing;
      continue;
    }
    fs::path next = at / u8path(platform::name_as_read(at, text));
    if (missing == 0 && platform::entry_exists(next)) {
      if (step) step(next);
      at = platform::final_path(next).value_or(next);
    } else {
      at = std::move(next);
      ++missing;
    }
  }
  return at;
}

}  // namespace

fs::path resolved_path(const fs::path& path) { return walk(path, {}); }

bool lies_within(const fs::path& a, const fs::path& b) {
  if (path_within(a, b)) return true;
  // b's own last name is not followed: what a link points at does not lie in the link.
  const std::string last = b.has_relative_path() ? path_text_lossy(b.filename()) : std::string();
  const bool named = !last.empty() && last != "." && last != "..";
  fs::path real_b = resolved_path(named ? b.parent_path() : b);
  if (named) real_b /= u8path(platform::name_as_read(real_b, last));
  const std::optional<platform::EntryIdentity> id_b = platform::entry_identity(real_b);
  // The way to a passes through b (b is a link, or a climbs out of b again with ".."):
  // once b has moved or gone, a's spelling leads nowhere.
  bool through = false;
  const fs::path real_a =
      walk(a, [&](const fs::path& step) { through = through || (id_b && platform::entry_identity(step) == id_b); });
  if (through || path_within(real_a, real_b)) return true;
  if (!id_b) return false;
  // The same folder under another name (a bind mount, a drive letter mapped onto a
  // folder): a's real folders, from itself up, are compared with b as entries.
  for (fs::path p = real_a;; p = p.parent_path()) {
    if (platform::entry_identity(p) == id_b) return true;
    if (!p.has_relative_path()) return false;
  }
}

bool same_folder(const fs::path& a, const fs::path& b) { return lies_within(a, b) && lies_within(b, a); }

Result<ChosenPath> resolve_chosen_path(const fs::path& given) {
  ChosenPath out{given, given, given, fs::path(), given, {}};
  if (!given.is_absolute()) return out;
  // Each existing prefix of the path as the system reads it; the part after the longest is
  // the rest.
  std::vector<std::string> parts;
  std::vector<std::optional<fs::path>> real;
  std::vector<fs::path> prefixes;
  fs::path prefix = given.root_path();
  for (const fs::path& piece : given.relative_path()) {
    const std::string text = path_text_lossy(piece);
    if (text.empty() || text == ".") continue;
    prefix /= piece;
    parts.push_back(text);
    real.push_back(platform::final_path(prefix));
    prefixes.push_back(prefix);
  }
  std::size_t kept = parts.size();
  while (kept > 0 && !real[kept - 1]) --kept;
  fs::path at = kept > 0 ? *real[kept - 1] : platform::final_path(given.root_path()).value_or(given.root_path());
  out.existing = at;
  out.existing_as_given = kept > 0 ? prefixes[kept - 1] : given.root_path();
  for (std::size_t i = kept; i < parts.size(); ++i) {
    const std::string name = parts[i] == ".." ? std::string() : platform::name_as_read(at, parts[i]);
    if (name.empty())
      return err("The folder " + path_text(given) + " can't be reached: \"..\" follows a folder that doesn't exist.");
    out.rest /= u8path(name);
    at /= u8path(name);
  }
  out.resolved = at;
  // A folder is on the way when the system went through it: a ".." right after it climbed
  // out of it (where ".." is taken from the path's text alone, the folder was never entered).
  for (std::size_t i = 0; i < kept; ++i) {
    if (!real[i]) continue;
    if (i + 1 < parts.size() && parts[i + 1] == "..") {
      if (!real[i + 1] || path_key(*real[i + 1]) != path_key(real[i]->parent_path())) continue;
    }
    out.way.push_back(*real[i]);
  }
  return out;
}

std::string trim_trailing_separators(std::string_view text) {
  while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace orv
