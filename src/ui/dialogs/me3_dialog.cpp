#include "ui/dialogs/me3_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

std::optional<Me3DialogClick> me3_dialog(const Me3DialogView& v) {
  std::optional<Me3DialogClick> click;
  dialog_title(v.title);
  add_space(4.f);
  dialog_body(v.about);
  dialog_body(v.download);
  if (v.failure) {
    coloured_label(*v.failure, BAD_RED);
    dialog_body(ME3_FAILURE_HINT);
  }
  add_space(8.f);
  if (dialog_button(v.primary, v.primary_enabled)) click = Me3DialogClick::Install;
  if (v.keep_mine) {
    ImGui::SameLine();
    if (dialog_button("Keep mine and play")) click = Me3DialogClick::KeepMine;
  }
  ImGui::SameLine();
  if (dialog_button("Cancel")) click = Me3DialogClick::Cancel;
  ImGui::SameLine();
  if (link_button("Release page")) click = Me3DialogClick::ReleasePage;
  return click;
}

}  // namespace orv::ui
