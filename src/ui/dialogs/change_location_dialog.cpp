#include "ui/dialogs/change_location_dialog.h"

#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

// A caption in a 40 × 16 cell, then the path on one line, cut at the width.
void path_row(const char* caption, const std::string& path) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float row_h = std::max(16.f, STYLE_BODY.size + 2.f);
  const LaidOutText cap = layout_text(caption, CAPTION_FONT, TEXT_FAINT);
  paint_text(ImGui::GetWindowDrawList(), cap, ImVec2(start.x, start.y + (row_h - cap.height()) / 2.f));
  ImGui::SetCursorScreenPos(ImVec2(start.x + 40.f, start.y + (row_h - STYLE_BODY.size) / 2.f));
  ImGui::BeginGroup();
  one_line_label(path, TEXT);
  ImGui::EndGroup();
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(1.f, row_h));
}

}  // namespace

std::optional<ChangeLocationAnswer> change_location_dialog(const ChangeLocationView& v) {
  std::optional<ChangeLocationAnswer> answer;
  dialog_title("Change install location");
  add_space(4.f);
  path_row("FROM", v.from);
  path_row("TO", v.to);
  add_space(4.f);
  dialog_body(v.moves);
  coloured_label(v.verdict, Color32::from_u32(v.verdict_colour));
  add_space(10.f);
  if (dialog_button("Move install", v.move_enabled)) answer = ChangeLocationAnswer::Move;
  ImGui::SameLine();
  if (dialog_button("Start fresh there", v.fresh_enabled)) answer = ChangeLocationAnswer::Fresh;
  hover_tooltip(v.fresh_hover);
  ImGui::SameLine();
  if (dialog_button("Cancel")) answer = ChangeLocationAnswer::Cancel;
  return answer;
}

}  // namespace orv::ui
