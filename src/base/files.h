#pragma once
// Writing the program's own files safely: a temporary name beside the target, then a rename.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// Writes `bytes` to `target` + ".tmp", then renames it over `target`, keeping the
// permission bits of the file it replaces. The error is the path and the system's text;
// on failure `target` is untouched and the temporary is gone.
MaybeError write_file_atomic(const fs::path& target, std::string_view bytes);

// Reads a whole file; the error is "{path}: {system error}".
Result<std::string> read_file(const fs::path& path);

// The system's text for an error code, in English where the system allows.
std::string error_text(const std::error_code& ec);

}  // namespace orv
