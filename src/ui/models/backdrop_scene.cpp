#include "ui/models/backdrop_scene.h"

#include <algorithm>
#include <cmath>

#include "core/status_note.h"

namespace orv {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2 * PI;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::uint32_t byte_of(double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); }

// An additive colour (alpha 0) of the given channel values.
std::uint32_t light(double r, double g, double b) { return pack_rgba(byte_of(r), byte_of(g), byte_of(b), 0); }

struct Rgb {
  double r, g, b;
};

}  // namespace

float hash01(std::uint32_t seed, std::uint32_t salt) {
  std::uint32_t x = seed ^ salt;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  std::uint32_t r = (x & 0xFFFFFFu) ^ (x >> 15);  // below 2^24: x >> 15 has 17 bits
  return static_cast<float>(static_cast<double>(r) / 16777216.0);
}

std::uint32_t colour_at_strength(std::uint32_t c, float s) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double v = static_cast<double>((c >> shift) & 0xFF) * s + 0.5;
    out |= byte_of(std::trunc(v)) << shift;
  }
  return out;
}

ScenePoint hero_point(const SceneRect& w) { return {(w.x0 + w.x1 - 396.0f) / 2.0f, w.y0 + 226.0f}; }

std::optional<Streak> shooting_streak(const SceneRect& w, double t) {
  const double W = w.width(), H = w.height();
  double kf = std::floor(t / 11.0);
  std::uint32_t k = kf > 0 ? static_cast<std::uint32_t>(std::min(kf, 4294967295.0)) : 0;
  double local = t - 11.0 * k;
  if (local > 0.9) return std::nullopt;
  std::uint32_t seed = element_seed(k);
  double a = 0.35 + 0.35 * hash01(seed, 0xF8AF358E);
  double q = local / 0.9;
  double fade = std::sin(PI * q);
  double ca = std::cos(a), sa = std::sin(a);
  double X = w.x0 + W * (0.1 + 0.6 * hash01(seed, 0xECD7A0B8)) + 260.0 * q * ca;
  double Y = w.y0 + H * (0.05 + 0.3 * hash01(seed, 0x72C36B23)) + 260.0 * q * sa;
  double c = 255.0 * clamp01(fade);
  Streak s;
  s.head = {float(X), float(Y)};
  s.head_colour = pack_rgba(byte_of(c), byte_of(c), byte_of(c), 0);
  s.kite = {ScenePoint{float(X - 0.9 * sa), float(Y + 0.9 * ca)}, s.head,
            ScenePoint{float(X + 0.9 * sa), float(Y - 0.9 * ca)},
            ScenePoint{float(X - 90.0 * fade * ca), float(Y - 90.0 * fade * sa)}};
  return s;
}

void build_backdrop_scene(const SceneRect& w, double t, BackdropScene& out) {
  const double W = w.width(), H = w.height();

  // 1. Gradient, blue-black at the top to the window fill at the bottom.
  out.gradient.clear();
  const std::uint32_t top = pack_rgba(0x06, 0x05, 0x0c, 0xff), bottom = pack_rgba(0x0f, 0x08, 0x0f, 0xff);
  out.gradient.pos = {{w.x0, w.y0}, {w.x1, w.y0}, {w.x1, w.y1}, {w.x0, w.y1}};
  out.gradient.col = {top, top, bottom, bottom};
  out.gradient.idx = {0, 1, 2, 0, 2, 3};

  // 2. Three drifting glows.
  struct GlowSpec {
    std::uint32_t colour;
    double fx, fy, radius, sx, sy;
  };
  static constexpr GlowSpec glows[3] = {
      {pack_rgba(0x30, 0x10, 0x36, 0), 0.30, 0.35, 420, 0.021, 0.017},
      {pack_rgba(0x48, 0x0e, 0x18, 0), 0.70, 0.75, 380, 0.015, 0.023},
      {pack_rgba(0x10, 0x1a, 0x36, 0), 0.85, 0.20, 340, 0.019, 0.013},
  };
  for (int j = 0; j < 3; ++j) {
    const GlowSpec& g = glows[j];
    double p = 2.1 * j;
    RadialGlow& o = out.glows[j];
    o.centre = {float(w.x0 + W * (g.fx + 0.12 * std::sin(g.sx * t + p))),
                float(w.y0 + H * (g.fy + 0.1 * std::cos(1.3 * p + g.sy * t)))};
    o.radius = float(g.radius);
    o.colour = g.colour;
    o.strength = float(0.75 + 0.25 * std::sin(p + 0.07 * t));
    o.segments = 32;
    o.rings = 8;
  }

  // 3. Twinkling motes.
  out.motes.resize(MOTE_COUNT);
  for (std::uint32_t i = 0; i < MOTE_COUNT; ++i) {
    std::uint32_t seed = element_seed(i);
    double u = hash01(seed, 0x91C35F41);
    double s = std::sin(TAU * hash01(seed, 0x9D9AF417) + (0.4 + 1.6 * hash01(seed, 0x17AF29AC)) * t);
    double b = clamp01((0.25 + 0.75 * hash01(seed, 0x2386BE82)) * (0.55 + 0.45 * s));
    Hexagon& m = out.motes[i];
    m.centre = {float(w.x0 + W * hash01(seed, 0x85EBCA6B)), float(w.y0 + H * hash01(seed, 0x0BD794D6))};
    m.radius = float(0.4 + 1.4 * u * u * u * u);
    m.centre_colour = m.rim_colour = light(190 * b, 205 * b, 232 * b);
  }

  // 4. The shooting streak.
  out.streak = shooting_streak(w, t);

  // 5. Embers rising from the bottom edge.
  out.embers.resize(2 * EMBER_COUNT);
  for (std::uint32_t i = 0; i < EMBER_COUNT; ++i) {
    std::uint32_t seed = element_seed(i);
    double travel = H * (0.45 + 0.5 * hash01(seed, 0xFC579AC7));
    double speed = 10 + 22 * hash01(seed, 0x766BD05C);
    double cycle = hash01(seed, 0x82436532) + t / (travel / speed);
    double f = cycle - std::trunc(cycle);
    double sway = std::sin(TAU * hash01(seed, 0x1406C473) + (0.3 + 0.5 * hash01(seed, 0x8E1AFA08)) * t);
    double x = w.x0 + W * hash01(seed, 0x082F2F9D) + (8 + 18 * hash01(seed, 0x99F28EDE)) * sway;
    double y = w.y1 - travel * f;
    double b = std::pow(std::max(0.0, std::sin(PI * f)), 1.5) * (0.35 + 0.65 * hash01(seed, 0x1FDE5949));
    Rgb base = hash01(seed, 0x2BB5EE1F) < 0.5 ? Rgb{239, 104, 49} : Rgb{233, 57, 52};
    double v = hash01(seed, 0xA5CA23B4);
    double z = 0.7 + 1.5 * v * v;
    double hs = clamp01(0.35 * b), cs = clamp01(b);
    Hexagon& halo = out.embers[2 * i];
    halo.centre = {float(x), float(y)};
    halo.radius = float(3.2 * z);
    halo.centre_colour = light(base.r * hs, base.g * hs, base.b * hs);
    halo.rim_colour = 0;
    Hexagon& core = out.embers[2 * i + 1];
    core.centre = halo.centre;
    core.radius = float(z);
    core.centre_colour = core.rim_colour = light(base.r * cs, base.g * cs, base.b * cs);
  }

  // 6. Hero art with its pixel (249.5, 249) on the hero point, and a breathing copy.
  ScenePoint hp = hero_point(w);
  out.hero_point = hp;
  const double s = 740.0 / 935.0;
  double cx = hp.x - 249.5 * s, cy = hp.y - 249 * s;
  double sw = HERO_ART_WIDTH * s, sh = HERO_ART_HEIGHT * s;
  out.hero = {{float(cx), float(cy)}, {float(cx + sw), float(cy + sh)}, pack_rgba(255, 255, 255, 255)};
  double d = 1 + 0.018 * std::sin(0.55 * t);
  double bx = hp.x + (cx - hp.x) * d, by = hp.y + (cy - hp.y) * d;
  double g = 255.0 * clamp01(0.22 + 0.1 * std::sin(0.55 * t + 0.8));
  out.hero_breath = {{float(bx), float(by)},
                     {float(bx + sw * d), float(by + sh * d)},
                     pack_rgba(byte_of(g), byte_of(g), byte_of(g), 0)};

  // 7. Sparks circling the kiln.
  for (std::uint32_t k = 0; k < SPARK_COUNT; ++k) {
    std::uint32_t seed = element_seed(k);
    double turn = (k % 2 == 0 ? 0.01 : -0.01) * t;
    double angle = turn + TAU * hash01(seed, 0xB1A1B88A);
    double pulse = 0.5 + 0.5 * std::sin(TAU * hash01(seed, 0xBD794D60) + (0.35 + 0.25 * hash01(seed, 0x378D82F5)) * t);
    RadialGlow& o = out.sparks[k];
    o.centre = {float(hp.x + 74 * 1.01 * std::cos(angle)), float(hp.y + 74 * 1.01 * std::sin(angle))};
    o.radius = float((0.8 + 0.4 * pulse) * 74 * (0.06 + 0.05 * hash01(seed, 0x436517CB)));
    o.colour = pack_rgba(239, 70, 52, 0);
    o.strength = float(0.55 * pulse);
    o.segments = 24;
    o.rings = 4;
  }
}

void build_logo_scene(const SceneRect& w, float px_w, float px_h, LogoScene& out) {
  ScenePoint hp = hero_point(w);
  const double width = 400;
  const double height = px_w > 0 ? width * (px_h / px_w) : 0;
  const double left = hp.x - width / 2, top = w.y0 + 356;
  out.logo = {{float(left), float(top)}, {float(left + width), float(top + height)}, pack_rgba(255, 255, 255, 255)};
  const double cy = top + height / 2;

  // A soft black shadow behind the logo: 9 rings of 48 vertices, densest in the middle.
  constexpr int rings = 8, segs = 48;
  out.shadow.clear();
  for (int r = 0; r <= rings; ++r) {
    double m = double(r) / rings;
    std::uint32_t alpha = byte_of(255.0 * clamp01(0.62 * (1 - m * m)));
    for (int k = 0; k < segs; ++k) {
      double th = double(k) / segs * TAU;
      out.shadow.pos.push_back(
          {float(hp.x + 208 * m * std::cos(th)), float(cy + 6 + 0.85 * height * m * std::sin(th))});
      out.shadow.col.push_back(pack_rgba(0, 0, 0, alpha));
    }
  }
  for (std::uint32_t r = 0; r < rings; ++r) {
    for (std::uint32_t k = 0; k < segs; ++k) {
      std::uint32_t k2 = (k + 1) % segs;
      std::uint32_t a = r * segs + k, b = r * segs + k2, c = (r + 1) * segs + k2, dd = (r + 1) * segs + k;
      out.shadow.idx.insert(out.shadow.idx.end(), {a, b, c, a, c, dd});
    }
  }
  out.footer_anchor = {hp.x, float(top + height + 8)};
}

}  // namespace orv
