#include "game/launch.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/locks.h"
#include "game/game_env.h"
#include "game/planted_link.h"
#include "game/profile.h"
#include "game/save_folders.h"
#include "game/seeds.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "support/build_paths.h"

namespace orv {
namespace {

using test::ACCOUNT_A;

std::string slurp(const fs::path& p) {
  auto b = test::read_bytes(p);
  std::string s(b.begin(), b.end());
  std::erase(s, '\r');
  return s;
}

void write_text(const fs::path& p, const std::string& s) {
  test::write_bytes(p, std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// An install with a profile, a PATH folder holding the Mod Engine 3 stand-in as me3.exe,
// a game stand-in named nightreign.exe, and an account folder with a sound save.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    install = env.dir() / "install";
    profile = install / "orvandel.me3";
    fs::create_directories(install / "natives");
    write_text(profile, "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n");
    bin = env.dir() / "bin";
    fs::create_directories(bin);
    fs::copy_file(test::fixture_program("me3_standin"), bin / "me3.exe");
    fs::copy_file(test::fixture_program("game_standin"), env.dir() / "nightreign.exe");
    account = env.account(std::to_string(ACCOUNT_A));
    test::write_bytes(account / "NR0000.orv", test::sound_save(ACCOUNT_A));
    env.log_in(test::account_id_of(ACCOUNT_A));
    char sep = fs::path::preferred_separator == '\\' ? ';' : ':';
    old_path = platform::get_env("PATH");
    platform::set_env("PATH", path_text(bin) + sep + old_path.value_or(""));
    set("ORV_ME3_ARGS_FILE", path_text(env.dir() / "me3-args.txt"));
    set("ORV_GAME_SLEEP_MS", "300");
  }
  void TearDown() override {
    // The next test that looks for the game must not find this one's stand-in.
    for (int i = 0; i < 100 && !game_pids().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (old_path) platform::set_env("PATH", *old_path);
    for (auto& n : vars) platform::unset_env(n);
  }
  void set(const std::string& name, const std::string& value) {
    platform::set_env(name, value);
    vars.push_back(name);
  }
  // Finds Mod Engine 3 the way the installer does: the launcher's own copy (all three
  // files), else me3.exe in the test's bin folder while that is on PATH.
  Me3Lookup lookup() {
    Me3Lookup l;
    l.managed_exe = [this]() -> std::optional<fs::path> {
      fs::path own = env.local() / "Orvandel" / "me3-0.13.0" / "bin";
      for (const char* f : {"me3.exe", "me3-launcher.exe", "me3_mod_host.dll"})
        if (!fs::exists(own / f)) return std::nullopt;
      return own / "me3.exe";
    };
    l.find = [this, managed = l.managed_exe]() -> std::optional<fs::path> {
      if (auto own = managed()) return own;
      if (platform::get_env("PATH").value_or("").rfind(path_text(bin), 0) == 0 && fs::exists(bin / "me3.exe"))
        return bin / "me3.exe";
      return std::nullopt;
    };
    l.version = [](const fs::path& exe) -> std::optional<std::string> {
      auto r = platform::run_capture(exe, {"--version"}, std::chrono::seconds(30));
      if (!r) return std::nullopt;
      std::istringstream words(r->out);
      for (std::string w; words >> w;) {
        w.erase(0, w.find_first_not_of('v'));
        if (!w.empty() && w[0] >= '0' && w[0] <= '9') return w;
      }
      return std::nullopt;
    };
    return l;
  }
  LaunchRequest request() {
    LaunchRequest r;
    r.me3 = lookup();
    r.install_dir = install;
    r.profile = profile;
    r.state.seeds_off = {4};
    r.default_close_on_launch = true;
    r.relink_aliases = [this] { ++relinked; };
    r.repaint = [] {};
    r.watch.rounds = 200;
    r.watch.interval = std::chrono::milliseconds(50);
    return r;
  }
  // Waits for the watch to report and hands the outcome to the frame's handler.
  SessionAction outcome(const LaunchResult& r, bool& close) {
    for (int i = 0; i < 400; ++i) {
      auto a = handle_game_session(r.session.value(), close, 1.0, [] { return SteamState::of(SteamStateKind::Ready); });
      if (a.finished) return a;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the watch never reported";
    return {};
  }

  test::GameEnv env;
  fs::path install, profile, bin, account;
  std::optional<std::string> old_path;
  std::vector<std::string> vars;
  int relinked = 0;
};

TEST_F(Launch, StartsMe3WithTheProfileAndSeesTheGameStart) {
  set("ORV_ME3_GAME", path_text(env.dir() / "nightreign.exe"));
  set("ORV_ME3_SLEEP_MS", "4000");
  auto r = launch_via_me3(request(), {"copied your vanilla save to NR0000.orv"});
  ASSERT_TRUE(r.note);
  EXPECT_EQ(r.note->text, "Starting Nightreign via me3 \u00b7 copied your vanilla save to NR0000.orv");
  EXPECT_EQ(r.note->colour, note_colour::success);
  ASSERT_TRUE(r.session);
  EXPECT_TRUE(r.close_after_launch);
  bool close = r.close_after_launch;
  auto a = outcome(r, close);
  EXPECT_TRUE(a.close_window);
  EXPECT_FALSE(a.note);

  auto args = lines_of(slurp(env.dir() / "me3-args.txt"));
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(fs::path(u8path(args[0].substr(4))), install);  // runs in the profile's folder
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"launch", "-g", "nightreign", "-p", path_text(profile)}));
  EXPECT_EQ(relinked, 1);
  EXPECT_EQ(slurp(seed_switches_path(install)).substr(slurp(seed_switches_path(install)).rfind("off")), "off = [4]\n");
}

TEST_F(Launch, OwnCopyGetsItsBinariesFolder) {
  fs::path own = env.local() / "Orvandel" / "me3-0.13.0" / "bin";
  fs::create_directories(own);
  fs::copy_file(test::fixture_program("me3_standin"), own / "me3.exe");
  write_text(own / "me3-launcher.exe", "x");
  write_text(own / "me3_mod_host.dll", "x");
  set("ORV_ME3_EXIT", "0");
  auto r = launch_via_me3(request(), {});
  ASSERT_TRUE(r.session);
  bool close = false;
  auto a = outcome(r, close);
  ASSERT_TRUE(a.note);
  EXPECT_EQ(a.note->text,
            "Mod Engine 3 closed before the game started. Press Send logs in Tools so Brannoc can see why.");
  auto args = lines_of(slurp(env.dir() / "me3-args.txt"));
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args[1], "--windows-binaries-dir");
  EXPECT_EQ(fs::path(u8path(args[2])), own);
}

TEST_F(Launch, Me3SaysSteamIsRequired) {
  write_text(env.dir() / "stderr.txt", "Error:\n0: Steam is required\n");
  set("ORV_ME3_STDERR_FILE", path_text(env.dir() / "stderr.txt"));
  set("ORV_ME3_EXIT", "1");
  auto req = request();
  req.state.close_on_launch = true;
  auto r = launch_via_me3(req, {});
  ASSERT_TRUE(r.session);
  bool close = r.close_after_launch;
  auto a = outcome(r, close);
  ASSERT_TRUE(a.note);
  EXPECT_EQ(a.note->text, "The game didn't start: Steam must be running, with you logged in.");
  ASSERT_TRUE(a.steam_prompt);
  EXPECT_TRUE(a.steam_prompt->me3_unreachable);
  EXPECT_FALSE(a.close_window);
  // Its error output is kept in me3-output.log in the launcher's data folder.
  EXPECT_EQ(slurp(env.local() / "Orvandel" / "me3-output.log"), "Error:\n0: Steam is required\n");
}

// Mod Engine 3 goes on running after the game has appeared; once it ends it is collected, and
// no zombie of it stays beside the window.
TEST_F(Launch, Me3LeftRunningOnceTheGameRunsLeavesNoZombie) {
  if (test::windows_build()) GTEST_SKIP() << "an ended process without handles is gone on Windows";
  set("ORV_ME3_GAME", path_text(env.dir() / "nightreign.exe"));
  set("ORV_ME3_SLEEP_MS", "1000");
  auto r = launch_via_me3(request(), {});
  ASSERT_TRUE(r.session);
  bool close = false;
  EXPECT_TRUE(outcome(r, close).game_started);
  // Listed once the game runs: before, the game's own process may still show as me3.exe.
  std::optional<std::uint32_t> me3;
  for (const ProcessInfo& p : list_processes())
    if (p.path && *p.path == bin / "me3.exe") me3 = p.pid;
  ASSERT_TRUE(me3) << "Mod Engine 3 is not running";
  const fs::path proc = "/proc/" + std::to_string(*me3);
  for (int i = 0; i < 500 && fs::exists(proc); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(proc)) << "Mod Engine 3 ended and stays as a zombie";
}

// PLAY while the game runs starts nothing and looks at nothing else: not Mod Engine 3, not
// Steam, not the saves.
TEST_F(Launch, PlayWhileTheGameRunsOnlyShowsTheNote) {
  set("ORV_GAME_SLEEP_MS", "30000");
  platform::ChildOptions o;
  o.program = env.dir() / "nightreign.exe";
  o.no_window = true;
  auto game = platform::spawn_child(o);
  ASSERT_TRUE(game) << game.error();
  for (int i = 0; i < 400 && game_pids().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Only the vanilla save: the saves' preparation would copy it to the mod save.
  fs::rename(account / "NR0000.orv", account / "NR0000.sl2");
  PlayRequest p;
  p.profile = profile;
  int looked_for_me3 = 0;
  p.me3.find = [&]() -> std::optional<fs::path> {
    ++looked_for_me3;
    return bin / "me3.exe";
  };
  int asked_steam = 0;
  const PlayDecision d = play(p, [&] {
    ++asked_steam;
    return SteamState::of(SteamStateKind::Ready);
  });
  EXPECT_EQ(d.step, PlayStep::Note);
  EXPECT_EQ(d.note,
            (StatusNote{"Nightreign is already running. Close it before you start it again.", note_colour::caveat}));
  EXPECT_FALSE(d.me3_detected);
  EXPECT_EQ(looked_for_me3, 0);
  EXPECT_EQ(asked_steam, 0);
  EXPECT_FALSE(fs::exists(account / "NR0000.orv"));
  EXPECT_TRUE(game->kill());
  game->wait();
}

TEST_F(Launch, Me3EndsWithAnErrorLine) {
  write_text(env.dir() / "stderr.txt", "INFO loading\nError: profile not found\n");
  set("ORV_ME3_STDERR_FILE", path_text(env.dir() / "stderr.txt"));
  set("ORV_ME3_EXIT", "2");
  auto r = launch_via_me3(request(), {});
  bool close = r.close_after_launch;
  auto a = outcome(r, close);
  ASSERT_TRUE(a.note);
  EXPECT_EQ(a.note->text, "Mod Engine 3 closed before the game started (exit code 2): profile not found");
  EXPECT_FALSE(a.steam_prompt);
}

TEST_F(Launch, TimesOutWithAShortWatch) {
  set("ORV_ME3_SLEEP_MS", "3000");
  auto req = request();
  req.watch.rounds = 4;
  req.state.close_on_launch = false;
  auto r = launch_via_me3(req, {});
  EXPECT_FALSE(r.close_after_launch);
  bool close = r.close_after_launch;
  auto a = outcome(r, close);
  EXPECT_TRUE(a.finished);
  EXPECT_FALSE(a.note);
  EXPECT_FALSE(a.close_window);
}

TEST_F(Launch, RiskySavefileGetsTheCustomSaveProfile) {
  std::string risky;
  for (std::size_t len = 11; len < 24 && risky.empty(); ++len) {
    std::string name = "NR0000" + std::string(len - 6, 'r');
    if (len != 14 && is_risky_save_path(account / name)) risky = name;
  }
  write_text(profile, "savefile = \"" + risky + "\"\n");
  set("ORV_ME3_EXIT", "0");
  auto r = launch_via_me3(request(), {});
  ASSERT_TRUE(r.session);
  bool close = false;
  outcome(r, close);
  fs::path custom = install / "orvandel-custom-save.me3";
  EXPECT_EQ(read_profile_savefile(install, custom), "NR0000.orv");
  EXPECT_EQ(lines_of(slurp(env.dir() / "me3-args.txt")).back(), path_text(custom));

  // A profile without savefile launches as it is, and the old custom copy goes.
  write_text(profile, "profileVersion = \"v1\"\n");
  auto again = launch_via_me3(request(), {});
  outcome(again, close);
  EXPECT_FALSE(fs::exists(custom));
  EXPECT_EQ(lines_of(slurp(env.dir() / "me3-args.txt")).back(), path_text(profile));
}

TEST_F(Launch, SaveOverrideIsBackedUpOnce) {
  test::write_bytes(account / "NR0000.sl2", test::sound_save(ACCOUNT_A));
  set("ORV_ME3_EXIT", "0");
  auto req = request();
  req.state.save_override = "NR0000.sl2";
  auto r = launch_via_me3(req, {});
  ASSERT_TRUE(r.note);
  EXPECT_EQ(r.note->text, "Starting Nightreign via me3 \u00b7 using save NR0000.sl2");
  bool close = false;
  outcome(r, close);
  auto again = launch_via_me3(req, {});
  outcome(again, close);
  int backups = 0;
  for (auto& e : fs::directory_iterator(account))
    backups += path_text(e.path().filename()).rfind("NR0000.sl2.pre-orvandel-", 0) == 0;
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(read_profile_savefile(install, install / "orvandel-custom-save.me3"), "NR0000.sl2");

  env.log_in(0);
  fs::create_directories(env.account("76561198000000001"));
  auto none = launch_via_me3(req, {});
  ASSERT_TRUE(none.note);
  EXPECT_EQ(*none.note, (StatusNote{"Couldn't tell which Steam account you're using. Start Steam and try again.",
                                    note_colour::error}));
  EXPECT_FALSE(none.session);
}

TEST_F(Launch, WithoutMe3) {
  platform::set_env("PATH", path_text(env.dir() / "empty"));
  auto r = launch_via_me3(request(), {"x"});
  ASSERT_TRUE(r.note);
  EXPECT_EQ(*r.note, (StatusNote{"Mod Engine 3 isn't installed.", note_colour::error}));
  EXPECT_FALSE(r.session);
}

TEST_F(Launch, PlayChecksInOrder) {
  PlayRequest p;
  p.profile = profile;
  p.install_dir = install;
  p.me3 = lookup();
  auto ready = [] { return SteamState::of(SteamStateKind::Ready); };
  EXPECT_EQ(play(PlayRequest{true, profile, false, {}, lookup()}, ready).step, PlayStep::Nothing);
  EXPECT_EQ(play(PlayRequest{false, std::nullopt, false, {}, lookup()}, ready).step, PlayStep::Nothing);

  set("ORV_ME3_VERSION", "me3 v0.10.0");
  auto old = play(p, ready);
  EXPECT_EQ(old.step, PlayStep::Me3Dialog);
  EXPECT_EQ(old.me3_version, "0.10.0");
  p.state.me3_keep_own = true;
  EXPECT_EQ(play(p, ready).step, PlayStep::Launch);
  p.state.me3_keep_own = false;
  set("ORV_ME3_VERSION", "me3 0.10.1");

  p.session_active = true;
  auto busy = play(p, ready);
  EXPECT_EQ(busy.step, PlayStep::Note);
  ASSERT_TRUE(busy.note);
  EXPECT_EQ(*busy.note, (StatusNote{"Nightreign is already starting. Give it a moment.", note_colour::caveat}));
  p.session_active = false;

  auto closed = play(p, [] { return SteamState::of(SteamStateKind::NotRunning); });
  EXPECT_EQ(closed.step, PlayStep::SteamDialog);
  EXPECT_EQ(closed.steam, SteamState::of(SteamStateKind::NotRunning));

  auto unknown = play(p, [] { return SteamState::unknown("couldn't list running programs"); });
  EXPECT_EQ(unknown.step, PlayStep::Launch);
  EXPECT_TRUE(unknown.close_steam_dialog);
  EXPECT_EQ(unknown.notes,
            std::vector<std::string>{"couldn't check Steam (couldn't list running programs); make sure it is running"});

  std::vector<std::uint8_t> bad = test::sound_save(ACCOUNT_A);
  bad[bad.size() - 20] ^= 1;
  test::write_bytes(account / "NR0000.orv", bad);
  auto problem = play(p, ready);
  EXPECT_EQ(problem.step, PlayStep::SaveProblemDialog);
  ASSERT_TRUE(problem.migration.problem);
  EXPECT_EQ(problem.migration.problem->path, account / "NR0000.orv");
  p.state.skip_save_checks = true;
  EXPECT_EQ(play(p, ready).step, PlayStep::Launch);

  platform::set_env("PATH", path_text(env.dir() / "empty"));
  auto missing = play(p, ready);
  EXPECT_EQ(missing.step, PlayStep::Me3Dialog);
  EXPECT_FALSE(missing.me3_version);
}

// A link planted where the launch writes or removes a file of a fixed name (Mod Engine 3's
// output log in the data folder, the old custom-save profile) reaches nothing outside.
TEST_F(Launch, APlantedLinkReachesNothingOutside) {
  struct Case {
    const char* name;
    fs::path at;
    test::LinkTo to;
  };
  const Case cases[] = {
      {"the output log", env.local() / "Orvandel" / ME3_OUTPUT_LOG, test::LinkTo::File},
      {"the output log's temporary name", env.local() / "Orvandel" / (std::string(ME3_OUTPUT_LOG) + ".tmp"),
       test::LinkTo::File},
      {"the old custom-save profile", install / CUSTOM_SAVE_PROFILE, test::LinkTo::Folder},
  };
  set("ORV_ME3_EXIT", "0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::OutsideFolder outside(env.dir() / "outside");
    if (!outside.plant(c.at, c.to)) GTEST_SKIP() << "no links here";
    auto r = launch_via_me3(request(), {});
    bool close = false;
    if (r.session) outcome(r, close);
    else ADD_FAILURE() << (r.note ? r.note->text : "no note");
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    fs::remove_all(env.dir() / "outside");
  }
}

// A save override that is a link to a file elsewhere is not backed up from, so nothing is
// launched with it.
TEST_F(Launch, ASaveOverrideThatIsALinkIsNotCopiedFrom) {
  const fs::path elsewhere = env.dir() / "elsewhere" / "NR0000.sl2";
  test::write_bytes(elsewhere, test::sound_save(ACCOUNT_A));
  std::error_code ec;
  fs::create_symlink(elsewhere, account / "NR0000.sl2", ec);
  if (ec) GTEST_SKIP() << "no links here";
  set("ORV_ME3_EXIT", "0");
  auto req = request();
  req.state.save_override = "NR0000.sl2";
  auto r = launch_via_me3(req, {});
  EXPECT_FALSE(r.session);
  ASSERT_TRUE(r.note);
  EXPECT_EQ(r.note->colour, note_colour::error);
  EXPECT_EQ(r.note->text.rfind("copying " + path_text(account / "NR0000.sl2") + " to ", 0), 0u) << r.note->text;
  EXPECT_EQ(test::sorted_names_in(account), (std::vector<std::string>{"NR0000.orv", "NR0000.sl2"}));
}

}  // namespace
}  // namespace orv
