#pragma once
// Paths and texts: the program keeps text as UTF-8 everywhere and converts only at
// the std::filesystem boundary, so Windows never sees the ANSI code page.
#include <filesystem>
#include <string>
#include <string_view>

namespace orv {

namespace fs = std::filesystem;

inline fs::path u8path(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

inline std::string path_text(const fs::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace orv
