#include "ui/dialogs/start_over_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

std::optional<StartOverAnswer> start_over_buttons() {
  std::optional<StartOverAnswer> answer;
  if (dialog_button("Replace my Orvandel save", true, BAD_RED)) answer = StartOverAnswer::Confirm;
  ImGui::SameLine();
  if (dialog_button("Cancel")) answer = StartOverAnswer::Cancel;
  return answer;
}

}  // namespace

std::optional<StartOverAnswer> start_over_dialog(StartOverPrompt& prompt, const StartOverView& v) {
  dialog_title("Start over from your vanilla save?");
  dialog_body(v.paragraph);
  if (!v.rows.empty()) {
    add_space(4.f);
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
      ImGui::PushID(int(i));
      if (select_row(v.rows[i], prompt.chosen == i)) prompt.chosen = i;
      ImGui::PopID();
    }
  }
  if (v.error) coloured_label(*v.error, BAD_RED);
  add_space(10.f);
  return start_over_buttons();
}

}  // namespace orv::ui
