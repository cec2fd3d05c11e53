// Every writer of the player's saves and backups holds the install's lock, as the install's
// writers do: while another launcher holds it (a move, an uninstall, an update, another save
// tool) each is refused with the busy text and changes nothing; the writers that work on the
// install as the window has it are refused as well once the settings name another one.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/install_lock.h"
#include "game/game_env.h"
#include "game/launch.h"
#include "game/migration.h"
#include "game/save_diagnostics.h"
#include "game/seeds.h"
#include "game/start_over.h"

namespace orv {
namespace {

using test::ACCOUNT_A;

void write_text(const fs::path& p, const std::string& s) {
  test::write_bytes(p, std::vector<std::uint8_t>(s.begin(), s.end()));
}

// Every file under a folder, by relative path, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> files_under(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) out[path_text(fs::relative(it->path(), folder))] = test::read_bytes(it->path());
  return out;
}

class SaveWriters : public ::testing::Test {
 public:
  void SetUp() override {
    launcher = env.dir() / "launcher";
    install = env.dir() / "install";
    profile = install / "orvandel.me3";
    fs::create_directories(launcher);
    fs::create_directories(install / "natives");
    write_text(profile, "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n");
    ASSERT_FALSE(save_install_location(launcher, install));
    account = env.account(std::to_string(ACCOUNT_A));
    env.log_in(test::account_id_of(ACCOUNT_A));
    put_saves();
  }
  // A vanilla save to start over from or migrate, and a damaged mod save with a good backup.
  void put_saves() {
    fs::remove_all(account);
    test::write_bytes(account / "NR0000.sl2", test::sound_save(ACCOUNT_A, 1));
    std::vector<std::uint8_t> damaged = test::sound_save(ACCOUNT_A, 2);
    damaged[damaged.size() - 20] ^= 1;
    test::write_bytes(account / "NR0000.depth6", damaged);
    test::write_bytes(account / "NR0000.depth6.bak", test::sound_save(ACCOUNT_A, 3));
  }
  LauncherConfig config() const { return LauncherConfig{install, launcher, "", "", true}; }
  Me3Lookup me3() const {
    Me3Lookup l;
    l.find = [this] { return std::optional<fs::path>(env.dir() / "me3.exe"); };
    l.version = [](const fs::path&) { return std::optional<std::string>("0.13.0"); };
    return l;
  }

  test::GameEnv env;
  fs::path launcher, install, profile, account;
};

// Each writer run once; gives the text it refused with (none when it went ahead).
struct Writer {
  const char* name;
  bool keeps_to_the_windows_install;  // refused, not moved along, when the settings name another
  std::function<std::optional<std::string>(SaveWriters&, const LauncherConfig&)> run;
};

std::vector<Writer> writers() {
  auto note_error = [](const StatusNote& n) -> std::optional<std::string> {
    if (n.colour == note_colour::error) return n.text;
    return std::nullopt;
  };
  return {
      {"start over", false,
       [](SaveWriters& t, const LauncherConfig& c) -> std::optional<std::string> {
         Result<StartedOver> r = start_over_in_install(c, t.account);
         return r ? std::nullopt : std::optional<std::string>(r.error());
       }},
      {"back up save", false,
       [note_error](SaveWriters&, const LauncherConfig& c) { return note_error(back_up_saves(c, "NR0000.depth6")); }},
      {"restore from backup", false,
       [note_error](SaveWriters& t, const LauncherConfig& c) {
         return note_error(restore_from_backup(c, t.account / "NR0000.depth6"));
       }},
      {"the save migration before PLAY", false,
       [](SaveWriters& t, const LauncherConfig& c) -> std::optional<std::string> {
         PlayRequest p;
         p.profile = t.profile;
         p.me3 = t.me3();
         p.launcher_dir = c.launcher_dir;
         PlayDecision d = play(p, [] { return SteamState::of(SteamStateKind::Ready); });
         if (d.step == PlayStep::Note && d.note) return d.note->text;
         return std::nullopt;
       }},
      {"--prepare-saves", false,
       [](SaveWriters&, const LauncherConfig& c) -> std::optional<std::string> {
         const std::string out = check_saves_report({"--check-saves", "--prepare-saves"}, c, {});
         if (out.rfind("error: ", 0) != 0) return std::nullopt;
         return out.substr(7, out.find('\n') - 7);
       }},
      {"the save picker's choice", true,
       [](SaveWriters&, const LauncherConfig& c) -> std::optional<std::string> {
         InstallState state;
         const MaybeError e = apply_save_choice(state, c, std::string("NR0000.sl2"), true, "NR0000.orv");
         if (e) EXPECT_FALSE(state.save_override);  // the window's record is not changed either
         return e;
       }},
      {"the seed switches", true,
       [](SaveWriters&, const LauncherConfig& c) -> std::optional<std::string> {
         Result<bool> r = write_seed_switches(c, {4});
         return r ? std::nullopt : std::optional<std::string>(r.error());
       }},
      {"the launch's profile and save copy", true,
       [](SaveWriters& t, const LauncherConfig& c) -> std::optional<std::string> {
         LaunchRequest r;
         r.install_dir = c.install_dir;
         r.launcher_dir = c.launcher_dir;
         r.profile = t.profile;
         r.state.save_override = "NR0000.sl2";
         r.state.seeds_off = {4};
         r.me3 = t.me3();
         r.relink_aliases = [] { ADD_FAILURE() << "the aliases were linked again"; };
         LaunchResult out = launch_via_me3(r, {});
         EXPECT_FALSE(out.session);
         if (out.note && out.note->colour == note_colour::error) return out.note->text;
         return std::nullopt;
       }},
  };
}

TEST_F(SaveWriters, EachIsRefusedWhileAnotherLauncherHoldsTheInstall) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    put_saves();
    Result<InstallLock> other = lock_install(install);  // another launcher's move, say
    ASSERT_TRUE(other) << other.error();
    const auto saves = files_under(env.root()), installed = files_under(install);
    EXPECT_EQ(w.run(*this, config()), std::optional<std::string>(INSTALL_BUSY_TEXT));
    EXPECT_EQ(files_under(env.root()), saves);
    EXPECT_EQ(files_under(install), installed);
  }
}

// Moved by another launcher since the window read the settings: the writers of the saves
// alone work where the install is now; those of the window's install are refused there too.
TEST_F(SaveWriters, TheWindowsInstallIsWrittenOnlyWhileTheSettingsNameIt) {
  const fs::path moved = env.dir() / "moved";
  fs::create_directories(moved / "natives");
  ASSERT_FALSE(save_install_location(launcher, moved));
  for (const Writer& w : writers()) {
    if (!w.keeps_to_the_windows_install) continue;
    SCOPED_TRACE(w.name);
    const auto saves = files_under(env.root()), installed = files_under(install), there = files_under(moved);
    EXPECT_EQ(w.run(*this, config()), std::optional<std::string>(install_moved_text(moved)));
    EXPECT_EQ(files_under(env.root()), saves);
    EXPECT_EQ(files_under(install), installed);
    EXPECT_EQ(files_under(moved), there);
  }
  // Free again, each of them goes ahead.
  ASSERT_FALSE(save_install_location(launcher, install));
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    if (std::string_view(w.name) == "the launch's profile and save copy") continue;  // starts Mod Engine 3
    put_saves();
    EXPECT_EQ(w.run(*this, config()), std::nullopt);
  }
}

}  // namespace
}  // namespace orv
