#pragma once
// The window's one look: named colours, fonts and text styles, and the pictures.
//
// Colours are premultiplied RGBA bytes. The renderer blends with (ONE, ONE_MINUS_SRC_ALPHA),
// so a colour with alpha 0 adds its light to what is under it. Use `.u32()` with ImDrawList
// and `.vec4()` where ImGui wants an ImVec4 (the bytes are passed through unchanged, so
// ImGui's vertices stay premultiplied).
#include <cstdint>
#include <span>
#include <string_view>

#include <imgui.h>

#include "core/status_note.h"
#include "platform/fonts.h"

namespace orv::ui {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr ImU32 u32() const { return ImU32(r) | (ImU32(g) << 8) | (ImU32(b) << 16) | (ImU32(a) << 24); }
  ImVec4 vec4() const { return ImVec4(r / 255.f, g / 255.f, b / 255.f, a / 255.f); }
  static constexpr Color32 from_u32(std::uint32_t v) {
    return {std::uint8_t(v & 0xff), std::uint8_t((v >> 8) & 0xff), std::uint8_t((v >> 16) & 0xff),
            std::uint8_t(v >> 24)};
  }
  constexpr bool operator==(const Color32&) const = default;
};

// #rrggbb
constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
// rgba(r,g,b,a): the four stored (already premultiplied) bytes.
constexpr Color32 rgba_premul(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return {r, g, b, a}; }
// Red, green and blue with alpha 0: adds light.
constexpr Color32 additive(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 0}; }
// A straight-alpha colour turned into the premultiplied form (alpha 0 gives transparent,
// alpha 255 the colour unchanged, otherwise each channel times alpha / 255, rounded).
Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// The colour at strength s: each of the four channels times s, plus 0.5, truncated, 0..255.
Color32 at_strength(Color32 c, float s);
// Red, green and blue times f (clamped to 0..255, truncated), alpha 0: light of that strength.
Color32 scaled_light(Color32 c, float f);
// Each channel a * on + (1 - a) * off, plus 0.5, truncated.
Color32 blend(Color32 off, Color32 on, float a);

inline constexpr Color32 TEXT = rgb(0xe2, 0xdc, 0xe0);
inline constexpr Color32 TEXT_MUTED = rgb(0x8c, 0x88, 0x98);
inline constexpr Color32 TEXT_FAINT = rgb(0x62, 0x70, 0x8c);
inline constexpr Color32 ACCENT_AMBER = rgb(0xea, 0xa0, 0x74);
inline constexpr Color32 GOOD_GREEN = rgb(0x78, 0xcd, 0x8c);
inline constexpr Color32 BAD_RED = rgb(0xe8, 0x54, 0x54);
inline constexpr Color32 WINE = rgb(0x96, 0x46, 0x58);
inline constexpr Color32 ROSE = rgb(0xe8, 0x70, 0x7a);
inline constexpr Color32 WINDOW_FILL = rgb(0x0f, 0x08, 0x0f);
inline constexpr Color32 DEEP_FILL = rgb(0x0a, 0x07, 0x0d);
inline constexpr Color32 CONTROL_STROKE = rgba_premul(76, 34, 50, 95);
// What the pages lay their cards on.
inline constexpr Color32 CARD_FILL = rgba_premul(14, 9, 18, 205);
inline constexpr Color32 CONTROL_FILL = rgba_premul(44, 22, 32, 160);
inline constexpr Color32 CONTROL_HOVER_FILL = rgba_premul(78, 34, 48, 200);
inline constexpr Color32 CONTROL_ACTIVE_FILL = rgba_premul(100, 40, 56, 220);
inline constexpr Color32 TRANSPARENT = {0, 0, 0, 0};
// The window look of every dialog: the stroke, and the shadow that falls from it.
inline constexpr Color32 WINDOW_STROKE = rgb(60, 60, 60);
inline constexpr Color32 WINDOW_SHADOW = rgba_premul(0, 0, 0, 96);
inline constexpr float WINDOW_SHADOW_X = 10.f, WINDOW_SHADOW_Y = 20.f, WINDOW_SHADOW_BLUR = 15.f;
// What a dialog lays over the rest of the window.
inline constexpr Color32 DIALOG_VEIL = rgba_premul(0, 0, 0, 100);
inline constexpr Color32 WHITE = rgb(255, 255, 255);
inline constexpr Color32 BLACK = rgb(0, 0, 0);

inline Color32 note_colour(const StatusNote& n) { return Color32::from_u32(n.colour); }

// Font families. Semibold and Serif always exist: without their files they are the
// proportional fonts.
enum class Family { Proportional, Monospace, Semibold, Serif };

struct FontId {
  float size = 14.f;
  Family family = Family::Proportional;
};

// The five text styles.
inline constexpr FontId STYLE_SMALL{11.5f, Family::Proportional};
inline constexpr FontId STYLE_BODY{14.f, Family::Proportional};
inline constexpr FontId STYLE_BUTTON{13.5f, Family::Proportional};
inline constexpr FontId STYLE_HEADING{22.f, Family::Serif};
inline constexpr FontId STYLE_MONOSPACE{12.5f, Family::Monospace};

// The baked font for a family and size. Every size the window uses is baked exactly
// (the list is in theme.cpp); another size gets the nearest baked one, drawn scaled.
ImFont* font(FontId id);
// Pushes the font of `id` for ImGui widgets (PopFont to undo). Sizes not baked are the
// nearest baked size.
void push_font(FontId id);

// The white texel the painters' meshes are drawn at: their alpha-0 colours add light on
// purpose, where the toolkit's own alpha-0 vertices (at its white texel) are faded out.
ImVec2 light_uv();

// Loads the fonts, builds the atlas, installs the style. Called once before the first frame,
// with the renderer already created (the atlas texture is uploaded here). The system's font
// files are those `source` names for each face; where none can be read, the window's own
// sans stands in, and headings without a serif face use the proportional family. For
// characters none of these faces draws, the system's faces that `fallbacks` offers are merged
// in as texts bring them (none when it is null).
using FontSource = std::vector<std::filesystem::path> (*)(platform::FontRole);
using FallbackSource = std::vector<platform::FontFile> (*)(const std::vector<char32_t>&);
void apply_theme(FontSource source = platform::font_candidates, FallbackSource fallbacks = platform::fallback_fonts);

// A text the window draws: characters the atlas lacks are baked the next time
// refresh_glyphs() runs. Every text helper of the theme calls it for its text.
void want_glyphs(std::string_view text);
// Builds the atlas again, outside a frame, when texts brought new characters since it was last
// built; true when it did.
bool refresh_glyphs();

// Decodes a PNG to RGBA, premultiplies it and uploads it with linear filtering. The
// handle is ImGui's texture id; size in pixels is written to `size` when given.
ImTextureID load_art_texture(std::string_view name, std::span<const unsigned char> png, ImVec2* size = nullptr);

// Premultiplies RGBA pixels in place (the conversion above, per pixel).
void premultiply_pixels(std::span<std::uint8_t> rgba);

}  // namespace orv::ui
