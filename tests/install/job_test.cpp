#include "install/job.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/install_lock.h"
#include "install_helpers.h"
#include "support/quiet_holders.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::Release;
using itest::sha256_hex;
using itest::write_bytes;

Component named(std::string id) {
  Component c;
  c.id = std::move(id);
  c.name = c.id;
  return c;
}

TEST(JobOrder, CoreFirstAndTheRestInTheirOrder) {
  auto sorted = sort_components_core_first({named("b"), named("a"), named("core"), named("c")});
  std::vector<std::string> ids;
  for (auto& c : sorted) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"core", "b", "a", "c"}));
  EXPECT_EQ(sort_component_names_core_first({"x", "Core", "core", "y"}),
            (std::vector<std::string>{"core", "x", "Core", "y"}));
}

using test::QuietHolders;

class JobTest : public ::testing::Test {
 protected:
  QuietHolders quiet;
  test::TempDir work;
  fs::path site = work / "site";
  fs::path install = work / "install";
  fs::path launcher = work / "launcher";
  Release release{site, "0.0.51"};
  std::unique_ptr<test::TestServer> server;
  int repaints = 0;

  void SetUp() override {
    fs::create_directories(site);
    fs::create_directories(install);
    server = std::make_unique<test::TestServer>(site);
    name_in_settings(install);
  }

  // The install folder the launcher's settings file names.
  void name_in_settings(const fs::path& folder) {
    write_bytes(launcher / SETTINGS_FILE_NAME, "install_dir = '" + path_text(folder) + "'\n");
  }

  JobInputs inputs(std::optional<Manifest> manifest = std::nullopt) {
    JobInputs in;
    in.config.install_dir = install;
    in.config.launcher_dir = launcher;
    in.config.manifest_url = server->url("/manifest.json");
    in.state = load_install_state(install);
    in.manifest = std::move(manifest);
    in.progress = new_job_progress();
    in.request_repaint = [this] { repaints++; };
    return in;
  }
};

TEST_F(JobTest, CheckPlansTheUpdateAndUpdateInstallsIt) {
  release.add_file("extra", "extra.bin", "EXTRA");
  release.add_file("core", "core.bin", "CORE");
  release.publish();
  JobInputs check = inputs();
  JobProgressRef progress = check.progress;
  JobResult checked = run_job(job::CheckForUpdates{}, std::move(check));
  ASSERT_TRUE(checked.manifest && checked.manifest->ok());
  EXPECT_EQ(checked.pending, (Pending{2, 9}));
  EXPECT_FALSE(checked.status);
  EXPECT_FALSE(progress->snapshot().label);
  EXPECT_EQ(repaints, 1);

  JobResult updated = run_job(job::Update{false}, inputs(checked.manifest->value()));
  ASSERT_TRUE(updated.status);
  EXPECT_EQ(updated.status->text, "Orvandel 0.0.51 is ready.");
  EXPECT_EQ(updated.status->colour, note_colour::success);
  EXPECT_EQ(updated.pending, (Pending{0, 0}));
  ASSERT_TRUE(updated.state);
  EXPECT_EQ(updated.state->release, std::optional<std::string>("0.0.51"));
  EXPECT_EQ(updated.state->profile, std::optional<std::string>("orvandel.me3"));
  EXPECT_EQ(load_install_state(install), *updated.state);
  EXPECT_EQ(read_bytes(install / "core.bin"), "CORE");
}

TEST_F(JobTest, KeptEditsAreNamedInAmber) {
  release.add_file("core", "a.toml", "a = 1\n", true);
  release.add_file("core", "b.ini", "b=1\n", true);
  release.publish();
  ASSERT_TRUE(run_job(job::Update{false}, inputs(release.parsed())).state);
  write_bytes(install / "a.toml", "a = 'mine'\n");
  write_bytes(install / "b.ini", "b=mine\n");
  Release next(site, "0.0.52");
  next.add_file("core", "a.toml", "a = 2\n", true);
  next.add_file("core", "b.ini", "b=2\n", true);
  next.publish();
  JobResult r = run_job(job::Update{false}, inputs(next.parsed()));
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->text, "Updated. Kept your edits to a.toml, b.ini; the new defaults are next to them as .new");
  EXPECT_EQ(r.status->colour, note_colour::caveat);
}

TEST_F(JobTest, AFailingSecondComponentKeepsTheFirstRecord) {
  release.add_file("extra", "extra.bin", "EXTRA");
  release.add_file("core", "core.bin", "CORE");
  release.publish();
  fs::remove(site / "files/extra/extra.bin");
  JobResult r = run_job(job::Update{true}, inputs(release.parsed()));
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->colour, note_colour::error);
  EXPECT_NE(r.status->text.find("http status: 404"), std::string::npos) << r.status->text;
  ASSERT_TRUE(r.state);
  EXPECT_EQ(r.state->components.count("core"), 1u);
  EXPECT_EQ(r.state->components.count("extra"), 0u);
  EXPECT_FALSE(r.state->release);
  EXPECT_FALSE(r.pending);
  EXPECT_FALSE(r.lockers);  // nothing holds the install's files
}

TEST_F(JobTest, AnUpdateWhileAnotherLauncherHoldsTheInstallChangesNothing) {
  release.add_file("core", "core.bin", "CORE");
  release.publish();
  Result<InstallLock> other = lock_install(install);
  ASSERT_TRUE(other) << other.error();
  JobResult r = run_job(job::Update{true}, inputs(release.parsed()));
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->text, INSTALL_BUSY_TEXT);
  EXPECT_EQ(r.status->colour, note_colour::error);
  EXPECT_FALSE(r.state);
  EXPECT_FALSE(fs::exists(install / "core.bin"));
  EXPECT_FALSE(fs::exists(state_path(install)));
  other->release();
  r = run_job(job::Update{true}, inputs(release.parsed()));
  ASSERT_TRUE(r.status);
  EXPECT_EQ(r.status->text, "Orvandel 0.0.51 is ready.");
}

// The window's copy of the install state can be older than the file: another launcher may
// have updated the install since. Once the update holds the lock it reads what is installed
// again, so a record of bytes that are gone never vouches for the ones there now.
TEST_F(JobTest, AnUpdateReadsTheInstallRecordsAgainUnderTheLock) {
  release.add_file("core", "x.bin", "AAAA");
  release.publish();
  ASSERT_TRUE(run_job(job::Update{false}, inputs(release.parsed())).state);
  JobInputs window = inputs(release.parsed());  // the window's copies, taken now
  window.state.crash_upload = true;             // a choice the player made in the window
  Release next(site / "next", "0.0.52");        // another launcher brings the next release
  next.add_file("core", "x.bin", "BBBB");       // other bytes of the same size
  next.publish();
  JobInputs other = inputs(next.parsed());
  other.config.manifest_url = server->url("/next/manifest.json");
  ASSERT_TRUE(run_job(job::Update{false}, std::move(other)).state);
  ASSERT_EQ(read_bytes(install / "x.bin"), "BBBB");

  JobResult r = run_job(job::Update{false}, std::move(window));
  ASSERT_TRUE(r.status && r.state);
  EXPECT_EQ(r.status->text, "Orvandel 0.0.51 is ready.");
  EXPECT_EQ(read_bytes(install / "x.bin"), "AAAA");
  EXPECT_EQ(r.state->components["core"].files["x.bin"], sha256_hex("AAAA"));
  EXPECT_EQ(r.state->crash_upload, std::optional<bool>(true));
  EXPECT_EQ(load_install_state(install), *r.state);
}

// Another launcher's move or uninstall may end while the window's update, verify or repair
// waits to start: the settings then name another folder, and the job writes nothing into the
// one it was given, not even the folder itself.
TEST_F(JobTest, AnUpdateOnAFolderTheSettingsNoLongerNameWritesNothing) {
  release.add_file("core", "core.bin", "CORE");
  release.publish();
  const fs::path elsewhere = work / "elsewhere";
  name_in_settings(elsewhere);
  fs::remove_all(install);  // taken away with the move
  for (bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "verify" : "update");
    JobResult r = run_job(job::Update{verify}, inputs(release.parsed()));
    ASSERT_TRUE(r.status);
    EXPECT_EQ(r.status->text, "The settings now name " + path_text(elsewhere) +
                                  " as the install folder. Restart the launcher, then try again.");
    EXPECT_EQ(r.status->colour, note_colour::error);
    EXPECT_FALSE(r.state || r.pending || r.lockers);
    EXPECT_FALSE(fs::exists(install));
    EXPECT_FALSE(fs::exists(elsewhere));
  }
}

TEST_F(JobTest, WithoutAManifestUpdateAndLauncherUpdateDoNothing) {
  JobResult u = run_job(job::Update{false}, inputs());
  EXPECT_FALSE(u.status || u.state || u.pending || u.manifest || u.lockers);
  JobResult l = run_job(job::UpdateLauncher{}, inputs());
  EXPECT_FALSE(l.status || l.relaunch || l.launcher_error);
  JobResult no_launcher = run_job(job::UpdateLauncher{}, inputs(release.parsed()));
  EXPECT_FALSE(no_launcher.status || no_launcher.relaunch);
  EXPECT_EQ(repaints, 3);
}

TEST_F(JobTest, AFailedCheckReturnsTheErrorAndNoPlan) {
  JobResult r = run_job(job::CheckForUpdates{}, inputs());  // nothing published
  ASSERT_TRUE(r.manifest);
  ASSERT_FALSE(r.manifest->ok());
  EXPECT_EQ(r.manifest->error().rfind("could not reach the release server: ", 0), 0u) << r.manifest->error();
  EXPECT_FALSE(r.pending);
}

TEST_F(JobTest, OneWorkerAtATime) {
  // The answer is held back for a while so the first job is still running.
  write_bytes(site / "slow.json", "{}");
  JobRunner runner;
  JobInputs slow = inputs();
  slow.config.manifest_url = server->url("/_/slow?bytes=10&seconds=1");
  std::atomic<int> repainted{0};
  slow.request_repaint = [&] { repainted++; };
  ASSERT_TRUE(runner.start(job::CheckForUpdates{}, std::move(slow)));
  EXPECT_TRUE(runner.busy());
  EXPECT_FALSE(runner.start(job::CheckForUpdates{}, inputs()));
  EXPECT_FALSE(runner.take_finished());
  std::optional<JobResult> r = runner.wait();
  ASSERT_TRUE(r && r->manifest);
  EXPECT_FALSE(r->manifest->ok());
  EXPECT_EQ(repainted.load(), 1);
  EXPECT_FALSE(runner.busy());
  EXPECT_TRUE(runner.start(job::CheckForUpdates{}, inputs()));
  while (!runner.take_finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(runner.busy());
}

}  // namespace
}  // namespace orv
