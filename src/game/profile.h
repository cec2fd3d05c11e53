#pragma once
// The Mod Engine 3 profile's `savefile` key and the custom-save copy of the profile.
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/own_names.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr auto CUSTOM_SAVE_PROFILE = own::CUSTOM_SAVE_PROFILE;

// None when the file cannot be read, is not TOML, or has no string `savefile`.
std::optional<std::string> read_profile_savefile(const fs::path& profile);
fs::path custom_save_profile_path(const fs::path& profile);
// Writes the profile with only `savefile` set to `save_name` to the custom-save path,
// keeping every other line as it was; gives that path.
Result<fs::path> write_profile_savefile(const fs::path& profile, const std::string& save_name);

}  // namespace orv
