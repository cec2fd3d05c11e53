#include "game/profile.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "game/planted_link.h"
#include "support/save_writer.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

void write_text(const fs::path& p, const std::string& s) {
  test::write_bytes(p, std::vector<std::uint8_t>(s.begin(), s.end()));
}
std::string read_text(const fs::path& p) {
  auto b = test::read_bytes(p);
  return std::string(b.begin(), b.end());
}

TEST(Profile, ReadsTheSavefileKey) {
  test::TempDir dir;
  EXPECT_EQ(read_profile_savefile(dir / "missing.me3"), std::nullopt);
  write_text(dir / "a.me3", "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n[[packages]]\nid = \"x\"\n");
  EXPECT_EQ(read_profile_savefile(dir / "a.me3"), "NR0000.orv");
  write_text(dir / "b.me3", "savefile = 3\n");
  EXPECT_EQ(read_profile_savefile(dir / "b.me3"), std::nullopt);
  write_text(dir / "c.me3", "savefile = \"x\n");
  EXPECT_EQ(read_profile_savefile(dir / "c.me3"), std::nullopt);
  write_text(dir / "d.me3", "[x]\nsavefile = \"nested\"\n");
  EXPECT_EQ(read_profile_savefile(dir / "d.me3"), std::nullopt);
}

TEST(Profile, CustomSaveCopyKeepsEveryOtherLine) {
  test::TempDir dir;
  fs::path profile = dir / "orvandel.me3";
  EXPECT_EQ(custom_save_profile_path(profile), dir / "orvandel-custom-save.me3");
  const std::string text =
      "# the mod's profile\nprofileVersion = \"v1\"   # keep\nsavefile = \"NR0000_long_name.sav\"\n\n"
      "[[packages]]\nid = \"orvandel\"\npath = 'mod'\n";
  write_text(profile, text);
  auto out = write_profile_savefile(profile, "NR0000.orv");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, dir / "orvandel-custom-save.me3");
  std::string expected = text;
  expected.replace(expected.find("\"NR0000_long_name.sav\""), 22, "\"NR0000.orv\"");
  EXPECT_EQ(read_text(*out), expected);
  EXPECT_EQ(read_text(profile), text);

  // A profile without the key gets it at the top level.
  write_text(profile, "profileVersion = \"v1\"\n[[packages]]\nid = \"orvandel\"\n");
  ASSERT_TRUE(write_profile_savefile(profile, "NR0000.sl2"));
  EXPECT_EQ(read_profile_savefile(*out), "NR0000.sl2");

  auto missing = write_profile_savefile(dir / "none.me3", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind(path_text(dir / "none.me3") + ": ", 0), 0u);
  write_text(profile, "savefile = \"x\n");
  auto broken = write_profile_savefile(profile, "x");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().rfind(path_text(profile) + ": ", 0), 0u);
}

// A link planted at the custom-save profile or its temporary name is replaced as a name.
TEST(Profile, APlantedLinkReachesNothingOutside) {
  struct Case {
    const char* name;
    const char* at;
    test::LinkTo to;
  };
  const Case cases[] = {
      {"the custom-save profile", CUSTOM_SAVE_PROFILE, test::LinkTo::File},
      {"the custom-save profile, to a file not there yet", CUSTOM_SAVE_PROFILE, test::LinkTo::Nothing},
      {"its temporary name", "orvandel-custom-save.me3.tmp", test::LinkTo::File},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::OutsideFolder outside(dir / "outside");
    const fs::path profile = dir / "install" / "orvandel.me3";
    write_text(profile, "savefile = \"x\"\n");
    if (!outside.plant(dir / "install" / c.at, c.to)) GTEST_SKIP() << "no links here";
    auto out = write_profile_savefile(profile, "NR0000.orv");
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    if (!out) {
      ADD_FAILURE() << out.error();
      continue;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*out)));
    EXPECT_EQ(read_profile_savefile(*out), "NR0000.orv");
  }
}

}  // namespace
}  // namespace orv
