// Every fixed name the launcher writes or removes (own_names), with a link planted under it
// and under each folder on the way to it, pointing out of the folder the launcher trusts:
// the writers of that name run (the launcher itself with its modes, or the module that
// writes it) and the place the link leads to must be exactly as it was.
#include "core/own_names.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "core/install_lock.h"
#include "core/install_state.h"
#include "core/job_progress.h"
#include "game/game_env.h"
#include "game/launch.h"
#include "game/profile.h"
#include "game/save_folders.h"
#include "game/seeds.h"
#include "install/install_helpers.h"
#include "install/installer.h"
#include "install/me3.h"
#include "install/move_record.h"
#include "install/relocate.h"
#include "install/relocate_plan.h"
#include "install/self_update.h"
#include "install/uninstall.h"
#include "platform/child_process.h"
#include "platform/registry.h"
#include "platform/self.h"
#include "reports/bug_report.h"
#include "reports/crash_upload.h"
#include "reports/report_send.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/outside_job.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::write_bytes;

// Every entry under a folder, links not followed: a file's bytes, "<dir>" or "-> target".
std::map<std::string, std::string> full_tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string key = path_text(fs::relative(it->path(), folder));
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st)) out[key] = "-> " + path_text(fs::read_symlink(it->path()));
    else if (fs::is_directory(st)) out[key] = "<dir>";
    else out[key] = read_bytes(it->path());
  }
  return out;
}

constexpr std::uint64_t ACCOUNT = test::ACCOUNT_A;
constexpr const char* REPORT = "c1";  // the crash report the world holds

// The release the update installs, the launcher it offers, and Mod Engine 3's archive, served
// for the whole suite.
class Site {
 public:
  Site() {
    itest::Release release(dir_ / "orvandel", "1.1.0");
    release.add_file("core", "mod/a.dll", "the new release's");
    release.add_file("core", "mod/settings.ini", "the new default", true);
    release.add_archive("extra", {{"mod/extra/e.txt", "unpacked from an archive"}});
    release.list_file("extra", "mod/extra/e.txt", "unpacked from an archive");
    const std::string new_launcher = "a newer launcher";
    write_bytes(dir_ / "orvandel" / "launcher.bin", new_launcher);
    release.manifest["launcher"] = {
        {"version", "99.0.0"}, {"url", "launcher.bin"}, {"sha256", itest::sha256_hex(new_launcher)}};
    release.publish();
    itest::make_zip(dir_ / "me3.zip", {{"bin/me3.exe", "me3"},
                                       {"bin/me3-launcher.exe", "launcher"},
                                       {"bin/me3_mod_host.dll", "host"},
                                       {"LICENSE", "license"}});
    me3_sha_ = itest::sha256_hex(read_bytes(dir_ / "me3.zip"));
    server_ = std::make_unique<test::TestServer>(dir_.path());
  }
  std::string manifest_url() const { return server_->url("/orvandel/manifest.json"); }
  std::string me3_url() const { return server_->url("/me3.zip"); }
  // Everything the launcher has posted to the server so far, to the crash, logs and report routes.
  std::vector<std::string> posted() const {
    std::vector<std::string> out;
    for (const char* route : {"/orvandel/crash", "/orvandel/logs", "/orvandel/report"})
      for (const test::RecordedUpload& u : server_->uploads(route)) out.push_back(u.body);
    return out;
  }
  const std::string& me3_sha() const { return me3_sha_; }

 private:
  test::TempDir dir_;
  std::string me3_sha_;
  std::unique_ptr<test::TestServer> server_;
};

// A private world: a launcher folder holding the launcher (a hard link to the build's) and its
// settings, an install at the default place with a state, save backups, a profile and crash
// reports, the data folder, a save folder of a logged-in account with its saves, and a
// temporary folder. `outside` lies beside all of them.
class World {
 public:
  explicit World(const Site& site) : site_(site) {
    launcher_dir = tmp / "launcher";
    local = tmp / "Local";
    install = local / "Programs" / "Orvandel";
    data = local / "Orvandel";
    appdata = tmp / "Roaming";
    saves = appdata / "Nightreign" / std::to_string(ACCOUNT);
    temp = tmp / "temp";
    outside = tmp / "outside";
    for (const fs::path& d : {launcher_dir, install, data, saves, temp, outside}) fs::create_directories(d);
    env.set("LOCALAPPDATA", path_text(local));
    env.set("APPDATA", path_text(appdata));
    env.set("HOME", path_text(tmp / "home"));
    env.set("USERPROFILE", path_text(tmp / "home"));
    env.set("TMPDIR", path_text(temp));
    platform::write_steam_registry({0, test::account_id_of(ACCOUNT), std::nullopt});

    exe = launcher_dir / test::launcher_exe().filename();
    std::error_code ec;
    fs::create_hard_link(test::launcher_exe(), exe, ec);
    if (ec) fs::copy_file(test::launcher_exe(), exe);
    write_bytes(launcher_dir / own::SETTINGS_FILE, "manifest_url = '" + site.manifest_url() + "'\n");

    InstallState state;
    state.release = "1.0.0";
    state.profile = "orvandel.me3";
    state.crash_upload = true;
    state.logs_upload = true;
    state.move_prompted = true;
    InstalledComponent core;
    core.version = "1.0.0";
    core.files = {{"mod/a.dll", itest::sha256_hex("the old release's")},
                  {"mod/settings.ini", itest::sha256_hex("the old default")}};
    state.components["core"] = core;
    write_bytes(install / "mod" / "a.dll", "the old release's");
    write_bytes(install / "mod" / "settings.ini", "the old default");
    write_bytes(install / "orvandel.me3", "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n");
    write_bytes(install / "natives" / "orvandel-logs" / "orvandel-events.log", "a line\n");
    write_bytes(install / own::SAVE_BACKUPS_FOLDER / "old.sl2", "backup");
    for (const fs::path& crash : {install / "natives" / "orvandel-logs" / "crash-reports", data / "crash-reports"})
      write_bytes(crash / REPORT / "report.json", "{\"kind\":\"exception\"}");
    // The install's report is the newest, which a bug report takes.
    const fs::path older = data / "crash-reports" / REPORT / "report.json";
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(1));
    EXPECT_EQ(save_install_state(state, install), std::nullopt);

    write_bytes(saves / "NR0000.sl2", to_text(test::sound_save(ACCOUNT, 7)));
  }
  ~World() { platform::write_steam_registry({}); }

  fs::path root(OwnFolder folder) const {
    switch (folder) {
      case OwnFolder::Install: return install;
      case OwnFolder::Launcher: return launcher_dir;
      case OwnFolder::Data: return data;
      case OwnFolder::Save: return saves;
      case OwnFolder::Temporary: return temp;
    }
    return tmp.path();
  }

  // The launcher with `args`: its exit code and what it printed.
  // Another test on this machine may be running a stand-in game for a few seconds, which the
  // modes rightly refuse to work beside: then it runs again.
  static bool game_seen(const std::string& out) {
    return out.starts_with("Close Nightreign") || out.starts_with("the game is running") ||
           out.find("nightreign.exe (process") != std::string::npos;
  }
  std::pair<int, std::string> run(const std::vector<std::string>& args) const {
    for (int attempt = 0;; ++attempt) {
      auto r = platform::run_capture(exe, args, std::chrono::seconds(60));
      if (!r) return {-1, r.error()};
      const std::string out = r->out + r->err;
      if (!game_seen(out) || attempt == 40) return {r->exit_code, out};
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }

  // The same outside the job that ties run_capture's children to the test, for the modes that
  // leave a command behind to delete the launcher once it has ended.
  std::pair<int, std::string> run_leaving_programs(const std::vector<std::string>& args) const {
    for (int attempt = 0;; ++attempt) {
      auto r = test::run_outside_job(exe, args, tmp / "launcher-out.txt", std::chrono::seconds(60));
      if (!r) return {-1, r.error()};
      if (!game_seen(r->out) || attempt == 40) return {r->exit_code, r->out};
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }

  const Site& site() const { return site_; }

  test::TempDir tmp;
  test::EnvGuard env;
  fs::path launcher_dir, exe, local, install, data, appdata, saves, temp, outside;

 private:
  static std::string to_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }
  const Site& site_;
};

// What writes a name: a run of the launcher or of a module in this process (then the world's
// folders are this process's too), giving what it said for the failure message; and what the
// world holds beyond the common part for it to have work to do.
struct Exerciser {
  template <class Run>
  Exerciser(Run r) : run(std::move(r)) {}  // NOLINT: the table lists most as their run alone
  template <class Run, class Prepare>
  Exerciser(Run r, Prepare p) : run(std::move(r)), prepare(std::move(p)) {}
  std::function<std::string(World&)> run;
  std::function<void(World&)> prepare = [](World&) {};
};

std::string said(const std::pair<int, std::string>& r) { return "exit " + std::to_string(r.first) + ": " + r.second; }
template <class T>
std::string said(const Result<T>& r) {
  return r ? std::string("ok") : r.error();
}

const std::map<std::string, Exerciser>& exercisers() {
  static const std::map<std::string, Exerciser> table = {
      {"update", [](World& w) { return said(w.run({"--update"})); }},
      {"uninstall",
       [](World& w) {
         return said(w.run({"--uninstall", "--purge-backups"}));
       }},
      {"uninstall all",
       [](World& w) {
         auto [code, out] = w.run_leaving_programs({"--uninstall", "--purge-backups", "--remove-launcher"});
         // The launcher and its old copy go about three seconds after it has ended.
         for (int i = 0; i < 200 && fs::exists(fs::symlink_status(w.exe)); ++i)
           std::this_thread::sleep_for(std::chrono::milliseconds(50));
         return said({code, out});
       }},
      {"move",
       [](World& w) {
         return said(w.run({"--move-install", path_text(w.tmp / "Games"), "--copy"}));
       }},
      {"start over",
       {[](World& w) {
          return said(w.run({"--start-over", std::to_string(ACCOUNT)}));
        },
        [](World& w) {
          write_bytes(w.saves / own::MOD_SAVE, "the old mod save");
          write_bytes(w.saves / (std::string(own::MOD_SAVE) + ".bak"), "its backup");
        }}},
      {"prepare saves", [](World& w) { return said(w.run({"--prepare-saves"})); }},
      {"start",
       [](World& w) {
         return said(w.run({"--check-drive", path_text(w.tmp.path())}));
       }},
      {"launch files",
       [](World& w) {
         std::string out = said(write_seed_switches(w.install, {4}));
         out += "; " + said(write_profile_savefile(w.install, w.install / "orvandel.me3", "NR0001.orv"));
         (void)me3_launch_options(w.tmp / "me3.exe", std::nullopt, w.install / "orvandel.me3",
                                  w.data / own::ME3_OUTPUT_LOG);
         return out;
       }},
      {"move here",
       [](World& w) {
         LauncherConfig config;
         config.install_dir = w.install;
         config.launcher_dir = w.launcher_dir;
         RelocateHooks hooks;
         hooks.game_running = [] { return false; };
         hooks.exe_path = [exe = w.exe] { return std::optional<fs::path>(exe); };
         return said(relocate_install(config, load_install_state(w.install), w.tmp / "Games" / "Orvandel", false, true,
                                      new_job_progress(), hooks));
       }},
      {"launcher folder test",
       [](World& w) { return folder_write_test(w.launcher_dir) ? std::string("ok") : std::string("not writable"); }},
      {"install me3",
       [](World& w) { return said(install_me3(w.site().me3_url(), w.site().me3_sha(), new_job_progress())); }},
      {"crash upload", [](World& w) { return said(upload_crash_reports(w.install, w.site().manifest_url(), false)); }},
      {"send report",
       [](World& w) {
         const InstallState state = load_install_state(w.install);
         return said(send_bug_report(w.install, w.site().manifest_url(), gather_report(w.install, state), {}, state));
       }},
  };
  return table;
}

// The writers of each name (its path as own_names gives it), and whether it is a folder.
struct Writers {
  std::vector<std::string> exercisers;
  bool folder = false;
  // What the writers make or clear inside the folder: the link's target holds each of them
  // (a folder with a sentinel), so that a writer that enters it finds something to spoil.
  std::vector<std::string> inside = {};
  // What a file link's target holds: what the writers take for a file of theirs to redo.
  std::string content = "the sentinel file";
};

const std::map<std::string, Writers>& writers_of_names() {
  static const std::map<std::string, Writers> table = {
      {".orvandel", {{"update", "uninstall", "move"}, true, {"staging", "downloads"}}},
      {".orvandel/state.json", {{"update", "uninstall", "move"}}},
      {".orvandel/state.json.tmp", {{"update"}}},
      {".orvandel/lock", {{"update", "uninstall", "move"}}},
      {".orvandel/staging", {{"update"}, true, {"core", "extra"}}},
      {".orvandel/downloads", {{"update"}, true, {"extra-0.zip"}}},
      {"save-backups", {{"start over", "uninstall"}, true, {std::to_string(ACCOUNT)}}},
      {"natives/debug-nightreign.seeds.toml", {{"launch files"}}},
      {"natives/debug-nightreign.seeds.toml.tmp", {{"launch files"}}},
      {"orvandel-custom-save.me3", {{"launch files"}}},
      {"natives/orvandel-logs/crash-reports/{report}/.sent", {{"crash upload"}, false, {}, "rejected"}},
      {".orvandel-moving", {{"move"}, true, {"mod", ".orvandel", "save-backups"}}},
      {"orvandel-launcher.toml", {{"move", "uninstall all"}}},
      {"orvandel-launcher.toml.tmp", {{"move"}}},
      {"orvandel-launcher.lock", {{"move", "uninstall"}}},
      {"orvandel-launcher.move", {{"move"}}},
      {"orvandel-launcher.move.tmp", {{"move"}}},
      {".orvandel-launcher-write-test", {{"start"}}},
      {".orvandel-launcher-write-test.{pid}", {{"move here"}}},
      {".orvandel-write-test-{pid}", {{"launcher folder test"}}},
      {"{exe}.old", {{"update"}}},
      {"{stem}.exe.old", {{"uninstall all"}}},
      {"{stem}.exe.download", {{"update"}}},
      {"fonts-license.txt", {{"uninstall all"}}},
      {"orvandel-window.so", {{"uninstall all"}}},
      {"{stem}.exe.download.sha256", {{"update"}}},
      {"me3-0.13.0", {{"install me3"}, true, {"bin"}}},
      {"me3-0.13.0.zip.download", {{"install me3"}}},
      {"me3-0.13.0.staging", {{"install me3"}, true, {"bin"}}},
      {"me3-output.log", {{"launch files"}}},
      {"crash-reports/{report}/.sent", {{"crash upload"}, false, {}, "rejected"}},
      {"NR0000.orv", {{"prepare saves", "start over"}}},
      {"NR0000.orv.tmp", {{"prepare saves"}}},
      {"NR0000.orv.startover-new", {{"start over"}}},
      {"NR0000.orv.startover-new.tmp", {{"start over"}}},
      {"NR0000.orv.startover-old", {{"start over"}}},
      {"NR0000.orv.bak.startover-old", {{"start over"}}},
      {"orvandel-save-migrated", {{"start over", "prepare saves"}}},
      {"orvandel-bug-report-{pid}.zip", {{"send report"}}},
      {"orvandel-bug-report-{pid}.zip.tmp", {{"send report"}}},
  };
  return table;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

// The path of a name in a world, its stand-ins filled in.
std::string concrete(const std::string& path, const World& w) {
  std::string p = replaced(path, "{exe}", path_text(w.exe.filename()));
  p = replaced(p, "{stem}", path_text(w.exe.stem()));
  p = replaced(p, "{pid}", std::to_string(platform::current_pid()));
  return replaced(p, "{report}", REPORT);
}

std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    out.push_back(path.substr(0, i));
    start = i + 1;
  }
  (void)start;
  return out;
}

// The move's staging lies in the folder the install moves to.
fs::path root_for(const OwnName& name, const World& w) {
  if (name.path == own::MOVE_STAGING_FOLDER) return w.tmp / "Games" / "Orvandel";
  return w.root(name.folder);
}

// Puts a link at `at` leading out to a place of its own under `outside`, holding a sentinel:
// what was at `at` moves there first, so the link leads to what the launcher would find.
fs::path plant_link(const fs::path& at, const fs::path& outside, bool folder, const std::vector<std::string>& inside,
                    const std::string& content) {
  const fs::path target = outside / ("target-" + path_text(at.filename()));
  std::error_code ec;
  fs::create_directories(at.parent_path());
  if (fs::exists(fs::symlink_status(at, ec))) {
    fs::rename(at, target);
    folder = fs::is_directory(target);
  } else if (!folder) {
    write_bytes(target, content);
  }
  if (folder) write_bytes(target / "sentinel", "the sentinel");
  if (folder)
    for (const std::string& name : inside) write_bytes(target / u8path(name) / "sentinel", "the sentinel of " + name);
  if (folder) fs::create_directory_symlink(target, at);
  else fs::create_symlink(target, at);
  return target;
}

// The site, served for the suite's life: made by the first test that asks.
class SiteOnce : public ::testing::Environment {
 public:
  static const Site& get() {
    if (!site_) site_ = std::make_unique<Site>();
    return *site_;
  }
  void TearDown() override { site_.reset(); }

 private:
  static inline std::unique_ptr<Site> site_;
};

const auto* const site_environment = ::testing::AddGlobalTestEnvironment(new SiteOnce);

class OwnNames : public ::testing::TestWithParam<std::size_t> {};

// Each writer, in a world without links, does its work: a row whose writer stopped early would
// show nothing.
TEST(OwnNamesWriters, EachDoesItsWorkWithoutALink) {
  if (test::windows_build()) GTEST_SKIP() << "Wine makes no links";
  for (const auto& [name, exerciser] : exercisers()) {
    SCOPED_TRACE(name);
    World w(SiteOnce::get());
    exerciser.prepare(w);
    const std::string out = exerciser.run(w);
    EXPECT_TRUE(out.starts_with("exit 0:") || out == "ok" || out == "ok; ok") << out;
  }
}

TEST_P(OwnNames, ALinkUnderTheNameReachesNothingOutside) {
  if (test::windows_build()) GTEST_SKIP() << "Wine makes no links";
  const OwnName& name = own_names().at(GetParam());
  auto found = writers_of_names().find(name.path);
  ASSERT_NE(found, writers_of_names().end()) << name.path << " (" << name.writer << ") has no exerciser";
  const Writers& writers = found->second;
  for (const std::string& exerciser : writers.exercisers) {
    auto run = exercisers().find(exerciser);
    ASSERT_NE(run, exercisers().end()) << exerciser;
    const std::vector<std::string> positions = parts_of(name.path);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      World w(SiteOnce::get());
      run->second.prepare(w);
      const std::string at = concrete(positions[i], w);
      SCOPED_TRACE(exerciser + ", a link at " + at);
      const bool last = i + 1 == positions.size();
      plant_link(root_for(name, w) / u8path(at), w.outside, !last || writers.folder,
                 last ? writers.inside : std::vector<std::string>{}, writers.content);
      const auto before = full_tree(w.outside);
      const std::string out = run->second.run(w);
      if (std::getenv("OWN_NAMES_DEBUG")) std::cerr << "[" << exerciser << " @ " << at << "] " << out << "\n";
      EXPECT_EQ(full_tree(w.outside), before) << "after: " << out;
    }
  }
}

std::string row_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string out;
  for (char c : own_names().at(info.param).path) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return std::string(own_folder_name(own_names().at(info.param).folder)).substr(0, 1) + "_" + out;
}

std::vector<std::size_t> every_name() {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < own_names().size(); ++i) out.push_back(i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Each, OwnNames, ::testing::ValuesIn(every_name()), row_name);

// The table of writers names nothing the list does not hold.
TEST(OwnNamesTable, EveryExercisedNameIsListed) {
  for (const auto& [path, writers] : writers_of_names()) {
    bool listed = false;
    for (const OwnName& n : own_names()) listed = listed || n.path == path;
    EXPECT_TRUE(listed) << path;
  }
}

// The paths the writers build for themselves are the listed ones, so that the list cannot drift
// from what they write.
TEST(OwnNamesTable, TheWritersOwnPathsAreListed) {
  const fs::path install = u8path("install");
  const fs::path launcher = u8path("launcher");
  const fs::path exe = launcher / "orvandel.exe";
  struct Case {
    const char* name;
    fs::path built;
    fs::path folder;     // the folder the listed name lies in
    std::string listed;  // as own_names gives it
  };
  const Case cases[] = {
      {"state folder", orvandel_dir(install), install, ".orvandel"},
      {"install state", state_path(install), install, ".orvandel/state.json"},
      {"install lock", install_lock_path(install), install, ".orvandel/lock"},
      {"staging", staging_root(install), install, ".orvandel/staging"},
      {"downloads", downloads_dir(install), install, ".orvandel/downloads"},
      {"seed switches", seed_switches_path(install), install, "natives/debug-nightreign.seeds.toml"},
      {"custom save profile", custom_save_profile_path(install / "orvandel.me3"), install, "orvandel-custom-save.me3"},
      {"crash marker", install_crash_reports_dir(install) / REPORT / ".sent", install,
       "natives/orvandel-logs/crash-reports/{report}/.sent"},
      {"move staging", install / MOVE_STAGING_NAME, install, ".orvandel-moving"},
      {"launcher lock", launcher_lock_path(launcher), launcher, "orvandel-launcher.lock"},
      {"move record", move_record_path(launcher), launcher, "orvandel-launcher.move"},
      {"settings", launcher / SETTINGS_FILE_NAME, launcher, "orvandel-launcher.toml"},
      {"launcher probe", launcher / LAUNCHER_WRITE_PROBE, launcher, ".orvandel-launcher-write-test"},
      {"move's probe", launcher_write_probe(launcher, 7), launcher, ".orvandel-launcher-write-test.{pid}"},
      {"old launcher", old_exe_names(exe).front(), launcher, "{exe}.old"},
      {"launcher download", launcher_download_name(exe), launcher, "{stem}.exe.download"},
      {"launcher download's record", launcher_download_record(exe), launcher, "{stem}.exe.download.sha256"},
      {"launcher's old copy", launcher_old_copy(exe), launcher, "{stem}.exe.old"},
      {"me3 copy", fs::path(std::string("me3-") + ME3_PINNED_VERSION), "", "me3-0.13.0"},
      {"mod save", fs::path(DEFAULT_MOD_SAVE), "", "NR0000.orv"},
      {"migrated marker", fs::path(MIGRATED_MARKER), "", "orvandel-save-migrated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool listed =
        std::any_of(own_names().begin(), own_names().end(), [&c](const OwnName& n) { return n.path == c.listed; });
    EXPECT_TRUE(listed) << c.listed;
    std::string path = replaced(c.listed, "{exe}", "orvandel.exe");
    path = replaced(path, "{stem}", "orvandel");
    path = replaced(path, "{report}", REPORT);
    path = replaced(path, "{pid}", "7");
    EXPECT_EQ(c.built, c.folder / u8path(path));
  }
}

// ------------------------------------------------------------------------------ reads

// Every place the launcher reads below a folder it trusts, with something else planted there:
// a link to a file outside, a link to a folder outside (each holding what the launcher would
// take for its own, with a marker in it), a named pipe that nobody writes, and a link to a
// device that never ends. Each run that reads the place must end within its time, not by
// a crash, and no byte of what lies outside may reach the server, an archive, the launcher's
// own folders or what it prints.

constexpr const char* MARKER = "OUTSIDE-BYTES-5e1f";

enum class Planting { FileLink, FolderLink, Pipe, Endless };

std::string planting_name(Planting p) {
  switch (p) {
    case Planting::FileLink: return "a link to a file outside";
    case Planting::FolderLink: return "a link to a folder outside";
    case Planting::Pipe: return "a named pipe";
    case Planting::Endless: return "a link to /dev/zero";
  }
  return "?";
}

// The runs that read places (beside the writers' exercisers, which read too).
const std::map<std::string, Exerciser>& readers() {
  static const std::map<std::string, Exerciser> table = {
      {"check saves", [](World& w) { return said(w.run({"--check-saves"})); }},
      {"logs zip",
       [](World& w) {
         return said(w.run({"--logs-zip", path_text(w.tmp / "logs.zip")}));
       }},
      {"send logs", [](World& w) { return said(w.run({"--send-logs"})); }},
      {"report zip",
       [](World& w) {
         return said(w.run({"--report-zip", path_text(w.tmp / "report.zip"), "--with", "crash"}));
       }},
      {"send report",
       [](World& w) {
         return said(w.run({"--send-report", "--with", "crash"}));
       }},
  };
  return table;
}

const Exerciser& reader(const std::string& name) {
  if (auto r = readers().find(name); r != readers().end()) return r->second;
  return exercisers().at(name);
}

// A place read, by the folder it lies in, what an outside copy holds, and who reads it.
struct ReadPlace {
  const char* name;
  std::function<fs::path(const World&)> root;
  std::string path;  // below the root, parts joined by '/'
  std::vector<std::string> readers;
  // What a file link's target holds: what the readers would take for theirs, with the marker.
  std::function<std::string(const World&)> outside_file;
  // What a folder link's target holds (names below it), for a folder the readers list.
  std::map<std::string, std::string> outside_folder = {};
  // What shows in a reader's output when it took the outside file for its own.
  std::string tell = MARKER;
};

std::string marked(const std::string& text) { return replaced(text, "{marker}", MARKER); }
std::function<std::string(const World&)> holding(const std::string& text) {
  return [t = marked(text)](const World&) { return t; };
}

const std::vector<ReadPlace>& read_places() {
  auto install = [](const World& w) { return w.install; };
  auto launcher = [](const World& w) { return w.launcher_dir; };
  auto data = [](const World& w) { return w.data; };
  auto save = [](const World& w) { return w.saves; };
  auto local = [](const World& w) { return w.local; };
  const std::string report = "{\"kind\":\"exception\",\"note\":\"{marker}\"}";
  // The crash upload sends every report; a bug report takes the newest, the install's.
  const std::vector<std::string> crash_readers = {"crash upload", "send report", "report zip"};
  const std::vector<std::string> uploads = {"crash upload"};
  static const std::vector<ReadPlace> table = {
      {"install state",
       install,
       ".orvandel/state.json",
       {"check saves", "update", "logs zip"},
       holding("{\"release\":\"{marker}\",\"profile\":\"{marker}.me3\",\"components\":{}}")},
      {"settings",
       launcher,
       "orvandel-launcher.toml",
       {"start", "move"},
       holding("manifest_url = 'http://127.0.0.1:9/{marker}/manifest.json'\n")},
      {"move record",
       launcher,
       "orvandel-launcher.move",
       {"start"},
       holding("{\"from\":\"/{marker}\",\"to\":\"/{marker}-2\",\"copy\":true,\"target_existed\":false,"
               "\"target_had_state\":false,\"texts_rewritten\":false,\"entries\":[]}")},
      {"Dropbox's info.json",
       local,
       "Dropbox/info.json",
       {"start"},
       [](const World& w) {
         return "{\"personal\":{\"path\":" + nlohmann::json(path_text(w.tmp.path())).dump() + ",\"x\":\"" + MARKER +
                "\"}}";
       },
       {},
       "Dropbox"},
      {"a configuration file the update hashes", install, "mod/settings.ini", {"update"}, holding("{marker}")},
      {"the vanilla save",
       save,
       "NR0000.sl2",
       {"prepare saves", "check saves"},
       [](const World&) {
         const std::vector<std::uint8_t> b = test::sound_save(ACCOUNT, 9);
         return std::string(b.begin(), b.end());
       }},
      {"the mod save",
       save,
       "NR0000.orv",
       {"prepare saves", "check saves"},
       [](const World&) {
         const std::vector<std::uint8_t> b = test::sound_save(ACCOUNT, 9);
         return std::string(b.begin(), b.end());
       }},
      {"the profile",
       install,
       "orvandel.me3",
       {"check saves", "launch files"},
       holding("profileVersion = \"v1\"\nsavefile = \"{marker}.orv\"\n")},
      {"the install's crash reports",
       install,
       "natives/orvandel-logs/crash-reports",
       crash_readers,
       holding(report),
       {{"c2/report.json", marked(report)}}},
      {"a report's folder",
       install,
       "natives/orvandel-logs/crash-reports/c1",
       crash_readers,
       holding(report),
       {{"report.json", marked(report)}, {"unhandled.txt", MARKER}}},
      {"a report's report.json",
       install,
       "natives/orvandel-logs/crash-reports/c1/report.json",
       crash_readers,
       holding(report),
       {{"x", MARKER}}},
      {"a report's unhandled.txt",
       install,
       "natives/orvandel-logs/crash-reports/c1/unhandled.txt",
       crash_readers,
       holding("{marker}"),
       {{"x", MARKER}}},
      {"the data folder's crash reports",
       data,
       "crash-reports",
       uploads,
       holding(report),
       {{"c2/report.json", marked(report)}}},
      {"a report's folder in the data folder",
       data,
       "crash-reports/c1",
       uploads,
       holding(report),
       {{"report.json", marked(report)}}},
      {"a report.json in the data folder",
       data,
       "crash-reports/c1/report.json",
       uploads,
       holding(report),
       {{"x", MARKER}}},
      {"the mod's logs",
       install,
       "natives/orvandel-logs",
       {"logs zip", "send logs", "report zip"},
       holding("{marker}\n"),
       {{"orvandel-events.log", MARKER}}},
      {"the events log",
       install,
       "natives/orvandel-logs/orvandel-events.log",
       {"logs zip", "send logs", "report zip"},
       holding("{marker}\n"),
       {{"x", MARKER}}},
  };
  return table;
}

// Puts the planting at `at`, moving what was there out of the way: a link's target lies in
// `outside` and holds what `place` says.
void plant_read(Planting planting, const fs::path& at, const fs::path& outside, const ReadPlace& place,
                const World& w) {
  std::error_code ec;
  fs::remove_all(at, ec);
  fs::create_directories(at.parent_path());
  switch (planting) {
    case Planting::FileLink: {
      const fs::path target = outside / ("file-" + path_text(at.filename()));
      write_bytes(target, place.outside_file(w));
      fs::create_symlink(target, at);
      break;
    }
    case Planting::FolderLink: {
      const fs::path target = outside / ("folder-" + path_text(at.filename()));
      fs::create_directories(target);
      for (const auto& [name, bytes] : place.outside_folder) write_bytes(target / u8path(name), bytes);
      fs::create_directory_symlink(target, at);
      break;
    }
    case Planting::Pipe: ASSERT_TRUE(test::plant_fifo(at)); break;
    case Planting::Endless: ASSERT_FALSE(test::plant_endless_link(at)); break;
  }
}

// Where bytes of `needle` show up among `haystacks` (and the entries of any of them that is a
// ZIP archive); empty when nowhere.
std::string found_in(const std::vector<std::pair<std::string, std::string>>& haystacks, const std::string& needle,
                     const fs::path& scratch) {
  for (const auto& [name, bytes] : haystacks) {
    if (bytes.find(needle) != std::string::npos) return name;
    if (!bytes.starts_with("PK")) continue;
    if (auto entries = test::read_zip_bytes(bytes, scratch))
      for (const test::ZipEntry& e : *entries)
        if (e.data.find(needle) != std::string::npos) return name + " (" + e.name + ")";
  }
  return {};
}

// Every regular file below the world's own folders (not what lies outside) but the launcher's
// copies, by its path; a link, a pipe or a device is not read.
std::vector<std::pair<std::string, std::string>> world_files(const World& w) {
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(w.tmp.path(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path() == w.outside) {
      it.disable_recursion_pending();
      continue;
    }
    // The launcher's own copies are passed over: nothing planted outside is a thousandth of them.
    if (fs::is_regular_file(it->symlink_status()) && it->file_size() < (std::uintmax_t{4} << 20))
      out.emplace_back(path_text(it->path()), read_bytes(it->path()));
  }
  return out;
}

// Runs `reader` with a time limit; an in-process reader left waiting on a pipe is let go by
// writing to it. The output, or none after the limit.
std::optional<std::string> run_within(const Exerciser& reader, World& w, const fs::path& pipe,
                                      std::chrono::seconds limit) {
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> out = done->get_future();
  std::thread([&reader, &w, done] { done->set_value(reader.run(w)); }).detach();
  if (out.wait_for(limit) == std::future_status::ready) return out.get();
  // A reader blocked on opening the pipe goes on, and meets its end.
  if (!pipe.empty()) std::ofstream release(pipe);
  out.wait();
  return std::nullopt;
}

class OwnNamesRead : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OwnNamesRead, NothingElsePlantedThereIsReadOrWaitedFor) {
  if (test::windows_build()) GTEST_SKIP() << "Wine makes no links or named pipes";
  const ReadPlace& place = read_places().at(GetParam());
  for (const std::string& name : place.readers) {
    const Exerciser& run = reader(name);
    for (Planting planting : {Planting::FileLink, Planting::FolderLink, Planting::Pipe, Planting::Endless}) {
      World w(SiteOnce::get());
      run.prepare(w);
      const fs::path at = place.root(w) / u8path(place.path);
      SCOPED_TRACE(name + ", " + planting_name(planting) + " at " + path_text(at));
      plant_read(planting, at, w.outside, place, w);
      const auto outside_before = full_tree(w.outside);
      const std::size_t posted_before = w.site().posted().size();
      const auto start = std::chrono::steady_clock::now();
      const std::optional<std::string> out =
          run_within(run, w, planting == Planting::Pipe ? at : fs::path(), std::chrono::seconds(45));
      ASSERT_TRUE(out) << "still reading after 45 s";
      if (std::getenv("OWN_NAMES_DEBUG"))
        std::cerr << "[" << name << " / " << planting_name(planting) << " @ " << place.path << "] " << *out << "\n";
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
      // A run of the launcher ends as a mode does (0 or 1), never by a signal or an abort.
      if (out->starts_with("exit ")) {
        EXPECT_TRUE(out->starts_with("exit 0:") || out->starts_with("exit 1:")) << *out;
      }
      EXPECT_EQ(full_tree(w.outside), outside_before);
      if (planting == Planting::FileLink || planting == Planting::FolderLink) {
        EXPECT_EQ(out->find(place.tell), std::string::npos) << *out;
        std::vector<std::pair<std::string, std::string>> seen = world_files(w);
        const std::vector<std::string> posted = w.site().posted();
        for (std::size_t i = posted_before; i < posted.size(); ++i) seen.emplace_back("a post", posted[i]);
        const fs::path scratch = w.outside.parent_path() / "scratch.zip";
        EXPECT_EQ(found_in(seen, planting == Planting::FileLink ? place.outside_file(w) : MARKER, scratch), "");
        std::error_code ec;
        fs::remove(scratch, ec);
      }
    }
  }
}

std::string read_row_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string out;
  for (char c : std::string(read_places().at(info.param).name))
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

std::vector<std::size_t> every_read_place() {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < read_places().size(); ++i) out.push_back(i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Each, OwnNamesRead, ::testing::ValuesIn(every_read_place()), read_row_name);

// Each reader, in a world with nothing planted, reads what the table plants over: a row whose
// reader never reached the place would show nothing.
TEST(OwnNamesReaders, EachReadsItsPlacesWithoutAPlanting) {
  if (test::windows_build()) GTEST_SKIP() << "the table's plantings are Linux's";
  for (const auto& [name, exerciser] : readers()) {
    SCOPED_TRACE(name);
    World w(SiteOnce::get());
    exerciser.prepare(w);
    const std::size_t posted_before = w.site().posted().size();
    const std::string out = exerciser.run(w);
    EXPECT_TRUE(out.starts_with("exit 0:")) << out;
    if (name == "send logs" || name == "send report") {
      EXPECT_EQ(w.site().posted().size(), posted_before + 1);
    }
    // The archives hold what the table plants over: the crash's texts, the events log.
    auto holds = [&](const char* archive, const char* entry) {
      const std::optional<std::vector<test::ZipEntry>> entries = test::read_zip_file(w.tmp / archive);
      ASSERT_TRUE(entries) << archive;
      const std::vector<std::string> names = test::zip_names(*entries);
      EXPECT_NE(std::find(names.begin(), names.end(), entry), names.end()) << archive;
    };
    if (name == "report zip") holds("report.zip", "crash/report.json");
    if (name == "logs zip") holds("logs.zip", "orvandel-events.log");
  }
}

}  // namespace
}  // namespace orv
