#include "ui/chrome.h"

#include <imgui_internal.h>

#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"

namespace orv::ui {

ColumnRect page_column(const WindowRect& w, Tab tab) {
  const bool news = tab == Tab::News;
  return ColumnRect{w.x1 - 396.f, w.y0 + (news ? 48.f : 60.f), w.x1 - 24.f, w.y1 - (news ? 92.f : 116.f)};
}

float page_region_bottom(const WindowRect& w, Tab tab) {
  if (tab == Tab::Tools || tab == Tab::Settings) return w.y1 - 92.f;
  return page_column(w, tab).bottom;
}

bool page_scrolls(Tab tab) { return tab != Tab::Home; }

ColumnRect action_area_rect(const WindowRect& w) { return ColumnRect{w.x0, w.y1 - 92.f, w.x1, w.y1}; }

ImVec2 hero_point(const WindowRect& w) { return ImVec2((w.x0 + w.x1 - 396.f) / 2.f, w.y0 + 226.f); }

Color32 tab_label_colour(bool selected, bool hovered) {
  if (selected) return ROSE;
  if (hovered) return TAB_HOVER;
  return TEXT_FAINT;
}

Color32 window_button_colour(bool close, bool hovered) {
  if (!hovered) return TEXT_MUTED;
  return close ? BAD_RED : ROSE;
}

namespace {

// An interaction area at a fixed place; returns true on a click or keyboard activation.
bool area(const char* id, ImVec2 min, ImVec2 max, bool* hovered, bool* active = nullptr) {
  ImGui::SetCursorScreenPos(min);
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(max.x - min.x, max.y - min.y));
  if (hovered) *hovered = ImGui::IsItemHovered();
  if (active) *active = ImGui::IsItemActive();
  return clicked;
}

}  // namespace

void title_strip(GuiContext& ctx, const WindowRect& w) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The whole strip moves the window; the buttons and tabs drawn later take their own clicks.
  bool strip_hovered = false, strip_active = false;
  area("drag", ImVec2(w.x0, w.y0), ImVec2(w.x1, w.y0 + 48.f), &strip_hovered, &strip_active);
  ImGui::SetItemAllowOverlap();
  if (strip_active && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) ctx.start_drag();

  LaidOutText title = layout_text("ORVANDEL", FontId{11.f, Family::Proportional}, TEXT_MUTED);
  paint_text(dl, title, ImVec2(w.x0 + 24.f, w.y0 + 24.f - title.height() / 2.f));

  const float cy = w.y0 + 24.f;
  struct Btn {
    const char* id;
    float cx;
    bool close;
  };
  const Btn buttons[] = {{"close", w.x1 - 29.f, true}, {"min", w.x1 - 63.f, false}};
  for (const Btn& b : buttons) {
    bool hovered = false;
    const bool clicked = area(b.id, ImVec2(b.cx - 16.f, cy - 14.f), ImVec2(b.cx + 16.f, cy + 14.f), &hovered);
    const Color32 c = window_button_colour(b.close, hovered);
    if (b.close) {
      line(dl, ImVec2(b.cx - 5.f, cy - 5.f), ImVec2(b.cx + 5.f, cy + 5.f), 1.2f, c);
      line(dl, ImVec2(b.cx - 5.f, cy + 5.f), ImVec2(b.cx + 5.f, cy - 5.f), 1.2f, c);
    } else {
      line(dl, ImVec2(b.cx - 5.f, cy), ImVec2(b.cx + 5.f, cy), 1.2f, c);
    }
    if (clicked) {
      if (b.close) ctx.close();
      else ctx.minimise();
    }
  }
}

void tab_bar(Tab& tab, const WindowRect& w) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float x = w.x1 - 396.f;
  const Tab selected = tab;
  for (Tab t : ALL_TABS) {
    const char* label = tab_label(t);
    LaidOutText lt = layout_text(label, FontId{11.f, Family::Semibold}, TEXT, 2.f);
    const float wdt = lt.width();
    const ImVec2 min(x, w.y0 + 12.f), max(x + wdt + 4.f, w.y0 + 36.f);
    bool hovered = false;
    if (area(label, min, max, &hovered)) tab = t;
    const bool is_sel = t == selected;
    paint_text(dl, lt, ImVec2(x, (min.y + max.y) / 2.f - lt.height() / 2.f), tab_label_colour(is_sel, hovered));
    if (is_sel) line(dl, ImVec2(x, w.y0 + 38.f), ImVec2(x + wdt - 2.f, w.y0 + 38.f), 1.5f, ROSE);
    x += wdt + 4.f + 22.f;
  }
}

}  // namespace orv::ui
