#include "ui/dialogs/own_folder_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

std::optional<OwnFolderAnswer> own_folder_dialog(const OwnFolderView& v) {
  std::optional<OwnFolderAnswer> answer;
  dialog_title("Give Orvandel its own folder?");
  add_space(4.f);
  dialog_body(v.body);
  if (v.suggestion) one_line_label(*v.suggestion, TEXT_MUTED);
  dialog_body(OWN_FOLDER_NOTE);
  add_space(10.f);
  if (v.move_there) {
    if (dialog_button("Move it there")) answer = OwnFolderAnswer::MoveThere;
    ImGui::SameLine();
  }
  if (dialog_button("Choose a folder\u2026")) answer = OwnFolderAnswer::Choose;
  ImGui::SameLine();
  if (dialog_button("Keep it here")) answer = OwnFolderAnswer::Keep;
  return answer;
}

}  // namespace orv::ui
