// The TOOLS page through the real frame: its rows start the tools and report in the status note.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/locks.h"
#include "game/game_env.h"
#include "ui/frame_driver.h"

namespace orv::ui {
namespace {

class ToolsPage : public test::FrameDriver {
 protected:
  orv::test::GameEnv env;
  fs::path install = env.dir() / "install";
};

TEST_F(ToolsPage, BackUpSaveCopiesTheModSaveAndSaysWhere) {
  const fs::path account = env.account(std::to_string(orv::test::ACCOUNT_A));
  orv::test::write_bytes(account / "NR0000.orv", orv::test::sound_save(orv::test::ACCOUNT_A));
  open_real(install, {"--tab", "tools"});
  ASSERT_TRUE(wait_idle());
  click("Back up save");
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->colour, note_colour::success);
  EXPECT_EQ(app->status->text, "Backed up 1 save(s) to " + path_text(install / "save-backups")) << app->status->text;
}

TEST_F(ToolsPage, AMissingLogIsAnAmberNoteAndOfflineVerifyIgnoresClicks) {
  open_real(install, {"--tab", "tools"});
  ASSERT_TRUE(wait_idle());  // the check fails: no manifest
  click("Verify files");
  EXPECT_FALSE(app->is_busy());
  EXPECT_FALSE(app->dialogs.lockers_prompt);
  click("Connection log");
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->text, "No connection log yet: it is written the first time you start the game with the mod.");
  EXPECT_EQ(app->status->colour, note_colour::caveat);
  click("Mod settings");
  EXPECT_EQ(app->status->text, "debug-nightreign.toml is missing: run Verify files to restore it.");
}

TEST_F(ToolsPage, StartOverOpensItsDialogOrSaysWhyNot) {
  open_real(install, {"--tab", "tools"});
  ASSERT_TRUE(wait_idle());
  click("Start over from my vanilla save");
  EXPECT_FALSE(app->dialogs.start_over_prompt);
  ASSERT_TRUE(app->status);
  // A stand-in game that another test on this machine runs counts as the game.
  EXPECT_EQ(app->status->text, game_running() ? "Close the game first: its save is in use."
                                              : "No vanilla save (NR0000.sl2) was found on this PC to start from.");
  EXPECT_EQ(app->status->colour, note_colour::error);
}

}  // namespace
}  // namespace orv::ui
