// The real launcher executable's --update against the loopback server: what a player's
// script sees, and that a run killed half-way is finished by the next one.
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "core/install_lock.h"
#include "core/install_state.h"
#include "core/paths.h"
#include "install/self_update.h"
#include "install_helpers.h"
#include "platform/child_process.h"
#include "platform/self.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::Release;
using itest::write_bytes;

class UpdateExeTest : public ::testing::Test {
 protected:
  test::TempDir work;
  fs::path site = work / "site";
  fs::path install = work / "install";
  fs::path exe;
  Release release{site / "orvandel", "0.0.51"};
  std::unique_ptr<test::TestServer> server;

  void SetUp() override {
    fs::create_directories(site);
    server = std::make_unique<test::TestServer>(site);
    // A copy of the launcher in a folder of its own, with a settings file beside it.
    fs::path folder = work / "launcher";
    fs::create_directories(folder);
    exe = folder / test::launcher_exe().filename();
    fs::copy_file(test::launcher_exe(), exe);
    write_bytes(folder / "orvandel-launcher.toml", "install_dir = '" + path_text(install) + "'\nmanifest_url = '" +
                                                       server->url("/orvandel/manifest.json") + "'\n");
  }

  void publish() { release.publish(); }

  platform::Captured run(std::vector<std::string> args) {
    auto r = platform::run_capture(exe, args, std::chrono::seconds(180));
    // A stand-in game started by another test on this machine counts as the game
    // running; it ends within seconds, so the run is tried again meanwhile.
    for (int i = 0; i < 60 && r && r->out.rfind("error: close these first", 0) == 0; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      r = platform::run_capture(exe, args, std::chrono::seconds(180));
    }
    if (!r) ADD_FAILURE() << r.error();
    platform::Captured c = r ? r.value() : platform::Captured{};
    // Windows' C runtime writes text-mode line ends.
    std::erase(c.out, '\r');
    return c;
  }
};

TEST_F(UpdateExeTest, InstallsRepairsOnlyWhenVerifyingAndKeepsEditedConfig) {
  release.add_file("core", "natives/orvandel.dll", "CORE DLL v1");
  release.add_file("core", "natives/debug-nightreign.toml", "log = false\n", true);
  release.add_archive("assets", {{"assets\\map.bin", "MAP DATA 1"}, {"assets/readme.txt", "read me"}});
  release.list_file("assets", "assets/map.bin", "MAP DATA 1");
  release.list_file("assets", "assets/readme.txt", "read me");
  publish();
  const std::string tail = "Orvandel 0.0.51 installed in " + path_text(install) + "\n";

  auto first = run({"--update"});
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(first.out, "core: 2 files updated, kept edits: []\nassets: 2 files updated, kept edits: []\n" + tail);
  EXPECT_EQ(read_bytes(install / "assets/map.bin"), "MAP DATA 1");

  auto second = run({"--update"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "core: 0 files updated, kept edits: []\nassets: 0 files updated, kept edits: []\n" + tail);

  write_bytes(install / "assets/map.bin", "MAP DATA X");  // same size, other bytes
  auto plain = run({"--update"});
  EXPECT_EQ(plain.out, second.out);
  EXPECT_EQ(read_bytes(install / "assets/map.bin"), "MAP DATA X");
  auto verified = run({"--update", "--verify"});
  EXPECT_EQ(verified.exit_code, 0);
  EXPECT_EQ(verified.out, "core: 0 files updated, kept edits: []\nassets: 1 files updated, kept edits: []\n" + tail);
  EXPECT_EQ(read_bytes(install / "assets/map.bin"), "MAP DATA 1");

  write_bytes(install / "natives/debug-nightreign.toml", "log = true # mine\n");
  Release next(site / "orvandel", "0.0.52");
  next.add_file("core", "natives/orvandel.dll", "CORE DLL v2");
  next.add_file("core", "natives/debug-nightreign.toml", "log = false\nlevel = 2\n", true);
  next.manifest["components"].push_back(release.manifest["components"][1]);
  release = next;
  publish();
  auto edited = run({"--update"});
  EXPECT_EQ(edited.exit_code, 0) << edited.out;
  EXPECT_EQ(edited.out,
            "core: 1 files updated, kept edits: [\"natives/debug-nightreign.toml\"]\n"
            "assets: 0 files updated, kept edits: []\n"
            "Orvandel 0.0.52 installed in " +
                path_text(install) + "\n");
  EXPECT_EQ(read_bytes(install / "natives/debug-nightreign.toml"), "log = true # mine\n");
  EXPECT_EQ(read_bytes(install / "natives/debug-nightreign.toml.new"), "log = false\nlevel = 2\n");
  EXPECT_EQ(load_install_state(install).release, std::optional<std::string>("0.0.52"));
}

TEST_F(UpdateExeTest, ARunKilledHalfWayIsFinishedByTheNext) {
  std::vector<itest::ZipItem> items;
  for (int i = 0; i < 24; i++) {
    std::string data(2 << 20, '\0');
    std::uint64_t x = 88172645463325252ULL + static_cast<std::uint64_t>(i);
    for (size_t k = 0; k + 8 <= data.size(); k += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(&data[k], &x, 8);
    }
    items.push_back({"big/part" + std::to_string(i) + ".bin", data, true});
  }
  release.add_archive("core", items);
  for (auto& it : items) release.list_file("core", it.name, it.data);
  publish();

  platform::ChildOptions o;
  o.program = exe;
  o.args = {"--update"};
  o.stdout_file = work / "first.out";
  o.stderr_file = work / "first.err";
  auto child = platform::spawn_child(o);
  ASSERT_TRUE(child) << child.error();
  // Kill it as soon as the archive is on its way (or being unpacked).
  fs::path download = install / ".orvandel/downloads/core-0.zip";
  bool killed = false;
  for (int i = 0; i < 20000 && !child->try_wait(); i++) {
    std::error_code ec;
    if (fs::exists(download, ec) && fs::file_size(download, ec) > 0) {
      killed = child->kill();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  child->wait();
  if (!killed) std::printf("note: the first run ended before it could be killed\n");
  EXPECT_FALSE(fs::exists(install / "big/part23.bin") && killed && load_install_state(install).release);

  auto again = run({"--update"});
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(again.out.rfind("core: ", 0), 0u) << again.out;
  for (auto& it : items) EXPECT_EQ(read_bytes(install / it.name), it.data) << it.name;
  auto settled = run({"--update", "--verify"});
  EXPECT_EQ(settled.out,
            "core: 0 files updated, kept edits: []\nOrvandel 0.0.51 installed in " + path_text(install) + "\n");
  EXPECT_FALSE(fs::exists(install / ".orvandel/staging/core"));
}

TEST_F(UpdateExeTest, ASecondWriterIsTurnedAwayWithoutTouchingTheInstall) {
  release.add_file("core", "a.bin", "A");
  publish();
  Result<InstallLock> held = lock_install(install);  // this test process is the other launcher
  ASSERT_TRUE(held) << held.error();
  auto r = run({"--update"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "error: " + std::string(INSTALL_BUSY_TEXT) + "\n");
  EXPECT_FALSE(fs::exists(install / "a.bin"));
  EXPECT_FALSE(fs::exists(state_path(install)));
  held->release();
  r = run({"--update"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_bytes(install / "a.bin"), "A");
}

TEST_F(UpdateExeTest, ANewerLauncherReplacesTheRunningExecutable) {
  // Any real program will do as the "new launcher": the update only places its bytes.
  std::string fresh = read_bytes(test::fixture_program("fake_me3"));
  std::string old = read_bytes(exe);
  write_bytes(site / "orvandel/launcher/orvandel-0.6.0.exe", fresh);
  release.add_file("core", "a.bin", "A");
  release.manifest["launcher"] = {
      {"version", "0.6.0"}, {"url", "launcher/orvandel-0.6.0.exe"}, {"sha256", itest::sha256_hex(fresh)}};
  publish();
  auto r = run({"--update"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "core: 1 files updated, kept edits: []\nlauncher updated to 0.6.0 (takes effect next start)\n"
            "Orvandel 0.0.51 installed in " +
                path_text(install) + "\n");
  EXPECT_EQ(read_bytes(exe) == fresh, true);
  // Moved aside first where the system lets a running executable be renamed only (Windows);
  // elsewhere the download took its name by one rename.
  if (platform::running_exe_can_be_replaced()) EXPECT_FALSE(fs::exists(old_exe_names(exe)[0]));
  else EXPECT_EQ(read_bytes(old_exe_names(exe)[0]) == old, true);
  EXPECT_FALSE(fs::exists(launcher_download_name(exe)));
  EXPECT_FALSE(fs::exists(launcher_download_record(exe)));
  auto started = platform::run_capture(exe, {}, std::chrono::seconds(60));  // the next start works
  EXPECT_TRUE(started) << started.error();
}

TEST_F(UpdateExeTest, AWrongLauncherDigestLeavesTheLauncherAndTheReleaseRecord) {
  std::string old = read_bytes(exe);
  write_bytes(site / "orvandel/launcher/new.exe", "not this");
  release.add_file("core", "a.bin", "A");
  release.manifest["launcher"] = {
      {"version", "0.6.0"}, {"url", "launcher/new.exe"}, {"sha256", itest::sha256_hex("something else")}};
  publish();
  auto r = run({"--update"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("error: launcher update: Couldn't download the launcher update: "), std::string::npos) << r.out;
  EXPECT_EQ(read_bytes(exe) == old, true);
  InstallState s = load_install_state(install);
  EXPECT_EQ(s.components.count("core"), 1u);
  EXPECT_FALSE(s.release);
}

// A link someone left under a name of the install's own folders leads the update nowhere
// outside the install. A folder the update only walks through is refused in the system's
// words, so the run fails; a name it clears or writes anew (the component's staging folder,
// a download) is removed as a name and made again as the program's own, and the run goes on.
TEST_F(UpdateExeTest, ALinkUnderTheInstallsOwnFoldersLeadsNowhereOutside) {
  struct Case {
    const char* name;
    const char* link;          // below the install, to the outside folder
    const char* target;        // what in the outside folder the link leads to (empty: the folder)
    const char* outside_file;  // where the update would write or clear through the link
    bool archive;              // the component comes as an archive, through the downloads folder
    bool installs;             // the run succeeds (else it fails with the system's words)
  };
  const Case cases[] = {
      {"the staging folder", ".orvandel/staging", "", "core/a.bin", false, false},
      {"the staging folder, unpacking", ".orvandel/staging", "", "core/a.bin", true, false},
      {"the component's staging folder", ".orvandel/staging/core", "", "a.bin", false, true},
      {"the downloads folder", ".orvandel/downloads", "", "core-0.zip", true, false},
      {"a download", ".orvandel/downloads/core-0.zip", "core-0.zip", "core-0.zip", true, true},
  };
  const fs::path outside = work / "outside";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    fs::remove_all(outside);
    fs::remove_all(site);
    release = Release(site / "orvandel", "0.0.51");
    if (c.archive) {
      release.add_archive("core", {{"a.bin", "A"}});
      release.list_file("core", "a.bin", "A");
    } else {
      release.add_file("core", "a.bin", "A");
    }
    publish();
    write_bytes(outside / c.outside_file, "the player's");
    const std::map<std::string, std::string> before = itest::tree(outside);
    fs::create_directories((install / c.link).parent_path());
    std::error_code ec;
    if (*c.target) fs::create_symlink(outside / c.target, install / c.link, ec);
    else fs::create_directory_symlink(outside, install / c.link, ec);
    if (ec) GTEST_SKIP() << "no links here: " << ec.message();

    auto r = run({"--update"});
    EXPECT_EQ(itest::tree(outside), before);
    if (c.installs) {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_EQ(read_bytes(install / "a.bin"), "A");
      EXPECT_FALSE(fs::exists(fs::symlink_status(install / c.link)));
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.out;
      EXPECT_EQ(r.out.rfind("error: core: ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(std::error_code(ELOOP, std::system_category()).message()), std::string::npos) << r.out;
      EXPECT_FALSE(fs::exists(install / "a.bin"));
      EXPECT_TRUE(fs::is_symlink(install / c.link));
    }
  }
}

// A configuration file the player edited is one file however the release spells it and
// whichever components list it: the edit stays, the new default goes beside it as ".new",
// and the next run finds nothing to keep again.
TEST_F(UpdateExeTest, AnEditedConfigStaysWhateverSpellingOrComponentNamesIt) {
  struct Listed {
    std::string component, path, bytes;
    bool config;
  };
  struct Case {
    const char* name;
    std::vector<Listed> first, second;  // two releases, installed one after the other
    std::string edited;                 // the file the player edits after the first
    std::string new_default;            // what the second puts beside it
    bool windows_only;                  // the spellings are one file on Windows alone
  };
  const std::string a = "level = 1\n", b = "level = 2\n";
  const Case cases[] = {
      {"an ordinary entry with a trailing dot beside it",
       {{"core", "natives/user.ini", a, true}},
       {{"core", "natives/user.ini", b, true}, {"core", "natives/user.ini.", b, false}},
       "natives/user.ini",
       b,
       false},
      {"an ordinary entry with a trailing dot listed first",
       {{"core", "natives/user.ini", a, true}},
       {{"core", "natives/user.ini.", b, false}, {"core", "natives/user.ini", b, true}},
       "natives/user.ini",
       b,
       false},
      {"an ordinary entry with a trailing space beside it",
       {{"core", "natives/user.ini", a, true}},
       {{"core", "natives/user.ini", b, true}, {"core", "natives/user.ini ", b, false}},
       "natives/user.ini",
       b,
       false},
      {"config in one component, ordinary in another",
       {{"core", "natives/user.ini", a, true}},
       {{"core", "natives/user.ini", b, true}, {"extra", "natives/user.ini", b, false}},
       "natives/user.ini",
       b,
       false},
      {"ordinary in core, config in another component",
       {{"core", "natives/user.ini", a, true}},
       {{"core", "natives/user.ini", b, false}, {"extra", "natives/user.ini", b, true}},
       "natives/user.ini",
       b,
       false},
      {"moving from core to another component",
       {{"core", "natives/user.cfg", a, true}, {"core", "mod/core.bin", "C", false}},
       {{"core", "mod/core.bin", "C", false}, {"extra", "natives/user.cfg", a, true}},
       "natives/user.cfg",
       a,
       false},
      {"recorded with a trailing dot, listed without",
       {{"core", "natives/user.cfg.", a, true}},
       {{"core", "natives/user.cfg", b, true}},
       "natives/user.cfg",
       b,
       true},
  };
  const std::string mine = "level = 9 # the player's own\n";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.windows_only && !test::windows_build()) continue;
    // Each case its own install and release, named in the launcher's settings.
    const std::string name = "edited-" + std::to_string(n++);
    const fs::path dir = work / name;
    write_bytes(exe.parent_path() / "orvandel-launcher.toml", "install_dir = '" + path_text(dir) +
                                                                  "'\nmanifest_url = '" +
                                                                  server->url("/" + name + "/manifest.json") + "'\n");
    auto publish_as = [&](const std::vector<Listed>& listed, const char* version) {
      Release r(site / name, version);
      // Archives, so that no name with a trailing dot or space has to be fetched by address.
      std::map<std::string, std::vector<itest::ZipItem>> entries;
      for (const Listed& l : listed) entries[l.component].push_back({l.path, l.bytes});
      for (const auto& [id, items] : entries) r.add_archive(id, items);
      for (const Listed& l : listed) r.list_file(l.component, l.path, l.bytes, l.config);
      r.publish();
    };
    publish_as(c.first, "1");
    auto first = run({"--update"});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    write_bytes(dir / u8path(c.edited), mine);

    publish_as(c.second, "2");
    auto second = run({"--update"});
    EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("kept edits: [\"" + c.edited), std::string::npos) << second.out;
    EXPECT_EQ(read_bytes(dir / u8path(c.edited)), mine);
    EXPECT_EQ(read_bytes(dir / u8path(c.edited + ".new")), c.new_default);

    auto third = run({"--update"});
    EXPECT_EQ(third.exit_code, 0) << third.out << third.err;
    EXPECT_EQ(third.out.find("kept edits: [\""), std::string::npos) << third.out;
    EXPECT_EQ(read_bytes(dir / u8path(c.edited)), mine);
  }
}

// Two components naming one file with other bytes make a release the install cannot hold:
// it is refused before anything is placed, naming both entries.
TEST_F(UpdateExeTest, TwoComponentsNamingOneFileWithOtherBytesAreRefused) {
  struct Case {
    const char* name;
    std::string core, extra;  // the paths each lists
    bool one_on_windows, one_elsewhere;
  };
  const Case cases[] = {
      {"the same path", "natives/user.ini", "natives/user.ini", true, true},
      {"a dot part", "natives/user.ini", "./natives/user.ini", true, true},
      {"a trailing dot and letter case", "natives/user.ini", "natives/User.ini.", true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "twice-" + std::to_string(n++);
    const fs::path dir = work / name;
    write_bytes(exe.parent_path() / "orvandel-launcher.toml", "install_dir = '" + path_text(dir) +
                                                                  "'\nmanifest_url = '" +
                                                                  server->url("/" + name + "/manifest.json") + "'\n");
    Release r(site / name, "1");
    r.add_archive("core", {{c.core, "level = 1\n"}, {"core.bin", "C"}});
    r.list_file("core", c.core, "level = 1\n", true);
    r.list_file("core", "core.bin", "C");
    r.add_archive("extra", {{c.extra, "level = 22\n"}});
    r.list_file("extra", c.extra, "level = 22\n");
    r.publish();
    auto out = run({"--update"});
    if (test::windows_build() ? c.one_on_windows : c.one_elsewhere) {
      EXPECT_EQ(out.exit_code, 1);
      EXPECT_EQ(out.out, "error: core: " + c.core + " and " + c.extra + " name the same file\n");
      EXPECT_FALSE(fs::exists(dir / "core.bin"));
      EXPECT_FALSE(fs::exists(dir / "natives"));
    } else {
      EXPECT_EQ(out.exit_code, 0) << out.out;
      EXPECT_EQ(read_bytes(dir / u8path(c.core)), "level = 1\n");
    }
  }
}

// A release that would take what is not its own, or write more than it declares, is
// refused: the run ends with 1 and a text naming what was refused, and nothing in the
// install or beside it has changed (the player's edits, the save backups, the player's
// folders), with nothing staged or downloaded left behind.
TEST_F(UpdateExeTest, AReleaseThatTakesWhatIsNotItsOwnIsRefusedAndChangesNothing) {
  const std::string f0 = "F0 DATA 1", f0_new = "F0 DATA 2";
  struct Case {
    const char* name;
    std::function<void(Release&)> change;  // what the second release does
    std::string error;                     // the run's whole output, after "error: "
  };
  int n = 0;
  auto next_name = [&n] { return "refused-" + std::to_string(n++); };
  std::string name = next_name();
  auto url_of = [&](const std::string& path, const std::string& data) {
    return server->url("/" + name + "/files/core/" + path) + "?v=" + itest::sha256_hex(data).substr(0, 16);
  };
  std::vector<Case> cases = {
      {"an alias over an edited configuration file",
       [&](Release& r) { r.add_alias("core", "mod/d0/f0.bin", "natives/user.ini"); },
       "the alias from mod/d0/f0.bin to natives/user.ini would replace a file of the release"},
      {"an alias over a save backup",
       [&](Release& r) { r.add_alias("core", "mod/d0/f0.bin", "save-backups/NR0000.sl2"); },
       "the alias from mod/d0/f0.bin to save-backups/NR0000.sl2 would replace one of the launcher's own files"},
      {"a profile outside the install", [&](Release& r) { r.manifest["profile"] = "../player-stuff"; },
       "release manifest is invalid: the profile ../player-stuff is not a path inside the install"},
      {"an archive entry that inflates to a hundred times its file",
       [&](Release& r) {
         nlohmann::json& core = r.component("core");
         core.erase("files_url");
         r.add_archive("core", {{"mod/d0/f0.bin", std::string(100 * 64 * 1024, '\0')}});
         for (nlohmann::json& f : core["files"]) {
           if (f["path"] != "mod/d0/f0.bin") continue;
           f["size"] = 64 * 1024;
           f["sha256"] = itest::sha256_hex(std::string(64 * 1024, '\0'));
         }
         // The other files come from the archive too.
         r.add_archive("core", {{"natives/user.ini", "level = 1\n"}, {"natives/keys.cfg", "key = 1\n"}});
       },
       "core: mod/d0/f0.bin: checksum mismatch in archive"},
      {"a body shorter than its size",
       [&](Release& r) {
         for (nlohmann::json& f : r.component("core")["files"])
           if (f["path"] == "mod/d0/f0.bin") f["size"] = f0_new.size() + 100;
       },
       ""},  // the address, below
      {"a path deeper than the system holds",
       [&](Release& r) {
         std::string deep;
         for (std::size_t i = 0; i <= MAX_JOINED_PARTS; i++) deep += "d/";
         r.add_file("core", deep + "f.bin", "deep");
       },
       "core: bad path"},
      {"a name Windows reads as a device", [&](Release& r) { r.add_file("core", "mod/con.dll", "console"); },
       "core: bad path"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = work / name;
    const fs::path outside = work / (name + "-beside");
    write_bytes(exe.parent_path() / "orvandel-launcher.toml", "install_dir = '" + path_text(dir) +
                                                                  "'\nmanifest_url = '" +
                                                                  server->url("/" + name + "/manifest.json") + "'\n");
    Release first(site / name, "1");
    first.add_file("core", "mod/d0/f0.bin", f0);
    first.add_file("core", "natives/user.ini", "level = 1\n", true);
    first.add_file("core", "natives/keys.cfg", "key = 1\n", true);
    first.publish();
    auto installed = run({"--update"});
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    // The player's own: edits, a save backup, a folder of theirs, a file beside the install.
    write_bytes(dir / "natives/user.ini", "level = 9 # mine\n");
    write_bytes(dir / "natives/keys.cfg", "key = 9 # mine\n");
    write_bytes(dir / "save-backups/NR0000.sl2", "SAVE");
    write_bytes(dir / "player-stuff/x.me3", "mine");
    write_bytes(outside / "notes.txt", "beside");
    const std::map<std::string, std::string> before = itest::tree(dir), beside = itest::tree(outside);

    Release second(site / name, "2");
    second.add_file("core", "mod/d0/f0.bin", f0_new);
    second.add_file("core", "natives/user.ini", "level = 1\n", true);
    second.add_file("core", "natives/keys.cfg", "key = 1\n", true);
    c.change(second);
    second.publish();
    auto r = run({"--update"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const std::string error =
        c.error.empty() ? "core: " + url_of("mod/d0/f0.bin", f0_new) + ": checksum mismatch, download corrupted"
                        : c.error;
    EXPECT_EQ(r.out, "error: " + error + "\n");
    EXPECT_EQ(itest::tree(dir), before);
    EXPECT_EQ(itest::tree(outside), beside);
    name = next_name();
  }
}

// A configuration file the player edited stays when the next release drops it, whatever
// its name ends in; the run keeps working on it no further.
TEST_F(UpdateExeTest, ADroppedConfigurationFileThePlayerEditedStays) {
  release.add_file("core", "natives/keys.cfg", "key = 1\n", true);
  release.add_file("core", "mod/a.bin", "A");
  publish();
  ASSERT_EQ(run({"--update"}).exit_code, 0);
  write_bytes(install / "natives/keys.cfg", "key = 2 # mine\n");
  Release next(site / "orvandel", "0.0.52");
  next.add_file("core", "mod/a.bin", "A");
  release = next;
  publish();
  auto r = run({"--update"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_bytes(install / "natives/keys.cfg"), "key = 2 # mine\n");
  auto again = run({"--update", "--verify"});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(read_bytes(install / "natives/keys.cfg"), "key = 2 # mine\n");
}

// Addresses with "." and ".." segments are resolved before either system's client sees
// them: both fetch the same file, from a server that keys its files by the path as sent.
TEST_F(UpdateExeTest, AddressesWithDotSegmentsFetchTheSameFilesOnBothSystems) {
  write_bytes(site / "shared/files/mod/a.bin", "A");
  write_bytes(site / "shared/files/mod/b.bin", "B");
  nlohmann::json& core = release.component("core");
  core["files_url"] = "../shared/./files/";
  release.list_file("core", "mod/a.bin", "A");
  release.list_file("core", "mod/./b.bin", "B");
  itest::make_zip(site / "shared/archives/extra-0.zip", {{"c.bin", "C"}});
  const std::string zip = read_bytes(site / "shared/archives/extra-0.zip");
  release.component("extra")["archives"] = {{{"url", "./../shared/archives/../archives/extra-0.zip"},
                                             {"size", zip.size()},
                                             {"sha256", itest::sha256_hex(zip)}}};
  release.list_file("extra", "c.bin", "C");
  publish();
  auto r = run({"--update"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(read_bytes(install / "mod/a.bin"), "A");
  EXPECT_EQ(read_bytes(install / "mod/b.bin"), "B");
  EXPECT_EQ(read_bytes(install / "c.bin"), "C");
}

}  // namespace
}  // namespace orv
