#pragma once
// The launcher's icon pictures, kept inside the program.
#include <filesystem>
#include <span>

#include "base/result.h"

namespace orv {

// The 256 x 256 RGBA PNG, written byte for byte to `path` where the player points
// (core/player_file.h). The error is the path and the system's text.
MaybeError write_icon(const std::filesystem::path& path);

// The 64 x 64 RGBA PNG that the window shows as its icon.
std::span<const unsigned char> window_icon_png();

}  // namespace orv
