// The pages and the action area driven through the GUI toolkit without a window: a real
// toolkit context and the theme's fonts, frames with the pointer moved and pressed.
#include <gtest/gtest.h>
#include <imgui.h>

#include "core/demo.h"
#include "ui/action_area.h"
#include "ui/app.h"
#include "ui/drawn_glyphs.h"
#include "ui/pages/home_page.h"
#include "ui/pages/news_page.h"
#include "ui/pages/status_strip.h"
#include "ui/theme/widgets.h"

namespace orv::ui {
namespace {

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1040, 620);
    io.IniFilename = nullptr;
  }
  void TearDown() override {
    app.reset();
    ImGui::DestroyContext();
  }

  void open(const char* state) {
    LauncherConfig config;
    config.install_dir = "/nonexistent/orvandel-test-install";
    config.server_url = "https://updates.example";
    app = std::make_unique<LauncherApp>(ctx, config, build_demo_data(state), std::nullopt,
                                        std::vector<std::string>{"orvandel", "--demo", state});
  }

  // One frame with the pointer at `mouse`, the primary button down or not. The page is laid
  // out in the page column, as the window does.
  UiRequest frame(ImVec2 mouse, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.f / 30.f;
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const WindowRect w{0, 0, 1040, 620};
    const ColumnRect pc = page_column(w, app->pages.tab);
    ImGui::SetCursorScreenPos(ImVec2(pc.left, pc.top));
    ImGui::BeginChild("page", ImVec2(pc.right - pc.left, pc.bottom - pc.top), false, ImGuiWindowFlags_NoBackground);
    UiRequest r;
    if (app->pages.tab == Tab::Home) r = home_page(*app, ctx);
    if (app->pages.tab == Tab::News) news_page(*app, ctx);
    ImGui::EndChild();
    merge_request(r, action_area(*app, ctx, action_area_rect(w), pc.left, pc.right, drive_warning));
    ImGui::End();
    ImGui::Render();  // ends the frame and keeps what it drew for the tests to read
    return r;
  }

  // Settles the layout, then presses and releases the primary button at `p`.
  UiRequest click(ImVec2 p) {
    frame(ImVec2(-100, -100), false);
    frame(p, false);
    UiRequest a = frame(p, true);
    UiRequest b = frame(p, false);
    merge_request(a, b);
    frame(ImVec2(-100, -100), false);
    return a;
  }

  GuiContext ctx{nullptr};
  std::optional<std::string> drive_warning;
  std::unique_ptr<LauncherApp> app;
};

TEST_F(Pages, PrimaryButtonPlaysInDemoAndIsDeadWhileBusy) {
  open("ready");
  EXPECT_EQ(click(ImVec2(830, 574)).kind, UiRequestKind::Play);
  app.reset();
  open("downloading");
  EXPECT_EQ(click(ImVec2(830, 574)).kind, UiRequestKind::None);
  app.reset();
  open("install");
  EXPECT_EQ(click(ImVec2(830, 574)).kind, UiRequestKind::InstallOrUpdate);
}

TEST_F(Pages, CheckNowDoesNothingInDemoMode) {
  open("ready");
  // The strip button spans (right - 144, top + 13) to (right - 12, top + 57).
  EXPECT_EQ(click(ImVec2(1016 - 80, 60 + 35)).kind, UiRequestKind::None);
  EXPECT_FALSE(app->check.announce);
}

TEST_F(Pages, UpdateNowAsksForTheUpdate) {
  open("locked");  // installed 0.0.50, the manifest offers 0.0.51
  EXPECT_EQ(click(ImVec2(1016 - 80, 60 + 35)).kind, UiRequestKind::InstallOrUpdate);
}

TEST_F(Pages, SeedChipSwitchesASeedAndSaysSo) {
  open("ready");
  ASSERT_TRUE(app->seed_pool);
  // The first chip starts at the value column, on the card's middle line.
  const float x0 = 644 + 16 + strip_label_width();
  const float mid = 60 + 70 + 12 + 23;
  frame(ImVec2(-100, -100), false);  // fonts measured once
  click(ImVec2(x0 + 6, mid));
  EXPECT_EQ(app->state.seeds_off, std::vector<std::uint8_t>{6});
  ASSERT_TRUE(app->status);
  EXPECT_EQ(app->status->text,
            "Orvandel seed on for Straghes and Heide's Tower and Lords of Cinder only. Applies the next time the game "
            "starts; in co-op the host's switches count.");
  EXPECT_EQ(app->status->colour, GOOD_GREEN.u32());
  click(ImVec2(x0 + 6, mid));
  EXPECT_TRUE(app->state.seeds_off.empty());
  EXPECT_EQ(app->status->text.rfind("Every Orvandel seed is on.", 0), 0u);
}

TEST_F(Pages, NewsCardsOpenAndClose) {
  open("ready");
  app->pages.tab = Tab::News;
  // The first card starts 12 px below the page's top (48 on NEWS).
  click(ImVec2(700, 48 + 12 + 20));
  EXPECT_EQ(app->pages.open_news.count(0), 1u);
  click(ImVec2(700, 48 + 12 + 20));
  EXPECT_TRUE(app->pages.open_news.empty());
}

TEST_F(Pages, NewsCardsLieExactlyTheirGapsApart) {
  open("ready");
  app->pages.tab = Tab::News;
  app->pages.open_news = {1};  // an open card among closed ones
  frame(ImVec2(-100, -100), false);
  frame(ImVec2(-100, -100), false);
  ASSERT_TRUE(app->manifest);
  const std::vector<NewsItem>& news = app->manifest->news;
  ASSERT_GE(news.size(), 3u);
  // The first card 12 px below the page's top (48 on NEWS), then 10 px after each card.
  float expected_top = 48.f + 12.f;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(news[i].title);
    const std::optional<ItemRect> card = drawn_item(news[i].title);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->min.y, expected_top);
    EXPECT_GT(card->max.y, card->min.y + 24.f);
    expected_top = card->max.y + 10.f;
  }
}

TEST_F(Pages, TheServerValueIsDrawnInTheStatusColour) {
  open("ready");  // in demo mode no poll runs: the slot stays as the test sets it
  struct Case {
    const char* name;
    std::optional<ServerStatus> status;
    Color32 colour;
  };
  const Case cases[] = {
      {"no answer yet", std::nullopt, TEXT_MUTED},
      {"down", ServerStatus::down("tunnel up, server down (502)"), BAD_RED},
      {"online", ServerStatus::online(42), GOOD_GREEN},
  };
  // The SERVER row's value starts at the value column + 16, on the line 24 px below the strip's top.
  const float v = 644.f + 16.f + strip_label_width();
  const float y = 60.f + 24.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->background.server_status.set(c.status);
    frame(ImVec2(-100, -100), false);
    const std::vector<test::DrawnGlyph> glyphs =
        test::drawn_glyphs(ImVec2(v + 12.f, y - 10.f), ImVec2(860.f, y + 10.f));
    ASSERT_GE(glyphs.size(), 6u);
    for (const test::DrawnGlyph& g : glyphs) EXPECT_EQ(Color32::from_u32(g.colour), c.colour) << g.left;
  }
}

TEST_F(Pages, PatchNotesLinkOpensNews) {
  open("ready");
  frame(ImVec2(-100, -100), false);
  frame(ImVec2(-100, -100), false);
  // Find the link by sweeping down the card's left edge until a click switches the tab.
  for (float y = 200; y < 500 && app->pages.tab == Tab::Home; y += 4) click(ImVec2(680, y));
  EXPECT_EQ(app->pages.tab, Tab::News);
}

TEST_F(Pages, CopyTakesTheWholeMessage) {
  open("locked");
  // The Copy button sits at the right end of the left column (R = 644 - 36).
  click(ImVec2(608 - 26, 574));
  ASSERT_TRUE(app->pages.copied_at);
  ASSERT_TRUE(app->status);
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), app->status->text);
}

TEST_F(Pages, MoveIsDisabledInDemoMode) {
  open("ready");
  drive_warning = "Orvandel is installed on a USB drive (E:). Move it to an internal drive.";
  // "Move…" sits at the right end of the left column, on the area's middle line.
  EXPECT_EQ(click(ImVec2(608 - 29, 574)).kind, UiRequestKind::None);
  EXPECT_EQ(click(ImVec2(830, 574)).kind, UiRequestKind::Play);  // the big button still plays
}

}  // namespace
}  // namespace orv::ui
