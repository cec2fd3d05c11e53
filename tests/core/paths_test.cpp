#include "core/paths.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "platform/fs_ops.h"
#include "support/temp_dir.h"

namespace orv {

TEST(JoinInside, RefusesEverythingThatLeavesTheFolder) {
  const fs::path base = u8path("base");
  for (const char* rel : {"..\\a", "a/../../b", "C:\\a", "C:a", "c:", "\\a", "/a", "//server/share/x",
                          "\\\\?\\C:\\x", "", ".", "./.", ".orvandel\\state.json", ".ORVANDEL/x",
                          "./.orvandel/x", ".orvandel./state.json", ".. /x", "mod/a.dll:stream", "..."}) {
    EXPECT_FALSE(join_inside(base, rel).has_value()) << rel;
  }
}

TEST(JoinInside, JoinsComponentByComponent) {
  const fs::path base = u8path("base");
  const fs::path want = base / "mod" / "a.dll";
  EXPECT_EQ(join_inside(base, "./mod/a.dll"), want);
  EXPECT_EQ(join_inside(base, "mod\\.\\a.dll"), want);
  EXPECT_EQ(join_inside(base, "mod//a.dll/"), want);
  // Only the first component names the state folder.
  EXPECT_EQ(join_inside(base, "mod\\.orvandel\\x"), base / "mod" / ".orvandel" / "x");
  EXPECT_EQ(join_inside(base, "natives/caf\xc3\xa9.toml"), base / "natives" / u8path("caf\xc3\xa9.toml"));
  // The very text of one append per component, the system's separator between them.
  EXPECT_EQ(join_inside(base, "./mod\\sub//a.dll")->native(), (base / "mod" / "sub" / "a.dll").native());
  EXPECT_EQ(join_inside(u8path("base/"), "a")->native(), (u8path("base/") / "a").native());
}

TEST(JoinInside, TheStateFolderIsRefusedUnderItsShortNameToo) {
  test::TempDir dir;
  fs::create_directories(dir / ".orvandel" / "downloads");
  fs::create_directories(dir / "MODFIL~1");  // a real folder whose own name holds a '~'
  EXPECT_EQ(join_inside(dir.path(), "MODFIL~1/a.dll"), dir.path() / "MODFIL~1" / "a.dll");
  EXPECT_EQ(join_inside(dir.path(), "new~1/a.dll"), dir.path() / "new~1" / "a.dll");
  // Windows' generated short names of ".orvandel": on NTFS, and under Wine.
  bool short_names = false;
  for (const char* alias : {"ORVAND~1", "_ORV~S3M"}) {
    std::error_code ec;
    if (!fs::exists(dir / alias, ec)) continue;
    short_names = true;
    EXPECT_FALSE(join_inside(dir.path(), std::string(alias) + "/downloads/planted.zip")) << alias;
    EXPECT_FALSE(join_inside(dir.path(), std::string(alias) + "\\state.json")) << alias;
  }
  if (!short_names && platform::long_path_of(dir.path())) GTEST_SKIP() << "this volume makes no short names";
  EXPECT_EQ(short_names, platform::long_path_of(dir.path()).has_value());
}

TEST(InstallPathKey, OneFileOneKey) {
  EXPECT_EQ(install_path_key("mod/./sub//a.bin"), install_path_key("mod\\sub\\a.bin"));
  EXPECT_NE(install_path_key("mod/a.bin"), install_path_key("mod/b.bin"));
  EXPECT_EQ(install_path_key("mod/Data.bin") == install_path_key("MOD/data.bin"), platform::file_names_ignore_case());
}

TEST(PathKey, ComparisonForm) {
  EXPECT_EQ(path_key(u8path("C:/Games/Orvandel/")), "c:\\games\\orvandel");
  EXPECT_EQ(path_key(u8path("\\\\?\\c:\\games\\orvandel")), "c:\\games\\orvandel");
  EXPECT_EQ(path_key(u8path("D:\\Spiele\\\xc3\x9c" "BER\\\\")), "d:\\spiele\\\xc3\xbc" "ber");
  EXPECT_EQ(path_key(u8path("\xce\xa3\xce\x91")), "\xcf\x83\xce\xb1");  // Greek capitals
  EXPECT_EQ(path_key(u8path("\\\\?\\")), "");
}

TEST(PathWithin, InsideOrSame) {
  EXPECT_FALSE(path_within(u8path("c:\\games\\orvandel2"), u8path("c:\\games\\orvandel")));
  EXPECT_TRUE(path_within(u8path("c:\\games\\orvandel\\mod"), u8path("C:\\Games\\Orvandel")));
  EXPECT_TRUE(path_within(u8path("C:/Games/Orvandel/"), u8path("c:\\games\\orvandel")));
  EXPECT_FALSE(path_within(u8path("c:\\games"), u8path("c:\\games\\orvandel")));
  EXPECT_TRUE(path_within(u8path("c:\\games"), u8path("C:\\")));
}

TEST(TrimTrailingSeparators, OnlySeparators) {
  EXPECT_EQ(trim_trailing_separators("C:\\a\\/\\"), "C:\\a");
  EXPECT_EQ(trim_trailing_separators("a. "), "a. ");
  EXPECT_EQ(trim_trailing_separators("//"), "");
}

}  // namespace orv
