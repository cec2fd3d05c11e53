#include "base/files.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

// A whole read through the gateway names the file and gives the system's words.
TEST(ReadFile, AFailureNamesTheFileAndTheSystemsWords) {
  test::TempDir dir;
  fs::create_directories(dir / "folder");
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(dir.path());
  ASSERT_TRUE(tree);
  struct Case {
    const char* name;
    std::error_code code;
  };
  // Windows opens a folder as no file at all.
  const std::error_code folder_code(test::windows_build() ? 267 : EISDIR, std::system_category());
  // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
  for (const Case& c :
       {Case{"missing.toml", std::error_code(2, std::system_category())}, Case{"folder", folder_code}}) {
    SCOPED_TRACE(c.name);
    Result<std::string, FileError> read = tree->read_file(c.name, 1024);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().path, dir / c.name);
    EXPECT_EQ(read.error().code, c.code);
    EXPECT_EQ(read.error().reason, platform::os_error_text(c.code));
    EXPECT_EQ(read.error().text(), path_text(dir / c.name) + ": " + read.error().reason);
  }
}

TEST(ReadFile, ReadsTheWholeFile) {
  test::TempDir dir;
  const std::string bytes("a\0b\r\nc", 6);
  { std::ofstream(dir / "f.bin", std::ios::binary) << bytes; }
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(dir.path());
  ASSERT_TRUE(tree);
  Result<std::string, FileError> read = tree->read_file("f.bin", bytes.size());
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
