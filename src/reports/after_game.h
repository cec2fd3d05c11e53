#pragma once
// The hidden run that PLAY starts beside Mod Engine 3 (`--after-game`).
#include <string>
#include <vector>

#include "core/config.h"

namespace orv {

// Uploading crash reports and logs after the game is not part of this build yet: the hidden
// copy ends at once (exit 0), sending nothing, instead of opening a second window.
int run_after_game_mode(const std::vector<std::string>& args, const LauncherConfig& config);

}  // namespace orv
