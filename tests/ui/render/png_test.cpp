#include "ui/render/png.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf8.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace orv::ui {
namespace {

RgbaImage small_picture() { return RgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)}; }

TEST(Png, WrittenPictureDecodesAgain) {
  test::TempDir dir;
  const fs::path out = dir.path() / "shot.png";
  { std::ofstream(out) << std::string(100000, 'x'); }  // an older, longer file is replaced
  ASSERT_EQ(write_png(out, small_picture()), std::nullopt);
  auto bytes = read_file(out);
  ASSERT_TRUE(bytes) << bytes.error();
  auto back =
      decode_png(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->pixels, small_picture().pixels);
  EXPECT_EQ(write_png(out, RgbaImage{}), MaybeError("the picture has no pixels"));
}

// A screenshot goes where the player points, never through a link: one left at its name is
// replaced as a name. A folder that is missing is told in the system's words.
TEST(Png, ALinkAtTheTargetIsReplacedAndErrorsAreTheSystems) {
  test::TempDir dir;
  const fs::path outside = dir.path() / "outside", out = dir.path() / "shot.png";
  { std::ofstream(outside) << "the player's own file"; }
  std::error_code ec;
  fs::create_symlink(outside, out, ec);
  if (ec) GTEST_SKIP() << "no links here";
  ASSERT_EQ(write_png(out, small_picture()), std::nullopt);
  EXPECT_TRUE(read_file(outside).value() == "the player's own file") << "the link was written through";
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out)));
  EXPECT_EQ(read_file(out).value().substr(1, 3), "PNG");

  const fs::path missing = dir.path() / "no" / "shot.png";
  MaybeError e = write_png(missing, small_picture());
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with(path_text(missing) + ": ")) << *e;
  EXPECT_EQ(e->find("could not be written"), std::string::npos) << *e;
  EXPECT_GT(e->size(), path_text(missing).size() + 2) << *e;
}

}  // namespace
}  // namespace orv::ui
