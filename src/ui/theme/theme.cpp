#include "ui/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "ui/render/png.h"
#include "ui/render/renderer.h"
#include "ui/theme/embedded_fonts.h"

namespace orv::ui {

namespace {

std::uint8_t clamp_byte(float v) {
  if (!(v > 0.f)) return 0;
  if (v >= 255.f) return 255;
  return std::uint8_t(v);
}

// Every size the window draws text at, baked exactly so text stays crisp.
constexpr float BAKED_SIZES[] = {10.5f, 11.f, 11.5f, 12.f, 12.5f, 13.f, 13.5f, 14.f, 15.f, 16.f, 18.f, 19.f, 22.f};
constexpr float MONO_SIZES[] = {11.5f, 12.5f, 14.f};

// Latin-1 plus the punctuation the texts use (dashes, bullet, ellipsis, angle quotes,
// arrows, minus).
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2030, 0x203A, 0x2190,
                                0x2193, 0x2212, 0x2212, 0x25B2, 0x25BC, 0};

struct Baked {
  Family family;
  float size;
  ImFont* font;
};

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

// The first of the role's files that can be read (the atlas copies what it is given).
std::optional<std::string> read_first(FontSource source, platform::FontRole role) {
  for (const auto& p : source(role)) {
    std::optional<std::string> bytes = platform::read_font_file(p);
    if (bytes && bytes->size() >= 12) return bytes;
  }
  return std::nullopt;
}

std::string_view embedded_font(std::string_view name) {
  const std::span<const unsigned char> bytes = embedded::font_file(name);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One family at one size: its faces merged in order, each adding the glyphs the ones before
// it lack; with `toolkit_first`, the toolkit's own font leads.
ImFont* add_chain(ImFontAtlas* atlas, const std::vector<std::string_view>& faces, float size,
                  bool toolkit_first = false) {
  ImFont* first = nullptr;
  if (toolkit_first) {
    ImFontConfig cfg;
    cfg.SizePixels = size;
    first = atlas->AddFontDefault(&cfg);
  }
  for (std::string_view face : faces) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.MergeMode = first != nullptr;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    ImFont* font =
        atlas->AddFontFromMemoryTTF(const_cast<char*>(face.data()), int(face.size()), size, &cfg, GLYPH_RANGES);
    if (!first) first = font;
  }
  return first;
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

Color32 scaled_light(Color32 c, float f) { return {clamp_byte(c.r * f), clamp_byte(c.g * f), clamp_byte(c.b * f), 0}; }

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

void apply_theme(FontSource source) {
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* atlas = io.Fonts;
  atlas->Clear();
  g_baked.clear();

  // The system's faces where they can be read; the window's own sans closes the proportional
  // family (unless the system's is that very face, as on Linux) and stands in for a missing
  // serif.
  const std::optional<std::string> sans = read_first(source, platform::FontRole::Sans);
  const std::optional<std::string> semibold = read_first(source, platform::FontRole::SemiboldSans);
  const std::optional<std::string> serif = read_first(source, platform::FontRole::Serif);

  std::vector<std::string_view> prop, semi, ser;
  if (sans) prop.push_back(*sans);
  if (prop.empty() || prop.back() != embedded_font("sans")) prop.push_back(embedded_font("sans"));
  if (semibold) semi.push_back(*semibold);
  semi.insert(semi.end(), prop.begin(), prop.end());
  ser.push_back(serif ? *serif : embedded_font("serif"));
  ser.insert(ser.end(), prop.begin(), prop.end());

  // Body text first: it becomes the default font.
  g_baked.push_back({Family::Proportional, STYLE_BODY.size, add_chain(atlas, prop, STYLE_BODY.size)});
  for (float s : BAKED_SIZES) {
    if (s != STYLE_BODY.size) g_baked.push_back({Family::Proportional, s, add_chain(atlas, prop, s)});
    g_baked.push_back({Family::Semibold, s, add_chain(atlas, semi, s)});
    g_baked.push_back({Family::Serif, s, add_chain(atlas, ser, s)});
  }
  // The toolkit's own monospace, with the proportional faces for the punctuation it lacks.
  for (float s : MONO_SIZES) g_baked.push_back({Family::Monospace, s, add_chain(atlas, prop, s, true)});
  io.FontDefault = g_baked.front().font;
  g_light_rect = atlas->AddCustomRectRegular(LIGHT_SIDE, LIGHT_SIDE);
  atlas->Build();
  paint_light_texels(atlas);
  // The atlas keeps a copy of every face for each size it was added at, tens of megabytes
  // that nothing reads once the glyphs are baked.
  atlas->ClearInputData();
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
