#pragma once
// Opening ZIP archives with minizip by a path that may hold any Unicode character
// (minizip's own fopen takes the ANSI code page on Windows).
#include <filesystem>
#include <string>

#include <unzip.h>
#include <zip.h>

namespace orv::platform {

// Null when the file cannot be opened or is not a readable archive.
unzFile unzip_open(const std::filesystem::path& archive);
// Creates (truncates) an archive for writing; null on failure.
zipFile zip_create(const std::filesystem::path& archive);
// The same, with the system's text for why the file could not be created.
zipFile zip_create(const std::filesystem::path& archive, std::string& error);

}  // namespace orv::platform
