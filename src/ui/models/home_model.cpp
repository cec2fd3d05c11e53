#include "ui/models/home_model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ui/models/backdrop_scene.h"
#include "ui/theme/model_colours.h"

namespace orv {

bool seed_is_on(const std::vector<std::uint8_t>& off, std::uint8_t n) {
  return std::find(off.begin(), off.end(), n) == off.end();
}

std::vector<std::uint8_t> toggle_seed(std::vector<std::uint8_t> off, std::uint8_t n) {
  if (!seed_is_on(off, n)) {
    off.erase(std::remove(off.begin(), off.end(), n), off.end());
  } else {
    off.push_back(n);
    std::sort(off.begin(), off.end());
  }
  return off;
}

std::string seed_summary(const std::vector<SeedChip>& pool, const std::vector<std::uint8_t>& off) {
  std::vector<std::string> on;
  for (const SeedChip& c : pool)
    if (seed_is_on(off, c.nightlord)) on.push_back(c.name);
  if (on.empty()) return "Orvandel seeds off: every run gets a random map";
  if (on.size() == pool.size()) return "Every Orvandel seed is on";
  std::string joined;
  for (size_t i = 0; i < on.size(); ++i) joined += (i ? " and " : "") + on[i];
  return fmt::format("Orvandel seed on for {} only", joined);
}

std::string seed_note_text(const std::string& summary) {
  return fmt::format("{}. Applies the next time the game starts; in co-op the host's switches count.", summary);
}

std::string seed_tooltip(const std::string& name, std::uint32_t pattern) {
  return fmt::format(
      "{0}  \u00b7  Orvandel seed {1}\nOn: runs against {0} use Orvandel seed {1}.\nOff: {0} runs get the game's own "
      "random map.\nDeep of Night picks one of the seeds that are on. In co-op the host decides.\nApplies the next "
      "time the game starts.",
      name, pattern);
}

ChipSizing choose_chip_sizing(std::size_t count, float width,
                              const std::function<float(std::size_t, float)>& text_width) {
  static constexpr std::array<ChipSizing, 4> sizes = {ChipSizing{13, 6, 12, {}}, ChipSizing{12, 5, 8, {}},
                                                      ChipSizing{11.5f, 4, 5, {}}, ChipSizing{11, 4, 3, {}}};
  for (const ChipSizing& s : sizes) {
    float total = count > 0 ? (count - 1) * s.gap : 0;
    for (std::size_t i = 0; i < count; ++i) total += text_width(i, s.font_size) + 2 * s.margin;
    if (total <= width) return s;
  }
  ChipSizing last = sizes.back();
  if (count > 0) last.equal_width = (width - (count - 1) * last.gap) / count;
  return last;
}

namespace {

std::uint32_t blend(std::uint32_t off, std::uint32_t on, float a) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double v = a * ((on >> shift) & 0xFF) + (1 - a) * ((off >> shift) & 0xFF) + 0.5;
    out |= static_cast<std::uint32_t>(std::clamp(std::trunc(v), 0.0, 255.0)) << shift;
  }
  return out;
}

}  // namespace

ChipLook chip_look(bool on, bool hovered, float anim) {
  ChipLook l;
  if (on) l.glow = colour_at_strength(model_colour::ROSE, hovered ? 0.12f : 0.07f);
  l.fill = blend(pack_rgba(18, 12, 20, 200), pack_rgba(84, 28, 40, 240), std::clamp(anim, 0.0f, 1.0f));
  if (on) {
    l.outline_width = 1.3f;
    l.outline = hovered ? model_colour::ACCENT_AMBER : model_colour::ROSE;
    l.text = pack_rgba(0xff, 0xf3, 0xe8, 0xff);
  } else {
    l.outline_width = 1;
    l.outline = hovered ? model_colour::ACCENT_AMBER : pack_rgba(122, 54, 80, 152);
    l.text = hovered ? model_colour::TEXT : pack_rgba(119, 116, 129, 217);
  }
  return l;
}

std::string patch_notes_link_text(std::size_t count) {
  if (count <= 1) return "All patch notes  \u203a";
  return fmt::format("All patch notes ({} older)  \u203a", count - 1);
}

std::optional<float> patch_notes_body_budget(float remaining) {
  float d = remaining - 94;
  if (d < 20) return std::nullopt;
  return d;
}

}  // namespace orv
