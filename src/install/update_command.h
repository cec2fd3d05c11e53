#pragma once
// The window-less update: `--update`, with `--verify` to hash every file.
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"

namespace orv {

// Prints its lines through `print` (standard output by default) and returns the exit code.
int run_update_command(const LauncherConfig& config, bool verify,
                       const std::function<void(const std::string&)>& print = {});

// A list of texts written as ["a", "b"], with backslashes and quotes escaped.
std::string quoted_list(const std::vector<std::string>& items);

}  // namespace orv
