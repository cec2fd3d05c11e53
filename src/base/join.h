#pragma once
// The joining of texts into one line.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The items with `sep` between each two: "a, b, c".
inline std::string join_texts(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace orv
