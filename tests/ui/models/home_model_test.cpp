#include "ui/models/home_model.h"

#include <gtest/gtest.h>

#include "ui/theme/model_colours.h"

namespace orv {

namespace {

// The demo's pool: Caligo, Straghes, Heide's Tower, Lords of Cinder.
const std::vector<SeedChip> POOL = {
    {6, 240, "Caligo"}, {9, 1153, "Straghes"}, {5, 216, "Heide's Tower"}, {7, 280, "Lords of Cinder"}};

}  // namespace

TEST(HomeModel, ToggleSeed) {
  using V = std::vector<std::uint8_t>;
  struct Case {
    V before;
    std::uint8_t chip;
    V after;
  };
  const Case cases[] = {
      {{}, 6, {6}},
      {{9, 3}, 6, {3, 6, 9}},  // switched off: appended and sorted
      {{5, 7, 5}, 5, {7}},     // switched back on: every occurrence goes
      {{6}, 6, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(toggle_seed(c.before, c.chip), c.after);
}

TEST(HomeModel, SummaryAndNote) {
  struct Case {
    std::vector<std::uint8_t> off;
    const char* summary;
  };
  const Case cases[] = {
      {{}, "Every Orvandel seed is on"},
      {{6, 9, 5, 7}, "Orvandel seeds off: every run gets a random map"},
      {{6, 9}, "Orvandel seed on for Heide's Tower and Lords of Cinder only"},
      {{6, 9, 5}, "Orvandel seed on for Lords of Cinder only"},
      {{1, 2}, "Every Orvandel seed is on"},  // indices outside the pool change nothing
  };
  for (const Case& c : cases) EXPECT_EQ(seed_summary(POOL, c.off), c.summary);
  EXPECT_EQ(seed_note_text(seed_summary(POOL, {6, 9, 5, 7})),
            "Orvandel seeds off: every run gets a random map. Applies the next time the game starts; in co-op the "
            "host's switches count.");
}

TEST(HomeModel, SeedTooltip) {
  EXPECT_EQ(seed_tooltip("Caligo", 240),
            "Caligo  \xC2\xB7  Orvandel seed 240\nOn: runs against Caligo use Orvandel seed 240.\nOff: Caligo runs get "
            "the game's own random map.\nDeep of Night picks one of the seeds that are on. In co-op the host "
            "decides.\nApplies the next time the game starts.");
}

TEST(HomeModel, ChipSizing) {
  // Text 5 px wide per point of font size, so each size's total is easy to work out.
  auto width = [](std::size_t, float size) { return 5 * size; };
  // Four chips at 13: 4 * (65 + 24) + 3 * 6 = 374.
  EXPECT_EQ(choose_chip_sizing(4, 374, width), (ChipSizing{13, 6, 12, {}}));
  // At 12: 4 * (60 + 16) + 15 = 319.
  EXPECT_EQ(choose_chip_sizing(4, 373, width), (ChipSizing{12, 5, 8, {}}));
  // At 11.5: 4 * (57.5 + 10) + 12 = 282; at 11: 4 * (55 + 6) + 12 = 256.
  EXPECT_EQ(choose_chip_sizing(4, 300, width), (ChipSizing{11.5f, 4, 5, {}}));
  EXPECT_EQ(choose_chip_sizing(4, 256, width), (ChipSizing{11, 4, 3, {}}));
  // Nine chips that fit nowhere: equal widths at size 11.
  ChipSizing nine = choose_chip_sizing(9, 300, width);
  EXPECT_EQ(nine.font_size, 11);
  ASSERT_TRUE(nine.equal_width);
  EXPECT_FLOAT_EQ(*nine.equal_width, (300 - 8 * 4) / 9.0f);
}

TEST(HomeModel, ChipLook) {
  using namespace model_colour;
  ChipLook on = chip_look(true, false, 1);
  EXPECT_EQ(on.glow, pack_rgba(16, 8, 9, 18));  // ROSE at 0.07
  EXPECT_EQ(on.fill, pack_rgba(84, 28, 40, 240));
  EXPECT_EQ(on.outline, ROSE);
  EXPECT_FLOAT_EQ(on.outline_width, 1.3f);
  EXPECT_EQ(on.text, pack_rgba(0xff, 0xf3, 0xe8, 0xff));
  EXPECT_EQ(chip_look(true, true, 1).glow, pack_rgba(28, 13, 15, 31));  // ROSE at 0.12
  EXPECT_EQ(chip_look(true, true, 1).outline, ACCENT_AMBER);

  ChipLook off = chip_look(false, false, 0);
  EXPECT_FALSE(off.glow);
  EXPECT_EQ(off.fill, pack_rgba(18, 12, 20, 200));
  EXPECT_EQ(off.outline, pack_rgba(122, 54, 80, 152));
  EXPECT_EQ(off.text, pack_rgba(119, 116, 129, 217));
  EXPECT_EQ(chip_look(false, true, 0).text, TEXT);
  // Half way through the easing the fill is the rounded mean.
  EXPECT_EQ(chip_look(false, false, 0.5f).fill, pack_rgba(51, 20, 30, 220));
}

TEST(HomeModel, PatchNotesLinkAndBudget) {
  EXPECT_EQ(patch_notes_link_text(1), "All patch notes  \xE2\x80\xBA");
  EXPECT_EQ(patch_notes_link_text(4), "All patch notes (3 older)  \xE2\x80\xBA");
  EXPECT_EQ(patch_notes_body_budget(300), 206.0f);
  EXPECT_EQ(patch_notes_body_budget(114), 20.0f);
  EXPECT_FALSE(patch_notes_body_budget(113));
}

}  // namespace orv
