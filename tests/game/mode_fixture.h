#pragma once
// The save and Steam modes, run through the launcher itself in a private world.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/cli.h"
#include "core/debug_form.h"
#include "core/install_state.h"
#include "core/locks.h"
#include "game/game_env.h"
#include "game/save_format.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "support/build_paths.h"

namespace orv::test {

using Bytes = std::vector<std::uint8_t>;

inline void write_text_file(const fs::path& p, const std::string& s) {
  write_bytes(p, std::vector<std::uint8_t>(s.begin(), s.end()));
}

class GameModes : public ::testing::Test {
 protected:
  void SetUp() override {
    install = env.local() / "Programs" / "Orvandel";
    a = env.account(std::to_string(ACCOUNT_A));
    fs::create_directories(install);
    fs::create_directories(a);
    bin = env.dir() / "bin";
    fs::create_directories(bin);
    fs::copy_file(fixture_program("me3_standin"), bin / "me3.exe");
    char sep = fs::path::preferred_separator == '\\' ? ';' : ':';
    old_path = platform::get_env("PATH");
    platform::set_env("PATH", path_text(bin) + sep + old_path.value_or(""));
  }
  void TearDown() override {
    if (old_path) platform::set_env("PATH", *old_path);
  }
  // Runs the launcher with the arguments; gives its exit code and standard output.
  std::pair<int, std::string> run(const std::vector<std::string>& args) {
    auto r = platform::run_capture(launcher_exe(), args, std::chrono::seconds(60));
    EXPECT_TRUE(r) << r.error();
    if (!r) return {-1, ""};
    std::string out = r->out;
    std::erase(out, '\r');
    return {r->exit_code, out};
  }
  Bytes save(std::uint32_t version, std::uint64_t owner = ACCOUNT_A) { return sound_save(owner, version); }
  Bytes damaged() {
    Bytes b = save(99);
    b[b.size() - 20] ^= 0xFF;
    return b;
  }
  std::string line(const std::string& name, const std::string& rest) {
    fs::path p = a / u8path(name);
    return "  " + name + " (" + std::to_string(fs::file_size(p)) + " bytes, path " + std::to_string(utf16_len(p)) +
           " chars): " + rest + "\n";
  }
  std::string info(std::uint32_t version, std::uint64_t owner, bool regulation = true) {
    return "save version " + std::to_string(version) + ", owner " + std::to_string(owner) +
           ", entries 3, regulation copy " + (regulation ? "yes" : "no");
  }
  // A sound save, a damaged one, another account's, a cut-short one and one whose path
  // is risky; a profile that names NR0000.orv; Mod Engine 3 on PATH.
  void fixtures() {
    write_bytes(a / "NR0000.sl2", save(7));
    write_bytes(a / "NR0000.orv", damaged());
    Bytes cut = save(7);
    cut.resize(cut.size() - 40);
    write_bytes(a / "NR0000.orv.bak", cut);
    write_bytes(a / "NR0000_other.sl2", save(7, ACCOUNT_B));
    risky = "NR0000" + std::string(12, 'r');
    ASSERT_TRUE(is_risky_save_path(a / risky));
    write_bytes(a / risky, save(7));
    write_text_file(a / "notes.txt", "not a save");
    fs::create_directories(env.root() / "backup");
    InstallState state;
    state.profile = "orvandel.me3";
    ASSERT_EQ(save_install_state(state, install), std::nullopt);
    write_text_file(install / "orvandel.me3", "profileVersion = \"v1\"\nsavefile = \"NR0000.orv\"\n");
    env.log_in(account_id_of(ACCOUNT_A));
  }
  std::string report() {
    return "launcher 0.5.10\ninstall: " + path_text(install) + "\nprofile: Some(" + debug(install / "orvandel.me3") +
           ")\nprofile save: Some(\"NR0000.orv\")\nlaunch save: NR0000.orv\nsave override: None\nme3: Some(" +
           debug(bin / "me3.exe") + ") version Some(\"0.13.0\")\nsaves folder: " + path_text(env.root()) +
           "\nsteam account logged in: " + std::to_string(ACCOUNT_A) + "\n\n" + path_text(a) + "\n" +
           line("NR0000.orv",
                "it is damaged: the checksum of USER_DATA011 doesn't match; " + info(99, ACCOUNT_A, false)) +
           line("NR0000.orv.bak", "BAD: the file is cut short (a partial copy?)") +
           line("NR0000.sl2", "ok; " + info(7, ACCOUNT_A)) +
           line("NR0000_other.sl2",
                "it belongs to another Steam account (\u20265678, this folder is \u2026123); " + info(7, ACCOUNT_B)) +
           line(risky, "RISKY: " + path_length_warning(a / risky).value() + "; ok; " + info(7, ACCOUNT_A));
  }

  GameEnv env;
  fs::path install, a, bin;
  std::string risky;
  std::optional<std::string> old_path;
};

}  // namespace orv::test
