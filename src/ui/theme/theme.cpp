#include "ui/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "ui/render/png.h"
#include "ui/render/renderer.h"
#include "ui/theme/embedded_fonts.h"
#include "ui/theme/font_faces.h"
#include "ui/theme/glyph_set.h"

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

std::string_view embedded_font(std::string_view name) {
  const std::span<const unsigned char> bytes = embedded::font_file(name);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One face the atlas bakes from: its bytes, its index in a collection, and whether it draws
// the replacement character.
struct Face {
  std::string bytes;
  int index = 0;
  bool replacement = false;
  bool merged = false;  // one of the system's, for scripts the others lack
};

Face make_face(std::string bytes, int index = 0) {
  Face f{std::move(bytes), index, false, false};
  f.replacement = !face_draws(f.bytes, f.index, {REPLACEMENT_CHARACTER}).empty();
  return f;
}

// The first of the role's files that holds a face (the atlas copies what it is given).
std::optional<Face> read_first(FontSource source, platform::FontRole role) {
  for (const auto& p : source(role)) {
    std::optional<std::string> bytes = platform::read_font_file(p);
    if (bytes && face_opens(*bytes, 0)) return make_face(std::move(*bytes));
  }
  return std::nullopt;
}

// Everything the atlas is built from: the faces read at start, the system's faces merged in
// for scripts those lack, and the characters to bake. Kept for the window's whole run, so the
// atlas can be built again when a text brings new characters.
struct Fonts {
  FallbackSource fallbacks = nullptr;
  std::optional<Face> sans, semibold, serif;
  Face own_sans;
  std::vector<Face> merged;
  std::vector<platform::FontFile> merged_files;
  std::vector<char32_t> asked;  // characters the system was asked for a face, ascending
  GlyphSet glyphs;
  std::vector<ImWchar> ranges;  // the toolkit reads them until the atlas is built
  bool stale = false;
};

Fonts& fonts() {
  static Fonts f;
  return f;
}

// The faces of the proportional family, in order: the system's sans, the window's own (unless
// the system's is that very face, as on Linux), then the faces merged in.
std::vector<const Face*> proportional_faces(const Fonts& f) {
  std::vector<const Face*> out;
  if (f.sans) out.push_back(&*f.sans);
  if (!f.sans || f.sans->bytes != f.own_sans.bytes) out.push_back(&f.own_sans);
  for (const Face& m : f.merged) out.push_back(&m);
  return out;
}

// The characters taken in that no proportional face held so far draws and the system was not
// asked for yet.
std::vector<char32_t> undrawn(const Fonts& f) {
  std::vector<char32_t> rest;
  std::set_difference(f.glyphs.added().begin(), f.glyphs.added().end(), f.asked.begin(), f.asked.end(),
                      std::back_inserter(rest));
  // Every family ends with the proportional faces: what they draw, every family draws.
  for (const Face* face : proportional_faces(f)) {
    if (rest.empty()) break;
    const std::vector<char32_t> drawn = face_draws(face->bytes, face->index, rest);
    std::vector<char32_t> left;
    std::set_difference(rest.begin(), rest.end(), drawn.begin(), drawn.end(), std::back_inserter(left));
    rest = std::move(left);
  }
  return rest;
}

// Merges in the system's faces for characters no face draws: each face offered that draws some
// of them, until none is left or the system offers nothing new. A character is asked for once.
void merge_system_faces(Fonts& f) {
  std::vector<char32_t> rest = undrawn(f);
  if (rest.empty() || !f.fallbacks) return;
  std::vector<char32_t> asked;
  std::set_union(f.asked.begin(), f.asked.end(), rest.begin(), rest.end(), std::back_inserter(asked));
  f.asked = std::move(asked);
  std::vector<platform::FontFile> tried = f.merged_files;
  for (int round = 0; round < 4 && !rest.empty(); ++round) {
    bool merged_any = false;
    for (const platform::FontFile& file : f.fallbacks(rest)) {
      if (rest.empty()) break;
      if (std::find(tried.begin(), tried.end(), file) != tried.end()) continue;
      tried.push_back(file);
      std::optional<std::string> bytes = platform::read_font_file(file.path);
      if (!bytes || !face_opens(*bytes, file.index)) continue;
      const std::vector<char32_t> drawn = face_draws(*bytes, file.index, rest);
      if (drawn.empty()) continue;
      std::vector<char32_t> left;
      std::set_difference(rest.begin(), rest.end(), drawn.begin(), drawn.end(), std::back_inserter(left));
      rest = std::move(left);
      f.merged.push_back(make_face(std::move(*bytes), file.index));
      f.merged.back().merged = true;
      f.merged_files.push_back(file);
      merged_any = true;
    }
    if (!merged_any) break;
  }
}

// A replacement glyph drawn from a face's .notdef, for a font none of whose faces has one.
struct Notdef {
  int rect = -1;
  ImFont* font = nullptr;
  GlyphBitmap bitmap;
};
std::vector<Notdef> g_notdefs;

// One family at one size: its faces merged in order, each adding the glyphs the ones before
// it lack; with `toolkit_first`, the toolkit's own font leads. Without a replacement character
// in any face, the first face's .notdef stands in for it.
ImFont* add_chain(ImFontAtlas* atlas, const std::vector<const Face*>& faces, float size, const ImWchar* ranges,
                  bool toolkit_first = false) {
  ImFont* first = nullptr;
  if (toolkit_first) {
    ImFontConfig cfg;
    cfg.SizePixels = size;
    first = atlas->AddFontDefault(&cfg);
  }
  bool replacement = false;
  for (const Face* face : faces) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.FontNo = face->index;
    cfg.MergeMode = first != nullptr;
    // The system's faces merged in draw wide scripts (Chinese and the like) with thousands of
    // glyphs: baked without oversampling they take half the room.
    cfg.OversampleH = face->merged ? 1 : 2;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    ImFont* font =
        atlas->AddFontFromMemoryTTF(const_cast<char*>(face->bytes.data()), int(face->bytes.size()), size, &cfg, ranges);
    if (!first) first = font;
    replacement = replacement || face->replacement;
  }
  if (!replacement && first && !faces.empty()) {
    if (std::optional<GlyphBitmap> g = notdef_glyph(faces.front()->bytes, faces.front()->index, size)) {
      const int rect = atlas->AddCustomRectFontGlyph(first, ImWchar(REPLACEMENT_CHARACTER), g->width, g->height,
                                                     g->advance, ImVec2(float(g->x0), 0.f));
      g_notdefs.push_back(Notdef{rect, first, std::move(*g)});
    }
  }
  return first;
}

// Copies the .notdef bitmaps into their places in the atlas and puts each on its font's
// baseline (the font's ascent is known only once the atlas is built).
void paint_notdefs(ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
  for (const Notdef& n : g_notdefs) {
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(n.rect);
    if (!pixels || !r || !r->IsPacked()) continue;
    for (int y = 0; y < n.bitmap.height; ++y)
      for (int x = 0; x < n.bitmap.width; ++x)
        pixels[(r->Y + y) * width + (r->X + x)] = n.bitmap.alpha[std::size_t(y * n.bitmap.width + x)];
    for (ImFontGlyph& g : n.font->Glyphs) {
      if (g.Codepoint != REPLACEMENT_CHARACTER) continue;
      g.Y0 = std::round(n.font->Ascent) + float(n.bitmap.y0);
      g.Y1 = g.Y0 + float(n.bitmap.height);
    }
  }
}

// Builds the atlas from the faces and the characters wanted so far, and uploads it when a
// window is open.
void build_atlas() {
  Fonts& f = fonts();
  merge_system_faces(f);
  f.stale = false;
  f.ranges = f.glyphs.ranges();
  const ImWchar* ranges = f.ranges.data();

  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  g_baked.clear();
  g_notdefs.clear();
  const std::vector<const Face*> prop = proportional_faces(f);
  std::vector<const Face*> semi, ser;
  if (f.semibold) semi.push_back(&*f.semibold);
  semi.insert(semi.end(), prop.begin(), prop.end());
  if (f.serif) ser.push_back(&*f.serif);
  ser.insert(ser.end(), prop.begin(), prop.end());

  // Body text first: it becomes the default font.
  g_baked.push_back({Family::Proportional, STYLE_BODY.size, add_chain(atlas, prop, STYLE_BODY.size, ranges)});
  for (float s : BAKED_SIZES) {
    if (s != STYLE_BODY.size) g_baked.push_back({Family::Proportional, s, add_chain(atlas, prop, s, ranges)});
    g_baked.push_back({Family::Semibold, s, add_chain(atlas, semi, s, ranges)});
    g_baked.push_back({Family::Serif, s, add_chain(atlas, ser, s, ranges)});
  }
  // The toolkit's own monospace, with the proportional faces for the punctuation it lacks.
  for (float s : MONO_SIZES) g_baked.push_back({Family::Monospace, s, add_chain(atlas, prop, s, ranges, true)});
  ImGui::GetIO().FontDefault = g_baked.front().font;
  g_light_rect = atlas->AddCustomRectRegular(LIGHT_SIDE, LIGHT_SIDE);
  atlas->Build();
  paint_light_texels(atlas);
  paint_notdefs(atlas);
  // The atlas keeps a copy of every face for each size it was added at, tens of megabytes
  // that nothing reads once the glyphs are baked.
  atlas->ClearInputData();
  if (Renderer* r = current_renderer()) r->upload_font_atlas();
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

void want_glyphs(std::string_view text) {
  if (fonts().glyphs.want(text)) fonts().stale = true;
}

bool refresh_glyphs() {
  if (!fonts().stale || !ImGui::GetCurrentContext()) return false;
  build_atlas();
  return true;
}

void apply_theme(FontSource source, FallbackSource fallbacks) {
  // The system's faces where they can be read; the window's own sans closes the proportional
  // family. Headings without a serif face are in the proportional family.
  Fonts& f = fonts();
  f = Fonts{};
  f.fallbacks = fallbacks;
  f.sans = read_first(source, platform::FontRole::Sans);
  f.semibold = read_first(source, platform::FontRole::SemiboldSans);
  f.serif = read_first(source, platform::FontRole::Serif);
  f.own_sans = make_face(std::string(embedded_font("sans")));
  build_atlas();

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
