#include "core/cli.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace orv {

namespace {

// A fake table whose modes record which one ran.
std::string ran;
int mode_a(const Args&, const LauncherConfig&) { ran.assign(1, 'a'); return 10; }
int mode_b(const Args&, const LauncherConfig&) { ran.assign(1, 'b'); return 11; }
int mode_c(const Args&, const LauncherConfig&) { ran.assign(1, 'c'); return 12; }
int mode_d(const Args&, const LauncherConfig&) { ran.assign(1, 'd'); return 13; }

const std::vector<Mode> TABLE = {
    {"--tool", ModeValue::Required, mode_a},
    {"--check-drive", ModeValue::Optional, mode_b},
    {"--check-locks", ModeValue::None, mode_c},
    {"--update", ModeValue::None, mode_d},
};

std::optional<std::string> run(const Args& args) {
  ran.clear();
  auto code = run_first_mode(TABLE, args, LauncherConfig{});
  if (!code) return std::nullopt;
  EXPECT_EQ(*code, 10 + (ran[0] - 'a'));
  return ran;
}

}  // namespace

TEST(Cli, OptionsAndValues) {
  const Args args = {"orvandel.exe", "--screenshot", "--demo", "ready", "--demo", "checked", "--with"};
  EXPECT_TRUE(has_flag(args, "--demo"));
  EXPECT_FALSE(has_flag(args, "--Demo"));
  EXPECT_FALSE(has_flag(args, "--dem"));
  EXPECT_EQ(flag_value(args, "--demo"), "ready");  // the first occurrence counts
  EXPECT_EQ(flag_value(args, "--screenshot"), "--demo");
  EXPECT_EQ(flag_value(args, "--with"), std::nullopt);  // the last argument has no value
  EXPECT_EQ(flag_value(args, "--note"), std::nullopt);
  EXPECT_TRUE(args_have_verify({"x", "--update", "--verify"}));
  EXPECT_FALSE(args_have_verify({"x", "--update", "--Verify"}));
  EXPECT_TRUE(args_have_prepare_saves({"x", "--prepare-saves"}));
}

TEST(Cli, CommaLists) {
  EXPECT_TRUE(list_has("crash,", "crash"));
  EXPECT_TRUE(list_has("crash,", ""));
  EXPECT_FALSE(list_has("crash,", "save"));
  EXPECT_TRUE(list_has("crash, save", "crash"));
  EXPECT_FALSE(list_has("crash, save", "save"));
  EXPECT_TRUE(list_has("crash, save", " save"));
  EXPECT_TRUE(list_has("", ""));
  EXPECT_FALSE(list_has("", "crash"));
  EXPECT_TRUE(list_has("a,,windows", "windows"));
  EXPECT_FALSE(list_has("crashes", "crash"));
}

TEST(Cli, FirstPresentModeInTableOrderWins) {
  struct Case {
    Args args;
    std::optional<std::string> ran;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"exe"}, std::nullopt},
      {{"exe", "--tool"}, std::nullopt},                  // a required value is missing: skipped
      {{"exe", "--tool", "--check-locks"}, "a"},          // the value may look like an option
      {{"exe", "--check-locks", "--tool"}, "c"},          // --tool last: skipped, the next mode runs
      {{"exe", "--update", "--check-locks"}, "c"},        // table order, not argument order
      {{"exe", "--check-drive", "--update"}, "b"},        // checks a path named --update
      {{"exe", "--check-drive"}, "b"},                    // an optional value may be absent
      {{"exe", "--demo", "ready", "--update"}, "d"},      // start options name no mode
      {{"exe", "--TOOL", "settings"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(run(c.args), c.ran) << joined;
  }
}

TEST(Cli, DebugForm) {
  EXPECT_EQ(debug_text("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u{1}\"");
  EXPECT_EQ(debug(std::optional<std::string>()), "None");
  EXPECT_EQ(debug(std::optional<std::string>("x")), "Some(\"x\")");
  EXPECT_EQ(debug(std::vector<std::string>{"a", "b"}), "[\"a\", \"b\"]");
  EXPECT_EQ(debug(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug(std::uint64_t{12}), "12");
  EXPECT_EQ(debug(true), "true");
  EXPECT_EQ(debug(u8path("C:\\Users\\x")), "\"C:\\\\Users\\\\x\"");
  EXPECT_EQ(debug_record("Sent", {{"reference", debug("R-1")}, {"size", debug(std::uint64_t{2048})}}),
            "Sent { reference: \"R-1\", size: 2048 }");
  EXPECT_EQ(debug_record("StartedOver", {{"backup", debug(u8path("b"))}, {"moved", debug(std::vector<std::string>{"NR0000.orv"})}}),
            "StartedOver { backup: \"b\", moved: [\"NR0000.orv\"] }");
  EXPECT_EQ(debug_case("Unknown", debug("no registry")), "Unknown(\"no registry\")");
  EXPECT_EQ(debug(std::optional<std::optional<std::string>>(std::optional<std::string>())), "Some(None)");
}

}  // namespace orv
