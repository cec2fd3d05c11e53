#include "platform/child_process.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf8.h"
#include "platform/processes.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace orv::platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, CapturesOutputErrorsAndExitCode) {
  auto r = run_capture(test::fixture_program("echo_child"), {"one", "two words", "--exit", "3"}, 20s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 3);
  // The console may turn line ends into CRLF on Windows.
  std::string out = r->out;
  std::erase(out, '\r');
  EXPECT_EQ(out, "one\ntwo words\n");
  EXPECT_NE(r->err.find("err:one"), std::string::npos);
}

TEST(ChildProcess, ArgumentsSurviveQuoting) {
  const std::vector<std::string> tricky = {"a\"b", "trailing\\", "back\\\\\"slash", "", "tab\there"};
  auto r = run_capture(test::fixture_program("echo_child"), tricky, 20s);
  ASSERT_TRUE(r.ok()) << r.error();
  std::string out = r->out;
  std::erase(out, '\r');
  std::string expected;
  for (auto& a : tricky) expected += a + "\n";
  EXPECT_EQ(out, expected);
}

TEST(ChildProcess, MissingProgramIsAnErrorNamingIt) {
  test::TempDir dir;
  auto r = run_capture(dir / "no-such-program", {}, 5s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("no-such-program"), std::string::npos);
}

TEST(ChildProcess, TimeOutKillsTheChild) {
  auto start = std::chrono::steady_clock::now();
  auto r = run_capture(test::fixture_program("echo_child"), {"--sleep-ms", "20000"}, 300ms);
  EXPECT_FALSE(r.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

bool process_runs(std::uint32_t pid) {
  auto snap = process_snapshot();
  return snap && std::any_of(snap->begin(), snap->end(), [&](const ProcessEntry& e) { return e.pid == pid; });
}

// A helper that leaves a process of its own running, which holds the output it inherited
// (a me3.exe whose --version starts a background process), still ends the call within
// its limit, whether the helper itself ends or runs past the limit. On Windows the
// background process ends with the helper's job.
TEST(ChildProcess, ABackgroundProcessHoldingTheOutputEndsWithinTheLimit) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the background process's own
    std::chrono::milliseconds limit;
    bool times_out;
  };
  const Case cases[] = {
      {"the helper ends", {"done"}, 6s, false},
      {"the helper runs past its limit", {"--sleep-ms", "60000", "never"}, 2s, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pid_file = dir / ("background-" + std::to_string(n++) + ".pid");
    std::vector<std::string> args = {"--background", path_text(pid_file), "60000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto started = std::chrono::steady_clock::now();
    auto r = run_capture(test::fixture_program("echo_child"), args, c.limit);
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.limit + 3s);
    if (c.times_out) {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
    }
    // Elsewhere the background process keeps the pipe open until the limit ends the call.
    if (!test::windows_build()) continue;
    if (!c.times_out) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->exit_code, 0);
      std::string out = r->out;
      std::erase(out, '\r');
      EXPECT_EQ(out, "done\n");
    }
    // It may have been ended before it wrote its pid.
    auto pid_text = read_file(pid_file);
    if (!pid_text.ok() || pid_text->empty()) continue;
    const auto pid = static_cast<std::uint32_t>(std::stoul(*pid_text));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (process_runs(pid) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(process_runs(pid)) << "the background process outlived the call";
  }
}

TEST(ChildProcess, SpawnRedirectsAndWaits) {
  test::TempDir dir;
  ChildOptions o;
  o.program = test::fixture_program("echo_child");
  o.args = {"hello", "--exit", "7"};
  o.stdout_file = dir / "out.log";
  o.stderr_file = dir / "err.log";
  o.no_window = true;
  auto child = spawn_child(o);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_GT(child->pid(), 0u);
  EXPECT_EQ(child->wait_for(20s), std::optional<int>(7));
  auto out = read_file(dir / "out.log");
  ASSERT_TRUE(out.ok());
  EXPECT_NE(out->find("hello"), std::string::npos);
  auto e = read_file(dir / "err.log");
  ASSERT_TRUE(e.ok());
  EXPECT_NE(e->find("err:hello"), std::string::npos);
}

TEST(ChildProcess, KillEndsARunningChild) {
  ChildOptions o;
  o.program = test::fixture_program("echo_child");
  o.args = {"--sleep-ms", "30000"};
  o.no_window = true;
  auto child = spawn_child(o);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_FALSE(child->try_wait().has_value());
  EXPECT_TRUE(child->kill());
  EXPECT_TRUE(child->wait_for(10s).has_value());
}

// A child let go before it ended (the window lets Mod Engine 3 and the after-game copy run on)
// leaves no zombie in the process table once it ends.
TEST(ChildProcess, AChildLetGoLeavesNoZombie) {
  if (test::windows_build()) GTEST_SKIP() << "an ended process without handles is gone on Windows";
  struct Case {
    const char* name;
    bool moved_over;  // let go by a handle assigned over it, not by its end of life
  };
  for (const Case c : {Case{"dropped", false}, Case{"assigned over", true}}) {
    SCOPED_TRACE(c.name);
    ChildOptions o;
    o.program = test::fixture_program("echo_child");
    o.args = {"--sleep-ms", "100"};
    o.null_output = true;
    auto child = spawn_child(o);
    ASSERT_TRUE(child.ok()) << child.error();
    std::optional<ChildProcess> held(std::move(*child));
    const std::string proc = "/proc/" + std::to_string(held->pid());
    if (c.moved_over) {
      auto other = spawn_child(o);
      ASSERT_TRUE(other.ok()) << other.error();
      *held = std::move(*other);
      EXPECT_TRUE(held->wait_for(10s).has_value());
    } else {
      held.reset();
    }
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(std::filesystem::exists(proc)) << "the ended child is still in the process table";
  }
}

// A helper the launcher waits for (tasklist, reg) must not outlive a launcher that is killed:
// left behind it keeps what it inherited open, under Wine the console we were started from.
TEST(ChildProcess, ACapturedHelperEndsWithItsKilledParent) {
  if (!test::windows_build()) GTEST_SKIP() << "Windows only: helpers are tied to the launcher by a job";
  test::TempDir dir;
  const fs::path pid_file = dir / "helper.pid";
  ChildOptions o;
  o.program = test::fixture_program("echo_child");
  o.args = {"--capture",  path_text(test::fixture_program("echo_child")),
            "--pid-file", path_text(pid_file),
            "--sleep-ms", "60000"};
  o.no_window = true;
  auto parent = spawn_child(o);
  ASSERT_TRUE(parent.ok()) << parent.error();
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(pid_file) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  auto pid_text = read_file(pid_file);
  ASSERT_TRUE(pid_text.ok()) << "the helper never started: " << pid_text.error();
  const auto helper = static_cast<std::uint32_t>(std::stoul(*pid_text));
  auto helper_runs = [&] { return process_runs(helper); };
  ASSERT_TRUE(helper_runs());
  EXPECT_TRUE(parent->kill());
  parent->wait();
  deadline = std::chrono::steady_clock::now() + 10s;
  while (helper_runs() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(helper_runs()) << "the helper outlived its parent";
}

TEST(QuoteWindowsArg, FollowsTheCommandLineRules) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\path with space\\", "\"C:\\path with space\\\\\""},
      {"C:\\no\\space", "C:\\no\\space"},
  };
  for (auto& c : cases) EXPECT_EQ(quote_windows_arg(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orv::platform
