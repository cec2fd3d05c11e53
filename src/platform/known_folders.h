#pragma once
// The user's folders as the system names them.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace orv::platform {

// The Desktop. Windows: the known-folder query. Elsewhere: the XDG user folders' desktop
// (XDG_DESKTOP_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, ~/.config without that variable),
// else Desktop in the home folder. None when the query fails or there is no home folder
// (callers fall back to the profile's Desktop).
std::optional<std::filesystem::path> desktop_folder();

// The desktop that the text of a user-dirs.dirs names, `home` standing for $HOME: lines
// XDG_DESKTOP_DIR="$HOME/Desktop" or XDG_DESKTOP_DIR="/absolute/path", a backslash taking
// the next character as it is, the last such line counting. None when no line names one.
std::optional<std::filesystem::path> xdg_desktop_dir(std::string_view user_dirs, const std::filesystem::path& home);

// The system's folder for temporary files, as the system names it, whether or not it
// exists (a missing one is the caller's to report with the file it wanted there). The
// error is the system's text.
Result<std::filesystem::path> temp_folder();

}  // namespace orv::platform
