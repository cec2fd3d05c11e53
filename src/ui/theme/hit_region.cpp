#include "ui/theme/hit_region.h"

#include <string>

#include <imgui_internal.h>

#include "ui/theme/theme.h"

namespace orv::ui {

Hit hit_region(ImGuiID gid, ImVec2 min, ImVec2 max, bool enabled) {
  Hit h;
  const ImRect bb(min, max);
  if (!ImGui::ItemAdd(bb, gid)) return h;
  if (enabled) {
    h.clicked = ImGui::ButtonBehavior(bb, gid, &h.hovered, &h.held, ImGuiButtonFlags_MouseButtonLeft);
  } else {
    h.hovered = ImGui::ItemHoverable(bb, gid);
  }
  return h;
}

Hit hit_region(const char* id, ImVec2 min, ImVec2 max, bool enabled) {
  return hit_region(ImGui::GetCurrentWindow()->GetID(id), min, max, enabled);
}

bool hover_region(const char* id, ImVec2 min, ImVec2 max) {
  const ImGuiID gid = ImGui::GetCurrentWindow()->GetID(id);
  const ImRect bb(min, max);
  if (!ImGui::ItemAdd(bb, gid, nullptr, ImGuiItemFlags_NoNav)) return false;
  return ImGui::ItemHoverable(bb, gid);
}

void show_tooltip(const char* text, float max_width) {
  want_glyphs(text);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + max_width);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace orv::ui
