#include "ui/dialogs/launcher_update_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

std::optional<LauncherAnswer> launcher_prompt_buttons(const LauncherUpdateView& v) {
  std::optional<LauncherAnswer> answer;
  bool first = true;
  for (const LauncherButton& b : v.buttons) {
    if (!first) ImGui::SameLine();
    first = false;
    if (dialog_button(b.caption, v.buttons_enabled, b.red ? BAD_RED : TRANSPARENT)) answer = LauncherAnswer(b.answer);
    if (b.hover) hover_tooltip(*b.hover);
  }
  return answer;
}

}  // namespace

std::optional<LauncherAnswer> launcher_update_dialog(const LauncherUpdateView& v) {
  dialog_title(v.title);
  add_space(4.f);
  if (v.body) dialog_body(*v.body);
  for (const std::string& line : v.lines) dialog_body(line);
  if (v.failure) coloured_label(*v.failure, BAD_RED);
  add_space(10.f);
  return launcher_prompt_buttons(v);
}

}  // namespace orv::ui
