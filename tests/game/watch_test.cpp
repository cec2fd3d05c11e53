#include "game/watch.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/processes.h"
#include "support/build_paths.h"
#include "support/save_writer.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

// Sets the stand-ins' variables for one test and removes them afterwards.
class StandinEnv {
 public:
  ~StandinEnv() {
    for (auto& n : names_) platform::unset_env(n);
  }
  void set(const std::string& name, const std::string& value) {
    platform::set_env(name, value);
    names_.push_back(name);
  }

 private:
  std::vector<std::string> names_;
};

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    log = dir / "me3-output.log";
    pid_file = dir / "game.pid";
    env.set("ORV_GAME_PID_FILE", path_text(pid_file));
    env.set("ORV_GAME_SLEEP_MS", "1000");
  }
  // The stand-in game's pid once it has written it.
  std::vector<std::uint32_t> game_pids() {
    std::ifstream in(pid_file);
    std::uint32_t pid = 0;
    if (in >> pid) return {pid};
    return {};
  }
  void stderr_text(const std::string& text) {
    test::write_bytes(dir / "stderr.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    env.set("ORV_ME3_STDERR_FILE", path_text(dir / "stderr.txt"));
  }
  // Starts the stand-in Mod Engine 3 and watches it into `out`. A stand-in that cannot be
  // started (a loaded machine may refuse) fails the test there: call it through
  // ASSERT_NO_FATAL_FAILURE, so the test stops too.
  void run(GameSessionState& out, int rounds = 40, std::vector<std::uint32_t>* started = nullptr) {
    platform::ChildOptions o;
    o.program = test::fixture_program("me3_standin");
    o.args = {"launch", "-g", "nightreign", "-p", "x.me3"};
    o.stderr_file = log;
    o.null_output = true;
    auto child = platform::spawn_child(o);
    ASSERT_TRUE(child) << child.error();
    GameSession session;
    bool repainted = false;
    WatchOptions w{rounds, std::chrono::milliseconds(50), [this] { return game_pids(); }};
    const std::vector<std::uint32_t> game = watch_game_start(
        std::move(*child), {}, log, session, [&] { repainted = true; }, w);
    EXPECT_TRUE(repainted);
    out = session.get();
    if (started) *started = game;
  }

  test::TempDir dir;
  StandinEnv env;
  fs::path log, pid_file;
};

TEST_F(Watch, GameStarted) {
  env.set("ORV_ME3_GAME", path_text(test::fixture_program("game_standin")));
  env.set("ORV_ME3_SLEEP_MS", "8000");
  GameSessionState s;
  ASSERT_NO_FATAL_FAILURE(run(s, 200));
  EXPECT_EQ(s.outcome, GameOutcomeKind::GameStarted);
}

TEST_F(Watch, GameStartedAsMe3Ends) {
  env.set("ORV_ME3_GAME", path_text(test::fixture_program("game_standin")));
  env.set("ORV_ME3_WAIT_FOR", path_text(pid_file));  // ends right after the game appears
  GameSessionState s;
  ASSERT_NO_FATAL_FAILURE(run(s, 200));
  EXPECT_EQ(s.outcome, GameOutcomeKind::GameStarted);
}

// A game seen to start is watched on until it has ended; the window learns of each in turn.
TEST_F(Watch, TheStartedGameIsWatchedToItsEnd) {
  env.set("ORV_ME3_GAME", path_text(test::fixture_program("game_standin")));
  env.set("ORV_ME3_WAIT_FOR", path_text(pid_file));
  GameSessionState s;
  std::vector<std::uint32_t> game;
  ASSERT_NO_FATAL_FAILURE(run(s, 200, &game));
  ASSERT_EQ(s.outcome, GameOutcomeKind::GameStarted);
  EXPECT_EQ(game, game_pids());
  GameSession session;
  session.set(s);
  bool close = false;
  const SessionAction started = handle_game_session(session, close, 0, [] { return SteamState{}; });
  EXPECT_TRUE(started.finished);
  EXPECT_TRUE(started.game_started);
  EXPECT_FALSE(started.game_ended);

  // The pid file outlives the game: the run is watched on the system's list.
  WatchOptions w{200, std::chrono::milliseconds(50), [this] {
                   std::vector<std::uint32_t> running;
                   const auto listed = platform::process_snapshot();
                   for (const std::uint32_t pid : game_pids())
                     if (listed && std::any_of(listed->begin(), listed->end(),
                                               [&](const platform::ProcessEntry& e) { return e.pid == pid; }))
                       running.push_back(pid);
                   return running;
                 }};
  w.run_interval = std::chrono::milliseconds(20);
  bool repainted = false;
  const auto began = std::chrono::steady_clock::now();
  watch_game_run(
      game, session, [&] { repainted = true; }, w);
  EXPECT_TRUE(repainted);
  // The stand-in game lives for a second.
  EXPECT_GT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
  const SessionAction ended = handle_game_session(session, close, 0, [] { return SteamState{}; });
  EXPECT_TRUE(ended.finished);
  EXPECT_TRUE(ended.game_ended);
  EXPECT_FALSE(ended.close_window);
}

TEST_F(Watch, Me3EndsWithSteamRequired) {
  stderr_text("INFO starting\nError:\n0: Steam is required\n");
  env.set("ORV_ME3_EXIT", "1");
  GameSessionState s;
  ASSERT_NO_FATAL_FAILURE(run(s));
  ASSERT_EQ(s.outcome, GameOutcomeKind::Me3Exited);
  EXPECT_EQ(s.code, 1u);
  std::string output = s.me3_output;
  std::erase(output, '\r');  // standard error is a text stream on Windows
  EXPECT_EQ(output, "INFO starting\nError:\n0: Steam is required\n");

  GameSession session;
  session.set(s);
  bool close = true;
  auto action = handle_game_session(session, close, 12.5, [] { return SteamState::unknown("x"); });
  EXPECT_TRUE(action.finished);
  EXPECT_FALSE(action.close_window);
  EXPECT_FALSE(close);
  ASSERT_TRUE(action.note);
  EXPECT_EQ(action.note->text, "The game didn't start: Steam must be running, with you logged in.");
  EXPECT_EQ(action.note->colour, note_colour::error);
  ASSERT_TRUE(action.steam_prompt);
  EXPECT_EQ(action.steam_prompt->state, SteamState::of(SteamStateKind::Ready));  // Unknown shows as Ready
  EXPECT_TRUE(action.steam_prompt->me3_unreachable);
  EXPECT_EQ(action.steam_prompt->last_probe, 12.5);
  // Taken: the next frame finds nothing.
  EXPECT_FALSE(handle_game_session(session, close, 13, [] { return SteamState{}; }).finished);
}

TEST_F(Watch, Me3EndsWithAnErrorLine) {
  stderr_text("2025 ERROR me3: launch failed error=\"no game\"\n");
  env.set("ORV_ME3_EXIT", "3");
  GameSessionState s;
  ASSERT_NO_FATAL_FAILURE(run(s));
  ASSERT_EQ(s.outcome, GameOutcomeKind::Me3Exited);
  GameSession session;
  session.set(s);
  bool close = true;
  auto action = handle_game_session(session, close, 0, [] { return SteamState{}; });
  ASSERT_TRUE(action.note);
  EXPECT_EQ(action.note->text, "Mod Engine 3 closed before the game started (exit code 3): no game");
  EXPECT_FALSE(action.steam_prompt);
  EXPECT_FALSE(action.close_window);
}

TEST_F(Watch, TimesOut) {
  env.set("ORV_ME3_SLEEP_MS", "3000");
  GameSessionState s;
  ASSERT_NO_FATAL_FAILURE(run(s, 4));
  EXPECT_EQ(s.outcome, GameOutcomeKind::TimedOut);
  GameSession session;
  session.set(s);
  bool close = true;
  auto action = handle_game_session(session, close, 0, [] { return SteamState{}; });
  EXPECT_TRUE(action.close_window);
  EXPECT_FALSE(action.note);
}

TEST(LogTail, LastSixtyFourKibibytes) {
  test::TempDir dir;
  EXPECT_EQ(read_log_tail(std::nullopt), "");
  EXPECT_EQ(read_log_tail(dir / "none.log"), "");
  std::string big(70000, 'a');
  big +=
      "\xff"
      "end";
  test::write_bytes(dir / "big.log", std::vector<std::uint8_t>(big.begin(), big.end()));
  std::string tail = read_log_tail(dir / "big.log");
  EXPECT_EQ(tail.size(), 65536u - 1 + 3);  // the bad byte became U+FFFD
  EXPECT_EQ(tail.substr(tail.size() - 6),
            "\xEF\xBF\xBD"
            "end");
}

}  // namespace
}  // namespace orv
