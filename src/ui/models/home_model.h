#pragma once
// What the HOME page's SEEDS and PATCH NOTES cards decide: which seeds are on, what a click
// does to the switched-off list, the summary note, the chips' size and look, and the
// patch-notes link. Plain functions; home_page.cpp measures text and paints.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// One chip of the SEEDS card: the Nightlord it switches and its display name.
struct SeedChip {
  std::uint8_t nightlord = 0;
  std::uint32_t pattern = 0;
  std::string name;
};

bool seed_is_on(const std::vector<std::uint8_t>& seeds_off, std::uint8_t nightlord);
// A click: an off seed comes back on (every occurrence removed); an on seed is appended and
// the list sorted.
std::vector<std::uint8_t> toggle_seed(std::vector<std::uint8_t> seeds_off, std::uint8_t nightlord);
// Which seeds are now on, in pool order, in one phrase.
std::string seed_summary(const std::vector<SeedChip>& pool, const std::vector<std::uint8_t>& seeds_off);
// The status note after a click.
std::string seed_note_text(const std::string& summary);
std::string seed_tooltip(const std::string& name, std::uint32_t pattern);

struct ChipSizing {
  float font_size = 13;
  float gap = 6;
  float margin = 12;                 // left and right of the text
  std::optional<float> equal_width;  // set when even the smallest size does not fit
  bool operator==(const ChipSizing&) const = default;
};
// The first of four sizes at which every chip fits in `width`; `text_width(i, size)` measures
// chip i's name at that font size.
ChipSizing choose_chip_sizing(std::size_t count, float width,
                              const std::function<float(std::size_t, float)>& text_width);

struct ChipLook {
  std::optional<std::uint32_t> glow;  // on chips: ROSE at 0.12 hovered, 0.07 otherwise
  std::uint32_t fill = 0;
  std::uint32_t outline = 0;
  float outline_width = 1;
  std::uint32_t text = 0;
};
// `on` is the chip's state, `anim` its eased on/off value (0 off, 1 on).
ChipLook chip_look(bool on, bool hovered, float anim);

// "All patch notes ({} older)  ›", or "All patch notes  ›" for a single item.
std::string patch_notes_link_text(std::size_t news_count);
// The body's height budget from the page's remaining height; none when under 20 px.
std::optional<float> patch_notes_body_budget(float remaining_height);

}  // namespace orv
