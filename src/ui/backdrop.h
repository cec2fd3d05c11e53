#pragma once
// The animated night scene behind every page, the hero art, and the title logo with its
// footer line; painted on the window's background layer from the clock alone.
#include <imgui.h>

#include "ui/chrome.h"
#include "ui/render/texture.h"

namespace orv::ui {

// Gradient, glows, motes, streak, embers, hero art and sparks (before the title strip).
void paint_backdrop(ImDrawList* dl, const WindowRect& w, double t, const Texture& hero_art);
// The title logo with its shadow, and the footer line (after the title strip).
void paint_title_logo(ImDrawList* dl, const WindowRect& w, const Texture& title_logo);

inline constexpr const char* FOOTER_TEXT = "TEAM TESSARYN  \u00b7  ORVANDEL ONLINE";

}  // namespace orv::ui
