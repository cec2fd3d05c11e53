#pragma once
// The structural "debug form" in which some command-line modes print their results.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

namespace fs = std::filesystem;

// Records print as `Name { field: value, other: value }`, optionals as `None` or
// `Some(value)`, lists as `[a, b]`, texts and paths in double quotes with `\` and `"`
// escaped and control characters written as escapes, numbers and bools plain, and
// enumeration cases as their bare name or `Name(value)`.
std::string debug_text(std::string_view text);
std::string debug_path(const fs::path& path);
std::string debug_record(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> fields);
std::string debug_case(std::string_view name, const std::string& value);

inline std::string debug(std::string_view text) { return debug_text(text); }
inline std::string debug(const std::string& text) { return debug_text(text); }
inline std::string debug(const char* text) { return debug_text(text); }
inline std::string debug(const fs::path& path) { return debug_path(path); }
inline std::string debug(bool b) { return b ? "true" : "false"; }
template <class T>
requires std::is_integral_v<T> std::string debug(T n) { return std::to_string(n); }
template <class T>
std::string debug(const std::optional<T>& v) {
  return v ? "Some(" + debug(*v) + ")" : std::string("None");
}
template <class T>
std::string debug(const std::vector<T>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += debug(items[i]);
  }
  return out + "]";
}

}  // namespace orv
