#include "game/steam.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using K = SteamStateKind;

TEST(SteamState, Decision) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> pid, user;
    std::vector<SteamProcess> processes;
    SteamState want;
  };
  std::vector<SteamProcess> steam_at_40 = {{"explorer.exe", 4}, {"steam.exe", 40}};
  std::vector<Case> cases = {
      {"no process list", 40, 1, {}, SteamState::unknown("couldn't list running programs")},
      {"ready", 40, 1, steam_at_40, SteamState::of(K::Ready)},
      {"capitals", 40, 1, {{"STEAM.EXE", 40}}, SteamState::of(K::Ready)},
      {"pid 0", 0, 1, steam_at_40, SteamState::of(K::Starting)},
      {"pid of no steam.exe", 41, 1, steam_at_40, SteamState::of(K::Starting)},
      {"pid unreadable", std::nullopt, 1, steam_at_40, SteamState::unknown("couldn't read Steam's registry entry")},
      {"nobody logged in", 40, 0, steam_at_40, SteamState::of(K::NotLoggedIn)},
      {"user unreadable", 40, std::nullopt, steam_at_40, SteamState::unknown("couldn't read Steam's logged-in user")},
      {"not running", 40, 1, {{"explorer.exe", 4}}, SteamState::of(K::NotRunning)},
      {"stale pid", 99, 1, {{"explorer.exe", 4}}, SteamState::of(K::NotRunning)},
      {"pid of another name",
       4,
       1,
       {{"explorer.exe", 4}},
       SteamState::unknown("Steam's process has an unexpected name")},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_steam_state(c.pid, c.user, c.processes), c.want) << c.what;
}

TEST(SteamState, TextAndPlay) {
  EXPECT_EQ(steam_state_text(SteamState::of(K::Ready)), "Ready");
  EXPECT_EQ(steam_state_text(SteamState::of(K::NotLoggedIn)), "NotLoggedIn");
  EXPECT_EQ(steam_state_text(SteamState::unknown("couldn't list running programs")),
            "Unknown(\"couldn't list running programs\")");
  EXPECT_EQ(steam_state_text(SteamState::unknown("a \"b\" \\")), "Unknown(\"a \\\"b\\\" \\\\\")");
  EXPECT_TRUE(allows_play(SteamState::of(K::Ready)));
  EXPECT_TRUE(allows_play(SteamState::unknown("x")));
  EXPECT_FALSE(allows_play(SteamState::of(K::Starting)));
  EXPECT_FALSE(allows_play(SteamState::of(K::NotRunning)));
}

TEST(ProbeSteam, OncePerSecondAndUnknownIsDropped) {
  SteamPrompt p;
  p.state = SteamState::of(K::Starting);
  p.last_probe = 10.0;
  p.me3_unreachable = true;
  std::vector<SteamState> answers = {SteamState::unknown("x"), SteamState::of(K::Ready), SteamState::of(K::NotRunning)};
  std::size_t asked = 0;
  auto read = [&] { return answers[asked++]; };
  EXPECT_FALSE(probe_steam(p, 10.5, read));
  EXPECT_TRUE(probe_steam(p, 11.0, read));
  EXPECT_EQ(p.state, SteamState::of(K::Starting));  // Unknown keeps the old state
  EXPECT_TRUE(p.me3_unreachable);
  EXPECT_FALSE(probe_steam(p, 11.9, read));
  EXPECT_TRUE(probe_steam(p, 12.0, read));
  EXPECT_EQ(p.state, SteamState::of(K::Ready));
  EXPECT_TRUE(p.me3_unreachable);  // Ready keeps the reason
  EXPECT_TRUE(probe_steam(p, 13.5, read));
  EXPECT_EQ(p.state, SteamState::of(K::NotRunning));
  EXPECT_FALSE(p.me3_unreachable);
  EXPECT_EQ(asked, 3u);
}

}  // namespace
}  // namespace orv
