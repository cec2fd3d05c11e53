#include "install/launcher_leftovers.h"

#include <optional>

#include <gtest/gtest.h>

#include "core/install_lock.h"
#include "install/install_helpers.h"
#include "install/relocate.h"
#include "platform/child_process.h"
#include "platform/self.h"
#include "support/build_paths.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using itest::write_bytes;

class LauncherLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A process that runs for the whole test, and the pid of one that has ended.
    platform::ChildOptions o;
    o.program = test::fixture_program("echo_child");
    o.null_output = true;
    o.args = {"--sleep-ms", "120000"};
    auto live = platform::spawn_child(o);
    ASSERT_TRUE(live) << live.error();
    running.emplace(std::move(*live));
    o.args = {};
    auto ended = platform::spawn_child(o);
    ASSERT_TRUE(ended) << ended.error();
    ended->wait();
    gone_pid = ended->pid();
  }
  void TearDown() override {
    if (!running) return;
    running->kill();
    running->wait();
  }
  fs::path probe(std::uint32_t pid) const { return launcher_write_probe(dir.path(), pid); }

  test::TempDir dir;
  test::TempDir elsewhere;
  std::optional<platform::ChildProcess> running;
  std::uint32_t gone_pid = 0;
};

// Each case plants one name beside the launcher; the clearing takes exactly the leftovers of
// our own runs and nothing a running launcher or the player still has there.
TEST_F(LauncherLeftovers, OnlyWhatAnEndedRunOfOursLeftGoes) {
  enum Kind { EMPTY_FILE, FILE_WITH_BYTES, FOLDER, HELD_LOCK };
  struct Case {
    const char* name;
    fs::path path;
    Kind kind;
    bool goes;
  };
  const fs::path lock = launcher_lock_path(dir.path());
  const Case cases[] = {
      {"the lock file of a killed run", lock, EMPTY_FILE, true},
      {"the lock file of a running launcher", lock, HELD_LOCK, false},
      {"a file of that name with something in it", lock, FILE_WITH_BYTES, false},
      {"the probe of a process that has ended", probe(gone_pid), EMPTY_FILE, true},
      {"the probe of a running process", probe(running->pid()), EMPTY_FILE, false},
      {"a probe under this process's own pid, used again", probe(platform::current_pid()), EMPTY_FILE, true},
      {"the probe of earlier builds, without a pid", dir / LAUNCHER_WRITE_PROBE, EMPTY_FILE, true},
      {"a probe's name with something in it", probe(gone_pid), FILE_WITH_BYTES, false},
      {"a folder under a probe's name", probe(gone_pid), FOLDER, false},
      {"a name that only begins like a probe's",
       dir / (std::string(LAUNCHER_WRITE_PROBE) + "." + std::to_string(gone_pid) + "x"), EMPTY_FILE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<InstallLock> held;
    if (c.kind == HELD_LOCK) {
      Result<InstallLock> taken = lock_launcher_folder(dir.path());
      ASSERT_TRUE(taken) << taken.error();
      held.emplace(std::move(*taken));
    } else if (c.kind == FOLDER) {
      fs::create_directories(c.path);
    } else {
      write_bytes(c.path, c.kind == FILE_WITH_BYTES ? "the player's" : "");
    }
    clear_launcher_leftovers(dir.path());
    std::error_code ec;
    EXPECT_EQ(!fs::exists(fs::symlink_status(c.path, ec)), c.goes);
    if (held) {
      // Still held, and still guarding the file it holds.
      EXPECT_TRUE(held->held());
      EXPECT_FALSE(lock_launcher_folder(dir.path()));
      held.reset();
    }
    fs::remove_all(c.path, ec);
  }
}

// A link under any of the names is no file of ours: it stays, and what it leads to (an empty
// file, like a leftover's, or a folder) keeps what it holds.
TEST_F(LauncherLeftovers, LinksStay) {
  const fs::path canary = elsewhere / "canary.txt";
  write_bytes(canary, "");
  const test::Outside outside(elsewhere.path());
  struct Case {
    const char* name;
    fs::path at;
  };
  const Case cases[] = {
      {"the lock file", launcher_lock_path(dir.path())},
      {"the probe of a process that has ended", probe(gone_pid)},
      {"the probe of earlier builds", dir / LAUNCHER_WRITE_PROBE},
  };
  for (const Case& c : cases) {
    for (const fs::path& target : {canary, outside.folder()}) {
      SCOPED_TRACE(std::string(c.name) + " to " + path_text(target.filename()));
      std::error_code ec;
      if (target == canary) fs::create_symlink(target, c.at, ec);
      else fs::create_directory_symlink(target, c.at, ec);
      if (ec) GTEST_SKIP() << "no links here: " << ec.message();
      clear_launcher_leftovers(dir.path());
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.at, ec)));
      EXPECT_TRUE(fs::is_regular_file(canary));
      EXPECT_TRUE(outside.untouched());
      fs::remove(c.at, ec);
    }
  }
}

}  // namespace
}  // namespace orv
