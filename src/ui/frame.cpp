// One frame of the window, in its fixed order.
#include <imgui.h>

#include "core/utf8.h"
#include "ui/app.h"
#include "ui/chrome.h"
#include "ui/screenshot.h"

namespace orv::ui {

void LauncherApp::update(GuiContext& ctx) {
  // 1 to 3: what the background work has left (finished job, launch outcome, crash upload).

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

  // 4: backdrop, hero art and sparks on the background layer, then the title strip, then
  // the title logo and footer.
  title_strip(ctx, w);

  // 5: the page column with the selected page, then the tab bar.
  const ColumnRect pc = page_column(w, tab);
  ImGui::SetCursorScreenPos(ImVec2(pc.left, pc.top));
  ImGui::BeginChild("page", ImVec2(pc.right - pc.left, pc.bottom - pc.top), false,
                    ImGuiWindowFlags_NoBackground);
  ImGui::EndChild();
  tab_bar(tab, w);

  // 6: the action area along the bottom.

  ImGui::End();

  // 7: the next frame: 41 ms while focused (or when the focus is not reported), else 125 ms.
  const std::optional<bool> focus = ctx.focused();
  ctx.request_repaint_after(focus.value_or(true) ? 0.041 : 0.125);

  // 8: the dialogs whose state is set, in their fixed order.

  // 9: screenshot mode.
  if (screenshot) screenshot_step(ctx);
}

void LauncherApp::screenshot_step(GuiContext& ctx) {
  const bool folder = screenshot_names_folder(*screenshot);
  ++screenshot_frames;
  if (screenshot_due(screenshot_frames, screenshots_taken, ctx.time(), folder, screenshot_request.has_value())) {
    ctx.request_screenshot();
    screenshot_request = screenshots_taken;
  }
  std::optional<RgbaImage> shot = ctx.take_screenshot();
  if (!shot) return;
  if (!screenshot_request) return;  // nobody awaits it
  const std::uint32_t n = *screenshot_request;
  screenshot_request.reset();
  if (folder) {
    std::error_code ec;
    std::filesystem::create_directories(u8path(*screenshot), ec);
  }
  if (std::size_t(shot->width) * shot->height * 4 <= shot->pixels.size())
    (void)write_png(screenshot_target(*screenshot, folder, n), *shot);
  ++screenshots_taken;
  if (screenshot_finished(screenshots_taken, folder)) ctx.close();
}

}  // namespace orv::ui
