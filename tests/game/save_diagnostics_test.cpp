#include "game/save_diagnostics.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/cli.h"
#include "core/debug_form.h"
#include "core/locks.h"
#include "game/mode_fixture.h"
#include "platform/file_lock.h"
#include "platform/owned_tree.h"

namespace orv {
namespace {

using test::ACCOUNT_A;
using test::ACCOUNT_B;
class CheckSavesMode : public test::GameModes {
 protected:
  // The report as the mode prints it, with Mod Engine 3 looked up in the test's bin folder.
  std::pair<int, std::string> run(const std::vector<std::string>& args) {
    LauncherConfig config;
    config.install_dir = install;
    Me3Lookup lookup;
    lookup.find = [this]() -> std::optional<fs::path> {
      if (platform::get_env("PATH").value_or("").rfind(path_text(bin), 0) == 0) return bin / "me3.exe";
      return std::nullopt;
    };
    lookup.version = [](const fs::path&) -> std::optional<std::string> { return "0.13.0"; };
    return {0, check_saves_report(args, config, lookup)};
  }
};

TEST_F(CheckSavesMode, CheckSavesReport) {
  fixtures();
  auto [code, out] = run({"--check-saves"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, report());
}

TEST_F(CheckSavesMode, PrepareSavesAddsTheMigration) {
  fixtures();
  auto [code, out] = run({"--check-saves", "--prepare-saves"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "notes: []\nproblem: Some(SaveProblem { path: " + debug(a / "NR0000.orv") +
                     ", why: \"it is damaged: the checksum of USER_DATA011 doesn't match\", bak_ok: false })\n\n" +
                     report());
}

// A save that cannot be read is named with the system's text alone, where the launch
// check puts "it can't be read: " before it.
TEST_F(CheckSavesMode, AnUnreadableSaveIsBadWithTheSystemsText) {
  fixtures();
  const fs::path p = a / "NR0000.unreadable";
  platform::FileLock lock;
  std::error_code ec;
  fs::create_symlink("/proc/self/mem", p, ec);  // on Linux, every read of its start fails
  if (ec || !fs::is_regular_file(p, ec)) {
    fs::remove(p, ec);
    test::write_bytes(p, save(7));
    // Reads through other handles fail while it is held.
    if (Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(a)) {
      FileError error;
      lock.try_lock(*folder, p.filename(), error);
    }
  }
  auto direct = check_save_file(p);
  const std::string prefix = "it can't be read: ";
  if (direct || !direct.error().starts_with(prefix)) GTEST_SKIP() << "no unreadable file can be made here";
  const std::optional<std::string> risky = path_length_warning(p);
  auto [code, out] = run({"--check-saves"});
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find(line("NR0000.unreadable", (risky ? "RISKY: " + *risky + "; " : std::string()) +
                                                   "BAD: " + direct.error().substr(prefix.size()))),
            std::string::npos)
      << out;
}

TEST_F(CheckSavesMode, CheckSavesWithNothingThere) {
  fs::remove_all(env.root());
  platform::set_env("PATH", path_text(env.dir() / "empty"));
  auto [code, out] = run({"--prepare-saves"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "notes: []\nproblem: None\n\nlauncher 0.5.10\ninstall: " + path_text(install) +
                     "\nprofile: None\nprofile save: None\nlaunch save: NR0000.orv\nsave override: None\nme3: None "
                     "version None\nsaves folder: " +
                     path_text(env.root()) + "\nsteam account logged in: unknown\n");
}

}  // namespace
}  // namespace orv
