// File-system operations beyond std::filesystem.
#include "platform/fs_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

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

}  // namespace
}  // namespace orv::platform
