#include "ui/dialogs/save_picker_dialog.h"

#include <algorithm>

#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

std::optional<std::size_t> save_picker_list(const SavePicker& picker, const SavePickerView& v) {
  std::optional<std::size_t> clicked;
  const float row_h = ImGui::GetTextLineHeightWithSpacing();
  const float height = std::min(150.f, std::max(row_h, row_h * float(v.rows.size())));
  ImGui::BeginChild("save-candidates", ImVec2(0.f, height), false, ImGuiWindowFlags_NoBackground);
  for (std::size_t i = 0; i < v.rows.size(); ++i) {
    ImGui::PushID(int(i));
    if (select_row(v.rows[i], picker.selected == i)) clicked = i;
    ImGui::PopID();
  }
  ImGui::EndChild();
  return clicked;
}

std::optional<SavePickerAnswer> save_picker_buttons(bool use_enabled) {
  std::optional<SavePickerAnswer> answer;
  if (dialog_button("Use this save", use_enabled)) answer = SavePickerAnswer::Use;
  ImGui::SameLine();
  if (dialog_button("Back to the Orvandel save")) answer = SavePickerAnswer::BackToModSave;
  ImGui::SameLine();
  if (dialog_button("Cancel")) answer = SavePickerAnswer::Cancel;
  ImGui::SameLine();
  if (link_button("Open folder")) answer = SavePickerAnswer::OpenFolder;
  return answer;
}

}  // namespace

SavePickerClick save_picker(SavePicker& picker, const SavePickerView& v) {
  SavePickerClick click;
  dialog_title("Choose a save file");
  add_space(2.f);
  click.row = save_picker_list(picker, v);
  if (v.verdict) coloured_label(v.verdict->text, Color32::from_u32(v.verdict->colour));
  if (v.warning) coloured_label(*v.warning, ACCENT_AMBER);
  if (v.understand_box) check_box("I understand, use this save anyway", picker.understood);
  add_space(4.f);
  check_box("Don't check the save before launching", picker.skip_save_checks);
  add_space(8.f);
  click.answer = save_picker_buttons(v.use_enabled);
  return click;
}

}  // namespace orv::ui
