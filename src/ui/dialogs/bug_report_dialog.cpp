#include "ui/dialogs/bug_report_dialog.h"

#include <algorithm>

#include <imgui_internal.h>

#include "base/unicode.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

// Muted text of the form, greyed further while a send or save runs.
Color32 form_muted(bool enabled) { return enabled ? TEXT_MUTED : at_strength(TEXT_MUTED, 0.6f); }

// The note field edits the note as it is shown, wrapped at the field's width (the spaces
// where rows break shown as line breaks, and words wider than the field broken by line breaks
// of the field's own); each edit is taken back into the note and the note wrapped again.
// Every character that would pass the note's limit is refused.
struct NoteField {
  std::string* note = nullptr;
  std::string* shown = nullptr;  // the toolkit's buffer
  ShownNote shown_before;        // what the field showed before this frame's edit
  std::size_t room = 0;
  float wrap_width = 0.f;
};

float current_font_width(std::string_view text) {
  return ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.f, text.data(), text.data() + text.size()).x;
}

int note_callback(ImGuiInputTextCallbackData* data) {
  auto* field = static_cast<NoteField*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    if (field->room == 0) return 1;
    --field->room;
    return 0;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    const std::string_view now(data->Buf, std::size_t(data->BufTextLen));
    const bool forward = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete));
    NoteEdit edit = note_after_edit(*field->note, field->shown_before, now, std::size_t(data->CursorPos), forward);
    *field->note = std::move(edit.note);
    field->shown_before = wrap_note(*field->note, current_font_width, field->wrap_width);
    const std::string& wrapped = field->shown_before.text;
    if (wrapped != now) {
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, wrapped.data(), wrapped.data() + wrapped.size());
      data->CursorPos = int(shown_offset(field->shown_before, edit.cursor));
      data->SelectionStart = data->SelectionEnd = data->CursorPos;
    }
    return 0;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    field->shown->resize(std::size_t(data->BufTextLen));
    data->Buf = field->shown->data();
  }
  return 0;
}

void note_field(std::string& note, bool enabled) {
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImGuiStyle& style = ImGui::GetStyle();
  want_glyphs(note);
  push_font(STYLE_BODY);
  // Room for the scroll bar, and for the cursor after a line's last character.
  const float wrap_width = width - style.FramePadding.x * 2.f - style.ScrollbarSize - 2.f;
  ShownNote wrapped = wrap_note(note, current_font_width, wrap_width);
  std::string shown = wrapped.text;
  NoteField field{&note, &shown, std::move(wrapped), note_room(note), wrap_width};
  ImGui::PushStyleColor(ImGuiCol_Text, (enabled ? TEXT : TEXT_MUTED).vec4());
  ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_CallbackResize;
  if (!enabled) flags |= ImGuiInputTextFlags_ReadOnly;
  ImGui::InputTextMultiline("##note", shown.data(), shown.capacity() + 1, ImVec2(width, 64.f), flags, note_callback,
                            &field);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  note_item_rect("What happened?##field", pos, ImGui::GetItemRectMax());
}

// The logs header and, while it is open, its rows; while a send or save runs it neither opens
// nor closes, and it and its rows are greyed. Each opening of the dialog starts with it closed
// (the toolkit would keep it as the player left it last time).
void log_rows(BugReportDraft& d, const BugReportView& v) {
  const bool on = v.form_enabled;
  push_font(STYLE_SMALL);
  ImGui::PushStyleColor(ImGuiCol_Text, form_muted(on).vec4());
  ImGui::BeginDisabled(!on);
  if (!d.logs_header_drawn) ImGui::SetNextItemOpen(false, ImGuiCond_Always);
  d.logs_header_drawn = true;
  const bool open = ImGui::TreeNodeEx(v.logs_header.c_str(), ImGuiTreeNodeFlags_NoTreePushOnOpen);
  ImGui::EndDisabled();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  note_item_rect(v.logs_header, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (!open) return;
  const float row_h = STYLE_SMALL.size + 4.f;
  const float height = std::min(84.f, std::max(row_h, row_h * float(v.logs.size())));
  ImGui::BeginChild("report-logs", ImVec2(0.f, height), false, ImGuiWindowFlags_NoBackground);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 4.f));
  for (const BugReportLogRow& row : v.logs) {
    const float right = ImGui::GetContentRegionMaxAbs().x;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float size_w = text_width(row.size, STYLE_SMALL);
    const std::string name = cut_to_width(row.name, STYLE_SMALL, right - start.x - size_w - 12.f);
    push_font(STYLE_SMALL);
    ImGui::PushStyleColor(ImGuiCol_Text, (on ? TEXT : TEXT_MUTED).vec4());
    ImGui::TextUnformatted(name.c_str());
    ImGui::PopStyleColor();
    hover_tooltip(row.path);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(right - size_w, start.y));
    ImGui::PushStyleColor(ImGuiCol_Text, form_muted(on).vec4());
    ImGui::TextUnformatted(row.size.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

void report_items(BugReportDraft& d, const BugReportView& v) {
  const bool on = v.form_enabled;
  if (v.crash_item) check_box(*v.crash_item, d.options.include_crash, on);
  if (v.snapshot_item) check_box(*v.snapshot_item, d.options.include_minidump, on);
  if (v.dump_item) check_box(*v.dump_item, d.options.include_windows_dump, on);
  if (v.snapshot_warning) rich_label(SNAPSHOT_WARNING, ACCENT_AMBER);
  if (v.save_item) check_box(*v.save_item, d.options.include_save, on);
  if (v.save_warning) rich_label(SAVE_WARNING, ACCENT_AMBER);
}

std::optional<BugReportAnswer> report_form(BugReportDraft& d, const BugReportView& v) {
  std::optional<BugReportAnswer> answer;
  add_space(2.f);
  coloured_label("What happened?", form_muted(v.form_enabled));
  note_field(d.options.note, v.form_enabled);
  add_space(2.f);
  log_rows(d, v);
  rich_label(v.removed_note, TEXT_MUTED);
  add_space(2.f);
  report_items(d, v);
  if (d.error) coloured_label(*d.error, BAD_RED);
  if (d.busy) coloured_label(*d.busy, TEXT_MUTED);
  add_space(8.f);
  if (dialog_button("Send to Team Tessaryn", v.form_enabled)) answer = BugReportAnswer::Send;
  ImGui::SameLine();
  if (dialog_button("Save zip to Desktop", v.form_enabled)) answer = BugReportAnswer::Save;
  ImGui::SameLine();
  if (dialog_button("Cancel", v.form_enabled)) answer = BugReportAnswer::Cancel;
  return answer;
}

std::optional<BugReportAnswer> thanks(const BugReportView& v) {
  std::optional<BugReportAnswer> answer;
  add_space(4.f);
  coloured_label(*v.sent_line, GOOD_GREEN);
  if (v.reference) {
    rich_label(CODE_CAPTION, TEXT_MUTED);
    push_font(STYLE_MONOSPACE);
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT.vec4());
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float button_h = STYLE_BUTTON.size + ImGui::GetStyle().FramePadding.y * 2;
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (button_h - STYLE_MONOSPACE.size) / 2.f));
    ImGui::TextUnformatted(v.reference->c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y));
    if (dialog_button("Copy")) answer = BugReportAnswer::Copy;
  }
  add_space(8.f);
  if (dialog_button("Close")) answer = BugReportAnswer::Close;
  return answer;
}

}  // namespace

std::optional<BugReportAnswer> bug_report_dialog(BugReportDraft& draft, const BugReportView& v) {
  dialog_title("Send a bug report");
  if (v.sent_line) return thanks(v);
  return report_form(draft, v);
}

}  // namespace orv::ui
