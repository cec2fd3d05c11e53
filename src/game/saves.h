#pragma once
// Copies of save files that are only taken for good once their SHA-256 matches, dated
// backup copies, and the saves report of --check-saves.
#include <filesystem>
#include <string>

#include "base/result.h"
#include "core/own_names.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;
using platform::OwnedTree;

// What a verified copy's temporary name adds to the destination's name.
inline constexpr auto VERIFIED_COPY_SUFFIX = own::SAVE_COPY_SUFFIX;

// Copies `from` of `from_tree` to `to` of `to_tree`. The destination is either untouched
// or replaced whole by a verified copy: written under the destination's name with
// VERIFIED_COPY_SUFFIX added, in the destination's folder, checked and renamed into place. A source that is a
// link is not copied from.
MaybeError copy_verified(const OwnedTree& from_tree, const fs::path& from, const OwnedTree& to_tree,
                         const fs::path& to);
// Both files of one folder, compared by size and SHA-256 (links are not followed).
bool files_equal(const OwnedTree& tree, const fs::path& a, const fs::path& b);
// Copies `file` of `tree` to "{file}.{tag}-{stamp}" beside it and gives the new path.
Result<fs::path> backup_copy(const OwnedTree& tree, const fs::path& file, const std::string& tag);

// The current UTC time as YYYYMMDD-HHMMSS.
std::string now_time_stamp();

std::string saves_report();

}  // namespace orv
