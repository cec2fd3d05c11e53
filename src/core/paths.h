#pragma once
// Joining server-given relative paths safely, and the comparison form of folders.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace fs = std::filesystem;

// Joins a relative path (separators '\' or '/') under `base` so that the result can
// never leave it. None for an absolute path, a drive or UNC prefix, "..", a first real
// component naming the install's own ".orvandel" folder, or nothing left after "." parts.
// Each part is joined in the form the system reads it (platform::name_as_read: on Windows
// without trailing dots and spaces, a short name as its entry's own name), and a path with
// such a part is refused when the folder it lands in really lies in ".orvandel".
std::optional<fs::path> join_inside(const fs::path& base, std::string_view relative);
// Whether join_inside would join it, without building the path.
bool joins_inside(const fs::path& base, std::string_view relative);
// What join_inside would append to `base`, without building the path: the parts as the
// system reads them, joined by the system's separator (UTF-8); none when it refuses them.
std::optional<std::string> relative_inside(const fs::path& base, std::string_view relative);

// The form in which install and launcher folders are compared: '/' turned into '\',
// lower-cased, without a leading "\\?\" and without trailing '\'.
std::string path_key(const fs::path& path);

// The form in which two relative install paths name the same file on this system: the
// components without empty and "." parts, joined by '\', compared by path_key where the
// file system ignores letter case ("mod/Data.bin" and "mod\\data.bin" are one file on
// Windows, two elsewhere).
std::string install_path_key(std::string_view relative);

// True when `a` is `b` or lies inside it (by path_key).
bool path_within(const fs::path& a, const fs::path& b);

// The path the system reaches for `path`: its existing part with every link, junction,
// short name, trailing dot and mapped drive resolved, the names after it in the form the
// system reads them, "." dropped and ".." taken back.
fs::path resolved_path(const fs::path& path);
// True when `a` is `b` or lies inside it, by its text (path_within), by what both resolve
// to, or because one of a's real folders is b itself under another name (a bind mount, a
// drive letter mapped onto a folder); also when the way to `a` passes through b at all
// (a link b, or ".." out of b again), since without b that spelling leads nowhere. b's
// own last name is taken as an entry, never followed: nothing lies inside a link.
bool lies_within(const fs::path& a, const fs::path& b);
// Two folders are the same when each lies within the other (lies_within).
bool same_folder(const fs::path& a, const fs::path& b);

// Removes every trailing '\' and '/'.
std::string trim_trailing_separators(std::string_view text);

}  // namespace orv
