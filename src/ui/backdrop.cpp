#include "ui/backdrop.h"

#include <cmath>

#include "ui/models/backdrop_scene.h"
#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"

namespace orv::ui {

namespace {

ImVec2 v(ScenePoint p) { return ImVec2(p.x, p.y); }
Color32 c(std::uint32_t packed) { return Color32::from_u32(packed); }

void paint_scene_mesh(ImDrawList* dl, const SceneMesh& sm, Mesh& scratch) {
  scratch.vertices.clear();
  scratch.indices.assign(sm.idx.begin(), sm.idx.end());
  for (std::size_t i = 0; i < sm.pos.size(); ++i) scratch.vertices.push_back({v(sm.pos[i]), c(sm.col[i])});
  paint_mesh(dl, scratch);
}

void paint_glow_shape(ImDrawList* dl, const RadialGlow& g) {
  paint_radial_glow(dl, v(g.centre), g.radius, c(g.colour), g.strength, g.segments, g.rings);
}

void paint_hexagons(ImDrawList* dl, const std::vector<Hexagon>& hexes, Mesh& scratch) {
  scratch.vertices.clear();
  scratch.indices.clear();
  for (const Hexagon& h : hexes) paint_hexagon(scratch, v(h.centre), h.radius, c(h.centre_colour), c(h.rim_colour));
  paint_mesh(dl, scratch);
}

// The picture as one textured rectangle. Written here rather than with the toolkit's image
// call, which skips a tint of alpha 0: the breathing copy's tint is one, and adds its light.
void paint_art(ImDrawList* dl, const Texture& tex, const ArtRect& r) {
  if (!tex.id) return;
  dl->PushTextureID(tex.id);
  dl->PrimReserve(6, 4);
  dl->PrimRectUV(v(r.min), v(r.max), ImVec2(0, 0), ImVec2(1, 1), c(r.tint).u32());
  dl->PopTextureID();
}

// A filled circle as a mesh: the toolkit's circles skip colours of alpha 0, which add light.
void append_disc(Mesh& m, ImVec2 centre, float radius, Color32 colour) {
  constexpr int SEGMENTS = 12;
  const std::uint32_t mid = m.add(centre, colour);
  for (int k = 0; k < SEGMENTS; ++k) {
    const float a = float(k) / float(SEGMENTS) * 6.28318530718f;
    m.add(ImVec2(centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius), colour);
  }
  for (std::uint32_t k = 0; k < SEGMENTS; ++k) m.triangle(mid, mid + 1 + k, mid + 1 + (k + 1) % SEGMENTS);
}

SceneRect scene_rect(const WindowRect& w) { return SceneRect{w.x0, w.y0, w.x1, w.y1}; }

}  // namespace

void paint_backdrop(ImDrawList* dl, const WindowRect& w, double t, const Texture& hero_art) {
  // The scene is rebuilt from the clock every frame; only the storage is kept.
  static BackdropScene scene;
  static Mesh scratch;
  build_backdrop_scene(scene_rect(w), t, scene);

  paint_scene_mesh(dl, scene.gradient, scratch);
  for (const RadialGlow& g : scene.glows) paint_glow_shape(dl, g);
  paint_hexagons(dl, scene.motes, scratch);
  if (scene.streak) {
    const Streak& s = *scene.streak;
    scratch.vertices.clear();
    scratch.indices.clear();
    const std::uint32_t side1 = scratch.add(v(s.kite[0]), TRANSPARENT);
    const std::uint32_t head = scratch.add(v(s.kite[1]), c(s.head_colour));
    const std::uint32_t side2 = scratch.add(v(s.kite[2]), TRANSPARENT);
    const std::uint32_t tail = scratch.add(v(s.kite[3]), TRANSPARENT);
    scratch.triangle(side1, head, tail);
    scratch.triangle(head, side2, tail);
    append_disc(scratch, v(s.head), s.head_radius, c(s.head_colour));
    paint_mesh(dl, scratch);
  }
  paint_hexagons(dl, scene.embers, scratch);
  paint_art(dl, hero_art, scene.hero);
  paint_art(dl, hero_art, scene.hero_breath);
  for (const RadialGlow& g : scene.sparks) paint_glow_shape(dl, g);
}

void paint_title_logo(ImDrawList* dl, const WindowRect& w, const Texture& title_logo) {
  static LogoScene logo;
  static Mesh scratch;
  const float pw = title_logo.size.x > 0 ? title_logo.size.x : 800.f;
  const float ph = title_logo.size.x > 0 ? title_logo.size.y : 229.f;
  build_logo_scene(scene_rect(w), pw, ph, logo);
  paint_scene_mesh(dl, logo.shadow, scratch);
  paint_art(dl, title_logo, logo.logo);

  const LaidOutText footer = layout_text(FOOTER_TEXT, FontId{10.5f, Family::Proportional}, TEXT_FAINT, 3.f);
  if (footer.empty()) return;
  paint_text(dl, footer, ImVec2(logo.footer_anchor.x - footer.width() / 2.f, logo.footer_anchor.y));
}

}  // namespace orv::ui
