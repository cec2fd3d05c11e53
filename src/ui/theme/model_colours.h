#pragma once
// The theme's named colours as the decision modules use them (no GUI toolkit needed):
// packed like the toolkit's colours, red in the low byte, alpha premultiplied.
#include <cstdint>

#include "core/status_note.h"

namespace orv::model_colour {

inline constexpr std::uint32_t TEXT = pack_rgba(0xe2, 0xdc, 0xe0, 0xff);
inline constexpr std::uint32_t TEXT_MUTED = pack_rgba(0x8c, 0x88, 0x98, 0xff);
inline constexpr std::uint32_t TEXT_FAINT = pack_rgba(0x62, 0x70, 0x8c, 0xff);
inline constexpr std::uint32_t ACCENT_AMBER = pack_rgba(0xea, 0xa0, 0x74, 0xff);
inline constexpr std::uint32_t GOOD_GREEN = pack_rgba(0x78, 0xcd, 0x8c, 0xff);
inline constexpr std::uint32_t BAD_RED = pack_rgba(0xe8, 0x54, 0x54, 0xff);
inline constexpr std::uint32_t WINE = pack_rgba(0x96, 0x46, 0x58, 0xff);
inline constexpr std::uint32_t ROSE = pack_rgba(0xe8, 0x70, 0x7a, 0xff);
inline constexpr std::uint32_t WINDOW_FILL = pack_rgba(0x0f, 0x08, 0x0f, 0xff);
inline constexpr std::uint32_t CONTROL_STROKE = pack_rgba(76, 34, 50, 95);
// The blue-grey of a check in progress.
inline constexpr std::uint32_t CHECKING_BLUE = pack_rgba(0x9d, 0xaa, 0xc1, 0xff);

}  // namespace orv::model_colour
