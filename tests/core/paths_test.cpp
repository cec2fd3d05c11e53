#include "core/paths.h"

#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "platform/file_names.h"
#include "platform/fs_ops.h"
#include "platform/resolve.h"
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

// Windows opens a device under these names in every folder, whatever follows the name:
// they are refused on both systems, so a release is read alike on both.
TEST(JoinInside, RefusesTheNamesWindowsReadsAsDevices) {
  const fs::path base = u8path("base");
  struct Case {
    const char* name;
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {"con with an extension", "mod/con.dll", true},
      {"aux", "aux.txt", true},
      {"nul alone", "nul", true},
      {"a numbered port", "mod/com1.bin", true},
      {"a printer port", "lpt1", true},
      {"the console's input", "natives/conin$", true},
      {"the console's output with an extension", "CONOUT$.log", true},
      {"upper case", "mod/CON.DLL", true},
      {"mixed case", "Prn", true},
      {"two extensions", "nul.tar.gz", true},
      {"trailing dots", "mod/con.", true},
      {"trailing spaces", "mod/aux  ", true},
      {"spaces before the extension", "mod/nul .txt", true},
      {"a folder on the way", "mod/com9/a.bin", true},
      {"superscript one", "com\xc2\xb9", true},
      {"superscript three with an extension", "LPT\xc2\xb3.bin", true},
      {"port zero", "com0.bin", false},
      {"port ten", "com10", false},
      {"a longer name", "console.dll", false},
      {"the name inside a longer one", "mod/icon.dll", false},
      {"a dot before the name", "mod/.con", false},
      {"superscript four", "com\xe2\x81\xb4", false},
      {"a bare port word", "com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!join_inside(base, c.path).has_value(), c.refused);
    EXPECT_EQ(!relative_inside(base, c.path).has_value(), c.refused);
  }
}

// A path deeper or longer than the system's file calls can take is refused before any of
// them meets it: under the bound of parts and the system's longest path, and no further.
TEST(JoinInside, RefusesPathsDeeperOrLongerThanTheSystemHolds) {
  const fs::path base = u8path("base");
  auto deep = [](std::size_t parts) {
    std::string out;
    for (std::size_t i = 0; i < parts; i++) out += i ? "/d" : "d";
    return out;
  };
  EXPECT_TRUE(join_inside(base, deep(MAX_JOINED_PARTS)));
  EXPECT_TRUE(join_inside(base, "./" + deep(MAX_JOINED_PARTS) + "/./"));  // "." parts are no folders
  EXPECT_FALSE(join_inside(base, deep(MAX_JOINED_PARTS + 1)));
  EXPECT_FALSE(relative_inside(base, deep(10000)));
  // One long name: what the base and the program's room leave of the longest path.
  const std::size_t fits = platform::longest_path() - JOINED_PATH_ROOM - base.native().size() - 1;
  EXPECT_TRUE(join_inside(base, "mod/" + std::string(fits - 4, 'n')));
  EXPECT_FALSE(join_inside(base, "mod/" + std::string(fits - 3, 'n')));
  EXPECT_FALSE(relative_inside(base, "mod/" + std::string(fits - 3, 'n')));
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
  const std::optional<fs::path> joined = join_inside(base, "./mod\\sub//a.dll");
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->native(), (base / "mod" / "sub" / "a.dll").native());
  const std::optional<fs::path> under_slash = join_inside(u8path("base/"), "a");
  ASSERT_TRUE(under_slash);
  EXPECT_EQ(under_slash->native(), (u8path("base/") / "a").native());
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

// A chosen folder as the system reaches it: the existing part resolved, the rest after it,
// and ".." after a name that does not exist refused with the path as given.
TEST(ResolveChosenPath, TheExistingPartAsTheSystemReadsItThenTheRest) {
  test::TempDir dir;
  const fs::path real = platform::final_path(dir.path()).value_or(dir.path());
  fs::create_directories(dir / "a" / "b");
  std::error_code ec;
  fs::create_directory_symlink(dir / "a" / "b", dir / "lnk", ec);
  const bool links = !ec;
  const bool windows = test::windows_build();
  struct Case {
    const char* name;
    fs::path given;
    std::optional<fs::path> resolved;  // none: refused
    std::vector<fs::path> way_ends;    // the last folders on the way (from the temporary folder on)
  };
  std::vector<Case> cases = {
      {"an existing folder", dir / "a" / "b", real / "a" / "b", {real / "a", real / "a" / "b"}},
      {"new names after it", dir / "a" / "." / "new" / "x", real / "a" / "new" / "x", {real / "a"}},
      {"\"..\" inside what exists", dir / "a" / "b" / ".." / "c", real / "a" / "c", {real / "a"}},
      // Windows takes ".." from the text before it looks at the disk, so there these are
      // reached; elsewhere nothing is.
      {"\"..\" after a missing folder",
       dir / "missing" / ".." / "x",
       windows ? std::optional(real / "x") : std::nullopt,
       {}},
      {"\"..\" after a new name",
       dir / "a" / "new" / ".." / ".." / "x",
       windows ? std::optional(real / "x") : std::nullopt,
       {}},
  };
  if (links && !windows)
    cases.push_back(
        {"through a link and out again", dir / "lnk" / ".." / "x", real / "a" / "x", {real / "a" / "b", real / "a"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ChosenPath> r = resolve_chosen_path(c.given);
    if (!c.resolved) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(),
                "The folder " + path_text(c.given) + " can't be reached: \"..\" follows a folder that doesn't exist.");
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->given, c.given);
    EXPECT_EQ(r->resolved, *c.resolved);
    EXPECT_EQ(r->rest.empty() ? r->existing : r->existing / r->rest, r->resolved);
    EXPECT_EQ(platform::final_path(r->existing_as_given), r->existing);
    ASSERT_GE(r->way.size(), c.way_ends.size());
    const std::vector<fs::path> ends(r->way.end() - static_cast<std::ptrdiff_t>(c.way_ends.size()), r->way.end());
    EXPECT_EQ(ends, c.way_ends);
  }
  // A relative path is the caller's to refuse.
  const Result<ChosenPath> relative = resolve_chosen_path(u8path("x/../y"));
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->resolved, u8path("x/../y"));
}

TEST(InstallPathKey, OneFileOneKey) {
  test::TempDir dir;
  EXPECT_EQ(install_path_key(dir.path(), "mod/./sub//a.bin"), install_path_key(dir.path(), "mod\\sub\\a.bin"));
  EXPECT_NE(install_path_key(dir.path(), "mod/a.bin"), install_path_key(dir.path(), "mod/b.bin"));
  EXPECT_EQ(install_path_key(dir.path(), "mod/Data.bin") == install_path_key(dir.path(), "MOD/data.bin"),
            platform::file_names_ignore_case());
}

#ifdef _WIN32
// Wine keeps upper-case tables of its own, which fold fewer letters than Windows' do.
static bool under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The system's own comparison of two file names, case ignored.
static bool system_takes_as_one(const std::string& a, const std::string& b) {
  const std::wstring wa = u8path(a).native(), wb = u8path(b).native();
  return ::CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()), TRUE) ==
         CSTR_EQUAL;
}
#endif

// Letters whose upper and lower cases do not map back and forth: NTFS folds names through
// its upper-case table, so a lower-casing key would part names it takes as one ("ſ" and
// "S") and join names it keeps apart (the Kelvin sign and "k"). Elsewhere every byte counts.
TEST(InstallPathKey, LettersFoldAsTheSystemsUpperCaseTableFoldsThem) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string a, b;
    bool one_on_windows;
  };
  const Case cases[] = {
      {"ASCII letters", "Mod/Data.BIN", "mod/data.bin", true},
      {"long s and S", "\xc5\xbf.bin", "S.bin", true},
      {"dotless i and I", "\xc4\xb1.bin", "I.bin", true},
      {"micro sign and capital mu", "\xc2\xb5.bin", "\xce\x9c.bin", true},
      {"final sigma and capital sigma", "\xcf\x82.bin", "\xce\xa3.bin", true},
      {"final and medial sigma", "\xcf\x82.bin", "\xcf\x83.bin", true},
      {"Kelvin sign and k", "\xe2\x84\xaa.bin", "k.bin", false},
      {"Kelvin sign and K", "\xe2\x84\xaa.bin", "K.bin", false},
      {"Ohm sign and omega", "\xe2\x84\xa6.bin", "\xcf\x89.bin", false},
      {"sharp s and SS", "\xc3\x9f.bin", "SS.bin", false},
      {"A with a ring, two ways", "\xc3\x85.bin", "A\xcc\x8a.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool one = install_path_key(dir.path(), c.a) == install_path_key(dir.path(), c.b);
#ifdef _WIN32
    // The key parts and joins names exactly as the system's ordinal comparison does, and
    // on Windows itself (not Wine) that is its file systems' table.
    EXPECT_EQ(one, system_takes_as_one(c.a, c.b));
    if (!under_wine()) EXPECT_EQ(one, c.one_on_windows);
#else
    EXPECT_FALSE(one);
#endif
  }
}

// The short (8.3) name the system gave an existing entry, when it gave one.
static std::optional<std::string> short_name(const fs::path& entry) {
#ifdef _WIN32
  wchar_t buf[MAX_PATH];
  const DWORD n = GetShortPathNameW(entry.c_str(), buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  const fs::path found(std::wstring(buf, n));
  if (found.filename() == entry.filename()) return std::nullopt;
  return path_text(found.filename());
#else
  (void)entry;
  return std::nullopt;
#endif
}

// Two spellings are one key exactly where the system reads them as one file.
TEST(InstallPathKey, SpellingsTheSystemReadsAsOneName) {
  test::TempDir dir;
  fs::create_directories(dir / "mod" / "long folder name");
  struct Case {
    const char* name;
    std::string a, b;
    bool one_on_windows, one_elsewhere;
  };
  std::vector<Case> cases = {
      {"letter case", "natives/User.INI", "natives/user.ini", true, false},
      {"trailing dot", "natives/user.ini.", "natives/user.ini", true, false},
      {"trailing space", "natives/user.ini ", "natives/user.ini", true, false},
      {"dots and spaces of a folder", "natives. ./user.ini", "natives/user.ini", true, false},
      {"separators and dot parts", "natives\\.\\user.ini", "natives//user.ini", true, true},
      {"another name", "natives/user.ini.bak", "natives/user.ini", false, false},
      {"a dot inside", "natives/user..ini", "natives/user.ini", false, false},
      {"a name of its own with a tilde", "natives/user~1.ini", "natives/user.ini", false, false},
  };
  // A short name of an existing folder, as that folder's own name.
  if (std::optional<std::string> alias = short_name(dir / "mod" / "long folder name")) {
    cases.push_back({"short name", "mod/" + *alias + "/a.bin", "mod/long folder name/a.bin", true, false});
  } else if (test::windows_build()) {
    ADD_FAILURE() << "no short name for a long folder name";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(install_path_key(dir.path(), c.a) == install_path_key(dir.path(), c.b),
              test::windows_build() ? c.one_on_windows : c.one_elsewhere);
  }
  // Elsewhere a name is taken as it stands.
  if (!test::windows_build()) {
    EXPECT_EQ(install_path_key(dir.path(), "natives/User.ini."), "natives\\User.ini.");
  }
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
