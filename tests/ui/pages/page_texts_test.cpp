// Long texts on the pages, through the window's real frame: a title wider than its card, a
// long patch note, and the tooltip beside a drive warning.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/drawn_glyphs.h"
#include "ui/frame_driver.h"
#include "ui/models/home_model.h"

namespace orv::ui {
namespace {

class PageTexts : public test::FrameDriver {
 protected:
  // The toolkit's window whose name starts with `prefix` (child windows are named after their
  // parents), if it was drawn in the last frame.
  static ImGuiWindow* window_named(const std::string& prefix) {
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->Active && std::string(w->Name).rfind(prefix, 0) == 0) return w;
    return nullptr;
  }
};

// The newest item's header row, however wide its title: one row, the title in ACCENT_AMBER cut
// before the date, which keeps the row's right end; the whole title shows while the title is
// hovered. Both pages share the header.
TEST_F(PageTexts, ATitleWiderThanItsCardIsCutBeforeItsDate) {
  struct Case {
    const char* name;
    const char* tab;
    float row_top;  // the page's top and the card's top margin
  };
  for (const Case& c : {Case{"HOME", "home", 0.f}, Case{"NEWS", "news", 48.f + 12.f + 12.f}}) {
    SCOPED_TRACE(c.name);
    open_demo("ready", {"--demo-news", "long", "--tab", c.tab});
    settle();
    // The row: amber glyphs of the title and muted ones of the date, on one baseline.
    const std::vector<test::DrawnGlyph> all = test::drawn_glyphs(ImVec2(644, 48), ImVec2(1016, 504));
    std::vector<test::DrawnGlyph> title, date;
    for (const test::DrawnGlyph& g : all) {
      if (Color32::from_u32(g.colour) == ACCENT_AMBER && title.size() < 200 &&
          (title.empty() || std::abs(g.baseline - title.front().baseline) < 0.5f))
        title.push_back(g);
    }
    ASSERT_GT(title.size(), 20u);
    for (const test::DrawnGlyph& g : all)
      if (Color32::from_u32(g.colour) == TEXT_MUTED && std::abs(g.baseline - title.front().baseline) < 4.f)
        date.push_back(g);
    ASSERT_EQ(date.size(), 5u);  // "Oct 24"
    if (c.row_top > 0.f) EXPECT_NEAR(title.front().top, c.row_top, 6.f);
    // Nothing of the title on a second row, none of it over the date or past the card.
    for (const test::DrawnGlyph& g : all)
      if (Color32::from_u32(g.colour) == ACCENT_AMBER && g.top < title.front().baseline + 16.f)
        EXPECT_NEAR(g.baseline, title.front().baseline, 0.5f) << g.left;
    EXPECT_LT(title.back().left, date.front().left - 8.f);
    // The date's last glyph ends at the card's inner right edge (NEWS: left of its scroll bar).
    float inner_right = 1016.f - 16.f;
    if (std::string(c.tab) == "news") {
      const std::optional<ItemRect> card = drawn_item(app->manifest->news.front().title);
      const std::optional<ItemRect> next = drawn_item(app->manifest->news[1].title);
      ASSERT_TRUE(card && next);
      EXPECT_EQ(card->max.y - card->min.y, next->max.y - next->min.y);  // as tall as one with a short title
      inner_right = card->max.x - 16.f;
    }
    EXPECT_GT(date.back().left, inner_right - 12.f);
    EXPECT_LT(date.back().left, inner_right);
    // The whole title while the pointer rests on the cut one.
    frame(ImVec2(title.front().left + 20.f, title.front().baseline - 4.f));
    frame(ImVec2(title.front().left + 20.f, title.front().baseline - 4.f));
    ImGuiWindow* tip = window_named("##Tooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_GT(tip->Size.x, 400.f);
  }
}

// Forty lines of patch notes scroll inside the card, in the height the card gives them; the
// page keeps its full width, never scrolls, and the card's link stays on the page.
TEST_F(PageTexts, ALongPatchNoteScrollsInsideItsCardAlone) {
  open_demo("ready", {"--demo-news", "long"});
  settle();
  ImGuiWindow* page = window_named("root/page");
  ImGuiWindow* body = nullptr;
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->Active && std::string(w->Name).find("patch-notes-body") != std::string::npos) body = w;
  ASSERT_NE(page, nullptr);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body, page);
  EXPECT_FALSE(page->ScrollbarY);
  EXPECT_GT(body->ScrollMax.y, 200.f);
  const std::optional<ItemRect> link = drawn_item(patch_notes_link_text(app->manifest->news.size()));
  ASSERT_TRUE(link);
  EXPECT_LE(link->max.y, 504.f - 12.f);
  // The wheel over the status strip moves nothing; over the notes it scrolls them.
  for (ImVec2 at : {ImVec2(800, 90), ImVec2(800, 350)}) {
    ImGui::GetIO().MouseWheel = -3.f;
    frame(at);
    frame(at);
  }
  EXPECT_EQ(page->Scroll.y, 0.f);
  EXPECT_GT(body->Scroll.y, 0.f);
}

// The rows of text the tooltip drew in the last frame, in TEXT (none without a tooltip).
std::vector<float> tooltip_rows() {
  std::vector<float> rows;
  ImGuiWindow* tip = nullptr;
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->Active && std::string(w->Name).rfind("##Tooltip", 0) == 0) tip = w;
  if (!tip) return rows;
  for (const test::DrawnGlyph& g :
       test::drawn_glyphs(tip->Pos, ImVec2(tip->Pos.x + tip->Size.x, tip->Pos.y + tip->Size.y)))
    if (Color32::from_u32(g.colour) == TEXT && std::find(rows.begin(), rows.end(), g.baseline) == rows.end())
      rows.push_back(g.baseline);
  return rows;
}

// Beside a drive warning the pointer on "Move…" shows the button's own tooltip alone, also while
// the button is disabled (in demo mode); elsewhere on the warning, the whole warning.
TEST_F(PageTexts, MoveBesideADriveWarningShowsItsOwnTooltipAlone) {
  open_demo("ready", {"--show-drive-warning", "onedrive"});
  settle();
  // "Move…" at the right end of the left column (R = 644 - 36), on the area's middle line.
  const ImVec2 move(608.f - 29.f, 574.f);
  frame(move);
  frame(move);
  EXPECT_EQ(tooltip_rows().size(), 1u);  // "Choose a folder on an internal drive"
  const ImVec2 text(120.f, 574.f);
  frame(text);
  frame(text);
  EXPECT_GE(tooltip_rows().size(), 2u);  // the warning, wrapped at 480
}

}  // namespace
}  // namespace orv::ui
