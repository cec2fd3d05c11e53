#pragma once
// The window entry that main() calls when no command-line mode ran.
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/demo.h"

namespace orv::ui {

// Opens the launcher's window and runs it. When the window cannot be created, writes
// "Error: " and the shell's error to standard error and returns 1; when it closes the
// process ends with exit code 0.
int run_launcher_window(const LauncherConfig& config, std::optional<DemoData> demo,
                        std::optional<std::string> screenshot_path, const std::vector<std::string>& args);

}  // namespace orv::ui
