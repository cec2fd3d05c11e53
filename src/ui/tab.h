#pragma once
// The four pages of the window.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::ui {

enum class Tab { Home = 0, News = 1, Tools = 2, Settings = 3 };

inline constexpr Tab ALL_TABS[] = {Tab::Home, Tab::News, Tab::Tools, Tab::Settings};

constexpr const char* tab_label(Tab t) {
  switch (t) {
    case Tab::Home: return "HOME";
    case Tab::News: return "NEWS";
    case Tab::Tools: return "TOOLS";
    case Tab::Settings: return "SETTINGS";
  }
  return "HOME";
}

// The argument after the first "--tab": "news", "tools", "settings" (exact); anything
// else, nothing after it or no "--tab" starts on HOME.
Tab start_tab(const std::vector<std::string>& args);

}  // namespace orv::ui
