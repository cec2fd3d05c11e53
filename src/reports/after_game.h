#pragma once
// The hidden run started beside the game: waits for the game to start and end, then sends
// the crash reports and logs the player agreed to. Shows and prints nothing.
#include <functional>

#include "core/config.h"
#include "reports/timings.h"

namespace orv {

// Blocks until done; every failure is dropped.
void run_after_game(const LauncherConfig& config, const ReportTimings& timings = {});

}  // namespace orv
