#include "ui/dialogs/files_in_use_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

std::optional<FilesInUseAnswer> files_in_use_dialog(const FilesInUseView& v) {
  std::optional<FilesInUseAnswer> answer;
  dialog_title(v.title);
  add_space(4.f);
  dialog_body(v.body);
  for (const std::string& line : v.lines) dialog_body(line);
  if (v.message) coloured_label(*v.message, BAD_RED);
  add_space(10.f);
  if (v.close_button) {
    if (dialog_button("Close Nightreign", v.buttons_enabled, BAD_RED)) answer = FilesInUseAnswer::Close;
    ImGui::SameLine();
  }
  if (dialog_button("Try again", v.buttons_enabled)) answer = FilesInUseAnswer::TryAgain;
  ImGui::SameLine();
  if (dialog_button("Cancel", v.buttons_enabled)) answer = FilesInUseAnswer::Cancel;
  return answer;
}

}  // namespace orv::ui
