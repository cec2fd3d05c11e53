#pragma once
// Short names for the command line's debug form (core/cli.h) as the game code uses it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/cli.h"

namespace orv {

inline std::string debug_quote(const std::string& text) { return debug_text(text); }
inline std::string debug_opt_text(const std::optional<std::string>& text) { return debug(text); }
inline std::string debug_opt_path(const std::optional<std::filesystem::path>& path) { return debug(path); }
inline std::string debug_text_list(const std::vector<std::string>& items) { return debug(items); }

}  // namespace orv
