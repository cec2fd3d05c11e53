#include "game/save_ops.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "platform/fs_ops.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using platform::OwnedTree;

OwnedTree open_tree(const fs::path& root) {
  auto tree = OwnedTree::open(root);
  if (!tree) throw std::runtime_error(tree.error().text());
  return std::move(tree.value());
}

TEST(SaveOps, AFolderInPlaceOfASaveIsAnErrorNotACrash) {
  test::TempDir dir;
  fs::create_directories(dir / "NR0000.sl2");
  const OwnedTree tree = open_tree(dir.path());
  EXPECT_FALSE(save_ops::sha256(tree, "NR0000.sl2"));
  EXPECT_TRUE(save_ops::copy_file(tree, "NR0000.sl2", tree, "copy"));
}

TEST(SaveOps, ASaveAnotherProgramHoldsIsNamedAsInUse) {
  test::TempDir dir;
  const fs::path save = dir / "NR0000.sl2";
  std::ofstream(save) << "the game's save";
  // The game keeps a lock on its save while it runs; Windows then refuses other readers.
  const OwnedTree tree = open_tree(dir.path());
  platform::FileLock game;
  FileError error;
  ASSERT_EQ(game.try_lock(tree, "NR0000.sl2", error), platform::FileLock::Outcome::Locked) << error;
  auto hashed = save_ops::sha256(tree, "NR0000.sl2");
  if (hashed) GTEST_SKIP() << "this system's file locks do not keep readers out";
  EXPECT_NE(hashed.error().find("another process"), std::string::npos) << hashed.error();
  auto copied = save_ops::copy_file(tree, "NR0000.sl2", tree, "copy");
  ASSERT_TRUE(copied);
  EXPECT_NE(copied->find("another process"), std::string::npos) << *copied;
}

TEST(SaveOps, WindowsInUseCodesHaveTheirOwnTexts) {
  if (!test::windows_build()) GTEST_SKIP() << "Windows error codes";
  // The system's own text for each code (Windows and Wine word them differently), never
  // the C library's nearest errno text such as "Input/output error".
  for (int code : {5, 32, 33}) {
    const std::string text = platform::os_error_text(std::error_code(code, std::system_category()));
    EXPECT_NE(text.find("(os error " + std::to_string(code) + ")"), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string(" (os error 32)").size()) << text;
    EXPECT_EQ(text.find("Input/output"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orv
