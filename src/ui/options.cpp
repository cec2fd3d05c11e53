#include "ui/options.h"

#include <charconv>
#include <cmath>

#include "ui/tab.h"

namespace orv::ui {

bool has_arg(const std::vector<std::string>& args, std::string_view name) {
  for (const auto& a : args)
    if (a == name) return true;
  return false;
}

std::optional<std::string> arg_value(const std::vector<std::string>& args, std::string_view name) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) {
      if (i + 1 < args.size()) return args[i + 1];
      return std::nullopt;
    }
  return std::nullopt;
}

std::optional<PointerPlace> pointer_option(const std::vector<std::string>& args) {
  const std::optional<std::string> v = arg_value(args, "--pointer");
  if (!v) return std::nullopt;
  const std::size_t comma = v->find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto number = [](std::string_view s) -> std::optional<float> {
    float f = 0.f;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(f)) return std::nullopt;
    return f;
  };
  const std::optional<float> x = number(std::string_view(*v).substr(0, comma));
  const std::optional<float> y = number(std::string_view(*v).substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return PointerPlace{*x, *y};
}

Tab start_tab(const std::vector<std::string>& args) {
  auto v = arg_value(args, "--tab");
  if (!v) return Tab::Home;
  if (*v == "news") return Tab::News;
  if (*v == "tools") return Tab::Tools;
  if (*v == "settings") return Tab::Settings;
  return Tab::Home;
}

}  // namespace orv::ui
