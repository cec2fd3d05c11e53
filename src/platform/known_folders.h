#pragma once
// The user's folders as the system names them.
#include <filesystem>
#include <optional>

namespace orv::platform {

// The Desktop from the system's known-folder query; none where there is no such query or
// it fails (callers fall back to the profile's Desktop).
std::optional<std::filesystem::path> desktop_folder();

}  // namespace orv::platform
