#include "ui/models/news_model.h"

#include <gtest/gtest.h>

#include "ui/theme/model_colours.h"

namespace orv {

TEST(NewsModel, ToggleOpensAndCloses) {
  std::unordered_set<std::uint64_t> open;
  toggle_news_item(open, 3);
  EXPECT_TRUE(open.count(3));
  toggle_news_item(open, 0);
  toggle_news_item(open, 3);
  EXPECT_FALSE(open.count(3));
  EXPECT_TRUE(open.count(0));
}

TEST(NewsModel, ScrollOption) {
  using A = std::vector<std::string>;
  struct Case {
    A args;
    std::optional<float> offset;
  };
  const Case cases[] = {
      {{"orvandel", "--news-scroll", "300"}, 300.0f},
      {{"--news-scroll", "12.5", "--news-scroll", "7"}, 12.5f},  // the first occurrence counts
      {{"--news-scroll", "lots"}, std::nullopt},
      {{"--news-scroll", "300px"}, std::nullopt},
      {{"--news-scroll", ""}, std::nullopt},
      {{"--news-scroll", "nan"}, std::nullopt},
      {{"--news-scroll"}, std::nullopt},
      {{"--News-scroll", "300"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(news_scroll_offset(c.args), c.offset);
}

TEST(NewsModel, Fades) {
  EXPECT_FLOAT_EQ(top_fade_strength(0), 0);
  EXPECT_FLOAT_EQ(top_fade_strength(13), 0.5f);
  EXPECT_FLOAT_EQ(top_fade_strength(400), 1);
  EXPECT_FLOAT_EQ(bottom_fade_strength(1000, 480, 0), 1);
  EXPECT_FLOAT_EQ(bottom_fade_strength(1000, 480, 507), 0.5f);
  EXPECT_FLOAT_EQ(bottom_fade_strength(1000, 480, 520), 0);
  EXPECT_FLOAT_EQ(bottom_fade_strength(300, 480, 0), 0);
}

TEST(NewsModel, TriangleAndOutline) {
  auto closed = disclosure_triangle(10, 20, false);
  EXPECT_FLOAT_EQ(closed[0].x, 8);
  EXPECT_FLOAT_EQ(closed[1].x, 13);
  EXPECT_FLOAT_EQ(closed[2].y, 24);
  auto open = disclosure_triangle(10, 20, true);
  EXPECT_FLOAT_EQ(open[0].x, 6);
  EXPECT_FLOAT_EQ(open[1].y, 18);
  EXPECT_FLOAT_EQ(open[2].y, 23);
  EXPECT_EQ(news_card_outline(true), pack_rgba(90, 42, 53, 153));
  EXPECT_EQ(news_card_outline(false), model_colour::CONTROL_STROKE);
}

}  // namespace orv
