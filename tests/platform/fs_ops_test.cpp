// File-system operations beyond std::filesystem.
#include "platform/fs_ops.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv::platform {
namespace {

TEST(ListFolder, TellsFilesFoldersAndLinksApartWithoutFollowingLinks) {
  test::TempDir dir;
  const fs::path root = dir.path() / "root";
  fs::create_directories(root / "sub" / "deeper");
  std::ofstream(root / "a.dll") << "a";
  std::ofstream(root / u8path("\xc3\xbc.bin")) << "u";
  std::ofstream(root / "sub" / "b.bin") << "b";
  std::error_code ec;
  fs::create_directory_symlink(root / "sub", root / "link-to-sub", ec);
  const bool has_link = !ec;

  auto listed = list_folder(root);
  ASSERT_TRUE(listed);
  std::vector<std::pair<std::string, EntryKind>> got;
  for (const FolderEntry& e : *listed) got.emplace_back(path_text(e.name), e.kind);
  std::sort(got.begin(), got.end());
  std::vector<std::pair<std::string, EntryKind>> want = {
      {"a.dll", EntryKind::File}, {"sub", EntryKind::Folder}, {"\xc3\xbc.bin", EntryKind::File}};
  if (has_link) want.emplace_back("link-to-sub", EntryKind::Link);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  auto empty = list_folder(root / "sub" / "deeper");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(list_folder(root / "missing"));
  EXPECT_FALSE(list_folder(root / "a.dll"));
}

TEST(FolderStats, AnswersAsTheFileSystemCallsWould) {
  test::TempDir dir;
  const fs::path root = dir.path() / "install";
  fs::create_directories(root / "mod" / "sub");
  std::ofstream(root / "top.bin") << "12345";
  std::ofstream(root / "mod" / "sub" / "a.bin") << "abc";
  std::ofstream(dir.path() / "outside.bin") << "1234567";
  std::error_code ec;
  fs::create_symlink(root / "top.bin", root / "mod" / "link.bin", ec);
  const bool has_link = !ec;

  const FolderStats stats(root);
  struct Case {
    fs::path file;
    std::optional<std::uint64_t> size;
    bool exists;
    const char* below;  // the same file by its path below the install, '/' for the system's separator
  };
  std::vector<Case> cases = {
      {root / "top.bin", 5, true, "top.bin"},
      {root / "mod" / "sub" / "a.bin", 3, true, "mod/sub/a.bin"},
      {root / "mod" / "sub" / "missing.bin", std::nullopt, false, "mod/sub/missing.bin"},
      {root / "missing" / "a.bin", std::nullopt, false, "missing/a.bin"},
      {root / "mod" / "sub", std::nullopt, true, "mod/sub"},  // a folder has no file size
      {root / "top.bin" / "x", std::nullopt, false, "top.bin/x"},
      {dir.path() / "outside.bin", 7, true, nullptr},
  };
  if (has_link) cases.push_back({root / "mod" / "link.bin", 5, true, "mod/link.bin"});
  for (int round = 0; round < 2; ++round) {  // the second round asks the folders kept open
    for (const Case& c : cases) {
      SCOPED_TRACE(path_text(c.file));
      EXPECT_EQ(stats.regular_file_size(c.file), c.size);
      EXPECT_EQ(stats.exists(c.file), c.exists);
      if (!c.below) continue;
      std::string below = c.below;
      std::replace(below.begin(), below.end(), '/', static_cast<char>(fs::path::preferred_separator));
      EXPECT_EQ(stats.regular_file_size_below(below), c.size);
      EXPECT_EQ(stats.exists_below(below), c.exists);
    }
  }
}

// Windows refuses to rename onto or copy over a file with the read-only mark: the mark is
// taken off a file about to be replaced, and nothing else changes. A folder's read-only
// mark stands for a customised folder and stays.
TEST(ReplaceAttributes, OnlyAFilesReadOnlyMarkIsTakenOff) {
  constexpr std::uint32_t READONLY = 0x1, HIDDEN = 0x2, DIRECTORY = 0x10, ARCHIVE = 0x20, NORMAL = 0x80,
                          REPARSE = 0x400;
  struct Case {
    const char* what;
    std::uint32_t attributes;
    std::optional<std::uint32_t> writable;
  };
  const Case cases[] = {
      {"plain file", ARCHIVE, std::nullopt},
      {"normal file", NORMAL, std::nullopt},
      {"read-only file", READONLY | ARCHIVE, ARCHIVE},
      {"read-only and hidden", READONLY | HIDDEN | ARCHIVE, HIDDEN | ARCHIVE},
      {"read-only alone", READONLY, NORMAL},  // no attributes at all are said as NORMAL
      {"read-only link", READONLY | REPARSE, REPARSE},
      {"read-only folder", READONLY | DIRECTORY, std::nullopt},
      {"folder", DIRECTORY, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_attributes_for_replacing(c.attributes), c.writable) << c.what;
}

}  // namespace
}  // namespace orv::platform
