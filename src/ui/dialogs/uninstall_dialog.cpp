#include "ui/dialogs/uninstall_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

std::optional<UninstallAnswer> uninstall_dialog(UninstallPrompt& prompt, const UninstallView& v) {
  std::optional<UninstallAnswer> answer;
  dialog_title("Uninstall Orvandel");
  add_space(4.f);
  one_line_label(v.folder, TEXT);
  dialog_body(v.removes);
  coloured_label(v.saves_note, GOOD_GREEN);
  add_space(4.f);
  check_box("Also delete this launcher", prompt.remove_launcher);
  if (v.backups_box) check_box("Also delete the save-backups folder", prompt.purge_backups);
  add_space(10.f);
  if (dialog_button("Uninstall", v.uninstall_enabled, BAD_RED)) answer = UninstallAnswer::Uninstall;
  ImGui::SameLine();
  if (dialog_button("Cancel")) answer = UninstallAnswer::Cancel;
  return answer;
}

}  // namespace orv::ui
