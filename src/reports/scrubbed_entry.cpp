#include "reports/scrubbed_entry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/unicode.h"

namespace orv {

bool is_utf16le_text(std::string_view bytes, std::uint64_t offset) {
  if (offset == 0 && bytes.starts_with("\xFF\xFE")) return true;
  // Looked at over the first 4 KiB: a quarter of the odd bytes zero, and the even ones
  // almost never (a UTF-8 text holds no zero byte at all).
  std::size_t odd = 0, odd_zero = 0, even_zero = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 4096); ++i) {
    const bool zero = bytes[i] == '\0';
    if ((offset + i) % 2 == 1) {
      ++odd;
      odd_zero += zero;
    } else {
      even_zero += zero;
    }
  }
  return odd >= 4 && odd_zero * 4 >= odd && even_zero * 16 <= odd_zero;
}

std::string scrubbed_log_entry(const Scrubber& scrubber, const TailBytes& tail) {
  const std::string_view bytes = tail.bytes;
  if (!is_utf16le_text(bytes, tail.offset)) {
    std::string_view text = bytes;
    if (tail.cut) {
      if (auto lf = text.find('\n'); lf != std::string_view::npos) text.remove_prefix(lf + 1);
    }
    return scrub_bytes(scrubber, text);
  }
  // Code units start at even positions of the file; an odd byte left at the end is half of
  // one still being written.
  std::vector<std::uint16_t> units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = tail.offset % 2; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                               static_cast<unsigned char>(bytes[i + 1]) << 8));
  if (tail.cut) {
    if (auto lf = std::find(units.begin(), units.end(), std::uint16_t{'\n'}); lf != units.end())
      units.erase(units.begin(), lf + 1);
  }
  const std::vector<std::uint16_t> scrubbed = utf8_to_utf16(scrub(scrubber, utf16_to_utf8(units)));
  std::string out;
  out.reserve(scrubbed.size() * 2);
  for (std::uint16_t u : scrubbed) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

void scrub_json_texts(const Scrubber& scrubber, nlohmann::json& value) {
  if (value.is_string()) {
    value = scrub(scrubber, value.get_ref<const std::string&>());
    return;
  }
  if (value.is_array() || value.is_object())
    for (auto& item : value) scrub_json_texts(scrubber, item);
}

}  // namespace orv
