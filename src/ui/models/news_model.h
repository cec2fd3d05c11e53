#pragma once
// The NEWS page's small decisions: which cards are open, the pinned scroll offset of
// `--news-scroll`, the scroll fades and the disclosure triangle.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/models/backdrop_scene.h"

namespace orv {

// Opens a closed card, closes an open one.
void toggle_news_item(std::unordered_set<std::uint64_t>& open, std::uint64_t index);
// The number after the first "--news-scroll", when it reads as a finite number.
std::optional<float> news_scroll_offset(const std::vector<std::string>& args);
// Each fade grows over the first 26 px of hidden content.
float top_fade_strength(float offset);
float bottom_fade_strength(float content_height, float visible_height, float offset);
// The WINE triangle round (cx, cy): pointing right when closed, down when open.
std::array<ScenePoint, 3> disclosure_triangle(float cx, float cy, bool open);
// The card's outline: rgba(90,42,53,153) when open, CONTROL_STROKE when closed.
std::uint32_t news_card_outline(bool open);

inline constexpr const char* NEWS_WITHOUT_MANIFEST = "Patch notes load with the release info.";

}  // namespace orv
