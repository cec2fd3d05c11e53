#include "ui/backdrop.h"

#include <gtest/gtest.h>

#include "ui/models/backdrop_scene.h"
#include "ui/themed_frame.h"

namespace orv::ui {
namespace {

// The glows of alpha 0 that the toolkit's own image and circle calls would skip are drawn:
// the hero art's breathing copy (the picture again, tinted with light) and the streak's head.
TEST(Backdrop, TheBreathingCopyAndTheStreaksHeadAddTheirLight) {
  test::ThemedFrame frame;
  const double t = 11.45;  // the streak of the second cycle, at full brightness
  const Texture hero{reinterpret_cast<ImTextureID>(std::uintptr_t(7)), ImVec2(501, 901)};
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  paint_backdrop(dl, WindowRect{0, 0, 1040, 620}, t, hero);
  ImGui::Render();

  BackdropScene scene;
  build_backdrop_scene(SceneRect{0, 0, 1040, 620}, t, scene);
  ASSERT_TRUE(scene.streak);
  int breath = 0, head = 0;
  for (const ImDrawVert& v : dl->VtxBuffer) {
    breath += v.col == scene.hero_breath.tint;
    const float dx = v.pos.x - scene.streak->head.x, dy = v.pos.y - scene.streak->head.y;
    head += v.col == scene.streak->head_colour && dx * dx + dy * dy <= 4.f;
  }
  EXPECT_EQ(breath, 4);  // one textured rectangle
  EXPECT_GT(head, 1);    // the kite's head and the disc around it
  unsigned hero_indices = 0;
  for (const ImDrawCmd& cmd : dl->CmdBuffer)
    if (cmd.TextureId == hero.id) hero_indices += cmd.ElemCount;
  EXPECT_EQ(hero_indices, 12u);  // the picture and its breathing copy, two triangles each
}

}  // namespace
}  // namespace orv::ui
