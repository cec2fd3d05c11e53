#include "ui/models/backdrop_scene.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/status_note.h"

namespace orv {

namespace {

const SceneRect WINDOW{0, 0, 1040, 620};

std::uint32_t channel(std::uint32_t c, int i) { return (c >> (8 * i)) & 0xFF; }

}  // namespace

TEST(Hash01, KnownValues) {
  struct Case {
    std::uint32_t seed, salt;
    double expected;
  };
  // Reference values computed independently with 32-bit wrap-around arithmetic.
  const Case cases[] = {
      {0, 0, 0.0},
      {0, 0x85EBCA6B, 0.569362998008728},
      {element_seed(1), 0x85EBCA6B, 0.2573113441467285},
      {12345, 678, 0.023678839206695557},
  };
  for (const Case& c : cases) EXPECT_NEAR(hash01(c.seed, c.salt), c.expected, 1e-7) << c.seed << " " << c.salt;
}

TEST(Hash01, StaysInUnitInterval) {
  for (std::uint32_t i = 0; i < 20000; ++i) {
    float v = hash01(element_seed(i), 0x2386BE82);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(BackdropScene, ShootingStreakTiming) {
  // At t = 0 the first streak is there but unlit.
  auto first = shooting_streak(WINDOW, 0.0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->head_colour, 0u);

  // At 11.45 s the second streak is half way and at full brightness.
  auto mid = shooting_streak(WINDOW, 11.45);
  ASSERT_TRUE(mid);
  EXPECT_NEAR(mid->head.x, 506.86, 0.01);
  EXPECT_NEAR(mid->head.y, 156.99, 0.01);
  EXPECT_EQ(mid->head_colour, pack_rgba(255, 255, 255, 0));
  // The tail lies a full 90 points behind the head.
  float dx = mid->kite[3].x - mid->head.x, dy = mid->kite[3].y - mid->head.y;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 90.0, 0.01);
  EXPECT_EQ(mid->kite[1].x, mid->head.x);

  EXPECT_FALSE(shooting_streak(WINDOW, 12.0));
  EXPECT_FALSE(shooting_streak(WINDOW, 10.99));
  EXPECT_TRUE(shooting_streak(WINDOW, 22.5));
}

TEST(BackdropScene, SameTimeSamePicture) {
  BackdropScene a, b;
  build_backdrop_scene(WINDOW, 37.25, a);
  build_backdrop_scene(WINDOW, 5.0, b);  // storage is reused without leftovers
  build_backdrop_scene(WINDOW, 37.25, b);
  ASSERT_EQ(a.motes.size(), 220u);
  ASSERT_EQ(a.embers.size(), 140u);
  for (size_t i = 0; i < a.motes.size(); ++i) {
    EXPECT_EQ(a.motes[i].centre.x, b.motes[i].centre.x);
    EXPECT_EQ(a.motes[i].centre_colour, b.motes[i].centre_colour);
  }
  for (size_t i = 0; i < a.embers.size(); ++i) EXPECT_EQ(a.embers[i].centre.y, b.embers[i].centre.y);
  EXPECT_EQ(a.gradient.pos.size(), 4u);
  EXPECT_EQ(b.gradient.idx.size(), 6u);
}

TEST(BackdropScene, ElementsCoverTheWindowAndScaleWithIt) {
  BackdropScene s, big;
  build_backdrop_scene(WINDOW, 3.0, s);
  build_backdrop_scene(SceneRect{0, 0, 2080, 1240}, 3.0, big);
  float min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
  for (size_t i = 0; i < s.motes.size(); ++i) {
    const Hexagon& m = s.motes[i];
    EXPECT_GE(m.centre.x, 0);
    EXPECT_LT(m.centre.x, 1040);
    EXPECT_GE(m.centre.y, 0);
    EXPECT_LT(m.centre.y, 620);
    EXPECT_GE(m.radius, 0.4f);
    EXPECT_LE(m.radius, 1.8f);
    EXPECT_EQ(channel(m.centre_colour, 3), 0u);  // adds light
    EXPECT_FLOAT_EQ(big.motes[i].centre.x, 2 * m.centre.x);
    min_x = std::min(min_x, m.centre.x), max_x = std::max(max_x, m.centre.x);
    min_y = std::min(min_y, m.centre.y), max_y = std::max(max_y, m.centre.y);
  }
  EXPECT_LT(min_x, 100);
  EXPECT_GT(max_x, 940);
  EXPECT_LT(min_y, 60);
  EXPECT_GT(max_y, 560);
  // Embers rise from the bottom edge, within their travel, with a halo 3.2 times the core.
  for (int i = 0; i < EMBER_COUNT; ++i) {
    const Hexagon& halo = s.embers[2 * i];
    const Hexagon& core = s.embers[2 * i + 1];
    EXPECT_LE(halo.centre.y, 620);
    EXPECT_GE(halo.centre.y, 620 - 0.95 * 620);
    EXPECT_NEAR(halo.radius, 3.2f * core.radius, 1e-4);
    EXPECT_EQ(halo.rim_colour, 0u);
    EXPECT_EQ(core.rim_colour, core.centre_colour);
  }
}

TEST(BackdropScene, HeroArtAndSparks) {
  BackdropScene s;
  build_backdrop_scene(WINDOW, 0.0, s);
  EXPECT_FLOAT_EQ(s.hero_point.x, 322);
  EXPECT_FLOAT_EQ(s.hero_point.y, 226);
  const double sc = 740.0 / 935.0;
  EXPECT_NEAR(s.hero.min.x, 322 - 249.5 * sc, 1e-3);
  EXPECT_NEAR(s.hero.max.y - s.hero.min.y, 901 * sc, 1e-3);
  EXPECT_GT(s.hero.max.y, 620);  // reaches below the window; clipped there
  // At t = 0 the breathing copy has the same rectangle, and its tint is grey light.
  EXPECT_NEAR(s.hero_breath.min.x, s.hero.min.x, 1e-3);
  std::uint32_t g = std::uint32_t(255 * (0.22 + 0.1 * std::sin(0.8)));
  EXPECT_EQ(s.hero_breath.tint, pack_rgba(g, g, g, 0));
  for (const RadialGlow& spark : s.sparks) {
    float dx = spark.centre.x - 322, dy = spark.centre.y - 226;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 74 * 1.01, 1e-3);
    EXPECT_EQ(spark.segments, 24);
    EXPECT_EQ(spark.rings, 4);
    EXPECT_LE(spark.strength, 0.55f);
  }
  EXPECT_EQ(s.glows[0].segments, 32);
  EXPECT_EQ(s.glows[0].rings, 8);
  EXPECT_NEAR(s.glows[0].centre.x, 1040 * 0.30, 1e-3);
  EXPECT_NEAR(s.glows[0].centre.y, 620 * (0.35 + 0.1), 1e-3);
  EXPECT_NEAR(s.glows[0].strength, 0.75, 1e-6);
}

TEST(BackdropScene, LogoAndShadow) {
  LogoScene l;
  build_logo_scene(WINDOW, 800, 229, l);
  EXPECT_FLOAT_EQ(l.logo.min.x, 122);
  EXPECT_FLOAT_EQ(l.logo.max.x, 522);
  EXPECT_FLOAT_EQ(l.logo.min.y, 356);
  EXPECT_NEAR(l.logo.max.y - l.logo.min.y, 114.5, 1e-4);
  EXPECT_NEAR(l.footer_anchor.y, 356 + 114.5 + 8, 1e-4);
  EXPECT_FLOAT_EQ(l.footer_anchor.x, 322);
  ASSERT_EQ(l.shadow.pos.size(), 9u * 48u);
  EXPECT_EQ(l.shadow.idx.size(), 8u * 48u * 6u);
  EXPECT_EQ(channel(l.shadow.col.front(), 3), std::uint32_t(255 * 0.62));
  EXPECT_EQ(l.shadow.col.back(), 0u);  // the outer ring is fully transparent
  // Outer ring: 208 wide, 0.85 of the logo's height tall, 6 below the logo's middle.
  EXPECT_NEAR(l.shadow.pos[8 * 48].x, 322 + 208, 1e-3);
  EXPECT_NEAR(l.shadow.pos[8 * 48 + 12].y, 356 + 114.5 / 2 + 6 + 0.85 * 114.5, 1e-3);
}

TEST(ColourAtStrength, ScalesEveryChannelAndRounds) {
  EXPECT_EQ(colour_at_strength(pack_rgba(233, 57, 52, 255), 0.16f), pack_rgba(37, 9, 8, 41));
  EXPECT_EQ(colour_at_strength(pack_rgba(233, 57, 52, 255), 0.0f), 0u);
  EXPECT_EQ(colour_at_strength(pack_rgba(200, 100, 50, 255), 2.0f), pack_rgba(255, 200, 100, 255));
}

}  // namespace orv
