#include "ui/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/fonts.h"
#include "ui/render/png.h"
#include "ui/render/renderer.h"

namespace orv::ui {

namespace {

std::uint8_t clamp_byte(float v) {
  if (!(v > 0.f)) return 0;
  if (v >= 255.f) return 255;
  return std::uint8_t(v);
}

// Every size the window's Parts ask for, baked exactly so text stays crisp.
constexpr float BAKED_SIZES[] = {10.5f, 11.f, 11.5f, 12.f, 12.5f, 13.f, 13.5f, 14.f,
                                 15.f,  16.f, 18.f,  19.f, 22.f};
constexpr float MONO_SIZES[] = {11.5f, 12.5f, 14.f};

// Latin-1 plus the punctuation the texts use (dashes, bullet, ellipsis, angle quotes,
// arrows, minus).
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2030, 0x203A,
                                0x2190, 0x2193, 0x2212, 0x2212, 0x25B2, 0x25BC, 0};

struct Baked {
  Family family;
  float size;
  ImFont* font;
};

// The toolkit's own font, the last resort when no system font is found (Wine without
// Windows fonts), holds Latin-1 only; the few other characters the texts use are drawn
// into the atlas here, so they never show as "?".
constexpr ImWchar DRAWN_GLYPHS[] = {0x2026, 0x2022, 0x203A, 0x2014, 0x2192};  // … • › — →

struct DrawnGlyph {
  int rect;
  ImWchar code;
  float size;
};
std::vector<DrawnGlyph> g_drawn;

float drawn_advance(ImWchar code, float size) {
  switch (code) {
    case 0x2026: return std::round(size * 0.9f);
    case 0x2014: return std::round(size * 0.85f);
    case 0x2192: return std::round(size * 0.8f);
    default: return std::round(size * 0.5f);
  }
}

float distance_to_segment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.f;
  t = std::clamp(t, 0.f, 1.f);
  const float ex = ax + t * dx - px, ey = ay + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Coverage of one point of a glyph box `w` wide and `size` tall (y down from the line top).
bool drawn_inside(ImWchar code, float size, float w, float x, float y) {
  const float base = size * 0.85f;          // the default font's baseline
  const float mid = base - size * 0.3f;     // the middle of a lower-case letter
  const float stroke = std::max(1.f, size / 12.f);
  switch (code) {
    case 0x2026: {  // three dots on the baseline
      const float r = std::max(0.8f, size / 14.f);
      for (int i = 0; i < 3; i++) {
        const float cx = w * (i + 0.5f) / 3.f, cy = base - r;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) return true;
      }
      return false;
    }
    case 0x2022: {  // a round bullet
      const float r = size * 0.14f, cx = w / 2.f;
      return (x - cx) * (x - cx) + (y - mid) * (y - mid) <= r * r;
    }
    case 0x203A: {  // a small chevron
      const float h = size * 0.16f, x0 = w * 0.3f, x1 = w * 0.7f;
      return distance_to_segment(x, y, x0, mid - h, x1, mid) <= stroke / 2.f ||
             distance_to_segment(x, y, x1, mid, x0, mid + h) <= stroke / 2.f;
    }
    case 0x2014:  // a dash as wide as the glyph
      return std::fabs(y - mid) <= stroke / 2.f && x >= 0.f && x <= w;
    case 0x2192: {  // an arrow
      const float h = size * 0.16f, x0 = w * 0.1f, x1 = w * 0.9f;
      return distance_to_segment(x, y, x0, mid, x1, mid) <= stroke / 2.f ||
             distance_to_segment(x, y, x1 - h, mid - h, x1, mid) <= stroke / 2.f ||
             distance_to_segment(x, y, x1 - h, mid + h, x1, mid) <= stroke / 2.f;
    }
  }
  return false;
}

void reserve_drawn_glyphs(ImFontAtlas* atlas, ImFont* font, float size) {
  const int h = int(std::ceil(size));
  for (ImWchar code : DRAWN_GLYPHS) {
    const float advance = drawn_advance(code, size);
    const int rect = atlas->AddCustomRectFontGlyph(font, code, int(advance), h, advance, ImVec2(0.f, 0.f));
    g_drawn.push_back({rect, code, size});
  }
}

// Paints the reserved glyphs into the built atlas, four by four samples per pixel.
void paint_drawn_glyphs(ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
  if (!pixels) return;
  for (const DrawnGlyph& g : g_drawn) {
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(g.rect);
    if (!r->IsPacked()) continue;
    for (int py = 0; py < r->Height; py++) {
      for (int px = 0; px < r->Width; px++) {
        int hits = 0;
        for (int sy = 0; sy < 4; sy++)
          for (int sx = 0; sx < 4; sx++)
            hits += drawn_inside(g.code, g.size, float(r->Width), px + (sx + 0.5f) / 4.f, py + (sy + 0.5f) / 4.f);
        pixels[(r->Y + py) * width + (r->X + px)] = static_cast<unsigned char>(hits * 255 / 16);
      }
    }
  }
}
std::vector<Baked> g_baked;

// A small white square of the atlas of our own, apart from the toolkit's white texel: the
// painters' meshes are drawn at its centre, so their deliberate alpha-0 light is told apart
// from the toolkit's antialiasing fringe (see fade_fringes).
constexpr int LIGHT_SIDE = 3;
int g_light_rect = -1;
ImVec2 g_light_uv{0.f, 0.f};

void paint_light_texels(ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
  const ImFontAtlasCustomRect* r = g_light_rect >= 0 ? atlas->GetCustomRectByIndex(g_light_rect) : nullptr;
  if (!pixels || !r || !r->IsPacked()) {
    g_light_uv = atlas->TexUvWhitePixel;
    return;
  }
  for (int y = 0; y < r->Height; y++)
    for (int x = 0; x < r->Width; x++) pixels[(r->Y + y) * width + (r->X + x)] = 0xFF;
  g_light_uv = ImVec2((r->X + r->Width * 0.5f) * atlas->TexUvScale.x, (r->Y + r->Height * 0.5f) * atlas->TexUvScale.y);
}

// Font bytes live as long as the atlas (the atlas does not own them).
std::list<std::string>& font_store() {
  static std::list<std::string> store;
  return store;
}

const std::string* read_first(platform::FontRole role) {
  for (const auto& p : platform::font_candidates(role)) {
    Result<std::string> bytes = read_file(p);  // never throws, also for a folder in the font's place
    if (!bytes || bytes->size() < 12) continue;
    font_store().push_back(std::move(bytes.value()));
    return &font_store().back();
  }
  return nullptr;
}

ImFont* add_chain(ImFontAtlas* atlas, const std::vector<const std::string*>& files, float size) {
  ImFont* first = nullptr;
  bool merge = false;
  for (const std::string* f : files) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.MergeMode = merge;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    ImFont* font = atlas->AddFontFromMemoryTTF(const_cast<char*>(f->data()), int(f->size()), size,
                                               &cfg, GLYPH_RANGES);
    if (!first) first = font;
    merge = true;
  }
  // The toolkit's own font closes every family.
  ImFontConfig cfg;
  cfg.MergeMode = merge;
  cfg.SizePixels = size;
  ImFont* def = atlas->AddFontDefault(&cfg);
  if (!first) reserve_drawn_glyphs(atlas, def, size);
  return first ? first : def;
}

}  // namespace

Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 0) return TRANSPARENT;
  if (a == 255) return {r, g, b, 255};
  auto m = [a](std::uint8_t c) { return std::uint8_t((unsigned(c) * a + 127) / 255); };
  return {m(r), m(g), m(b), a};
}

Color32 at_strength(Color32 c, float s) {
  return {clamp_byte(c.r * s + 0.5f), clamp_byte(c.g * s + 0.5f), clamp_byte(c.b * s + 0.5f),
          clamp_byte(c.a * s + 0.5f)};
}

Color32 scaled_light(Color32 c, float f) {
  return {clamp_byte(c.r * f), clamp_byte(c.g * f), clamp_byte(c.b * f), 0};
}

Color32 blend(Color32 off, Color32 on, float a) {
  auto mix = [a](std::uint8_t o, std::uint8_t n) { return clamp_byte(a * n + (1.f - a) * o + 0.5f); };
  return {mix(off.r, on.r), mix(off.g, on.g), mix(off.b, on.b), mix(off.a, on.a)};
}

void premultiply_pixels(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    Color32 c = from_rgba_unmultiplied(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
  }
}

ImFont* font(FontId id) {
  ImFont* best = nullptr;
  float best_d = 1e9f;
  for (const Baked& b : g_baked) {
    if (b.family != id.family) continue;
    float d = std::fabs(b.size - id.size);
    if (d < best_d) {
      best_d = d;
      best = b.font;
    }
  }
  if (!best && ImGui::GetCurrentContext()) best = ImGui::GetFont();
  return best;
}

void push_font(FontId id) { ImGui::PushFont(font(id)); }

ImVec2 light_uv() {
  if (g_light_rect < 0 && ImGui::GetCurrentContext()) return ImGui::GetIO().Fonts->TexUvWhitePixel;
  return g_light_uv;
}

void apply_theme() {
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* atlas = io.Fonts;
  atlas->Clear();
  g_baked.clear();
  g_drawn.clear();

  const std::string* sans = read_first(platform::FontRole::Sans);
  const std::string* semibold = read_first(platform::FontRole::SemiboldSans);
  const std::string* serif = read_first(platform::FontRole::Serif);

  std::vector<const std::string*> prop, semi, ser;
  if (sans) prop.push_back(sans);
  if (semibold) semi.push_back(semibold);
  semi.insert(semi.end(), prop.begin(), prop.end());
  if (serif) ser.push_back(serif);
  ser.insert(ser.end(), prop.begin(), prop.end());

  // Body text first: it becomes the default font.
  g_baked.push_back({Family::Proportional, STYLE_BODY.size, add_chain(atlas, prop, STYLE_BODY.size)});
  for (float s : BAKED_SIZES) {
    if (s != STYLE_BODY.size) g_baked.push_back({Family::Proportional, s, add_chain(atlas, prop, s)});
    g_baked.push_back({Family::Semibold, s, add_chain(atlas, semi, s)});
    g_baked.push_back({Family::Serif, s, add_chain(atlas, ser, s)});
  }
  for (float s : MONO_SIZES) g_baked.push_back({Family::Monospace, s, add_chain(atlas, {}, s)});
  io.FontDefault = g_baked.front().font;
  g_light_rect = atlas->AddCustomRectRegular(LIGHT_SIDE, LIGHT_SIDE);
  atlas->Build();
  paint_drawn_glyphs(atlas);
  paint_light_texels(atlas);
  if (Renderer* r = current_renderer()) r->upload_font_atlas();

  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = TEXT.vec4();
  c[ImGuiCol_TextDisabled] = TEXT_MUTED.vec4();
  c[ImGuiCol_WindowBg] = WINDOW_FILL.vec4();
  c[ImGuiCol_PopupBg] = WINDOW_FILL.vec4();
  c[ImGuiCol_ChildBg] = TRANSPARENT.vec4();
  c[ImGuiCol_Border] = CONTROL_STROKE.vec4();
  c[ImGuiCol_BorderShadow] = TRANSPARENT.vec4();
  // The toolkit's frame fill lies only under text fields here (buttons and check boxes are the
  // theme's own widgets): text fields get the deepest background.
  c[ImGuiCol_FrameBg] = DEEP_FILL.vec4();
  c[ImGuiCol_FrameBgHovered] = DEEP_FILL.vec4();
  c[ImGuiCol_FrameBgActive] = DEEP_FILL.vec4();
  c[ImGuiCol_Button] = CONTROL_FILL.vec4();
  c[ImGuiCol_ButtonHovered] = CONTROL_HOVER_FILL.vec4();
  c[ImGuiCol_ButtonActive] = CONTROL_ACTIVE_FILL.vec4();
  c[ImGuiCol_Header] = CONTROL_FILL.vec4();
  c[ImGuiCol_HeaderHovered] = CONTROL_HOVER_FILL.vec4();
  c[ImGuiCol_HeaderActive] = CONTROL_ACTIVE_FILL.vec4();
  c[ImGuiCol_CheckMark] = TEXT.vec4();
  c[ImGuiCol_SliderGrab] = WINE.vec4();
  c[ImGuiCol_SliderGrabActive] = ROSE.vec4();
  c[ImGuiCol_TextSelectedBg] = WINE.vec4();
  c[ImGuiCol_ScrollbarBg] = DEEP_FILL.vec4();
  c[ImGuiCol_ScrollbarGrab] = CONTROL_HOVER_FILL.vec4();
  c[ImGuiCol_ScrollbarGrabHovered] = WINE.vec4();
  c[ImGuiCol_ScrollbarGrabActive] = ROSE.vec4();
  c[ImGuiCol_Separator] = CONTROL_STROKE.vec4();
  c[ImGuiCol_NavHighlight] = WINE.vec4();
  // Each dialog lays its own veil (begin_dialog); the toolkit's dims only under the top one.
  c[ImGuiCol_ModalWindowDimBg] = TRANSPARENT.vec4();
  // The toolkit fades disabled widgets by scaling alpha alone, which is not a fade for
  // premultiplied colours; disabled looks are drawn with their own colours instead.
  style.DisabledAlpha = 1.f;
  style.FrameRounding = 3.f;
  style.FrameBorderSize = 1.f;
  style.GrabRounding = 3.f;
  style.WindowRounding = 6.f;
  style.PopupRounding = 6.f;
  style.WindowBorderSize = 1.f;
  style.ChildBorderSize = 0.f;
  style.ScrollbarRounding = 3.f;
}

ImTextureID load_art_texture(std::string_view name, std::span<const unsigned char> png, ImVec2* size) {
  (void)name;  // the handle is what identifies a texture here; the name documents the call
  auto img = decode_png(png);
  if (!img) return nullptr;
  premultiply_pixels(img->pixels);
  if (size) *size = ImVec2(float(img->width), float(img->height));
  Renderer* r = current_renderer();
  if (!r) return nullptr;
  return r->create_texture(img->width, img->height, img->pixels.data(), true);
}

}  // namespace orv::ui
