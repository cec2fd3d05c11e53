#pragma once
// Copies of save files that are only taken for good once their SHA-256 matches, dated
// backup copies, and the saves report of --check-saves.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// The destination is either untouched or replaced whole by a verified copy (through
// the destination's name with ".tmp" added).
MaybeError copy_verified(const fs::path& source, const fs::path& destination);
bool files_equal(const fs::path& a, const fs::path& b);
// Copies `path` to "{path}.{tag}-{stamp}" and gives the new path.
Result<fs::path> backup_copy(const fs::path& path, const std::string& tag);

// The current UTC time as YYYYMMDD-HHMMSS.
std::string now_time_stamp();

std::string saves_report();

}  // namespace orv
