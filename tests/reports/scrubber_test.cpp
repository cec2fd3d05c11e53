#include "reports/scrubber.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "support/env_guard.h"

namespace orv {
namespace {

constexpr std::uint64_t STEAM_BASE = 76561197960265728ull;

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

// The rules keep an id's forms of 6 characters or more: 6 is scrubbed, 5 is not, in decimal and
// in hexadecimal alike.
TEST(Scrubber, SteamIdFormsOfExactlySixCharactersAreScrubbed) {
  const std::uint64_t base = 76561197960265728ull;
  const std::uint64_t six_digits = base + 123456, six_hex = base + 0xabcdef, five = base + 99999;
  EXPECT_EQ(steam_id_scrub_terms({six_digits}), (std::vector<std::string>{"123456", "11000010001e240"}));
  EXPECT_EQ(steam_id_scrub_terms({six_hex}), (std::vector<std::string>{"11259375", "abcdef", "110000100abcdef"}));
  EXPECT_EQ(steam_id_scrub_terms({five}), (std::vector<std::string>{"11000010001869f"}));
  Scrubber s = scrubber_for("E:\\G", std::nullopt, std::nullopt, std::nullopt, {six_digits, six_hex, five});
  EXPECT_EQ(scrub(s, "a=123456 b=ABCDEF c=99999 d=1869f e=1e240 f=1234567 g=abcdef0 h=123456."),
            "a=<steamid> b=<steamid> c=99999 d=1869f e=1e240 f=1234567 g=abcdef0 h=<steamid>.");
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
      {"E:\\G", nullptr, "D:\\Users\\Bob Smith\\file and /home/users/x",
       "D:\\Users\\<user>\\file and /home/users/<user>"},
      {"E:\\G", nullptr, "myusers\\x \\users.txt users\\x /users", "myusers\\x \\users.txt users\\x /users"},
      {"E:\\G", nullptr, "C:\\Users\\<user>\\a C:\\USERS\\\\bob:1 C:/Users/'q",
       "C:\\Users\\<user>\\a C:\\USERS\\\\<user>:1 C:/Users/'q"},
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

// The six passes written as plainly as they read: lower-cased copies, one library search per
// needle and a new text per pass. The scrubber must agree with them byte for byte.
namespace plain {

bool word(unsigned char c) { return std::isalnum(c) && c < 0x80; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool hex(unsigned char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
std::string lowered(std::string_view t) {
  std::string o(t);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return o;
}

std::string replace(const std::string& text, const std::string& needle, const std::string& with, bool whole) {
  const std::string lt = lowered(text), ln = lowered(needle);
  std::string out;
  std::size_t search = 0, copy = 0;
  for (std::size_t at; (at = lt.find(ln, search)) != std::string::npos; search = at + ln.size()) {
    const std::size_t end = at + ln.size();
    if (whole && ((at > 0 && word(text[at - 1])) || (end < text.size() && word(text[end])))) continue;
    out += text.substr(copy, at - copy) + with;
    copy = end;
  }
  return out + text.substr(copy);
}

template <class InClass, class Replace>
std::string runs(const std::string& text, InClass in, Replace replace) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && in(text[j])) ++j;
    if (j == i) {
      out += text[i++];
      continue;
    }
    out += replace(text.substr(i, j - i)) ? std::string("<steamid>") : text.substr(i, j - i);
    i = j;
  }
  return out;
}

std::string scrub(const Scrubber& s, std::string text) {
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  for (const auto& [n, p] : s.pairs)
    if (n.find_first_of("\\/") != std::string::npos) text = replace(text, n, p, false);
  {
    const std::string lt = lowered(text);
    std::string out;
    std::size_t search = 0, copy = 0;
    for (std::size_t at; (at = lt.find("users", search)) != std::string::npos;) {
      const std::size_t after = at + 5;
      if (at == 0 || !sep(text[at - 1]) || after >= text.size() || !sep(text[after])) {
        search = after;
        continue;
      }
      std::size_t start = after, end;
      while (start < text.size() && sep(text[start])) ++start;
      end = start;
      while (end < text.size() && std::string_view("\n\r\"'/:\\").find(text[end]) == std::string_view::npos) ++end;
      const std::string seg = text.substr(start, end - start);
      if (!seg.empty() && seg != "<user>") {
        out += text.substr(copy, start - copy) + "<user>";
        copy = end;
      }
      search = std::max(end, after);
    }
    text = out + text.substr(copy);
  }
  for (const auto& [n, p] : s.pairs)
    if (n.find_first_of("\\/") == std::string::npos) text = replace(text, n, p, true);
  auto is_digit = [](char c) { return digit(c); };
  text = runs(text, is_digit, [](const std::string& r) { return r.size() == 17 && r.rfind("7656", 0) == 0; });
  const auto terms = steam_id_scrub_terms(s.steam_ids);
  auto term = [&](const std::string& r) { return std::find(terms.begin(), terms.end(), r) != terms.end(); };
  if (!terms.empty()) text = runs(text, is_digit, term);
  return runs(
      text, [](char c) { return hex(c); },
      [&](const std::string& r) {
        const std::string l = lowered(r);
        return (l.size() == 16 && l.rfind("01100001", 0) == 0) || term(l);
      });
}

}  // namespace plain

TEST(Scrubber, AgreesWithThePlainPassesOnMixedText) {
  const Scrubber s = scrubber_for("C:\\Users\\Ann\\Games\\Orv", "C:\\Users\\Ann", "ann", "DESK-Q7",
                                  {76561198000000001ull, 76561198000045678ull});
  const std::vector<std::string> pieces = {
      "C:\\Users\\Ann\\Games\\Orv",
      "c:/users/ann/games/orv",
      "C:\\\\Users\\\\Ann\\\\Games\\\\Orv",
      "C:\\USERS\\ANN",
      "c:/Users/Ann",
      "C:\\\\users\\\\ann",
      "\\Users\\",
      "/users/",
      "users",
      "Users\\\\",
      "\\users.txt",
      "myusers\\",
      "<user>",
      "Bob Smith",
      "ann",
      "Anna",
      "ANN",
      "ann_",
      "desk-q7",
      "DESK-Q7x",
      "765611980000000",
      "7656119800000000",
      "76561198000000001",
      "765611980000000012",
      "39734273",
      "25e4c01",
      "25E4C01",
      "1100001025e4c01",
      "01100001025e4c01",
      "0110000102345678",
      "ff",
      "ab",
      "9",
      "12345",
      "deadbeef",
      "x",
      "id",
      "\\",
      "/",
      "\\\\",
      ":",
      "\"",
      "'",
      "\n",
      "\r",
      " ",
      "_",
      "-",
      ".",
      "\xC3\xA9",
      "<steamid>",
      "Orv",
      "Games",
  };
  std::mt19937 rng(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    ASSERT_EQ(scrub(s, text), plain::scrub(s, text)) << text;
    ASSERT_EQ(replace_ignore_case(text, "ann", "<user>", true), plain::replace(text, "ann", "<user>", true)) << text;
  }
}

// Long texts are scrubbed in blocks that end at line breaks and hex runs are found 64 bytes
// at a time; runs longer than that, ids on block and window edges and a needle holding a
// line break (which keeps the text whole) must come out as the plain passes say.
TEST(Scrubber, AgreesWithThePlainPassesOnLongText) {
  const std::vector<std::string> pieces = {
      "C:\\Users\\Ann\\Games\\Orv\\log",
      "c:/users/ann/x",
      "\\Users\\Bob\n",
      "ann ",
      "desk-q7\n",
      "76561198000000001",
      "x01100001025e4c01y",
      "39734273,",
      "25E4C01\r\n",
      std::string(70, 'a'),
      std::string(63, '7') + "g",
      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
      "\n",
      "{\"t\":1710000003,\"hash\":\"9f86d081884c7d65\"}\n",
      "Anna ",
      "ann\nx",
      "12345 ",
      "ab",
  };
  std::mt19937 rng(11);
  for (const char* user : {"ann", "ann\nx"}) {
    const Scrubber s = scrubber_for("C:\\Users\\Ann\\Games\\Orv", "C:\\Users\\Ann", user, "DESK-Q7",
                                    {76561198000000001ull, 76561198000045678ull});
    for (int round = 0; round < 3; ++round) {
      std::string text;
      while (text.size() < 300 * 1024) text += pieces[rng() % pieces.size()];
      ASSERT_EQ(scrub(s, text), plain::scrub(s, text)) << user << " round " << round;
    }
  }
}

// The names, homes and ids the scrubber knows, in the other forms logs hold them in.
TEST(Scrubber, KnownNamesAndIdsInEveryForm) {
  auto make = [](ScrubSources src) {
    if (src.install_dir.empty()) src.install_dir = u8path("E:\\G");
    return make_scrubber(src);
  };
  ScrubSources two_words;
  two_words.user_name = "Zorbrak Quillon";
  two_words.computer_name = "QWYNTHGAMINGRIG";
  two_words.computer_names = {"qwynthgamingrig-2024"};
  const Scrubber zq = make(two_words);
  ScrubSources cyrillic;
  cyrillic.user_name =
      "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";  // Иван Петров
  const Scrubber iv = make(cyrillic);
  ScrubSources accent;
  accent.user_name = "Se\xC3\xA1n O'Brien";
  accent.code_page_forms = [](std::string_view name) {
    // Windows-1252, as typed, upper- and lower-cased
    EXPECT_EQ(name, "Se\xC3\xA1n O'Brien");
    return std::vector<std::string>{"Se\xE1n O'Brien", "SE\xC1N O'BRIEN", "se\xE1n o'brien"};
  };
  const Scrubber so = make(accent);
  ScrubSources chinese;
  chinese.user_name = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E";  // 王小明
  const Scrubber wx = make(chinese);
  ScrubSources linux_home;
  linux_home.home_dirs = {u8path("/home/zorbrak/")};
  linux_home.user_names = {"zorbrak"};
  linux_home.computer_names = {"quillbox"};
  const Scrubber lx = make(linux_home);
  ScrubSources ids;
  ids.steam_ids = {76561198000000001ull, STEAM_BASE + 12345};
  const Scrubber st = make(ids);

  struct Case {
    const char* name;
    const Scrubber& scrubber;
    std::string in, out;
  };
  const Case cases[] = {
      {"words joined by a dot in a mail address", zq, "mail zorbrak.quillon@example.com", "mail <user>@example.com"},
      {"words joined by a plus in a query", zq, "q=Zorbrak+Quillon&x=1", "q=<user>&x=1"},
      {"words joined by an underscore and two spaces", zq, "Zorbrak_Quillon, ZORBRAK  QUILLON", "<user>, <user>"},
      {"URL-encoded Users folder", zq, "C%3A%5CUsers%5CZorbrak%20Quillon%5Cx.dll", "C%3A%5CUsers%5C<user>%5Cx.dll"},
      {"no-break space", zq, "by Zorbrak\xC2\xA0Quillon.", "by <user>."},
      {"JSON-escaped space", zq, "{\"n\":\"Zorbrak\\u0020Quillon\"}", "{\"n\":\"<user>\"}"},
      {"digits after a user name", zq, "Zorbrak Quillon2 and zorbrak.quillon77@x", "<user>2 and <user>77@x"},
      {"a letter after it is another word", zq, "Zorbrak Quillons xZorbrak Quillon",
       "Zorbrak Quillons xZorbrak Quillon"},
      {"the DNS host name past the computer name", zq, "on qwynthgamingrig-2024.lan and QWYNTHGAMINGRIG-1734440000",
       "on <pc>.lan and <pc>-1734440000"},
      {"Cyrillic capitals", iv,
       "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D \xD0\x9F\xD0\x95\xD0\xA2\xD0\xA0\xD0\x9E\xD0\x92 left", "<user> left"},
      {"Cyrillic in JSON escapes, Users folder", iv,
       "\"C:\\\\Users\\\\\\u0418\\u0432\\u0430\\u043d \\u041f\\u0435\\u0442\\u0440\\u043e\\u0432\\\\x\"",
       "\"C:\\\\Users\\\\<user>\\\\x\""},
      {"Cyrillic JSON escapes", iv, "n=\\u0438\\u0432\\u0430\\u043D \\u043F\\u0435\\u0442\\u0440\\u043E\\u0432;",
       "n=<user>;"},
      {"Cyrillic URL-encoded in lower-case hex", iv,
       "/u/%d0%b8%d0%b2%d0%b0%d0%bd+%d0%bf%d0%b5%d1%82%d1%80%d0%be%d0%b2/", "/u/<user>/"},
      {"apostrophe in a Users folder", so, "C:\\Users\\Se\xC3\xA1n O'Brien\\AppData", "C:\\Users\\<user>\\AppData"},
      {"accented capitals", so, "SE\xC3\x81N O'BRIEN", "<user>"},
      {"accent as a combining mark", so, "Sea\xCC\x81n O'Brien!", "<user>!"},
      {"without the accent it is another name", so, "Sean O'Brien", "Sean O'Brien"},
      {"Chinese in UTF-8 and JSON escapes", wx, "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E \\u738b\\u5c0f\\u660e",
       "<user> <user>"},
      {"Linux home, Proton's form of it, login and host name", lx,
       "/home/zorbrak/.steam Z:\\home\\zorbrak\\x user=zorbrak on quillbox",
       "%USERPROFILE%/.steam Z:%USERPROFILE%\\x user=<user> on <pc>"},
      {"Steam2 forms of a known id", st, "STEAM_0:1:19867136 steam_1:1:19867136 STEAM_0:0:19867136",
       "<steamid> <steamid> STEAM_0:0:19867136"},
      {"a short account id in Steam's forms", st,
       "[U:1:12345] userdata\\12345\\cfg userdata//12345 0x3039 0X00003039 STEAM_0:1:6172",
       "[U:1:<steamid>] userdata\\<steamid>\\cfg userdata//<steamid> 0x<steamid> 0X<steamid> <steamid>"},
      {"short numbers elsewhere are kept", st, "12345 frames [U:1:123456] userdata\\123450 0x30390 x0x3039",
       "12345 frames [U:1:123456] userdata\\123450 0x30390 x0x3039"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub(c.scrubber, c.in), c.out);
  }
  // The code page's bytes of a name go before the text is made valid UTF-8.
  EXPECT_EQ(scrub_bytes(so, "by Se\xE1n O'Brien, SE\xC1N O'BRIEN\n"), "by <user>, <user>\n");
  EXPECT_EQ(scrub_bytes(so, "x\xFFy Sea\xCC\x81n O'Brien"), "x\xEF\xBF\xBDy <user>");
  EXPECT_EQ(so.code_page_pairs.size(), 3u);
  EXPECT_TRUE(zq.code_page_pairs.empty());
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
