#pragma once
// Text conversions the save tools need: UTF-16 and UTF-8 with replacement, and path names
// as text without ever throwing on names that are not valid Unicode.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display_text.h"  // ascii_lower, ascii_iequals

namespace orv {

// Every unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::vector<std::uint16_t>& units);
// Invalid UTF-8 sequences become U+FFFD.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// UTF-16 units of UTF-8 text, an invalid sequence counting as one U+FFFD.
std::size_t utf16_units_of_utf8(std::string_view s);

// The path as UTF-8 with invalid parts replaced.
std::string lossy_text(const std::filesystem::path& p);
// The path as UTF-8, or none when it is not valid Unicode.
std::optional<std::string> strict_text(const std::filesystem::path& p);
// UTF-16 units of the path's text, invalid characters counted as U+FFFD.
std::size_t text_utf16_len(const std::filesystem::path& p);


}  // namespace orv
