#include "ui/pages/settings_page.h"

#include <algorithm>
#include <functional>

#include <imgui_internal.h>

#include "game/save_folders.h"
#include "reports/crash_upload.h"
#include "ui/models/consent_model.h"
#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

constexpr Color32 PATH_FILL = rgba_premul(5, 3, 8, 170);
constexpr FontId SMALL_BUTTON_FONT{12.5f, Family::Proportional};
constexpr float ROW_HEIGHT = 24.f;

Color32 c(std::uint32_t packed) { return Color32::from_u32(packed); }

// A framed card over the full width: the content laid out inside the margins, the frame
// painted under it afterwards, then 12 px of space.
void card(const char* title, const std::function<void()>& content) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, top_left.y + 12.f));
  {
    Inset inset(16.f, 16.f);
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 6.f));
    const LaidOutText caption = layout_text(title, CAPTION_FONT, TEXT_FAINT, CAPTION_SPACING);
    paint_text(dl, caption, ImGui::GetCursorScreenPos());
    ImGui::Dummy(ImVec2(caption.width(), caption.height()));
    content();
    ImGui::PopStyleVar();
    ImGui::EndGroup();
  }
  const float bottom = ImGui::GetItemRectMax().y + 12.f;
  dl->ChannelsSetCurrent(0);
  paint_card(dl, top_left, ImVec2(top_left.x + width, bottom));
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, bottom));
  ImGui::Dummy(ImVec2(width, 12.f - ImGui::GetStyle().ItemSpacing.y));
}

float small_button_width(std::string_view caption) {
  return text_width(caption, SMALL_BUTTON_FONT) + ImGui::GetStyle().FramePadding.x * 2;
}

// A small button at a given place; the caption in `colour` (TEXT when transparent).
bool small_button_at(ImVec2 pos, std::string_view caption, bool enabled, Color32 colour = TRANSPARENT,
                     const std::optional<std::string>& hover = std::nullopt) {
  ImGui::SetCursorScreenPos(pos);
  const bool clicked =
      themed_button(caption, SMALL_BUTTON_FONT, ImVec2(small_button_width(caption), ROW_HEIGHT), enabled, colour);
  if (hover) hover_tooltip(*hover);
  return clicked;
}

// A one-line text at a place, cut with "…" at `max_width`; a hover text when given.
void text_at(ImVec2 pos, std::string_view text, Color32 colour, float max_width,
             const std::optional<std::string>& hover = std::nullopt, FontId font_id = STYLE_BODY) {
  ImGui::SetCursorScreenPos(pos);
  const std::string shown = cut_to_width(text, font_id, max_width);
  push_font(font_id);
  ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
  ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (hover) hover_tooltip(*hover);
  else if (shown.size() != text.size()) hover_tooltip(text);
}

// A row of ROW_HEIGHT: `draw(start, right, mid)` places its items; the row then takes its room.
void row(const std::function<void(ImVec2, float, float)>& draw, float height = ROW_HEIGHT) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right = start.x + ImGui::GetContentRegionAvail().x;
  draw(start, right, start.y + height / 2.f);
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(right - start.x, height));
}

float body_height() { return STYLE_BODY.size; }

void settings_launch_section(LauncherApp& app, const SettingsView& v, bool close_on_launch, UiRequest& request) {
  bool close = close_on_launch;
  if (check_box("Close the launcher when the game starts", close)) {
    app.state.close_on_launch = close;
    merge_request(request, UiRequest{UiRequestKind::StateChanged});
  }
  // settings_save_row, with settings_save_change_button
  row([&](ImVec2 start, float right, float mid) {
    const float bw = small_button_width("Change\u2026");
    text_at(ImVec2(start.x, mid - body_height() / 2.f), v.save_row, c(v.save_colour), right - bw - 8.f - start.x);
    ImGui::PushID("save");
    if (small_button_at(ImVec2(right - bw, mid - ROW_HEIGHT / 2.f), "Change\u2026", v.save_change_enabled))
      merge_request(request, UiRequest{UiRequestKind::ListSaveCandidates});
    ImGui::PopID();
  });
  // settings_me3_row / settings_me3_version_row, with me3_install_button / me3_update_button
  row([&](ImVec2 start, float right, float mid) {
    const Me3Row& m = v.me3;
    const float bw = m.button ? small_button_width(*m.button) : 0.f;
    text_at(ImVec2(start.x, mid - body_height() / 2.f), m.text, c(m.colour), right - bw - 8.f - start.x, m.hover);
    if (m.button && small_button_at(ImVec2(right - bw, mid - ROW_HEIGHT / 2.f), *m.button, m.button_enabled,
                                    TRANSPARENT, m.button_hover)) {
      UiRequest r{UiRequestKind::OpenMe3Dialog};
      r.me3_version = m.version;
      merge_request(request, r);
    }
  });
}

void settings_updates_section(const SettingsView& v, UiRequest& request) {
  // settings_updates_line, with check_now_button
  row([&](ImVec2 start, float right, float mid) {
    const float bw = small_button_width("Check now");
    const float y = mid - body_height() / 2.f;
    const float lw = text_width(v.launcher, STYLE_BODY);
    text_at(ImVec2(start.x, y), v.launcher, TEXT, lw + 1.f);
    const float hx = start.x + lw + 8.f;
    text_at(ImVec2(hx, y), v.host, TEXT_MUTED, right - bw - 8.f - hx, v.manifest_url);
    if (small_button_at(ImVec2(right - bw, mid - ROW_HEIGHT / 2.f), "Check now", v.check_enabled))
      merge_request(request, UiRequest{UiRequestKind::CheckForUpdates});
  });
}

void settings_reports_and_logs(LauncherApp& app, const SettingsView& v, UiRequest& request) {
  // settings_unsent_reports_row: right to left, the folder link and the count.
  row(
      [&](ImVec2 start, float right, float mid) {
        const FontId font = STYLE_BODY;
        float x = right;
        if (v.crash_folder_link) {
          x -= text_width("Open folder", font);
          ImGui::SetCursorScreenPos(ImVec2(x, mid - font.size / 2.f));
          ImGui::PushID("crash-folder");
          if (link("Open folder", font)) merge_request(request, UiRequest{UiRequestKind::OpenCrashReports});
          ImGui::PopID();
          x -= 12.f;
        }
        const float w = text_width(v.unsent, font);
        text_at(ImVec2(std::max(start.x, x - w), mid - font.size / 2.f), v.unsent, TEXT_MUTED, x - start.x);
      },
      16.f);
  bool send = app.state.crash_upload.value_or(false);
  bool dump = app.state.crash_include_dump;
  bool changed = check_box("Send crash reports to Team Tessaryn", send);
  changed |= check_box("Include a memory snapshot (minidump)", dump, send);
  hover_tooltip(MINIDUMP_HOVER);
  if (changed) {
    app.state.crash_upload = send;
    app.state.crash_include_dump = dump;
    merge_request(request, UiRequest{UiRequestKind::CrashChoiceChanged});
  }
  bool logs = app.state.logs_upload.value_or(false);
  if (check_box("Send debug logs when the game closes", logs)) {
    app.state.logs_upload = logs;
    merge_request(request, UiRequest{UiRequestKind::StateChanged});
  }
  hover_tooltip(logs_switch_hover());
}

void settings_install_location(const SettingsView& v, UiRequest& request) {
  // install_path_label in its box
  const FontId font{12.5f, Family::Proportional};
  row(
      [&](ImVec2 start, float right, float) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 max(right, start.y + font.size + 8.f);
        fill_rect(dl, start, max, 3.f, PATH_FILL);
        stroke_rect(dl, start, max, 3.f, 1.f, CONTROL_STROKE);
        text_at(ImVec2(start.x + 8.f, start.y + 4.f), v.install_path, TEXT, right - start.x - 16.f, v.install_path,
                font);
      },
      font.size + 8.f);
  add_space(2.f);
  // settings_location_buttons, with settings_uninstall_button at the right end
  row([&](ImVec2 start, float right, float mid) {
    const float top = mid - ROW_HEIGHT / 2.f;
    ImGui::PushID("location");
    if (small_button_at(ImVec2(start.x, top), "Change\u2026", v.location_enabled, TRANSPARENT,
                        std::string(CHANGE_LOCATION_HOVER)))
      merge_request(request, UiRequest{UiRequestKind::ChooseInstallFolder});
    ImGui::PopID();
    if (small_button_at(ImVec2(start.x + small_button_width("Change\u2026") + 8.f, top), "Open folder", true))
      merge_request(request, UiRequest{UiRequestKind::OpenInstallFolder});
    const float uw = small_button_width("Uninstall\u2026");
    if (small_button_at(ImVec2(right - uw, top), "Uninstall\u2026", v.location_enabled, BAD_RED,
                        std::string(UNINSTALL_HOVER)))
      merge_request(request, UiRequest{UiRequestKind::PrepareUninstall});
  });
}

}  // namespace

SettingsInputs settings_inputs(const LauncherApp& app, bool busy) {
  SettingsInputs in;
  in.demo = app.demo;
  in.busy = busy;
  in.close_on_launch = app.state.close_on_launch.value_or(app.config.close_on_launch);
  in.save_override = app.state.save_override;
  in.mod_save_name = app.mod_save_name();
  in.me3 = app.me3;
  if (app.me3)
    if (const std::optional<fs::path> own = managed_me3_exe()) in.me3_is_managed = same_path(app.me3->exe, *own);
  in.manifest_url = app.config.manifest_url;
  in.unsent_reports = list_crash_reports(app.config.install_dir).size();
  std::error_code ec;
  in.crash_folder_exists = fs::is_directory(install_crash_reports_dir(app.config.install_dir), ec);
  in.install_dir = app.config.install_dir;
  return in;
}

UiRequest settings_page(LauncherApp& app, GuiContext& ctx) {
  (void)ctx;
  const bool busy = app.is_busy();
  const SettingsInputs in = settings_inputs(app, busy);
  const SettingsView v = settings_view(in);
  UiRequest request;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 0.f));
  card("LAUNCH", [&] { settings_launch_section(app, v, in.close_on_launch, request); });
  card("UPDATES", [&] { settings_updates_section(v, request); });
  card("REPORTS AND LOGS", [&] { settings_reports_and_logs(app, v, request); });
  card("INSTALL LOCATION", [&] { settings_install_location(v, request); });
  ImGui::PopStyleVar();
  return request;
}

}  // namespace orv::ui
