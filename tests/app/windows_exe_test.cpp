// The Windows executable as Windows sees it: system programs planted beside it or in the
// current folder never run in place of the system's own.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "platform/child_process.h"
#include "platform/file_holders.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/env_guard.h"
#include "support/paths.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the launcher in a folder of its own (a Downloads folder, say), whose settings
// file names an install beside it.
class LauncherCopy {
 public:
  LauncherCopy() {
    fs::create_directories(folder());
    fs::copy_file(test::launcher_exe(), exe());
    fs::create_directories(install());
    write_text(folder() / "orvandel-launcher.toml", "install_dir = '" + path_text(install()) + "'\n");
    env_.set("LOCALAPPDATA", path_text(dir_ / "local"));
    env_.set("APPDATA", path_text(dir_ / "roaming"));
  }
  fs::path folder() const { return dir_ / "launcher"; }
  fs::path exe() const { return folder() / "orvandel.exe"; }
  fs::path install() const { return dir_ / "install"; }
  // Puts `fixture` (a file of the test build) into `where` under `name`.
  void plant(const fs::path& fixture, const fs::path& where, const std::string& name) const {
    fs::create_directories(where);
    fs::copy_file(fixture, where / name, fs::copy_options::overwrite_existing);
  }
  platform::Captured run(const std::vector<std::string>& args) const {
    auto r = platform::run_capture(exe(), args, std::chrono::seconds(60));
    EXPECT_TRUE(r.ok()) << r.error();
    if (!r) return {};
    platform::Captured c = *r;
    std::erase(c.out, '\r');
    return c;
  }
  // The same, outside the job that ties run_capture's children to the test (it would end a
  // program the launcher leaves running, such as Notepad, with it).
  std::string run_leaving_programs(const std::vector<std::string>& args) const {
    platform::ChildOptions o;
    o.program = exe();
    o.args = args;
    o.no_window = true;
    o.stdout_file = dir_ / "out.txt";
    auto child = platform::spawn_child(o);
    EXPECT_TRUE(child.ok()) << child.error();
    if (!child) return {};
    EXPECT_TRUE(child->wait_for(std::chrono::seconds(60)));
    std::string out = bytes_of(dir_ / "out.txt");
    std::erase(out, '\r');
    return out;
  }
  static void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

 private:
  test::TempDir dir_;
  test::EnvGuard env_;
};

// Whether a detached planted program leaves its mark within `wait`.
bool ran_within(const fs::path& program, std::chrono::milliseconds wait) {
  fs::path mark = program;
  mark += ".ran";
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!fs::exists(mark) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return fs::exists(mark);
}

// tasklist (is the game running?), reg (the Steam account logged in) and Notepad are the
// system's own, never a program of that name beside the launcher.
TEST(WindowsExe, SystemProgramsPlantedBesideItNeverRun) {
  LauncherCopy copy;
  const fs::path planted = test::fixture_program("planted_program");
  for (const char* name : {"tasklist.exe", "reg.exe", "notepad.exe"}) copy.plant(planted, copy.folder(), name);

  // The planted tasklist would say the game runs.
  const auto start_over = copy.run({"--start-over", "76561198000000123"});
  EXPECT_NE(start_over.out, "the game is running\n");
  EXPECT_FALSE(fs::exists(copy.folder() / "tasklist.exe.ran"));

  // The planted reg would name account 1.
  ASSERT_EQ(platform::write_steam_registry({std::nullopt, 7u, std::nullopt}), std::nullopt);
  const auto saves = copy.run({"--check-saves"});
  (void)platform::write_steam_registry({});
  EXPECT_NE(saves.out.find("steam account logged in: 76561197960265735\n"), std::string::npos) << saves.out;
  EXPECT_FALSE(fs::exists(copy.folder() / "reg.exe.ran"));

  LauncherCopy::write_text(copy.install() / "natives" / "debug-nightreign.toml", "");
  EXPECT_EQ(copy.run_leaving_programs({"--tool", "settings"}), "Opened debug-nightreign.toml in Notepad\n");
  EXPECT_FALSE(ran_within(copy.folder() / "notepad.exe", std::chrono::seconds(2)));
}

std::set<std::uint32_t> explorer_pids() {
  std::set<std::uint32_t> out;
  for (const platform::ProcessEntry& p : platform::process_snapshot().value_or(std::vector<platform::ProcessEntry>{}))
    if (ascii_iequals(p.name, "explorer.exe")) out.insert(p.pid);
  return out;
}

// Explorer comes from the Windows folder, never from the current folder (where a
// Downloads folder or an archive's folder may hold an explorer.exe).
TEST(WindowsExe, ExplorerInTheCurrentFolderNeverRuns) {
  test::TempDir dir;
  fs::copy_file(test::fixture_program("planted_program"), dir / "explorer.exe");
  fs::create_directories(dir / "folder");
  const std::set<std::uint32_t> running = explorer_pids();
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  platform::open_folder_native(dir / "folder");
  fs::current_path(before);
  EXPECT_FALSE(ran_within(dir / "explorer.exe", std::chrono::seconds(2)));
  // The system's Explorer, which this test started, goes again.
  for (std::uint32_t pid : explorer_pids())
    if (!running.count(pid)) (void)platform::close_process(pid, "explorer.exe", std::chrono::seconds(5));
}

}  // namespace
}  // namespace orv

#endif  // _WIN32
