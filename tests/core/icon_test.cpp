#include "core/icon.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "core/embedded.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace orv {

namespace {

std::uint32_t be32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

TEST(Icon, WritesThe256PixelPictureByteForByte) {
  test::TempDir dir;
  const fs::path out = dir.path() / "icon.png";
  { std::ofstream(out) << std::string(200000, 'x'); }  // an older, longer file is truncated
  ASSERT_EQ(write_icon(out), std::nullopt);
  auto bytes = read_file(out);
  ASSERT_TRUE(bytes.ok());
  const auto want = embedded::asset("icon-256");
  EXPECT_EQ(*bytes, std::string(reinterpret_cast<const char*>(want.data()), want.size()));
  ASSERT_GT(bytes->size(), 26u);
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  EXPECT_EQ(be32(*bytes, 16), 256u);  // width
  EXPECT_EQ(be32(*bytes, 20), 256u);  // height
  EXPECT_EQ((*bytes)[24], 8);         // bits per channel
  EXPECT_EQ((*bytes)[25], 6);         // RGBA

  const auto win = window_icon_png();
  ASSERT_GT(win.size(), 24u);
  EXPECT_EQ(be32(std::string(win.begin(), win.begin() + 24), 16), 64u);
  EXPECT_EQ(be32(std::string(win.begin(), win.begin() + 24), 20), 64u);

  MaybeError e = write_icon(dir.path() / "no-such-folder" / "icon.png");
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find("icon.png: "), std::string::npos) << *e;
}

// The picture goes where the player points, never through a link: one left at its name is
// replaced as a name and the file it leads to keeps its bytes.
TEST(Icon, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  test::TempDir dir;
  const fs::path outside = dir.path() / "outside.png", out = dir.path() / "icon.png";
  { std::ofstream(outside) << "the player's own file"; }
  std::error_code ec;
  fs::create_symlink(outside, out, ec);
  if (ec) GTEST_SKIP() << "no links here";
  ASSERT_EQ(write_icon(out), std::nullopt);
  EXPECT_TRUE(read_file(outside).value() == "the player's own file") << "the link was written through";
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out)));
  EXPECT_EQ(read_file(out).value().size(), embedded::asset("icon-256").size());
}

}  // namespace orv
