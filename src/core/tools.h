#pragma once
// The mod's settings file and its connection log, opened in Notepad (`--tool settings|log`).
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orv {

// What opening said, or why it could not: "unknown tool {}" for a name other than
// "settings" and "log".
Result<std::string> open_tool(std::string_view tool, const std::filesystem::path& install_dir);

}  // namespace orv
