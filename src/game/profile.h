#pragma once
// The Mod Engine 3 profile's `savefile` key and the custom-save copy of the profile.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/own_names.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr auto CUSTOM_SAVE_PROFILE = own::CUSTOM_SAVE_PROFILE;

// The profile is a file of the install named by the release (its `profile`, joined inside the
// install folder: `profile` is that whole path). It is read, and its custom-save copy written
// and removed, through the install folder, walked from there one part at a time: a link on the
// way (a folder of the profile's path) or at the file is refused, never followed, and the
// profile is read as a regular file of at most PROFILE_BOUND bytes.
inline constexpr std::uint64_t PROFILE_BOUND = 1024 * 1024;

// None when the file cannot be read, is not TOML, or has no string `savefile`.
std::optional<std::string> read_profile_savefile(const fs::path& install_dir, const fs::path& profile);
fs::path custom_save_profile_path(const fs::path& profile);
// Writes the profile with only `savefile` set to `save_name` to the custom-save path,
// keeping every other line as it was; gives that path.
Result<fs::path> write_profile_savefile(const fs::path& install_dir, const fs::path& profile,
                                        const std::string& save_name);
// Removes the custom-save copy of an earlier launch beside the profile; nothing there is fine.
void remove_custom_save_profile(const fs::path& install_dir, const fs::path& profile);

}  // namespace orv
