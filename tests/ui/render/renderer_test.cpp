#include "ui/render/renderer.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/theme/painters.h"
#include "ui/themed_frame.h"

namespace orv::ui {
namespace {

bool adds_light(const ImDrawVert& v) { return (v.col & IM_COL32_A_MASK) == 0 && (v.col & ~IM_COL32_A_MASK) != 0; }

// The toolkit's antialiased edges keep their colour at alpha 0, which adds light under
// premultiplied blending; after fade_fringes they are transparent, while a glow drawn on
// purpose with alpha 0 keeps its light.
TEST(Fringe, ToolkitEdgesFadeToTransparentAndGlowsKeepTheirLight) {
  test::ThemedFrame frame;
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  line(dl, ImVec2(10, 38), ImVec2(60, 38), 1.5f, ROSE);
  fill_rect(dl, ImVec2(10, 50), ImVec2(60, 80), 3.f, CONTROL_FILL);
  stroke_rect(dl, ImVec2(10, 50), ImVec2(60, 80), 3.f, 1.2f, WINE);
  const int glow_first = dl->VtxBuffer.Size;
  paint_radial_glow(dl, ImVec2(100, 100), 20.f, ROSE, 1.f, 8, 2);
  const int glow_end = dl->VtxBuffer.Size;
  ImGui::Render();

  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  int fringe = 0;
  for (int i = 0; i < glow_first; ++i) fringe += adds_light(dl->VtxBuffer[i]);
  ASSERT_GT(fringe, 0) << "the toolkit drew no fringe to fade";
  std::vector<ImU32> glow;
  for (int i = glow_first; i < glow_end; ++i) glow.push_back(dl->VtxBuffer[i].col);

  fade_fringes(*dl, white);
  for (int i = 0; i < glow_first; ++i) {
    const ImDrawVert& v = dl->VtxBuffer[i];
    EXPECT_FALSE(adds_light(v)) << "vertex " << i << " at (" << v.pos.x << ", " << v.pos.y << ") adds light";
  }
  int light = 0;
  for (int i = glow_first; i < glow_end; ++i) {
    EXPECT_EQ(dl->VtxBuffer[i].col, glow[std::size_t(i - glow_first)]);
    light += adds_light(dl->VtxBuffer[i]);
  }
  EXPECT_GT(light, 0);
}

}  // namespace
}  // namespace orv::ui
