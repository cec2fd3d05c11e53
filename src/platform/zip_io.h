#pragma once
// Opening a ZIP archive for reading with minizip by a path that may hold any Unicode character
// (minizip's own fopen takes the ANSI code page on Windows).
#include <filesystem>

#include <unzip.h>

namespace orv::platform {

// Null when the file cannot be opened or is not a readable archive.
unzFile unzip_open(const std::filesystem::path& archive);

}  // namespace orv::platform
