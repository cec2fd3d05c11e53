#include "reports/scrubber.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "support/env_guard.h"

namespace orv {
namespace {

Scrubber scrubber_for(std::string install, std::optional<std::string> profile = std::nullopt,
                      std::optional<std::string> user = std::nullopt, std::optional<std::string> pc = std::nullopt,
                      std::vector<std::uint64_t> ids = {}) {
  ScrubSources s;
  s.install_dir = u8path(install);
  if (profile) s.profile_dir = u8path(*profile);
  s.user_name = std::move(user);
  s.computer_name = std::move(pc);
  s.steam_ids = std::move(ids);
  return make_scrubber(s);
}

TEST(Scrubber, NeedlesLongestPathFirstThenNames) {
  Scrubber s = scrubber_for("C:\\Users\\Ann\\Games\\X\\", "C:/Users/Ann", "ann", "PC-7", {1, 2});
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(s.pairs, (std::vector<P>{
                         {"C:\\\\Users\\\\Ann\\\\Games\\\\X", "<install>"},
                         {"C:/Users/Ann/Games/X", "<install>"},
                         {"C:\\Users\\Ann\\Games\\X", "<install>"},
                         {"C:\\\\Users\\\\Ann", "%USERPROFILE%"},
                         {"C:/Users/Ann", "%USERPROFILE%"},
                         {"C:\\Users\\Ann", "%USERPROFILE%"},
                         {"ann", "<user>"},
                         {"PC-7", "<pc>"},
                     }));
  EXPECT_EQ(s.steam_ids, (std::vector<std::uint64_t>{1, 2}));
  // A bare drive and names under 3 bytes add nothing.
  EXPECT_TRUE(scrubber_for("C:\\", std::nullopt, "al", "PC").pairs.empty());
}

TEST(Scrubber, SteamTerms) {
  EXPECT_EQ(steam_id_scrub_terms({76561198000000001ull}),
            (std::vector<std::string>{"39734273", "25e4c01", "1100001025e4c01"}));
  // Ids at or under the base give nothing; short account forms are dropped.
  EXPECT_EQ(steam_id_scrub_terms({76561197960265728ull, 5, 76561197960265728ull + 0x10}),
            (std::vector<std::string>{"110000100000010"}));
}

TEST(Scrubber, ReplaceIgnoreCase) {
  EXPECT_EQ(replace_ignore_case("Ann anna ANN_2 xann ann", "ann", "<user>", true), "<user> anna <user>_2 xann <user>");
  EXPECT_EQ(replace_ignore_case("aaaa", "aa", "b", false), "bb");
  // A rejected occurrence is skipped whole: "aa" inside "xaaa" is not found again at offset 2.
  EXPECT_EQ(replace_ignore_case("xaaa a", "aa", "b", true), "xaaa a");
  EXPECT_EQ(replace_ignore_case("nothing", "zz", "b", false), "nothing");
}

TEST(Scrubber, Passes) {
  struct Case {
    const char* install;
    const char* profile;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"C:\\Games\\X", nullptr, "load c:/games/x/mod/a.dll", "load <install>/mod/a.dll"},
      {"C:\\Games\\X", nullptr, "{\"p\":\"C:\\\\Games\\\\X\\\\mod\"}", "{\"p\":\"<install>\\\\mod\"}"},
      {"C:\\Users\\Ann\\Games\\X", "C:\\Users\\Ann", "C:\\Users\\Ann\\Games\\X\\log C:\\Users\\Ann\\Desktop",
       "<install>\\log %USERPROFILE%\\Desktop"},
      {"C:\\Users\\Ann", "C:\\Users\\Ann\\Games\\X", "C:\\Users\\Ann\\Games\\X\\log C:\\Users\\Ann\\Desktop",
       "%USERPROFILE%\\log <install>\\Desktop"},
      {"C:\\", nullptr, "C:\\file", "C:\\file"},
      {"E:\\G", nullptr, "D:\\Users\\Bob Smith\\file and /home/users/x", "D:\\Users\\<user>\\file and /home/users/<user>"},
      {"E:\\G", nullptr, "myusers\\x \\users.txt users\\x /users", "myusers\\x \\users.txt users\\x /users"},
      {"E:\\G", nullptr, "C:\\Users\\<user>\\a C:\\USERS\\\\bob:1 C:/Users/'q", "C:\\Users\\<user>\\a C:\\USERS\\\\<user>:1 C:/Users/'q"},
      {"E:\\G", nullptr, "id 76561198000000001 x76561198000000002y 765611980000000012 1234567890123456",
       "id <steamid> x<steamid>y 765611980000000012 1234567890123456"},
      {"E:\\G", nullptr, "ff0110000102345678ab 0110000102345678 01100001025E4C01!",
       "ff0110000102345678ab <steamid> <steamid>!"},
  };
  for (const Case& c : cases) {
    Scrubber s = scrubber_for(c.install, c.profile ? std::optional<std::string>(c.profile) : std::nullopt);
    EXPECT_EQ(scrub(s, c.in), c.out) << c.in;
  }
}

TEST(Scrubber, NamesAndSteamTerms) {
  Scrubber s = scrubber_for("E:\\G", std::nullopt, "ann", "DESKTOP-Q1", {76561198000000001ull});
  EXPECT_EQ(scrub(s, "Anna met ann_2 on desktop-q1."), "Anna met <user>_2 on <pc>.");
  EXPECT_EQ(scrub(s, "a=39734273 b=1100001025e4c01 c=01100001025e4c01 d=25E4C01 e=397342731 f=1439734273"),
            "a=<steamid> b=<steamid> c=<steamid> d=<steamid> e=397342731 f=1439734273");
  // 18-digit runs stay unless they are a term.
  EXPECT_EQ(scrub(s, "765611980000000010 is long"), "765611980000000010 is long");
}

TEST(Scrubber, BuildReadsTheEnvironment) {
  test::EnvGuard env;
  env.set("USERPROFILE", "C:\\Users\\Zed");
  env.set("USERNAME", "Zed");
  env.set("COMPUTERNAME", "ZEDBOX");
  env.set("APPDATA", std::nullopt);
  Scrubber s = build_scrubber(u8path("D:\\Games\\Orv"));
  EXPECT_EQ(scrub(s, "D:\\Games\\Orv\\a C:/users/zed/b zed@zedbox"), "<install>\\a %USERPROFILE%/b <user>@<pc>");
}

}  // namespace
}  // namespace orv
