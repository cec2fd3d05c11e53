#pragma once
// A toolkit context with the theme's fonts and one frame begun, for tests that draw into the
// toolkit's draw lists themselves (ImGui::Render() ends the frame; the context goes with it).
#include <imgui.h>

#include "ui/theme/theme.h"

namespace orv::ui::test {

class ThemedFrame {
 public:
  ThemedFrame() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.f / 24.f;
    apply_theme();
    ImGui::NewFrame();
  }
  ~ThemedFrame() { ImGui::DestroyContext(); }
  ThemedFrame(const ThemedFrame&) = delete;
  ThemedFrame& operator=(const ThemedFrame&) = delete;
};

}  // namespace orv::ui::test
