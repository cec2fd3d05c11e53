#include "base/files.h"

#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

TEST(ReadFile, AFailureNamesTheFileAndTheSystemsWords) {
  test::TempDir dir;
  fs::create_directories(dir / "folder");
  struct Case {
    fs::path path;
    std::string reason;
  };
  // Windows does not open a folder as a file at all.
  const std::string folder_reason = test::windows_build() ? "could not open for reading"
                                                          : error_text(std::make_error_code(std::errc::is_a_directory));
  for (const Case& c :
       {Case{dir / "missing.toml", error_text(std::make_error_code(std::errc::no_such_file_or_directory))},
        Case{dir / "folder", folder_reason}}) {
    Result<std::string, FileError> read = read_file(c.path);
    ASSERT_FALSE(read) << path_text(c.path);
    EXPECT_EQ(read.error().path, c.path);
    EXPECT_EQ(read.error().reason, c.reason);
    EXPECT_EQ(read.error().text(), path_text(c.path) + ": " + read.error().reason);
  }
}

TEST(ReadFile, ReadsTheWholeFile) {
  test::TempDir dir;
  const std::string bytes("a\0b\r\nc", 6);
  { std::ofstream(dir / "f.bin", std::ios::binary) << bytes; }
  Result<std::string, FileError> read = read_file(dir / "f.bin");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, bytes);
}

// A text that names the file already takes the reason alone; about another file, the whole text.
TEST(FileError, TextAfterNamingLeavesOutOnlyTheFileNamed) {
  const FileError e{fs::path("dir") / "me3.exe", "Access is denied."};
  EXPECT_EQ(e.text_after_naming(fs::path("dir") / "me3.exe"), "Access is denied.");
  EXPECT_EQ(e.text_after_naming(fs::path("dir") / "other.exe"), e.text());
  EXPECT_EQ(as_text(e), e.text());
  EXPECT_EQ(as_text(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace orv
