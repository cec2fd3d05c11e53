#pragma once
// The tests' own reading of a whole file by its path (the program reads through the platform's
// gateway), with the error the way the program's own errors come.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/result.h"

namespace orv {

inline Result<std::string, FileError> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
      return FileError{path, error_text(std::make_error_code(std::errc::no_such_file_or_directory))};
    return FileError{path, "could not open for reading"};
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace orv
