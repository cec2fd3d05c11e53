#pragma once
// The window's own frame: the title strip with its buttons, the page column and the tab bar.
#include <imgui.h>

#include "ui/render/gui_context.h"
#include "ui/tab.h"
#include "ui/theme/theme.h"

namespace orv::ui {

struct WindowRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ColumnRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The page column: 396 in from the right edge to 24 in; on NEWS from 48 down to 92 above
// the bottom, on the other pages from 60 down to 116 above the bottom.
ColumnRect page_column(const WindowRect& w, Tab tab);
// Where the page's own region ends: the page column's bottom, except on TOOLS and SETTINGS,
// whose rows and cards need the gap above the action area as well (they run to its top).
float page_region_bottom(const WindowRect& w, Tab tab);
// Whether the page's region scrolls when its content is taller: HOME never does (its patch
// notes scroll inside their card, and the space after the card may pass the column's end).
bool page_scrolls(Tab tab);
// The action area: the full width, its bottom 92 points.
ColumnRect action_area_rect(const WindowRect& w);
// The point the hero art and its glows centre on.
ImVec2 hero_point(const WindowRect& w);

// Label colour of a tab: ROSE selected, #9daac1 hovered, TEXT_FAINT otherwise.
Color32 tab_label_colour(bool selected, bool hovered);
// Icon colour of a window button: TEXT_MUTED; hovered close BAD_RED, hovered minimise ROSE.
Color32 window_button_colour(bool close, bool hovered);
inline constexpr Color32 TAB_HOVER = rgb(0x9d, 0xaa, 0xc1);

// The title strip: the "drag" area, the title and the minimise and close buttons.
void title_strip(GuiContext& ctx, const WindowRect& w);
// The tab bar; a click selects the tab (shown from the next frame on).
void tab_bar(Tab& tab, const WindowRect& w);

}  // namespace orv::ui
