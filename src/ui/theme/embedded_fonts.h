#pragma once
// The window's own font, compiled into it from Debian's font package (see CMakeLists.txt):
// "sans" (Liberation Sans).
#include "core/embedded.h"

namespace orv::embedded {

extern const Asset all_fonts[];

inline std::span<const unsigned char> font_file(std::string_view name) { return find_asset(all_fonts, name); }

}  // namespace orv::embedded
