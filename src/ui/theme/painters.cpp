#include "ui/theme/painters.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/text_layout.h"

namespace orv::ui {

namespace {
constexpr float PI = 3.14159265358979323846f;
}

void paint_mesh(ImDrawList* dl, const Mesh& mesh) {
  if (mesh.indices.empty() || mesh.vertices.empty()) return;
  const ImVec2 uv = light_uv();
  // ImDrawList indices are 16-bit: big meshes go in chunks of whole triangles that share
  // vertices only within the chunk, so each chunk re-emits the vertices it uses.
  const std::size_t nv = mesh.vertices.size();
  if (nv < 60000) {
    dl->PrimReserve(int(mesh.indices.size()), int(nv));
    const ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
    for (const MeshVertex& v : mesh.vertices) {
      dl->_VtxWritePtr->pos = v.pos;
      dl->_VtxWritePtr->uv = uv;
      dl->_VtxWritePtr->col = v.colour.u32();
      dl->_VtxWritePtr++;
    }
    for (std::uint32_t i : mesh.indices) *dl->_IdxWritePtr++ = ImDrawIdx(base + i);
    dl->_VtxCurrentIdx += unsigned(nv);
    return;
  }
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    dl->PrimReserve(3, 3);
    const ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& v = mesh.vertices[mesh.indices[t + k]];
      dl->PrimWriteVtx(v.pos, uv, v.colour.u32());
    }
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(ImDrawIdx(base + 1));
    dl->PrimWriteIdx(ImDrawIdx(base + 2));
  }
}

Mesh glow_mesh(float x0, float x1, float top, float bottom, float peak, Color32 colour, float strength) {
  Mesh m;
  if (!(strength > 0.f)) return m;
  const float xs[4] = {x0 - 14.f, x0, x1, x1 + 14.f};
  const float ws[4] = {0.f, 1.f, 1.f, 0.f};
  for (int i = 0; i <= 10; ++i) {
    const float y = top + float(i) * (bottom - top) / 10.f;
    const float span = y < peak ? peak - top : bottom - peak;
    const float d = std::fabs(y - peak) / std::max(span, 1.f);
    const float f = 1.f - std::min(d, 1.f);
    const float a = f * f * (3.f - 2.f * f) * 0.97f * strength;
    for (int c = 0; c < 4; ++c) {
      const float alpha = std::clamp(ws[c] * a * 255.f, 0.f, 255.f);
      const std::uint8_t ab = std::uint8_t(alpha);
      Color32 col = ab == 0     ? TRANSPARENT
                    : ab == 255 ? colour
                                : from_rgba_unmultiplied(colour.r, colour.g, colour.b, ab);
      m.add(ImVec2(xs[c], y), col);
    }
  }
  for (std::uint32_t i = 0; i < 10; ++i)
    for (std::uint32_t c = 0; c < 3; ++c) {
      const std::uint32_t ul = i * 4 + c, ur = ul + 1, ll = ul + 4, lr = ll + 1;
      m.triangle(ul, ur, lr);
      m.triangle(ul, lr, ll);
    }
  return m;
}

void paint_glow(ImDrawList* dl, float x0, float x1, float top, float bottom, float peak, Color32 colour,
                float strength) {
  paint_mesh(dl, glow_mesh(x0, x1, top, bottom, peak, colour, strength));
}

void append_radial_glow(Mesh& m, ImVec2 centre, float radius, Color32 colour, float strength, int segments, int rings) {
  if (segments < 1 || rings < 1) return;
  const std::uint32_t base = std::uint32_t(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float f = float(r) / float(rings);
    const float g = std::clamp(std::pow(1.f - f, 1.6f) * strength, 0.f, 1.f);
    const Color32 ring = scaled_light(colour, g);
    for (int k = 0; k < segments; ++k) {
      const float angle = float(k) / float(segments) * 2.f * PI;
      m.add(ImVec2(centre.x + std::cos(angle) * radius * f, centre.y + std::sin(angle) * radius * f), ring);
    }
  }
  const std::uint32_t S = std::uint32_t(segments);
  for (std::uint32_t r = 0; r < std::uint32_t(rings); ++r)
    for (std::uint32_t k = 0; k < S; ++k) {
      const std::uint32_t k2 = (k + 1) % S;
      const std::uint32_t a = base + r * S + k, b = base + r * S + k2;
      const std::uint32_t c = base + (r + 1) * S + k2, d = base + (r + 1) * S + k;
      m.triangle(a, b, c);
      m.triangle(a, c, d);
    }
}

Mesh radial_glow_mesh(ImVec2 centre, float radius, Color32 colour, float strength, int segments, int rings) {
  Mesh m;
  append_radial_glow(m, centre, radius, colour, strength, segments, rings);
  return m;
}

void paint_radial_glow(ImDrawList* dl, ImVec2 centre, float radius, Color32 colour, float strength, int segments,
                       int rings) {
  paint_mesh(dl, radial_glow_mesh(centre, radius, colour, strength, segments, rings));
}

void paint_hexagon(Mesh& m, ImVec2 centre, float radius, Color32 centre_colour, Color32 rim_colour) {
  const std::uint32_t c = m.add(centre, centre_colour);
  for (int i = 0; i < 6; ++i) {
    const float angle = float(i) * PI / 3.f;
    m.add(ImVec2(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius), rim_colour);
  }
  for (std::uint32_t i = 0; i < 6; ++i) m.triangle(c, c + 1 + i, c + 1 + (i + 1) % 6);
}

Mesh button_gradient_mesh(ImVec2 min, ImVec2 max, Color32 top, Color32 bottom) {
  Mesh m;
  m.add(ImVec2(min.x, min.y + 2.f), top);
  m.add(ImVec2(max.x, min.y + 2.f), top);
  m.add(ImVec2(max.x, max.y - 2.f), bottom);
  m.add(ImVec2(min.x, max.y - 2.f), bottom);
  m.triangle(0, 1, 2);
  m.triangle(0, 2, 3);
  return m;
}

void paint_button_gradient(ImDrawList* dl, ImVec2 min, ImVec2 max, Color32 top, Color32 bottom) {
  fill_rect(dl, min, max, 4.f, bottom);
  paint_mesh(dl, button_gradient_mesh(min, max, top, bottom));
  fill_rect(dl, ImVec2(min.x + 2.f, min.y), ImVec2(max.x - 2.f, min.y + 2.f), 0.f, top);
}

Mesh shadow_mesh(ImVec2 min, ImVec2 max, ImVec2 offset, float blur, Color32 colour) {
  Mesh m;
  const float half = std::max(blur, 0.f) / 2.f;
  // The solid core: the moved rectangle less half the blur on every side (at least a point).
  float x0 = min.x + offset.x + half, x1 = max.x + offset.x - half;
  float y0 = min.y + offset.y + half, y1 = max.y + offset.y - half;
  if (x0 > x1) x0 = x1 = (x0 + x1) / 2.f;
  if (y0 > y1) y0 = y1 = (y0 + y1) / 2.f;
  const ImVec2 core[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const ImVec2& p : core) m.add(p, colour);
  m.triangle(0, 1, 2);
  m.triangle(0, 2, 3);
  if (!(blur > 0.f)) return m;
  // Around each core corner a quarter circle of the blur's radius, where the shadow has faded
  // out; the corners' fans and the bands between them make the fading rim.
  constexpr int STEPS = 6;
  const float start[4] = {PI, 1.5f * PI, 0.f, 0.5f * PI};  // top left, top right, bottom right, bottom left
  std::uint32_t rim_first[4], rim_last[4];
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (int i = 0; i <= STEPS; ++i) {
      const float a = start[k] + 0.5f * PI * float(i) / float(STEPS);
      const std::uint32_t v =
          m.add(ImVec2(core[k].x + std::cos(a) * blur, core[k].y + std::sin(a) * blur), TRANSPARENT);
      if (i == 0) rim_first[k] = v;
      if (i > 0) m.triangle(k, v - 1, v);
      rim_last[k] = v;
    }
  }
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t n = (k + 1) % 4;
    m.triangle(k, rim_last[k], rim_first[n]);
    m.triangle(k, rim_first[n], n);
  }
  return m;
}

void paint_caption(ImDrawList* dl, std::string_view text, float x, float y) {
  if (text.empty()) return;
  LaidOutText t = layout_text(text, CAPTION_FONT, TEXT_FAINT, CAPTION_SPACING);
  paint_text(dl, t, ImVec2(x, y - t.height() / 2.f));
}

void fill_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, Color32 colour) {
  dl->AddRectFilled(min, max, colour.u32(), rounding);
}

void stroke_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, float width, Color32 colour) {
  // The toolkit strokes half a pixel inside the rectangle it is given: from a rectangle on
  // whole pixels, a 1-px outline lies on the centres of its outermost pixels.
  dl->AddRect(ImVec2(std::round(min.x), std::round(min.y)), ImVec2(std::round(max.x), std::round(max.y)), colour.u32(),
              rounding, 0, width);
}

void line(ImDrawList* dl, ImVec2 a, ImVec2 b, float width, Color32 colour) { dl->AddLine(a, b, colour.u32(), width); }

void paint_card(ImDrawList* dl, ImVec2 min, ImVec2 max, Color32 outline) {
  fill_rect(dl, min, max, 4.f, CARD_FILL);
  stroke_rect(dl, min, max, 4.f, 1.f, outline);
}

}  // namespace orv::ui
