// Writing the program's own files: created new, never through a link left under a fixed
// name, retried while another program holds them, errors in the system's own words.
#include "platform/file_write.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "install/relocate_fixture.h"
#include "platform/fs_ops.h"

namespace orv::platform {
namespace {

using test::read_bytes;
using test::write_bytes;

// A symbolic or a hard link to a file of the player's, planted under a fixed name.
bool plant(bool hard, const fs::path& target, const fs::path& link) {
  std::error_code ec;
  if (hard) fs::create_hard_link(target, link, ec);
  else fs::create_symlink(target, link, ec);
  return !ec;
}

TEST(FileWrite, AFixedNameIsNeverWrittenThroughALinkLeftThere) {
  for (bool hard : {false, true}) {
    test::TempDir dir;
    const fs::path canary = dir / "canary.txt";
    write_bytes(canary, "the player's");
    const fs::path target = dir / "state.json";
    fs::path tmp = target;
    tmp += ".tmp";
    if (!plant(hard, canary, tmp)) GTEST_SKIP() << "no links here";
    EXPECT_FALSE(write_file_atomic(target, "ours")) << hard;
    EXPECT_EQ(read_bytes(canary), "the player's") << hard;
    EXPECT_EQ(read_bytes(target), "ours") << hard;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp))) << hard;

    // A file created new under a name held by a link to a file that is not there yet
    // creates nothing where the link points.
    const fs::path probe = dir / "probe";
    if (!hard && plant(false, dir / "elsewhere", probe)) {
      EXPECT_FALSE(create_file_new(probe, {}));
      EXPECT_FALSE(fs::exists(dir / "elsewhere"));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(probe)));
    }
    if (hard && plant(true, canary, probe)) {
      EXPECT_FALSE(create_file_new(probe, "x"));
      EXPECT_EQ(read_bytes(canary), "the player's");
      EXPECT_EQ(fs::hard_link_count(canary), 1u);
    }
  }
}

// A file written a piece at a time is created new as well: a link or a leftover under its
// name is taken away as a name, the file a link leads to is never written, and a folder
// under the name stays and is the error.
TEST(NewFile, NothingUnderItsNameIsWrittenThrough) {
  test::TempDir dir;
  const fs::path canary = dir / "canary.txt";
  write_bytes(canary, "the player's");
  const fs::path download = dir / "orvandel.exe.new";
  auto write_pieces = [&](const fs::path& path) {
    Result<NewFile, std::error_code> file = NewFile::create(path);
    if (!file) return file.error();
    for (const char* piece : {"new ", "launcher"})
      if (std::error_code ec = file->write(piece, std::strlen(piece))) return ec;
    return file->close();
  };
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard);
    if (!plant(hard, canary, download)) continue;
    EXPECT_FALSE(write_pieces(download));
    EXPECT_EQ(read_bytes(canary), "the player's");
    EXPECT_EQ(read_bytes(download), "new launcher");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(download)));
    EXPECT_EQ(fs::hard_link_count(canary), 1u);
    fs::remove(download);
  }
  write_bytes(download, "a leftover, longer than the new file");
  EXPECT_FALSE(write_pieces(download));
  EXPECT_EQ(read_bytes(download), "new launcher");

  const fs::path folder = dir / "held";
  fs::create_directories(folder / "inside");
  std::error_code ec = write_pieces(folder);
  EXPECT_TRUE(ec);
  EXPECT_FALSE(os_error_text(ec).empty());
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

TEST(FileWrite, ErrorsAreTheSystemsOwnWords) {
  test::TempDir dir;
  const fs::path target = dir / "settings.toml";
  fs::path tmp = target;
  tmp += ".tmp";
  fs::create_directories(tmp / "inside");  // a folder where the temporary file goes
  MaybeFileError e = write_file_atomic(target, "x");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->path, tmp) << e->text();
  EXPECT_EQ(e->text(), path_text(tmp) + ": " + e->reason);
  const std::string& words = e->reason;
  EXPECT_EQ(words.find("could not open"), std::string::npos) << e->text();
  EXPECT_EQ(words.find("Input/output"), std::string::npos) << e->text();
  if (test::windows_build()) EXPECT_NE(words.find("(os error "), std::string::npos) << e->text();
  else EXPECT_EQ(words, std::error_code(EISDIR, std::system_category()).message());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_directory(tmp / "inside"));
}

TEST(FileWrite, AFullDiskIsNamedAsSuch) {
  test::TempDir dir;
  test::MountedTmpfs small(dir / "small", "size=64k");
  if (!small) GTEST_SKIP() << small.why();
  MaybeFileError e = write_file_atomic(small.dir() / "state.json", std::string(256 * 1024, 'x'));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text(), path_text(small.dir() / "state.json.tmp") + ": " +
                           std::error_code(ENOSPC, std::system_category()).message());
  EXPECT_TRUE(fs::is_empty(small.dir()));
}

// Another program holds the file being replaced for a moment (an antivirus scanning it):
// the rename is tried again after 0.25 s, 0.5 s, 1 s and 1.5 s.
TEST(FileWrite, AReplacementAnotherProgramHoldsIsTriedAgain) {
  test::TempDir dir;
  const fs::path target = dir / "state.json";
  write_bytes(target, "old");
  test::Undeletable held(target);
  if (!held) GTEST_SKIP() << held.why();
  std::thread let_go([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    held.release();
  });
  const auto start = std::chrono::steady_clock::now();
  MaybeFileError e = write_file_atomic(target, "new");
  let_go.join();
  EXPECT_FALSE(e) << e->text();
  EXPECT_EQ(read_bytes(target), "new");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));

  // Held for good: five attempts over 3.25 s, then the system's words.
  test::Undeletable again(target);
  if (!again) GTEST_SKIP() << again.why();
  e = write_file_atomic(target, "newer");
  ASSERT_TRUE(e);
  EXPECT_EQ(read_bytes(target), "new");
  EXPECT_EQ(e->path, target) << e->text();
  EXPECT_EQ(test::sorted_names_in(dir.path()), (std::vector<std::string>{"state.json"}));
}

}  // namespace
}  // namespace orv::platform
