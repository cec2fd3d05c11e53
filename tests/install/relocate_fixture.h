#pragma once
// A private world for moving and uninstalling: a launcher folder with its executable and
// settings file, an install with files of its own and of the player, and LOCALAPPDATA.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "core/config.h"
#include "core/install_state.h"
#include "install/install_helpers.h"
#include "install/relocate.h"
#include "install/uninstall.h"
#include "platform/file_tree.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace orv::test {

namespace fs = std::filesystem;
using itest::read_bytes;
using itest::tree;
using itest::write_bytes;

// Every entry under a folder (files, folders and links, not followed), relative path to
// content: a file's bytes, "<dir>" or "-> target".
inline std::map<std::string, std::string> full_tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) return out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    std::u8string g = fs::relative(it->path(), folder).generic_u8string();
    std::string key(g.begin(), g.end());
    fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st))
      out[key] = "-> " + path_text(fs::read_symlink(it->path()));
    else if (fs::is_directory(st))
      out[key] = "<dir>";
    else
      out[key] = read_bytes(it->path());
  }
  return out;
}

class MoveWorld : public ::testing::Test {
 protected:
  TempDir tmp;
  EnvGuard env;
  fs::path launcher_dir, exe, install, local;
  InstallState state;

  void SetUp() override {
    launcher_dir = tmp / "launcher";
    local = tmp / "local";
    install = local / "Programs" / "Orvandel";
    fs::create_directories(launcher_dir);
    fs::create_directories(local);
    env.set("LOCALAPPDATA", path_text(local));
    exe = launcher_dir / "Orvandel.exe";
    write_bytes(exe, "launcher");
  }

  // An install of one component, with a profile and the texts that name its folder.
  void make_install() {
    state = InstallState{};
    state.release = "1.0.0";
    state.profile = "orvandel.me3";
    state.crash_upload = true;
    state.logs_upload = false;
    state.move_prompted = true;
    InstalledComponent core;
    core.version = "1.0.0";
    core.files = {{"mod/a.dll", "00"}, {"mod/sub/c.txt", "00"}, {"natives/b.ini", "00"}, {"orvandel.me3", "00"}};
    state.components["core"] = core;
    write_bytes(install / "mod" / "a.dll", std::string(3000, 'a'));
    write_bytes(install / "mod" / "sub" / "c.txt", "c");
    write_bytes(install / "natives" / "b.ini", "dir=" + path_text(install) + "\\natives\n");
    write_bytes(install / "orvandel.me3", "profile = \"" + path_text(install / "mod") + "\"\n");
    write_bytes(install / "save-backups" / "old.sl2", "backup");
    write_bytes(install / ".orvandel" / "staging" / "core" / "x", "leftover");
    write_bytes(install / "notes.txt", "the player's own");
    ASSERT_FALSE(save_install_state(state, install));
  }

  LauncherConfig config() const {
    LauncherConfig c;
    c.install_dir = install;
    c.launcher_dir = launcher_dir;
    return c;
  }

  RelocateHooks hooks() const {
    RelocateHooks h;
    h.game_running = [] { return false; };
    h.exe_path = [e = exe] { return std::optional<fs::path>(e); };
    return h;
  }

  UninstallHooks uninstall_hooks() const {
    UninstallHooks h;
    h.game_running = [] { return false; };
    h.exe_path = [e = exe] { return std::optional<fs::path>(e); };
    return h;
  }

  std::string settings_text() const {
    const fs::path p = launcher_dir / SETTINGS_FILE_NAME;
    return fs::exists(p) ? read_bytes(p) : std::string("<none>");
  }

  // What the settings file says the install folder is.
  fs::path configured_install() const { return resolve_config(launcher_dir, read_settings(launcher_dir)).install_dir; }
};

}  // namespace orv::test
