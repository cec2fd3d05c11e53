// The hidden after-game run with short waits, against a stand-in game (a process named
// nightreign.exe) and the loopback server.
#include "reports/after_game.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/locks.h"
#include "platform/child_process.h"
#include "reports/report_world.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::put_file;

class AfterGame : public test::ReportWorld {
 protected:
  void SetUp() override {
    ReportWorld::SetUp();
    game = dir / "nightreign.exe";
    fs::copy_file(test::fixture_program("game_standin"), game);
    put_file(install_crash_dir() / "c1" / "report.json", "{}");
    put_file(mod_logs() / "orvandel-events.log", "played\n");
    config.install_dir = install();
    config.manifest_url = manifest_url();
    timings.game_poll = 200ms;
    timings.game_give_up = 1500ms;
    timings.settle = 100ms;
    timings.upload_timeout = 10s;
  }
  // Starts the stand-in game for `ms`; it is waited for on a thread of its own, so that
  // an ended game leaves no zombie that still looks like the game.
  struct Game {
    Game() = default;
    Game(Game&&) = default;
    std::thread reaper;
    void wait_for(std::chrono::milliseconds) {
      if (reaper.joinable()) reaper.join();
    }
    ~Game() { wait_for({}); }
  };
  Game start_game(int ms) {
    env.set("ORV_GAME_SLEEP_MS", std::to_string(ms));
    platform::ChildOptions o;
    o.program = game;
    o.no_window = true;
    o.null_output = true;
    auto child = platform::spawn_child(o);
    EXPECT_TRUE(child) << child.error();
    Game g;
    if (child) {
      g.reaper = std::thread([c = std::make_shared<platform::ChildProcess>(std::move(child).value())] {
        c->wait_for(std::chrono::seconds(30));
      });
    }
    return g;
  }
  // Whether the task list shows the running stand-in; Wine's lists nothing, so there the
  // game is never seen and only the never-started paths can run.
  static bool game_seen() {
    const auto until = std::chrono::steady_clock::now() + 2s;
    do {
      if (game_running()) return true;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  void consent(bool crashes, bool logs) {
    InstallState s;
    s.crash_upload = crashes;
    s.logs_upload = logs;
    write_state(s);
  }
  std::size_t crashes_sent() { return server->uploads("/orvandel/crash").size(); }
  std::size_t logs_sent() { return server->uploads("/orvandel/logs").size(); }

  fs::path game;
  LauncherConfig config;
  ReportTimings timings;
};

TEST_F(AfterGame, AGameThatNeverStartsEndsTheRunWithoutSending) {
  consent(true, true);
  const auto t0 = std::chrono::steady_clock::now();
  run_after_game(config, timings);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 10s);
  EXPECT_EQ(crashes_sent(), 0u);
  EXPECT_EQ(logs_sent(), 0u);
}

TEST_F(AfterGame, AfterTheGameEndsTheChoicesReadThenAreSent) {
  consent(true, true);
  auto running = start_game(1500);
  if (!game_seen()) GTEST_SKIP() << "the system's process filter does not list the stand-in game";
  const auto t0 = std::chrono::steady_clock::now();
  run_after_game(config, timings);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 1500ms);  // waited for the game's end
  running.wait_for(5s);
  EXPECT_EQ(crashes_sent(), 1u);
  EXPECT_EQ(logs_sent(), 1u);
  EXPECT_EQ(test::get_file(install_crash_dir() / "c1" / ".sent"), "");
}

TEST_F(AfterGame, ChoicesSwitchedOffWhilePlayingSendNothing) {
  consent(true, true);
  auto running = start_game(1200);
  std::thread change([&] {
    std::this_thread::sleep_for(300ms);
    consent(false, false);
  });
  run_after_game(config, timings);
  change.join();
  running.wait_for(5s);
  EXPECT_EQ(crashes_sent(), 0u);
  EXPECT_EQ(logs_sent(), 0u);
}

TEST_F(AfterGame, CrashReportsAloneAndLogsEvenAfterAFailedCrashPass) {
  consent(true, false);
  auto first = start_game(600);
  if (!game_seen()) GTEST_SKIP() << "the system's process filter does not list the stand-in game";
  run_after_game(config, timings);
  first.wait_for(5s);
  EXPECT_EQ(crashes_sent(), 1u);
  EXPECT_EQ(logs_sent(), 0u);

  put_file(install_crash_dir() / "c2" / "report.json", "{}");
  consent(true, true);
  server->queue_answer("/orvandel/crash", 500);
  auto second = start_game(600);
  ASSERT_TRUE(game_seen());
  run_after_game(config, timings);
  second.wait_for(5s);
  EXPECT_EQ(crashes_sent(), 2u);
  EXPECT_EQ(logs_sent(), 1u);
  EXPECT_FALSE(fs::exists(install_crash_dir() / "c2" / ".sent"));
}

}  // namespace
}  // namespace orv
