#pragma once
// A private world for moving and uninstalling: a launcher folder with its executable and
// settings file, an install with files of its own and of the player, and LOCALAPPDATA.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/config.h"
#include "core/install_state.h"
#include "install/install_helpers.h"
#include "install/relocate.h"
#include "install/relocate_plan.h"
#include "install/uninstall.h"
#include "platform/child_process.h"
#include "platform/file_tree.h"
#include "platform/owned_tree.h"
#include "platform/resolve.h"
#include "support/build_paths.h"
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
    if (fs::is_symlink(st)) out[key] = "-> " + path_text(fs::read_symlink(it->path()));
    else if (fs::is_directory(st)) out[key] = "<dir>";
    else out[key] = read_bytes(it->path());
  }
  return out;
}

inline bool run_ok(const fs::path& program, const std::vector<std::string>& args, std::string* why = nullptr) {
  auto r = platform::run_capture(program, args, std::chrono::seconds(30));
  if (r && r->exit_code == 0) return true;
  if (why) *why = path_text(program) + " failed: " + (r ? r->err : r.error());
  return false;
}

// A file that cannot be opened for reading: a Unix socket.
inline void make_socket(const fs::path& path) {
  ASSERT_TRUE(run_ok(ORVANDEL_TEST_PYTHON,
                     {"-c", "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])", path.string()}));
}

// A program holding a file open (Windows: it can then be neither deleted nor renamed,
// nor can the folders around it).
class HeldFile {
 public:
  explicit HeldFile(const fs::path& file) {
    const fs::path ready = file.parent_path().parent_path() / "held-ready";
    platform::ChildOptions o;
    o.program = fixture_program("holds_file");
    o.args = {path_text(file), path_text(ready), "60000"};
    o.null_output = true;
    auto child = platform::spawn_child(o);
    if (!child) return;
    child_.emplace(std::move(*child));
    for (int i = 0; i < 400 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::error_code ec;
    fs::remove(ready, ec);
  }
  ~HeldFile() { release(); }
  bool holding() const { return child_.has_value(); }
  void release() {
    if (!child_) return;
    child_->kill();
    child_->wait();
    child_.reset();
  }

 private:
  std::optional<platform::ChildProcess> child_;
};

// An entry that the system refuses to rename or delete: immutable on Linux (chattr, as
// root on a file system that has the flag), held open on Windows.
class Pinned {
 public:
  Pinned(const fs::path& path, const fs::path& held_file) : path_(path) {
    if (windows_build()) {
      held_.emplace(held_file);
      if (!held_->holding()) why_ = "could not start a program to hold a file";
    } else if (!run_ok("chattr", {"+i", path.string()}, &why_)) {
      return;
    } else {
      pinned_ = true;
    }
  }
  ~Pinned() { release(); }
  explicit operator bool() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  void release() {
    if (pinned_) run_ok("chattr", {"-i", path_.string()});
    pinned_ = false;
    if (held_) held_->release();
  }

 protected:
  fs::path path_;
  bool pinned_ = false;
  std::optional<HeldFile> held_;
  std::string why_;
};

// A folder that cannot be moved (a file in it held open on Windows).
class Unmovable : public Pinned {
 public:
  explicit Unmovable(const fs::path& folder) : Pinned(folder, first_file(folder)) {
    if (!*this) return;
    // Some systems let a folder with an open file move; the test needs one that does not.
    fs::path probe = folder.filename();
    probe += ".probe";
    Result<platform::OwnedTree, FileError> parent = platform::OwnedTree::open(folder.parent_path());
    if (parent && !parent->rename(folder.filename(), probe)) {
      (void)parent->rename(probe, folder.filename());
      why_ = "this system lets the folder move";
    }
  }

 private:
  static fs::path first_file(const fs::path& folder) {
    for (auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) return e.path();
    return folder / "missing";
  }
};

// A file that cannot be deleted.
class Undeletable : public Pinned {
 public:
  explicit Undeletable(const fs::path& file) : Pinned(file, file) {}
};

// A target for a copy-move: another volume when there is one (/dev/shm), else a folder
// on this one with the copy asked for.
class CopyTarget {
 public:
  explicit CopyTarget(const TempDir& tmp) {
    const fs::path shm = "/dev/shm";
    std::error_code ec;
    if (!windows_build() && fs::is_directory(shm, ec) && volume_of(shm) != volume_of(tmp.path())) {
      holder_ = shm / ("orvandel-test-" + path_text(tmp.path().filename()));
      dir = holder_ / "Orvandel";
      copy = false;
    } else {
      dir = tmp / "copied";
      copy = true;
    }
  }
  ~CopyTarget() {
    std::error_code ec;
    if (!holder_.empty()) fs::remove_all(holder_, ec);
  }
  CopyTarget(const CopyTarget&) = delete;
  CopyTarget& operator=(const CopyTarget&) = delete;
  fs::path dir;
  bool copy = true;

 private:
  fs::path holder_;
};

// A small tmpfs mounted for one test (Linux, as root); skipped elsewhere.
class MountedTmpfs {
 public:
  MountedTmpfs(const fs::path& dir, const std::string& options) : dir_(dir) {
    if (windows_build()) {
      why_ = "no file systems to mount here";
      return;
    }
    fs::create_directories(dir);
    mounted_ = run_ok("mount", {"-t", "tmpfs", "-o", options, "tmpfs", dir.string()}, &why_);
  }
  ~MountedTmpfs() {
    if (mounted_) run_ok("umount", {"-l", dir_.string()});
  }
  explicit operator bool() const { return mounted_; }
  const std::string& why() const { return why_; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// One folder mounted at another place as well (Linux, as root); skipped elsewhere.
class BindMount {
 public:
  BindMount(const fs::path& folder, const fs::path& at) : at_(at) {
    if (windows_build()) return;
    fs::create_directories(at);
    mounted_ = run_ok("mount", {"--bind", folder.string(), at.string()});
  }
  ~BindMount() {
    if (mounted_) run_ok("umount", {"-l", at_.string()});
  }
  explicit operator bool() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A folder under a drive letter mapped onto another folder, as `subst` makes one: the
// Windows suite's runner maps M: onto the folder of drive C: (under Wine, a drive link of
// its prefix). None elsewhere, or when `folder` is not on C:.
class MappedDrive {
 public:
  explicit MappedDrive(const fs::path& folder) {
    const std::string text = path_text(folder);
    if (!windows_build() || text.size() < 3 || (text[0] != 'C' && text[0] != 'c') || text[1] != ':') return;
    const std::optional<platform::EntryIdentity> c = platform::entry_identity("C:\\");
    if (c && platform::entry_identity("M:\\") == c) path_ = u8path("M:" + text.substr(2));
  }
  explicit operator bool() const { return !path_.empty(); }
  // The folder under the mapped drive letter.
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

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
