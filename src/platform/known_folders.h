#pragma once
// The user's folders as the system names them.
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace orv::platform {

// The Desktop from the system's known-folder query; none where there is no such query or
// it fails (callers fall back to the profile's Desktop).
std::optional<std::filesystem::path> desktop_folder();

// The system's folder for temporary files, as the system names it, whether or not it
// exists (a missing one is the caller's to report with the file it wanted there). The
// error is the system's text.
Result<std::filesystem::path> temp_folder();

}  // namespace orv::platform
