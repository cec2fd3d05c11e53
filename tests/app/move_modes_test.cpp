// --move-install and --uninstall, run through the launcher itself from a folder of its own.
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "install/move_record.h"
#include "install/relocate_fixture.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "platform/fs_ops.h"
#include "support/build_paths.h"
#include "support/outside_job.h"
#include "support/test_server.h"

namespace orv {
namespace {

using test::full_tree;
using test::read_bytes;
using test::write_bytes;

class MoveModes : public test::MoveWorld {
 protected:
  void SetUp() override {
    MoveWorld::SetUp();
    fs::remove(exe);
    exe = launcher_dir / test::launcher_exe().filename();
    // A link to the build's launcher: it sees launcher_dir as its own folder.
    std::error_code ec;
    fs::create_hard_link(test::launcher_exe(), exe, ec);
    if (ec) fs::copy_file(test::launcher_exe(), exe);
    make_install();
  }
  // Runs the launcher. Another test on this machine may be running a stand-in game for a
  // few seconds, which the modes rightly refuse to work beside: then it runs again.
  std::pair<int, std::string> run(const std::vector<std::string>& args) {
    for (int attempt = 0;; ++attempt) {
      auto r = removing_the_launcher(args) ? run_leaving_programs(exe, args)
                                           : platform::run_capture(exe, args, std::chrono::seconds(120));
      EXPECT_TRUE(r) << r.error();
      if (!r) return {-1, ""};
      std::string out = r->out;
      std::erase(out, '\r');
      if (!game_seen(out) || attempt == 40) return {r->exit_code, out};
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }
  static bool removing_the_launcher(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--remove-launcher") != args.end();
  }
  // For the runs that leave the command deleting the launcher behind them.
  Result<platform::Captured> run_leaving_programs(const fs::path& program, const std::vector<std::string>& args) {
    return test::run_outside_job(program, args, tmp / "launcher-out.txt", std::chrono::seconds(120));
  }
  bool game_seen(const std::string& out) { return out.rfind("Close Nightreign", 0) == 0; }
};

TEST_F(MoveModes, MoveInstall) {
  const fs::path games = tmp / "Games";
  write_bytes(games / "other.txt", "x");
  auto [code, out] = run({"--move-install", path_text(games)});
  if (game_seen(out)) GTEST_SKIP() << out;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Moved Orvandel to " + path_text(games / "Orvandel") + ".\n");
  EXPECT_EQ(configured_install(), games / "Orvandel");
  EXPECT_TRUE(fs::exists(games / "Orvandel" / "mod" / "a.dll"));

  // Now the install is there: moving it there again is refused.
  std::tie(code, out) = run({"--move-install", path_text(games / "Orvandel")});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "That is already the install location.\n");

  // --copy on the same volume copies, then deletes the old entries.
  const fs::path copied = tmp / "copied";
  std::tie(code, out) = run({"--move-install", path_text(copied), "--copy"});
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out, "Moved Orvandel to " + path_text(copied) + ".\n");
  EXPECT_FALSE(fs::exists(games / "Orvandel"));
  EXPECT_EQ(configured_install(), copied);

  // --fresh leaves the files and points the launcher at an empty folder.
  std::tie(code, out) = run({"--move-install", path_text(tmp / "fresh"), "--fresh"});
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out, "Install location is now " + path_text(tmp / "fresh") + ". The old files are still in " +
                     path_text(copied) + ".\n");
  EXPECT_TRUE(fs::exists(copied / "mod" / "a.dll"));
  EXPECT_EQ(configured_install(), tmp / "fresh");

  // Without a folder the mode is not chosen: the next one named runs.
  std::tie(code, out) = run({"--check-drive", path_text(tmp.path()), "--move-install"});
  EXPECT_EQ(out, path_text(tmp.path()) + ": no drive warning\n");
}

TEST_F(MoveModes, Uninstall) {
  auto [code, out] = run({"--uninstall"});
  if (game_seen(out)) GTEST_SKIP() << out;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Orvandel was removed. Your save backups are still in " + path_text(install / "save-backups") + ".\n");
  EXPECT_TRUE(fs::exists(install / ".orvandel" / "state.json"));
  EXPECT_TRUE(fs::exists(exe));

  fs::remove(install / "notes.txt");
  write_bytes(launcher_dir / SETTINGS_FILE_NAME, "# mine\n");
  fs::path old = exe;
  old.replace_extension("exe.old");
  write_bytes(old, "left by an update");
  const fs::path license = launcher_dir / "fonts-license.txt";
  write_bytes(license, "the fonts' license");
  // An after-game copy of an earlier PLAY, waiting for the game: it holds the executable.
  platform::ChildOptions after_game;
  after_game.program = exe;
  after_game.args = {"--after-game"};
  after_game.no_window = true;
  auto copy = platform::spawn_child(after_game);
  ASSERT_TRUE(copy) << copy.error();
  std::tie(code, out) = run({"--uninstall", "--purge-backups", "--remove-launcher"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "Orvandel was removed.\n");
  EXPECT_TRUE(copy->wait_for(std::chrono::seconds(10))) << "the after-game copy still runs";
  EXPECT_FALSE(fs::exists(install)) << "[" << ::testing::PrintToString(test::sorted_names_in(install)) << "]";
  EXPECT_FALSE(fs::exists(launcher_dir / SETTINGS_FILE_NAME));
  // The launcher, its old copy and the license go about three seconds after it has ended.
  for (int i = 0; i < 200 && (fs::exists(exe) || fs::exists(old) || fs::exists(license)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(license));
}

// An update that read the settings before a move or an uninstall ran to its end (its
// manifest slow to come) finds the lock of the folder it was given free again. It writes
// nothing there, not even the folder: it stops with the text naming the folder the settings
// name now.
TEST_F(MoveModes, AnUpdateThatOutlastsAMoveOrAnUninstallWritesNothingWhereTheInstallWas) {
  const fs::path site = tmp / "site";
  itest::Release release(site / "orvandel", "1.1.0");
  release.add_file("core", "mod/a.dll", "the new release's");
  release.add_file("core", "mod/new.bin", "a file the installed release does not have");
  release.publish();
  test::TestServer server(site);
  const fs::path chosen = tmp / "chosen" / "Orvandel";
  const fs::path default_install = install;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path named_after;  // the install folder the settings name once the mode has run
  };
  const Case cases[] = {
      {"move", {"--move-install", path_text(tmp / "moved")}, tmp / "moved"},
      // Without the launcher's settings file the default folder is the install folder.
      {"uninstall", {"--uninstall", "--remove-launcher"}, default_install},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install = chosen;
    make_install();
    write_bytes(launcher_dir / SETTINGS_FILE_NAME,
                "install_dir = '" + path_text(chosen) + "'\nmanifest_url = '" +
                    server.url("/orvandel/manifest.json?hold=" + std::string(c.name)) + "'\n");
    platform::ChildOptions o;
    o.program = exe;
    o.args = {"--update"};
    o.stdout_file = tmp / "update.out";
    o.stderr_file = tmp / "update.err";
    auto update = platform::spawn_child(o);
    ASSERT_TRUE(update) << update.error();
    for (int i = 0; i < 2400 && server.held(c.name) == 0 && !update->try_wait(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(server.held(c.name), 1) << "the update did not ask for its manifest";

    auto [code, out] = run(c.args);
    if (game_seen(out)) {
      server.release(c.name);
      update->wait();
      GTEST_SKIP() << out;
    }
    ASSERT_EQ(code, 0) << out;
    ASSERT_EQ(configured_install(), c.named_after);
    const auto left = full_tree(chosen);

    server.release(c.name);
    const int updated = update->wait();
    std::string printed = read_bytes(tmp / "update.out");
    std::erase(printed, '\r');
    if (printed.rfind("error: close these first", 0) == 0) GTEST_SKIP() << printed;
    EXPECT_EQ(updated, 1) << printed;
    EXPECT_EQ(printed, "error: The settings now name " + path_text(c.named_after) +
                           " as the install folder. Restart the launcher, then try again.\n");
    EXPECT_EQ(full_tree(chosen), left);
  }
}

// A folder the launcher may not list would be left out of the copy and then deleted with
// the old entries: the copy refuses to start. Run as an ordinary user, for whom a folder
// without permissions is really unreadable.
TEST_F(MoveModes, AFolderThatCannotBeListedStopsACopy) {
  if (test::windows_build() || !test::run_ok("id", {"-u"})) GTEST_SKIP() << "Linux only";
  std::string why;
  if (!test::run_ok("chown", {"-R", "65534:65534", path_text(tmp.path())}, &why)) GTEST_SKIP() << why;
  fs::permissions(install / "mod" / "sub", fs::perms::none);
  const auto before = full_tree(install / "natives");
  const fs::path target = tmp / "moved";
  auto r = platform::run_capture("setpriv",
                                 {"--reuid=65534", "--regid=65534", "--clear-groups", path_text(exe), "--move-install",
                                  path_text(target), "--copy"},
                                 std::chrono::seconds(60));
  fs::permissions(install / "mod" / "sub", fs::perms::owner_all);
  if (!r) GTEST_SKIP() << r.error();
  if (game_seen(r->out)) GTEST_SKIP() << r->out;
  EXPECT_EQ(r->exit_code, 1) << r->out << r->err;
  EXPECT_EQ(r->out, path_text(install / "mod" / "sub") + ": Permission denied\n");
  EXPECT_TRUE(fs::exists(install / "mod" / "sub" / "c.txt"));
  EXPECT_EQ(full_tree(install / "natives"), before);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(configured_install(), install);
}

// Killed at any moment of a move (rename or copy) or an uninstall, and then run again
// with the same command, the launcher ends with the whole install in the one folder the
// settings name, nothing left in staging and the player's choices kept. (A longer run of
// this loop: bench/move_kill_loop.py.)
TEST_F(MoveModes, KilledAnywhereAndRunAgainEndsWithOneWholeInstall) {
  // Many top-level entries, so that a kill can fall between the renames as well.
  auto populate = [&] {
    make_install();
    for (int i = 0; i < 40; ++i)
      write_bytes(install / "mod" / "bulk" / (std::to_string(i) + ".bin"), std::string(20000, char('a' + i % 26)));
    for (int i = 0; i < 60; ++i) {
      const std::string name = "top" + std::to_string(i) + ".bin";
      write_bytes(install / name, name);
      state.components["core"].files[name] = "00";
    }
    ASSERT_FALSE(save_install_state(state, install));
  };
  auto entries_of = [](const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& [k, v] : full_tree(dir))
      if (k.rfind("mod/", 0) == 0 || k.rfind("save-backups/", 0) == 0 || k.rfind("top", 0) == 0) out[k] = v;
    return out;
  };
  populate();
  const auto original = entries_of(install);
  const fs::path old_install = install;
  const fs::path target = tmp / "moved";
  struct Mode {
    std::vector<std::string> args;
    bool moves;
  };
  const Mode modes[] = {{{"--move-install", path_text(target)}, true},
                        {{"--move-install", path_text(target), "--copy"}, true},
                        {{"--uninstall"}, false}};
  std::mt19937 random(20261216);
  const int runs = test::windows_build() ? 2 : 3;
  for (const Mode& mode : modes) {
    auto reset = [&] {
      remove_path(old_install);
      remove_path(target);
      fs::remove(launcher_dir / SETTINGS_FILE_NAME);
      install = old_install;
      populate();
    };
    reset();
    const auto start = std::chrono::steady_clock::now();
    auto [code, out] = run(mode.args);
    if (game_seen(out)) GTEST_SKIP() << out;
    ASSERT_EQ(code, 0) << out;
    const auto full_run = std::chrono::steady_clock::now() - start;
    for (int n = 0; n < runs; ++n) {
      reset();
      platform::ChildOptions o;
      o.program = exe;
      o.args = mode.args;
      o.null_output = true;
      auto child = platform::spawn_child(o);
      ASSERT_TRUE(child) << child.error();
      const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(full_run) * (random() % 1000) / 1000;
      std::this_thread::sleep_for(wait);
      child->kill();
      const bool ended_by_itself = child->wait() == 0;

      std::tie(code, out) = run(mode.args);
      const std::string where = mode.args.back() + " run " + std::to_string(n) + ": " + out;
      const fs::path now = configured_install();
      const InstallState kept = load_install_state(now);
      EXPECT_EQ(kept.crash_upload, true) << where;
      EXPECT_TRUE(kept.move_prompted) << where;
      if (mode.moves) {
        // The same move again succeeds: it finishes what was stopped, or does it again.
        if (ended_by_itself) {
          EXPECT_EQ(out, "That is already the install location.\n") << where;
        } else {
          EXPECT_EQ(code, 0) << where;
        }
        EXPECT_EQ(now, target) << where;
        EXPECT_EQ(entries_of(target), original) << where;
        EXPECT_TRUE(entries_of(old_install).empty()) << where;
        EXPECT_FALSE(fs::exists(target / MOVE_STAGING_NAME)) << where;
      } else {
        EXPECT_EQ(code, 0) << where;
        EXPECT_EQ(now, old_install) << where;
        for (auto& [k, v] : entries_of(old_install)) EXPECT_EQ(k.rfind("save-backups/", 0), 0u) << where << k;
        EXPECT_TRUE(kept.components.empty()) << where;
      }
      EXPECT_FALSE(fs::exists(launcher_dir / "orvandel-launcher.move")) << where;
    }
  }
}

// The new folder's state file cannot be written under its temporary name while another
// program holds a leftover of that name open (Windows): its removal is tried again for
// 3.25 s and then fails in the system's own words; let go within that time, the move goes
// ahead.
TEST_F(MoveModes, AHeldTemporaryStateFileIsWaitedForThenNamedInTheSystemsWords) {
  if (!test::windows_build()) GTEST_SKIP() << "an open file blocks a rename on Windows only";
  const fs::path fresh = tmp / "fresh";
  write_bytes(fresh / ".orvandel" / "state.json", "{}");
  const fs::path held_name = fresh / ".orvandel" / "state.json.tmp";
  write_bytes(held_name, "left over");
  {
    test::HeldFile held(held_name);
    ASSERT_TRUE(held.holding());
    auto [code, out] = run({"--move-install", path_text(fresh), "--fresh"});
    if (game_seen(out)) GTEST_SKIP() << out;
    EXPECT_EQ(code, 1);
    // Access denied, or the sharing violation of a file another program holds open.
    const std::string prefix = path_text(fresh) + ": ";
    ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
    const std::string reason = out.substr(prefix.size());
    EXPECT_TRUE(reason == platform::os_error_text(platform::access_denied_error()) + "\n" ||
                reason.find("(os error 32)\n") != std::string::npos)
        << out;
    EXPECT_EQ(configured_install(), install);
  }
  test::HeldFile held(held_name);
  ASSERT_TRUE(held.holding());
  std::thread let_go([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    held.release();
  });
  auto [code, out] = run({"--move-install", path_text(fresh), "--fresh"});
  let_go.join();
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(configured_install(), fresh);
}

// Targets the system reaches otherwise than their text reads. Through a link into the
// install's mod folder and ".." out of it again, the target is a folder of the install
// that only that link leads to: it is refused as lying in mod, by a copy and by renames
// alike, before anything is copied or renamed. ".." after a folder that does not exist
// leads nowhere and is refused with the path as given.
TEST_F(MoveModes, ATargetIsTakenAsTheSystemReachesIt) {
  const fs::path elsewhere = tmp / "elsewhere";
  fs::create_directories(elsewhere);
  std::error_code ec;
  fs::create_directory_symlink(install / "mod", elsewhere / "lnk", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  const fs::path through_mod = elsewhere / "lnk" / ".." / "x";
  const fs::path after_missing = elsewhere / "missing" / ".." / "x";
  struct Case {
    const char* name;
    fs::path target;
    bool copy;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"copy through a link into mod", through_mod, true, "The new folder can't be inside the install's mod folder."},
      {"renames through a link into mod", through_mod, false,
       "The new folder can't be inside the install's mod folder."},
      {"copy past a missing folder", after_missing, true,
       "The folder " + path_text(after_missing) + " can't be reached: \"..\" follows a folder that doesn't exist."},
      {"renames past a missing folder", after_missing, false,
       "The folder " + path_text(after_missing) + " can't be reached: \"..\" follows a folder that doesn't exist."},
  };
  const std::map<std::string, std::string> before = full_tree(install);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--move-install", path_text(c.target)};
    if (c.copy) args.push_back("--copy");
    auto [code, out] = run(args);
    if (game_seen(out)) GTEST_SKIP() << out;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, c.out + "\n");
    EXPECT_TRUE(full_tree(install) == before);
    EXPECT_FALSE(fs::exists(install / "x"));
    EXPECT_FALSE(fs::exists(elsewhere / "x"));
    EXPECT_EQ(settings_text(), "<none>");
    EXPECT_FALSE(fs::exists(move_record_path(launcher_dir)));
  }
}

// Under Wine the command interpreter expands a %NAME% inside a variable's value a second
// time: a launcher in a folder whose name holds one must not delete another folder's files.
TEST_F(MoveModes, RemovingTheLauncherInAFolderNamedWithPercentSigns) {
  const std::optional<std::string> user = platform::get_env("USERNAME");
  const fs::path odd = tmp / "%USERNAME%";
  const fs::path expanded = tmp / (user ? *user : "nobody");
  write_bytes(expanded / exe.filename(), "another folder's launcher");
  fs::create_directories(odd);
  const fs::path odd_exe = odd / exe.filename();
  fs::create_hard_link(exe, odd_exe);
  for (auto& e : fs::directory_iterator(launcher_dir))
    if (e.path().filename() != exe.filename()) fs::rename(e.path(), odd / e.path().filename());
  launcher_dir = odd;
  auto r = run_leaving_programs(odd_exe, {"--uninstall", "--remove-launcher"});
  ASSERT_TRUE(r) << r.error();
  if (game_seen(r->out)) GTEST_SKIP() << r->out;
  EXPECT_EQ(r->exit_code, 0) << r->out;
  for (int i = 0; i < 200 && fs::exists(odd_exe); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(odd_exe));
  EXPECT_EQ(read_bytes(expanded / exe.filename()), "another folder's launcher");
}

}  // namespace
}  // namespace orv
