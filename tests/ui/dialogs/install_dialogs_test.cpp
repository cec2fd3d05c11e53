// The install-location and uninstall dialogs through the real frame: their answers reach the
// Relocate and Uninstall jobs, which move or remove a real fixture install.
#include <fstream>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/locks.h"
#include "game/game_env.h"
#include "ui/frame_driver.h"

namespace orv::ui {
namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An installed release: its state names one file of "core".
class InstallFixture : public test::FrameDriver {
 protected:
  void SetUp() override {
    test::FrameDriver::SetUp();
    InstallState s;
    s.crash_upload = false;
    s.logs_upload = false;
    s.release = "0.0.51";
    s.components["core"].version = "0.0.51";
    s.components["core"].files["mod/orvandel.dll"] = "00";
    ASSERT_FALSE(save_install_state(s, install));
    write(install / "mod" / "orvandel.dll", "dll");
    // The settings file beside the launcher names this install, as the window's start read it.
    ASSERT_FALSE(save_install_location(install.parent_path(), install));
  }
  orv::test::GameEnv env;
  fs::path install = env.dir() / "games" / "install";
};

// The move and the uninstall refuse while the game runs, and a stand-in game of a
// neighbouring test would count: these share the game-process lock (tests/CMakeLists.txt).
class ChangeLocationDialog : public InstallFixture {};

TEST_F(ChangeLocationDialog, StartFreshThenMoveReachTheRelocateJob) {
  if (game_running()) GTEST_SKIP() << "a stand-in game of another test is running";
  const fs::path fresh = env.dir() / "fresh";
  open_real(install, {"--offer-move", path_text(fresh)});
  ASSERT_TRUE(wait_idle());
  ASSERT_TRUE(app->dialogs.relocate_prompt);
  EXPECT_EQ(app->dialogs.relocate_prompt->plan.target, fresh);  // an empty or missing folder is used as it is
  click("Start fresh there");
  EXPECT_FALSE(app->dialogs.relocate_prompt);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(app->config.install_dir, fresh);  // the new place; nothing moved
  EXPECT_TRUE(fs::exists(install / "mod" / "orvandel.dll"));
  ASSERT_TRUE(wait_idle());  // the check that follows a reload

  // Back into the old folder's neighbour with the files this time, from a start that found
  // the settings naming the old folder again.
  ASSERT_FALSE(save_install_location(install.parent_path(), install));
  app->config.install_dir = install;
  app->state = load_install_state(install);
  const fs::path moved = env.dir() / "games" / "moved";
  app->preview_relocate(moved);
  click("Move install");
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(app->config.install_dir, moved) << (app->status ? app->status->text : "");
  EXPECT_TRUE(fs::exists(moved / "mod" / "orvandel.dll"));
  EXPECT_FALSE(fs::exists(install / "mod" / "orvandel.dll"));
}

TEST_F(ChangeLocationDialog, CancelOnlyCloses) {
  open_real(install, {"--offer-move", path_text(env.dir() / "elsewhere")});
  ASSERT_TRUE(wait_idle());
  click("Cancel");
  EXPECT_FALSE(app->dialogs.relocate_prompt);
  EXPECT_FALSE(app->is_busy());
  EXPECT_EQ(app->config.install_dir, install);
}

class UninstallDialog : public InstallFixture {};

TEST_F(UninstallDialog, CheckBoxesReachTheJob) {
  if (game_running()) GTEST_SKIP() << "a stand-in game of another test is running";
  write(install / "save-backups" / "old" / "NR0000.orv", "save");
  open_real(install, {"--offer-uninstall"});
  ASSERT_TRUE(wait_idle());
  ASSERT_TRUE(app->dialogs.uninstall_prompt);
  EXPECT_TRUE(app->dialogs.uninstall_prompt->remove_launcher);  // ticked when the dialog opens
  EXPECT_FALSE(app->dialogs.uninstall_prompt->purge_backups);
  click("Also delete this launcher");
  click("Also delete the save-backups folder");
  // This test's own program must never be the launcher that goes.
  ASSERT_FALSE(app->dialogs.uninstall_prompt->remove_launcher);
  ASSERT_TRUE(app->dialogs.uninstall_prompt->purge_backups);
  click("Uninstall");
  EXPECT_FALSE(app->dialogs.uninstall_prompt);
  ASSERT_TRUE(wait_idle());
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->text, "Orvandel was removed.");
  EXPECT_FALSE(fs::exists(install / "mod"));
  EXPECT_FALSE(fs::exists(install / "save-backups"));  // purged, as ticked
  EXPECT_TRUE(fs::exists(state_path(install)));        // the launcher stays: the choices are kept
}

TEST_F(UninstallDialog, WithoutBackupsOneBoxAndBusyGreysTheButton) {
  open_demo("downloading", {"--offer-uninstall"});
  settle();
  ASSERT_TRUE(app->dialogs.uninstall_prompt);
  EXPECT_TRUE(drawn("Also delete this launcher"));
  EXPECT_EQ(drawn("Also delete the save-backups folder"), app->dialogs.uninstall_prompt->backups_present);
  click("Uninstall");  // a job runs: greyed
  EXPECT_TRUE(app->dialogs.uninstall_prompt);
  strike(27);  // Escape does not close it either
  EXPECT_TRUE(app->dialogs.uninstall_prompt);
  click("Cancel");
  EXPECT_FALSE(app->dialogs.uninstall_prompt);
}

class OwnFolderDialog : public InstallFixture {};

TEST_F(OwnFolderDialog, EveryAnswerMarksTheOfferAsMade) {
  open_real(install, {"--show-move-prompt"});
  app->dialogs.own_folder_offer = 1'234'567;
  settle();
  EXPECT_TRUE(drawn("Move it there"));  // LOCALAPPDATA is set: a suggestion
  click("Keep it here");
  EXPECT_FALSE(app->dialogs.own_folder_offer);
  EXPECT_TRUE(app->state.move_prompted);
  EXPECT_TRUE(load_install_state(install).move_prompted);
  EXPECT_FALSE(app->dialogs.relocate_prompt);

  app->state.move_prompted = false;
  app->dialogs.own_folder_offer = 1'234'567;
  click("Move it there");
  EXPECT_FALSE(app->dialogs.own_folder_offer);
  EXPECT_TRUE(app->state.move_prompted);
  ASSERT_TRUE(app->dialogs.relocate_prompt);  // the change-location dialog for the suggestion
  EXPECT_EQ(app->dialogs.relocate_prompt->plan.target, default_install_dir(env.local()));
  click("Cancel");

  // "Choose a folder…": the picker opens in the install folder; the folder picked there
  // gets the change-location dialog.
  app->state.move_prompted = false;
  app->dialogs.own_folder_offer = 1'234'567;
  std::optional<fs::path> opened_in;
  const fs::path picked = env.dir() / "picked";
  app->pick_folder = [&](const std::string&, const std::optional<fs::path>& start) {
    opened_in = start;
    return std::optional<fs::path>(picked);
  };
  click("Choose a folder\u2026");
  EXPECT_FALSE(app->dialogs.own_folder_offer);
  EXPECT_TRUE(app->state.move_prompted);
  EXPECT_EQ(opened_in, install);
  ASSERT_TRUE(app->dialogs.relocate_prompt);
  EXPECT_EQ(app->dialogs.relocate_prompt->plan.target, picked);

  // A picker the player cancels leaves no dialog, and the offer is still made only once.
  click("Cancel");
  app->state.move_prompted = false;
  app->dialogs.own_folder_offer = 1'234'567;
  app->pick_folder = [](const std::string&, const std::optional<fs::path>&) { return std::optional<fs::path>(); };
  click("Choose a folder\u2026");
  EXPECT_TRUE(load_install_state(install).move_prompted);
  EXPECT_FALSE(app->dialogs.relocate_prompt);
  EXPECT_FALSE(app->dialogs.own_folder_offer);
}

TEST_F(OwnFolderDialog, WaitsForTheConsentAnswersAndForTheCheck) {
  open_real(install);
  app->dialogs.own_folder_offer = 1;
  app->state.logs_upload.reset();
  settle();
  EXPECT_FALSE(drawn("Keep it here"));  // the debug-log question comes first
  app->state.logs_upload = false;
  settle();
  if (app->is_busy()) {
    EXPECT_FALSE(drawn("Keep it here"));  // not while the check runs
  }
  ASSERT_TRUE(wait_idle());
  settle();
  EXPECT_TRUE(drawn("Keep it here"));
}

}  // namespace
}  // namespace orv::ui
