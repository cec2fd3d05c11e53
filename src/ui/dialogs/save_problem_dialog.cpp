#include "ui/dialogs/save_problem_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

std::optional<SaveProblemAnswer> save_problem_buttons(bool restore) {
  std::optional<SaveProblemAnswer> answer;
  if (restore) {
    if (dialog_button("Restore from backup")) answer = SaveProblemAnswer::Restore;
    ImGui::SameLine();
  }
  if (dialog_button("Launch anyway")) answer = SaveProblemAnswer::LaunchAnyway;
  ImGui::SameLine();
  if (dialog_button("Cancel")) answer = SaveProblemAnswer::Cancel;
  ImGui::SameLine();
  if (link_button("Open save folder")) answer = SaveProblemAnswer::OpenFolder;
  return answer;
}

}  // namespace

std::optional<SaveProblemAnswer> save_problem_dialog(const SaveProblemView& v, bool& skip_checks) {
  dialog_title("This save may not load");
  add_space(4.f);
  coloured_label(v.problem, BAD_RED);
  dialog_body(v.paragraph);
  check_box("Don't check the save before launching", skip_checks);
  add_space(8.f);
  return save_problem_buttons(v.restore);
}

}  // namespace orv::ui
