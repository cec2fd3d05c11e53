#pragma once
// Where the window's three font faces come from on this system.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::platform {

namespace fs = std::filesystem;

enum class FontRole { Serif, Sans, SemiboldSans };

// The files to try for a role, in order; the first that can be read is used.
std::vector<fs::path> font_candidates(FontRole role);

// The bytes of a font file of the system's (a link among the system's fonts followed to its
// file); none when it cannot be read, is not a regular file or is larger than any font.
std::optional<std::string> read_font_file(const fs::path& file);

}  // namespace orv::platform
