// File-system operations beyond std::filesystem.
#include "platform/fs_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "base/utf8.h"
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
  };
  std::vector<Case> cases = {
      {root / "top.bin", 5, true},
      {root / "mod" / "sub" / "a.bin", 3, true},
      {root / "mod" / "sub" / "missing.bin", std::nullopt, false},
      {root / "missing" / "a.bin", std::nullopt, false},
      {root / "mod" / "sub", std::nullopt, true},  // a folder has no file size
      {dir.path() / "outside.bin", 7, true},
  };
  if (has_link) cases.push_back({root / "mod" / "link.bin", 5, true});
  for (int round = 0; round < 2; ++round) {  // the second round asks the folders kept open
    for (const Case& c : cases) {
      SCOPED_TRACE(path_text(c.file));
      EXPECT_EQ(stats.regular_file_size(c.file), c.size);
      EXPECT_EQ(stats.exists(c.file), c.exists);
    }
  }
}

}  // namespace
}  // namespace orv::platform
