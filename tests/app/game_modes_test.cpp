#include <thread>

#include <gtest/gtest.h>

#include "core/cli.h"
#include "core/debug_form.h"
#include "core/locks.h"
#include "game/mode_fixture.h"
#include "game/planted_link.h"

namespace orv {
namespace {

using test::ACCOUNT_A;
using test::ACCOUNT_B;
using test::GameModes;

TEST_F(GameModes, StartOver) {
  test::write_bytes(a / "NR0000.sl2", save(7));
  test::write_bytes(a / "NR0000.orv", save(8));
  test::write_bytes(a / "NR0000.orv.bak", save(9));
  auto [code, out] = run({"--start-over", std::to_string(ACCOUNT_A)});
  EXPECT_EQ(code, 0) << out;
  fs::path backups = install / "save-backups" / std::to_string(ACCOUNT_A);
  ASSERT_TRUE(fs::is_directory(backups));
  fs::path made = fs::directory_iterator(backups)->path();
  EXPECT_EQ(out, "StartedOver { backup: Some(" + debug(made) + "), moved: [\"NR0000.orv\", \"NR0000.orv.bak\"] }\n");
  EXPECT_EQ(test::read_bytes(a / "NR0000.orv"), save(7));
  EXPECT_EQ(test::read_bytes(made / "NR0000.orv"), save(8));

  auto [code2, out2] = run({"--start-over", "76561198000000001"});
  EXPECT_EQ(code2, 1);
  EXPECT_EQ(out2, "this account has no vanilla save (NR0000.sl2)\n");
}

// The install's save-backups is a link to a folder elsewhere: the start over stops before
// anything changed, and nothing reaches that folder.
TEST_F(GameModes, StartOverThroughALinkedBackupFolderChangesNothing) {
  test::OutsideFolder outside(env.dir() / "outside");
  if (!outside.plant(install / "save-backups", test::LinkTo::Folder)) GTEST_SKIP() << "no links here";
  test::write_bytes(a / "NR0000.sl2", save(7));
  test::write_bytes(a / "NR0000.orv", save(8));
  auto [code, out] = run({"--start-over", std::to_string(ACCOUNT_A)});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.rfind("making the backup folder " + path_text(install / "save-backups"), 0), 0u) << out;
  EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
  EXPECT_EQ(test::sorted_names_in(a), (std::vector<std::string>{"NR0000.orv", "NR0000.sl2"}));
  EXPECT_EQ(test::read_bytes(a / "NR0000.orv"), save(8));
}

TEST_F(GameModes, StartOverRefusesWhileTheGameRuns) {
  test::write_bytes(a / "NR0000.sl2", save(7));
  test::write_bytes(a / "NR0000.orv", save(8));
  fs::copy_file(test::fixture_program("game_standin"), env.dir() / "nightreign.exe");
  platform::set_env("ORV_GAME_SLEEP_MS", "5000");
  platform::ChildOptions o;
  o.program = env.dir() / "nightreign.exe";
  o.null_output = true;
  auto game = platform::spawn_child(o);
  platform::unset_env("ORV_GAME_SLEEP_MS");
  ASSERT_TRUE(game) << game.error();
  for (int i = 0; i < 100 && game_pids().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!game_running()) {
    game->kill();
    game->wait();
    // Wine's tasklist lists nothing, so there only the plumbing runs.
    GTEST_SKIP() << "the system's process filter does not list the stand-in game";
  }
  auto [code, out] = run({"--start-over", std::to_string(ACCOUNT_A)});
  game->kill();
  game->wait();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "the game is running\n");
  EXPECT_EQ(test::read_bytes(a / "NR0000.orv"), save(8));
  EXPECT_FALSE(fs::exists(install / "save-backups"));
}

TEST_F(GameModes, CheckSteam) {
  env.log_in(1, 0);
  auto [code, out] = run({"--check-steam"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "NotRunning (allows play: false)\n");

  // A process named steam.exe that Steam's registry names, with somebody logged in.
  fs::copy_file(test::fixture_program("game_standin"), env.dir() / "steam.exe");
  platform::set_env("ORV_GAME_SLEEP_MS", "8000");
  platform::ChildOptions o;
  o.program = env.dir() / "steam.exe";
  o.null_output = true;
  auto steam = platform::spawn_child(o);
  platform::unset_env("ORV_GAME_SLEEP_MS");
  ASSERT_TRUE(steam) << steam.error();
  env.log_in(0, steam->pid());
  auto [c1, o1] = run({"--check-steam"});
  env.log_in(7, steam->pid());
  auto [c2, o2] = run({"--check-steam"});
  env.log_in(7, 0);
  auto [c3, o3] = run({"--check-steam"});
  steam->kill();
  steam->wait();
  EXPECT_EQ(o1, "NotLoggedIn (allows play: false)\n");
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(o2, "Ready (allows play: true)\n");
  EXPECT_EQ(c2, 0);
  EXPECT_EQ(o3, "Starting (allows play: false)\n");
}

}  // namespace
}  // namespace orv
