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
std::optional<fs::path> join_inside(const fs::path& base, std::string_view relative);
// Whether join_inside would join it, without building the path.
bool joins_inside(const fs::path& base, std::string_view relative);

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

// Removes every trailing '\' and '/'.
std::string trim_trailing_separators(std::string_view text);

}  // namespace orv
