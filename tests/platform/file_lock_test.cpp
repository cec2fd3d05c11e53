// Locks on a file named in a tree: taken on a file of their own under the name, walked from the
// tree's folder, and the file removed by its name in the folder that walk reached.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "install/install_helpers.h"
#include "platform/owned_tree.h"
#include "support/build_paths.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using itest::write_bytes;
using platform::FileLock;
using platform::OwnedTree;

OwnedTree open_tree(const fs::path& root) {
  Result<OwnedTree, FileError> tree = OwnedTree::open(root);
  if (!tree) throw std::runtime_error(tree.error().text());
  return std::move(tree.value());
}

TEST(FileLockInTree, OneHolderAtATimeAndTheFileGoesWithIt) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root" / "state");
  OwnedTree tree = open_tree(tmp / "root");
  FileLock first, second;
  FileError error;
  ASSERT_EQ(first.try_lock(tree, "state/lock", error), FileLock::Outcome::Locked) << error;
  EXPECT_TRUE(fs::is_regular_file(tmp / "root" / "state" / "lock"));
  EXPECT_EQ(second.try_lock(tree, "state/lock", error), FileLock::Outcome::HeldElsewhere);
  // Taken through a tree on its own folder too, it is the same lock.
  const OwnedTree state = open_tree(tmp / "root" / "state");
  EXPECT_EQ(second.try_lock(state, "lock", error), FileLock::Outcome::HeldElsewhere);
  FileLock moved = std::move(first);
  EXPECT_TRUE(moved.held());
  moved.release_and_remove();
  EXPECT_FALSE(fs::exists(tmp / "root" / "state" / "lock"));
  EXPECT_EQ(second.try_lock(tree, "state/lock", error), FileLock::Outcome::Locked) << error;
}

// A link under the lock file's name is replaced by a file of the lock's own; a link on the way
// is refused, naming the path. Nothing either leads to is locked, written or removed.
TEST(FileLockInTree, ALinkIsNeverLockedThrough) {
  struct Case {
    const char* name;
    fs::path at;  // where the link is planted, below the tree
    bool to_folder;
    fs::path lock;  // the lock's path in the tree
    bool locked;
  };
  const Case cases[] = {
      {"the lock file, to a file", "lock", false, "lock", true},
      {"the lock file, to a folder", "lock", true, "lock", true},
      {"a folder on the way, to a folder", "state", true, "state/inside.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    const test::Outside outside(tmp / "elsewhere");
    fs::create_directories(tmp / "root");
    std::error_code ec;
    if ((ec = outside.plant(tmp / "root" / c.at, c.to_folder))) GTEST_SKIP() << "no links here: " << ec.message();
    OwnedTree tree = open_tree(tmp / "root");
    FileLock lock;
    FileError error;
    EXPECT_EQ(lock.try_lock(tree, c.lock, error) == FileLock::Outcome::Locked, c.locked) << error;
    if (!c.locked) {
      EXPECT_EQ(error.path, tmp / "root" / c.at);
    }
    // What the link led to stays free to lock.
    FileLock outside_lock;
    const OwnedTree outside_tree = open_tree(outside.folder());
    FileError outside_error;
    EXPECT_EQ(outside_lock.try_lock(outside_tree, "inside.txt", outside_error), FileLock::Outcome::Locked)
        << outside_error;
    outside_lock.release();
    lock.release_and_remove();
    EXPECT_TRUE(outside.untouched());
  }
}

// The lock file goes by its name in the folder it was taken in, even when that folder has been
// renamed since and another folder of the old name holds a file of that name.
TEST(FileLockInTree, TheFileGoesFromTheFolderItWasTakenIn) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root" / "state");
  OwnedTree tree = open_tree(tmp / "root");
  FileLock lock;
  FileError error;
  ASSERT_EQ(lock.try_lock(tree, "state/lock", error), FileLock::Outcome::Locked) << error;
  fs::rename(tmp / "root" / "state", tmp / "root" / "moved");
  write_bytes(tmp / "root" / "state" / "lock", "another's");
  lock.release_and_remove();
  // Windows marks the file for deletion through the lock's own handle, which needs no folder;
  // Wine, under which the Windows build's tests run, drops that mark once the folder is renamed.
  if (!test::windows_build()) {
    EXPECT_FALSE(fs::exists(tmp / "root" / "moved" / "lock"));
  }
  EXPECT_TRUE(fs::exists(tmp / "root" / "state" / "lock"));
}

// What Windows reports for the entry under the lock file's name: only a file with one name is
// locked as it is. A link or a second name would lead the lock to another file; a cloud
// placeholder (OneDrive's, a reparse point that is no name surrogate) is the file itself, and
// replacing it on every attempt would let two launchers each lock a file of their own.
TEST(FileLockInTree, OnWindowsOnlyAFileWithOneNameIsLockedAsItIs) {
  constexpr std::uint32_t READONLY = 0x1, DIRECTORY = 0x10, ARCHIVE = 0x20, REPARSE = 0x400, OFFLINE = 0x1000,
                          RECALL_ON_DATA_ACCESS = 0x400000, PINNED = 0x80000;
  struct Case {
    const char* name;
    std::uint32_t attributes;
    std::uint32_t tag;
    std::uint32_t links;
    bool own;
  };
  const Case cases[] = {
      {"a file", ARCHIVE, 0, 1, true},
      {"a read-only file", READONLY | ARCHIVE, 0, 1, true},
      {"a cloud placeholder", ARCHIVE | REPARSE | OFFLINE | RECALL_ON_DATA_ACCESS, 0x9000001A, 1, true},
      {"a pinned cloud file", ARCHIVE | REPARSE | PINNED, 0x9000601A, 1, true},
      {"a symbolic link", ARCHIVE | REPARSE, 0xA000000C, 1, false},
      {"a junction", DIRECTORY | REPARSE, 0xA0000003, 1, false},
      {"a folder", DIRECTORY, 0, 1, false},
      {"a file with a second name", ARCHIVE, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::windows_lock_file_is_own(c.attributes, c.tag, c.links), c.own);
  }
}

#ifdef _WIN32
// A read-only mark on the lock file (Explorer's "apply to subfolders and files", attrib +r /s,
// a restored copy) neither stops the lock nor keeps the file once the lock is let go.
TEST(FileLockInTree, AReadOnlyLockFileIsLockedAndRemoved) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "state" / "lock", "");
  fs::permissions(tmp / "root" / "state" / "lock", fs::perms::owner_write, fs::perm_options::remove);
  OwnedTree tree = open_tree(tmp / "root");
  FileLock lock;
  FileError error;
  ASSERT_EQ(lock.try_lock(tree, "state/lock", error), FileLock::Outcome::Locked) << error;
  FileLock second;
  EXPECT_EQ(second.try_lock(tree, "state/lock", error), FileLock::Outcome::HeldElsewhere);
  lock.release_and_remove();
  EXPECT_FALSE(fs::exists(tmp / "root" / "state" / "lock"));
}
#endif

}  // namespace
}  // namespace orv
