#include "ui/pages/tools_page.h"

#include <imgui_internal.h>

#include "game/save_folders.h"
#include "ui/theme/hit_region.h"
#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

constexpr float ROW_HEIGHT = 50.f;
constexpr float ROW_GAP = 8.f;
constexpr float STROKE = 1.5f;
constexpr FontId TITLE_FONT{13.5f, Family::Semibold};
constexpr FontId SUBTITLE_FONT{11.5f, Family::Proportional};

Color32 c(std::uint32_t packed) { return Color32::from_u32(packed); }

void polyline(ImDrawList* dl, std::initializer_list<ImVec2> points, Color32 colour, bool closed = false) {
  std::vector<ImVec2> pts(points);
  dl->AddPolyline(pts.data(), int(pts.size()), colour.u32(), closed ? ImDrawFlags_Closed : ImDrawFlags_None, STROKE);
}

void paint_icon(ImDrawList* dl, int icon, float cx, float cy, Color32 ink) {
  auto p = [&](float dx, float dy) { return ImVec2(cx + dx, cy + dy); };
  switch (icon) {
    case 0:  // shield with a tick
      polyline(dl, {p(0, -9), p(7.5f, -6), p(7, 2), p(0, 9), p(-7, 2), p(-7.5f, -6)}, ink, true);
      polyline(dl, {p(-3.5f, 0), p(-1, 2.5f), p(4, -3)}, ink);
      break;
    case 1:  // box with a down arrow
      dl->AddRect(p(-8, -8), p(8, -4), ink.u32(), 1.f, 0, STROKE);
      polyline(dl, {p(-6.5f, -4), p(-6.5f, 8), p(6.5f, 8), p(6.5f, -4)}, ink);
      polyline(dl, {p(0, -1), p(0, 5)}, ink);
      polyline(dl, {p(-2.5f, 2.5f), p(0, 5), p(2.5f, 2.5f)}, ink);
      break;
    case 2:  // folder
      polyline(dl, {p(-9, -6), p(-3, -6), p(-1, -4), p(9, -4), p(9, 7), p(-9, 7)}, ink, true);
      polyline(dl, {p(-9, -1), p(9, -1)}, ink);
      break;
    case 3:  // cube
      polyline(dl, {p(0, -9), p(8, -4.5f), p(8, 4.5f), p(0, 9), p(-8, 4.5f), p(-8, -4.5f)}, ink, true);
      polyline(dl, {p(-8, -4.5f), p(0, 0), p(8, -4.5f)}, ink);
      polyline(dl, {p(0, 0), p(0, 9)}, ink);
      break;
    case 4:  // pulse line
      polyline(dl, {p(-9, 1), p(-4.5f, 1), p(-2.5f, -5), p(0.5f, 7), p(3, -2), p(4.5f, 1), p(9, 1)}, ink);
      break;
    case 5: {  // sliders
      const float ys[] = {-5.5f, 0.f, 5.5f};
      const float knobs[] = {3.f, -3.5f, 1.5f};
      for (int i = 0; i < 3; ++i) {
        polyline(dl, {p(-8, ys[i]), p(8, ys[i])}, ink);
        dl->AddCircleFilled(p(knobs[i], ys[i]), 2.6f, rgb(0x18, 0x0f, 0x16).u32(), 16);
        dl->AddCircle(p(knobs[i], ys[i]), 2.6f, ink.u32(), 16, STROKE);
      }
      break;
    }
    case 6:  // double chevron
      polyline(dl, {p(-1, -6), p(-8, 0), p(-1, 6)}, ink);
      polyline(dl, {p(7, -6), p(0, 0), p(7, 6)}, ink);
      break;
    case 7:  // tray with an up arrow
      polyline(dl, {p(-8, 3), p(-8, 8), p(8, 8), p(8, 3)}, ink);
      polyline(dl, {p(0, -8), p(0, 4)}, ink);
      polyline(dl, {p(-4, -4), p(0, -8), p(4, -4)}, ink);
      break;
    default: break;
  }
}

// One row; true when it was clicked.
bool tool_row(const ToolRow& row, int index) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 max(min.x + width, min.y + ROW_HEIGHT);
  const float cy = (min.y + max.y) / 2.f;
  ImGui::PushID(index);
  const Hit hit = hit_region("tool-row", min, max, row.enabled);
  ImGui::PopID();
  note_item_rect(row.title, min, max);
  const ToolRowLook look = tool_row_look(row.enabled, hit.hovered);

  fill_rect(dl, min, max, 4.f, c(look.fill));
  stroke_rect(dl, min, max, 4.f, 1.f, c(look.outline));
  const ImVec2 tmin(min.x + 14.f, cy - 17.f), tmax(min.x + 48.f, cy + 17.f);
  fill_rect(dl, tmin, tmax, 6.f, c(look.tile_fill));
  stroke_rect(dl, tmin, tmax, 6.f, 1.f, c(look.tile_outline));
  paint_icon(dl, row.icon, min.x + 31.f, cy, c(look.icon));

  // Both lines end before the chevron, cut with "…" when a font runs wider than ours.
  const float text_room = (max.x - 30.f) - (min.x + 60.f);
  const LaidOutText title = layout_text(cut_to_width(row.title, TITLE_FONT, text_room), TITLE_FONT, c(look.title));
  const LaidOutText subtitle =
      layout_text(cut_to_width(row.subtitle, SUBTITLE_FONT, text_room), SUBTITLE_FONT, c(look.subtitle));
  const float top = cy - (title.height() + 1.f + subtitle.height()) / 2.f;
  paint_text(dl, title, ImVec2(min.x + 60.f, top));
  paint_text(dl, subtitle, ImVec2(min.x + 60.f, top + title.height() + 1.f));

  if (look.chevron)
    polyline(dl, {ImVec2(max.x - 20.f, cy - 5.f), ImVec2(max.x - 17.f, cy), ImVec2(max.x - 20.f, cy + 5.f)},
             c(*look.chevron));
  if (hit.hovered && row.enabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::Dummy(ImVec2(width, ROW_HEIGHT));
  return hit.clicked;
}

}  // namespace

ToolsInputs tools_inputs(const LauncherApp& app) {
  ToolsInputs in;
  in.manifest_known = app.manifest.has_value();
  in.busy = app.is_busy();
  in.demo = app.demo;
  in.mod_save_name = app.mod_save_name();
  for (const AccountSaveFolder& f : account_save_folders(in.mod_save_name))
    if (f.has_mod_save) in.mod_save_present = true;
  return in;
}

UiRequest tool_request(ToolAction action) {
  switch (action) {
    case ToolAction::Verify: return UiRequest{UiRequestKind::Verify};
    case ToolAction::BackUpSave: return UiRequest{UiRequestKind::BackUpSave};
    case ToolAction::StartOver: return UiRequest{UiRequestKind::StartOver};
    case ToolAction::SaveFolder: return UiRequest{UiRequestKind::OpenSaveFolder};
    case ToolAction::ModFolder: return UiRequest{UiRequestKind::OpenInstallFolder};
    case ToolAction::ConnectionLog: return UiRequest{UiRequestKind::OpenConnectionLog};
    case ToolAction::BugReport: return UiRequest{UiRequestKind::BugReport};
    case ToolAction::ModSettings: return UiRequest{UiRequestKind::OpenModSettings};
  }
  return {};
}

UiRequest tools_page(LauncherApp& app, GuiContext& ctx) {
  (void)ctx;
  const std::array<ToolRow, 8> rows = tool_rows(tools_inputs(app));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, ROW_GAP));
  std::optional<ToolAction> clicked;
  for (int i = 0; i < int(rows.size()); ++i)
    if (tool_row(rows[i], i)) clicked = rows[i].action;
  ImGui::PopStyleVar();
  return clicked ? tool_request(*clicked) : UiRequest{};
}

}  // namespace orv::ui
