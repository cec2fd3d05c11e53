#pragma once
// A private world for the report tests: LOCALAPPDATA, APPDATA, HOME and the names the
// scrubber reads point into a fresh folder; an install folder; the loopback server; and,
// for the mode tests, a copy of the launcher beside a settings file naming both.
#include <memory>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/install_state.h"
#include "platform/child_process.h"
#include "platform/registry.h"
#include "reports/report_files.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv::test {

class ReportWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(local());
    fs::create_directories(appdata());
    env.set("LOCALAPPDATA", path_text(local()));
    env.set("APPDATA", path_text(appdata()));
    env.set("HOME", path_text(dir / "home"));
    env.set("USERPROFILE", path_text(profile()));
    env.set("USERNAME", "ann");
    env.set("COMPUTERNAME", "ANNS-RIG");
    platform::write_steam_registry({});
    fs::create_directories(install());
    fs::create_directories(site());
    server = std::make_unique<TestServer>(site());
  }
  void TearDown() override { platform::write_steam_registry({}); }

  fs::path local() const { return dir / "Local"; }
  fs::path appdata() const { return dir / "Roaming"; }
  fs::path profile() const { return dir / "Users" / "ann"; }
  fs::path install() const { return profile() / "Games" / "Orvandel"; }
  fs::path natives() const { return install() / "natives"; }
  fs::path mod_logs() const { return natives() / "orvandel-logs"; }
  fs::path site() const { return dir / "site"; }
  fs::path launcher_crash_dir() const { return local() / "Orvandel" / "crash-reports"; }
  fs::path install_crash_dir() const { return mod_logs() / "crash-reports"; }
  std::string manifest_url() const { return server->url("/orvandel/manifest.json"); }

  void write_state(const InstallState& s) { ASSERT_EQ(save_install_state(s, install()), std::nullopt); }

  // A launcher copy with the settings file; built once per test that runs modes.
  void make_launcher() {
    const fs::path folder = dir / "launcher";
    fs::create_directories(folder);
    exe = folder / launcher_exe().filename();
    fs::copy_file(launcher_exe(), exe);
    put_file(folder / "orvandel-launcher.toml",
             "install_dir = '" + path_text(install()) + "'\nmanifest_url = '" + manifest_url() + "'\n");
  }
  // Runs the launcher copy: exit code and standard output.
  std::pair<int, std::string> run(const std::vector<std::string>& args) {
    if (exe.empty()) make_launcher();
    auto r = platform::run_capture(exe, args, std::chrono::seconds(120));
    EXPECT_TRUE(r) << r.error();
    if (!r) return {-1, ""};
    std::string out = r->out;
    std::erase(out, '\r');
    return {r->exit_code, out};
  }

  TempDir dir;
  EnvGuard env;
  std::unique_ptr<TestServer> server;
  fs::path exe;
};

}  // namespace orv::test
