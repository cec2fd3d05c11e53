#pragma once
// The night scene behind every page, as plain shapes: a pure function of the window's
// rectangle and the window clock, so the same time always gives the same picture and the
// scene can be measured and checked without a window. backdrop.cpp paints these shapes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orv {

// Scattered-element noise: a number in [0, 1) from a seed and a per-property salt.
float hash01(std::uint32_t seed, std::uint32_t salt);
// The seed of scattered element number i.
constexpr std::uint32_t element_seed(std::uint32_t i) { return i * 0x9E3779B9u; }

struct ScenePoint {
  float x = 0, y = 0;
};

struct SceneRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};

// A soft round glow that adds light (painted with paint_radial_glow).
struct RadialGlow {
  ScenePoint centre;
  float radius = 0;
  std::uint32_t colour = 0;  // packed like the toolkit's colours; alpha 0
  float strength = 0;
  int segments = 0;
  int rings = 0;
};

// A filled hexagon (appended with paint_hexagon).
struct Hexagon {
  ScenePoint centre;
  float radius = 0;
  std::uint32_t centre_colour = 0;
  std::uint32_t rim_colour = 0;
};

// The shooting streak: a kite (first side, head, second side, tail; only the head is lit)
// and a small disc on its head.
struct Streak {
  std::array<ScenePoint, 4> kite;
  ScenePoint head;
  float head_radius = 1.3f;
  std::uint32_t head_colour = 0;
};

// A textured rectangle drawn with the whole texture and a tint.
struct ArtRect {
  ScenePoint min, max;
  std::uint32_t tint = 0;
};

// Vertices with their own colours and a triangle list.
struct SceneMesh {
  std::vector<ScenePoint> pos;
  std::vector<std::uint32_t> col;
  std::vector<std::uint32_t> idx;
  void clear() {
    pos.clear();
    col.clear();
    idx.clear();
  }
};

// Steps painted before the title strip: gradient, drifting glows, motes, the streak,
// embers, the hero art with its breathing copy, and the sparks round the kiln.
struct BackdropScene {
  SceneMesh gradient;
  std::array<RadialGlow, 3> glows;
  std::vector<Hexagon> motes;  // 220, all painted in one mesh
  std::optional<Streak> streak;
  std::vector<Hexagon> embers;  // 70 embers, a halo then a core each, in one mesh
  ArtRect hero;
  ArtRect hero_breath;
  std::array<RadialGlow, 5> sparks;
  ScenePoint hero_point;
};

// Steps painted after the title strip: the logo's soft shadow, the logo, and where the
// footer line hangs (its horizontal middle and its top).
struct LogoScene {
  SceneMesh shadow;
  ArtRect logo;
  ScenePoint footer_anchor;
};

inline constexpr int MOTE_COUNT = 220;
inline constexpr int EMBER_COUNT = 70;
inline constexpr int SPARK_COUNT = 5;
inline constexpr float HERO_ART_WIDTH = 501, HERO_ART_HEIGHT = 901;

// The middle between the window's left edge and the page column, 226 points down.
ScenePoint hero_point(const SceneRect& window);

// Fills `out` (reusing its storage) with the scene at clock t seconds.
void build_backdrop_scene(const SceneRect& window, double t, BackdropScene& out);
// The streak of the 11-second cycle that t falls in, or none between streaks.
std::optional<Streak> shooting_streak(const SceneRect& window, double t);
// The logo for a picture of the given pixel size.
void build_logo_scene(const SceneRect& window, float logo_px_width, float logo_px_height, LogoScene& out);

// A colour at strength s: each premultiplied channel times s, plus 0.5, truncated, clamped.
std::uint32_t colour_at_strength(std::uint32_t colour, float s);

}  // namespace orv
