#pragma once
// The command-line modes of the save tools and the Steam check.
#include <string>
#include <vector>

#include "core/config.h"
#include "game/launch.h"

namespace orv {

// --check-saves / --prepare-saves: the diagnostic report (the mode prints it in one write,
// adding no line end, and always exits 0). Mod Engine 3 is looked up through `lookup`.
int run_check_saves_mode(const std::vector<std::string>& args, const LauncherConfig& config);
std::string check_saves_report(const std::vector<std::string>& args, const LauncherConfig& config,
                               const Me3Lookup& lookup);
// --start-over <SteamID64>: starts that account's mod save over from its vanilla save.
int run_start_over_mode(const std::vector<std::string>& args, const LauncherConfig& config);
// --check-steam: Steam's state; exit 0 when it allows play.
int run_check_steam_mode(const std::vector<std::string>& args, const LauncherConfig& config);

}  // namespace orv
