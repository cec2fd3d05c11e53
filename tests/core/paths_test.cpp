#include "core/paths.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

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
