#include "ui/theme/painters.h"

#include <gtest/gtest.h>

namespace orv::ui {
namespace {

TEST(Colour, StrengthRoundsEachPremultipliedChannel) {
  // (233,57,52,255) at 0.16: 37.78 -> 37, 9.62 -> 9, 8.82 -> 8, 41.3 -> 41
  EXPECT_EQ(at_strength(rgb(233, 57, 52), 0.16f), rgba_premul(37, 9, 8, 41));
  EXPECT_EQ(at_strength(ROSE, 0.f), TRANSPARENT);
  EXPECT_EQ(at_strength(ROSE, 2.f), rgba_premul(255, 224, 244, 255));
}

TEST(Colour, UnmultipliedConversionKeepsTheEnds) {
  EXPECT_EQ(from_rgba_unmultiplied(200, 100, 50, 0), TRANSPARENT);
  EXPECT_EQ(from_rgba_unmultiplied(200, 100, 50, 255), rgb(200, 100, 50));
  EXPECT_EQ(from_rgba_unmultiplied(255, 128, 0, 128), rgba_premul(128, 64, 0, 128));
}

TEST(Colour, PackedNoteColoursMatchTheTheme) {
  EXPECT_EQ(Color32::from_u32(orv::note_colour::success), GOOD_GREEN);
  EXPECT_EQ(Color32::from_u32(orv::note_colour::error), BAD_RED);
  EXPECT_EQ(GOOD_GREEN.u32(), orv::note_colour::success);
  EXPECT_EQ(CONTROL_STROKE.u32(), pack_rgba(76, 34, 50, 95));
}

TEST(Glow, NothingWithoutStrength) {
  EXPECT_TRUE(glow_mesh(0, 100, 0, 50, 25, WINE, 0.f).empty());
  EXPECT_TRUE(glow_mesh(0, 100, 0, 50, 25, WINE, -1.f).empty());
}

TEST(Glow, PeakAtTopFadesToNothingAtBottom) {
  Mesh m = glow_mesh(10, 110, 0, 100, 0, WINDOW_FILL, 1.f);
  ASSERT_EQ(m.vertices.size(), 44u);
  ASSERT_EQ(m.indices.size(), 10u * 3u * 6u);
  // Columns: x0 - 14, x0, x1, x1 + 14; the outer ones are transparent.
  EXPECT_FLOAT_EQ(m.vertices[0].pos.x, -4.f);
  EXPECT_FLOAT_EQ(m.vertices[3].pos.x, 124.f);
  EXPECT_EQ(m.vertices[0].colour, TRANSPARENT);
  // Top row inner: alpha 0.97 * 255 = 247.35 -> 247, colour premultiplied.
  EXPECT_EQ(m.vertices[1].colour.a, 247);
  EXPECT_EQ(m.vertices[1].colour, from_rgba_unmultiplied(0x0f, 0x08, 0x0f, 247));
  // Bottom row: fully transparent.
  EXPECT_EQ(m.vertices[41].colour, TRANSPARENT);
  EXPECT_FLOAT_EQ(m.vertices[40].pos.y, 100.f);
  // Alpha falls row by row.
  for (int i = 1; i <= 10; ++i) EXPECT_LE(m.vertices[i * 4 + 1].colour.a, m.vertices[(i - 1) * 4 + 1].colour.a);
}

TEST(Glow, TinySpanCountsAsOne) {
  Mesh m = glow_mesh(0, 10, 5, 5, 5, WINE, 1.f);  // zero height: every row on the peak
  ASSERT_EQ(m.vertices.size(), 44u);
  EXPECT_EQ(m.vertices[1].colour.a, 247);
}

TEST(RadialGlow, OneRingGoesFromFullCentreToDarkRim) {
  Mesh m = radial_glow_mesh(ImVec2(50, 50), 10, rgb(200, 100, 40), 1.f, 8, 1);
  ASSERT_EQ(m.vertices.size(), 16u);
  ASSERT_EQ(m.indices.size(), 8u * 6u);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(m.vertices[k].colour, additive(200, 100, 40));  // alpha 0: adds light
    EXPECT_FLOAT_EQ(m.vertices[k].pos.x, 50.f);
    EXPECT_EQ(m.vertices[8 + k].colour, TRANSPARENT);
  }
  EXPECT_NEAR(m.vertices[8].pos.x, 60.f, 1e-4);  // first rim vertex points right
  // Triangles (r,k),(r,k'),(r+1,k') and (r,k),(r+1,k'),(r+1,k), wrapping at the end.
  EXPECT_EQ(m.indices[0], 0u);
  EXPECT_EQ(m.indices[1], 1u);
  EXPECT_EQ(m.indices[2], 9u);
  EXPECT_EQ(m.indices[3], 0u);
  EXPECT_EQ(m.indices[4], 9u);
  EXPECT_EQ(m.indices[5], 8u);
  EXPECT_EQ(m.indices[7 * 6 + 1], 0u);
}

TEST(RadialGlow, IntensityIsClampedStrength) {
  Mesh m = radial_glow_mesh(ImVec2(0, 0), 10, rgb(100, 100, 100), 3.f, 4, 2);
  EXPECT_EQ(m.vertices[0].colour, additive(100, 100, 100));  // clamped to 1
  // ring 1: (0.5)^1.6 * 3 = 0.9895 -> 98
  EXPECT_EQ(m.vertices[4].colour, additive(98, 98, 98));
}

TEST(Hexagon, CentreAndSixRimVertices) {
  Mesh m;
  m.add(ImVec2(0, 0), WHITE);  // appended after what the mesh already holds
  paint_hexagon(m, ImVec2(10, 20), 2, WHITE, TRANSPARENT);
  ASSERT_EQ(m.vertices.size(), 8u);
  ASSERT_EQ(m.indices.size(), 18u);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.x, 12.f);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.y, 20.f);
  EXPECT_EQ(m.indices[15], 1u);
  EXPECT_EQ(m.indices[16], 7u);
  EXPECT_EQ(m.indices[17], 2u);  // the last triangle closes on rim 0
}

TEST(ButtonGradient, InsetByTwoAtTopAndBottom) {
  Mesh m = button_gradient_mesh(ImVec2(644, 546), ImVec2(1016, 602), rgb(0xe8, 0x62, 0x3a), rgb(0xa0, 0x22, 0x3c));
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(m.vertices[0].pos.y, 548.f);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.y, 600.f);
  EXPECT_EQ(m.vertices[1].colour, rgb(0xe8, 0x62, 0x3a));
  EXPECT_EQ(m.vertices[3].colour, rgb(0xa0, 0x22, 0x3c));
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Shadow, SolidCoreMovedByTheOffsetFadingOutAcrossTheBlur) {
  const Mesh m = shadow_mesh(ImVec2(100, 100), ImVec2(300, 200), ImVec2(10, 20), 15.f, WINDOW_SHADOW);
  // The core: the moved rectangle less half the blur, in the shadow's colour.
  ASSERT_GE(m.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(m.vertices[0].pos.x, 117.5f);
  EXPECT_FLOAT_EQ(m.vertices[0].pos.y, 127.5f);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.x, 302.5f);
  EXPECT_FLOAT_EQ(m.vertices[2].pos.y, 212.5f);
  float right = 0.f, bottom = 0.f, left = 1e9f, top = 1e9f;
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    const MeshVertex& v = m.vertices[i];
    EXPECT_EQ(v.colour, i < 4 ? WINDOW_SHADOW : TRANSPARENT) << i;
    right = std::max(right, v.pos.x);
    bottom = std::max(bottom, v.pos.y);
    left = std::min(left, v.pos.x);
    top = std::min(top, v.pos.y);
  }
  // It fades out half the blur outside the moved rectangle.
  EXPECT_FLOAT_EQ(right, 317.5f);
  EXPECT_FLOAT_EQ(bottom, 227.5f);
  EXPECT_FLOAT_EQ(left, 102.5f);
  EXPECT_FLOAT_EQ(top, 112.5f);
  for (std::uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
  // A window narrower than the blur keeps a core of one line.
  const Mesh thin = shadow_mesh(ImVec2(0, 0), ImVec2(10, 100), ImVec2(0, 0), 15.f, WINDOW_SHADOW);
  EXPECT_FLOAT_EQ(thin.vertices[0].pos.x, 5.f);
  EXPECT_FLOAT_EQ(thin.vertices[1].pos.x, 5.f);
}

}  // namespace
}  // namespace orv::ui
