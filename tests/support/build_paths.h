#pragma once
// Where the test build keeps the launcher, the stand-in programs and the test sources.
#include <filesystem>
#include <string>

#include "base/utf8.h"

namespace orv::test {

inline std::filesystem::path fixture_program(const std::string& name) {
  std::filesystem::path p = u8path(ORVANDEL_TEST_BIN_DIR) / name;
  if (u8path(ORVANDEL_TEST_EXE).extension() == ".exe") p += ".exe";
  return p;
}

inline std::filesystem::path launcher_exe() { return u8path(ORVANDEL_TEST_EXE); }
// True in the Windows build of the suite (run under Wine).
inline bool windows_build() { return u8path(ORVANDEL_TEST_EXE).extension() == ".exe"; }
inline std::filesystem::path test_source_dir() { return u8path(ORVANDEL_TEST_SOURCE_DIR); }

}  // namespace orv::test
