#include "ui/models/tools_model.h"

#include <gtest/gtest.h>

#include "ui/models/backdrop_scene.h"
#include "ui/theme/model_colours.h"

namespace orv::ui {
namespace {

using namespace model_colour;

TEST(ToolsModel, EnabledRowsFollowManifestJobAndDemo) {
  struct Case {
    bool manifest, busy, demo, save;
    bool verify, back_up, start_over;
  };
  const Case cases[] = {
      {true, false, false, true, true, true, true},
      {false, false, false, true, false, true, true},  // offline: no verify
      {true, true, false, true, false, true, false},   // a job runs
      {true, false, true, true, true, false, true},    // demo: no backups even with a save
      {true, false, false, false, true, false, true},  // no mod save anywhere
  };
  for (const Case& c : cases) {
    const auto rows = tool_rows(ToolsInputs{c.manifest, c.busy, c.demo, c.save, "NR0000.orv"});
    EXPECT_EQ(rows[0].enabled, c.verify);
    EXPECT_EQ(rows[1].enabled, c.back_up);
    EXPECT_EQ(rows[2].enabled, c.start_over);
    for (int i = 3; i < 8; ++i) EXPECT_TRUE(rows[i].enabled) << rows[i].title;
  }
  const auto rows = tool_rows(ToolsInputs{true, false, false, true, "NR0001.orv"});
  EXPECT_EQ(rows[1].subtitle, "Copy NR0001.orv to save-backups");
  EXPECT_EQ(rows[6].title, "Send a bug report");
  EXPECT_EQ(rows[7].icon, 5);
}

TEST(ToolsModel, DisabledRowAtFortyPercentWithoutChevron) {
  const ToolRowLook off = tool_row_look(false, true);  // hovering a disabled row changes nothing
  EXPECT_EQ(off.title, colour_at_strength(ROSE, 0.4f));
  EXPECT_EQ(off.subtitle, colour_at_strength(TEXT_MUTED, 0.4f));
  EXPECT_EQ(off.icon, colour_at_strength(ROSE, 0.4f));
  EXPECT_EQ(off.outline, CONTROL_STROKE);
  EXPECT_FALSE(off.chevron);
  const ToolRowLook hot = tool_row_look(true, true);
  EXPECT_EQ(hot.fill, pack_rgba(30, 23, 22, 220));
  EXPECT_EQ(hot.outline, WINE);
  EXPECT_EQ(hot.icon, ACCENT_AMBER);
  EXPECT_EQ(hot.chevron, ROSE);
  EXPECT_EQ(tool_row_look(true, false).chevron, pack_rgba(90, 42, 53, 153));
}

TEST(ToolsModel, NotepadNotes) {
  EXPECT_EQ(notepad_note(Result<std::string>(std::string("Opened nr_redirect.log in Notepad")), NO_CONNECTION_LOG),
            (StatusNote{"Opened nr_redirect.log in Notepad", GOOD_GREEN}));
  EXPECT_EQ(notepad_note(Result<std::string>(err(NO_CONNECTION_LOG)), NO_CONNECTION_LOG),
            (StatusNote{NO_CONNECTION_LOG, ACCENT_AMBER}));
  EXPECT_EQ(notepad_note(Result<std::string>(err("could not start Notepad: denied")), NO_MOD_SETTINGS).colour, BAD_RED);
}

}  // namespace
}  // namespace orv::ui
