#pragma once
// Reading whole files, and the system's text for an error. (The program's own files are
// written by platform/file_write.h.)
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// Reads a whole file; the error is "{path}: {system error}".
Result<std::string> read_file(const fs::path& path);

// The system's text for an error code, in English where the system allows.
std::string error_text(const std::error_code& ec);

}  // namespace orv
