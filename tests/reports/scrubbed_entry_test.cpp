#include "reports/scrubbed_entry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "base/utf8.h"

namespace orv {
namespace {

std::string utf16le(std::string_view utf8) {
  std::string out;
  for (std::uint16_t u : utf8_to_utf16(utf8)) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

const std::string MARK = "\xFF\xFE";

Scrubber zed() {
  ScrubSources src;
  src.install_dir = u8path("D:\\Games\\Orv");
  src.user_name = "Zed";
  src.computer_name = "ZEDBOX";
  return make_scrubber(src);
}

// A Mod Engine 3 log may be UTF-16: it is scrubbed as text and sent as UTF-16 again, cut to
// whole lines on code-unit boundaries wherever its tail begins.
TEST(ScrubbedLogEntry, Utf16IsScrubbedAndKeptUtf16) {
  const std::string file = utf16le("first line\nC:\\Users\\Zed\\me3 on ZEDBOX\nlast\n");
  struct Case {
    const char* name;
    TailBytes tail;
    std::string out;
  };
  const Case cases[] = {
      {"with a byte-order mark",
       {MARK + file, 0, false},
       MARK + utf16le("first line\nC:\\Users\\<user>\\me3 on <pc>\nlast\n")},
      {"without a mark", {file, 0, false}, utf16le("first line\nC:\\Users\\<user>\\me3 on <pc>\nlast\n")},
      {"a tail from an even byte", {file.substr(6), 6, true}, utf16le("C:\\Users\\<user>\\me3 on <pc>\nlast\n")},
      {"a tail from an odd byte", {file.substr(7), 7, true}, utf16le("C:\\Users\\<user>\\me3 on <pc>\nlast\n")},
      {"half a code unit at the end",
       {file + "C", 0, false},
       utf16le("first line\nC:\\Users\\<user>\\me3 on <pc>\nlast\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_utf16le_text(c.tail.bytes, c.tail.offset));
    EXPECT_EQ(scrubbed_log_entry(zed(), c.tail), c.out);
  }
}

TEST(ScrubbedLogEntry, Utf8TextIsCutToWholeLinesAndScrubbed) {
  struct Case {
    const char* name;
    TailBytes tail;
    std::string out;
  };
  const Case cases[] = {
      {"whole", {"a Zed\nb ZEDBOX\n", 0, false}, "a <user>\nb <pc>\n"},
      {"a cut tail starts after its first line break", {"d Zed\nb ZEDBOX\n", 40, true}, "b <pc>\n"},
      {"a cut tail without a line break is kept whole", {"ed was here", 40, true}, "ed was here"},
      {"bad bytes become U+FFFD", {"\xFF Zed\n", 0, false}, "\xEF\xBF\xBD <user>\n"},
      {"Cyrillic UTF-8 is no UTF-16", {"\xD0\x98\xD0\xB2 Zed", 0, false}, "\xD0\x98\xD0\xB2 <user>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(is_utf16le_text(c.tail.bytes, c.tail.offset));
    EXPECT_EQ(scrubbed_log_entry(zed(), c.tail), c.out);
  }
}

TEST(ScrubJsonTexts, EveryTextButNoKey) {
  nlohmann::json info = nlohmann::json::parse(
      R"({"Zed":1,"crash":{"dir":"ZEDBOX-1734440000","kind":"access violation in C:\\Users\\Zed\\x.dll"},)"
      R"("list":["Zed.log",7,null,true],"n":3})");
  scrub_json_texts(zed(), info);
  EXPECT_EQ(info.dump(),
            R"({"Zed":1,"crash":{"dir":"<pc>-1734440000","kind":"access violation in C:\\Users\\<user>\\x.dll"},)"
            R"("list":["<user>.log",7,null,true],"n":3})");
}

}  // namespace
}  // namespace orv
