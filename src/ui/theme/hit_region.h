#pragma once
// An interaction area over a rectangle that takes no room in the layout: the action area,
// the status strip and the cards lay themselves out by hand and sense clicks here.
#include <imgui.h>

namespace orv::ui {

struct Hit {
  bool clicked = false;  // primary button or keyboard activation
  bool hovered = false;
  bool held = false;
};

// A region that senses clicks (only while enabled) and hover.
Hit hit_region(const char* id, ImVec2 min, ImVec2 max, bool enabled = true);
Hit hit_region(ImGuiID id, ImVec2 min, ImVec2 max, bool enabled = true);
// A region that only senses hover.
bool hover_region(const char* id, ImVec2 min, ImVec2 max);
// A tooltip with one label at most `max_width` wide.
void show_tooltip(const char* text, float max_width = 480.f);

}  // namespace orv::ui
