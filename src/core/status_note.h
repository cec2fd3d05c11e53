#pragma once
// The one-line message under every page, and the four colours the program's notes use.
// Colours are packed like the GUI toolkit's: red in the low byte, then green, blue, alpha
// (alpha premultiplied), so the window can paint them as they are.
#include <cstdint>
#include <string>

namespace orv {

constexpr std::uint32_t pack_rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

struct StatusNote {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const StatusNote&) const = default;
};

namespace note_colour {
inline constexpr std::uint32_t success = pack_rgba(0x78, 0xcd, 0x8c, 0xff);  // green
inline constexpr std::uint32_t caveat = pack_rgba(0xea, 0xa0, 0x74, 0xff);   // amber
inline constexpr std::uint32_t error = pack_rgba(0xe8, 0x54, 0x54, 0xff);    // red
inline constexpr std::uint32_t neutral = pack_rgba(0x8c, 0x88, 0x98, 0xff);  // grey
}  // namespace note_colour

}  // namespace orv
