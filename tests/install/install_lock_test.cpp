#include "install/install_lock.h"

#include <gtest/gtest.h>

#include <fstream>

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
  EXPECT_EQ(second.error(), "another Orvandel launcher is updating this install");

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

}  // namespace
}  // namespace orv
