#include "ui/theme/widgets.h"

#include <gtest/gtest.h>

namespace orv::ui {
namespace {

TEST(Notes, BulletsEmptyLinesAndTrailingSpaces) {
  auto lines = prepare_notes("- first\r\n\n- - twice\nplain line   \n  - indented\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (NoteLine{true, "first"}));
  EXPECT_EQ(lines[1], (NoteLine{true, "twice"}));  // every leading "- " goes
  EXPECT_EQ(lines[2], (NoteLine{false, "plain line"}));
  EXPECT_EQ(lines[3], (NoteLine{false, "  - indented"}));  // leading spaces keep the dash
}

TEST(Notes, NothingFromBlankText) {
  EXPECT_TRUE(prepare_notes("").empty());
  EXPECT_TRUE(prepare_notes(" \n\t\n").empty());
}

}  // namespace
}  // namespace orv::ui
