#pragma once
// Reading the window's preview options from the command line: exact, case-sensitive
// matches of whole arguments; a value is the argument right after the first occurrence.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::ui {

bool has_arg(const std::vector<std::string>& args, std::string_view name);
// The argument after the first `name`; none when `name` is absent or last.
std::optional<std::string> arg_value(const std::vector<std::string>& args, std::string_view name);

// The place "--pointer" holds the mouse pointer at, as "x,y" in window points, for pictures of
// what hovering shows; none when the value is not two finite numbers.
struct PointerPlace {
  float x = 0.f, y = 0.f;
};
std::optional<PointerPlace> pointer_option(const std::vector<std::string>& args);

}  // namespace orv::ui
