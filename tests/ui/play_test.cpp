// PLAY through the real frame, with stand-ins for Mod Engine 3 and the game: one game at a
// time, and the note that follows the game from its start to its end.
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/process_list.h"
#include "game/game_env.h"
#include "game/launch.h"
#include "platform/child_process.h"
#include "platform/self.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "ui/frame_driver.h"
#include "ui/models/frame_rules.h"

namespace orv::ui {
namespace {

using namespace std::chrono_literals;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An install with a profile and the choices that keep the window open after the launch,
// Mod Engine 3's stand-in where the launcher looks for it, the game's stand-in named as the
// game, and an account with a sound save. Steam's registry names this test's own process,
// which is no Steam: the launch goes on with a note that Steam could not be checked.
class PlayButton : public test::FrameDriver {
 protected:
  void SetUp() override {
    test::FrameDriver::SetUp();
    if (!game_pids().empty()) GTEST_SKIP() << "a game of another test is running";
    InstallState s;
    s.crash_upload = false;
    s.logs_upload = false;
    s.close_on_launch = false;
    s.profile = "orvandel.me3";
    ASSERT_FALSE(save_install_state(s, install));
    write(install / "orvandel.me3", "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n");
    ASSERT_FALSE(save_install_location(install.parent_path(), install));
    const fs::path me3 = env.local() / "Programs" / "quellbrook" / "me3" / "bin" / "me3.exe";
    fs::create_directories(me3.parent_path());
    fs::copy_file(orv::test::fixture_program("me3_standin"), me3);
    fs::create_directories(game.parent_path());
    fs::copy_file(orv::test::fixture_program("game_standin"), game);
    const fs::path account = env.account(std::to_string(orv::test::ACCOUNT_A));
    orv::test::write_bytes(account / "NR0000.orv", orv::test::sound_save(orv::test::ACCOUNT_A));
    env.log_in(orv::test::account_id_of(orv::test::ACCOUNT_A), platform::current_pid());
    vars.set("ORV_ME3_ARGS_FILE", path_text(me3_args));
  }
  void TearDown() override {
    // The next test that looks for the game must not find this one's.
    for (int i = 0; i < 200 && !game_pids().empty(); ++i) std::this_thread::sleep_for(50ms);
    test::FrameDriver::TearDown();
  }
  // Presses the big button in the action area.
  void press_play() {
    const ImVec2 button(830, 574);
    frame(button);
    frame(button, true);
    frame(button);
    frame();
  }
  std::string note() const { return app->status ? app->status->text : std::string("<none>"); }

  orv::test::GameEnv env;
  orv::test::EnvGuard vars;
  fs::path install = env.dir() / "games" / "install";
  fs::path game = env.dir() / "game" / "nightreign.exe";
  fs::path me3_args = env.dir() / "me3-args.txt";
};

// With a game running, PLAY starts nothing (no save migration, no Mod Engine 3, no watch)
// and says why.
TEST_F(PlayButton, WhileTheGameRunsChangesNothing) {
  vars.set("ORV_GAME_SLEEP_MS", "60000");
  platform::ChildOptions o;
  o.program = game;
  o.no_window = true;
  auto running = platform::spawn_child(o);
  ASSERT_TRUE(running) << running.error();
  for (int i = 0; i < 400 && game_pids().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(game_pids().empty());
  // Only the vanilla save: the saves' preparation would copy it to the mod save.
  const fs::path account = env.account(std::to_string(orv::test::ACCOUNT_A));
  fs::rename(account / "NR0000.orv", account / "NR0000.sl2");
  open_real(install);
  ASSERT_TRUE(wait_idle());
  press_play();
  EXPECT_EQ(app->status, (StatusNote{ALREADY_RUNNING_NOTE, note_colour::caveat}));
  EXPECT_FALSE(app->game.session);
  EXPECT_FALSE(app->dialogs.save_problem);
  EXPECT_FALSE(fs::exists(me3_args)) << "Mod Engine 3 was started";
  EXPECT_FALSE(fs::exists(account / "NR0000.orv")) << "the saves were prepared";
  EXPECT_TRUE(running->kill());
  running->wait();
}

// The launch's note says the game is starting, then that it runs, then that it has closed;
// PLAY in between starts no second game.
TEST_F(PlayButton, TheNoteFollowsTheGameFromStartToEnd) {
  vars.set("ORV_GAME_SLEEP_MS", "4000");
  vars.set("ORV_ME3_GAME", path_text(game));
  open_real(install);
  ASSERT_TRUE(wait_idle());
  press_play();
  ASSERT_TRUE(app->game.session) << note();
  const std::string rest = "couldn't check Steam (Steam's process has an unexpected name); make sure it is running";
  EXPECT_EQ(app->status, (StatusNote{std::string(STARTING_NOTE) + " \u00b7 " + rest, note_colour::success}));
  ASSERT_TRUE(frames_until([&] { return note().starts_with(GAME_RUNNING_NOTE); })) << note();
  EXPECT_EQ(app->status, (StatusNote{std::string(GAME_RUNNING_NOTE) + " \u00b7 " + rest, note_colour::success}));
  EXPECT_FALSE(app->game.session);

  fs::remove(me3_args);
  press_play();
  EXPECT_EQ(app->status, (StatusNote{ALREADY_RUNNING_NOTE, note_colour::caveat}));
  EXPECT_FALSE(fs::exists(me3_args)) << "a second Mod Engine 3 was started";

  ASSERT_TRUE(frames_until([&] { return note() == GAME_CLOSED_NOTE; }, 20)) << note();
  EXPECT_EQ(app->status->colour, note_colour::neutral);
}

}  // namespace
}  // namespace orv::ui
