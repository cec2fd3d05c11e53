#pragma once
// After a move: the old install path rewritten to the new one inside the install's small
// script and settings files and the player's batch files beside it. A rewritten file is
// written under a temporary name and renamed over the old one, so it is never left half
// written.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "install/relocate_plan.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;

// Files of at most this size are rewritten; bigger ones are left alone.
inline constexpr std::uintmax_t REWRITE_SIZE_LIMIT = 1048576;

// The install's own files that a move rewrites: extension me3, bat, cmd, toml or ini, and
// at most REWRITE_SIZE_LIMIT bytes.
bool is_rewritable_install_file(const fs::path& relative, std::uint64_t size);

// Every '\' and '/' of a path text replaced by `separator`.
std::string replace_separators(std::string_view path_text, std::string_view separator);

// The text with the old folder replaced by the new one, written with two backslashes,
// one forward slash or one backslash (ASCII case ignored, only where the next character
// does not carry the name on); none when nothing changed.
std::optional<std::string> rewrite_install_path(std::string_view text, const fs::path& old_dir,
                                                const fs::path& new_dir);

// Reads the regular file `relative` of `tree` (not a link, and none on the way) of at most
// REWRITE_SIZE_LIMIT bytes as UTF-8 and rewrites it from `old_dir` to `new_dir`. The
// original text when something was rewritten; none when the file was skipped, unchanged or
// could not be written.
std::optional<std::string> rewrite_file(const platform::OwnedTree& tree, const fs::path& relative,
                                        const fs::path& old_dir, const fs::path& new_dir);

// Writes `text` over the file `relative` of `tree` through a temporary name beside it and a
// rename.
MaybeError replace_file_text(const platform::OwnedTree& tree, const fs::path& relative, std::string_view text);

// The batch files (extension bat or cmd) directly inside `folder`, rewritten from the
// plan's old install folder to its target. Sub-folders are not entered.
void rewrite_scripts_in(const MovePlan& plan, const fs::path& folder);

}  // namespace orv
