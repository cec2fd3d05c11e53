// The SETTINGS page through the real frame: its switches write the install state at once and
// its buttons open dialogs and start jobs.
#include <gtest/gtest.h>

#include "game/game_env.h"
#include "support/temp_dir.h"
#include "ui/frame_driver.h"

namespace orv::ui {
namespace {

class SettingsPage : public test::FrameDriver {
 protected:
  orv::test::GameEnv env;
  fs::path install = env.dir() / "install";
};

TEST_F(SettingsPage, SwitchesWriteTheStateAndTheSnapshotNeedsCrashReports) {
  open_real(install, {"--tab", "settings"});
  ASSERT_TRUE(wait_idle());
  const bool default_close = app->config.close_on_launch;
  click("Close the launcher when the game starts");
  EXPECT_EQ(app->state.close_on_launch, !default_close);  // the state now wins over the default
  EXPECT_EQ(load_install_state(install).close_on_launch, !default_close);

  click("Include a memory snapshot (minidump)");  // greyed while crash reports are off
  EXPECT_FALSE(app->state.crash_include_dump);
  click("Send crash reports to Team Tessaryn");
  EXPECT_EQ(app->state.crash_upload, true);
  click("Include a memory snapshot (minidump)");
  EXPECT_TRUE(app->state.crash_include_dump);
  click("Send debug logs when the game closes");
  const InstallState written = load_install_state(install);
  EXPECT_EQ(written.crash_upload, true);
  EXPECT_TRUE(written.crash_include_dump);
  EXPECT_EQ(written.logs_upload, true);
}

TEST_F(SettingsPage, ModEngineUpdateOpensItsDialogAndCheckNowRunsQuietly) {
  open_real(install, {"--tab", "settings"});
  ASSERT_TRUE(wait_idle());
  app->me3 = Me3Info{"/games/me3/bin/me3.exe", "0.9.0"};
  settle();
  EXPECT_FALSE(drawn("Install\u2026"));
  click("Update\u2026");
  ASSERT_TRUE(app->dialogs.me3_prompt);
  EXPECT_EQ(app->dialogs.me3_prompt->version, "0.9.0");
  click("Cancel");
  EXPECT_FALSE(app->dialogs.me3_prompt);

  app->me3.reset();
  click("Install\u2026");
  ASSERT_TRUE(app->dialogs.me3_prompt);
  EXPECT_FALSE(app->dialogs.me3_prompt->version);
  click("Cancel");

  click("Check now");
  EXPECT_TRUE(app->check.running);
  EXPECT_FALSE(app->check.announce);  // unlike the status strip's button
  settle();
  EXPECT_TRUE(wait_idle());
  EXPECT_FALSE(app->status);
}

TEST_F(SettingsPage, DemoModeLeavesTheStateFileAlone) {
  orv::test::TempDir dir;
  open_demo("ready", {"--tab", "settings"});
  app->config.install_dir = dir.path();
  click("Close the launcher when the game starts");
  EXPECT_EQ(app->state.close_on_launch, !app->config.close_on_launch);  // changed in memory only
  EXPECT_FALSE(fs::exists(state_path(dir.path())));
  click("Change\u2026");  // both "Change…" buttons are off in demo mode
  EXPECT_FALSE(app->dialogs.save_picker);
}

}  // namespace
}  // namespace orv::ui
