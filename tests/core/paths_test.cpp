#include "core/paths.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "platform/fs_ops.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv {

TEST(JoinInside, RefusesEverythingThatLeavesTheFolder) {
  const fs::path base = u8path("base");
  for (const char* rel : {"..\\a", "a/../../b", "C:\\a", "C:a", "c:", "\\a", "/a", "//server/share/x", "\\\\?\\C:\\x",
                          "", ".", "./.", ".orvandel\\state.json", ".ORVANDEL/x", "./.orvandel/x",
                          ".orvandel./state.json", ".. /x", "mod/a.dll:stream", "..."}) {
    EXPECT_FALSE(join_inside(base, rel).has_value()) << rel;
    EXPECT_FALSE(joins_inside(base, rel)) << rel;
    EXPECT_FALSE(relative_inside(base, rel).has_value()) << rel;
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

// The join's text is built whole: the separator goes where one append would put it, and
// what it appends is what relative_inside gives.
TEST(JoinInside, TheSameTextAsOneAppendUnderEveryBase) {
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  for (const char* base_text : {"base", "base/", "base\\", "", "/", "/top/base", "./base", "C:", "C:\\", "C:\\x",
                                "\\\\server\\share", "\\\\server\\share\\"}) {
    const fs::path base = u8path(base_text);
    for (const char* rel : {"a", "./mod\\sub//a.dll", "mod/.orvandel/x", "natives/caf\xc3\xa9.toml"}) {
      SCOPED_TRACE(std::string(base_text) + " + " + rel);
      std::optional<std::string> below = relative_inside(base, rel);
      ASSERT_TRUE(below);
      fs::path want = base / u8path(*below);
      std::optional<fs::path> joined = join_inside(base, rel);
      ASSERT_TRUE(joined);
      EXPECT_EQ(joined->native(), want.native());
      EXPECT_EQ(*joined, want);
      EXPECT_TRUE(joins_inside(base, rel));
    }
  }
  EXPECT_EQ(relative_inside(u8path("base"), "./mod\\sub//a.dll"), "mod" + sep + "sub" + sep + "a.dll");
  EXPECT_EQ(relative_inside(u8path("base"), "a"), "a");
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
    // With the trailing dots and spaces the system drops as well.
    for (const char* tail : {"", ".", ". ", " .", ".."}) {
      const std::string first = std::string(alias) + tail;
      EXPECT_FALSE(join_inside(dir.path(), first + "/downloads/planted.zip")) << first;
      EXPECT_FALSE(join_inside(dir.path(), first + "\\state.json")) << first;
    }
  }
  if (!short_names && test::windows_build()) GTEST_SKIP() << "this volume makes no short names";
  EXPECT_EQ(short_names, test::windows_build());
}

// Each part joined in the form the system reads it: on Windows without trailing dots and
// spaces (the system drops them), a short name as the entry it belongs to; elsewhere as
// it stands.
TEST(JoinInside, EachPartAsTheSystemReadsIt) {
  test::TempDir dir;
  const fs::path base = dir.path();
  fs::create_directories(base / "mod" / "long folder name");
  if (test::windows_build()) {
    EXPECT_EQ(join_inside(base, "mod./a.dll"), base / "mod" / "a.dll");
    EXPECT_EQ(join_inside(base, "mod. ./sub/a.dll"), base / "mod" / "sub" / "a.dll");
    EXPECT_EQ(join_inside(base, "mod/a.dll."), base / "mod" / "a.dll");
  } else {
    EXPECT_EQ(join_inside(base, "mod./a.dll"), base / "mod." / "a.dll");
    EXPECT_EQ(join_inside(base, "mod/a.dll."), base / "mod" / "a.dll.");
  }
  for (const char* alias : {"LONGFO~1", "LONG~2EK"}) {
    std::error_code ec;
    if (!fs::exists(base / "mod" / alias, ec)) continue;
    EXPECT_EQ(join_inside(base, std::string("mod/") + alias + "/x"), base / "mod" / "long folder name" / "x");
  }
}

// Whether one path lies in another is decided on where the names lead.
TEST(LiesWithin, OtherSpellingsOfTheSamePlace) {
  test::TempDir dir;
  const fs::path install = dir / "install";
  fs::create_directories(install / "mod" / "sub");
  fs::create_directories(install / "screens");
  fs::create_directories(dir / "elsewhere");
  std::error_code ec;
  fs::create_directory_symlink(install / "mod", dir / "link-to-mod", ec);
  const bool links = !ec;
  if (links) fs::create_directory_symlink(dir / "elsewhere", install / "linked", ec);
  struct Case {
    fs::path a;
    bool within;
  };
  std::vector<Case> cases = {
      {install / "mod" / "x", true},
      {install / "screens" / ".." / "mod" / "x", true},
      {install / "missing" / ".." / "mod" / "x", true},
      // The way there passes through mod: without mod it leads nowhere.
      {install / "mod" / "sub" / ".." / ".." / "screens", true},
      {install / "screens" / ".." / "x", false},
      {install / "mod2" / "x", false},
      {install / "screens" / "x", false},
      {install / "mod", true},
  };
  if (links) {
    cases.push_back({dir / "link-to-mod" / "x", true});
    cases.push_back({dir / "link-to-mod" / "sub", true});
  }
  if (test::windows_build()) {
    cases.push_back({install / "mod." / "x", true});
    cases.push_back({install / "mod. " / "sub" / "x", true});
  }
  for (const Case& c : cases) EXPECT_EQ(lies_within(c.a, install / "mod"), c.within) << c.a;
  // Nothing lies inside a link: the link is an entry of its own.
  if (links) {
    EXPECT_FALSE(lies_within(dir / "elsewhere" / "x", install / "linked"));
  }
  EXPECT_TRUE(same_folder(install / "screens" / "..", install));
  EXPECT_FALSE(same_folder(install / "mod", install));
  EXPECT_EQ(resolved_path(install / "missing" / ".." / "mod" / "new" / "deeper" / ".."),
            resolved_path(install) / "mod" / "new");
}

TEST(InstallPathKey, OneFileOneKey) {
  EXPECT_EQ(install_path_key("mod/./sub//a.bin"), install_path_key("mod\\sub\\a.bin"));
  EXPECT_NE(install_path_key("mod/a.bin"), install_path_key("mod/b.bin"));
  EXPECT_EQ(install_path_key("mod/Data.bin") == install_path_key("MOD/data.bin"), platform::file_names_ignore_case());
}

TEST(PathKey, ComparisonForm) {
  EXPECT_EQ(path_key(u8path("C:/Games/Orvandel/")), "c:\\games\\orvandel");
  EXPECT_EQ(path_key(u8path("\\\\?\\c:\\games\\orvandel")), "c:\\games\\orvandel");
  EXPECT_EQ(path_key(u8path("D:\\Spiele\\\xc3\x9c"
                            "BER\\\\")),
            "d:\\spiele\\\xc3\xbc"
            "ber");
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
