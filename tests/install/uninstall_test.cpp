#include "install/uninstall.h"

#include <gtest/gtest.h>

#include "install/install_lock.h"
#include "install/relocate_fixture.h"

namespace orv {
namespace {

using test::MoveWorld;
using test::read_bytes;
using test::write_bytes;

class Uninstall : public MoveWorld {
 protected:
  void SetUp() override {
    MoveWorld::SetUp();
    make_install();
    data = local / "Orvandel";
    write_bytes(data / "me3-output.log", "log");
    write_bytes(data / "crash-reports" / "a.dmp", "dump");
    write_bytes(launcher_dir / SETTINGS_FILE_NAME, "install_dir = \"x\"\n");
    progress = new_job_progress();
  }
  Result<UninstallOutcome> run(bool purge, bool remove_launcher) {
    UninstallHooks h = uninstall_hooks();
    h.remove_launcher_later = [this](const fs::path& e, const fs::path& old) {
      scheduled = {e, old};
      return schedule_ok;
    };
    return uninstall(config(), state, purge, remove_launcher, progress, h);
  }
  fs::path data;
  JobProgressRef progress;
  std::vector<fs::path> scheduled;
  bool schedule_ok = true;
};

TEST_F(Uninstall, EntriesInRemovalOrder) {
  EXPECT_EQ(uninstall_entries(install, state, exe),
            (std::vector<std::string>{"mod", "natives", "orvandel.me3", ".orvandel"}));
  // Nothing installed: only the state folder goes, whatever else is there.
  EXPECT_EQ(uninstall_entries(install, InstallState{}, exe), (std::vector<std::string>{".orvandel"}));
  const UninstallPrompt p = prepare_uninstall_prompt(install, state, exe);
  EXPECT_EQ(p.install_dir, install);
  EXPECT_EQ(p.entries, uninstall_entries(install, state, exe));
  EXPECT_EQ(p.size, install_size(install, p.entries));
  EXPECT_TRUE(p.backups_present);
  EXPECT_FALSE(p.purge_backups);
  EXPECT_TRUE(p.remove_launcher);
}

TEST_F(Uninstall, KeepingTheLauncherKeepsTheChoices) {
  state.seeds_off = {3};
  auto r = run(false, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message, "Orvandel was removed. Your save backups are still in " +
                            path_text(install / "save-backups") + ".");
  EXPECT_FALSE(r->warn);
  EXPECT_FALSE(r->close);
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{".orvandel", "notes.txt", "save-backups"}));
  const InstallState kept = load_install_state(install);
  EXPECT_TRUE(kept.components.empty());
  EXPECT_EQ(kept.crash_upload, true);
  EXPECT_FALSE(kept.logs_upload);  // asked again at the next start
  EXPECT_FALSE(kept.release);
  EXPECT_FALSE(kept.profile);
  EXPECT_TRUE(kept.move_prompted);
  EXPECT_EQ(kept.seeds_off, (std::vector<std::uint8_t>{3}));
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(settings_text(), "install_dir = \"x\"\n");
  EXPECT_TRUE(scheduled.empty());
  EXPECT_EQ(progress->snapshot().label, "Removing Orvandel");
}

TEST_F(Uninstall, RemovingTheLauncherSchedulesItsDeletion) {
  auto r = run(true, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message, "Orvandel was removed.");
  EXPECT_TRUE(r->close);
  EXPECT_FALSE(r->warn);
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(settings_text(), "<none>");
  EXPECT_EQ(scheduled, (std::vector<fs::path>{exe, launcher_dir / "Orvandel.exe.old"}));

  // No other file: the install folder itself goes too.
  fs::remove(install / "notes.txt");
  make_install();
  fs::remove(install / "notes.txt");
  schedule_ok = false;
  r = run(false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->warn);
  EXPECT_FALSE(r->close);
  EXPECT_EQ(r->message, "The mod was removed, but delete the launcher by hand. Your save backups are still in " +
                            path_text(install / "save-backups") + ".");
}

TEST_F(Uninstall, TheInstallInTheLauncherFolderIsNeverRemovedItself) {
  const fs::path old_install = install;
  install = launcher_dir;
  for (auto& e : fs::directory_iterator(old_install)) fs::rename(e.path(), install / e.path().filename());
  fs::remove(install / "save-backups" / "old.sl2");
  fs::remove(install / "save-backups");
  fs::remove(install / "notes.txt");
  auto r = run(false, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::is_directory(launcher_dir));
  EXPECT_EQ(test::sorted_names_in(launcher_dir), (std::vector<std::string>{"Orvandel.exe"}));
}

TEST_F(Uninstall, AnEntryThatStaysKeepsTheStateAndTheRest) {
  test::Undeletable held(install / "mod" / "a.dll");
  if (!held) GTEST_SKIP() << held.why();
  auto r = run(false, true);
  held.release();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->warn);
  EXPECT_FALSE(r->close);
  EXPECT_EQ(r->message, "Couldn't remove mod in " + path_text(install) + ". Close anything using it and try again.");
  EXPECT_TRUE(fs::exists(install / ".orvandel" / "state.json"));
  EXPECT_FALSE(fs::exists(install / "natives"));
  EXPECT_TRUE(fs::exists(data / "me3-output.log"));
  EXPECT_EQ(settings_text(), "install_dir = \"x\"\n");
  EXPECT_TRUE(scheduled.empty());
}

TEST_F(Uninstall, NothingInstalledLosesOnlyTheStateFolder) {
  fs::create_directories(install / "mod" / "mine");
  auto r = uninstall(config(), InstallState{}, false, false, progress, uninstall_hooks());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message.rfind("Orvandel was removed.", 0), 0u);
  EXPECT_TRUE(fs::exists(install / "mod" / "mine"));
  EXPECT_TRUE(fs::exists(install / "natives"));
}

TEST_F(Uninstall, AnotherWriterOfTheInstallStopsTheUninstall) {
  Result<InstallLock> other = lock_install(install);
  ASSERT_TRUE(other) << other.error();
  auto r = run(true, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), INSTALL_BUSY_TEXT);
  EXPECT_TRUE(fs::exists(install / "mod" / "a.dll"));
  other->release();
  r = run(true, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(test::sorted_names_in(install), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(Uninstall, RefusedWhileTheGameRuns) {
  UninstallHooks h = uninstall_hooks();
  h.game_running = [] { return true; };
  auto r = uninstall(config(), state, true, true, progress, h);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Close Nightreign before uninstalling.");
  EXPECT_TRUE(fs::exists(install / "mod" / "a.dll"));
  EXPECT_TRUE(fs::exists(data));
}

// Links inside the install that point outside it, in mod and in save-backups, and names
// in the state that would reach outside: nothing outside the install is touched.
TEST_F(Uninstall, NeverReachesOutsideTheInstall) {
  write_bytes(tmp / "outside" / "canary.txt", "canary");
  write_bytes(tmp / "x", "beside the install's parent");
  write_bytes(local / "Programs" / "x", "beside the install");
  std::error_code ec;
  fs::create_directory_symlink(tmp / "outside", install / "mod" / "link", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  fs::create_directory_symlink(tmp / "outside", install / "save-backups" / "link");
  state.components["evil"].files = {{"C:/x", ""}, {"..\\..\\x", ""}, {"../x", ""}, {"/x", ""}};
  auto r = run(true, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(tmp / "outside" / "canary.txt"), "canary");
  EXPECT_EQ(read_bytes(tmp / "x"), "beside the install's parent");
  EXPECT_EQ(read_bytes(local / "Programs" / "x"), "beside the install");
  EXPECT_FALSE(fs::exists(fs::symlink_status(install / "mod")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(install / "save-backups")));
}

TEST_F(Uninstall, TheDataFolderStaysWhenTheInstallLivesInIt) {
  const fs::path old_install = install;
  install = data / "Orvandel";
  fs::create_directories(install);
  for (auto& e : fs::directory_iterator(old_install)) fs::rename(e.path(), install / e.path().filename());
  auto r = run(false, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(fs::exists(data / "me3-output.log"));
  EXPECT_TRUE(fs::exists(install / "save-backups" / "old.sl2"));
}

}  // namespace
}  // namespace orv
