#include "ui/options.h"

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

Tab start_tab(const std::vector<std::string>& args) {
  auto v = arg_value(args, "--tab");
  if (!v) return Tab::Home;
  if (*v == "news") return Tab::News;
  if (*v == "tools") return Tab::Tools;
  if (*v == "settings") return Tab::Settings;
  return Tab::Home;
}

}  // namespace orv::ui
