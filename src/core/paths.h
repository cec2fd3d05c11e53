#pragma once
// Joining server-given relative paths safely, and the comparison form of folders.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// The most parts a joined relative path may have: far deeper than any release needs (the
// game's own folders go a dozen deep), and shallow enough for the Windows file calls, which
// walk every folder on the way by its full path, so that a file d folders deep costs them
// d * d name lookups (a file 800 deep took minutes there).
inline constexpr std::size_t MAX_JOINED_PARTS = 64;
// Room kept below the system's longest path (platform::longest_path) for what the program
// adds to a joined name: ".new" beside a kept configuration file, a temporary name's suffix.
inline constexpr std::size_t JOINED_PATH_ROOM = 32;

// Joins a relative path (separators '\' or '/') under `base` so that the result can
// never leave it. None for an absolute path, a drive or UNC prefix, "..", a NUL or a colon
// in a part, a part Windows reads as a device ("con.dll", "nul", "COM1.bin"), more than
// MAX_JOINED_PARTS parts, a joined path the system could not hold (longer than its longest
// path less JOINED_PATH_ROOM), a first real component naming the install's own
// ".orvandel" folder, or nothing left after "." parts. Only the length depends on the
// system: a release's names read alike on both builds.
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

// The name under which the system knows a relative install path, in the form two names of
// one file share: the parts without empty and "." ones, joined by '\\'; on Windows each part
// without its trailing dots and spaces, a short (8.3) name of an existing entry as that
// entry's own name, and the whole in the system's case-blind form (file_name_case_key:
// upper-cased by its own table) ("mod/Data.bin.", "MOD\\data.bin" and "mod/DATA~1.BIN" are
// one file there, three elsewhere). Every decision whether two install
// paths are one file is taken on it.
std::string install_path_key(const fs::path& install_dir, std::string_view relative);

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

// A folder the player names (a move's target, an install location), as the system reads it.
// `given` is the path as the player wrote it, which the settings file keeps and the texts
// show. `existing` is the longest part of it that exists, resolved by the system (realpath;
// GetFinalPathNameByHandleW: links, "..", short names and mapped drives taken as the system
// takes them), `existing_as_given` that part as the player wrote it (the folder to open, so
// that what is made in it is named in the player's words), `rest` the names after that part (in the form the system
// reads them, "." dropped), and `resolved` the two joined: where the folder really is or will be. `way` holds every
// existing folder the system passes through on the way there, each resolved, so a caller can tell whether the spelling
// depends on one of them (a link into a folder and ".." out of it again leads nowhere once that folder is gone).
struct ChosenPath {
  fs::path given;
  fs::path existing;
  fs::path existing_as_given;
  fs::path rest;
  fs::path resolved;
  std::vector<fs::path> way;
};
// The system's reading of an absolute `given`; a relative path comes back as it is, in each
// field. The error, when ".." follows a name that does not exist (no system could reach the
// folder): "The folder {} can't be reached: \"..\" follows a folder that doesn't exist."
Result<ChosenPath> resolve_chosen_path(const fs::path& given);

// Removes every trailing '\' and '/'.
std::string trim_trailing_separators(std::string_view text);

}  // namespace orv
