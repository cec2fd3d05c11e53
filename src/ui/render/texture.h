#pragma once
// A picture uploaded to the renderer: the toolkit's id for it and its size in pixels.
#include <imgui.h>

namespace orv::ui {

struct Texture {
  ImTextureID id = nullptr;
  ImVec2 size{0, 0};  // pixels
};

}  // namespace orv::ui
