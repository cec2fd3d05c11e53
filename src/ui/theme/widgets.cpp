#include "ui/theme/widgets.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <imgui_internal.h>

#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"

namespace orv::ui {

namespace {
constexpr FontId NOTES_FONT{12.5f, Family::Proportional};
}

bool themed_button(std::string_view caption, FontId font_id, ImVec2 size, bool enabled, Color32 text_colour,
                   const char* id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  std::string cap(caption);
  want_glyphs(cap);
  const ImGuiID gid = window->GetID(id ? id : cap.c_str());
  ImFont* f = font(font_id);
  const ImVec2 text_size = f ? f->CalcTextSizeA(font_id.size, FLT_MAX, 0.f, cap.c_str()) : ImVec2(0, 0);
  const ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 sz(size.x > 0 ? size.x : text_size.x + style.FramePadding.x * 2,
            size.y > 0 ? size.y : text_size.y + style.FramePadding.y * 2);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + sz.x, pos.y + sz.y));
  ImGui::ItemSize(sz, style.FramePadding.y);
  note_item_rect(cap, bb.Min, bb.Max);
  if (!ImGui::ItemAdd(bb, gid)) return false;
  bool hovered = false, held = false;
  bool pressed = false;
  if (enabled) {
    pressed = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
  } else {
    // A disabled button still holds the pointer, so a region under it shows no hover of its own.
    hovered = ImGui::ItemHoverable(bb, gid);
  }
  ImDrawList* dl = window->DrawList;
  const Color32 fill = !enabled  ? CONTROL_FILL
                       : held    ? CONTROL_ACTIVE_FILL
                       : hovered ? CONTROL_HOVER_FILL
                                 : CONTROL_FILL;
  fill_rect(dl, bb.Min, bb.Max, 3.f, fill);
  stroke_rect(dl, bb.Min, bb.Max, 3.f, 1.f, enabled && hovered ? WINE : CONTROL_STROKE);
  Color32 tc =
      text_colour.a == 0 && text_colour.r == 0 && text_colour.g == 0 && text_colour.b == 0 ? TEXT : text_colour;
  if (!enabled) tc = TEXT_MUTED;
  if (f) {
    const ImVec2 tp(bb.Min.x + (sz.x - text_size.x) * 0.5f, bb.Min.y + (sz.y - text_size.y) * 0.5f);
    dl->PushClipRect(bb.Min, bb.Max, true);
    dl->AddText(f, font_id.size, tp, tc.u32(), cap.c_str());
    dl->PopClipRect();
  }
  return pressed;
}

bool small_button(std::string_view caption, bool enabled) {
  const FontId fid{12.5f, Family::Proportional};
  const float h = std::max(24.f, fid.size + ImGui::GetStyle().FramePadding.y * 2);
  const float w = text_width(caption, fid) + ImGui::GetStyle().FramePadding.x * 2;
  return themed_button(caption, fid, ImVec2(w, h), enabled);
}

void coloured_label(std::string_view text, Color32 colour, FontId font_id) {
  // Broken at spaces by hand: the toolkit's own wrapping also breaks after '.', which
  // splits version numbers.
  const float width = ImGui::GetContentRegionMaxAbs().x - ImGui::GetCursorScreenPos().x;
  const std::vector<std::string> lines = break_lines(text, font_id, std::max(width, 1.f));
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
  push_font(font_id);
  ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
  ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void rich_label(std::string_view text, Color32 colour) { coloured_label(text, colour, STYLE_SMALL); }

bool link(std::string_view text, FontId font_id) {
  want_glyphs(text);
  push_font(font_id);
  std::string s(text);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Text, ACCENT_AMBER.vec4());
  ImGui::TextUnformatted(s.c_str());
  ImGui::PopStyleColor();
  const ImVec2 size = ImGui::GetItemRectSize();
  ImGui::SetCursorScreenPos(pos);
  const bool clicked = ImGui::InvisibleButton(s.c_str(), ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)));
  note_item_rect(s, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    line(ImGui::GetWindowDrawList(), ImVec2(pos.x, pos.y + size.y - 1.f), ImVec2(pos.x + size.x, pos.y + size.y - 1.f),
         1.f, ACCENT_AMBER);
  }
  ImGui::PopFont();
  return clicked;
}

void hover_tooltip(std::string_view text, float max_width) {
  if (!ImGui::IsItemHovered()) return;
  want_glyphs(text);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + max_width);
  std::string s(text);
  ImGui::TextUnformatted(s.c_str(), s.c_str() + s.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

namespace {

// Draws the veil over the rest of the window and the dialog's shadow into the dialog's own
// draw list, in front of what it holds so far (its fill and stroke): each dialog darkens
// everything under it, the earlier dialogs too.
void veil_and_shadow() {
  ImGuiWindow* dialog = ImGui::GetCurrentWindow();
  ImDrawList* dl = dialog->DrawList;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 vmin = vp->Pos, vmax(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
  // A clip rectangle no window has starts a command of their own.
  dl->PushClipRect(ImVec2(vmin.x - 1.f, vmin.y - 1.f), ImVec2(vmax.x + 1.f, vmax.y + 1.f), false);
  const int first = dl->CmdBuffer.Size - 1;
  fill_rect(dl, vmin, vmax, 0.f, DIALOG_VEIL);
  paint_mesh(dl, shadow_mesh(dialog->Pos, ImVec2(dialog->Pos.x + dialog->Size.x, dialog->Pos.y + dialog->Size.y),
                             ImVec2(WINDOW_SHADOW_X, WINDOW_SHADOW_Y), WINDOW_SHADOW_BLUR, WINDOW_SHADOW));
  dl->PopClipRect();
  const int end = dl->CmdBuffer.Size - 1;  // the command the dialog's content goes on with
  std::rotate(dl->CmdBuffer.begin(), dl->CmdBuffer.begin() + first, dl->CmdBuffer.begin() + end);
}

}  // namespace

bool begin_dialog(const char* id, float content_width, float item_spacing) {
  // Asked for every frame the dialog shows: the toolkit keeps an open popup as it is and
  // replaces one of another name at this level (a dialog that closed under this one).
  ImGui::OpenPopup(id);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetNextWindowSize(ImVec2(content_width + style.WindowPadding.x * 2, 0.f));
  ImGui::PushStyleColor(ImGuiCol_Border, WINDOW_STROKE.vec4());
  ImGui::PushStyleColor(ImGuiCol_PopupBg, WINDOW_FILL.vec4());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 6.f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.f);
  const bool open =
      ImGui::BeginPopupModal(id, nullptr,
                             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor(2);
  if (!open) return false;
  veil_and_shadow();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, item_spacing));
  return true;
}

void end_dialog() {
  ImGui::PopStyleVar();
  ImGui::EndPopup();
}

void close_dialogs_from(int level) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (level >= 0 && level < g.OpenPopupStack.Size) ImGui::ClosePopupToLevel(level, true);
}

void dialog_title(std::string_view text) { coloured_label(text, TEXT, FontId{18.f, Family::Proportional}); }

void dialog_body(std::string_view text) { coloured_label(text, TEXT_MUTED, STYLE_BODY); }

bool dialog_button(std::string_view caption, bool enabled, Color32 caption_colour) {
  return themed_button(caption, STYLE_BUTTON, ImVec2(0, 0), enabled, caption_colour);
}

namespace {

// Where the baseline of a text of `font_id` drawn with its top at 0 lies.
float ascent_of(FontId font_id) {
  ImFont* f = font(font_id);
  return f && f->FontSize > 0.f ? f->Ascent * font_id.size / f->FontSize : font_id.size;
}

}  // namespace

bool link_button(std::string_view caption) {
  // On a row of dialog buttons: the caption sits on the buttons' caption baseline, and the
  // whole row's height takes the click.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const FontId fid{12.5f, Family::Proportional};
  const std::string text(caption);
  const float row_h = STYLE_BUTTON.size + ImGui::GetStyle().FramePadding.y * 2;
  const ImVec2 pos = window->DC.CursorPos;
  const float baseline = pos.y + (row_h - STYLE_BUTTON.size) / 2.f + ascent_of(STYLE_BUTTON);
  // Rounded here: the toolkit puts text on whole pixels by cutting the fraction off.
  const ImVec2 text_pos(pos.x, std::round(baseline - ascent_of(fid)));
  const float w = std::max(text_width(text, fid), 1.f);
  const bool clicked = ImGui::InvisibleButton(text.c_str(), ImVec2(w, row_h));
  note_item_rect(text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (ImFont* f = font(fid)) window->DrawList->AddText(f, fid.size, text_pos, ACCENT_AMBER.u32(), text.c_str());
  if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    line(window->DrawList, ImVec2(text_pos.x, text_pos.y + fid.size - 1.f),
         ImVec2(text_pos.x + w, text_pos.y + fid.size - 1.f), 1.f, ACCENT_AMBER);
  }
  return clicked;
}

bool check_box(std::string_view label, bool& value, bool enabled, FontId font_id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const std::string text(label);
  want_glyphs(text);
  const ImGuiID id = window->GetID(text.c_str());
  ImFont* f = font(font_id);
  const ImVec2 label_size = f ? f->CalcTextSizeA(font_id.size, FLT_MAX, 0.f, text.c_str()) : ImVec2(0, 0);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float box = font_id.size + style.FramePadding.y * 2;
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + box + style.ItemInnerSpacing.x + label_size.x, pos.y + box));
  ImGui::ItemSize(bb, style.FramePadding.y);
  note_item_rect(text, bb.Min, bb.Max);
  if (!ImGui::ItemAdd(bb, id)) return false;
  bool hovered = false, held = false, pressed = false;
  if (enabled) pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  if (pressed) {
    value = !value;
    ImGui::MarkItemEdited(id);
  }
  ImDrawList* dl = window->DrawList;
  const ImVec2 bmin = pos, bmax(pos.x + box, pos.y + box);
  const Color32 fill = !enabled  ? CONTROL_FILL
                       : held    ? CONTROL_ACTIVE_FILL
                       : hovered ? CONTROL_HOVER_FILL
                                 : CONTROL_FILL;
  fill_rect(dl, bmin, bmax, 3.f, fill);
  stroke_rect(dl, bmin, bmax, 3.f, 1.f, enabled && hovered ? WINE : CONTROL_STROKE);
  const Color32 ink = enabled ? TEXT : TEXT_MUTED;
  if (value) {
    const float pad = std::max(1.f, box / 6.f);
    ImGui::RenderCheckMark(dl, ImVec2(bmin.x + pad, bmin.y + pad), ink.u32(), box - pad * 2.f);
  }
  if (f)
    dl->AddText(f, font_id.size, ImVec2(bmax.x + style.ItemInnerSpacing.x, pos.y + (box - label_size.y) / 2.f),
                ink.u32(), text.c_str());
  return pressed;
}

bool select_row(std::string_view label, bool selected, FontId font_id) {
  push_font(font_id);
  const std::string text(label);
  want_glyphs(text);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Header, WINE.vec4());
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, selected ? WINE.vec4() : CONTROL_HOVER_FILL.vec4());
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, CONTROL_ACTIVE_FILL.vec4());
  const bool clicked = ImGui::Selectable(text.c_str(), selected);
  ImGui::PopStyleColor(3);
  note_item_rect(text, pos, ImGui::GetItemRectMax());
  ImGui::PopFont();
  return clicked;
}

Inset::Inset(float left, float right) : left_(left), right_(right) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  saved_work_ = w->WorkRect.Max.x;
  saved_content_ = w->ContentRegionRect.Max.x;
  w->WorkRect.Max.x -= right_;
  w->ContentRegionRect.Max.x -= right_;
  ImGui::Indent(left_);
}

Inset::~Inset() {
  ImGui::Unindent(left_);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->WorkRect.Max.x = saved_work_;
  w->ContentRegionRect.Max.x = saved_content_;
}

void add_space(float height) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height); }

void one_line_label(std::string_view text, Color32 colour, FontId font_id, bool hover_whole) {
  const float width = ImGui::GetContentRegionAvail().x;
  const std::string shown = cut_to_width(text, font_id, width);
  push_font(font_id);
  ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
  ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (hover_whole || shown.size() != text.size()) hover_tooltip(text);
}

namespace {

struct DrawnItems {
  ImGuiContext* context = nullptr;
  int frame = -1;
  std::map<std::string, ItemRect, std::less<>> rects;
};
DrawnItems& drawn_items() {
  static DrawnItems items;
  return items;
}

}  // namespace

void note_item_rect(std::string_view label, ImVec2 min, ImVec2 max) {
  DrawnItems& d = drawn_items();
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  const int frame = ImGui::GetFrameCount();
  if (d.context != ctx || d.frame != frame) {
    d.rects.clear();
    d.context = ctx;
    d.frame = frame;
  }
  d.rects.insert_or_assign(std::string(label), ItemRect{min, max});
}

std::optional<ItemRect> drawn_item(std::string_view label) {
  DrawnItems& d = drawn_items();
  if (d.context != ImGui::GetCurrentContext()) return std::nullopt;
  auto it = d.rects.find(label);
  if (it == d.rects.end()) return std::nullopt;
  return it->second;
}

std::vector<NoteLine> prepare_notes(std::string_view notes) {
  std::vector<NoteLine> out;
  std::size_t start = 0;
  while (start <= notes.size()) {
    std::size_t nl = notes.find('\n', start);
    std::string_view line = notes.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\f' ||
                             line.back() == '\v'))
      line.remove_suffix(1);
    if (!line.empty()) {
      NoteLine n;
      n.bullet = line.substr(0, 2) == "- ";
      while (line.substr(0, 2) == "- ") line.remove_prefix(2);
      n.text = std::string(line);
      out.push_back(std::move(n));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

void notes_bullet(const std::string& text) {
  coloured_label("\xE2\x80\xA2", WINE, NOTES_FONT);
  ImGui::SameLine(0.f, 6.f);
  ImGui::BeginGroup();
  coloured_label(text, TEXT_MUTED, NOTES_FONT);
  ImGui::EndGroup();
}

void notes_body(std::string_view notes) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3.f));
  for (const NoteLine& l : prepare_notes(notes)) {
    if (l.bullet) notes_bullet(l.text);
    else coloured_label(l.text, TEXT_MUTED, NOTES_FONT);
  }
  ImGui::PopStyleVar();
}

}  // namespace orv::ui
