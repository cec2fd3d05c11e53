#include <chrono>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf8.h"
#include "core/cli.h"
#include "core/embedded.h"
#include "install/download.h"
#include "install/self_update.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "platform/owned_tree.h"
#include "platform/self.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

// The launcher executable itself, run as a child process.
namespace orv {

namespace {

platform::Captured launcher(const Args& args) {
  auto r = platform::run_capture(test::launcher_exe(), args, std::chrono::seconds(60));
  EXPECT_TRUE(r.ok()) << r.error();
  if (!r.ok()) return platform::Captured{};
  // Windows writes standard output in text mode: line ends arrive as CR LF.
  platform::Captured c = *r;
  for (std::string* s : {&c.out, &c.err})
    for (std::size_t p; (p = s->find("\r\n")) != std::string::npos;) s->erase(p, 1);
  return c;
}

}  // namespace

TEST(Entry, WriteIconOption) {
  test::TempDir dir;
  const fs::path out = dir.path() / "icon.png";
  // A named mode after it is not run: the icon ends the process first.
  auto ok = launcher({"--write-icon", path_text(out), "--update"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.err, "");
  auto bytes = read_file(out);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), embedded::asset("icon-256").size());

  auto bad = launcher({"--write-icon", path_text(dir.path() / "missing" / "icon.png")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "");
}

// The executable is built to load wherever the system places it (address space layout
// randomisation): an ELF file of type "shared object" (a PIE), or a PE image marked
// DYNAMIC_BASE.
TEST(Entry, TheExecutableLoadsAtAnAddressTheSystemChooses) {
  auto bytes = read_file(test::launcher_exe());
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  const std::string& b = *bytes;
  auto u16 = [&b](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b.at(at))) |
           static_cast<unsigned>(static_cast<unsigned char>(b.at(at + 1))) << 8;
  };
  if (b.starts_with("\x7f"
                    "ELF")) {
    EXPECT_EQ(u16(16), 3u) << "e_type: 2 is an executable fixed at its link address";
  } else {
    ASSERT_TRUE(b.starts_with("MZ"));
    const std::size_t pe = u16(0x3c) | static_cast<std::size_t>(u16(0x3e)) << 16;
    ASSERT_EQ(b.substr(pe, 4), std::string("PE\0\0", 4));
    const std::size_t optional = pe + 24;
    EXPECT_NE(u16(optional + 70) & 0x40u, 0u) << "DllCharacteristics lacks DYNAMIC_BASE";
  }
}

TEST(Entry, FoldersWhereItsFilesShouldBeDoNotStopTheStart) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "launcher";
  fs::create_directories(folder / "orvandel-launcher.toml");
  fs::create_directories(folder / ".orvandel" / "state.json");  // the install beside the launcher
  fs::create_directories(dir.path() / "local" / "Dropbox" / "info.json");
  const fs::path exe = folder / test::launcher_exe().filename();
  fs::copy_file(test::launcher_exe(), exe);
  const auto old = platform::get_env("LOCALAPPDATA");
  platform::set_env("LOCALAPPDATA", path_text(dir.path() / "local"));
  auto r = platform::run_capture(exe, {"--check-drive"}, std::chrono::seconds(60));
  if (old) platform::set_env("LOCALAPPDATA", *old);
  else platform::unset_env("LOCALAPPDATA");
  ASSERT_TRUE(r) << r.error();
  std::erase(r->out, '\r');
  EXPECT_EQ(r->exit_code, 0) << r->err;
  EXPECT_EQ(r->out, path_text(folder) + ": no drive warning\n");
}

// A run killed at the wrong moment leaves an empty lock file or write probe beside the
// launcher; the next run, whatever it does, clears what such a run left, and only that.
TEST(Entry, TheNextRunClearsWhatAKilledRunLeftBesideTheLauncher) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "launcher";
  fs::create_directories(folder);
  const fs::path exe = folder / test::launcher_exe().filename();
  fs::copy_file(test::launcher_exe(), exe);
  platform::ChildOptions o;
  o.program = test::fixture_program("echo_child");
  o.null_output = true;
  auto ended = platform::spawn_child(o);
  ASSERT_TRUE(ended) << ended.error();
  ended->wait();
  const fs::path lock = folder / "orvandel-launcher.lock";
  const fs::path abandoned = folder / (".orvandel-launcher-write-test." + std::to_string(ended->pid()));
  // This test's own process runs on: its probe is a running launcher's.
  const fs::path live = folder / (".orvandel-launcher-write-test." + std::to_string(platform::current_pid()));
  auto launcher_folder = platform::OwnedTree::open(folder);
  ASSERT_TRUE(launcher_folder) << launcher_folder.error();
  for (const fs::path& p : {lock, abandoned, live}) ASSERT_FALSE(launcher_folder->write_file(p.filename(), ""));

  auto r = platform::run_capture(exe, {"--check-drive", path_text(dir.path())}, std::chrono::seconds(60));
  ASSERT_TRUE(r) << r.error();
  std::erase(r->out, '\r');
  EXPECT_EQ(r->out.rfind(path_text(dir.path()), 0), 0u) << r->out;  // the mode ran
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live));
}

// A self-update stopped between moving the running launcher aside and giving the download its
// name (the Windows way) leaves nothing at the name the player's shortcut starts: the next start
// of the copy moved aside finishes the swap before anything else, and the launcher at its name
// starts again.
TEST(Entry, TheMovedAsideCopyFinishesAStoppedSelfUpdateAtItsNextStart) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "launcher";
  fs::create_directories(folder);
  const fs::path exe = folder / test::launcher_exe().filename();
  const fs::path moved_aside = old_exe_names(exe)[0];
  fs::copy_file(test::launcher_exe(), moved_aside);
  fs::copy_file(test::launcher_exe(), launcher_download_name(exe));
  auto launcher_folder = platform::OwnedTree::open(folder);
  ASSERT_TRUE(launcher_folder) << launcher_folder.error();
  const Result<std::string> digest = sha256_file(*launcher_folder, launcher_download_name(exe).filename());
  ASSERT_TRUE(digest) << digest.error();
  ASSERT_FALSE(launcher_folder->write_file(launcher_download_record(exe).filename(), *digest));

  for (const fs::path& program : {moved_aside, exe}) {
    SCOPED_TRACE(path_text(program.filename()));
    auto r = platform::run_capture(program, {"--check-drive", path_text(dir.path())}, std::chrono::seconds(60));
    ASSERT_TRUE(r) << r.error();
    std::erase(r->out, '\r');
    EXPECT_EQ(r->out.rfind(path_text(dir.path()), 0), 0u) << r->out << r->err;  // the mode ran
    EXPECT_TRUE(fs::is_regular_file(exe));
    EXPECT_FALSE(fs::exists(launcher_download_name(exe)));
    EXPECT_FALSE(fs::exists(launcher_download_record(exe)));
  }
  const Result<std::string> placed = sha256_file(*launcher_folder, exe.filename());
  EXPECT_EQ(placed.ok() ? *placed : placed.error(), *digest);
}

TEST(Entry, ToolMode) {
  test::TempDir dir;
  // The install folder follows LOCALAPPDATA when no settings file says otherwise.
  const auto old = platform::get_env("LOCALAPPDATA");
  platform::set_env("LOCALAPPDATA", path_text(dir.path()));
  struct Case {
    Args args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{"--tool", "settings"}, 1, "debug-nightreign.toml is missing: run Verify files to restore it.\n"},
      {{"--tool", "log"}, 1, "No connection log yet: it is written the first time you start the game with the mod.\n"},
      {{"--tool", "Settings"}, 1, "unknown tool Settings\n"},
      {{"--tool", "--write-icon"}, 1, "unknown tool --write-icon\n"},
      {{"--demo", "ready", "--tool", "x"}, 1, "unknown tool x\n"},  // a mode wins over the demo
  };
  for (const Case& c : cases) {
    auto r = launcher(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[1];
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
  // `--write-icon` as the last argument is ignored: the named mode runs.
  auto ignored = launcher({"--tool", "log", "--write-icon"});
  EXPECT_EQ(ignored.exit_code, 1);
  EXPECT_EQ(ignored.out, cases[1].out);
  if (old) platform::set_env("LOCALAPPDATA", *old);
  else platform::unset_env("LOCALAPPDATA");
}

}  // namespace orv

namespace orv {

// PLAY starts a hidden copy with --after-game: it prints nothing and waits for the game
// (15 s between looks, 300 s before giving up), so a few seconds in it is still waiting.
TEST(Entry, AfterGameRunWaitsForTheGameSilently) {
  test::TempDir dir;
  platform::ChildOptions o;
  o.program = test::launcher_exe();
  o.args = {"--after-game"};
  o.no_window = true;
  o.stdout_file = dir.path() / "out.txt";
  o.stderr_file = dir.path() / "err.txt";
  auto child = platform::spawn_child(o);
  ASSERT_TRUE(child.ok()) << child.error();
  const auto ended = child->wait_for(std::chrono::seconds(3));
  if (!ended) {
    child->kill();
    child->wait();
  }
  EXPECT_FALSE(ended.has_value()) << "ended with " << *ended;
  for (const char* name : {"out.txt", "err.txt"}) {
    auto text = read_file(dir.path() / name);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, "") << name;
  }
}

}  // namespace orv
