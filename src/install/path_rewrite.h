#pragma once
// After a move: the old install path rewritten to the new one inside the install's small
// script and settings files and the player's batch files beside it. A rewritten file is
// written under a temporary name and renamed over the old one, so it is never left half
// written, and each is rewritten once however often a killed move is run again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "install/move_record.h"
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

// The text of the regular file `relative` of `tree` (not a link, and none on the way) of at
// most REWRITE_SIZE_LIMIT bytes; none when it is not one, cannot be read or is not UTF-8.
std::optional<std::string> read_rewritable_text(const platform::OwnedTree& tree, const fs::path& relative);

// What a move has rewritten so far (`texts`, kept in its record) and how the record is kept
// where the next run reads it (`save`, false when it could not be).
struct RewriteLog {
  std::vector<RewrittenText>& texts;
  std::function<bool()> save;
};

// Rewrites the file `relative` of `tree` (read_rewritable_text) from `old_dir` to `new_dir`,
// once over any number of runs: a file that holds the text recorded for it is done already;
// else the SHA-256 of its new text is recorded first and the file replaced after, so a kill
// between the two leaves a file that the next run tells apart. A file that cannot be written,
// or whose record cannot be kept, is left as it is.
void rewrite_file_once(const platform::OwnedTree& tree, const fs::path& relative, const fs::path& old_dir,
                       const fs::path& new_dir, RewriteLog& log);

// Writes `text` over the file `relative` of `tree` through a temporary name beside it and a
// rename.
MaybeError replace_file_text(const platform::OwnedTree& tree, const fs::path& relative, std::string_view text);

// The batch files (extension bat or cmd) directly inside `folder`, rewritten from the
// plan's old install folder to its target with rewrite_file_once. Sub-folders are not entered.
void rewrite_scripts_in(const MovePlan& plan, const fs::path& folder, RewriteLog& log);

}  // namespace orv
