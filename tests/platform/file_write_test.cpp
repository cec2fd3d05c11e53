// A file written a piece at a time by its path: created new, never through a link left under
// its name, errors in the system's own words.
#include "platform/file_write.h"

#include <cstring>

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

}  // namespace
}  // namespace orv::platform
