#include "ui/models/news_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/theme/model_colours.h"

namespace orv {

void toggle_news_item(std::unordered_set<std::uint64_t>& open, std::uint64_t index) {
  if (!open.erase(index)) open.insert(index);
}

std::optional<float> news_scroll_offset(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), "--news-scroll");
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  const std::string& text = *(it + 1);
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

float top_fade_strength(float offset) { return std::min(1.0f, std::max(0.0f, offset / 26.0f)); }

float bottom_fade_strength(float content, float visible, float offset) {
  return std::min(1.0f, std::max(0.0f, (content - visible - offset) / 26.0f));
}

std::array<ScenePoint, 3> disclosure_triangle(float cx, float cy, bool open) {
  if (open) return {ScenePoint{cx - 4, cy - 2}, ScenePoint{cx + 4, cy - 2}, ScenePoint{cx, cy + 3}};
  return {ScenePoint{cx - 2, cy - 4}, ScenePoint{cx + 3, cy}, ScenePoint{cx - 2, cy + 4}};
}

std::uint32_t news_card_outline(bool open) { return open ? pack_rgba(90, 42, 53, 153) : model_colour::CONTROL_STROKE; }

}  // namespace orv
