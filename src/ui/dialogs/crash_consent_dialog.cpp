#include "ui/dialogs/crash_consent_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

std::optional<bool> consent_question(const ConsentView& v) {
  std::optional<bool> answer;
  dialog_title(v.title);
  add_space(8.f);
  dialog_body(v.body);
  add_space(14.f);
  if (dialog_button(v.yes)) answer = true;
  ImGui::SameLine();
  if (dialog_button(v.no)) answer = false;
  return answer;
}

std::optional<bool> crash_consent_dialog() { return consent_question(crash_consent_view()); }

}  // namespace orv::ui
