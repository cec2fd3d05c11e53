#include "game/me3_output.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(ParseMe3Error, Rules) {
  struct Case {
    const char* what;
    std::string output;
    std::optional<std::string> message;
  };
  std::vector<Case> cases = {
      {"bare Error: then digits", "starting\nError:\n0: Steam is required\n", "Steam is required"},
      {"Error: line", "x\nError: profile not found\n", "profile not found"},
      {"last Error: wins", "Error: first\nlater\nError: second\n  \n", "second"},
      {"no blank after Error:", "Error:Error: twice", std::nullopt},
      {"ERROR with error=", "2025-01-01T00:00:00Z  ERROR me3::launch: failed error=\"no game\"\n", "no game"},
      {"ERROR line", "ERRORERROR  broke\nnext\n", "broke"},
      {"colours stripped", "\x1b[31mError: \x1b[0mred\n", "red"},
      {"bare Error: last falls to ERROR", "ERROR old\nError:\n", "old"},
      {"nothing", "all fine\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"error word inside", "an ERRORS line\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_me3_error(c.output), c.message) << c.what;
}

TEST(Me3ExitNote, Texts) {
  const std::string base = "Mod Engine 3 closed before the game started";
  struct Case {
    std::string output;
    std::optional<std::uint32_t> code;
    bool steam;
    std::string text;
  };
  std::vector<Case> cases = {
      {"Error:\n12: Steam is required\n", 1, true, "The game didn't start: Steam must be running, with you logged in."},
      {"noise: Steam is required somewhere\n", 1, true,
       "The game didn't start: Steam must be running, with you logged in."},
      {"Error: profile not found\n", 0, false, base + ": profile not found"},
      {"Error: profile not found\n", 2, false, base + " (exit code 2): profile not found"},
      {"just words\n  last words  \n\n", 0, false, base + ". Its last line: last words"},
      {"", 3, false, base + " (exit code 3). Press Send logs in Tools so Brannoc can see why."},
      {"", 0, false, base + ". Press Send logs in Tools so Brannoc can see why."},
      {"", std::nullopt, false, base + ". Press Send logs in Tools so Brannoc can see why."},
  };
  for (const auto& c : cases) {
    auto n = me3_exit_note(c.output, c.code);
    EXPECT_EQ(n.steam_required, c.steam) << c.output;
    EXPECT_EQ(n.text, c.text) << c.output;
  }
}

}  // namespace
}  // namespace orv
