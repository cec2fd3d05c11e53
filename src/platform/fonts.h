#pragma once
// Where the window's font faces come from on this system.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::platform {

namespace fs = std::filesystem;

enum class FontRole { Serif, Sans, SemiboldSans };

// The files to try for a role, in order; the first that can be read is used.
std::vector<fs::path> font_candidates(FontRole role);

// One face of a font file; a collection (.ttc) holds several, by index.
struct FontFile {
  fs::path path;
  int index = 0;
  bool operator==(const FontFile&) const = default;
};

// Faces of the system for characters the window's own faces lack (Chinese, Japanese, Korean
// and the like), best first: on Windows the system's fallback faces in its font folder, which
// need not all exist; elsewhere the face fontconfig matches best to `wanted`. The caller reads
// them and keeps those that draw some of the characters.
std::vector<FontFile> fallback_fonts(const std::vector<char32_t>& wanted);

// The bytes of a font file of the system's (a link among the system's fonts followed to its
// file); none when it cannot be read, is not a regular file or is larger than any font.
std::optional<std::string> read_font_file(const fs::path& file);

}  // namespace orv::platform
