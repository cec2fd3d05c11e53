#pragma once
// Where the window's three font faces come from on this system.
#include <filesystem>
#include <optional>
#include <vector>

namespace orv::platform {

namespace fs = std::filesystem;

enum class FontRole { Serif, Sans, SemiboldSans };

// The files to try for a role, in order; the first that can be read is used.
std::vector<fs::path> font_candidates(FontRole role);

}  // namespace orv::platform
