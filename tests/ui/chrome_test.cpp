#include "ui/chrome.h"

#include <gtest/gtest.h>

#include "ui/options.h"
#include "ui/render/screenshot.h"

namespace orv::ui {
namespace {

const WindowRect WINDOW{0, 0, 1040, 620};

TEST(PageColumn, NewsIsTallerThanTheOtherPages) {
  ColumnRect home = page_column(WINDOW, Tab::Home);
  EXPECT_FLOAT_EQ(home.left, 644);
  EXPECT_FLOAT_EQ(home.right, 1016);
  EXPECT_FLOAT_EQ(home.top, 60);
  EXPECT_FLOAT_EQ(home.bottom, 504);
  ColumnRect news = page_column(WINDOW, Tab::News);
  EXPECT_FLOAT_EQ(news.top, 48);
  EXPECT_FLOAT_EQ(news.bottom, 528);
  ColumnRect area = action_area_rect(WINDOW);
  EXPECT_FLOAT_EQ(area.top, 528);
  EXPECT_FLOAT_EQ(area.right, 1040);
  ImVec2 hero = hero_point(WINDOW);
  EXPECT_FLOAT_EQ(hero.x, 322);
  EXPECT_FLOAT_EQ(hero.y, 226);
}

TEST(TabBar, LabelColours) {
  EXPECT_EQ(tab_label_colour(true, true), ROSE);
  EXPECT_EQ(tab_label_colour(false, true), rgb(0x9d, 0xaa, 0xc1));
  EXPECT_EQ(tab_label_colour(false, false), TEXT_FAINT);
  EXPECT_EQ(window_button_colour(true, true), BAD_RED);
  EXPECT_EQ(window_button_colour(false, true), ROSE);
  EXPECT_EQ(window_button_colour(true, false), TEXT_MUTED);
}

TEST(StartTab, ExactValueAfterTheFirstTab) {
  struct Case {
    std::vector<std::string> args;
    Tab tab;
  } cases[] = {
      {{"exe"}, Tab::Home},
      {{"exe", "--tab"}, Tab::Home},
      {{"exe", "--tab", "NEWS"}, Tab::Home},
      {{"exe", "--tab", "news"}, Tab::News},
      {{"exe", "--tab", "tools", "--tab", "news"}, Tab::Tools},
      {{"exe", "--tab", "settings"}, Tab::Settings},
  };
  for (const auto& c : cases) EXPECT_EQ(start_tab(c.args), c.tab) << c.args.size();
}

TEST(Screenshot, FolderOrFile) {
  EXPECT_TRUE(screenshot_names_folder("shots/"));
  EXPECT_TRUE(screenshot_names_folder("C:\\shots\\"));
  EXPECT_FALSE(screenshot_names_folder("out.png"));
  EXPECT_FALSE(screenshot_names_folder(""));
}

TEST(Screenshot, WhenAPictureIsDue) {
  struct Case {
    std::uint32_t frames, taken;
    double t;
    bool folder, awaiting, due;
  } cases[] = {
      {30, 0, 5.0, false, false, false},  // 30 frames are not enough
      {31, 0, 1.99, false, false, false}, {31, 0, 2.0, false, false, true},
      {31, 0, 2.0, false, true, false},    // one picture at a time
      {100, 6, 2.49, true, false, false},  // 2 + 6/12 = 2.5
      {100, 6, 2.5, true, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screenshot_due(c.frames, c.taken, c.t, c.folder, c.awaiting), c.due) << c.frames << " " << c.t;
}

TEST(Screenshot, FrameNamesAndTheEnd) {
  EXPECT_EQ(screenshot_target("shots/", true, 7).filename().string(), "frame_007.png");
  EXPECT_EQ(screenshot_target("shots/", true, 47).filename().string(), "frame_047.png");
  EXPECT_EQ(screenshot_target("out.png", false, 3).string(), "out.png");
  EXPECT_TRUE(screenshot_finished(1, false));
  EXPECT_FALSE(screenshot_finished(47, true));
  EXPECT_TRUE(screenshot_finished(48, true));
}

TEST(Options, ValueIsTheNextArgumentWhateverItIs) {
  std::vector<std::string> args{"exe", "--screenshot", "--demo", "ready"};
  EXPECT_EQ(arg_value(args, "--screenshot"), "--demo");
  EXPECT_EQ(arg_value(args, "--demo"), "ready");
  EXPECT_EQ(arg_value(args, "ready"), std::nullopt);
  EXPECT_TRUE(has_arg(args, "--demo"));
  EXPECT_FALSE(has_arg(args, "--Demo"));
}

TEST(Options, PointerPlaceIsTwoNumbers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::pair<float, float>> place;
  };
  const Case cases[] = {
      {"none", {"exe"}, std::nullopt},
      {"last argument", {"exe", "--pointer"}, std::nullopt},
      {"a place", {"exe", "--pointer", "579,574"}, std::make_pair(579.f, 574.f)},
      {"fractions", {"exe", "--pointer", "10.5,-2"}, std::make_pair(10.5f, -2.f)},
      {"the first occurrence", {"exe", "--pointer", "1,2", "--pointer", "3,4"}, std::make_pair(1.f, 2.f)},
      {"one number", {"exe", "--pointer", "579"}, std::nullopt},
      {"a word", {"exe", "--pointer", "x,574"}, std::nullopt},
      {"trailing text", {"exe", "--pointer", "1,2px"}, std::nullopt},
      {"not finite", {"exe", "--pointer", "inf,2"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PointerPlace> p = pointer_option(c.args);
    ASSERT_EQ(p.has_value(), c.place.has_value());
    if (p) {
      EXPECT_EQ(p->x, c.place->first);
      EXPECT_EQ(p->y, c.place->second);
    }
  }
}

}  // namespace
}  // namespace orv::ui
