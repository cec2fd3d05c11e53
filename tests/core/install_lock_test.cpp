#include "core/install_lock.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

TEST(InstallLock, OneHolderAtATimeAndFreeAgainAfterRelease) {
  test::TempDir dir;
  const fs::path install = dir / "fresh install";  // .orvandel does not exist yet
  Result<InstallLock> first = lock_install(install);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->held());
  EXPECT_TRUE(fs::is_regular_file(install_lock_path(install)));

  Result<InstallLock> second = lock_install(install);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            "Another Orvandel launcher is changing this install. Wait for it to finish, then try again.");

  first->release();
  EXPECT_FALSE(first->held());
  Result<InstallLock> third = lock_install(install);
  ASSERT_TRUE(third) << third.error();
  {
    InstallLock moved = std::move(third.value());
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(lock_install(install));
  }  // dropped with the object
  EXPECT_TRUE(lock_install(install));
}

TEST(InstallLock, AnInstallThatCannotHoldTheLockFileSaysWhy) {
  test::TempDir dir;
  std::ofstream(dir / "file") << "x";
  Result<InstallLock> lock = lock_install(dir / "file");  // .orvandel cannot be made under a file
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error(), INSTALL_BUSY_TEXT);
  EXPECT_NE(lock.error().find(".orvandel"), std::string::npos) << lock.error();
}

// A link left under the lock file's name (or as the state folder itself) is never locked
// through: nothing is created or changed where it points.
TEST(InstallLock, ALinkLeftUnderAFixedNameIsNeverFollowed) {
  test::TempDir dir;
  const fs::path install = dir / "install";
  fs::create_directories(install / ".orvandel");
  std::error_code ec;
  fs::create_symlink(dir / "outside" / "created", install_lock_path(install), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  fs::create_directories(dir / "outside");
  {
    Result<InstallLock> lock = lock_install(install);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_FALSE(fs::exists(dir / "outside" / "created"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(install_lock_path(install))));
  }
  fs::remove(install_lock_path(install));
  std::ofstream(dir / "outside" / "canary") << "the player's";
  fs::create_hard_link(dir / "outside" / "canary", install_lock_path(install), ec);
  if (!ec) {
    Result<InstallLock> lock = lock_install(install);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ(fs::hard_link_count(dir / "outside" / "canary"), 1u);  // the lock file is a file of its own now
    EXPECT_FALSE(lock_install(install));
  }
  // The state folder itself a link to a folder elsewhere: refused, nothing made there.
  const fs::path other = dir / "other";
  fs::create_directories(other / "target");
  fs::create_directory_symlink(other / "target", other / ".orvandel");
  Result<InstallLock> through = lock_install(other);
  ASSERT_FALSE(through);
  EXPECT_EQ(through.error().rfind(path_text(other / ".orvandel") + ": ", 0), 0u) << through.error();
  EXPECT_TRUE(fs::is_empty(other / "target"));
}

// A move or an uninstall that ends between a writer's reading of the settings and its lock
// leaves the lock of the folder it left free: the settings are read again once the lock is
// held. A writer of the install is refused then, and a writer of the saves works where they
// name now; neither leaves anything in the folder it read first.
TEST(InstallLock, TheSettingsAreReadAgainOnceTheLockIsHeld) {
  test::TempDir dir;
  const fs::path launcher = dir / "launcher", old_dir = dir / "old", new_dir = dir / "new";
  fs::create_directories(launcher);
  fs::create_directories(old_dir);
  auto name = [&](const fs::path& install) { ASSERT_FALSE(save_install_location(launcher, install)); };
  name(old_dir);
  const LauncherConfig config{old_dir, launcher, "", "", true};

  Result<InstallLock> install_writer = lock_configured_install(config, [&] { name(new_dir); });
  ASSERT_FALSE(install_writer);
  EXPECT_EQ(install_writer.error(), install_moved_text(new_dir));
  EXPECT_TRUE(fs::is_empty(old_dir));

  name(old_dir);
  int readings = 0;
  {
    Result<SavesLock> saves_writer = lock_named_install(config, [&] {
      if (++readings == 1) name(new_dir);
    });
    ASSERT_TRUE(saves_writer) << saves_writer.error();
    EXPECT_EQ(saves_writer->install_dir(), new_dir);
    EXPECT_EQ(readings, 2);
    EXPECT_TRUE(fs::is_empty(old_dir));
    Result<InstallLock> other = lock_install(new_dir);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), INSTALL_BUSY_TEXT);
    Result<SavesLock> second = lock_named_install(config);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), INSTALL_BUSY_TEXT);
    // A writer of the install as the window has it is refused where the settings name another.
    Result<SavesLock> same = lock_same_install(config);
    ASSERT_FALSE(same);
    EXPECT_EQ(same.error(), INSTALL_BUSY_TEXT);
  }
  // What was made only to hold the lock went with it; a folder that was there stays as it was.
  EXPECT_FALSE(fs::exists(new_dir));
  Result<SavesLock> same = lock_same_install(config);
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error(), install_moved_text(new_dir));
  EXPECT_FALSE(fs::exists(new_dir));
  fs::create_directories(new_dir / ".orvandel");
  {
    Result<SavesLock> held = lock_named_install(config);
    ASSERT_TRUE(held) << held.error();
  }
  EXPECT_EQ(test::sorted_names_in(new_dir / ".orvandel"), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_directory(new_dir / ".orvandel"));
}

// The launcher folder's lock: one holder at a time, and no file left once it is let go.
TEST(InstallLock, TheLauncherFolderLockLeavesNoFile) {
  test::TempDir dir;
  {
    Result<InstallLock> first = lock_launcher_folder(dir.path());
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(fs::exists(launcher_lock_path(dir.path())));
    Result<InstallLock> second = lock_launcher_folder(dir.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), INSTALL_BUSY_TEXT);
  }
  EXPECT_FALSE(fs::exists(launcher_lock_path(dir.path())));
  EXPECT_TRUE(lock_launcher_folder(dir.path()));
}

// The state folder goes with its lock held until the lock file is all that is left.
TEST(InstallLock, TheStateFolderGoesWithItsLockHeldToTheEnd) {
  test::TempDir dir;
  const fs::path install = dir / "install";
  Result<InstallLock> lock = lock_install(install);
  ASSERT_TRUE(lock) << lock.error();
  std::ofstream(install / ".orvandel" / "state.json") << "{}";
  fs::create_directories(install / ".orvandel" / "staging" / "core");
  EXPECT_FALSE(remove_state_folder(install, *lock, "state.json"));
  EXPECT_FALSE(lock->held());
  EXPECT_EQ(test::sorted_names_in(install / ".orvandel"), (std::vector<std::string>{"state.json"}));
  lock = lock_install(install);
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_FALSE(remove_state_folder(install, *lock));
  EXPECT_FALSE(fs::exists(install / ".orvandel"));
}

// A link planted under each fixed name the locks and the state folder's removal make or remove,
// to a file or a folder elsewhere, before the call or (for the state folder) while its lock is
// held: nothing it leads to is written, locked or emptied.
TEST(InstallLock, ALinkUnderAFixedNameReachesNothingOutside) {
  enum Run { LOCK_INSTALL, LOCK_LAUNCHER_FOLDER, REMOVE_STATE_FOLDER, REMOVE_STATE_FOLDER_KEEPING_STATE };
  struct Case {
    const char* name;
    fs::path at;  // below the install (the launcher folder for its lock)
    bool to_folder;
    Run run;
    bool refused;  // the call fails rather than replacing the link
  };
  const Case cases[] = {
      {"the install's lock file, to a file", ".orvandel/lock", false, LOCK_INSTALL, false},
      {"the install's lock file, to a folder", ".orvandel/lock", true, LOCK_INSTALL, false},
      {"the state folder, to a folder", ".orvandel", true, LOCK_INSTALL, true},
      {"the launcher folder's lock file, to a file", "orvandel-launcher.lock", false, LOCK_LAUNCHER_FOLDER, false},
      {"the launcher folder's lock file, to a folder", "orvandel-launcher.lock", true, LOCK_LAUNCHER_FOLDER, false},
      {"an entry of the state folder, to a folder", ".orvandel/staging", true, REMOVE_STATE_FOLDER, false},
      {"the state folder swapped while its lock is held", ".orvandel", true, REMOVE_STATE_FOLDER, false},
      {"the state folder swapped while its lock is held, keeping the state", ".orvandel", true,
       REMOVE_STATE_FOLDER_KEEPING_STATE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const test::Outside outside(dir / "elsewhere");
    const fs::path install = dir / "install";
    fs::create_directories(install / ".orvandel");
    const fs::path at = install / c.at;
    if (c.run == LOCK_INSTALL || c.run == LOCK_LAUNCHER_FOLDER) {
      if (c.at == ".orvandel") fs::remove(at);
      if (std::error_code ec = outside.plant(at, c.to_folder)) GTEST_SKIP() << "no links here: " << ec.message();
      Result<InstallLock> lock = c.run == LOCK_INSTALL ? lock_install(install) : lock_launcher_folder(install);
      EXPECT_EQ(!lock, c.refused) << (lock ? "" : lock.error());
      if (lock) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
        EXPECT_TRUE(outside.untouched());
        // Held on the file of its own: the next one is refused.
        EXPECT_FALSE(c.run == LOCK_INSTALL ? lock_install(install) : lock_launcher_folder(install));
      }
    } else {
      Result<InstallLock> lock = lock_install(install);
      ASSERT_TRUE(lock) << lock.error();
      std::ofstream(install / ".orvandel" / "state.json") << "{}";
      if (c.at == ".orvandel") {
        // Another program puts a link where the state folder was, whose lock this run holds.
        fs::rename(at, install / "moved-away");
      }
      if (std::error_code ec = outside.plant(at, c.to_folder)) GTEST_SKIP() << "no links here: " << ec.message();
      const std::optional<std::string> keep =
          c.run == REMOVE_STATE_FOLDER_KEEPING_STATE ? std::optional<std::string>("state.json") : std::nullopt;
      (void)remove_state_folder(install, *lock, keep);
      EXPECT_FALSE(lock->held());
    }
    EXPECT_TRUE(outside.untouched());
  }
}

}  // namespace
}  // namespace orv
