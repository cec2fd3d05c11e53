#pragma once
// The --check-saves / --prepare-saves report: what the launcher knows of the install's
// profile and Mod Engine 3, the migration's notes (with --prepare-saves) and the save folders.
#include <string>
#include <vector>

#include "core/config.h"
#include "game/launch.h"

namespace orv {

// Mod Engine 3 is looked up through `lookup`; the mode prints the text in one write, adding
// no line end.
std::string check_saves_report(const std::vector<std::string>& args, const LauncherConfig& config,
                               const Me3Lookup& lookup);

}  // namespace orv
