#pragma once
// The window's own fonts, compiled into it from Debian's font packages (see CMakeLists.txt):
// "sans" (Liberation Sans) and "serif" (EB Garamond 12).
#include "core/embedded.h"

namespace orv::embedded {

extern const Asset all_fonts[];

inline std::span<const unsigned char> font_file(std::string_view name) { return find_asset(all_fonts, name); }

}  // namespace orv::embedded
