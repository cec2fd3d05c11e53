#include "ui/dialogs/steam_dialog.h"

#include "ui/theme/widgets.h"

namespace orv::ui {

std::optional<SteamAnswer> steam_dialog(const SteamDialogView& v) {
  std::optional<SteamAnswer> answer;
  dialog_title(v.heading);
  add_space(4.f);
  dialog_body(v.text);
  if (v.explain) dialog_body(STEAM_EXPLANATION);
  if (v.starting) coloured_label(*v.starting, ACCENT_AMBER);
  add_space(10.f);
  if (v.start_steam) {
    if (dialog_button("Start Steam")) answer = SteamAnswer::StartSteam;
    ImGui::SameLine();
  }
  if (dialog_button(v.middle)) answer = SteamAnswer::Play;
  ImGui::SameLine();
  if (dialog_button("Cancel")) answer = SteamAnswer::Cancel;
  return answer;
}

}  // namespace orv::ui
