#include "game/profile.h"

#include <chrono>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "game/planted_link.h"
#include "support/build_paths.h"
#include "support/planted_link.h"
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
  EXPECT_EQ(read_profile_savefile(dir.path(), dir / "missing.me3"), std::nullopt);
  write_text(dir / "a.me3", "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n[[packages]]\nid = \"x\"\n");
  EXPECT_EQ(read_profile_savefile(dir.path(), dir / "a.me3"), "NR0000.orv");
  write_text(dir / "b.me3", "savefile = 3\n");
  EXPECT_EQ(read_profile_savefile(dir.path(), dir / "b.me3"), std::nullopt);
  write_text(dir / "c.me3", "savefile = \"x\n");
  EXPECT_EQ(read_profile_savefile(dir.path(), dir / "c.me3"), std::nullopt);
  write_text(dir / "d.me3", "[x]\nsavefile = \"nested\"\n");
  EXPECT_EQ(read_profile_savefile(dir.path(), dir / "d.me3"), std::nullopt);
}

TEST(Profile, CustomSaveCopyKeepsEveryOtherLine) {
  test::TempDir dir;
  fs::path profile = dir / "orvandel.me3";
  EXPECT_EQ(custom_save_profile_path(profile), dir / "orvandel-custom-save.me3");
  const std::string text =
      "# the mod's profile\nprofileVersion = \"v1\"   # keep\nsavefile = \"NR0000_long_name.sav\"\n\n"
      "[[packages]]\nid = \"orvandel\"\npath = 'mod'\n";
  write_text(profile, text);
  auto out = write_profile_savefile(dir.path(), profile, "NR0000.orv");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, dir / "orvandel-custom-save.me3");
  std::string expected = text;
  expected.replace(expected.find("\"NR0000_long_name.sav\""), 22, "\"NR0000.orv\"");
  EXPECT_EQ(read_text(*out), expected);
  EXPECT_EQ(read_text(profile), text);

  // A profile without the key gets it at the top level.
  write_text(profile, "profileVersion = \"v1\"\n[[packages]]\nid = \"orvandel\"\n");
  ASSERT_TRUE(write_profile_savefile(dir.path(), profile, "NR0000.sl2"));
  EXPECT_EQ(read_profile_savefile(dir.path(), *out), "NR0000.sl2");

  auto missing = write_profile_savefile(dir.path(), dir / "none.me3", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind(path_text(dir / "none.me3") + ": ", 0), 0u);
  write_text(profile, "savefile = \"x\n");
  auto broken = write_profile_savefile(dir.path(), profile, "x");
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
    auto out = write_profile_savefile(dir / "install", profile, "NR0000.orv");
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    if (!out) {
      ADD_FAILURE() << out.error();
      continue;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*out)));
    EXPECT_EQ(read_profile_savefile(dir / "install", *out), "NR0000.orv");
  }
}

// The release names the profile, and so the folder it lies in: a link planted at that folder,
// or at the profile itself, is refused as the profile is read, its custom copy written beside
// it and an earlier copy removed; nothing outside the install is read, written or removed.
TEST(Profile, ALinkOnTheProfilesWayIsNeverFollowed) {
  struct Case {
    const char* name;
    const char* profile;  // below the install
    const char* link;     // where the link is planted, below the install
    test::LinkTo to;
  };
  const Case cases[] = {
      {"the profile's folder", "sub/orvandel.me3", "sub", test::LinkTo::Folder},
      {"the profile itself", "orvandel.me3", "orvandel.me3", test::LinkTo::File},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::OutsideFolder outside(dir / "outside");
    // What the profile would find outside: a profile, and an old custom copy to remove.
    write_text(outside.folder() / "orvandel.me3", "savefile = \"NR0000_long_name.sav\"\n");
    write_text(outside.folder() / CUSTOM_SAVE_PROFILE, "savefile = \"x\"\n");
    const std::vector<std::string> before = outside.contents();
    fs::create_directories(dir / "install");
    if (!outside.plant(dir / "install" / u8path(c.link), c.to)) GTEST_SKIP() << "no links here";
    const fs::path profile = dir / "install" / u8path(c.profile);
    EXPECT_EQ(read_profile_savefile(dir / "install", profile), std::nullopt);
    auto written = write_profile_savefile(dir / "install", profile, "NR0000.orv");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().rfind(path_text(dir / "install" / u8path(c.link)) + ": ", 0), 0u) << written.error();
    remove_custom_save_profile(dir / "install", profile);
    EXPECT_EQ(outside.contents(), before);
  }
}

// A profile that is a named pipe or a link to a device is refused at once.
TEST(Profile, AProfileThatIsNoFileIsRefusedAtOnce) {
  if (test::windows_build()) GTEST_SKIP() << "no named pipes or links under Wine";
  test::TempDir dir;
  fs::create_directories(dir / "install");
  ASSERT_TRUE(test::plant_fifo(dir / "install" / "pipe.me3"));
  fs::create_symlink("/dev/zero", dir / "install" / "zero.me3");
  for (const char* name : {"pipe.me3", "zero.me3"}) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_profile_savefile(dir / "install", dir / "install" / name), std::nullopt);
    auto written = write_profile_savefile(dir / "install", dir / "install" / name, "NR0000.orv");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().rfind(path_text(dir / "install" / name) + ": ", 0), 0u) << written.error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace orv
