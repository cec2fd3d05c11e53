// One frame of the window, in its fixed order.
#include <imgui.h>

#include "base/utf8.h"
#include "core/open.h"
#include "game/save_folders.h"
#include "game/start_over.h"
#include "platform/owned_tree.h"
#include "reports/crash_upload.h"
#include "ui/action_area.h"
#include "ui/app.h"
#include "ui/backdrop.h"
#include "ui/chrome.h"
#include "ui/models/frame_rules.h"
#include "ui/options.h"
#include "ui/pages/home_page.h"
#include "ui/pages/news_page.h"
#include "ui/pages/settings_page.h"
#include "ui/pages/tools_page.h"
#include "ui/render/screenshot.h"
#include "ui/theme/theme.h"

namespace orv::ui {

void LauncherApp::before_frame() {
  refresh_glyphs();
  if (const std::optional<PointerPlace> p = pointer_option(args)) ImGui::GetIO().MousePos = ImVec2(p->x, p->y);
}

void LauncherApp::update(GuiContext& ctx) {
  // 1 to 3: what the background work has left (finished job, launch outcome, crash upload).
  take_finished_job(ctx);
  take_session_outcome(ctx);
  take_crash_upload_result();

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const WindowRect w{vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
  ImGui::Begin("root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
  ImGui::PopStyleVar(2);

  // Backdrop, hero art and sparks on the background layer, then the title strip, then
  // the title logo and footer.
  ImDrawList* back = ImGui::GetBackgroundDrawList();
  paint_backdrop(back, w, ctx.time(), pictures.hero_art);
  title_strip(ctx, w);
  paint_title_logo(back, w, pictures.title_logo);

  // The page column with the selected page, then the tab bar.
  const ColumnRect pc = page_column(w, pages.tab);
  ImGui::SetCursorScreenPos(ImVec2(pc.left, pc.top));
  ImGuiWindowFlags page_flags = ImGuiWindowFlags_NoBackground;
  if (!page_scrolls(pages.tab)) page_flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::BeginChild("page", ImVec2(pc.right - pc.left, page_region_bottom(w, pages.tab) - pc.top), false, page_flags);
  UiRequest request = page_body(ctx);
  ImGui::EndChild();
  tab_bar(pages.tab, w);

  // The action area along the bottom.
  std::optional<std::string> warning;
  if (drive_warning) warning = drive_warning_text(*drive_warning);
  merge_request(request, action_area(*this, ctx, action_area_rect(w), pc.left, pc.right, warning));

  ImGui::End();
  carry_out(request, ctx);

  // The next frame: 41 ms while focused (or when the focus is not reported), else 125 ms.
  const std::optional<bool> focus = ctx.focused();
  ctx.request_repaint_after(focus.value_or(true) ? 0.041 : 0.125);

  // The dialogs whose state is set, in their fixed order.
  show_dialogs(ctx);

  // Screenshot mode.
  if (screenshots.target) screenshot_step(ctx);
}

UiRequest LauncherApp::page_body(GuiContext& ctx) {
  switch (pages.tab) {
    case Tab::Home: return home_page(*this, ctx);
    case Tab::News: news_page(*this, ctx); return {};
    case Tab::Tools: return tools_page(*this, ctx);
    case Tab::Settings: return settings_page(*this, ctx);
  }
  return {};
}

// What a click on a page or in the action area asked for, carried out after drawing.
void LauncherApp::carry_out(const UiRequest& request, GuiContext& ctx) {
  switch (request.kind) {
    case UiRequestKind::CheckForUpdates: start_job(job::CheckForUpdates{}); break;
    case UiRequestKind::InstallOrUpdate: start_job_after_lock_check(false); break;
    case UiRequestKind::UpdateLauncher: start_job_after_instance_check(); break;
    case UiRequestKind::Play: play(ctx); break;
    case UiRequestKind::Verify: start_job_after_lock_check(true); break;
    case UiRequestKind::BackUpSave: status = back_up_saves(config, mod_save_name()); break;
    case UiRequestKind::StartOver: prepare_start_over(); break;
    case UiRequestKind::OpenSaveFolder: open_folder(game_saves_root()); break;
    case UiRequestKind::OpenInstallFolder: open_folder(config.install_dir); break;
    case UiRequestKind::OpenConnectionLog:
      status =
          notepad_note(open_in_notepad(connection_log_path(config.install_dir), NO_CONNECTION_LOG), NO_CONNECTION_LOG);
      break;
    case UiRequestKind::OpenModSettings:
      status = notepad_note(open_in_notepad(debug_settings_path(config.install_dir), NO_MOD_SETTINGS), NO_MOD_SETTINGS);
      break;
    case UiRequestKind::ListSaveCandidates: list_save_candidates(); break;
    case UiRequestKind::OpenMe3Dialog: dialogs.me3_prompt = Me3Prompt{request.me3_version, std::nullopt}; break;
    case UiRequestKind::StateChanged: write_state(); break;
    case UiRequestKind::ChooseInstallFolder: choose_install_folder(request.start_folder); break;
    case UiRequestKind::PrepareUninstall: prepare_uninstall(); break;
    case UiRequestKind::BugReport: prepare_bug_report(); break;
    case UiRequestKind::OpenCrashReports: open_folder(install_crash_reports_dir(config.install_dir)); break;
    case UiRequestKind::CrashChoiceChanged:
      write_state();
      start_crash_upload(ctx);
      break;
    case UiRequestKind::None: break;
  }
}

// The launch's outcome, once the game watch has reported; then the end of the game it started.
void LauncherApp::take_session_outcome(GuiContext& ctx) {
  if (game.session) {
    SessionAction action =
        handle_game_session(*game.session, game.close_after_launch, ctx.time(), [] { return steam_state(); });
    if (!action.finished) return;
    if (action.game_started) game.run = game.session;
    game.session.reset();
    if (action.close_window) ctx.close();
    if (action.note) status = std::move(action.note);
    if (action.steam_prompt) dialogs.steam_prompt = std::move(*action.steam_prompt);
    if (action.game_started) {
      if (auto note = game_started_note(status)) status = std::move(note);
    }
    if (action.game_ended) {
      if (auto note = game_ended_note(status)) status = std::move(note);
    }
    return;
  }
  if (!game.run) return;
  bool no_close = false;
  const SessionAction ended = handle_game_session(*game.run, no_close, ctx.time(), [] { return steam_state(); });
  if (!ended.game_ended) return;
  game.run.reset();
  if (auto note = game_ended_note(status)) status = std::move(note);
}

void LauncherApp::take_crash_upload_result() {
  std::optional<Result<std::uint32_t>> outcome = background.crash_upload_result.take();
  if (!outcome) return;
  if (auto note = crash_upload_note(*outcome, status.has_value())) status = std::move(note);
}

void LauncherApp::screenshot_step(GuiContext& ctx) {
  const bool folder = screenshot_names_folder(*screenshots.target);
  ++screenshots.frames;
  if (screenshot_due(screenshots.frames, screenshots.taken, ctx.time(), folder, screenshots.request.has_value())) {
    ctx.request_screenshot();
    screenshots.request = screenshots.taken;
  }
  std::optional<RgbaImage> shot = ctx.take_screenshot();
  if (!shot) return;
  if (!screenshots.request) return;  // nobody awaits it
  const std::uint32_t n = *screenshots.request;
  screenshots.request.reset();
  // The folder the player named is trusted as named; an error is told by the write below,
  // and ignored there.
  if (folder) (void)platform::OwnedTree::open_or_create(u8path(*screenshots.target));
  if (std::size_t(shot->width) * shot->height * 4 <= shot->pixels.size())
    (void)write_png(screenshot_target(*screenshots.target, folder, n), *shot);
  ++screenshots.taken;
  if (screenshot_finished(screenshots.taken, folder)) ctx.close();
}

}  // namespace orv::ui
